// One run: committing its folder, ordering runs and the element "RunSettings".
#include "analyser/reports/cls_run_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "analyser/common/xml_utils.h"
#include "analyser/reports/run_state.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/test_env.h"

namespace {

namespace fs = std::filesystem;

// Covers one run's life: Commit gives it a numbered folder with a subfolder for each chosen
// format, CompareTo orders it among other runs, and ObjectToXml and XmlToObject carry it through
// the library's XML. The folder tests work on a RunFolderPlace, which supplies the reports folder,
// the common files, the clock that numbers the folder and a check for names already in use. The
// remaining tests need no commit, since a run read from XML takes its folder from the stored path.
// This constant is the redirect page expected in the Html folder, compared byte for byte including
// its CRLF line ends.
constexpr const char* kRedirect =
    "<head>\r\n<meta http-equiv=\"refresh\" content=\"0; URL=SummaryData.htm\">\r\n</head>\r\n";

// Sets up a reports folder that does not exist yet and a small set of common files, both inside a
// temporary folder. The clock is fixed at 1000, so the name of the first run folder is known in
// advance.
class RunFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Each file holds its own name as content, so a copy can be recognised and any text put
        // before it stands out.
        for (const char* name : {"logvane.css", "menu.js", "tableAct.htc", "Thumbs.db"})
            ASSERT_TRUE(platform::write_file_atomic(dir_.path() / "CommonFiles" / name, name));
        place_.reports_folder = dir_.str("Reports");
        place_.common_files_folder = dir_.str("CommonFiles");
        place_.tick_count = [] { return 1000; };
    }
    [[nodiscard]] std::set<std::string> Runs() const {
        std::set<std::string> names;
        // With an error code the iterator comes out empty when the Reports folder does not exist,
        // where the other overload would throw.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir_.path() / "Reports", ec))
            names.insert(entry.path().filename().string());
        return names;
    }

    common_test::IsolatedHome home_;
    common_test::TempDir dir_;
    RunFolderPlace place_;
};

TEST_F(RunFolder, CommitMakesTheRunFolderWithItsFormats) {
    place_.mark_of_the_web = "(0023)http://www.example.com/ ";
    ClsRunSettings run;
    // Format 1 has the folder Html and format 3 the folder CSV. Format 2, Word, is left out, so
    // its folder must not appear.
    run.ReportFormats().ApplySelectionsText(" 1  3 ");
    ASSERT_TRUE(run.Commit(place_));
    EXPECT_TRUE(run.Committed());
    EXPECT_EQ(run.RootFolderBaseExt(), "1000");
    const std::string root = dir_.str("Reports") + "/1000/";
    EXPECT_EQ(run.Path_RunRootFolderWithSlash(), root);
    EXPECT_EQ(run.Path_XmlSubFolderWithSlash(), root + "XML/");
    for (const char* folder : {"XML", "Html", "CSV"}) EXPECT_TRUE(fs::is_directory(root + folder));
    EXPECT_FALSE(fs::exists(root + "Word"));
    EXPECT_EQ(platform::read_file(root + "Html/index.htm"), kRedirect);
    EXPECT_EQ(platform::read_file(root + "Html/default.htm"), kRedirect);
    EXPECT_EQ(platform::read_file(root + "Html/CommonFiles/logvane.css"), "logvane.css");
    EXPECT_TRUE(fs::exists(root + "Html/CommonFiles/menu.js"));
    // Thumbs.db lies among the common files but must not be copied into a run.
    EXPECT_FALSE(fs::exists(root + "Html/CommonFiles/Thumbs.db"));
    // The mark goes in front of the .htc file as a comment of its own line, while the .css file
    // above is copied unchanged. The mark's trailing space is what separates the address from the
    // end of the comment.
    EXPECT_EQ(platform::read_file(root + "Html/CommonFiles/tableAct.htc"),
              "<!-- saved from url=(0023)http://www.example.com/ -->\r\ntableAct.htc");
    EXPECT_FALSE(fs::exists(root + "CSV/CommonFiles"));
    EXPECT_EQ(run.ReportFormats().ItemById(1)->Path_RunSubFolderWithSlash(), root + "Html/");
    EXPECT_EQ(run.Path_RunSubFolderWithSlash(3), root + "CSV/");
    // An id without a subfolder falls back to the run's root folder.
    EXPECT_EQ(run.Path_RunSubFolderWithSlash(4), root);

    // The clock moves on, so a second commit that made another folder would show up as 2000.
    place_.tick_count = [] { return 2000; };
    EXPECT_TRUE(run.Commit(place_));
    EXPECT_EQ(Runs(), (std::set<std::string>{"1000"})) << "a second commit makes nothing";
}

