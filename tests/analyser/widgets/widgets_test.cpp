// The Qt Widgets pieces, run off screen: the message box that can be silenced, the busy pointer,
// window placement, list helpers, the folder picker and the question for unreadable files.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

#include "analyser/common/reg_util.h"
#include "analyser/common/services.h"
#include "analyser/common/shell_api.h"
#include "analyser/common/xml_persist.h"
#include "analyser/widgets/screen_pointer.h"
#include "analyser/widgets/shell_api_widgets.h"
#include "analyser/widgets/utils_widgets.h"
#include "analyser/widgets/win_api_widgets.h"
#include "qtshared/file_dialog.h"
#include "tests/analyser/common/test_env.h"
#include "tests/analyser/widgets/qt_app.h"

namespace {

// Runs act on the next modal window that appears (polled from the running event loop); gives up
// after about five seconds so a test never hangs.
void WhenModalAppears(std::function<void(QWidget*)> act) {
    // Call this before the blocking call that opens the window: that call runs its own event loop,
    // and the timer fires inside it. The application is the timer's parent, so the timer outlives
    // this function.
    auto* timer = new QTimer(&qt_test::App());
    // The count is shared and captured by value because the lambda runs long after this function
    // has returned; a captured local would dangle.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        // A try is counted just when no modal window is up. At 10 ms a try, the 500th miss falls
        // through after about 5 seconds and ends the polling without running act.
        if (modal == nullptr && ++*tries < 500) return;
        // Stopped before act runs, because act may process events itself (CutColumnsOf does) and
        // the timer would then fire again on the same window. Deletion is deferred since the
        // running lambda belongs to this timer's connection.
        timer->stop();
        timer->deleteLater();
        if (modal != nullptr) act(modal);
    });
    timer->start(10);
}

// Presses a button of a message box from within a WhenModalAppears callback. With tick set, the
// box must have a check box. ASSERT_NE leaves just this helper, not the test that called it.
void ClickButton(QWidget* modal, QMessageBox::StandardButton which, bool tick) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    // Ticked before the click, because the click ends the box and the caller reads the tick then.
    if (tick) box->checkBox()->setChecked(true);
    box->button(which)->click();
}

class Widgets : public ::testing::Test {
protected:
    void SetUp() override {
        // A QApplication has to exist before the first widget is built, and the tests build theirs
        // right after SetUp.
        qt_test::App();
        // Qt keeps the settings folder it found first for the whole process; its file dialogs
        // store their state there, which would bring back the home of a test that has ended.
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope,
                               QString::fromStdString(home_.dir().str("config")));
    }
    // Built before SetUp, which already uses its folder. The test framework makes a new fixture
    // for each test, so settings stored by one are not seen by the next.
    common_test::IsolatedHome home_;
};

// Reads what is remembered for a message box key. A key with nothing stored reads as "", which the
// tests use to show that nothing was remembered.
std::string Stored(std::string_view key) {
    return RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, WinApi::kSilencedBoxesKey, key);
}

