// The windows that ask for one pattern: the check at OK (trimmed or not, the test's own message),
// the automatic "*" shared by the two URL windows, and what a picked page offers.
#include "analyser/ui/filters/pattern_forms.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "analyser/common/reg_util.h"
#include "analyser/filters/filter_tests.h"
#include "tests/analyser/filters/ui/filter_ui_test_support.h"

namespace {

// Opens the small windows that ask for one pattern and checks what OK makes of the text. A window
// is given its test first, then the text, and Init follows; OK has the pattern checked in the way
// of that test and either shows a message, with Result 0, or keeps the pattern, with Result 1. The
// URL and referrer windows share one stored setting for the automatic "*", which the tests read
// and write through RegUtil. The last test fills the directory and parameter lists directly from a
// page address.
class PatternFormsTest : public filters_ui_test::WindowTest {};

std::string StoredAutoAppend() {
    // Reads the stored setting itself, "0" or "1", so a test can tell that a tick was saved and
    // not just shown.
    return RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey,
                              AutoAppendChoice::kValueName);
}

TEST_F(PatternFormsTest, OkChecksThePatternTheKindsWay) {
    struct Row {
        int test_id;
        const char* typed;
        const char* message;  // "" when OK closes the window
        const char* result;   // AsString after OK
    };
    // Trimming differs by kind: the directory " /images/ " is accepted and keeps its blanks, while
    // the parameter " id" is refused because of its blank. "id=" lacks a value and is refused, but
    // "id=5" passes.
    const Row rows[] = {
        {9, "images", "Directory names must start and end with a slash or asterisk.", ""},
        {9, " /images/ ", "", " /images/ "},
        {11, " id",
         "Query string parameters cannot include spaces, and should not end with an "
         "equal sign.",
         ""},
        {11, "id=",
         "Query string parameters cannot include spaces, and should not end with an "
         "equal sign.",
         ""},
        {11, "id=5", "", "id=5"},
        {18, "*search*", "Referrers must start with http://, https://, or ftp://.", ""},
        {7, "*search*", "Originating referrers must start with http://, https://, or ftp://.", ""},
        {5, "index.htm", "Entry page URLs must start with a slash or asterisk.", ""},
        {10, "a/b.htm", "File names cannot contain a slash.", ""},
        {20, "www.example.com", "", "www.example.com"},
    };
    // Switches the automatic "*" off first, so that no pattern is changed on its way through OK.
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey,
                       AutoAppendChoice::kValueName, "0");
    for (const Row& row : rows) {
        // The recorder keeps the boxes of earlier rows, so it is emptied for the count of one
        // below to hold.
        boxes().shown.clear();
        // Declared before the form, which is given its address, so that the test is destroyed
        // last.
        auto test = FilterTests::NewTestById(row.test_id);
        std::unique_ptr<ITestPatternForm> form = test->PatternForm();
        // PatternForm returns the general interface; the cast reaches the window behind it, whose
        // OK button the test has to click.
        auto* window = dynamic_cast<FormPatternBase*>(form.get());
        ASSERT_NE(window, nullptr) << row.test_id;
        form->SetTest(test.get());
        form->SetAsString(row.typed);
        form->Init();
        QTest::mouseClick(window->ButOK(), Qt::LeftButton);
        if (*row.message != '\0') {
            ASSERT_EQ(boxes().shown.size(), 1u) << row.test_id << " " << row.typed;
            EXPECT_EQ(boxes().shown[0].prompt, row.message);
            EXPECT_EQ(form->Result(), 0);
            // A refused pattern stays as typed, so the user can correct it instead of starting
            // again.
            EXPECT_EQ(form->AsString(), row.typed);
        } else {
            EXPECT_TRUE(boxes().shown.empty()) << row.test_id << " " << row.typed;
            EXPECT_EQ(form->Result(), 1);
            EXPECT_EQ(form->AsString(), row.result);
        }
    }
}

