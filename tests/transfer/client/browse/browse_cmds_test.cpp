// The browse window's commands over the real library, off screen: their states follow the focus
// (a text field, a file pane with or without a selection, a local or a remote side) and every
// shortcut names one command; Change Directory reads backslashes and slashes as the side's
// separator; Unlock asks only when there is more than one lock, and Lock and Unlock of one lock
// reach nginx's WebDAV without a question; the transfer mode, multi-part and raw-listing items
// change the manager of vsftpd's side; Properties renames on sshd; Custom Command and Disconnect
// All reach vsftpd; Set as Default Directory stores the folder; Watch Server Status queues the
// request of its sheet; the Filter button asks once, then switches the filter; bookmarks, the
// terminal and the drive menu of a local side; Next and Prev. Pane move the focus between the
// panes and Always on Top switches the window's flag.
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>

#include <cstdlib>

#include "browse_fixture.h"
#include "http_peers.h"
#include "test_pki.h"
#include "transfer/client/browse/ui/browse_cmds.h"
#include "transfer/client/browse/ui/file_prop.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/reqparams/ui/request_sheets.h"
#include "transfer/client/reqparams/ui/trans_par_base.h"
#include "test_client_services.h"
#include "transfer/client/shell/ui/client_services.h"

namespace browse_cmds_test {

using namespace browse_window_test;
using BrowseFixture = BrowseWindow;

// One entry of the browse commands' hooks in the test's services record.
template <class T>
void SetHook(T BrowseCmdHooks::*entry, std::type_identity_t<T> value) {
    test_client_services::ReplaceHook(&ClientServices::browse_commands, BrowseCommandHooks(), entry,
                                      std::move(value));
}

class BrowseCommands : public BrowseFixture {
protected:
    void TearDown() override {
        SetHook(&BrowseCmdHooks::run_dialog, nullptr);
        SetHook(&BrowseCmdHooks::run_properties, nullptr);
        BrowseFixture::TearDown();
    }

    // A window on the local "local" folder; with `listed` once its list shows the folder, the
    // listing has ended (the list may show its entries a moment before the folder's scan is
    // marked done) and the list has the focus (null when it did not get there).
    CBrowseSplt* LocalWindow(bool listed = false) {
        auto* window = new CBrowseSplt(*tvx_, LocalId(), 0x0003, ku(root_ + "/local"), KT_String(),
                                       KT_FileManId());
        if (!window->CreateFrame(true)) return nullptr;
        CFileListView* list = List(window, 1);
        if (listed &&
            (!list || !WaitFor([list] { return Lists(list, QStringLiteral("one.txt")); }) ||
             !WaitFor([window] { return Enabled(window, kBcRefresh); }) || !Focus(window, list)))
            return nullptr;
        return window;
    }
    bool Focus(CBrowseSplt* window, QWidget* widget) {
        window->activateWindow();
        widget->setFocus();
        return WaitFor([widget] { return widget->hasFocus(); }, 5);
    }
    // A window on vsftpd's "x" with the focus in its list; null when it did not get there.
    CBrowseSplt* FtpWindow(peers::Peer* server) {
        CBrowseSplt* window = BrowseVerb(FtpUri(server, "/x"));
        CFileListView* list = List(window, 1);
        if (!list || !WaitFor([list] { return Lists(list, QStringLiteral("file.log")); }) ||
            !Focus(window, list))
            return nullptr;
        return window;
    }
    static bool Enabled(CBrowseSplt* window, int id) {
        return window->commands()->State(id).enabled;
    }
    // The dialogs of the commands answer with this text in their line and OK.
    static void AnswerLine(const QString& text) {
        SetHook(&BrowseCmdHooks::run_dialog, [text](QDialog& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>();
            if (!edit) return false;
            edit->setText(text);
            return true;
        });
    }
};

// The right button on the list shows the window's "&File" pop-up with the states of the
// selection it made.
TEST_F(BrowseCommands, RightButtonOnTheListShowsTheFilePopUp) {
    CBrowseSplt* window = LocalWindow(true);
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    ASSERT_TRUE(Select(list, QStringLiteral("one.txt")));
    const QPoint at = list->visualRect(list->currentIndex()).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    QMenu* shown = nullptr;
    ASSERT_TRUE(WaitFor([&shown] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(widget);
            if (menu && menu->isVisible() && menu->title() == QStringLiteral("&File")) shown = menu;
        }
        return shown != nullptr;
    }));
    bool delete_enabled = false;
    for (const QAction* action : shown->actions())
        if (action == window->command(kBcDelete)) delete_enabled = action->isEnabled();
    EXPECT_TRUE(delete_enabled);
    shown->close();
}

