// The drop chooser: which kinds it offers for a dropped URL, text, report link or file, and what
// each would make of the value.
#include "analyser/ui/filters/form_select_test.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "tests/analyser/filters/ui/filter_ui_test_support.h"

namespace {

// Follows a drop from its raw contents to the kinds of test it could fill. ReadDrop sorts text,
// URLs and files into one kind of drop with a value and a linked number, and RecordDrop stores
// that reading in OleDnd, where the chooser finds it. The chooser then lists the kinds that fit,
// each with the value it would make; ChooseTestForDrop settles clear cases without asking. Since
// the recorded drop is shared state, each case records its own before a form is filled or a choice
// is made.
class SelectTest : public filters_ui_test::WindowTest {};

std::vector<std::string> Rows(const FormSelectTest& form) {
    std::vector<std::string> rows;
    for (int i = 0; i < form.ListTests()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = form.ListTests()->topLevelItem(i);
        // Joins the kind and its suggested value into one string, such as "File = a.htm", so that
        // a whole list can be compared at once.
        rows.push_back(item->text(0).toStdString() + " = " + item->text(1).toStdString());
    }
    return rows;
}

TEST_F(SelectTest, ADroppedUrlListsEveryKindThatTakesUrlsWithItsGuess) {
    OleDnd::RecordDrop(OleDnd::ReadDrop({.text = "http://example.com/d/a.htm",
                                         .urls = {"http://example.com/d/a.htm"},
                                         .files = {}}));
    // Everything below depends on the drop having been read as a URL, so the test stops here if it
    // was not.
    ASSERT_EQ(OleDnd::DropKind, OleDnd::kDropUrl);
    FormSelectTest form;
    form.SetInitValue(OleDnd::CurrentDroppedValue);
    form.SetTestId(OleDnd::LinkedTestId);
    // Init fills the list from the value and the number, so both are set before it.
    form.Init();
    // The order of the rows is compared too. Each kind takes its own part of the URL: the host for
    // the client, "/d/a.htm" for the page kinds, "/d/" for the directory, "a.htm" for the file,
    // and the full text for referrers and user agents.
    EXPECT_EQ(Rows(form), (std::vector<std::string>{
                              "Client IP address or DNS name = example.com",
                              "User agent string = http://example.com/d/a.htm",
                              "Entry page = /d/a.htm",
                              "Exit page = /d/a.htm",
                              "Originating referrer = http://example.com/d/a.htm",
                              "URL = /d/a.htm",
                              "Directory = /d/",
                              "File = a.htm",
                              "Referrer = http://example.com/d/a.htm",
                          }));
    // Nothing is chosen yet: the value box holds the value as dropped.
    EXPECT_EQ(form.EditValueToUse()->text(), QStringLiteral("http://example.com/d/a.htm"));
    // The dropped text comes from outside the program, so the label must not read it as markup.
    EXPECT_EQ(form.LabUrl()->textFormat(), Qt::PlainText);
}

TEST_F(SelectTest, AReportLinkListsOnlyTheKindsThatNameIt) {
    struct Row {
        int linked_id;
        const char* value;
        std::vector<std::string> rows;
    };
    const std::vector<Row> rows = {
        {14, "404", {"Return code = 404"}},
        // The category kind reads the value as a URL, as the URL test does.
        {19, "3", {"User Agent Category = /"}},
        {4, "bob", {"Authenticated user name = bob"}},
    };
    for (const Row& row : rows) {
        // The drop is recorded as well as passed to the form: its kind, a report link, is known
        // only from the record.
        OleDnd::RecordDrop(
            {.kind = OleDnd::kDropLink, .value = row.value, .linked_test_id = row.linked_id});
        FormSelectTest form;
        form.SetInitValue(row.value);
        form.SetTestId(row.linked_id);
        form.Init();
        EXPECT_EQ(Rows(form), row.rows) << row.linked_id;
    }
}

TEST_F(SelectTest, TheOnlyKindIsTakenWithoutAsking) {
    // The one kind that names the link is taken, and the value as dropped.
    OleDnd::RecordDrop({.kind = OleDnd::kDropLink, .value = "3", .linked_test_id = 19});
    std::string category;
    // The number of the test is returned and the value comes back through the reference. For the
    // category it is the "3" that was dropped, not the "/" that the chooser's row would show.
    EXPECT_EQ(OleDnd::ChooseTestForDrop(nullptr, category), 19);
    EXPECT_EQ(category, "3");
    OleDnd::RecordDrop({.kind = OleDnd::kDropLink, .value = "404", .linked_test_id = 14});
    std::string value;
    EXPECT_EQ(OleDnd::ChooseTestForDrop(nullptr, value), 14);
    EXPECT_EQ(value, "404");
    // The flag tells a choice made by the user from one made by the program; SetUp clears it, and
    // taking the only kind leaves it so.
    EXPECT_FALSE(OleDnd::TestChosenByUser);
    // Several files are refused.
    OleDnd::RecordDrop(
        {.kind = OleDnd::kDropFiles, .value = "/a", .linked_test_id = 8, .file_count = 2});
    // The answer -1 means that no test was chosen, so callers must check for it before using the
    // number.
    EXPECT_EQ(OleDnd::ChooseTestForDrop(nullptr, value), -1);
    ASSERT_EQ(boxes().shown.size(), 1u);
    EXPECT_EQ(boxes().shown[0].prompt, "Please drop only one file at a time.");
    // An action link answers its number.
    OleDnd::RecordDrop({.kind = OleDnd::kDropLink, .value = "x", .linked_test_id = 102});
    // The number 102 names an action and not a test, so a caller has to tell the two apart before
    // looking up a test by it.
    EXPECT_EQ(OleDnd::ChooseTestForDrop(nullptr, value), 102);
}

TEST(DropReading, TheDropKindFollowsWhatIsOffered) {
    struct Row {
        OleDnd::DropContents contents;
        std::int32_t kind;
        std::string value;
        std::int32_t linked;
    };
    const std::string link = std::string(OleDnd::kFilterLinkPrefix);
    // The rows set out which content wins: a report link is known by its prefix in either text or
    // URL, whatever its letter case; files win over a URL and text; a URL wins over text. In
    // "9,/docs/" the comma ends the number, and "7" without a comma gives an empty value. A file
    // is linked to test 8, and drops that are neither link nor file carry 0.
    const std::vector<Row> rows = {
        {{.text = link + "9,/docs/", .urls = {}, .files = {}}, OleDnd::kDropLink, "/docs/", 9},
        {{.text = "",
          .urls = {"HTTPS://LINKS.LV.EXAMPLE/GO/LV2006-FILTER.HTM?101,1.2.3.4"},
          .files = {}},
         OleDnd::kDropLink,
         "1.2.3.4",
         101},
        {{.text = link + "7", .urls = {}, .files = {}}, OleDnd::kDropLink, "", 7},
        {{.text = "x", .urls = {"file:///var/log/a.log"}, .files = {"/var/log/a.log"}},
         OleDnd::kDropFiles,
         "/var/log/a.log",
         8},
        {{.text = "page", .urls = {"http://h/p"}, .files = {}}, OleDnd::kDropUrl, "http://h/p", 0},
        {{.text = "some text", .urls = {}, .files = {}}, OleDnd::kDropText, "some text", 0},
        {{.text = "", .urls = {}, .files = {}}, OleDnd::kDropNone, "", 0},
    };
    for (const Row& row : rows) {
        // ReadDrop hands back its reading, so the rows can be checked without recording a drop.
        const OleDnd::DropReading reading = OleDnd::ReadDrop(row.contents);
        EXPECT_EQ(reading.kind, row.kind) << row.contents.text;
        EXPECT_EQ(reading.value, row.value) << row.contents.text;
        EXPECT_EQ(reading.linked_test_id, row.linked) << row.contents.text;
    }
    // The first argument is a list of kind names parted by spaces. A drop is accepted when its
    // kind is among them, and an empty drop is refused here.
    EXPECT_TRUE(OleDnd::KindAccepted("Lv2Link Url Text Files", OleDnd::kDropUrl));
    EXPECT_FALSE(OleDnd::KindAccepted("Lv2Link Files", OleDnd::kDropText));
    EXPECT_FALSE(OleDnd::KindAccepted("Lv2Link Files", OleDnd::kDropNone));
}

}  // namespace