TEST_F(PatternFormsTest, TheAutomaticStarIsOneSettingForBothUrlWindows) {
    // Missing: checked.
    auto url_test = FilterTests::NewTestById(8);
    FormTestUrl url;
    url.SetTest(url_test.get());
    url.SetAsString("/docs/");
    url.Init();
    EXPECT_EQ(url.windowTitle(), QStringLiteral("Test Pattern: URL"));
    EXPECT_TRUE(url.CheckAutoAppend()->isChecked());
    QTest::mouseClick(url.ButOK(), Qt::LeftButton);
    EXPECT_EQ(url.AsString(), "/docs/*");

    // The referrer window appends the "*" too.
    auto referrer_test = FilterTests::NewTestById(18);
    FormPatternReferrer referrer;
    referrer.SetTest(referrer_test.get());
    // The blanks around the address must go before the "*" is added; otherwise it would follow a
    // blank instead of the last slash.
    referrer.SetAsString(" http://www.example.com/a/ ");
    referrer.Init();
    EXPECT_EQ(referrer.windowTitle(), QStringLiteral("Test Pattern: Referrer"));
    QTest::mouseClick(referrer.ButOK(), Qt::LeftButton);
    EXPECT_EQ(referrer.AsString(), "http://www.example.com/a/*");

    // Unticked in one window, the next of either kind starts unticked and changes nothing.
    referrer.CheckAutoAppend()->setChecked(false);
    EXPECT_EQ(StoredAutoAppend(), "0");
    FormTestUrl next;
    next.SetTest(url_test.get());
    next.SetAsString("/docs/");
    // The box already shows the stored setting although Init has not been called on this window.
    EXPECT_FALSE(next.CheckAutoAppend()->isChecked());
    QTest::mouseClick(next.ButOK(), Qt::LeftButton);
    EXPECT_EQ(next.AsString(), "/docs/");
    next.CheckAutoAppend()->setChecked(true);
    EXPECT_EQ(StoredAutoAppend(), "1");
}

TEST_F(PatternFormsTest, ThePlainTextWindowPromptsByKind) {
    struct Row {
        int test_id;
        const char* caption;
        const char* prompt;
        bool wildcards;
    };
    const Row rows[] = {
        {20, "Test Pattern: Server Name", "&Please enter a server name:", true},
        {10, "Test Pattern: File", "&Please enter a file name or pattern:", true},
        {3, "Test Pattern: User Agent String",
         "&Please enter a user agent string or pattern:", true},
    };
    for (const Row& row : rows) {
        auto test = FilterTests::NewTestById(row.test_id);
        FormTestString form;
        form.SetTest(test.get());
        form.Init();
        EXPECT_EQ(form.windowTitle().toStdString(), row.caption);
        EXPECT_EQ(form.LabEditMain()->text().toStdString(), row.prompt);
        // The form is never shown, so isVisible would be false for any label; isVisibleTo tells
        // whether the label would show if the form did.
        EXPECT_EQ(form.LabWildcards()->isVisibleTo(&form), row.wildcards);
    }
}

TEST_F(PatternFormsTest, APickedPageOffersItsDirectoriesAndParameters) {
    FormPatternDirectory directory;
    // The query is cut off before the path is split, or the slash in "1/2" would add a level. What
    // is left gives "/", "/a/" and "/a/b/", without the page name.
    directory.FillDirectoryLevels("/a/b/page.htm?x=1/2");
    ASSERT_EQ(directory.EditMain()->count(), 3);
    EXPECT_EQ(directory.EditMain()->itemText(0), QStringLiteral("/"));
    EXPECT_EQ(directory.EditMain()->itemText(2), QStringLiteral("/a/b/"));
    FormPatternQueryParam parameters;
    // The query is split at each "&", and the empty piece between the two in a row keeps its place
    // as an empty entry, hence three entries.
    parameters.FillParameters("/p.asp?id=5&&lang=en");
    ASSERT_EQ(parameters.EditMain()->count(), 3);
    EXPECT_EQ(parameters.EditMain()->itemText(0), QStringLiteral("id=5"));
    EXPECT_EQ(parameters.EditMain()->itemText(1), QString());
    EXPECT_EQ(parameters.EditMain()->itemText(2), QStringLiteral("lang=en"));
    // Filling again replaces the earlier entries: an address without a query leaves the list empty
    // instead of keeping the old three.
    parameters.FillParameters("/p.asp");
    EXPECT_EQ(parameters.EditMain()->count(), 0);
}

}  // namespace
