// What the journal fuzz targets share: a temporary folder ($TMPDIR, else /tmp) that holds the
// journal folder and, beside it, a file of user data that no journal may get deleted, and whole
// files read and written as bytes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "core/kt_file.h"
#include "requests/kt_tmp_file_man.h"

namespace journal_fuzz {

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct Folders {
    std::filesystem::path top;
    std::filesystem::path folder;    // the journal folder
    std::filesystem::path precious;  // user data beside it
};

// Creates the folders under a new temporary folder named after `tag` and makes the journal
// folder the program's; aborts when it cannot.
inline Folders make_folders(const char* tag) {
    Folders made;
    std::string pattern = (std::filesystem::temp_directory_path() / tag).string() + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    made.top = pattern;
    made.folder = made.top / "requests";
    made.precious = made.top / "precious";
    write_file(made.precious, "user data");
    if (!KT_File::set_path(KT_PATH_REQUESTS, KT_File::from_native(made.folder.string())) ||
        !KT_TmpFileMan::singleton().init())
        std::abort();
    return made;
}

}  // namespace journal_fuzz
