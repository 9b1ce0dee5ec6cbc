// The report library: ReportSets.xml, the order of runs and the page Reports.htm.
#include "analyser/common/services.h"
#include "analyser/reports/cls_run_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analyser/common/ui_hooks.h"
#include "analyser/common/xml_persist.h"
#include "analyser/reports/stylesheet_problems.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/test_env.h"

namespace {

namespace fs = std::filesystem;

// Tests ClsRunLibrary from its file on disk to the page in the browser: load and save, the sorted
// order, lookup of run names, files that cannot be parsed, and rendering through a stylesheet. The
// order tests build runs with NewRun and read the result back through Comments, so a run's comment
// serves as its label. Dialogs and the browser are reached through hooks in Services, which the
// tests swap for lambdas that record the call. Those hooks outlive a test while the lambdas refer
// to its objects, so each replacement must be undone with nullptr before the test is over.
std::string DataDir() {
    const char* env = std::getenv("LV_TEST_DATA_DIR");
    // A variable that is set but empty counts as unset, so the path built in by
    // LV_REPORTS_TEST_DATA applies. The slash is added here, so callers append relative names
    // without one.
    return std::string(env != nullptr && *env != '\0' ? env : LV_REPORTS_TEST_DATA) + "/";
}

// The last day is fixed, so two runs differ only by what the caller passes. The hour is added to
// midnight of 1 August 2006: 9 gives 09:00 and 10 gives 10:00, which makes the second run the
// newer one.
std::unique_ptr<ClsRunSettings> NewRun(int first_day, int create_hour, std::string comments = {}) {
    auto run = std::make_unique<ClsRunSettings>();
    run->FirstDate = LvDate::MakeDate(2006, 7, first_day);
    run->LastDate = LvDate::MakeDate(2006, 7, 31);
    run->CreateDate =
        LvDate::AtMidnight(LvDate::MakeDate(2006, 8, 1)) + std::chrono::hours(create_hour);
    run->Comments = std::move(comments);
    return run;
}

// Lists the runs in the order the library iterates them, so one comparison checks both order and
// number.
std::vector<std::string> Comments(const ClsRunLibrary& library) {
    std::vector<std::string> all;
    for (const auto& run : library) all.push_back(run->Comments);
    return all;
}

TEST(ClsRunLibrary, TheFixtureLoadsAndSavesBackEqual) {
    common_test::TempDir dir;
    const std::string fixture = DataDir() + "reports/RunLibrary.xml";
    ClsRunLibrary library;
    ASSERT_TRUE(library.LoadFrom(fixture));
    ASSERT_EQ(library.Count(), 2);
    EXPECT_EQ(library.Item(1)->Comments, "July figures, first pass");
    // Each selected id carries a space on both sides, hence two spaces between neighbours.
    EXPECT_EQ(library.Item(1)->ReportFormats().SelectionsText(), " 1  3 ");
    // A leading minus is part of a valid name, because run names are signed 32-bit numbers.
    EXPECT_EQ(library.Item(2)->RootFolderBaseExt(), "-1994620314");
    library.SetDomain({.name = "Example Shop",
                       .home_page_url = "http://www.example.com/",
                       .mark_of_the_web = "(0023)http://www.example.com/ "});
    const std::string saved = dir.str("ReportSets.xml");
    ASSERT_TRUE(library.SaveTo(saved));
    // Compares whole files, so a change in layout, element order or line ends fails here even if
    // every value survives.
    EXPECT_EQ(platform::read_file(saved), platform::read_file(fixture));
}

// The later first day goes to the front, and for the same first day the later creation time does.
// Runs equal in both respects and in their other keys are placed newest addition first.
TEST(ClsRunLibrary, AddSortedKeepsLaterFirstDaysAndNewerRunsFirst) {
    ClsRunLibrary library;
    library.AddSorted(NewRun(10, 9, "middle"));
    library.AddSorted(NewRun(20, 9, "later first day"));
    library.AddSorted(NewRun(1, 9, "earlier first day"));
    EXPECT_EQ(Comments(library),
              (std::vector<std::string>{"later first day", "middle", "earlier first day"}));
    library.AddSorted(NewRun(10, 10, "same range, created later"));
    auto twin = NewRun(10, 9, "middle");  // equal in every key: the newest addition comes first
    // The mark takes no part in the order, so it can tell the twin from the run it equals: the
    // twin must land at 3 and push the older one to 4.
    twin->MarkedSpam = true;
    library.AddSorted(std::move(twin));
    EXPECT_EQ(Comments(library),
              (std::vector<std::string>{"later first day", "same range, created later", "middle",
                                        "middle", "earlier first day"}));
    EXPECT_TRUE(library.Item(3)->MarkedSpam);
    EXPECT_FALSE(library.Item(4)->MarkedSpam);
    // Adding null and removing position 9 must both be ignored. Five runs less the one at position
    // 1 leave four.
    library.AddSorted(nullptr);
    library.Remove(1);
    library.Remove(9);
    EXPECT_EQ(library.Count(), 4);
    // Positions count from 1, so 0 is out of range and gives null.
    EXPECT_EQ(library.Item(0), nullptr);
}

// File order must be kept for equal runs. Passing them one by one through AddSorted while loading
// would put each in front of the one before, and the marked run would move from 1 to 2.
TEST(ClsRunLibrary, EqualRunsKeepTheirOrderThroughSaveAndLoad) {
    common_test::TempDir dir;
    ClsRunLibrary library;
    library.AddSorted(NewRun(1, 9, "first"));
    library.AddSorted(NewRun(1, 9, "first"));
    library.Item(1)->MarkedSpam = true;
    const std::string path = dir.str("ReportSets.xml");
    ASSERT_TRUE(library.SaveTo(path));
    ClsRunLibrary loaded;
    ASSERT_TRUE(loaded.LoadFrom(path));
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_TRUE(loaded.Item(1)->MarkedSpam);
    EXPECT_FALSE(loaded.Item(2)->MarkedSpam);
    // A second save of what was loaded must give the same bytes, so repeated load and save cannot
    // drift.
    ASSERT_TRUE(loaded.SaveTo(dir.str("again.xml")));
    EXPECT_EQ(platform::read_file(dir.str("again.xml")), platform::read_file(path));
}

TEST(ClsRunLibrary, RecordsTheNamesOfItsRuns) {
    ClsRunLibrary library;
    ASSERT_TRUE(library.LoadFrom(DataDir() + "reports/RunLibrary.xml"));
    EXPECT_TRUE(library.RecordsRunName("8137412"));
    EXPECT_TRUE(library.RecordsRunName("-1994620314"));
    // A mere beginning of the recorded name 8137412 must not match; only the whole name counts.
    EXPECT_FALSE(library.RecordsRunName("81374"));
    EXPECT_FALSE(library.RecordsRunName(""));
}

// The result tells whether the file could be read, not whether it held runs: a missing file gives
// false, a well-formed one without usable runs gives true and a count of 0.
TEST(ClsRunLibrary, MissingOrEmptyFilesLoadNothing) {
    common_test::TempDir dir;
    ClsRunLibrary library;
    EXPECT_FALSE(library.LoadFrom(dir.str("missing.xml")));
    EXPECT_EQ(library.Count(), 0);
    ASSERT_TRUE(platform::write_file_atomic(dir.path() / "empty.xml",
                                            "<RunLibrary><General/></RunLibrary>"));
    EXPECT_TRUE(library.LoadFrom(dir.str("empty.xml")));
    EXPECT_EQ(library.Count(), 0);
    ASSERT_TRUE(platform::write_file_atomic(
        dir.path() / "short.xml",
        "<RunLibrary><RunSettings><FirstDate/><LastDate/></RunSettings></RunLibrary>"));
    EXPECT_TRUE(library.LoadFrom(dir.str("short.xml")));
    EXPECT_EQ(library.Count(), 0) << "a RunSettings with fewer than five children is skipped";
}

// An answer of LeaveFile given while loading must hold for later saves to that path. Otherwise the
// library, which is empty after the failed load, would overwrite data the user may still want to
// repair by hand.
TEST(ClsRunLibrary, AnUnparseableFileIsKeptAndAskedAbout) {
    common_test::TempDir dir;
    const std::string path = dir.str("ReportSets.xml");
    ASSERT_TRUE(platform::write_file_atomic(path, "<RunLibrary><RunSettings>"));
    std::vector<std::string> asked;
    Services::Replace(&Services::unreadable_file, [&](const XmlPersist::UnreadableFile& file) {
        asked.push_back(file.path);
        // A copy is already named by the time the question is asked.
        EXPECT_FALSE(file.copy_path.empty());
        return XmlPersist::UnreadableChoice::LeaveFile;
    });
    ClsRunLibrary library;
    EXPECT_FALSE(library.LoadFrom(path));
    EXPECT_EQ(asked, (std::vector<std::string>{path}));
    library.AddSorted(NewRun(1, 1));
    EXPECT_FALSE(library.SaveTo(path)) << "the user chose to leave the file";
    EXPECT_EQ(platform::read_file(path), "<RunLibrary><RunSettings>");
    // Commit saves before anything else counts, so a refused save makes it fail even with a blank
    // page.
    EXPECT_FALSE(library.Commit(path, {}));
    // The hook refers to the local list of paths and must not outlive it.
    Services::Replace(&Services::unreadable_file, nullptr);
}

// Collects the prompts of message boxes instead of showing them, so a test can count them and look
// at their text.
class LibraryPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        Services::Replace(&Services::message_box,
                          [this](std::string_view prompt, MsgButtonSet, MsgIcon, std::string_view,
                                 std::string_view) {
                              // The prompt arrives as a view, so it is copied into a string that
                              // stays valid after the call.
                              messages.emplace_back(prompt);
                              return MsgAnswer::Ok;
                          });
        // A stylesheet problem is shown once and then remembered beyond the test; forgetting it
        // keeps one test's report from silencing another's.
        StylesheetProblems::Forget();
    }
    void TearDown() override { Services::Replace(&Services::message_box, nullptr); }

    std::vector<std::string> messages;
    common_test::TempDir dir;
};

