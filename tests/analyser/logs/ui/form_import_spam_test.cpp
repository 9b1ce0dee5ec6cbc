// The spam import, off screen: the list read from a Referrers report document, the entries it
// adds, Open URL and the documents it refuses.
#include "analyser/ui/logs/form_import_spam.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <fstream>

#include "tests/analyser/logs/ui/spam_ui_test_support.h"

namespace {

using spam_ui_test::CacheEntries;
using spam_ui_test::Entry;

// Without LV_TEST_DATA_DIR the path is relative, so the tests then have to be started from the
// folder that contains tests/data.
std::string Fixture() {
    const char* dir = std::getenv("LV_TEST_DATA_DIR");
    return std::string(dir != nullptr ? dir : "tests/data") + "/logs/spam-import/Referrers.xml";
}

// Each test gets its own program state, message boxes, opener and window, so the counts of boxes
// and opened addresses start at zero.
class ImportSpam : public ::testing::Test {
protected:
    // "url|hits|checked" per row.
    [[nodiscard]] QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < form_.ListMain()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = form_.ListMain()->topLevelItem(i);
            rows << row->text(0) + QLatin1Char('|') + row->text(1) + QLatin1Char('|') +
                        (row->checkState(0) == Qt::Checked ? QStringLiteral("x") : QString());
        }
        return rows;
    }
    // Reads the document at once, where Init() leaves the loading to the event loop. The path has
    // to be set first.
    void Load(const std::string& path) {
        form_.ReferrersXmlPath = path;
        form_.Load();
    }
    // Makes the row current, which is what Open URL goes by. Its tick is not changed.
    void SelectRow(int row) {
        form_.ListMain()->setCurrentItem(form_.ListMain()->topLevelItem(row));
    }

    // form_ is declared last, so it is built when the other three are in place and destroyed
    // before them.
    spam_ui_test::SpamProgram program_;
    config_ui_test::Boxes boxes_;
    spam_ui_test::Opener opener_;
    FormImportSpam form_;
};

// Rows show the referrer as the URL value rebuilds it (host in lower case).
TEST_F(ImportSpam, BareHostsComeFirstAndTickedTheNoReferrerMarkIsNotOffered) {
    Load(Fixture());
    EXPECT_TRUE(boxes_.shown.empty());
    // The ticked rows form a first group with falling hits (10, 7, 2). The unticked ones follow
    // whatever their hits, so the 12 comes last. Markup inside a referrer is shown as plain text.
    EXPECT_EQ(Rows(), (QStringList{
                          QStringLiteral("http://www.spam-host.example/|10|x"),
                          QStringLiteral("http://cheap+pills.example/buy/now|7|x"),
                          QStringLiteral("https://other.example/|2|x"),
                          QStringLiteral("http://blog.example.net/Post/1?ref=A|4|"),
                          QStringLiteral("file://etc/passwd|0|"),
                          QStringLiteral("http://evil.example/a]]>b<i>x</i>|12|"),
                      }));
    EXPECT_EQ(form_.ProgressLoading()->value(), 100);
    EXPECT_TRUE(form_.ListMain()->isEnabled());
    EXPECT_TRUE(form_.ButOK()->isEnabled());
}

TEST_F(ImportSpam, OkAddsTheTickedReferrersInLowerCaseAsAlwaysSpam) {
    Load(Fixture());
    // Changes one default each way: row 1 (cheap+pills) must be missing from the entries and row 3
    // (blog) must be among them.
    form_.ListMain()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    form_.ListMain()->topLevelItem(3)->setCheckState(0, Qt::Checked);
    form_.ButOK()->click();
    EXPECT_EQ(form_.Result(), 1);
    EXPECT_EQ(CacheEntries(), (std::vector<Entry>{{"blog.example.net", "/post/1?ref=a", 1, 0, 0},
                                                  {"other.example", "", 1, 0, 0},
                                                  {"spam-host.example", "", 1, 0, 0}}));
    // One message for the whole import, not one per entry.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].key, "BnLx2006-SpamRefAdded");
    EXPECT_EQ(boxes_.shown[0].icon, MsgIcon::Information);
}

TEST_F(ImportSpam, NothingTickedAddsNothingAndSaysSo) {
    Load(Fixture());
    form_.ButCheckAll()->click();
    // Row 5 starts unticked, so this shows that Check All reached it and that Uncheck All has
    // something to undo.
    EXPECT_EQ(form_.ListMain()->topLevelItem(5)->checkState(0), Qt::Checked);
    form_.ButUncheckAll()->click();
    form_.ButOK()->click();
    EXPECT_TRUE(CacheEntries().empty());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].key, "BnLv2006-SpamRefNone");
}

TEST_F(ImportSpam, CancelAddsNothing) {
    Load(Fixture());
    form_.ButCancel()->click();
    EXPECT_EQ(form_.Result(), 2);
    // Three rows were ticked by the load, so an import on Cancel would show here.
    EXPECT_TRUE(CacheEntries().empty());
}

