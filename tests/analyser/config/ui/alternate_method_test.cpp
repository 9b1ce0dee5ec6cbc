// The Alternate Method Settings dialog, off screen: filling from the engine, the enabling rule,
// the checks of OK (a table), and picking an example page from the fixture site served by
// python3 -m http.server on 127.0.0.1.
#include "analyser/ui/config/form_alternate_method_settings.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "analyser/config/cls_search_engines.h"
#include "tests/analyser/config/ui/config_ui_test_support.h"

namespace {

// Drives the dialog through its widgets and compares what reaches the ClsSearchEngine. Engine has
// to be set before Init, which fills the widgets from it; OK then checks the entries and stores
// them, while Cancel leaves the engine's method alone. Refusals are read from boxes_, which stands
// in for the message box service. The picking tests also open the pop-up browser on a local site
// and look at the path parts it hands back. These texts are compared whole, so a change of wording
// in the dialog must be repeated here.
const char* const kNeedsPart =
    "Please indicate which part of the URL path holds the search phrase.";
const char* const kBeginAndEnd =
    "If you specify text to match at the start of the path, the text must begin and end with a "
    "slash (\"/\").";
const char* const kBegin =
    "If you specify text to match at the start of the path, the text must begin with a slash "
    "(\"/\").";

// Qt needs its application object before a widget exists. SetUp creates it, and the tests of this
// fixture build their forms afterwards, in their own bodies.
class AlternateMethodDialog : public ::testing::Test {
protected:
    void SetUp() override { qt_test::App(); }
    config_ui_test::Boxes boxes_;
};

TEST_F(AlternateMethodDialog, InitShowsTheEngineAndEnablesByMethod) {
    ClsSearchEngine engine;
    engine.SetParsingMethod(2);
    engine.PathPartIndex = 3;
    engine.PathPrefix = " /web/ ";
    FormAlternateMethodSettings form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Alternate Method Settings"));
    form.Engine = &engine;
    form.Init();
    ASSERT_EQ(form.ListMethods()->count(), 3);
    EXPECT_TRUE(form.ListMethods()->item(1)->text().startsWith(
        QStringLiteral("Entire path -- for example: ")));
    // List rows equal the method numbers, so method 2 selects row 2. PathPartIndex counts from 1,
    // so 3 shows as "3rd".
    EXPECT_EQ(form.ListMethods()->currentRow(), 2);
    EXPECT_EQ(form.ListPathPartIndex()->currentText(), QStringLiteral("3rd"));
    EXPECT_EQ(form.EditPathPrefix()->text(), QStringLiteral("/web/"));
    EXPECT_TRUE(form.ListPathPartIndex()->isEnabled());
    EXPECT_TRUE(form.ButUseBrowser()->isEnabled());
    EXPECT_EQ(form.LabPathPrefix()->text(),
              QStringLiteral("&Text to match before the specified part of the path:"));

    // The entire path needs no chosen part, so the part list and the browser button go off, but a
    // prefix can still limit the match.
    form.ListMethods()->setCurrentRow(1);
    EXPECT_FALSE(form.ListPathPartIndex()->isEnabled());
    EXPECT_FALSE(form.ButUseBrowser()->isEnabled());
    EXPECT_TRUE(form.EditPathPrefix()->isEnabled());
    EXPECT_EQ(form.LabPrefixExample()->text(), QStringLiteral("Example:  /Top"));
    form.ListMethods()->setCurrentRow(0);
    EXPECT_FALSE(form.EditPathPrefix()->isEnabled());
    EXPECT_EQ(form.LabPrefixExample()->text(), QStringLiteral("Example:  /Top"));  // kept

    // The list has no entry for a sixth part; Init then selects nothing rather than the nearest
    // entry.
    engine.PathPartIndex = 6;
    form.Init();
    EXPECT_EQ(form.ListPathPartIndex()->currentIndex(), -1);
}

TEST_F(AlternateMethodDialog, OkChecksTheEntries) {
    struct Case {
        int method;
        int part_row;  // -1: no part chosen
        const char* prefix;
        const char* message;  // nullptr: accepted
        std::int32_t stored_part;
        const char* stored_prefix;
    };
    // Method 1 asks for a leading slash, method 2 for a slash at both ends, though its prefix may
    // be empty. Part rows count from 0 and stored parts from 1, so row 1 is stored as 2. What a
    // method does not use is stored empty: method 1 with row 2 and " /x " gives part 0 and "/x",
    // and method 0 drops the prefix as well.
    const Case cases[] = {
        {2, -1, "", kNeedsPart, 0, ""},    {1, -1, "x", kBegin, 0, ""},
        {2, 0, "/x", kBeginAndEnd, 0, ""}, {2, 0, "x/", kBeginAndEnd, 0, ""},
        {1, 2, " /x ", nullptr, 0, "/x"},  {2, 1, "/x/", nullptr, 2, "/x/"},
        {2, 4, "", nullptr, 5, ""},        {0, 3, "/ignored/", nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        ClsSearchEngine engine;
        FormAlternateMethodSettings form;
        form.Engine = &engine;
        form.Init();
        form.ListMethods()->setCurrentRow(c.method);
        form.ListPathPartIndex()->setCurrentIndex(c.part_row);
        form.EditPathPrefix()->setText(QString::fromLatin1(c.prefix));
        // Boxes of earlier cases must go, or LastPrompt could return one of theirs.
        boxes_.shown.clear();
        form.ButOK()->click();
        if (c.message != nullptr) {
            // Result stays 0 while the dialog is undecided; an accepted OK gives 1 and Cancel
            // gives 2.
            EXPECT_EQ(form.Result(), 0) << c.method << " " << c.prefix;
            EXPECT_EQ(boxes_.LastPrompt(), c.message) << c.method << " " << c.prefix;
            EXPECT_EQ(boxes_.shown.back().icon, MsgIcon::Exclamation);
            EXPECT_EQ(engine.ParsingMethod(), 0);
            continue;
        }
        EXPECT_EQ(form.Result(), 1) << c.method << " " << c.prefix;
        EXPECT_EQ(engine.ParsingMethod(), c.method);
        EXPECT_EQ(engine.PathPartIndex, c.stored_part);
        EXPECT_EQ(engine.PathPrefix, c.stored_prefix);
    }
}

TEST_F(AlternateMethodDialog, CancelLeavesTheEngine) {
    ClsSearchEngine engine;
    FormAlternateMethodSettings form;
    form.Engine = &engine;
    form.Init();
    form.ListMethods()->setCurrentRow(1);
    form.ButCancel()->click();
    EXPECT_EQ(form.Result(), 2);
    EXPECT_EQ(engine.ParsingMethod(), 0);
}

// Adds a served site, an engine and a form already filled from it. Members are built in order
// before SetUp runs, so state_ has to stay first: its constructor creates the Qt application that
// form_ needs.
class AlternateMethodPicking : public AlternateMethodDialog {
protected:
    void SetUp() override {
        AlternateMethodDialog::SetUp();
        ASSERT_TRUE(site_.Running()) << "python3 -m http.server did not start";
        engine_.SetParsingMethod(2);
        engine_.HomePageUrl = site_.Url("index.html");
        engine_.ServerNames.SetAsJoinedString("directory.example");
        form_.Engine = &engine_;
        form_.Init();
    }
    config_ui_test::ProgramState state_;
    config_ui_test::SearchSite site_;
    ClsSearchEngine engine_;
    FormAlternateMethodSettings form_;
};

TEST_F(AlternateMethodPicking, APickedPathIsListedPartByPart) {
    // The answer is armed before the click, because the click does not return until the browser
    // closes. It must be held in a variable: its destructor stops the timer, and a discarded
    // answer would leave the browser open.
    const auto picking = config_ui_test::PickInBrowser(site_.Url("dir/Top/Arts/Photography"));
    form_.ButUseBrowser()->click();
    QStringList parts;
    for (int i = 0; i < form_.ListPathParts()->count(); ++i)
        parts << form_.ListPathParts()->item(i)->text();
    EXPECT_EQ(parts, (QStringList{QStringLiteral("dir"), QStringLiteral("Top"),
                                  QStringLiteral("Arts"), QStringLiteral("Photography")}));
    // The host of the picked page joins the engine's server names, behind the one already there.
    EXPECT_EQ(engine_.ServerNames.AsJoinedString(), "directory.example 127.0.0.1");

    form_.ListPathParts()->setCurrentRow(2);
    // setCurrentRow does not emit itemClicked, so the signal is sent by hand. Row 2 stands for the
    // third part.
    emit form_.ListPathParts()->itemClicked(form_.ListPathParts()->item(2));
    EXPECT_EQ(form_.ListPathPartIndex()->currentText(), QStringLiteral("3rd"));
}

TEST_F(AlternateMethodPicking, APageWithoutAPathChangesNothing) {
    // A marker entry: if the list were cleared or refilled, the count of 1 or the missing path
    // would not go unnoticed.
    form_.ListPathParts()->addItem(QStringLiteral("kept"));
    const auto picking = config_ui_test::PickInBrowser(site_.Url(""));
    form_.ButUseBrowser()->click();
    ASSERT_FALSE(boxes_.Messages().empty());
    // rfind from position 0 tests whether the prompt begins with this text.
    EXPECT_EQ(boxes_.Messages().back().prompt.rfind("You can use the pop-up browser", 0), 0u);
    EXPECT_EQ(form_.ListPathParts()->count(), 1);
    EXPECT_EQ(engine_.ServerNames.AsJoinedString(), "directory.example");
}

}  // namespace