TEST_F(LibraryPageTest, CommitSavesAndRendersThePageNamingTheSite) {
#ifndef LV_GENERATED_XSL_DIR
    GTEST_SKIP() << "the template library is not part of this build";
#else
    ClsRunLibrary library;
    ASSERT_TRUE(library.LoadFrom(DataDir() + "reports/RunLibrary.xml"));
    const LibraryPage page{.stylesheet = std::string(LV_GENERATED_XSL_DIR) + "/Reports-htm.xsl",
                           .output = dir.str("Reports/Reports.htm"),
                           .website_name = "Example & Sons Shop"};
    fs::create_directories(dir.path() / "Reports");
    ASSERT_TRUE(library.Commit(dir.str("ReportSets.xml"), page));
    const std::string html = platform::read_file(page.output).value_or("");
    // The ampersand of the site name must arrive escaped in the HTML.
    EXPECT_NE(html.find("Example &amp; Sons Shop"), std::string::npos);
    EXPECT_NE(html.find("July figures, first pass"), std::string::npos);
    EXPECT_NE(html.find("8137412/Html/index.htm"), std::string::npos);
    // The page shows the creation time with a space between date and time.
    EXPECT_NE(html.find("2006-08-01 09:15:02"), std::string::npos);

    ClsRunLibrary empty;
    ASSERT_TRUE(empty.Commit(dir.str("Empty.xml"), page));
    EXPECT_NE(platform::read_file(page.output).value_or("").find("List of Report Sets"),
              std::string::npos)
        << "an empty library still has its page";
    EXPECT_TRUE(messages.empty());
#endif
}

