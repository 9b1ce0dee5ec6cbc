// The Special Paths tab and the Special Path Properties dialog, off screen: the buttons by
// selection, moving up and down with the selection kept, editing in place, and the dialog's
// defaults and refusals.
#include "analyser/ui/config/uc_path_types.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "analyser/config/cls_path_types.h"
#include "analyser/ui/config/form_path_type.h"
#include "tests/analyser/config/ui/config_ui_test_support.h"

namespace {

using config_ui_test::WhenShown;

// Exercises a list of path rules through the tab that shows it and the dialog that edits one rule.
// The fixture fills a ClsPathTypes by way of this helper, hands its address to the tab and calls
// Init; after that a test selects a row, clicks a button and compares the tree with the list
// behind it. Rows in the tree count from 0 while Item counts from 1, so row 2 is Item(3). Add and
// Edit open a dialog, so its handler has to be set up before the click.
void AddPath(ClsPathTypes& list, const std::string& path, std::int32_t type) {
    auto rule = std::make_shared<ClsPathType>();
    rule->Path = path;
    rule->ContentType = type;
    list.Add(rule);
}

QStringList Paths(const QTreeWidget* tree) {
    QStringList paths;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        paths << tree->topLevelItem(i)->text(0) + QLatin1Char('|') + tree->topLevelItem(i)->text(1);
    return paths;
}

// Members are built in this order and destroyed in reverse, so paths_ outlives the tab that points
// to it.
class PathTypesTab : public ::testing::Test {
protected:
    void SetUp() override {
        AddPath(paths_, "/a/*", 2);
        AddPath(paths_, "/b/x.exe", 5);
        AddPath(paths_, "/c/", 0);
        // The list must be attached before Init, which builds the rows from it.
        tab_.PathTypes = &paths_;
        tab_.Init();
    }
    void Select(int row) { tab_.ListMain()->setCurrentItem(tab_.ListMain()->topLevelItem(row)); }
    // The order is Edit, Delete, Move Up, Move Down; the expected lists in the tests rely on it.
    [[nodiscard]] std::vector<bool> Buttons() const {
        return {tab_.ButEdit()->isEnabled(), tab_.ButDelete()->isEnabled(),
                tab_.ButMoveUp()->isEnabled(), tab_.ButMoveDown()->isEnabled()};
    }

    config_ui_test::ProgramState state_;
    config_ui_test::Boxes boxes_;
    ClsPathTypes paths_;
    UcPathTypes tab_;
};

TEST_F(PathTypesTab, RowsShowPathAndTypeAndTheButtonsFollowTheSelection) {
    EXPECT_EQ(Paths(tab_.ListMain()),
              (QStringList{QStringLiteral("/a/*|Page"), QStringLiteral("/b/x.exe|Script"),
                           QStringLiteral("/c/|Unknown")}));
    // Init selects no row, and these four buttons need one. Add does not.
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(tab_.ButAdd()->isEnabled());
    Select(0);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, false, true}));  // Move Up off on the first
    Select(1);
    EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true, true}));
    Select(2);
    EXPECT_EQ(Buttons(),
              (std::vector<bool>{true, true, true, false}));  // Move Down off on the last
}

TEST_F(PathTypesTab, MovingKeepsTheSelectionAndTheOrderReachesTheList) {
    Select(1);
    tab_.ButMoveDown()->click();
    EXPECT_EQ(paths_.Item(3)->Path, "/b/x.exe");
    EXPECT_EQ(tab_.ListMain()->currentItem(), tab_.ListMain()->topLevelItem(2));
    EXPECT_FALSE(tab_.ButMoveDown()->isEnabled());
    Select(1);
    tab_.ButMoveUp()->click();
    EXPECT_EQ(paths_.Item(1)->Path, "/c/");
    EXPECT_EQ(tab_.ListMain()->currentItem(), tab_.ListMain()->topLevelItem(0));
    EXPECT_FALSE(tab_.ButMoveUp()->isEnabled());
    EXPECT_EQ(paths_.Count(), 3);
}

TEST_F(PathTypesTab, ANewPathOpensWithSlashAndPageAndIsAppended) {
    // Set up before the click because the click returns only after the dialog has closed; the
    // handler runs while it is open.
    const auto answer = WhenShown<FormPathType>([](FormPathType& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Special Path Properties"));
        EXPECT_EQ(form.EditPath()->text(), QStringLiteral("/"));
        EXPECT_EQ(form.ListTypes()->currentItem()->text(), QStringLiteral("Page"));
        form.EditPath()->setText(QStringLiteral("  /gen/*.exe "));
        // The list row is not the stored number: row 0 is stored as content type 2, and in the
        // next test row 9 is stored as 11.
        form.ListTypes()->setCurrentRow(0);
        form.ButOK()->click();
    });
    tab_.ButAdd()->click();
    ASSERT_EQ(paths_.Count(), 4);
    EXPECT_EQ(paths_.Item(4)->Path, "/gen/*.exe");
    EXPECT_EQ(paths_.Item(4)->ContentType, 2);
    EXPECT_EQ(tab_.ListMain()->topLevelItemCount(), 4);
}

TEST_F(PathTypesTab, EditingKeepsThePositionAndAnUnknownTypeOpensWithNoneSelected) {
    Select(2);
    const auto answer = WhenShown<FormPathType>([](FormPathType& form) {
        // Content type 0 has no row of its own, so nothing is selected and OK does nothing until a
        // type is picked.
        EXPECT_TRUE(form.ListTypes()->selectedItems().isEmpty());
        form.ButOK()->click();  // ignored: no type chosen
        EXPECT_EQ(form.Result(), 0);
        form.ListTypes()->setCurrentRow(9);
        form.EditPath()->setText(QStringLiteral("/z/"));
        form.ButOK()->click();
    });
    tab_.ButEdit()->click();
    EXPECT_EQ(paths_.Item(3)->Path, "/z/");
    EXPECT_EQ(paths_.Item(3)->ContentType, 11);
    EXPECT_EQ(Paths(tab_.ListMain())[2], QStringLiteral("/z/|Ignored file"));

    Select(0);
    tab_.ButDelete()->click();
    EXPECT_EQ(paths_.Count(), 2);
    EXPECT_EQ(paths_.Item(1)->Path, "/b/x.exe");
    // Deleting leaves no row selected, unlike moving, so all four buttons go off although two rows
    // remain.
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(PathTypesTab, ABlankPathOrAControlCharacterKeepsTheDialogOpen) {
    ClsPathType rule;
    // With a valid type set, the path is the only possible reason for the refusals below.
    rule.ContentType = 2;
    FormPathType form;
    form.PathType = &rule;
    form.Init();
    form.EditPath()->setText(QStringLiteral("   "));
    form.ButOK()->click();
    EXPECT_EQ(form.Result(), 0);
    // A blank path is refused without a word, whereas a control character brings up a message
    // naming the field.
    EXPECT_TRUE(boxes_.shown.empty());
    form.EditPath()->setText(QStringLiteral("/a\n/b"));
    form.ButOK()->click();
    EXPECT_EQ(form.Result(), 0);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_NE(boxes_.shown[0].prompt.find("\"Path\""), std::string::npos);
    form.ButCancel()->click();
    EXPECT_EQ(form.Result(), 2);
    EXPECT_EQ(rule.Path, "");
}

}  // namespace
