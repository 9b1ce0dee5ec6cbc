// A temporary journal folder for benchmarks ($TMPDIR, else /tmp), removed afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/kt_file.h"
#include "requests/kt_tmp_file_man.h"

namespace benchutil {

// Creates a uniquely named folder, points the requests path at its req subfolder and starts the
// temporary-file manager; destruction deletes the whole tree. Users must check ok first.
struct JournalFolder {
    JournalFolder() {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "rktstd-journal-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        // mkdtemp fills in the name in place, so it needs a writable buffer with a terminating
        // zero.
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
