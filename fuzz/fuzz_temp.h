// The work place of a fuzz target that reads or writes files: a private folder below $TMPDIR
// (else /tmp), made on first use and removed, with what it holds, when the fuzzer ends by itself
// (its time or its runs are up). A fuzzer ended by a finding exits at once and leaves it for a
// look; the smoke stages run each target with a TMPDIR of their own, which goes in every case.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz_temp {

class Folder {
public:
    // "<tag>-XXXXXX"; aborts when it cannot be made.
    explicit Folder(const char* tag) {
        std::string pattern = (std::filesystem::temp_directory_path() / tag).string() + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The target's folder, one per process. Made before what the target keeps there, it is removed
// after it (statics end in the reverse order of their making).
inline const std::filesystem::path& folder(const char* tag) {
    static const Folder made(tag);
    return made.path();
}

}  // namespace fuzz_temp