TEST_F(BrowseCommands, StatesFollowTheFocusTheSelectionAndTheSide) {
    CBrowseSplt* window = LocalWindow(true);
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);

    EXPECT_FALSE(Enabled(window, kBcDelete)) << "nothing selected";
    EXPECT_TRUE(Enabled(window, kBcRefresh));
    EXPECT_TRUE(Enabled(window, kBcSelectAll));
    ASSERT_TRUE(Select(list, QStringLiteral("..")));
    EXPECT_FALSE(Enabled(window, kBcProperties)) << "\"..\" alone is no selection";
    ASSERT_TRUE(Select(list, QStringLiteral("one.txt")));
    EXPECT_TRUE(Enabled(window, kBcDelete));
    EXPECT_TRUE(Enabled(window, kBcOpen));
    EXPECT_TRUE(Enabled(window, kBcProperties));
    EXPECT_TRUE(Enabled(window, kBcCopy));
    // A local side: no locks, no connection panes, no site map; a terminal.
    EXPECT_FALSE(Enabled(window, kBcLock));
    EXPECT_FALSE(Enabled(window, kBcLeftConnections));
    EXPECT_TRUE(Enabled(window, kBcTerminal));
    // The action of a command shows the state of the moment.
    EXPECT_TRUE(window->command(kBcDelete)->isEnabled());
    EXPECT_TRUE(window->command(kBcLeftList)->isChecked());

    // A text field of the window takes over the edit commands.
    auto* edit = new QLineEdit(window->status_bar());
    edit->show();
    ASSERT_TRUE(Focus(window, edit));
    EXPECT_FALSE(Enabled(window, kBcCut)) << "no text selected";
    EXPECT_FALSE(Enabled(window, kBcDelete)) << "no file pane";
    edit->setText(QStringLiteral("typed"));
    edit->setSelection(0, 2);
    EXPECT_TRUE(Enabled(window, kBcCut));
    EXPECT_TRUE(Enabled(window, kBcSelectAll));
    EXPECT_FALSE(Enabled(window, kBcExtPaste));
    ASSERT_TRUE(window->RunCommand(kBcSelectAll));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("typed"));
    EXPECT_FALSE(Enabled(window, kBcSelectAll)) << "all selected already";
    edit->setReadOnly(true);
    EXPECT_FALSE(Enabled(window, kBcCut));
    EXPECT_TRUE(Enabled(window, kBcCopy));
    EXPECT_FALSE(Enabled(window, kBcUndo));
}

TEST_F(BrowseCommands, SelectAllAndRevertSelectionLeaveReadOnlyEntries) {
    CBrowseSplt* window = LocalWindow(true);
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    ASSERT_TRUE(window->RunCommand(kBcSelectAll));
    const int rows = list->model()->rowCount();
    // Every row but "..".
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), rows - 1);
    EXPECT_FALSE(list->selectionModel()->isRowSelected(0, {}));
    list->selectionModel()->select(list->model()->index(1, 0),
                                   QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    ASSERT_TRUE(window->RunCommand(kBcRevertSelection));
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list->selectionModel()->selectedRows().front().row(), 1);
}