TEST_F(Widgets, SilencedBoxAnswersAtOnceWithoutShowing) {
    struct Case {
        MsgButtons buttons;
        MsgAnswer answer;
    };
    // A silenced box gives the agreeing answer of its buttons: Ok for Ok and OkCancel, Yes for
    // YesNo.
    for (const Case c : {Case{.buttons = MsgButtons::Ok, .answer = MsgAnswer::Ok},
                         Case{.buttons = MsgButtons::OkCancel, .answer = MsgAnswer::Ok},
                         Case{.buttons = MsgButtons::YesNo, .answer = MsgAnswer::Yes}}) {
        // The stored word counts with blanks around it, so " no " silences like "no". Its case
        // does matter: "NO" is covered by a later test.
        RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, WinApi::kSilencedBoxesKey, "BnLv2006-T",
                           " no ");
        // No box may appear: nothing is scheduled to close one, so showing one would hang the
        // call until the poller gives up; the answer must come at once.
        EXPECT_EQ(
            WinApi::MsgBoxMaybe("Silenced?", c.buttons, MsgIcon::Information, "BnLv2006-T", ""),
            c.answer);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(Widgets, TickingTheBoxRemembersItPerKeyAndDeletingTheKeyShowsItAgain) {
    QString seen_title;
    // Scheduled ahead of MsgBoxMaybe, which does not return until the box is closed.
    WhenModalAppears([&](QWidget* modal) {
        seen_title = modal->windowTitle();
        ClickButton(modal, QMessageBox::Yes, true);
    });
    EXPECT_EQ(WinApi::MsgBoxMaybe("Use the filter?", MsgButtons::YesNo, MsgIcon::Question,
                                  "BnLv2006-UseFilter", ""),
              MsgAnswer::Yes);
    // The call passed an empty title, so the box falls back to the program's own.
    EXPECT_EQ(seen_title, QStringLiteral("Logvane 2006"));
    // The tick is stored under the key of this box alone; another key still reads as empty.
    EXPECT_EQ(Stored("BnLv2006-UseFilter"), "no");
    EXPECT_EQ(Stored("BnLv2006-Other"), "");
    // No click is scheduled, so the answer has to come from the stored word. That word is "no" and
    // the answer still Yes: it means "do not show", not the button that was pressed.
    EXPECT_EQ(WinApi::MsgBoxMaybe("Use the filter?", MsgButtons::YesNo, MsgIcon::Question,
                                  "BnLv2006-UseFilter", "T"),
              MsgAnswer::Yes);

    RegUtil::DeleteValue(RegUtil::HKEY_CURRENT_USER, WinApi::kSilencedBoxesKey,
                         "BnLv2006-UseFilter");
    // Answering No without a tick shows that the box really came back, since a silenced one would
    // give Yes. Nothing may be stored afterwards.
    WhenModalAppears([](QWidget* modal) { ClickButton(modal, QMessageBox::No, false); });
    EXPECT_EQ(WinApi::MsgBoxMaybe("Use the filter?", MsgButtons::YesNo, MsgIcon::Question,
                                  "BnLv2006-UseFilter", "T"),
              MsgAnswer::No);
    EXPECT_EQ(Stored("BnLv2006-UseFilter"), "");
}

TEST_F(Widgets, OnlyTheExactWordSilencesAndCancelIsNotRemembered) {
    // Upper case does not silence, so the box is shown and needs the scheduled click.
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, WinApi::kSilencedBoxesKey, "BnLv2006-Up", "NO");
    WhenModalAppears([](QWidget* modal) { ClickButton(modal, QMessageBox::Cancel, true); });
    EXPECT_EQ(WinApi::MsgBoxMaybe("Shown", MsgButtons::OkCancel, MsgIcon::Exclamation,
                                  "BnLv2006-Up", "Title"),
              MsgAnswer::Cancel);
    // Had the tick been kept despite Cancel, the value would now be "no". The untouched "NO" tells
    // the two apart.
    EXPECT_EQ(Stored("BnLv2006-Up"), "NO");
}

TEST_F(Widgets, ButtonsThatCannotBeSilencedShowAnErrorFirst) {
    QString error_text;
    // One click is scheduled, for one box: the error takes the place of the question, and the call
    // then gives Cancel.
    WhenModalAppears([&](QWidget* modal) {
        error_text = qobject_cast<QMessageBox*>(modal)->text();
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
    });
    // Even a stored "no" does not help: YesNoCancel is refused before the silenced answer can be
    // used.
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, WinApi::kSilencedBoxesKey, "BnLv2006-Bad", "no");
    EXPECT_EQ(
        WinApi::MsgBoxMaybe("x", MsgButtons::YesNoCancel, MsgIcon::Information, "BnLv2006-Bad", ""),
        MsgAnswer::Cancel);
    EXPECT_EQ(error_text, QStringLiteral("Error! Invalid Buttons value!"));
}

