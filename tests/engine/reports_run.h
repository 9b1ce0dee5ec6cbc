// A run through the C interface, the one way the tests drive the engine: the local zone and the
// analysis window set, the caller's options, site lists, reports and filters, the logs read as one
// log set and every visit closed; results are read before the run ends.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "lv2dll.h"
#include "test_files.h"

namespace reports_test {

// A combined-log line at a second of 2006-07-13 (a Thursday) UTC; seconds may run past midnight.
inline std::string line(const std::string& ip, long second, const std::string& url,
                        int status = 200, long bytes = 100, const std::string& referrer = "-",
                        const std::string& agent = "Agent/1.0", const std::string& method = "GET") {
    long day = 13 + second / 86400;
    long s = second % 86400;
    char date[64];
    std::snprintf(date, sizeof date, "%02ld/Jul/2006:%02ld:%02ld:%02ld +0000", day, s / 3600,
                  (s / 60) % 60, s % 60);
    return ip + " - - [" + date + "] \"" + method + " " + url + " HTTP/1.1\" " +
           std::to_string(status) + " " + std::to_string(bytes) + " \"" + referrer + "\" \"" +
           agent + "\"\n";
}

// The steps of every run through the C interface, for tests that need a step of their own in
// between: the local zone, Lv2_InitRun and the analysis window open at both ends ...
inline void start_run(const char* zone = "UTC") {
    Lv2Date_SetLocalZone(zone);
    Lv2_InitRun();
    SetOption_Int64(LV2_OPT_WINDOW_START, INT64_MIN);
    SetOption_Int64(LV2_OPT_WINDOW_END, INT64_MAX);
}

// ... the logs read as one log set to their end and every visit closed ...
inline void read_logs(const std::vector<std::string>& logs) {
    SuperLog2_SetLogSetsCount(1);
    for (const std::string& path : logs) SuperLog2_AddLog(0, path.c_str(), 0, 0, 0);
    while (SuperLog2_ProcessSomeLines(100) == 1) {
    }
    Visitors_ExpireAll();
}

// ... and the run's figures.
inline Lv2RunStats run_stats() {
    Lv2RunStats s{};
    Lv2_GetRunStats(&s);
    return s;
}

// A whole run over the logs: prepare() sets options, site lists, reports and filters before the
// first line; inspect() reads results before the run ends. Returns the run's figures.
inline Lv2RunStats run_logs(const std::vector<std::string>& logs,
                            const std::function<void()>& prepare = {},
                            const std::function<void()>& inspect = {}, const char* zone = "UTC") {
    start_run(zone);
    if (prepare) prepare();
    read_logs(logs);
    const Lv2RunStats stats = run_stats();
    if (inspect) inspect();
    Lv2_UnInitRun();
    return stats;
}

// A run for the report tests: a few file types, the chosen report slots and user-agent tests; the
// run ends when the object goes.
class Run {
public:
    Run(const std::string& log, std::initializer_list<int> slots,
        const std::vector<std::pair<int, const char*>>& agent_tests = {})
        : Run(std::vector<std::string>{}, slots, agent_tests) {
        paths_.push_back(dir_.write("a.log", log));
    }
    // Log files read as one log set, in the order given.
    Run(std::vector<std::string> files, std::initializer_list<int> slots,
        const std::vector<std::pair<int, const char*>>& agent_tests = {})
        : paths_(std::move(files)) {
        start_run();
        FileTypes_Init();
        FileTypes_Add(".htm", LV2_CONTENT_PAGE, 0);
        FileTypes_Add(".gif", LV2_CONTENT_IMAGE, 0);
        FileTypes_Add(".zip", LV2_CONTENT_DOWNLOAD, 0);
        FileTypes_Add(".asp", LV2_CONTENT_SCRIPT, 1);
        for (const auto& [category, pattern] : agent_tests) UserAgentTests_Add(category, pattern);
        for (int s : slots) Reports_InitReport(s, s, 1);
    }
    void read() { read_logs(paths_); }
    [[nodiscard]] Lv2RunStats stats() const { return run_stats(); }
    ~Run() { Lv2_UnInitRun(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

private:
    engine_test::TempDir dir_;
    std::vector<std::string> paths_;
};

inline std::string take(BSTR text) {
    std::string s = text ? std::string(text) : std::string("<null>");
    Lv2_FreeBstr(text);
    return s;
}

inline long long count(Lv2Currency c) {
    return static_cast<long long>(c / 10000);
}

}  // namespace reports_test
