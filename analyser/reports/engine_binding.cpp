#include "analyser/reports/engine_binding.h"

#include <fmt/format.h>

#include <chrono>
#include <initializer_list>
#include <utility>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/utils.h"
#include "analyser/common/win_api.h"
#include "analyser/common/xml_utils.h"
#include "analyser/engine/engine_library.h"
#include "analyser/reports/cls_report_base.h"

#include "analyser/reports/report_host.h"
#include "analyser/reports/run_state.h"
#include "analyser/reports/summary_top_pages.h"
#include "platform/atomic_file.h"

namespace EngineBinding {

namespace {

std::string VersionOf(IEngine& engine, const std::string& library_path) {
    if (!engine.Lv2Res_Init(library_path)) return {};
    std::string version(TextCodec::TrimBlanks(engine.Lv2Res_GetFileVersionBstr()));
    (void)engine.Lv2Res_UnInit();
    return version;
}

bool IsElement(const xmlNode* node, std::string_view name) {
    return node != nullptr && node->type == XML_ELEMENT_NODE &&
           name == reinterpret_cast<const char*>(node->name);
}

// The elements a path of child names leads to from root, in document order (what the XPath
// "/root/a/b" selects, root's own name included as the first step).
std::vector<xmlNode*> ElementsAt(xmlNode* root, std::initializer_list<std::string_view> path) {
    std::vector<xmlNode*> level;
    auto step = path.begin();
    if (step == path.end() || !IsElement(root, *step)) return level;
    level.push_back(root);
    for (++step; step != path.end(); ++step) {
        std::vector<xmlNode*> next;
        for (xmlNode* parent : level)
            for (xmlNode* child = parent->children; child != nullptr; child = child->next)
                if (IsElement(child, *step)) next.push_back(child);
        level = std::move(next);
    }
    return level;
}

// The file's document; nullptr when it is missing, unreadable or not well-formed.
XMLUtils::XmlDocPtr LoadTable(const std::string& path) {
    const auto bytes = platform::read_file(path);
    if (!bytes) return nullptr;
    return XMLUtils::ParseXml(*bytes);
}

std::int32_t NumberAttribute(xmlNode* node, std::string_view name) {
    return Utils::LeadingNumber(XMLUtils::GetAttribute(node, name, true));
}

}  // namespace

std::shared_ptr<IEngine> OpenEngine(const std::string& path, std::string_view local_zone,
                                    std::string& error) {
    std::shared_ptr<EngineLibrary> library = EngineLibrary::Open(path, error);
    if (!library) return nullptr;
    SetLocalZone(*library, local_zone);
    return library;
}

void SetLocalZone(IEngine& engine, std::string_view local_zone) {
    // An unknown zone leaves the engine on the process's own zone; the dates stay usable.
    if (!local_zone.empty()) (void)engine.Lv2Date_SetLocalZone(local_zone);
}

bool BindEngine(const std::string& path, std::string_view local_zone, std::string& error) {
    std::shared_ptr<IEngine> engine = OpenEngine(path, local_zone, error);
    if (!engine) return false;
    Services::Replace(&Services::engine, std::move(engine));
    return true;
}

std::shared_ptr<IEngine> OpenAtStartUp(std::string& error) {
    return OpenEngine(Engine::EngineLibraryPath(), {}, error);
}

void ShowStartUpFailure(const std::string& error) {
    (void)UiHooks::MessageBox(error, MsgButtons::Ok, MsgIcon::Critical);
}

std::unique_ptr<IReport> NewReport(std::string_view id) {
    const ReportRow* row = ReportTable::FindExact(id);
    if (row == nullptr) return nullptr;
    if (row->make != nullptr) return row->make(*row);
    return std::make_unique<ClsReportBase>(*row);
}

std::string ResDllVersion() {
    return VersionOf(Engine::Current(), Engine::TemplateLibraryPath());
}

void ResetSummaryTotals() {
    RunState::Summary() = SummaryTotals{};
    SummaryTopPages::ClearSavedTopPages();
    ReportHost::Current().BeginReportRun();
}

EngineTime LocalDateToUtc(const LvDate::DateTime& local) {
    return LocalDateToUtc(Engine::Current(), local);
}

EngineTime LocalDateToUtc(IEngine& engine, const LvDate::DateTime& local) {
    const LvDate::Date day = LvDate::DateOf(local);
    const auto seconds = (local - LvDate::AtMidnight(day)).count();
    const std::string text = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", LvDate::YearOf(day),
                                         LvDate::MonthOf(day), LvDate::DayOf(day), seconds / 3600,
                                         seconds / 60 % 60, seconds % 60);
    return engine.Lv2Date_LocalStringToUtc(text);
}