TEST_F(ImportSpam, OpenUrlOpensOnlyWebAddressesAfterTheWarning) {
    Load(Fixture());
    // Loading makes no row current, so there is nothing to open yet.
    EXPECT_FALSE(form_.ButOpenUrl()->isEnabled());
    SelectRow(4);  // file://etc/passwd
    EXPECT_TRUE(form_.ButOpenUrl()->isEnabled());
    form_.ButOpenUrl()->click();  // every question is answered Yes, as a silenced one would be
    // The answer Yes is not enough: an address that is not a web address is refused whatever the
    // user replies, and the box only names it.
    EXPECT_TRUE(opener_.opened.empty());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].key, "");
    EXPECT_NE(boxes_.shown[0].prompt.find("file://etc/passwd"), std::string::npos);

    SelectRow(0);
    form_.ButOpenUrl()->click();
    // boxes_ keeps collecting within a test, so the new box is at index 1.
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[1].key, "BnLv2006-OpenSpamUrl");
    EXPECT_EQ(boxes_.shown[1].icon, MsgIcon::Exclamation);
    EXPECT_EQ(opener_.opened, std::vector<std::string>{"http://www.spam-host.example/"});

    // The same row again, now answered No: the number of opened addresses stays at 1.
    boxes_.yes_no = MsgAnswer::No;
    form_.ButOpenUrl()->click();
    EXPECT_EQ(opener_.opened.size(), 1u);
}

TEST_F(ImportSpam, RefusedDocumentsAreNamedAndLeaveNoReferrersFound) {
    // says is the part of the message that tells the kinds of refusal apart. The "other-version"
    // document holds a complete referrer, so only its version number can be the reason to refuse
    // it.
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: no file
        const char* says;
    } const cases[] = {
        {"missing", nullptr, "has no Referrers report"},
        {"damaged", "<ReportInfo Version=\"1\"><Results>", "is damaged"},
        {"other-version",
         "<ReportInfo Version=\"2\"><Results><Result Hits=\"1\"><Uri2><Raw>http://a.example/"
         "</Raw></Uri2></Result></Results></ReportInfo>",
         "not written by this version"},
        {"other-document", "<Other Version=\"1\"/>", "not written by this version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name of the case is part of the path, so no case reads the file of another.
        const std::string path = program_.CacheFile() + "." + c.name + ".xml";
        if (c.bytes != nullptr) std::ofstream(path, std::ios::binary) << c.bytes;
        boxes_.shown.clear();
        // A window of its own per case, as a closed one would keep its result and its rows.
        FormImportSpam form;
        form.ReferrersXmlPath = path;
        form.Load();
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_NE(boxes_.shown[0].prompt.find(c.says), std::string::npos) << boxes_.shown[0].prompt;
        EXPECT_NE(boxes_.shown[0].prompt.find(path), std::string::npos);
        // The notice takes up a row of its own, so a row count of 1 does not mean that a referrer
        // was found. The disabled list marks the difference.
        ASSERT_EQ(form.ListMain()->topLevelItemCount(), 1);
        EXPECT_EQ(form.ListMain()->topLevelItem(0)->text(0), QStringLiteral("No referrers found"));
        EXPECT_FALSE(form.ListMain()->isEnabled());
        EXPECT_FALSE(form.ButCheckAll()->isEnabled());
        EXPECT_FALSE(form.ButOpenUrl()->isEnabled());
        // Drops the refusal message, so the check after OK sees only what OK itself would show.
        boxes_.shown.clear();
        form.ButOK()->click();  // closes without adding or telling anything
        EXPECT_EQ(form.Result(), 1);
        EXPECT_TRUE(boxes_.shown.empty());
    }
    // Checked once after all cases: the notice row must not have reached the cache as an entry.
    EXPECT_TRUE(CacheEntries().empty());
}

TEST_F(ImportSpam, LongAndLatinOneReferrersAreListedAsTheyAre) {
    const std::string long_path(100000, 'a');
    const std::string path = program_.CacheFile() + ".latin1.xml";
    // The byte E9 is é in ISO-8859-1 but not valid UTF-8 before a full stop, so the row comes out
    // right only if the declared encoding is followed.
    std::ofstream(path, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><ReportInfo Version=\"1\"><Results>"
           "<Result Hits=\"1\"><Uri2><Raw>http://caf\xE9.example/</Raw></Uri2></Result>"
           "<Result Hits=\"2\"><Uri2><Raw>http://long.example/"
        << long_path << "</Raw></Uri2></Result></Results></ReportInfo>";
    Load(path);
    EXPECT_TRUE(boxes_.shown.empty());
    ASSERT_EQ(form_.ListMain()->topLevelItemCount(), 2);
    EXPECT_EQ(form_.ListMain()->topLevelItem(0)->text(0),
              QStringLiteral("http://caf\u00e9.example/"));
    EXPECT_EQ(form_.ListMain()->topLevelItem(1)->text(0).size(),
              static_cast<qsizetype>(20 + long_path.size()));
}

TEST_F(ImportSpam, InitLoadsOnceTheWindowRuns) {
    form_.ReferrersXmlPath = Fixture();
    form_.Init();
    // Still empty right after Init(): the loading waits for the event loop, which qWaitFor() runs
    // until the fixture's six rows are there or its time is up.
    EXPECT_EQ(form_.ListMain()->topLevelItemCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return form_.ListMain()->topLevelItemCount() == 6; }));
}

}  // namespace