TEST_F(BrowseCommands, UnlockAsksOnlyWhenThereIsMoreThanOneLock) {
    qt_test::App();
    int asked = 0;
    SetHook(&BrowseCmdHooks::run_dialog, [&asked](QDialog& dialog) {
        ++asked;
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("ok"));
        if (!ok) return false;
        ok->click();
        return true;
    });
    const auto lock = [](const char16_t* token) {
        return KT_FileDavLock(KT_String(std::u16string_view(token)), KT_String(u"me"),
                              KT_String(u"exclusive"), KT_String(u"0"), KT_String());
    };
    KT_FileDataDav one(KT_String(u"one.txt"), false);
    one.add(lock(u"opaquelocktoken:a"));
    KT_FileDataDav same(KT_String(u"same.txt"), false);
    same.add(lock(u"opaquelocktoken:a"));
    KT_FileDataDav other(KT_String(u"other.txt"), false);
    other.add(lock(u"opaquelocktoken:b"));
    const KT_FileData plain(KT_String(u"plain.txt"), false);

    // One lock, also when two entries hold it: its token, without a dialog.
    auto tokens = ChooseUnlockTokens(nullptr, {&one, &same});
    ASSERT_TRUE(tokens.has_value());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(tokens->chosen, KT_String(u"opaquelocktoken:a"));
    EXPECT_EQ(tokens->all, KT_String(u"opaquelocktoken:a"));
    // No lock known: empty tokens, no dialog.
    tokens = ChooseUnlockTokens(nullptr, {&plain});
    ASSERT_TRUE(tokens.has_value());
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(tokens->all.empty());
    EXPECT_TRUE(tokens->chosen.empty());
    // Two locks: the dialog; "Remove all locks" chooses no token.
    tokens = ChooseUnlockTokens(nullptr, {&other, &one});
    ASSERT_TRUE(tokens.has_value());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(tokens->all, KT_String(u"opaquelocktoken:a\r\nopaquelocktoken:b"));
    EXPECT_TRUE(tokens->chosen.empty());
    // Cancel ends the command.
    SetHook(&BrowseCmdHooks::run_dialog, [](QDialog&) { return false; });
    EXPECT_FALSE(ChooseUnlockTokens(nullptr, {&other, &one}).has_value());
}

TEST_F(BrowseCommands, ChangeDirectoryReadsBackslashesAndSlashesAsTheSeparator) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    CBrowseSplt* window = FtpWindow(server);
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    // The work folder with backslashes, then "/x\a".
    QString typed = FtpPath("");
    typed.replace(QLatin1Char('/'), QLatin1Char('\\'));
    AnswerLine(typed + QStringLiteral("/x\\a"));
    ASSERT_TRUE(window->RunCommand(kBcChangeDirectory));
    CFileManData* data = window->Side(1)->data();
    EXPECT_TRUE(WaitFor([&] {
        return ToQString(data->PathText(data->GetPathScan())) == FtpPath("/x/a");
    })) << ToQString(data->PathText(data->GetPathScan())).toStdString();
    // Parent Directory goes back up.
    ASSERT_TRUE(WaitFor([list] { return !Lists(list, QStringLiteral("file.log")); }));
    ASSERT_TRUE(Focus(window, list));
    ASSERT_TRUE(window->RunCommand(kBcParentDirectory));
    EXPECT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("file.log")); }));
}

TEST_F(BrowseCommands, ModeMultiPartAndRawListingItemsChangeTheManager) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    CBrowseSplt* window = FtpWindow(server);
    ASSERT_NE(window, nullptr);
    const KT_FileManId id = window->Side(1)->data()->GetId();

    struct Row {
        int command;
        std::uint32_t mode;
    };
    for (const Row& row : {Row{kBcModeAscii, 2}, Row{kBcModeBinary, 3}, Row{kBcModeAuto, 1}}) {
        ASSERT_TRUE(window->RunCommand(row.command)) << row.command;
        EXPECT_EQ(tvx_->tmode(id), row.mode);
        EXPECT_TRUE(window->command(row.command)->isChecked()) << row.command;
    }
    const bool multi = tvx_->mfrag(id);
    ASSERT_TRUE(window->RunCommand(kBcMultiPart));
    EXPECT_EQ(tvx_->mfrag(id), !multi);
    EXPECT_EQ(window->command(kBcMultiPart)->isChecked(), !multi);
    ASSERT_TRUE(window->RunCommand(kBcMultiPart));
    EXPECT_EQ(tvx_->mfrag(id), multi);

    // Raw listings go to the side's protocol log, which the window shows: the switch turns both
    // ways.
    const bool raw = tvx_->raw_list(id);
    ASSERT_TRUE(window->RunCommand(kBcRawListings));
    EXPECT_EQ(tvx_->raw_list(id), !raw);
    ASSERT_TRUE(window->RunCommand(kBcRawListings));
    EXPECT_EQ(tvx_->raw_list(id), raw);
    EXPECT_FALSE(ApplyManagerCommand(*tvx_, KT_FileManId(), kBcModeAscii)) << "no manager";
}

