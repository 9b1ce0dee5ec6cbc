// The engine bound by name, the engine interface's fallbacks and fakes, the conversions between
// local dates and engine times, and the loading of the user-agent and operating-system tables.
#include "analyser/reports/engine_binding.h"
#include "analyser/common/services.h"

#include "analyser/reports/report_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/common/xml_utils.h"
#include "analyser/engine/engine_library.h"
#include "analyser/reports/run_state.h"
#include "analyser/reports/summary_top_pages.h"
#include "analyser/site/report_info.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/test_env.h"
#include "tests/analyser/reports/recording_engine.h"

namespace {

namespace fs = std::filesystem;
using reports_test::RecordingEngine;
using reports_test::ScopedEngine;

// A copy of the engine library whose export `name` cannot be found by name: the name's bytes in
// the symbol tables get another last letter, so the library still loads but dlsym misses it.
std::string CopyWithout(const std::string& name, const common_test::TempDir& dir) {
    // An unreadable library gives an empty string here, which then shows up as zero replacements
    // below.
    std::string bytes = platform::read_file(LV2DLL_LIBRARY_PATH).value_or("");
    // The zero bytes on both sides make the search match the whole name, not a longer name that
    // contains it.
    const std::string wanted = std::string(1, '\0') + name + std::string(1, '\0');
    std::string renamed = wanted;
    // The last character is the closing zero byte, so the last letter sits at size - 2:
    // SetDebugFlag becomes SetDebugFlaX. The length stays the same, because a shift would spoil
    // the file's offsets.
    renamed[renamed.size() - 2] = 'X';
    int replaced = 0;
    // The search resumes at the same place and moves on because the changed name no longer
    // matches. The given name must therefore not end in X already.
    for (std::size_t at = bytes.find(wanted); at != std::string::npos;
         at = bytes.find(wanted, at)) {
        bytes.replace(at, wanted.size(), renamed);
        ++replaced;
    }
    EXPECT_GT(replaced, 0) << name;
    const std::string copy = dir.str("libLv2Dll.so");
    EXPECT_TRUE(platform::write_file_atomic(copy, bytes));
    return copy;
}

// The bound engine and the message box belong to the whole process. They are reset after each
// test, even one stopped by an ASSERT, because several tests here depend on starting with nothing
// bound.
class EngineBindingTest : public ::testing::Test {
protected:
    void TearDown() override {
        Services::Replace(&Services::engine, nullptr);
        Services::Replace(&Services::message_box, nullptr);
    }
    common_test::TempDir dir_;
};

TEST_F(EngineBindingTest, BindsTheRealLibraryAsTheProgramsEngine) {
    std::string error;
    ASSERT_TRUE(EngineBinding::BindEngine(LV2DLL_LIBRARY_PATH, "Europe/Berlin", error)) << error;
    EXPECT_FALSE(Engine::Current().Lv2Dll_GetFileVersionBstr().empty());
    EXPECT_EQ(Engine::Current().Lv2_InitRun(), 1);
    // The engine answers 1 for a value it accepts and 0 for one it refuses.
    EXPECT_EQ(Engine::Current().SetOption_Long(11, 2), 1);
    EXPECT_EQ(Engine::Current().SetOption_Long(11, 7), 0) << "outside the option's range";
    EXPECT_EQ(Engine::Current().Dns2_CheckCache(""), 0);
    EXPECT_EQ(Engine::Current().Dns2_CheckCache("not an address"), 1);
    // The cast tells the real library from the fallback engine, which also answers calls.
    const auto* library = dynamic_cast<const EngineLibrary*>(&Engine::Current());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->Path(), LV2DLL_LIBRARY_PATH);
    {
        // The variable is changed for this block alone. A resource library that cannot be loaded
        // gives an empty version, not an error.
        common_test::ScopedEnv missing("LV_LV2RES_PATH", dir_.str("missing.so"));
        EXPECT_EQ(EngineBinding::ResDllVersion(), "");
    }
    // This closes the run opened by Lv2_InitRun above.
    EXPECT_EQ(Engine::Current().Lv2_UnInitRun(), 1);
}

