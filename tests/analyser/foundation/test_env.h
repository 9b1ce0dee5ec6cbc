// A private folder tree for one test: XDG data/config folders and the machine-wide store point
// into a fresh temporary folder, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace foundation_test {

class TempDir {
public:
    // mkdtemp replaces the X characters in place, so it needs a writable buffer with a closing
    // null byte.
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lvfound-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        path_ = ::mkdtemp(name.data());
    }
    ~TempDir() {
        // With an error code remove_all reports a failure instead of throwing out of a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // Only builds the path; the child is not created.
    [[nodiscard]] std::string str(const std::string& child = {}) const {
        return child.empty() ? path_.string() : (path_ / child).string();
    }

private:
    std::filesystem::path path_;
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        // had_ keeps a variable that was unset apart from one that was empty.
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_.c_str(), old_.c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

// Empty XDG folders for the whole test: settings store, data folders, machine-wide store.
class IsolatedHome {
public:
    IsolatedHome()
        : config_("XDG_CONFIG_HOME", dir_.str("config")),
          data_("XDG_DATA_HOME", dir_.str("data")),
          cache_("XDG_CACHE_HOME", dir_.str("cache")),
          machine_("LV_MACHINE_CONFIG_DIR", dir_.str("machine")) {}
    [[nodiscard]] const TempDir& dir() const { return dir_; }

private:
    // Declared first: the variables below take their paths from it, and it is destroyed last,
    // after they have their old values back.
    TempDir dir_;
    ScopedEnv config_;
    ScopedEnv data_;
    ScopedEnv cache_;
    ScopedEnv machine_;
};

}  // namespace foundation_test
