// A private folder tree for one test: XDG data/config folders and the machine-wide store point
// into a fresh temporary folder, removed afterwards.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/platform/temp_dir.h"

namespace common_test {

using TempDir = platform_test::TempDir;

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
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
    TempDir dir_;
    ScopedEnv config_;
    ScopedEnv data_;
    ScopedEnv cache_;
    ScopedEnv machine_;
};

}  // namespace common_test
