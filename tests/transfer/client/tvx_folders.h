// The library's folders for a test below a folder of its own: user data with an empty data-source
// file (the tree starts with its defaults), journals, temporary files. Header only: the tests
// that include it link the transfer library.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "core/kt_file.h"
#include "core/kt_utf8.h"
#include "requests/kt_tmp_file_man.h"

namespace tvx_folders {

// False when a folder could not be made or set.
inline bool UseLibraryFolders(const std::string& root) {
    const auto ku = [](const std::string& s) {
        return utf8_to_str(s.data(), static_cast<std::uint32_t>(s.size()));
    };
    std::error_code ec;
    for (const char* dir : {"/user", "/requests"})
        if (!std::filesystem::create_directories(root + dir, ec) && ec) return false;
    if (!KT_File::set_path(KT_PATH_USER_DATA, ku(root + "/user")) ||
        !KT_File::set_path(KT_PATH_INSTALL_DATA, ku(root + "/install")) ||
        !KT_File::set_path(KT_PATH_REQUESTS, ku(root + "/requests")) ||
        !KT_File::set_path(KT_PATH_TEMP, ku(root)) || !KT_TmpFileMan::singleton().init())
        return false;
    return static_cast<bool>(std::ofstream(root + "/user/tarvex.ds").flush());
}

}  // namespace tvx_folders
