/*
 * Runs the real engine inside the test process and lv2drive as a separate program on the same
 * logs, so that tests can compare the two. Two constant tables of type rules feed both sides: the
 * constructor hands them to the engine as numbers, and FileTypesXml and PathTypesXml turn them
 * into the lists that DriverReports writes for the driver. The engine is reached through
 * Engine::Current(), state shared by the whole process, so one RealEngineRun should be alive at a
 * time. The calls go in a fixed order: construct, Analyse, save the reports, destroy.
 */
#include "tests/analyser/reports/real_engine_run.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string_view>

#include <fmt/format.h>

#include "analyser/common/content_types.h"
#include "analyser/common/i_engine.h"

#include "analyser/common/services.h"
#include "analyser/reports/cls_run_options.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/reports/report_depth_options.h"
#include "analyser/reports/report_table.h"
#include "platform/atomic_file.h"

namespace reports_test {

namespace {

// What the engine classifies: a file extension or a path pattern, and its content type (the
// engine's numbers, ContentTypes::ContentTypeXmlName).
struct TypeRule {
    // For a file type this is the extension without its dot: the XML carries "htm" as it stands,
    // while the constructor adds the dot and registers ".htm".
    std::string_view pattern;
    std::int32_t content_type = 0;
};

// Named because code compares against it: a file type with this number gets CanBeScript="True" in
// the XML and a last argument of 1 in FileTypes_Add, so both sides must test the same value.
constexpr std::int32_t kScript = 5;
constexpr std::array<TypeRule, 11> kFileTypes = {{{.pattern = "htm", .content_type = 2},
                                                  {.pattern = "html", .content_type = 2},
                                                  {.pattern = "php", .content_type = 2},
                                                  {.pattern = "gif", .content_type = 3},
                                                  {.pattern = "jpg", .content_type = 3},
                                                  {.pattern = "png", .content_type = 3},
                                                  {.pattern = "zip", .content_type = 4},
                                                  {.pattern = "cgi", .content_type = kScript},
                                                  {.pattern = "mp4", .content_type = 6},
                                                  {.pattern = "css", .content_type = 7},
                                                  {.pattern = "js", .content_type = 7}}};
constexpr std::array<TypeRule, 3> kPathTypes = {
    {{.pattern = "/private/*", .content_type = 8},
     {.pattern = "/ws/*", .content_type = 9},
     {.pattern = "/cgi-bin/*", .content_type = kScript}}};

}  // namespace

// Writes the two type lists, runs the driver on them and indexes its JSON by report id. Each
// failure on the way ends in an empty map, so callers check for that and not for an exception.
std::map<std::string, nlohmann::json> DriverReports(const std::string& log,
                                                    const std::string& folder, bool user_agents) {
    const std::string file_types = folder + "/FileTypes.xml";
    const std::string path_types = folder + "/PathTypes.xml";
    const std::string output = folder + "/driver.json";
    // The || chain fixes the order: both lists are on disk before the driver starts, and the first
    // step that fails skips the rest.
    if (!platform::write_file_atomic(file_types, RealEngineRun::FileTypesXml()) ||
        !platform::write_file_atomic(path_types, RealEngineRun::PathTypesXml()) ||
        !RunProgram(
            {LV2DRIVE_PATH, "--json", "--rows-limit", "0", "--tz", "UTC", "--user-agents",
             user_agents ? RealEngineRun::UserAgentsPath() : "none", "--operating-systems", "none",
             "--search", "none", "--file-types", file_types, "--path-types", path_types, log},
            output))
        return {};
    // With exceptions turned off, malformed output parses to a discarded value, which is not an
    // object; an unreadable file becomes "{}", which has no "reports". Both leave through the
    // check below with an empty map.
    const nlohmann::json driver =
        nlohmann::json::parse(platform::read_file(output).value_or("{}"), nullptr, false);
    std::map<std::string, nlohmann::json> reports;
    if (!driver.is_object() || !driver.contains("reports")) return reports;
    // A report without an id is stored under the empty string, and of two with the same id the
    // later one stays.
    for (const nlohmann::json& report : driver.at("reports"))
        reports[report.value("id", "")] = report;
    return reports;
}

std::string RealEngineRun::FileTypesXml() {
    std::string xml = "<FileTypes>";
    for (const TypeRule& rule : kFileTypes)
        xml += fmt::format(R"(<FileType Ext="{}" ContentType="{}" CanBeScript="{}"/>)",
                           rule.pattern, ContentTypes::ContentTypeXmlName(rule.content_type),
                           rule.content_type == kScript ? "True" : "False");
    return xml + "</FileTypes>";
}

std::string RealEngineRun::PathTypesXml() {
    std::string xml = "<PathTypes>";
    for (const TypeRule& rule : kPathTypes)
        xml += fmt::format(R"(<PathType Path="{}" ContentType="{}"/>)", rule.pattern,
                           ContentTypes::ContentTypeXmlName(rule.content_type));
    return xml + "</PathTypes>";
}

std::string RealEngineRun::UserAgentsPath() {
    return std::string(LV_REPORTS_CONFIG_DIR) + "/UserAgents.XML";
}

// Each failure is recorded and returns early, which leaves ready_ false; only the last line sets
// it, so a half-prepared engine is never analysed with.
RealEngineRun::RealEngineRun(const Setup& setup) {
    std::string error;
    if (!EngineBinding::BindEngine(LV2DLL_LIBRARY_PATH, setup.zone, error)) {
        ADD_FAILURE() << "binding the engine: " << error;
        return;
    }
    IEngine& engine = Engine::Current();
    if (engine.Lv2_InitProgram() != 1 || engine.Lv2_InitRun() != 1) {
        ADD_FAILURE() << "the engine did not begin a run";
        return;
    }
    (void)engine.FileTypes_Init();
    (void)engine.SpecialPaths_Init();
    for (const TypeRule& rule : kPathTypes)
        (void)engine.SpecialPaths_Add(rule.pattern, rule.content_type);
    for (const TypeRule& rule : kFileTypes)
        (void)engine.FileTypes_Add("." + std::string(rule.pattern), rule.content_type,
                                   rule.content_type == kScript ? 1 : 0);
    for (const char* page : {"/index.htm", "/index.html", "/default.htm", "/default.asp"})
        (void)engine.DefaultPageNames_Add(page);
    // Only the two depths come from the setup; the other options keep the defaults of
    // ClsRunOptions.
    ClsRunOptions options;
    options.TopDirectoriesDepth = setup.top_directories_depth;
    options.PathAnalysisDepth = setup.path_analysis_depth;
    ReportDepthOptions::Send(options);
    for (const ReportRow& row : ReportTable::Rows())
        (void)engine.Reports_InitReport(row.index, row.index, 1);
    if (setup.user_agents && !EngineBinding::LoadUserAgents(UserAgentsPath()).loaded) {
        ADD_FAILURE() << "loading " << UserAgentsPath();
        return;
    }
    ready_ = true;
}

// Undoes the constructor in reverse: the run ends before the program, and the engine service is
// cleared last because both calls still go through it.
RealEngineRun::~RealEngineRun() {
    IEngine& engine = Engine::Current();
    (void)engine.Lv2_UnInitRun();
    (void)engine.Lv2_UnInitProgram();
    Services::Replace(&Services::engine, nullptr);
}

bool RealEngineRun::Analyse(const std::vector<std::string>& logs) {
    IEngine& engine = Engine::Current();
    // ready_ is tested first, so an engine that was not prepared gets no call from here.
    if (!ready_ || engine.SuperLog2_SetLogSetsCount(1) != 1) return false;
    // The size is read now and passed along, so a log must be completely written before this call;
    // file_size throws when the file does not exist.
    for (const std::string& log : logs)
        if (engine.SuperLog2_AddLog(
                0, log, static_cast<std::int64_t>(std::filesystem::file_size(log)), 0, 0) != 1)
            return false;
    // The work is done in the condition, in portions of up to 10000 lines; the first result other
    // than 1 ends the loop.
    while (engine.SuperLog2_ProcessSomeLines(10000) == 1) {
    }
    (void)engine.Visitors_ExpireAll();
    return true;
}

}  // namespace reports_test
