// The real analysis engine for the report classes' tests: the engine library bound in this
// process (EngineBinding::BindEngine) with a local zone, a run begun with a small table of file
// and path types, the report depths, every report registered and the user-agent table handed
// over; then logs analysed as the run controller does (all lines, every visit closed). The engine
// driver lv2drive is given the same types (FileTypesXml, PathTypesXml) for comparisons. Ends the
// run and unbinds the engine when it goes.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace reports_test {

// Runs a program (an absolute path and its arguments, no shell) with its standard output into a
// file; true when it ended with status 0.
[[nodiscard]] bool RunProgram(std::vector<std::string> arguments, const std::string& output);

// The reports lv2drive prints for a log (--json, every row), by report id, with RealEngineRun's
// types, no operating systems and no search engines, and its user agents or none; the driver's
// files go into folder. Empty when the driver fails.
[[nodiscard]] std::map<std::string, nlohmann::json> DriverReports(const std::string& log,
                                                                  const std::string& folder,
                                                                  bool user_agents);

class RealEngineRun {
public:
    struct Setup {
        std::string zone = "UTC";  // the engine's local zone, an IANA name
        std::int32_t top_directories_depth = 1;
        std::int32_t path_analysis_depth = 20;
        bool user_agents = true;  // the program's UserAgents.XML (browsers are timed)
    };

    // Binds and prepares; a failure is a test failure, and ready() is then false.
    explicit RealEngineRun(const Setup& setup);
    ~RealEngineRun();
    RealEngineRun(const RealEngineRun&) = delete;
    RealEngineRun& operator=(const RealEngineRun&) = delete;

    [[nodiscard]] bool ready() const { return ready_; }
    // Reads the logs as one log set, to their end, and closes every visit.
    [[nodiscard]] bool Analyse(const std::vector<std::string>& logs);

    // The same types as the site lists lv2drive reads (--file-types, --path-types).
    [[nodiscard]] static std::string FileTypesXml();
    [[nodiscard]] static std::string PathTypesXml();
    // The user-agent table handed to the engine (and to lv2drive's --user-agents).
    [[nodiscard]] static std::string UserAgentsPath();

private:
    bool ready_ = false;
};

}  // namespace reports_test