TEST_F(BrowseCommands, CustomCommandAndDisconnectAllReachTheServer) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    const std::string file = peers::VsftpdPeers::get().setup().work + "/x/file.log";
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    CBrowseSplt* window = FtpWindow(server);
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);

    // Blanks alone send nothing; the command is trimmed.
    AnswerLine(QStringLiteral(" \t "));
    ASSERT_TRUE(window->RunCommand(kBcCustomCommand));
    AnswerLine(QStringLiteral("  SITE CHMOD 600 ") + FtpPath("/x/file.log") +
               QStringLiteral("\r\n"));
    ASSERT_TRUE(window->RunCommand(kBcCustomCommand));
    struct stat st {};
    EXPECT_TRUE(WaitFor([&] {
        return ::stat(file.c_str(), &st) == 0 && (st.st_mode & 0777) == 0600;
    })) << std::oct
        << (st.st_mode & 0777);

    CFileManData* data = window->Side(1)->data();
    const auto running = [data] {
        const KT_GrellInfoMan* info = data->GetGrellInfo();
        if (!info) return false;
        for (const auto& [id, record] : info->map_info())
            if (record && record->ctrl().running()) return true;
        return false;
    };
    ASSERT_TRUE(WaitFor(running));
    ASSERT_TRUE(Focus(window, list));
    ASSERT_TRUE(window->RunCommand(kBcDisconnectAll));
    EXPECT_TRUE(WaitFor([&] { return !running(); }));
}

TEST_F(BrowseCommands, PropertiesRenameMakesOneRenameRequestOnSshd) {
    peers::Peer* server = Sftp();
    if (!server) GTEST_SKIP() << "sshd did not start";
    const peers::SshdSetup& setup = Sshd().setup;
    std::ofstream(setup.work + "/y/old.log") << "old\n";
    setup.give(setup.work + "/y/old.log");
    CBrowseSplt* window = BrowseVerb("sftp://" + setup.user + ":" + setup.password + "@127.0.0.1:" +
                                     std::to_string(server->port()) + setup.work + "/y");
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("old.log")); }));
    ASSERT_TRUE(Focus(window, list));
    ASSERT_TRUE(Select(list, QStringLiteral("old.log")));
    QString shown_name;
    SetHook(&BrowseCmdHooks::run_properties, [&shown_name](CFileProp& sheet) {
        sheet.show();
        auto* name =
            sheet.main_page()->findChild<QLineEdit*>(QLatin1StringView(CFilePropBaseMain::kFile));
        if (!name) return false;
        shown_name = name->text();
        name->setText(QStringLiteral("new.log"));
        return sheet.PressOk();
    });
    ASSERT_TRUE(window->RunCommand(kBcProperties));
    EXPECT_EQ(shown_name, QStringLiteral("old.log"));
    EXPECT_TRUE(WaitFor([&] { return fs::exists(setup.work + "/y/new.log"); }));
    EXPECT_FALSE(fs::exists(setup.work + "/y/old.log"));
    EXPECT_TRUE(fs::exists(setup.work + "/y/sftp.log")) << "only the one entry is renamed";
}

TEST_F(BrowseCommands, BookmarksAreStoredWithTheDataSourceAndTakeTheSideBack) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    CBrowseSplt* window = FtpWindow(server);
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    CFileManData* data = window->Side(1)->data();
    // The dialog offers the folder's name and its path; OK takes them.
    QString offered;
    SetHook(&BrowseCmdHooks::run_dialog, [&offered](QDialog& dialog) {
        for (auto* edit : dialog.findChildren<QLineEdit*>()) offered += edit->text() + u'|';
        return true;
    });
    ASSERT_TRUE(window->RunCommand(kBcAddBookmark));
    EXPECT_EQ(offered, QStringLiteral("x|") + FtpPath("/x/") + u'|');
    const KT_BookmarkMan stored = data->GetBookmarks();
    ASSERT_EQ(stored.entries(), 1U);
    EXPECT_EQ(ToQString(stored.at(0).name()), QStringLiteral("x"));
    // The same name again is refused; the list stays.
    ASSERT_TRUE(window->RunCommand(kBcAddBookmark));
    EXPECT_EQ(data->GetBookmarks().entries(), 1U);

    ASSERT_TRUE(data->ChangeDir(ku("a"), true, true));
    ASSERT_TRUE(WaitFor([list] { return !Lists(list, QStringLiteral("file.log")); }));
    ASSERT_TRUE(Focus(window, list));
    window->commands()->RebuildBookmarks();
    QMenu* menu = window->findChild<QMenu*>(QStringLiteral("bookmarks"));
    ASSERT_NE(menu, nullptr);
    QAction* entry = nullptr;
    for (QAction* action : menu->actions())
        if (action->data().toInt() == kBcBookmarkFirst) entry = action;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("x"));
    entry->trigger();
    EXPECT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("file.log")); }));
}