// The common files depend on the format: Word gets the stylesheet but not menu.js, and CSV gets
// neither them nor an Html folder with a redirect.
TEST_F(RunFolder, WordGetsTheCommonFilesWithoutScriptsAndCsvAloneNoRedirect) {
    ClsRunSettings word;
    word.ReportFormats().ApplySelectionsText(" 2 ");
    ASSERT_TRUE(word.Commit(place_));
    const std::string root = word.Path_RunRootFolderWithSlash();
    EXPECT_TRUE(fs::exists(root + "Word/CommonFiles/logvane.css"));
    EXPECT_FALSE(fs::exists(root + "Word/CommonFiles/menu.js"));
    EXPECT_FALSE(fs::exists(root + "Html"));

    ClsRunSettings csv;
    csv.ReportFormats().ApplySelectionsText(" 3 ");
    // The clock still says 1000, which the Word run already uses, so this run gets another number.
    // Its paths are therefore taken from the run and not written out.
    ASSERT_TRUE(csv.Commit(place_));
    EXPECT_FALSE(fs::exists(csv.Path_RunRootFolderWithSlash() + "Html"));
    EXPECT_TRUE(fs::is_directory(csv.Path_RunRootFolderWithSlash() + "CSV"));
}

// The clock gives only the first candidate, and Commit counts up until neither a folder nor
// name_taken claims the number: 1000 exists, 1001 is taken, so 1002 is used.
TEST_F(RunFolder, UsedNumbersAreSkipped) {
    // The clock restarts at boot: a folder or a library entry of the same number may exist.
    fs::create_directories(dir_.path() / "Reports" / "1000");
    place_.name_taken = [](std::string_view name) { return name == "1001"; };
    ClsRunSettings run;
    ASSERT_TRUE(run.Commit(place_));
    EXPECT_EQ(run.RootFolderBaseExt(), "1002");
    EXPECT_EQ(Runs(), (std::set<std::string>{"1000", "1002"}));

    // The step after the largest 32-bit number must wrap to the smallest. With 2147483647 in use
    // the next candidate is -2147483648.
    place_.tick_count = [] { return INT32_MAX; };
    // The check is optional; without it only existing folders count as used.
    place_.name_taken = nullptr;
    fs::create_directories(dir_.path() / "Reports" / "2147483647");
    ClsRunSettings wrapped;
    ASSERT_TRUE(wrapped.Commit(place_));
    EXPECT_EQ(wrapped.RootFolderBaseExt(), "-2147483648") << "a signed 32-bit number";
}

TEST_F(RunFolder, AnUnusableReportsFolderGivesFalse) {
    // A regular file stands where a parent folder is needed, so the reports folder cannot be
    // created.
    ASSERT_TRUE(platform::write_file_atomic(dir_.path() / "file", "x"));
    place_.reports_folder = dir_.str("file") + "/Reports";
    ClsRunSettings run;
    EXPECT_FALSE(run.Commit(place_));
    EXPECT_FALSE(run.Committed());
    // Until a commit succeeds the paths are empty, not some partial path built from the folder
    // that failed.
    EXPECT_EQ(run.Path_RunRootFolderWithSlash(), "");
    EXPECT_EQ(run.Path_XmlSubFolderWithSlash(), "");
    place_.reports_folder.clear();
    EXPECT_FALSE(run.Commit(place_)) << "never the working folder";
}

// The result is 1 for equal, 2 when this run is the smaller and 0 when it is the greater or is
// compared with null. The steps below change one key after another, each time letting an earlier
// key contradict a later one: the first day outweighs the creation time, which outweighs the DNS
// option.
TEST(ClsRunSettings, CompareToOrdersByTheSevenKeys) {
    ClsRunSettings a;
    ClsRunSettings b;
    for (ClsRunSettings* run : {&a, &b}) {
        run->FirstDate = LvDate::MakeDate(2006, 7, 1);
        run->LastDate = LvDate::MakeDate(2006, 7, 31);
        run->CreateDate = LvDate::AtMidnight(LvDate::MakeDate(2006, 8, 1));
    }
    EXPECT_EQ(a.CompareTo(&b), 1);
    EXPECT_EQ(a.CompareTo(nullptr), 0);
    b.RunOptions().DoDnsLookups = true;
    EXPECT_EQ(a.CompareTo(&b), 2) << "without DNS lookups is smaller";
    EXPECT_EQ(b.CompareTo(&a), 0);
    a.CreateDate += std::chrono::seconds(1);
    EXPECT_EQ(a.CompareTo(&b), 0) << "the creation time decides first";
    b.FirstDate = LvDate::MakeDate(2006, 7, 2);
    EXPECT_EQ(a.CompareTo(&b), 2);
    // With dates and DNS option equal again, only the comments are left to decide, and "b" is
    // greater than "a".
    a.FirstDate = b.FirstDate;
    a.CreateDate = b.CreateDate;
    a.RunOptions().DoDnsLookups = true;
    a.Comments = "b";
    b.Comments = "a";
    EXPECT_EQ(a.CompareTo(&b), 0);
}

