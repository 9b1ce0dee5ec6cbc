// A run through the C interface for the report tests: combined-log lines written to a file (or
// fixture files), chosen slots enabled, the lines read and every visit closed; results are read
// before the run ends.
#pragma once

#include <climits>
#include <cstdio>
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
        Lv2Date_SetLocalZone("UTC");
        Lv2_InitRun();
        SetOption_Long(1, 0);
        SetOption_Long(2, INT32_MAX);
        FileTypes_Init();
        FileTypes_Add(".htm", 2, 0);
        FileTypes_Add(".gif", 3, 0);
        FileTypes_Add(".zip", 4, 0);
        FileTypes_Add(".asp", 5, 1);
        for (const auto& [category, pattern] : agent_tests) UserAgentTests_Add(category, pattern);
        for (int s : slots) Reports_InitReport(s, s, 1);
    }
    void read() {
        SuperLog2_SetLogSetsCount(1);
        for (const std::string& path : paths_) SuperLog2_AddLog(0, path.c_str(), 0, 0, 0);
        while (SuperLog2_ProcessSomeLines(100) == 1) {
        }
        Visitors_ExpireAll();
    }
    [[nodiscard]] Lv2RunStats stats() const {
        Lv2RunStats s{};
        Lv2_GetRunStats(&s);
        return s;
    }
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