// Binding is all or nothing: one missing export refuses the whole library, and the error names
// both the export and the file.
TEST_F(EngineBindingTest, ALibraryLackingAnExportIsRefusedByName) {
    const std::string copy = CopyWithout("SetDebugFlag", dir_);
    std::string error;
    EXPECT_FALSE(EngineBinding::BindEngine(copy, "", error));
    EXPECT_NE(error.find("'SetDebugFlag'"), std::string::npos) << error;
    EXPECT_NE(error.find(copy), std::string::npos) << error;
    // The fallback engine answers 0 where the real library answers 1, so this shows which of the
    // two is current.
    EXPECT_EQ(Engine::Current().Lv2_InitRun(), 0) << "nothing was bound";
    EXPECT_EQ(dynamic_cast<const EngineLibrary*>(&Engine::Current()), nullptr);

    std::vector<std::pair<std::string, MsgIcon>> shown;
    // The message box is replaced so that the test records the text and icon instead of waiting
    // for a user.
    Services::Replace(&Services::message_box,
                      [&](std::string_view prompt, MsgButtonSet, MsgIcon icon, std::string_view,
                          std::string_view) {
                          shown.emplace_back(prompt, icon);
                          return MsgAnswer::Ok;
                      });
    // Start-up takes the library path from this variable. The open attempt returns null and fills
    // in the error; showing it is a separate call.
    common_test::ScopedEnv path("LV_LV2DLL_PATH", copy);
    EXPECT_EQ(EngineBinding::OpenAtStartUp(error), nullptr);
    EngineBinding::ShowStartUpFailure(error);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].first.find("SetDebugFlag"), std::string::npos);
    EXPECT_EQ(shown[0].second, MsgIcon::Critical);

    // A file that is not there gets a different message from a library that lacks an export.
    EXPECT_FALSE(EngineBinding::BindEngine(dir_.str("nothing.so"), "", error));
    EXPECT_NE(error.find("could not be loaded"), std::string::npos) << error;
}

TEST_F(EngineBindingTest, LocalDatesAndEngineTimesInTheEnginesZone) {
    std::string error;
    ASSERT_TRUE(EngineBinding::BindEngine(LV2DLL_LIBRARY_PATH, "Europe/Berlin", error)) << error;
    struct Row {
        int year, month, day, hour, minute;
        std::int64_t utc;
    };
    // Berlin is one hour ahead of UTC in winter and two in summer. On 26 March 2006 its clocks
    // went from 2:00 to 3:00, so 3:30 is 1:30 UTC. The last row is the start of engine time, 1:00
    // in Berlin.
    for (const Row& row : {Row{2006, 1, 1, 0, 0, 1136070000},    // 2005-12-31 23:00 UTC
                           Row{2006, 7, 1, 0, 0, 1151704800},    // 2006-06-30 22:00 UTC
                           Row{2006, 3, 26, 3, 30, 1143336600},  // just after the change
                           Row{1970, 1, 1, 1, 0, 0}}) {
        // The minutes are added to the wall-clock time: 3:30 is 3 * 60 + 30 = 210 minutes after
        // midnight, with no regard to the hour skipped that night.
        const LvDate::DateTime local =
            LvDate::AtMidnight(LvDate::MakeDate(row.year, row.month, row.day)) +
            std::chrono::minutes(row.hour * 60 + row.minute);
        // Each row is converted both ways, so a wrong offset in one direction cannot be hidden by
        // the same mistake in the other.
        EXPECT_EQ(EngineBinding::LocalDateToUtc(local), row.utc) << row.year << "-" << row.month;
        EXPECT_EQ(EngineBinding::DateToUtc(local), row.utc);
        EXPECT_EQ(EngineBinding::TimeToLocalDate(row.utc), local) << row.utc;
        EXPECT_EQ(EngineBinding::TimeToZoneDate(row.utc), local);
    }
    EXPECT_EQ(EngineBinding::FormatTimeInZone(1152792309), "2006-07-13 02:05:09 PM");

    // This call reports success with 0, unlike Lv2_InitRun, which answers 1. The conversions
    // follow the new zone at once: midnight on 1 January 2006 is now 3600 seconds later than in
    // the Berlin row above.
    ASSERT_EQ(Engine::Current().Lv2Date_SetLocalZone("UTC"), 0);
    EXPECT_EQ(EngineBinding::TimeToLocalDate(0), LvDate::AtMidnight(LvDate::MakeDate(1970, 1, 1)));
    EXPECT_EQ(EngineBinding::FormatTimeInZone(0), "1970-01-01 12:00:00 AM");
    EXPECT_EQ(EngineBinding::LocalDateToUtc(LvDate::AtMidnight(LvDate::MakeDate(2006, 1, 1))),
              1136073600);
}

