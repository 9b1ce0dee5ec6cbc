// The windows that edit a whole test: the return-code picker, the pattern-list editor, the
// IP-address pattern window and the three set windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "analyser/filters/filter_tests.h"
#include "analyser/ui/filters/form_ip_addr.h"
#include "analyser/ui/filters/form_return_codes.h"
#include "analyser/ui/filters/form_test.h"
#include "analyser/ui/filters/pattern_forms.h"
#include "analyser/ui/filters/set_test_forms.h"
#include "analyser/ui/filters/uc_return_codes.h"
#include "tests/analyser/filters/ui/filter_ui_test_support.h"

namespace {

using filters_ui_test::OnNextModal;

// Message boxes raised by a form are collected in boxes().shown, so a test can count the refusals
// and read their prompts.
class TestFormsTest : public filters_ui_test::WindowTest {};

// Counts direct children only, by the check state of column 0. The node must not be null.
int CheckedChildren(const QTreeWidgetItem* node) {
    int checked = 0;
    for (int i = 0; i < node->childCount(); ++i)
        checked += node->child(i)->checkState(0) == Qt::Checked ? 1 : 0;
    return checked;
}

// Ticks run both ways between a class node and its codes, and the two directions must not feed
// each other.
TEST_F(TestFormsTest, AClassNodeTicksOrClearsItsCodes) {
    UcReturnCodes codes;
    QTreeWidgetItem* client = codes.Node(QStringLiteral("r4xx"));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->text(0), QStringLiteral("Client error (4xx)"));
    client->setCheckState(0, Qt::Checked);
    EXPECT_EQ(client->childCount(), 22);
    EXPECT_EQ(CheckedChildren(client), 22);
    codes.Node(QStringLiteral("n404"))->setCheckState(0, Qt::Unchecked);
    // Clearing one of the 22 codes clears the class, but that change must not run back down: the
    // other 21 codes stay ticked.
    EXPECT_EQ(client->checkState(0), Qt::Unchecked);
    EXPECT_EQ(CheckedChildren(client), 21);
    // Ticking the three codes of 1xx one by one ticks their class.
    for (const char* key : {"n100", "n101", "n102"})
        codes.Node(QString::fromLatin1(key))->setCheckState(0, Qt::Checked);
    EXPECT_EQ(codes.Node(QStringLiteral("r1xx"))->checkState(0), Qt::Checked);
}

// The patterns go in as 404, 301, 299. The tree has no node for 299, and the text is read in tree
// order, so "301 404" comes out.
TEST_F(TestFormsTest, TheReturnCodeWindowKeepsTreeOrderAndDropsUnknownCodes) {
    auto test = FilterTests::NewTestById(14);
    test->TestPatterns().Add("404", true);
    test->TestPatterns().Add("301", true);
    test->TestPatterns().Add("299", true);
    FormReturnCodes form;
    // SetTest comes before Init, which fills the tree from the test. The form gets a plain
    // pointer, and the test is declared first so that it outlives the form.
    form.SetTest(test.get());
    form.Init();
    EXPECT_EQ(form.ReturnCodesMain()->AsString(), "301 404");
    EXPECT_EQ(form.ReturnCodesMain()->Node(QStringLiteral("n404"))->text(0),
              QStringLiteral("404 - Not found"));
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    EXPECT_EQ(form.Result(), 1);
    // The test itself takes the tree's codes at OK, so 299 is now gone from it as well.
    EXPECT_EQ(test->AsSingleLine(), "301 404");
}

