// The browse windows' small dialogs, off screen: what OK returns, what it refuses, and the
// enable rules of their controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include "core/kt_informer.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "transfer/client/browse/ui/browse_dlgs.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/widgets/combo_hist.h"

namespace browse_dlgs_test {

using namespace tarvex;

// The tests drive the dialogs as a user would: they find controls by object name, set or click
// them, then compare what the dialog returns or has written into the list or filter it was given.
// QuietApp comes first in a test, since the application must exist before a widget is built.
// Dialogs are shown with open(), which returns at once, so the clicks need no event loop; the
// nested naming dialog blocks and is answered from a timer instead. Child reports an unknown name
// as a failed expectation and still returns the null pointer.
template <typename T>
T* Child(QWidget& dialog, const char* name) {
    T* child = dialog.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// A refusal is then only logged, so no message box waits for a user.
void QuietApp() {
    qt_test::App();
    // The switch is static, not tied to one test, so it stays off for later tests in the same
    // process until something sets it again.
    KT_Informer::set_interactive(false);
}

// click() goes through the button's own signal and does nothing while the button is disabled, so
// the enable rules hold here as they do for a user.
void ClickOk(QWidget& dialog) {
    Child<QPushButton>(dialog, "ok")->click();
}

// Each case builds a fresh dialog over the same list, which holds only "www". A directory of one
// blank counts as empty, and "www" is refused even though "/srv" differs from the stored
// directory: the name alone must be unique.
TEST(DlgBookmark, RefusesEmptyPartsAndTakenNamesAndStaysOpen) {
    QuietApp();
    KT_BookmarkMan list;
    list.add(u"www", u"/var/www");
    struct Case {
        const char* name;
        const char* dir;
        BookmarkCheck check;
    } const cases[] = {
        {"", "/tmp", BookmarkCheck::kEmptyName},
        {"tmp", " ", BookmarkCheck::kEmptyDirectory},
        {"www", "/srv", BookmarkCheck::kDuplicateName},
        {"tmp", "/tmp", BookmarkCheck::kOk},
    };
    for (const Case& c : cases) {
        CDlgBookmark dialog(list, QString::fromUtf8(c.name), QString::fromUtf8(c.dir));
        dialog.open();
        ClickOk(dialog);
        EXPECT_EQ(dialog.last_check(), c.check) << c.name;
        EXPECT_EQ(dialog.isVisible(), c.check != BookmarkCheck::kOk) << c.name;
        // open() resets the result to 0, so 0 here means that the dialog has not finished yet.
        EXPECT_EQ(dialog.result(), c.check == BookmarkCheck::kOk ? QDialog::Accepted : 0);
    }
}

// The naming dialog replaced by scripted answers.
class ScriptedBookmarkMan : public CDlgBookmarkMan {
public:
    using CDlgBookmarkMan::CDlgBookmarkMan;
    bool answer_ok = true;
    QString new_name;
    QString new_dir;
    bool confirm = true;
    // Counts both kinds of question, so a test can prove that none was asked by comparing the
    // count before and after a call.
    int asked = 0;

protected:
    bool AskBookmark(QString& name, QString& directory) override {
        ++asked;
        // A cancel leaves both output strings untouched, as the caller must not rely on them after
        // false.
        if (!answer_ok) return false;
        name = new_name;
        directory = new_dir;
        return true;
    }
    bool ConfirmRemoveAll() override {
        ++asked;
        return confirm;
    }
};

// Makes the row the only selected one by dropping what an earlier step selected. The row must
// exist, because topLevelItem returns null outside the range.
void SelectRow(QWidget& dialog, int row) {
    auto* view = Child<QTreeWidget>(dialog, "bookmarks");
    view->clearSelection();
    view->topLevelItem(row)->setSelected(true);
}

TEST(DlgBookmarkMan, EditKeepsOrRenamesAndCancelPutsTheBookmarkBack) {
    QuietApp();
    KT_BookmarkMan list;
    list.add(u"b", u"/b");
    list.add(u"c", u"/c");
    ScriptedBookmarkMan dialog(list);
    auto* view = Child<QTreeWidget>(dialog, "bookmarks");
    ASSERT_EQ(view->topLevelItemCount(), 2);
    // "edit" needs a selected row, while "removeAll" needs only a list that is not empty.
    EXPECT_FALSE(Child<QPushButton>(dialog, "edit")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(dialog, "removeAll")->isEnabled());

    SelectRow(dialog, 0);
    EXPECT_TRUE(Child<QPushButton>(dialog, "edit")->isEnabled());
    dialog.new_name = QStringLiteral("d");
    dialog.new_dir = QStringLiteral("/d");
    dialog.Edit();
    // as_str joins names and directories with CRLF. Renaming "b" to "d" leaves "c" first, so the
    // edited bookmark moves from row 0 to row 1, and the view has to show the same order as the
    // list.
    EXPECT_EQ(list.as_str(), KT_String(u"c\r\n/c\r\nd\r\n/d"));
    EXPECT_EQ(view->topLevelItem(1)->text(0), QStringLiteral("d"));

    // Row 0 is now "c", so the cancelled edit must leave "c" in the list and in its place.
    SelectRow(dialog, 0);
    dialog.answer_ok = false;
    dialog.Edit();
    EXPECT_EQ(list.entries(), 2u);
    EXPECT_EQ(list.at(0).name(), KT_String(u"c"));

    dialog.answer_ok = true;
    dialog.new_name = QString();  // the naming dialog never returns this; the list stays whole
    SelectRow(dialog, 0);
    dialog.Edit();
    EXPECT_EQ(list.entries(), 2u);
}

TEST(DlgBookmarkMan, RenamingOntoAnotherNameIsRefusedAndCancelRestores) {
    QuietApp();
    KT_BookmarkMan list;
    list.add(u"a", u"/a");
    list.add(u"b", u"/b");
    CDlgBookmarkMan dialog(list);
    SelectRow(dialog, 0);
    // Starts false so that the test also fails if the timer's code never gets as far as the naming
    // dialog.
    bool refused_and_open = false;
    // The real naming dialog: "b" is taken, so OK keeps it open; Cancel then ends it.
    QTimer::singleShot(0, [&refused_and_open] {
        auto* naming = qobject_cast<CDlgBookmark*>(QApplication::activeModalWidget());
        ASSERT_NE(naming, nullptr);
        EXPECT_EQ(naming->name(), QStringLiteral("a"));
        Child<QLineEdit>(*naming, "name")->setText(QStringLiteral("b"));
        ClickOk(*naming);
        // Read before the cancel click, because that click hides the dialog and isVisible() would
        // then be false.
        refused_and_open =
            naming->isVisible() && naming->last_check() == BookmarkCheck::kDuplicateName;
        Child<QPushButton>(*naming, "cancel")->click();
    });
    dialog.Edit();
    EXPECT_TRUE(refused_and_open);
    // The bookmark comes back with its own directory and in its old place, and "b" is unchanged.
    EXPECT_EQ(list.as_str(), KT_String(u"a\r\n/a\r\nb\r\n/b"));
}

TEST(DlgBookmarkMan, RemoveAndRemoveAll) {
    QuietApp();
    KT_BookmarkMan list;
    list.add(u"a", u"/a");
    list.add(u"b", u"/b");
    ScriptedBookmarkMan dialog(list);
    dialog.Remove();  // nothing selected
    EXPECT_EQ(list.entries(), 2u);
    // Row 1 is "b", so only "a" may remain.
    SelectRow(dialog, 1);
    dialog.Remove();
    EXPECT_EQ(list.as_str(), KT_String(u"a\r\n/a"));
    // A declined question must leave the remaining bookmark alone.
    dialog.confirm = false;
    dialog.RemoveAll();
    EXPECT_EQ(list.entries(), 1u);
    dialog.confirm = true;
    dialog.RemoveAll();
    EXPECT_EQ(list.entries(), 0u);
    EXPECT_FALSE(Child<QPushButton>(dialog, "removeAll")->isEnabled());
    const int asked = dialog.asked;
    dialog.RemoveAll();  // empty: no question
    EXPECT_EQ(dialog.asked, asked);
}

TEST(DlgChdirAndUsrDefCmd, ReturnTheTextAsTyped) {
    QuietApp();
    CDlgChdir chdir;
    EXPECT_TRUE(chdir.directory().isEmpty());
    // The mixed separators stay in the dialog's text; ChdirPath turns them into the separator
    // passed to it, here '/'.
    Child<QLineEdit>(chdir, "directory")->setText(QStringLiteral("pub\\incoming/x"));
    chdir.open();
    ClickOk(chdir);
    EXPECT_EQ(chdir.result(), QDialog::Accepted);
    EXPECT_EQ(ChdirPath(ToKtString(chdir.directory()), u'/'), KT_String(u"pub/incoming/x"));

    CDlgUsrDefCmd command;
    // Blank text is accepted by this dialog, unlike the bookmark's, so whoever runs the command
    // has to test for it.
    Child<QLineEdit>(command, "command")->setText(QStringLiteral("  "));
    command.open();
    ClickOk(command);
    EXPECT_EQ(command.result(), QDialog::Accepted);
    EXPECT_TRUE(command.command().trimmed().isEmpty());
}

TEST(DlgUnlock, ModesRowsAndChosenTokens) {
    QuietApp();
    const std::vector<KT_FileDavLock> locks{
        KT_FileDavLock(u"t1", u"me", u"exclusive", u"0", u""),
        KT_FileDavLock(u"t2", u"", u"", u"0", u""),
        KT_FileDavLock(u"t3", u"you", u"shared", u"0", u"Second-600"),
    };
    CDlgUnlock dialog(locks);
    auto* view = Child<QTreeWidget>(dialog, "locks");
    auto* ok = Child<QPushButton>(dialog, "ok");
    ASSERT_EQ(view->topLevelItemCount(), 3);
    // A row shows the token, then scope, owner and timeout in brackets. Empty parts are left out,
    // and "t2", which has none of them, gets no brackets.
    EXPECT_EQ(view->topLevelItem(0)->text(0), QStringLiteral("t1 (exclusive, me)"));
    EXPECT_EQ(view->topLevelItem(1)->text(0), QStringLiteral("t2"));
    EXPECT_EQ(view->topLevelItem(2)->text(0), QStringLiteral("t3 (shared, you, Second-600)"));
    // The dialog starts in the mode for all locks, where the list is disabled and OK needs no
    // selection.
    EXPECT_FALSE(view->isEnabled());
    EXPECT_TRUE(ok->isEnabled());

    Child<QRadioButton>(dialog, "chosen")->setChecked(true);
    EXPECT_TRUE(view->isEnabled());
    EXPECT_FALSE(ok->isEnabled());
    // Row 2 is selected before row 0, yet the tokens come out as t1, t3: they follow the order of
    // the list, not of the clicks.
    view->topLevelItem(2)->setSelected(true);
    view->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(ok->isEnabled());
    dialog.open();
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.tokens(), KT_String(u"t1\r\nt3"));

    CDlgUnlock all(locks);
    Child<QRadioButton>(all, "chosen")->setChecked(true);
    Child<QRadioButton>(all, "all")->setChecked(true);
    EXPECT_FALSE(Child<QTreeWidget>(all, "locks")->isEnabled());
    all.open();
    ClickOk(all);
    EXPECT_EQ(all.result(), QDialog::Accepted);
    // An empty token string is how the mode for all locks is told apart from chosen ones, which is
    // why OK is disabled while "chosen" has no selection.
    EXPECT_TRUE(all.tokens().empty());
}

TEST(DlgFileFilter, StoresBothElementsWithSixtyFourBitSizes) {
    QuietApp();
    // This value lives outside the test's objects, so it is deleted to keep the run independent of
    // what it held before.
    platform::Registry::delete_value(platform::Hive::CurrentUser, CComboHist::kUiKey,
                                     "FileFilterList");
    KT_FileFilter filter;
    filter.elem(1).set_test_sz(true);
    // Both sizes exceed 32 bits: 5,000,000,000 cut to 32 bits would come back as 705,032,704.
    filter.elem(1).set_sz_from(5'000'000'000LL);
    filter.elem(1).set_sz_to(6'000'000'000LL);
    bool use = false;
    bool requests = false;
    CDlgFileFilter dialog(filter, use, requests);
    auto* types = Child<QComboBox>(dialog, "types");
    for (unsigned i = 0; i < KT_FileFilter::ftype_cnt(); ++i) {
        EXPECT_GE(types->findText(ToQString(KT_FileFilter::ftype(i))), 0) << i;
    }
    // Everything but the tabs follows the first switch.
    EXPECT_FALSE(types->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>(dialog, "requests")->isEnabled());
    EXPECT_TRUE(Child<QTabBar>(dialog, "tabs")->isEnabled());
    Child<QCheckBox>(dialog, "use")->setChecked(true);
    EXPECT_TRUE(types->isEnabled());
    // "apply" stays disabled until there is a pattern to apply, even with the filter switched on.
    EXPECT_FALSE(Child<QComboBox>(dialog, "apply")->isEnabled());
    types->setEditText(QStringLiteral("*.log, *.txt"));
    EXPECT_TRUE(Child<QComboBox>(dialog, "apply")->isEnabled());
    Child<QComboBox>(dialog, "apply")->setCurrentIndex(1);
    Child<QCheckBox>(dialog, "requests")->setChecked(true);

    // Changing the tab must show element 1 without losing the edits made for element 0, which are
    // checked after OK.
    Child<QTabBar>(dialog, "tabs")->setCurrentIndex(1);
    EXPECT_EQ(Child<QLineEdit>(dialog, "sizeFrom")->text(), QStringLiteral("5000000000"));
    EXPECT_TRUE(Child<QLineEdit>(dialog, "sizeTo")->isEnabled());
    Child<QLineEdit>(dialog, "sizeTo")->setText(QStringLiteral("x"));
    dialog.open();
    ClickOk(dialog);
    EXPECT_TRUE(dialog.isVisible());  // a size that is not a number keeps the dialog open
    // A refused OK must not write to the caller's variables, though "use" is already checked in
    // the dialog.
    EXPECT_FALSE(use);
    Child<QLineEdit>(dialog, "sizeTo")->setText(QStringLiteral("8589934592"));
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    EXPECT_TRUE(use);
    EXPECT_TRUE(requests);
    // The blank after the comma is dropped when the pattern is stored.
    EXPECT_EQ(filter.elem(0).str_patt(), KT_String(u"*.log,*.txt"));
    // The stored value is not the box's index: index 1 gives 6 here, while element 1, whose box
    // was not touched, has 5.
    EXPECT_EQ(filter.elem(0).apply(), 6);
    EXPECT_EQ(filter.elem(0).intrpr(), KT_FF_INCLUDE);
    EXPECT_EQ(filter.elem(1).intrpr(), KT_FF_EXCLUDE);
    EXPECT_EQ(filter.elem(1).sz_from(), 5'000'000'000LL);
    EXPECT_EQ(filter.elem(1).sz_to(), 8'589'934'592LL);
    EXPECT_EQ(filter.elem(1).apply(), 5);
    // The to-date takes in the whole day.
    EXPECT_EQ(filter.elem(1).tm_to().hour(), 23u);
    EXPECT_EQ(filter.elem(1).tm_to().second(), 59u);
    EXPECT_EQ(filter.elem(1).tm_from().hour(), 0u);
}

TEST(DlgSelCols, NameStaysHiddenColumnsStayOutAndOrderFollowsMoves) {
    QuietApp();
    // Column 4 is in the order but also in the second list, so it is not shown: "selected" has two
    // rows for the columns 0 and 1.
    CDlgSelCols dialog({0, 4, 1}, {4, 5, 6});
    auto* available = Child<QListWidget>(dialog, "available");
    auto* selected = Child<QListWidget>(dialog, "selected");
    auto* show = Child<QPushButton>(dialog, "show");
    auto* hide = Child<QPushButton>(dialog, "hide");
    ASSERT_EQ(available->count(), 2);
    EXPECT_EQ(available->item(0)->text(), QStringLiteral("Type"));
    ASSERT_EQ(selected->count(), 2);
    EXPECT_EQ(selected->item(0)->text(), QStringLiteral("Name"));
    EXPECT_FALSE(show->isEnabled());
    EXPECT_FALSE(hide->isEnabled());

    selected->item(0)->setSelected(true);
    EXPECT_FALSE(hide->isEnabled());  // Name never goes back
    // Selecting in one list clears the other, so at most one of the two move buttons has something
    // to act on.
    available->item(1)->setSelected(true);
    EXPECT_TRUE(selected->selectedItems().isEmpty());
    EXPECT_TRUE(show->isEnabled());
    show->click();
    // The shown column 3 goes to the end, and the unlisted 4 keeps its place between 0 and 1.
    EXPECT_EQ(dialog.order(), (std::vector<int>{0, 4, 1, 3}));
    selected->item(1)->setSelected(true);
    EXPECT_TRUE(hide->isEnabled());
    hide->click();
    EXPECT_EQ(dialog.order(), (std::vector<int>{0, 4, 3}));

    Child<QCheckBox>(dialog, "makeDefault")->setChecked(false);
    dialog.open();
    ClickOk(dialog);
    EXPECT_FALSE(dialog.make_default());
    // The text form has one digit for each column, in order.
    EXPECT_EQ(ColumnOrderText(dialog.order()), "043");
}

}  // namespace browse_dlgs_test
