// What the journal benches share: a journal folder in a fresh temporary folder ($TMPDIR, else
// /tmp), set as the program's requests folder and removed afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/kt_file.h"
#include "requests/kt_tmp_file_man.h"

namespace benchutil {

struct JournalFolder {
    explicit JournalFolder(const char* prefix) {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / prefix).string() + "-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        path = ::mkdtemp(name.data());
        ok = KT_File::set_path(KT_PATH_REQUESTS, KT_File::from_native((path / "req").string())) &&
             KT_TmpFileMan::singleton().init();
    }
    ~JournalFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
    bool ok = false;
};

}  // namespace benchutil