TEST_F(EngineBindingTest, TmToDateBuildsTheWallClockTime) {
    // Months count from 0 and years from 1900, so 6 and 106 mean July 2006. The time of day is 14
    // * 3600 + 5 * 60 + 9 = 50709 seconds.
    const BrokenDownTime tm{
        .tm_sec = 9, .tm_min = 5, .tm_hour = 14, .tm_mday = 13, .tm_mon = 6, .tm_year = 106};
    EXPECT_EQ(EngineBinding::TmToDate(tm),
              LvDate::AtMidnight(LvDate::MakeDate(2006, 7, 13)) + std::chrono::seconds(50709));
}

// Callers can use the current engine without checking for a binding: numbers come back as 0, texts
// empty, optional results without a value and handles as None.
TEST_F(EngineBindingTest, TheUnboundEngineCallsNothingAndAnswersNothing) {
    IEngine& engine = Engine::Current();
    EXPECT_EQ(engine.Lv2_InitRun(), 0);
    EXPECT_EQ(engine.Lv2Res_GetRcData("TopUrls-htm.xsl"), std::nullopt);
    EXPECT_EQ(engine.Report_TopContent_NextResult(4), std::nullopt);
    EXPECT_EQ(engine.Lv2Res_GetFileVersionBstr(), "");
    EXPECT_EQ(engine.SearchEngines_Add(1, "e", "h", 0, 0, std::nullopt), SearchEngineHandle::None);
    EXPECT_EQ(EngineBinding::ResDllVersion(), "");
}

TEST_F(EngineBindingTest, ARecordingFakeSeesEveryCallInOrder) {
    auto fake = std::make_shared<RecordingEngine>();
    // Scripted answers are handed out in order, one for each call. A function with no script, such
    // as Lv2_InitRun below, answers 0.
    fake->answers["SuperLog2_ProcessSomeLines"] = {1, 1, 0};
    ScopedEngine scoped(fake);
    IEngine& engine = Engine::Current();
    EXPECT_EQ(engine.Lv2_InitRun(), 0);
    (void)engine.SetOption_String(1, std::nullopt);
    (void)engine.Filters_AddFilter3(
        std::string("\x1D"
                    "a\xE9",
                    3));
    // The answers 1, 1, 0 run the loop twice, and the third call ends it, so three calls are
    // recorded for two rounds.
    int loops = 0;
    while (engine.SuperLog2_ProcessSomeLines(10) == 1) ++loops;
    EXPECT_EQ(loops, 2);
    // A missing string is recorded as (null), which keeps it apart from an empty one. The expected
    // literal is split after \x1D because a hex escape takes in the hex digits that follow, and
    // the letter a is one.
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"Lv2_InitRun()", "SetOption_String(1, (null))",
                                                     std::string("Filters_AddFilter3(\x1D"
                                                                 "a\xE9)"),
                                                     "SuperLog2_ProcessSomeLines(10)",
                                                     "SuperLog2_ProcessSomeLines(10)",
                                                     "SuperLog2_ProcessSomeLines(10)"}));
    (void)engine.Dns2_AddToCache("10.0.0.1", "host", 1, kDnsEntrySaved);
    EXPECT_EQ(fake->calls.back(), "Dns2_AddToCache(10.0.0.1, host, 1, 0)");
}