TEST_F(TestFormsTest, ThePatternEditorAddsEditsAndDeletes) {
    auto test = FilterTests::NewTestById(8);
    // The space separates the patterns, so this gives two rows in the list.
    test->SetAsSingleLine("/a /b");
    FormTest form;
    form.SetTest(test.get());
    form.Init();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Test: URL"));
    EXPECT_EQ(form.ListPatterns()->topLevelItemCount(), 2);
    // Rows alone do not enable Edit after Init.
    EXPECT_FALSE(form.ButEdit()->isEnabled());

    // Add through the URL pattern window: an existing pattern is not added twice.
    OnNextModal([](QWidget* window) {
        // The handler is registered before OnAdd because the modal window holds up the caller
        // until it is closed. An ASSERT here leaves only the lambda, not the test.
        auto* pattern = qobject_cast<FormTestUrl*>(window);
        ASSERT_NE(pattern, nullptr);
        pattern->CheckAutoAppend()->setChecked(false);
        // The blanks must be trimmed before the comparison, otherwise " /a " would count as new
        // and give a third row.
        pattern->EditMain()->setText(QStringLiteral(" /a "));
        QTest::mouseClick(pattern->ButOK(), Qt::LeftButton);
    });
    form.OnAdd();
    EXPECT_EQ(form.ListPatterns()->topLevelItemCount(), 2);
    // The refused duplicate was "/a", yet the current row is the last one, "/b". The deletion
    // below relies on that and removes "/b".
    EXPECT_EQ(form.ListPatterns()->currentItem()->text(0), QStringLiteral("/b"));

    // Deleting the last item selects the new last one.
    form.OnDelete();
    ASSERT_EQ(form.ListPatterns()->topLevelItemCount(), 1);
    // Qt keeps the current item and the selected items apart, so both are checked after the
    // deletion.
    EXPECT_TRUE(form.ListPatterns()->currentItem()->isSelected());
    EXPECT_EQ(form.ListPatterns()->currentItem()->text(0), QStringLiteral("/a"));

    // An item that fails the kind's check keeps the dialog open at OK.
    form.ListPatterns()->topLevelItem(0)->setText(0, QStringLiteral("a.htm"));
    // setText on the item goes past the check of the in-place editor, so OK has to test every row
    // itself. The refusal shows one box and leaves Result at 0.
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    EXPECT_EQ(form.Result(), 0);
    ASSERT_EQ(boxes().shown.size(), 1u);
    form.ListPatterns()->topLevelItem(0)->setText(0, QStringLiteral("/c"));
    form.CheckCaseSensitive()->setChecked(true);
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    EXPECT_EQ(form.Result(), 1);
    // Only the accepted OK writes the rows and the case box back to the test.
    EXPECT_EQ(test->AsSingleLine(), "/c");
    EXPECT_TRUE(test->CaseSensitive());
}

TEST_F(TestFormsTest, AnEmptyTestOpensItsPatternWindowAtOnce) {
    auto test = FilterTests::NewTestById(4);
    FormTest form;
    form.SetTest(test.get());
    form.Init();
    bool pattern_window = false;
    // ShowModal does not return until the form closes, so the handler must be in place first. It
    // notes in pattern_window whether the expected window came, and the check follows afterwards.
    OnNextModal([&](QWidget* window) {
        auto* pattern = qobject_cast<FormTestString*>(window);
        pattern_window = pattern != nullptr;
        if (pattern == nullptr) return;
        EXPECT_EQ(pattern->LabEditMain()->text(),
                  QStringLiteral("&Please enter an authenticated user name or pattern:"));
        pattern->EditMain()->setText(QStringLiteral("bob"));
        QTest::mouseClick(pattern->ButOK(), Qt::LeftButton);
        // The form's own OK has to wait until the pattern window has closed and handed over "bob",
        // so the click is put off by 50 ms. With the form as context, the timer does not fire once
        // the form is destroyed. Without this click ShowModal would not return.
        QTimer::singleShot(50, &form, [&form] { QTest::mouseClick(form.ButOK(), Qt::LeftButton); });
    });
    form.ShowModal();
    EXPECT_TRUE(pattern_window);
    EXPECT_EQ(test->AsSingleLine(), "bob");
    // The case box follows the kind: the user-name test can match case.
    EXPECT_TRUE(form.CheckCaseSensitive()->isEnabled());
}

TEST_F(TestFormsTest, EscapeInAnInPlaceEditEndsOnlyTheEdit) {
    auto test = FilterTests::NewTestById(10);
    test->SetAsSingleLine("a.htm");
    FormTest form;
    form.SetTest(test.get());
    form.Init();
    // The form must be on screen, since the later isVisible checks tell whether a key meant for
    // the editor has closed the dialog.
    form.show();
    QTreeWidgetItem* item = form.ListPatterns()->topLevelItem(0);
    form.ListPatterns()->editItem(item, 0);
    auto* editor = filters_ui_test::OpenEditor<QLineEdit>(form.ListPatterns());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("x/y"));
    // Escape would also close a dialog if it got that far, so the editor has to use it up.
    QTest::keyClick(editor, Qt::Key_Escape);
    // Lets the pending closing work of the editor run before the row is read.
    QApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(item->text(0), QStringLiteral("a.htm"));
    // A refused in-place edit keeps the old text and shows the kind's message.
    form.ListPatterns()->editItem(item, 0);
    // The first editor was closed by Escape, so the pointer must be fetched anew.
    editor = filters_ui_test::OpenEditor<QLineEdit>(form.ListPatterns());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("x/y"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(item->text(0), QStringLiteral("a.htm"));
    // One box in all: the edit ended with Return was checked, the one dropped with Escape was not.
    ASSERT_EQ(boxes().shown.size(), 1u);
    EXPECT_EQ(boxes().shown[0].prompt, "File names cannot contain a slash.");
}