TEST_F(BrowseCommands, TheTerminalStartsInTheSidesFolderWithoutAShell) {
    // A stand-in terminal that leaves a file where it was started.
    const std::string program = root_ + "/terminal";
    std::ofstream(program) << "#!/bin/sh\ntouch started\n";
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    const char* before = std::getenv("TERMINAL");
    const std::string kept = before ? before : "";
    ASSERT_EQ(::setenv("TERMINAL", program.c_str(), 1), 0);

    EXPECT_TRUE(OpenTerminal(root_ + "/local/sub"));
    EXPECT_TRUE(WaitFor([this] { return fs::exists(root_ + "/local/sub/started"); }, 10));

    CBrowseSplt* window = LocalWindow(true);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->RunCommand(kBcTerminal));
    EXPECT_TRUE(WaitFor([this] { return fs::exists(root_ + "/local/started"); }, 10));

    ASSERT_EQ(::setenv("TERMINAL", (root_ + "/missing terminal").c_str(), 1), 0);
    std::string error;
    EXPECT_FALSE(OpenTerminal(root_, &error));
    EXPECT_NE(error.find("missing terminal"), std::string::npos) << error;
    if (before)
        (void)::setenv("TERMINAL", kept.c_str(), 1);
    else
        (void)::unsetenv("TERMINAL");
}

TEST_F(BrowseCommands, TheDriveMenuListsMountedVolumesAndChangesTheLocalSide) {
    CBrowseSplt* window = LocalWindow(true);
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    QMenu menu;
    window->commands()->FillDriveMenu(menu, 1);
    QAction* root = nullptr;
    for (QAction* action : menu.actions()) {
        const int id = action->data().toInt();
        EXPECT_TRUE(id >= kBcDriveFirst && id <= kBcDriveLast) << id;
        if (action->text() == QStringLiteral("/") || action->text().endsWith(QStringLiteral("(/)")))
            root = action;
    }
    ASSERT_NE(root, nullptr) << "the root file system is mounted";
    // Chosen without a focused side nothing happens.
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    root->trigger();
    Pump(100);
    EXPECT_TRUE(Lists(list, QStringLiteral("one.txt")));
    ASSERT_TRUE(Focus(window, list));
    root->trigger();
    EXPECT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("etc")); }));
}

TEST_F(BrowseCommands, EveryShortcutOfTheWindowNamesOneCommand) {
    CBrowseSplt* window = LocalWindow();
    ASSERT_NE(window, nullptr);
    std::map<QString, int> owner;
    for (QAction* action : window->actions()) {
        for (const QKeySequence& keys : action->shortcuts()) {
            const QString text = keys.toString(QKeySequence::PortableText);
            const auto [at, fresh] = owner.emplace(text, action->data().toInt());
            EXPECT_TRUE(fresh) << text.toStdString() << " of " << at->second << " and "
                               << action->data().toInt();
        }
    }
    EXPECT_EQ(owner[QStringLiteral("F5")], kBcRefresh);
    EXPECT_EQ(owner[QStringLiteral("Ctrl+P")], kBcParentDirectory);
    EXPECT_EQ(owner[QStringLiteral("Ctrl+Alt+V")], kBcExtPaste);
    EXPECT_EQ(owner[QStringLiteral("Ctrl+F1")], kBcAbout);
    // The menu bar holds the data source's menu third.
    auto* bar = window->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(bar->actions().size(), 3);
    EXPECT_EQ(bar->actions()[2]->menu(), window->findChild<QMenu*>(QStringLiteral("dataSource")));
}