// Release must match load. With the answer 0 from Lv2Res_Init nothing was loaded, so neither a
// version query nor a release follows. With the answer 1 there is exactly one release.
TEST_F(EngineBindingTest, ResDllVersionOnlyReleasesWhatItLoaded) {
    common_test::ScopedEnv library("LV_LV2RES_PATH", "/opt/logvane/libLv2Res.so");
    auto fake = std::make_shared<RecordingEngine>();
    ScopedEngine scoped(fake);
    EXPECT_EQ(EngineBinding::ResDllVersion(), "");
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"Lv2Res_Init(/opt/logvane/libLv2Res.so)"}));
    fake->answers["Lv2Res_Init"] = {1};
    (void)EngineBinding::ResDllVersion();
    EXPECT_EQ(fake->CallsTo("Lv2Res_UnInit").size(), 1u);
}

// A report host that counts the runs it was told of.
class CountingHost : public IReportHost {
public:
    void BeginReportRun() override { ++runs; }
    int runs = 0;
};

TEST_F(EngineBindingTest, ResetSummaryTotalsBeginsTheRunForTheReportWriters) {
    auto host = std::make_shared<CountingHost>();
    Services::Replace(&Services::report_host, host);
    // The totals and the saved pages are shared by the whole process, so they are filled first;
    // otherwise a reset that did nothing would pass.
    RunState::Summary().Hits = 5;
    RunState::Summary().MedianVisitDuration = 7;
    SummaryTopPages::KeepTopPagesForSummary({{.index = 1, .url = "/a.htm", .split = "/a.htm"}});
    EngineBinding::ResetSummaryTotals();
    EXPECT_EQ(RunState::Summary().Hits, 0);
    EXPECT_EQ(RunState::Summary().MedianVisitDuration, 0);
    EXPECT_FALSE(SummaryTopPages::HasSavedTopPages()) << "no pages of an earlier run";
    EXPECT_EQ(host->runs, 1) << "ReportInfo::BeginReportRun through the host";
    // The fixture's TearDown does not reset this service, so the test does it itself.
    Services::Replace(&Services::report_host, nullptr);
}

// Every UserAgent and Browser element of the shipped file, for comparison.
std::pair<int, int> CountRows(const std::string& path) {
    const auto doc = XMLUtils::ParseXml(platform::read_file(path).value_or(""));
    int agents = 0;
    int browsers = 0;
    // Rows sit two levels below the root. White space between groups has no children and drops out
    // by itself; the text inside an element such as Version is skipped by the node type check.
    for (xmlNode* group = xmlDocGetRootElement(doc.get())->children; group != nullptr;
         group = group->next)
        for (xmlNode* row = group->children; row != nullptr; row = row->next) {
            if (row->type != XML_ELEMENT_NODE) continue;
            const std::string name(reinterpret_cast<const char*>(row->name));
            agents += name == "UserAgent" ? 1 : 0;
            browsers += name == "Browser" ? 1 : 0;
        }
    return {agents, browsers};
}