LvDate::DateTime TmToDate(const BrokenDownTime& tm) {
    const LvDate::Date day = LvDate::MakeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return LvDate::AtMidnight(day) +
           std::chrono::seconds(static_cast<std::int64_t>(tm.tm_hour) * 3600 +
                                static_cast<std::int64_t>(tm.tm_min) * 60 + tm.tm_sec);
}

LvDate::DateTime TimeToZoneDate(EngineTime time) {
    return TimeToLocalDate(Engine::Current(), time);
}

LvDate::DateTime TimeToLocalDate(EngineTime time) {
    return TimeToZoneDate(time);
}

LvDate::DateTime TimeToLocalDate(IEngine& engine, EngineTime time) {
    BrokenDownTime tm;
    (void)engine.Lv2Date_localtime(time, tm);
    return TmToDate(tm);
}

std::string FormatTimeInZone(EngineTime time) {
    const LvDate::DateTime when = TimeToZoneDate(time);
    const LvDate::Date day = LvDate::DateOf(when);
    const auto seconds = (when - LvDate::AtMidnight(day)).count();
    const auto hour = seconds / 3600;
    const auto hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} {}", LvDate::YearOf(day),
                       LvDate::MonthOf(day), LvDate::DayOf(day), hour12, seconds / 60 % 60,
                       seconds % 60, hour < 12 ? "AM" : "PM");
}

TableLoad LoadOperatingSystems(const std::string& path) {
    return LoadOperatingSystems(Engine::Current(), path);
}

TableLoad LoadOperatingSystems(IEngine& engine, const std::string& path) {
    (void)engine.OperatingSystems_Init();
    const XMLUtils::XmlDocPtr doc = LoadTable(path);
    if (!doc) {
        (void)engine.OperatingSystems_InitDefault();
        return {};
    }
    TableLoad load{.loaded = true};
    for (xmlNode* row :
         ElementsAt(xmlDocGetRootElement(doc.get()), {"OperatingSystems", "OperatingSystem"})) {
        (void)engine.OperatingSystems_Add(XMLUtils::GetNodeText(row, "Substring"),
                                          XMLUtils::GetNodeText(row, "Family"),
                                          XMLUtils::GetNodeText(row, "Detail"));
        ++load.rows;
    }
    return load;
}

TableLoad LoadUserAgents(const std::string& path) {
    return LoadUserAgents(Engine::Current(), path);
}

TableLoad LoadUserAgents(IEngine& engine, const std::string& path) {
    const XMLUtils::XmlDocPtr doc = LoadTable(path);
    if (!doc) return {};
    xmlNode* root = xmlDocGetRootElement(doc.get());
    TableLoad load{.loaded = true};
    for (xmlNode* row : ElementsAt(root, {"UserAgentsAndBrowsers", "UserAgents", "UserAgent"})) {
        (void)engine.UserAgentTests_Add(NumberAttribute(row, "Category"),
                                        XMLUtils::GetNodeText(row, "."));
        ++load.rows;
    }
    for (xmlNode* row : ElementsAt(root, {"UserAgentsAndBrowsers", "Browsers", "Browser"})) {
        (void)engine.BrowserTests_Add(NumberAttribute(row, "Brand"),
                                      XMLUtils::GetNodeText(row, "BrandPattern"),
                                      XMLUtils::GetNodeText(row, "VersionString"));
        ++load.rows;
    }
    return load;
}

}  // namespace EngineBinding