// The View menu's frame entries: Next and Prev. Pane walk the focus through the window's panes
// and wrap around, from the menu and from the keyboard; Always on Top switches the window's flag
// and its check mark.
TEST_F(BrowseCommands, NextAndPrevPaneMoveTheFocusAndAlwaysOnTopSwitchesTheFlag) {
    CBrowseSplt* window = LocalWindow(true);
    ASSERT_NE(window, nullptr);
    auto* bar = window->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QMenu* view = nullptr;
    for (QAction* item : bar->actions())
        if (item->menu() && item->text() == QStringLiteral("&View")) view = item->menu();
    ASSERT_NE(view, nullptr);
    for (const int id : {kBcAlwaysOnTop, kBcTransparency, kBcNextPane, kBcPrevPane}) {
        ASSERT_NE(window->command(id), nullptr) << id;
        EXPECT_TRUE(view->actions().contains(window->command(id))) << id;
    }

    // Three panes (tree, list, connections): with two, Next and Prev would land on the same one.
    window->TogglePane(1, BrowsePane::kConnections);
    const FileSplitter& panes = window->splitter();
    ASSERT_TRUE(WaitFor([&panes] { return panes.LeafCount() == 3; }, 5));
    const int leaves = panes.LeafCount();
    ASSERT_TRUE(Focus(window, List(window, 1)));
    const auto focused = [&panes] {
        int index = 0;
        return panes.GetFocusPane(&index) ? index : -1;
    };
    const auto lands = [this, &focused](int index) {
        return WaitFor([&focused, index] { return focused() == index; }, 5);
    };
    const int start = focused();
    ASSERT_GE(start, 0);
    EXPECT_TRUE(Enabled(window, kBcNextPane));
    ASSERT_TRUE(window->RunCommand(kBcNextPane));
    EXPECT_TRUE(lands((start + 1) % leaves));
    ASSERT_TRUE(window->RunCommand(kBcPrevPane));
    EXPECT_TRUE(lands(start));
    // Around the ends: back from the first pane to the last, on from the last to the first.
    ASSERT_TRUE(Focus(window, panes.GetPaneAt(0)));
    ASSERT_TRUE(window->RunCommand(kBcPrevPane));
    EXPECT_TRUE(lands(leaves - 1));
    ASSERT_TRUE(window->RunCommand(kBcNextPane));
    EXPECT_TRUE(lands(0));
    // The keys of the menu entries do the same.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(lands(1 % leaves));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(lands(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(lands(1 % leaves));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(lands(0));

    EXPECT_FALSE(window->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window->command(kBcAlwaysOnTop)->isChecked());
    ASSERT_TRUE(window->RunCommand(kBcAlwaysOnTop));
    EXPECT_TRUE(window->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->command(kBcAlwaysOnTop)->isChecked());
    EXPECT_TRUE(window->commands()->State(kBcAlwaysOnTop).checked);
    EXPECT_TRUE(window->window()->isVisible()) << "the window stays shown when its flag changes";
    ASSERT_TRUE(window->RunCommand(kBcAlwaysOnTop));
    EXPECT_FALSE(window->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window->command(kBcAlwaysOnTop)->isChecked());
    // Transparency shows its check while a mode is set.
    EXPECT_FALSE(window->commands()->State(kBcTransparency).checked);
    window->mode = TransparencyMode::Fixed;
    EXPECT_TRUE(window->commands()->State(kBcTransparency).checked);
    window->mode = TransparencyMode::Off;
}

TEST_F(BrowseCommands, LockAndUnlockOfOneLockReachTheWebDavServerWithoutAsking) {
    std::string why;
    const auto pki = peers::TestPki::make(why);
    ASSERT_TRUE(pki) << why;
    std::unique_ptr<peers::Peer> server =
        peers::Peer::start(peers::nginx_spec(*pki, peers::free_port()), why);
    if (!server) {
        if (peers::in_ci()) ADD_FAILURE() << why;
        GTEST_SKIP() << "nginx did not start: " << why;
    }
    std::ofstream(server->dir() + "/www/doc.txt") << "doc\n";
    peers::open_for_web_user(*server);
    int asked = 0;
    SetHook(&BrowseCmdHooks::run_dialog, [&asked](QDialog&) {
        ++asked;
        return false;
    });
    CBrowseSplt* window = BrowseVerb("http://127.0.0.1:" + std::to_string(server->port()) + "/");
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("doc.txt")); }));
    ASSERT_TRUE(Focus(window, list));
    ASSERT_TRUE(Select(list, QStringLiteral("doc.txt")));
    CFileManData* data = window->Side(1)->data();
    const auto locks = [data, list] {
        const KT_FileTreeItem* folder =
            data->GetTree()->find(dynamic_cast<CFileView*>(list)->GetTargetDir());
        const KT_FileTreeItem* item = folder ? folder->find(KT_String(u"doc.txt")) : nullptr;
        if (!item || item->fdc().type() != KT_FD_TYPE_DAV) return std::size_t{0};
        return static_cast<const KT_FileDataDav&>(item->fdc()).list().size();
    };
    ASSERT_TRUE(window->RunCommand(kBcLock));
    EXPECT_TRUE(WaitFor([&] { return locks() == 1; })) << locks();
    ASSERT_TRUE(Focus(window, list));
    ASSERT_TRUE(Select(list, QStringLiteral("doc.txt")));
    ASSERT_TRUE(window->RunCommand(kBcUnlock));
    EXPECT_TRUE(WaitFor([&] { return locks() == 0; })) << locks();
    EXPECT_EQ(asked, 0);
}