// The expected numbers are counted from the file itself, so the test need not change when rows are
// added to it.
TEST_F(EngineBindingTest, LoadUserAgentsHandsTheEngineEveryRow) {
    const std::string path = std::string(LV_REPORTS_CONFIG_DIR) + "/UserAgents.XML";
    const auto [agents, browsers] = CountRows(path);
    // These lower limits stop the test if the file was not read or not understood; otherwise it
    // could pass with nothing loaded on either side.
    ASSERT_GT(agents, 100);
    ASSERT_GT(browsers, 10);

    auto fake = std::make_shared<RecordingEngine>();
    {
        // The fake is bound for this block alone, so the real library can be bound further down.
        ScopedEngine scoped(fake);
        const EngineBinding::TableLoad load = EngineBinding::LoadUserAgents(path);
        EXPECT_TRUE(load.loaded);
        EXPECT_EQ(load.rows, agents + browsers);
    }
    const auto agent_calls = fake->CallsTo("UserAgentTests_Add");
    const auto browser_calls = fake->CallsTo("BrowserTests_Add");
    EXPECT_EQ(static_cast<int>(agent_calls.size()), agents);
    EXPECT_EQ(static_cast<int>(browser_calls.size()), browsers);
    // FirstCall gives a position counted from 0, so a value equal to the number of agents means
    // that exactly that many calls came before the first browser.
    EXPECT_EQ(fake->FirstCall("BrowserTests_Add"), agents) << "every user agent first";

    // The real engine holds the same number of tests afterwards.
    std::string error;
    ASSERT_TRUE(EngineBinding::BindEngine(LV2DLL_LIBRARY_PATH, "UTC", error)) << error;
    ASSERT_EQ(Engine::Current().Lv2_InitRun(), 1);
    EXPECT_EQ(EngineBinding::LoadUserAgents(path).rows, agents + browsers);
    // Adding a test returns the new total, so one extra entry shows how many the engine held
    // before: agents + 1 and browsers + 1.
    EXPECT_EQ(Engine::Current().UserAgentTests_Add(0, "zz-probe"), agents + 1);
    EXPECT_EQ(Engine::Current().BrowserTests_Add(1, "zz-probe", "zz/"), browsers + 1);
    (void)Engine::Current().Lv2_UnInitRun();
}

// The rows cover the gaps a table file may have. Blanks around a category are ignored and ' 6.5 '
// gives 6; a missing category or one that is not a number gives 0; a missing browser part becomes
// an empty text.
TEST_F(EngineBindingTest, TableRowsWithMissingPartsAndMissingFiles) {
    ASSERT_TRUE(platform::write_file_atomic(
        dir_.path() / "UserAgents.XML",
        "<UserAgentsAndBrowsers><Version>3</Version><UserAgents>"
        "<UserAgent Category=' 6.5 '>bot</UserAgent><UserAgent>plain</UserAgent>"
        "<UserAgent Category='x'>&#233;t&#233;</UserAgent></UserAgents>"
        "<Browsers><Browser Brand='3'><BrandPattern>firefox</BrandPattern></Browser></Browsers>"
        "</UserAgentsAndBrowsers>"));
    ASSERT_TRUE(platform::write_file_atomic(dir_.path() / "OperatingSystems.XML",
                                            "<OperatingSystems><Version>1</Version>"
                                            "<OperatingSystem><Substring>Linux</Substring>"
                                            "<Family>Linux</Family></OperatingSystem>"
                                            "</OperatingSystems>"));
    ASSERT_TRUE(platform::write_file_atomic(dir_.path() / "Empty.XML", "<OperatingSystems/>"));
    auto fake = std::make_shared<RecordingEngine>();
    ScopedEngine scoped(fake);
    (void)EngineBinding::LoadUserAgents(dir_.str("UserAgents.XML"));
    (void)EngineBinding::LoadUserAgents(dir_.str("missing.XML"));
    (void)EngineBinding::LoadOperatingSystems(dir_.str("OperatingSystems.XML"));
    (void)EngineBinding::LoadOperatingSystems(dir_.str("missing.XML"));
    (void)EngineBinding::LoadOperatingSystems(dir_.str("Empty.XML"));
    // A missing user-agent file causes no calls at all. The operating-system table is cleared with
    // OperatingSystems_Init each time, and the engine's defaults are loaded when the file is
    // missing, but not when it exists without rows. The accented letters arrive as UTF-8, two
    // bytes each.
    EXPECT_EQ(fake->calls, (std::vector<std::string>{
                               "UserAgentTests_Add(6, bot)", "UserAgentTests_Add(0, plain)",
                               "UserAgentTests_Add(0, \xC3\xA9t\xC3\xA9)",
                               "BrowserTests_Add(3, firefox, )", "OperatingSystems_Init()",
                               "OperatingSystems_Add(Linux, Linux, )", "OperatingSystems_Init()",
                               "OperatingSystems_InitDefault()", "OperatingSystems_Init()"}));
}

}  // namespace