// Saving the library and rendering its page succeed or fail separately: Commit returns true once
// the library is saved, while UpdateLibraryToC returns false because there is no page.
TEST_F(LibraryPageTest, ABrokenStylesheetIsNamedOnce) {
    ClsRunLibrary library;
    const LibraryPage page{.stylesheet = dir.str("Reports-htm.xsl"),
                           .output = dir.str("Reports.htm"),
                           .website_name = "Shop"};
    ASSERT_TRUE(platform::write_file_atomic(page.stylesheet, "<xsl:stylesheet version='1.0'"));
    ASSERT_TRUE(library.Commit(dir.str("ReportSets.xml"), page)) << "the library itself is saved";
    EXPECT_FALSE(library.UpdateLibraryToC(dir.str("ReportSets.xml"), page));
    // Two attempts with the same broken stylesheet, one through Commit and one direct, must lead
    // to a single message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(page.stylesheet), std::string::npos) << messages[0];
    EXPECT_FALSE(fs::exists(page.output));

    messages.clear();
    // Without this the problem would still count as reported, and the empty list below would prove
    // nothing.
    StylesheetProblems::Forget();
    EXPECT_FALSE(library.UpdateLibraryToC(dir.str("NoSuchFile.xml"), page));
    EXPECT_TRUE(messages.empty()) << "a missing library file is not the stylesheet's fault";
}

TEST(ClsRunLibrary, GotoToCOpensThePageInTheBrowser) {
    std::vector<std::string> opened;
    Services::Replace(&Services::open_url, [&](std::string_view url) { opened.emplace_back(url); });
    ClsRunLibrary::GotoToC("/srv/my reports/Reports.htm");
    Services::Replace(&Services::open_url, nullptr);
    // The path's own leading slash makes the third slash of the URL, and the space becomes %20.
    EXPECT_EQ(opened, (std::vector<std::string>{"file:///srv/my%20reports/Reports.htm"}));
}

}  // namespace