TEST_F(Widgets, TheSecondButtonCanBeTheDefaultAndBoxesWithoutAKeyOfferEveryButton) {
    struct Case {
        // A button set pairs the buttons with the default one. The last case converts from plain
        // MsgButtons and gets the first button as default.
        MsgButtonSet buttons;
        std::vector<QMessageBox::StandardButton> shown;
        QMessageBox::StandardButton by_default;
    };
    for (const Case& c : {Case{.buttons = {MsgButtons::YesNo, MsgDefault::Second},
                         .shown = {QMessageBox::Yes, QMessageBox::No},
                         .by_default = QMessageBox::No},
                          Case{.buttons = {MsgButtons::YesNoCancel, MsgDefault::Second},
                          .shown = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
                          .by_default = QMessageBox::No},
                          Case{.buttons = {MsgButtons::OkCancel, MsgDefault::Second},
                          .shown = {QMessageBox::Ok, QMessageBox::Cancel},
                          .by_default = QMessageBox::Cancel},
                          Case{.buttons = MsgButtons::YesNo,
                          .shown = {QMessageBox::Yes, QMessageBox::No},
                          .by_default = QMessageBox::Yes}}) {
        std::vector<QMessageBox::StandardButton> shown;
        // NoButton matches none of the cases, so a box that never appeared fails the comparison.
        QMessageBox::StandardButton by_default = QMessageBox::NoButton;
        WhenModalAppears([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            for (QAbstractButton* button : box->buttons())
                shown.push_back(box->standardButton(button));
            by_default = box->standardButton(box->defaultButton());
            // Pressing the default button ends the box; the answer is ignored because this test
            // looks at what was offered.
            box->defaultButton()->click();
        });
        (void)WinApi::ShowBox("Sure?", c.buttons, MsgIcon::Question, "");
        // Both lists are sorted so that they compare as sets: the order in which a box lists its
        // buttons is not part of the rule.
        std::sort(shown.begin(), shown.end());
        std::vector<QMessageBox::StandardButton> expected = c.shown;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected) << static_cast<int>(c.buttons.buttons);
        EXPECT_EQ(by_default, c.by_default) << static_cast<int>(c.buttons.buttons);
    }
}