// Reports text that does not parse at this point, together with the text, and returns the document
// to the caller, who owns it.
XMLUtils::XmlDocPtr Parse(const std::string& xml) {
    auto doc = XMLUtils::ParseXml(xml);
    EXPECT_NE(doc, nullptr) << xml;
    return doc;
}

TEST(ClsRunSettings, ElementRoundTrip) {
    ClsRunSettings run;
    run.FirstDate = LvDate::MakeDate(2006, 7, 1);
    run.LastDate = LvDate::MakeDate(2006, 7, 31);
    run.AfterDate = LvDate::MakeDate(2006, 8, 1);
    // The three times are midnight UTC of the three dates above; 1154390400 is 1154304000 plus the
    // 86400 seconds of one day.
    run.FirstDateTime_t = 1151712000;
    run.LastDateTime_t = 1154304000;
    run.AfterDateTime_t = 1154390400;
    // 33302 seconds are 9 hours (32400), 15 minutes (900) and 2 seconds, so the time is 09:15:02.
    run.CreateDate = LvDate::AtMidnight(LvDate::MakeDate(2006, 8, 1)) + std::chrono::seconds(33302);
    run.ResultsCount = 25;
    // Holds what is hard to carry in XML: "]]>" would end a CDATA section early, and a parser
    // turns a bare carriage return into a line feed.
    run.Comments = "July ]]> figures\r\nsecond line\r";
    run.MarkedSpam = true;
    run.RunOptions().CreateCharts = true;
    run.ReportFormats().ApplySelectionsText(" 1  2 ");

    auto doc = XMLUtils::NewDocument();
    xmlNode* element = run.ObjectToXml(doc.get());
    // Hands the element to the document, which frees it along with itself.
    xmlDocSetRootElement(doc.get(), element);
    std::vector<std::string> names;
    for (xmlNode* child = element->children; child != nullptr; child = child->next)
        names.emplace_back(reinterpret_cast<const char*>(child->name));
    // The order of the children is part of the format. MarkedSpam is missing from this list
    // because it is an attribute.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "FirstDate", "LastDate", "AfterDate", "FirstDateTime_t", "LastDateTime_t",
                         "AfterDateTime_t", "CreateDate", "RunRootFolderWithSlash", "ResultsCount",
                         "FirstHtmlReportBaseExt", "FirstReportId", "RunOptions", "ReportFormats",
                         "Comments"}));
    EXPECT_EQ(XMLUtils::GetNodeText(element, "FirstDate"), "2006-07-01");
    EXPECT_EQ(XMLUtils::GetNodeText(element, "CreateDate"), "2006-08-01T09:15:02");
    EXPECT_EQ(XMLUtils::GetNodeText(element, "ReportFormats"), "1 2");
    EXPECT_EQ(XMLUtils::GetAttribute(element, "MarkedSpam", false), "True");

    // Through the file's bytes: a carriage return must not come back as a line feed.
    const auto reparsed = Parse(XMLUtils::SerializeXml(doc.get()));
    ClsRunSettings read;
    ASSERT_TRUE(read.XmlToObject(xmlDocGetRootElement(reparsed.get())));
    // Equality here covers only the keys of the order, so the fields outside them are checked one
    // by one below.
    EXPECT_EQ(read.CompareTo(&run), 1);
    EXPECT_EQ(read.AfterDate, run.AfterDate);
    EXPECT_EQ(read.AfterDateTime_t, run.AfterDateTime_t);
    EXPECT_EQ(read.Comments, "July ]]> figures\r\nsecond line\r");
    EXPECT_TRUE(read.MarkedSpam);
    EXPECT_EQ(read.ReportFormats().SelectionsText(), " 1  2 ");
    EXPECT_EQ(read.RunOptions(), run.RunOptions());
    // The run was written without ever being committed, so there is no folder to read back.
    EXPECT_FALSE(read.Committed());
}

