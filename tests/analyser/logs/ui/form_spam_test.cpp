// The spam list window and its entry dialog, off screen, against the engine's spam cache.
#include "analyser/ui/logs/form_spam.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <fstream>

#include "analyser/ui/logs/form_spam_referrer.h"
#include "tests/analyser/logs/ui/spam_ui_test_support.h"
#include "tests/analyser/widgets/help_probe.h"

namespace {

using config_ui_test::WhenShown;
using spam_ui_test::CacheEntries;
using spam_ui_test::Entry;

// Clicks through the spam list window and checks both sides of each change: the rows shown on
// screen and the entries the engine's spam cache then holds. A test of the window begins with
// Open, which writes the cache file before the window reads it. The entry dialog is answered by a
// handler registered ahead of the click that opens it, while boxes_ answers the message boxes and
// records them. The last two tests run the entry dialog on its own, without the list.
class SpamList : public ::testing::Test {
protected:
    // The window opened on a spam file with these lines.
    void Open(const std::string& lines) {
        // The stream is a temporary, so the file is complete and closed before Init runs. A line
        // holds mode, black count, white count, host and path, with "-" for no path:
        // "2,5,9,keep.example,-" is read as mode 2, counts 5 and 9.
        std::ofstream(program_.CacheFile(), std::ios::binary) << lines;
        form_.Init();
    }
    [[nodiscard]] QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < form_.ListMain()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = form_.ListMain()->topLevelItem(i);
            // An entry without a path still ends in the bar, as in "spamhost|".
            rows << row->text(0) + QLatin1Char('|') + row->text(1);
        }
        return rows;
    }
    void Select(std::initializer_list<int> rows) {
        form_.ListMain()->clearSelection();
        for (const int row : rows) {
            // Select adds the row to the selection instead of replacing it. The current row moves
            // along, so the last one listed ends up current.
            form_.ListMain()->setCurrentItem(form_.ListMain()->topLevelItem(row), 0,
                                             QItemSelectionModel::Select);
        }
    }
    // Answers the entry dialog with these texts (OK) when it is shown.
    [[nodiscard]] config_ui_test::PendingAnswer Answer(const QString& server, const QString& path) {
        // The texts are captured by value because the handler runs after this method has returned.
        return WhenShown<FormSpamReferrer>([server, path](FormSpamReferrer& dialog) {
            dialog.EditServerPattern()->setText(server);
            dialog.EditPathPattern()->setText(path);
            config_ui_test::ClickLater(dialog.ButOK());
        });
    }

    // Declared before the window, so the engine is bound before form_ is built and unbound only
    // after it is destroyed.
    spam_ui_test::SpamProgram program_;
    config_ui_test::Boxes boxes_;
    FormSpam form_;
};

TEST_F(SpamList, AddTrimsLowerCasesAndDropsTheLeadingWww) {
    Open("");
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("Spam Referrers"));
    EXPECT_FALSE(form_.ButEdit()->isEnabled());
    EXPECT_FALSE(form_.ButDelete()->isEnabled());
    const auto answer = Answer(QStringLiteral(" WWW.SpamHost "), QString());
    form_.ButAdd()->click();
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("spamhost|")});
    // A new entry starts with mode 1 and both counts at 0.
    EXPECT_EQ(CacheEntries(), (std::vector<Entry>{{"spamhost", "", 1, 0, 0}}));
}

TEST_F(SpamList, EditingAnEntryMakesItANewAlwaysSpamEntryWithoutCounts) {
    Open("0,3,1,spamhost,/page*\r\n2,5,9,keep.example,-\r\n");
    // The file has spamhost first, but the window lists keep.example first, so row 1 is spamhost.
    ASSERT_EQ(Rows(),
              (QStringList{QStringLiteral("keep.example|"), QStringLiteral("spamhost|/page*")}));
    Select({1});
    EXPECT_TRUE(form_.ButEdit()->isEnabled());
    const auto unchanged = WhenShown<FormSpamReferrer>([](FormSpamReferrer& dialog) {
        EXPECT_EQ(dialog.EditServerPattern()->text(), QStringLiteral("spamhost"));
        EXPECT_EQ(dialog.EditPathPattern()->text(), QStringLiteral("/page*"));
        config_ui_test::ClickLater(dialog.ButOK());
    });
    form_.ButEdit()->click();
    // OK without a change still turns mode 0 with counts 3 and 1 into mode 1 with zeros. The entry
    // that was not edited keeps 2, 5 and 9.
    EXPECT_EQ(CacheEntries(),
              (std::vector<Entry>{{"keep.example", "", 2, 5, 9}, {"spamhost", "/page*", 1, 0, 0}}));

    Select({1});
    const auto renamed = Answer(QStringLiteral("Other.Example"), QStringLiteral("/X"));
    // A double click is the other way into the same dialog; the signal is emitted directly, with
    // no mouse event.
    emit form_.ListMain()->itemDoubleClicked(form_.ListMain()->topLevelItem(1), 0);
    EXPECT_EQ(Rows(),
              (QStringList{QStringLiteral("keep.example|"), QStringLiteral("other.example|/x")}));
}