TEST_F(Widgets, BusyPointerNestsAndRestores) {
    ScreenPointer& pointer = ScreenPointer::Instance();
    // ScreenPointer has one instance for the whole process, so this also needs the tests before it
    // to have restored all they pushed.
    EXPECT_EQ(ScreenPointer::CurrentPointer(), ScreenPointer::kDefault);
    pointer.PushPointer(ScreenPointer::kBusy);
    pointer.PushPointer(ScreenPointer::kBusy);
    EXPECT_EQ(ScreenPointer::CurrentPointer(), ScreenPointer::kBusy);
    // Two pushes need two restores, even for the same shape: after the first one the pointer is
    // still busy.
    pointer.RestorePointer();
    EXPECT_EQ(ScreenPointer::CurrentPointer(), ScreenPointer::kBusy);
    pointer.RestorePointer();
    EXPECT_EQ(ScreenPointer::CurrentPointer(), ScreenPointer::kDefault);
    pointer.RestorePointer();  // nothing pushed: the default pointer
    EXPECT_EQ(ScreenPointer::CurrentPointer(), ScreenPointer::kDefault);
    // With different shapes a restore must go back to the one below, here the cross, and not
    // straight to the default.
    pointer.PushPointer(ScreenPointer::kCross);
    pointer.PushPointer(ScreenPointer::kBusy);
    pointer.RestorePointer();
    EXPECT_EQ(ScreenPointer::CurrentPointer(), ScreenPointer::kCross);
    pointer.RestorePointer();
    // Qt's own override must be gone altogether. An arrow left as override would look right here
    // but hide the cursors that widgets set for themselves.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Leaves a BusyPointer's scope in three ways: 0 runs to the end with a nested one, 1 returns
// early, 2 throws. Its checks are EXPECT, since ASSERT cannot be used in a function that returns a
// value.
int LongOperation(int way_out) {
    BusyPointer busy;
    EXPECT_EQ(ScreenPointer::CurrentPointer(), ScreenPointer::kBusy);
    if (way_out == 1) return 1;
    if (way_out == 2) throw std::runtime_error("failed");
    { BusyPointer nested; }
    // The end of the nested object undoes its own push and must leave the outer one in force.
    EXPECT_EQ(ScreenPointer::CurrentPointer(), ScreenPointer::kBusy);
    return 0;
}

TEST_F(Widgets, BusyPointerIsRestoredOnEveryWayOut) {
    for (int way_out : {0, 1, 2}) {
        try {
            LongOperation(way_out);
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(ScreenPointer::CurrentPointer(), ScreenPointer::kDefault) << way_out;
        // A default shape alone could hide a leftover entry, so the number of saved pointers is
        // checked too. Checking inside the loop names the way out that leaked.
        EXPECT_EQ(ScreenPointer::Instance().SavedCount(), 0) << way_out;
    }
}

TEST_F(Widgets, WindowsLandOnAVisibleMonitor) {
    // The positions below are taken from this rectangle because the free area need not start at
    // 0,0, for instance beside a panel.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget form;
    form.resize(200, 100);
    // The form is 200 wide, so at 2000 left of the area it is wholly off screen. Just the left
    // edge is corrected: the top stays at 10 below the area's top.
    form.move(work.left() - 2000, work.top() + 10);
    WinApi::MoveFormOntoMonitor(nullptr, &form);
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(work.left(), work.top() + 10));
    // A form that already fits must not be moved at all.
    form.move(work.left() + 5, work.top() + 5);
    WinApi::MoveFormOntoMonitor(nullptr, &form);
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(work.left() + 5, work.top() + 5));

    // Windows are saved while shown, with their frame known (and, here, the title bar's room
    // left above them).
    form.move(work.left() + 5, work.top() + 45);
    form.show();
    Utils::SaveFormPosition(&form, "Pos_Test");
    // Moved away first, so that the position checked next can come from the stored value alone.
    form.move(work.left() + 50, work.top() + 60);
    EXPECT_TRUE(Utils::RestoreFormPosition(&form, "Pos_Test"));
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(work.left() + 5, work.top() + 45));
    // With nothing stored under the name the result is false, which lets the caller place the
    // window itself.
    EXPECT_FALSE(Utils::RestoreFormPosition(&form, "Pos_Missing"));

    // A window stored on a larger screen comes back wholly inside this one.
    form.resize(work.width() + 300, work.height() + 200);
    // Moving cannot be enough here: the form is 300 wider and 200 higher than the free area, so it
    // has to shrink as well.
    form.move(work.left() + 40, work.top() + 30);
    WinApi::MoveFormOntoMonitor(nullptr, &form);
    EXPECT_TRUE(work.contains(form.frameGeometry())) << "the frame stays larger than the screen";
    form.hide();

    QWidget owner;
    owner.move(100, 50);
    QWidget dialog;
    dialog.resize(10, 10);
    // The dialog goes 22 right of and 22 below the owner's frame: an owner at 100,50 puts it at
    // 122,72. Its size stays and it is not shown by this.
    Utils::OffsetFormFromOwner(&owner, &dialog);
    EXPECT_EQ(dialog.pos(), owner.frameGeometry().topLeft() + QPoint(22, 22));
    EXPECT_EQ(dialog.size(), QSize(10, 10));
    EXPECT_FALSE(dialog.isVisible());

    // 50 stands for half: 128/255 is about 0.502. The tolerance of 0.01 leaves room for rounding
    // on the way through the platform.
    WinApi::SetWindowOpacity(&dialog, 50);
    EXPECT_NEAR(dialog.windowOpacity(), 128 / 255.0, 0.01);
}

TEST_F(Widgets, BoxesOpenOverTheirWindow) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QPoint at;
        bool centred;  // false: the box centred there would leave the screen
    };
    // In the second case the owner starts 200 before the right edge and is 300 wide, so its middle
    // is about 50 from that edge. A box wider than about 100 centred there would stick out and has
    // to be moved back.
    for (const Case c :
         {Case{.at = work.topLeft() + QPoint(10, 20), .centred = true},
          Case{.at = work.topLeft() + QPoint(work.width() - 200, 40), .centred = false}}) {
        QWidget owner;
        owner.setGeometry(QRect(c.at, QSize(300, 260)));
        owner.show();
        owner.activateWindow();
        // Activation comes through the event loop and not at once. It is waited for because
        // ShowBox is given no owner, so the active window is what the box can go by.
        for (int i = 0; i < 100 && QApplication::activeWindow() != &owner; ++i)
            QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), &owner);
        QRect box_frame;
        WhenModalAppears([&](QWidget* modal) {
            // Measured while the box is open; once it is clicked there is nothing left to measure.
            // If no box came, the rectangle stays empty and the check after the call fails.
            box_frame = modal->frameGeometry();
            ClickButton(modal, QMessageBox::Ok, false);
        });
        (void)WinApi::ShowBox("Where am I?", MsgButtons::Ok, MsgIcon::Information, "");
        ASSERT_FALSE(box_frame.isEmpty());
        EXPECT_TRUE(work.contains(box_frame)) << c.at.x();
        if (c.centred) {
            // A centre is rounded to whole pixels for both rectangles, so an odd size can put them
            // apart by one in each direction.
            EXPECT_LE((box_frame.center() - owner.frameGeometry().center()).manhattanLength(), 2)
                << box_frame.center().x() << "," << box_frame.center().y();
        } else {
            // A box moved back onto the screen cannot be centred, but it must still overlap its
            // owner.
            EXPECT_TRUE(box_frame.intersects(owner.frameGeometry()));
        }
    }
}

