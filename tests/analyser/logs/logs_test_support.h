// Shared pieces of the log-source tests: a private folder tree with a copy of the fixture logs,
// the site the log sets belong to, the engine linked in, and UTC times.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/logs/log_source_site.h"
#include "tests/analyser/common/test_env.h"
#include "tests/analyser/logs/linked_engine.h"

namespace logs_test {

namespace fs = std::filesystem;

inline std::string FixturePath(const std::string& name) {
    return std::string(std::getenv("LV_TEST_DATA_DIR")) + "/logs/" + name;
}

// UTC seconds of a calendar time.
inline std::int64_t Utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&tm));
}

// Isolated settings, the engine bound, a log folder holding a copy of the fixture folder and an
// empty cache folder.
class LogsHome {
public:
    LogsHome() {
        BindLinkedEngine();
        fs::create_directories(logs());
        fs::create_directories(cache());
        for (const auto& entry : fs::directory_iterator(FixturePath("folder")))
            fs::copy_file(entry.path(), logs() / entry.path().filename());
    }
    ~LogsHome() { Services::Replace(&Services::engine, nullptr); }
    LogsHome(const LogsHome&) = delete;
    LogsHome& operator=(const LogsHome&) = delete;

    [[nodiscard]] fs::path root() const { return home_.dir().path(); }
    [[nodiscard]] fs::path logs() const { return root() / "logs"; }
    [[nodiscard]] fs::path cache() const { return root() / "cache"; }
    [[nodiscard]] LogSourceSite Site(const std::string& id = "Website1") const {
        return LogSourceSite{
            .SiteId = id,
            .UnzippedLogsFolderWithSlash = cache().string() + "/",
            .DownloadedLogsFolderWithSlash = (root() / "downloaded").string() + "/",
            .DnsDays = 60,
            .Limits = ArchiveLimits{}};
    }

private:
    common_test::IsolatedHome home_;
};

}  // namespace logs_test