TEST_F(TestFormsTest, TheAddressWindowOffersItsPresets) {
    // Preset 1 has an address pattern. Index 4 and index -1 have none and give an empty string.
    EXPECT_EQ(FormIpAddr::ListItemIp(1), "10.*");
    EXPECT_EQ(FormIpAddr::ListItemIp(4), "");
    EXPECT_EQ(FormIpAddr::ListItemIp(-1), "");
    FormIpAddr form;
    form.SetAsString("192.168.*");
    // A known pattern selects its preset, whose text adds a note in brackets. OK must give back
    // the bare pattern without that note.
    EXPECT_EQ(form.EditMain()->currentIndex(), 3);
    EXPECT_EQ(form.EditMain()->currentText(), QStringLiteral("192.168.* (private network)"));
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    EXPECT_EQ(form.AsString(), "192.168.*");
    form.SetAsString("192.168.1.*");
    // A pattern that is no preset leaves the index at -1 and stands as free text in the edit line.
    EXPECT_EQ(form.EditMain()->currentIndex(), -1);
    EXPECT_EQ(form.EditMain()->currentText(), QStringLiteral("192.168.1.*"));
    // The note in brackets and the outer blanks are cut from typed text too, so "gw.example.org"
    // remains.
    form.EditMain()->setEditText(QStringLiteral("  gw.example.org (router) "));
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    EXPECT_EQ(form.AsString(), "gw.example.org");
}

TEST_F(TestFormsTest, SetWindowsStoreTheChosenNumbersAscending) {
    struct Row {
        int test_id;
        const char* stored;
        const char* unlisted;  // shown as not choosable, dropped at OK
        const char* after_ok;
    };
    // In the first row 11 has no entry in the list, so it is named in the label and dropped, and 5
    // and 2 come back as "2 5". In the third row both 19, one past the 18 categories, and the
    // non-number "x" go the same way.
    const Row rows[] = {
        {13, "5 2 11", "11", "2 5"},
        {21, "7 3 1", "1", "3 7"},
        {19, "4 3 19 x", "19 x", "3 4"},
    };
    for (const Row& row : rows) {
        auto test = FilterTests::NewTestById(row.test_id);
        test->SetAsSingleLine(row.stored);
        // The test kind chooses its own window. The cast reaches the parts that the set windows
        // share.
        std::unique_ptr<ITestForm> form = test->EditForm();
        auto* window = dynamic_cast<FormSetTest*>(form.get());
        ASSERT_NE(window, nullptr) << row.test_id;
        form->SetTest(test.get());
        form->Init();
        // The window is never shown, so isVisible would be false here. isVisibleTo asks whether
        // the label would appear along with its window.
        EXPECT_TRUE(window->LabUnlisted()->isVisibleTo(window)) << row.test_id;
        EXPECT_NE(window->LabUnlisted()->text().indexOf(QString::fromLatin1(row.unlisted)), -1);
        QTest::mouseClick(window->ButOK(), Qt::LeftButton);
        EXPECT_EQ(test->AsSingleLine(), row.after_ok) << row.test_id;
    }
    auto categories = FilterTests::NewTestById(19);
    FormUserAgentCategories form;
    form.SetTest(categories.get());
    form.Init();
    ASSERT_EQ(form.ListMain()->count(), 18);
    EXPECT_EQ(form.ListMain()->item(17)->text(), QStringLiteral("Proxies"));
    // Row 17 is ticked before row 2, yet the result is "3 18": the stored number is the row plus
    // one, and the order is that of the list, not of the ticks.
    form.ListMain()->item(17)->setCheckState(Qt::Checked);
    form.ListMain()->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(form.AsSingleLine(), "3 18");
}

}  // namespace