TEST_F(Widgets, SavedGeometryComesBackUnchanged) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget form;
    form.setGeometry(work.left() + 40, work.top() + 60, 320, 240);
    form.show();
    // The geometry leaves out the window frame. Storing one kind of rectangle and restoring it as
    // the other would shift the window by the frame's size.
    const QRect first = form.geometry();
    // Every start saves at closing and restores at opening: the window must not creep.
    for (int start = 0; start < 5; ++start) {
        Utils::SaveFormPosition(&form, "Pos_Creep");
        // A fresh window of another size, restored before it is shown as at a program start: the
        // size too must come from the stored value.
        QWidget next;
        next.resize(100, 100);
        ASSERT_TRUE(Utils::RestoreFormPosition(&next, "Pos_Creep"));
        next.show();
        EXPECT_EQ(next.geometry(), first) << start;
        // Compared after show(), when the frame is known; inner area and frame have to agree
        // separately.
        EXPECT_EQ(next.frameGeometry(), form.frameGeometry()) << start;
    }
}

TEST_F(Widgets, StoredPositionOffEveryScreenComesBackOn) {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget far;
    far.setGeometry(work.left() - 9000, work.top() - 9000, 300, 200);
    Utils::SaveFormPosition(&far, "Pos_Far");
    // An older "left,top" value off every screen, as well as a saved geometry.
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "Pos_FarOld",
                       "-9000,-9000");
    // Both stored forms are read by the same call, and both count as restored although the
    // position has to be corrected.
    for (const char* value : {"Pos_Far", "Pos_FarOld"}) {
        QWidget form;
        form.resize(300, 200);
        ASSERT_TRUE(Utils::RestoreFormPosition(&form, value)) << value;
        // Both top corners must be on the screen, so the whole upper edge, by which a window is
        // dragged, can be reached.
        EXPECT_TRUE(work.contains(form.frameGeometry().topLeft())) << value;
        EXPECT_TRUE(work.contains(form.frameGeometry().topRight())) << value;
    }
    // Neither a "left,top" pair nor valid base64, so it is treated like a missing value and gives
    // false.
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "Pos_Junk", "not*base64");
    QWidget form;
    EXPECT_FALSE(Utils::RestoreFormPosition(&form, "Pos_Junk"));
}