// An element with fewer than five children is refused before any field is set. Beyond that, each
// value is judged alone, and a bad one does not spoil the rest.
TEST(ClsRunSettings, ReadsWhatItCanOfOlderAndDamagedElements) {
    const auto four = Parse(
        "<RunSettings><FirstDate>2006-07-01</FirstDate><LastDate>2006-07-31</LastDate>"
        "<AfterDate/><CreateDate/></RunSettings>");
    ClsRunSettings rejected;
    EXPECT_FALSE(rejected.XmlToObject(xmlDocGetRootElement(four.get())));
    EXPECT_EQ(rejected.FirstDate, ClsRunSettings::kZeroDate);

    // Dates may also come in the month/day/year form, with a 12-hour time. The number -5 stands
    // both in RunId and as the last part of the folder path.
    const auto older = Parse(
        "<RunSettings RunId='-5'><FirstDate>7/1/2006</FirstDate><LastDate>7/31/2006</LastDate>"
        "<AfterDate>not a date</AfterDate><CreateDate>8/1/2006 9:15:02 AM</CreateDate>"
        "<ResultsCount>x</ResultsCount><FirstDateTime_t>12e</FirstDateTime_t>"
        "<RunRootFolderWithSlash>/srv/reports/-5/</RunRootFolderWithSlash></RunSettings>");
    ClsRunSettings run;
    // Set beforehand to show that the unreadable count "x" leaves the earlier value in place.
    run.ResultsCount = 10;
    ASSERT_TRUE(run.XmlToObject(xmlDocGetRootElement(older.get())));
    EXPECT_EQ(run.FirstDate, LvDate::MakeDate(2006, 7, 1));
    EXPECT_EQ(run.LastDate, LvDate::MakeDate(2006, 7, 31));
    EXPECT_EQ(run.AfterDate, ClsRunSettings::kZeroDate);
    EXPECT_EQ(run.CreateDate, LvDate::AtMidnight(LvDate::MakeDate(2006, 8, 1)) +
                                  std::chrono::seconds(9 * 3600 + 15 * 60 + 2));
    EXPECT_EQ(run.ResultsCount, 10);
    // "12e" is refused as a whole, not read as its leading 12.
    EXPECT_EQ(run.FirstDateTime_t, 0);
    EXPECT_EQ(run.RootFolderBaseExt(), "-5");
    // Elements that are absent get the usual first report and start page.
    EXPECT_EQ(run.FirstReportId, "SummaryData");
    EXPECT_EQ(run.FirstHtmlReportBaseExt, "index.htm");
    EXPECT_EQ(run.ReportFormats().SelectionsText(), " 1 ") << "no ReportFormats: the default";
    EXPECT_EQ(run.Path_XmlSubFolderWithSlash(), "/srv/reports/-5/XML/");
}

// The stored path comes from a file, so it must be checked before it is taken for a run's folder.
// It counts only when it leads to a direct child of the reports folder; a final slash makes no
// difference.
TEST(ClsRunSettings, RunFolderIsInsideOnlyDirectlyBelowTheReportsFolder) {
    common_test::TempDir dir;
    fs::create_directories(dir.path() / "Reports");
    fs::create_directories(dir.path() / "Elsewhere");
    // By its name the link lies directly below Reports, but it leads elsewhere, so a comparison of
    // path texts alone would wrongly accept it.
    fs::create_symlink(dir.path() / "Elsewhere", dir.path() / "Reports" / "link");
    struct Row {
        std::string root;
        bool inside;
    };
    const std::string reports = dir.str("Reports");
    for (const Row& row : {Row{reports + "/1000/", true}, Row{reports + "/1000", true},
                           Row{reports + "/../Elsewhere/", false}, Row{reports + "/", false},
                           Row{reports + "/link/", false}, Row{reports + "/a/b/", false},
                           Row{"/etc/", false}, Row{"", false}}) {
        // Five children are the fewest XmlToObject accepts; the four dates stay empty because only
        // the folder matters here.
        const auto doc = Parse(
            "<RunSettings><FirstDate/><LastDate/><AfterDate/><CreateDate/>"
            "<RunRootFolderWithSlash>" +
            row.root + "</RunRootFolderWithSlash></RunSettings>");
        ClsRunSettings run;
        ASSERT_TRUE(run.XmlToObject(xmlDocGetRootElement(doc.get())));
        EXPECT_EQ(run.RunFolderIsInside(reports), row.inside) << row.root;
    }
}

}  // namespace