TEST_F(SpamList, CancelledEntryDialogChangesNothing) {
    Open("1,0,0,spamhost,/a\r\n");
    Select({0});
    const auto cancel = WhenShown<FormSpamReferrer>(
        [](FormSpamReferrer& dialog) { config_ui_test::ClickLater(dialog.ButCancel()); });
    form_.ButEdit()->click();
    EXPECT_EQ(CacheEntries(), (std::vector<Entry>{{"spamhost", "/a", 1, 0, 0}}));
}

TEST_F(SpamList, DeletingAsksInTheSingularOrPluralAndRemovesTheSelectedRows) {
    Open("1,0,0,a.example,-\r\n1,0,0,b.example,-\r\n1,0,0,c.example,-\r\n");
    Select({0, 2});
    // Editing takes a single entry, so two selected rows switch Edit off but leave Delete on.
    EXPECT_FALSE(form_.ButEdit()->isEnabled());
    EXPECT_TRUE(form_.ButDelete()->isEnabled());
    boxes_.yes_no = MsgAnswer::No;
    form_.ButDelete()->click();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt,
              "Are you sure that you want to delete the selected spam referrer definitions? (You "
              "cannot undo this deletion.)");
    EXPECT_EQ(boxes_.shown[0].icon, MsgIcon::Question);
    EXPECT_EQ(CacheEntries().size(), 3u);

    // The selection outlives the refused deletion, so this click removes a.example and c.example
    // without a new Select.
    boxes_.yes_no = MsgAnswer::Yes;
    form_.ButDelete()->click();
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("b.example|")});
    EXPECT_EQ(CacheEntries(), (std::vector<Entry>{{"b.example", "", 1, 0, 0}}));

    Select({0});
    form_.ButDelete()->click();
    EXPECT_EQ(boxes_.shown.back().prompt,
              "Are you sure that you want to delete the selected spam referrer definition? (You "
              "cannot undo this deletion.)");
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(CacheEntries().empty());
}

TEST_F(SpamList, EditOnAnEmptyListDoesNothingAndCloseEndsTheWindow) {
    Open("");
    // Edit is off on an empty list, so it is enabled by hand to let the click reach its handler.
    form_.ButEdit()->setEnabled(true);
    form_.ButEdit()->click();  // no current row: no dialog
    EXPECT_TRUE(boxes_.shown.empty());
    form_.ButClose()->click();
    EXPECT_EQ(form_.Result(), 2);
}

TEST(SpamReferrerDialog, HelpOpensItsOwnPageNotTheContents) {
    config_ui_test::ProgramState state;
    config_ui_test::Boxes boxes;
    FormSpamReferrer dialog;
    dialog.Init();
    const std::vector<std::string> opened = help_probe::OpenedByHelpButton(dialog);
    // Asserted, not expected, because opened[0] below needs an element.
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_TRUE(opened[0].ends_with("/FormSpamReferrer.html")) << opened[0];
}

TEST(SpamReferrerDialog, AnEmptyServerNameIsRefused) {
    config_ui_test::ProgramState state;
    config_ui_test::Boxes boxes;
    FormSpamReferrer dialog;
    dialog.HostPattern = "  kept ";
    dialog.PathPattern = " /P ";
    dialog.Init();
    // Init trims the stored patterns but keeps their case; lower-casing waits for OK, where "/P"
    // becomes "/p".
    EXPECT_EQ(dialog.EditServerPattern()->text(), QStringLiteral("kept"));
    EXPECT_EQ(dialog.EditPathPattern()->text(), QStringLiteral("/P"));
    dialog.EditServerPattern()->setText(QStringLiteral("   "));
    dialog.ButOK()->click();
    // Result 0 means the dialog has not ended, so the same dialog can take a valid name and finish
    // with 1.
    EXPECT_EQ(dialog.Result(), 0);
    EXPECT_EQ(boxes.LastPrompt(), "Please specify a web server name.");
    dialog.EditServerPattern()->setText(QStringLiteral(" Host.Example "));
    dialog.ButOK()->click();
    EXPECT_EQ(dialog.Result(), 1);
    EXPECT_EQ(dialog.HostPattern, "host.example");
    EXPECT_EQ(dialog.PathPattern, "/p");
}

}  // namespace