TEST_F(Widgets, ListHelpers) {
    QTreeWidget list;
    // On an empty list the answer is false even for N = 0.
    EXPECT_FALSE(Utils::AtLeastNSelected(&list, 0));
    EXPECT_FALSE(Utils::AtLeastNChecked(&list, 0));
    // In the default single selection mode, selecting one item would clear the one before.
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    for (const char* text : {"b", "c", "a"}) {
        auto* item = new QTreeWidgetItem(&list, QStringList{QString::fromLatin1(text)});
        // Setting a state is what gives an item its check box.
        item->setCheckState(0, Qt::Unchecked);
    }
    EXPECT_EQ(Utils::SelectedItemsCount(&list), 0);
    list.topLevelItem(0)->setSelected(true);
    list.topLevelItem(2)->setSelected(true);
    list.topLevelItem(1)->setSelected(true);
    EXPECT_EQ(Utils::SelectedItemsCount(&list), 2);
    EXPECT_TRUE(Utils::AtLeastNSelected(&list, 3));
    EXPECT_FALSE(Utils::AtLeastNChecked(&list, 1));
    Utils::CheckAllItems(&list, true);
    EXPECT_TRUE(Utils::AtLeastNChecked(&list, 3));
    // NoUpdate makes the item current without touching the selection, so the result depends on
    // what was selected before.
    list.setCurrentItem(list.topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
    EXPECT_TRUE(Utils::HasSelectedItem(&list));
    // HasSelectedItem goes by the current item: items 0 and 2 are still selected, yet the answer
    // turns false once item 1, the current one, is not.
    list.topLevelItem(1)->setSelected(false);
    EXPECT_FALSE(Utils::HasSelectedItem(&list));
}

TEST_F(Widgets, SortTreeDependents) {
    QTreeWidget grid;
    auto* top = new QTreeWidgetItem(&grid, QStringList{QStringLiteral("set")});
    // Chosen so that sorting by number and by text differ: ascending by number gives 4, 30, 100,
    // but as text "100" would come before "30" and "4".
    const int sizes[] = {30, 4, 100};
    const char* names[] = {"b.log", "c.log", "a.log"};
    for (int i = 0; i < 3; ++i) {
        auto* child = new QTreeWidgetItem(top, QStringList{QString::fromLatin1(names[i])});
        // The size is kept in the item's user data, out of sight. The last argument of
        // SortTreeDependents picks it as the sort key in place of the text.
        child->setData(0, Qt::UserRole, sizes[i]);
    }
    // Joins the children's names in their present order, each followed by a blank, hence the blank
    // at the end of the expected texts.
    auto order = [&] {
        QString out;
        for (int i = 0; i < top->childCount(); ++i) out += top->child(i)->text(0) + u' ';
        return out;
    };
    Utils::SortTreeDependents(&grid, 0, Utils::kSortAscending, false);
    EXPECT_EQ(order(), QStringLiteral("a.log b.log c.log "));
    Utils::SortTreeDependents(&grid, 0, Utils::kSortDescending, true);
    EXPECT_EQ(order(), QStringLiteral("a.log b.log c.log "));  // 100, 30, 4
    // The size sort before this one gives the same order as the names did, so this one shows that
    // the rows really move by number.
    Utils::SortTreeDependents(&grid, 0, Utils::kSortAscending, true);
    EXPECT_EQ(order(), QStringLiteral("c.log b.log a.log "));
}

TEST_F(Widgets, CancelledFolderPickerGivesTheStartFolder) {
    WhenModalAppears([](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    const std::string start = home_.dir().str("Reports");
    // The start folder comes back cleaned: the blanks around it and the slash at its end are gone.
    EXPECT_EQ(ShellApi::BrowseForFolder(" " + start + "/ ", nullptr, ""), start);
}

// What a file dialog shows of its list once it has read its folder: each column narrower than
// what its rows hold, and the dialog's frame when it reaches past the screen's free area.
std::vector<std::string> CutColumnsOf(QFileDialog& dialog) {
    // Gathers readable lines instead of a yes or no, so that a failing test prints what was cut.
    // Empty means that all fits, which is why the early returns carry a line of their own.
    std::vector<std::string> cut;
    // The object name of the list in Qt's own dialog. A dialog of the platform would have no such
    // child and be reported as "no list".
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (view == nullptr) return {"no list"};
    // The dialog's model reads the folder in the background, so the rows come in later. The wait
    // ends at the first row or after 5 seconds, and it runs events meanwhile.
    const bool read = QTest::qWaitFor(
        [view] { return view->model()->rowCount(view->rootIndex()) > 0; }, 5000);
    if (!read) return {"the folder was not read"};
    // Lets pending layout work finish, since the column widths are read next.
    QApplication::processEvents();
    const QHeaderView* header = view->header();
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        // sizeHintForColumn is protected in QTreeView but public in its base class. The call is
        // virtual, so the tree's own version still runs.
        const int need = static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column);
        const int shown = header->sectionSize(column);
        // An equal width is enough. A Size column showing 60 where 82 is needed would be listed as
        // "Size: 60 for 82".
        if (shown < need)
            cut.push_back(header->model()->headerData(column, Qt::Horizontal).toString().toStdString() +
                          ": " + std::to_string(shown) + " for " + std::to_string(need));
    }
    // Columns can each be wide enough and still not fit side by side; then the list would have to
    // be scrolled, which counts as cut too.
    if (header->length() > view->viewport()->width())
        cut.push_back("the columns reach past the list: " + std::to_string(header->length()) +
                      " for " + std::to_string(view->viewport()->width()));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    if (!work.contains(dialog.frameGeometry())) cut.push_back("the dialog reaches past the screen");
    return cut;
}

// Qt's own file dialog opens wide enough for its list: the sizes, types and dates of a folder's
// entries whole (Qt's first size cut them to "1.1…GiB" and "18 Dec…:40"), for a file and for a
// folder.
TEST_F(Widgets, FileDialogsShowTheirListWhole) {
    const std::string folder = home_.dir().str("logs");
    // A long name makes the first column wide, so it competes with the others for room.
    std::filesystem::create_directories(folder + "/archive of the last year");
    std::filesystem::create_directories(folder + "/web");
    for (const char* name : {"access.log", "error.log.1", "ssl_access.log.2.gz"})
        std::ofstream(folder + "/" + name) << "x";
    // Gives a size of about 1.15 GiB, whose text is wide, without writing that many bytes by hand.
    std::filesystem::resize_file(folder + "/access.log", 1'234'567'890);
    std::vector<std::string> cut;
    WhenModalAppears([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        cut = CutColumnsOf(*dialog);
        dialog->reject();
    });
    (void)QtShared::PickOpenFile(nullptr, QStringLiteral("Open"), QString::fromStdString(folder),
                                 QStringLiteral("All files (*)"));
    EXPECT_TRUE(cut.empty()) << "file: " << testing::PrintToString(cut);
    // Replaces the first dialog's result with a failure line. If the second callback never runs,
    // the line stays and the test fails.
    cut = {"the folder picker did not open"};
    WhenModalAppears([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        cut = CutColumnsOf(*dialog);
        dialog->reject();
    });
    EXPECT_EQ(ShellApi::BrowseForFolder(folder, nullptr, ""), folder);
    EXPECT_TRUE(cut.empty()) << "folder: " << testing::PrintToString(cut);
}

// A minimal object for the store, one text in an element S. Reading reports false when there is no
// element.
class Sample : public IXmlObject {
public:
    std::string value = "default";
    xmlNode* ObjectToXml(xmlDoc* doc) const override {
        return XMLUtils::NewTextElement(doc, "S", value);
    }
    bool XmlToObject(xmlNode* element) override {
        value = XMLUtils::GetNodeText(element, ".");
        return element != nullptr;
    }
};

TEST_F(Widgets, UnreadableFileQuestion) {
    // Works on a copy of the present services and installs it, so those already set stay in force
    // beside the added questions.
    Services questions = Services::Current();
    ShellApi::AddDesktopQuestions(questions);
    Services::Install(std::move(questions));
    const std::string path = home_.dir().str("S.xml");
    for (bool use_defaults : {false, true}) {
        // Written anew each round, with the element left open so that it cannot be parsed. The
        // stream is a temporary and closes at the end of the statement, before Load reads the
        // file.
        std::ofstream(path) << "<S>broken";
        QString text;
        WhenModalAppears([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            text = box->text();
            for (QAbstractButton* button : box->buttons()) {
                // The buttons are told apart by the word "default" in their text, so rewording
                // them affects this test. Without use_defaults the first button lacking the word
                // is pressed.
                const bool is_defaults = button->text().contains(QStringLiteral("default"));
                if (is_defaults == use_defaults) {
                    button->click();
                    // One click answers the question; going on could press a second button of a
                    // box that is already closing.
                    return;
                }
            }
        });
        Sample sample;
        // A new store for each round, so the answer of the first does not reach the second. Save
        // is then tried on the store that did the loading.
        XmlFileStore store;
        EXPECT_TRUE(store.Load(path, sample));
        // The message must name the file set aside, at least up to the part that follows
        // ".unreadable-".
        EXPECT_TRUE(text.contains(QString::fromStdString(path + ".unreadable-")));
        // Load gives true for both answers; the difference shows at saving. Choosing the defaults
        // lets the file be written again, while the other answer makes Save refuse, which keeps
        // the object from overwriting it.
        EXPECT_EQ(store.Save(path, sample), use_defaults);
    }
    // Services belong to the whole process, so the questions are taken out again; otherwise a
    // later test could meet a modal window that nobody closes.
    Services::Replace(&Services::unreadable_file, nullptr);
    Services::Replace(&Services::confirm_delete, nullptr);
}

}  // namespace
