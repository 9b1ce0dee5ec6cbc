// Temporary log files for the engine tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine_test {

// Owns a fresh directory for the length of a test and deletes it with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lv2test-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs the string's own
        // writable buffer.
        char* made = ::mkdtemp(tmpl.data());
        path_ = made ? made : tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // The error code overload reports failure without throwing, which matters inside a
        // destructor.
        std::filesystem::remove_all(path_, ec);
    }
    std::string write(const std::string& name, const std::string& content) const {
        std::string p = (path_ / name).string();
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A non-empty environment variable takes precedence over the directory compiled in.
inline std::string fixture(const std::string& name) {
    const char* dir = std::getenv("LV_TEST_DATA_DIR");
    return std::string(dir && *dir ? dir : LV_ENGINE_TEST_DATA) + "/engine/" + name;
}

// A combined-log line at the given second of 1970-01-01 UTC.
inline std::string clf_line(const std::string& ip, int second, const std::string& url = "/a.htm") {
    // Second 3725 becomes 01:02:05.
    int h = second / 3600, m = (second / 60) % 60, s = second % 60;
    char date[64];
    std::snprintf(date, sizeof date, "01/Jan/1970:%02d:%02d:%02d +0000", h, m, s);
    return ip + " - - [" + date + "] \"GET " + url + " HTTP/1.0\" 200 100 \"-\" \"UA\"\n";
}

}  // namespace engine_test