TEST_F(BrowseCommands, SetAsDefaultDirectoryStoresTheFolderAndMakesItHome) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    CBrowseSplt* window = FtpWindow(server);
    ASSERT_NE(window, nullptr);
    CFileManData* data = window->Side(1)->data();
    ASSERT_TRUE(window->RunCommand(kBcSetDefaultDirectory));
    const KT_DsTreeNode* node = tvx_->tree().find(KT_FileManId(data->GetId(), 0));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->params(), nullptr);
    EXPECT_EQ(ToQString(node->params()->path_def()), FtpPath("/x/"));
    EXPECT_EQ(ToQString(data->PathText(data->GetTree()->path_home())), FtpPath("/x"));
    // Home is where the side is: nothing to go to.
    EXPECT_FALSE(Enabled(window, kBcHomeDirectory));
}

TEST_F(BrowseCommands, WatchServerStatusQueuesTheRequestOfItsSheet) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    CBrowseSplt* window = FtpWindow(server);
    ASSERT_NE(window, nullptr);
    CFileManData* data = window->Side(1)->data();
    int sheets = 0;
    ClientServices::Replace(&ClientServices::request_sheet_runner, [&sheets](CTransPar&) {
        ++sheets;
        return false;
    });
    ASSERT_TRUE(window->RunCommand(kBcWatchServer));
    EXPECT_EQ(sheets, 1);
    Pump(100);
    EXPECT_EQ(data->GetRequestCount(), 0U) << "cancelled";
    ClientServices::Replace(&ClientServices::request_sheet_runner, [&sheets](CTransPar&) {
        ++sheets;
        return true;
    });
    ASSERT_TRUE(window->RunCommand(kBcWatchServer));
    ClientServices::Replace(&ClientServices::request_sheet_runner, nullptr);
    EXPECT_EQ(sheets, 2);
    EXPECT_TRUE(WaitFor([data] { return data->GetRequestCount() == 1; }));
}

TEST_F(BrowseCommands, TheFilterButtonAsksOnceThenSwitchesTheSidesFilter) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    CBrowseSplt* window = FtpWindow(server);
    ASSERT_NE(window, nullptr);
    KT_FileTree* tree = window->Side(1)->data()->GetTree();
    int asked = 0;
    bool offered_on = false;
    SetHook(&BrowseCmdHooks::run_dialog, [&](QDialog& dialog) {
        ++asked;
        auto* use = dialog.findChild<QCheckBox*>(QStringLiteral("use"));
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("types"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("ok"));
        if (!use || !types || !ok) return false;
        offered_on = use->isChecked();
        types->setEditText(QStringLiteral("*.log"));
        ok->click();
        return dialog.result() == QDialog::Accepted;
    });
    // No filter yet: the dialog opens with filtering on.
    ASSERT_TRUE(window->RunCommand(kBcFilter));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(offered_on);
    EXPECT_TRUE(tree->filter().ff_set());
    EXPECT_TRUE(tree->use_filter());
    EXPECT_TRUE(window->filter_notice_handled);
    EXPECT_TRUE(window->command(kBcFilter)->isChecked());
    // With a filter the button switches it, without asking.
    ASSERT_TRUE(window->RunCommand(kBcFilter));
    EXPECT_FALSE(tree->use_filter());
    EXPECT_FALSE(window->command(kBcFilter)->isChecked());
    ASSERT_TRUE(window->RunCommand(kBcFilter));
    EXPECT_TRUE(tree->use_filter());
    EXPECT_EQ(asked, 1);
    // Filter Parameters asks with the switch as it is.
    ASSERT_TRUE(window->RunCommand(kBcFilterParameters));
    EXPECT_EQ(asked, 2);
}

}  // namespace browse_cmds_test
