// The browse windows off screen over the real library: the BROWSE verb opens a window on vsftpd,
// sides list the current folder of the cached tree and enter folders, windows cascade and start
// over, layouts are kept per pair of data sources (damaged ones ignored, the place applied all
// the same), a window closed while a request uses its server only hides and goes when the
// server's last connection ends, the right side follows the left one, and names with control
// characters are shown inert.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QStyle>
#include <QThread>
#include <QToolBar>

#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_utf8.h"
#include "datasources/kt_ds_tree.h"
#include "engine/kt_file_man_common.h"
#include "facade/kt_tvx.h"
#include "net/kt_file_man_base.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "requests/kt_ds_params.h"
#include "requests/kt_tmp_file_man.h"
#include "shot_path.h"
#include "ssh/kt_ssh_key.h"
#include "ssh/kt_ssh_sess.h"
#include "sshd_peer.h"
#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/browse/ui/file_list_view.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/browse/ui/saved_browse_windows.h"
#include "transfer/client/panes/layout_blob.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/requests/cmd_host_gui.h"
#include "transfer/client/requests/ui/cmd_ui_dialogs.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "vsftpd_peer.h"

#include "browse_fixture.h"

namespace browse_window_test {

// ---- browsing

TEST_F(BrowseWindow, BrowseVerbOpensAWindowOnTheServerThatListsAndEntersFolders) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    CBrowseSplt* window = BrowseVerb(FtpUri(server, "/x"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(SideKindOfDs(window->left_id()), SideKind::kFtp);
    CFileListView* list = List(window, 1);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("file.log")); }))
        << "listed: " << Shown(list).size();
    EXPECT_TRUE(Lists(list, QStringLiteral("a")));
    EXPECT_EQ(Shown(list).front(), QStringLiteral(".."));
    // The caption names the data source's manager instance, and so does the title.
    EXPECT_TRUE(WaitFor([window] { return window->windowTitle().contains(QLatin1Char('#')); }));
    // Entering "a" lists it; ".." goes back.
    list->EnterRow(list->RowOf(QStringLiteral("a")));
    ASSERT_TRUE(WaitFor([list] {
        return !Lists(list, QStringLiteral("file.log")) && Lists(list, QStringLiteral(".."));
    }));
    EXPECT_EQ(ToQString(list->GetFileManData()->PathText(list->shown_path())), FtpPath("/x/a"));
    list->EnterRow(0);
    EXPECT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("file.log")); }));
}

TEST_F(BrowseWindow, BrowseVerbOpensAWindowOnAnSftpServer) {
    peers::Peer* server = Sftp();
    if (!server) GTEST_SKIP() << "sshd did not start";
    const peers::SshdSetup& setup = Sshd().setup;
    CBrowseSplt* window = BrowseVerb("sftp://" + setup.user + ":" + setup.password + "@127.0.0.1:" +
                                     std::to_string(server->port()) + setup.work + "/y");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SideKindOfDs(window->left_id()), SideKind::kSftp);
    CFileListView* list = List(window, 1);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("sftp.log")); }));
    EXPECT_TRUE(window->Side(1)->data()->HasLoginState());
    window->close();
    EXPECT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 10));
}

TEST_F(BrowseWindow, LocalSideListsTheFolderWithInertNames) {
    std::ofstream(root_ + "/local/bad\x1bname.txt") << "x";
    CBrowseSplt* window = OpenBrowseWindow(*tvx_, Local(), ku(root_ + "/local"), KT_String());
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    ASSERT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("one.txt")); }));
    EXPECT_TRUE(Lists(list, QStringLiteral("sub")));
    EXPECT_TRUE(Lists(list, QStringLiteral("bad\u241Bname.txt")));
    for (const QString& name : Shown(list))
        for (const QChar c : name) EXPECT_GE(c.unicode(), 0x20) << name.toStdString();
    // "." stays; ".." climbs, never above the root.
    CFileManData* side_data = window->Side(1)->data();
    const KT_PathDef start = side_data->GetPathCurr();
    EXPECT_TRUE(side_data->ChangeDir(ku("."), true, true));
    EXPECT_TRUE(side_data->GetPathCurr() == start);
    for (unsigned i = 0; i < start.entries() + 2; ++i)
        EXPECT_TRUE(side_data->ChangeDir(ku(".."), true, true)) << i;
    EXPECT_EQ(side_data->GetPathCurr().entries(), 1U);
    ASSERT_TRUE(side_data->SetPath(start, true, true));
    ASSERT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("one.txt")); }));
    // One side: no "Right Pane" menu.
    EXPECT_EQ(window->findChild<QMenu*>(QStringLiteral("rightPane")), nullptr);
    EXPECT_NE(window->findChild<QMenu*>(QStringLiteral("leftPane")), nullptr);
    // An error of priority 1 goes to the status bar, in place of a box.
    CFileManData* data = window->Side(1)->data();
    data->GetInformer()->send(new KT_MsgErrNtf(1, ku("Listing failed.")));
    EXPECT_TRUE(
        WaitFor([window] { return window->StatusText() == QStringLiteral("Listing failed."); }, 5));
    // A caption with control characters reaches the title inert.
    data->GetInformer()->send(
        new KT_MsgManNtf(data->GetId(), static_cast<KT_MAN_NTF>(2), ku("srv\x1b[2J\x07")));
    ASSERT_TRUE(WaitFor([window] { return window->windowTitle().startsWith(u"srv"); }));
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("srv\u241B[2J\u2407 #")))
        << window->windowTitle().toStdString();
}

// ---- cascade and closing

TEST_F(BrowseWindow, WindowsCascadeByTheCaptionAndStartOverAfterTheLast) {
    const auto open = [this] {
        auto window = std::make_unique<CBrowseSplt>(*tvx_, LocalId(), 0x0003, KT_String(),
                                                    KT_String(), KT_FileManId());
        EXPECT_TRUE(window->CreateFrame(false));
        return window;
    };
    const int caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    auto first = open();
    // Its side has exactly the tree and the list of its byte.
    EXPECT_TRUE(CBrowseFrm::HasPanes(1, first->Side(1), 0x03));
    EXPECT_FALSE(CBrowseFrm::HasPanes(1, first->Side(1), 0x01));
    EXPECT_FALSE(CBrowseFrm::HasPanes(1, first->Side(1), 0x0B));
    auto second = open();
    EXPECT_EQ(second->pos() - first->pos(), QPoint(caption, caption));
    EXPECT_EQ(CBrowseSplt::Count(), 2);
    const QPoint start = first->pos();
    first.reset();
    auto third = open();
    EXPECT_EQ(third->pos() - start, QPoint(2 * caption, 2 * caption));
    second.reset();
    third.reset();
    EXPECT_EQ(CBrowseSplt::Count(), 0);
    EXPECT_EQ(open()->pos(), start);
}

TEST_F(BrowseWindow, ClosingAnUnusedWindowDestroysIt) {
    CBrowseSplt* window = OpenBrowseWindow(*tvx_, Local(), ku(root_ + "/local"), KT_String());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetLeftManId().impl() != 0, true);
    EXPECT_EQ(window->Side(1)->data()->GetLockCount(), 1U);
    window->close();
    EXPECT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 5));
}

TEST_F(BrowseWindow, ClosingWithARunningRequestOnlyHidesUntilTheLastConnectionEnds) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
    {
        std::ofstream big(setup.work + "/x/big.bin", std::ios::binary);
        const std::string block(1 << 20, 'b');
        for (int i = 0; i < 64; ++i) big << block;
    }
    EXPECT_EQ(::chown((setup.work + "/x/big.bin").c_str(), setup.uid, setup.gid), 0);
    CBrowseSplt* window = BrowseVerb(FtpUri(server, "/x"));
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    ASSERT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("big.bin")); }));
    CFileManData* data = window->Side(1)->data();
    const KT_FileManId ftp = data->GetId();
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(ku("big.bin")));
    KT_PathDef dst;
    ASSERT_TRUE(KT_PathMan().split_path(ku(root_ + "/in"), dst));
    const KT_FileReqTransParamsCp params = KT_DsParams::params_cp(tvx_->tree(), ftp, LocalId());
    ASSERT_NE(
        tvx_->copy(ftp, LocalId(), list->shown_path(), dst, names, params, false, false, false),
        0U);
    ASSERT_GT(data->GetRequestCount(), 0U);
    EXPECT_EQ(data->GetLockCount(), 1U) << "the window is the only other user";
    window->close();
    // Hidden, not gone: the request holds the server.
    ASSERT_EQ(CBrowseSplt::Count(), 1);
    EXPECT_TRUE(window->isHidden());
    // The library sees the manager's window hidden (from any thread).
    const KT_Informer* informer = tvx_->man_informer(ftp);
    ASSERT_NE(informer, nullptr);
    EXPECT_FALSE(informer->visible());
    // Opening the running manager from the data-source tree shows the same window again.
    KT_DsTreeNode* running = tvx_->tree().find(ftp);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(OpenBrowseWindow(*tvx_, running, KT_String(), KT_String()), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(informer->visible());
    EXPECT_EQ(CBrowseSplt::Count(), 1);
    window->close();
    ASSERT_EQ(CBrowseSplt::Count(), 1);
    EXPECT_TRUE(window->isHidden());
    // Once the library finds the server unused its connection ends, and the window goes.
    const std::string copied = root_ + "/in/big.bin";
    EXPECT_TRUE(WaitFor(
        [&copied] {
            std::error_code ec;
            return CBrowseSplt::Count() == 0 && fs::file_size(copied, ec) == 64U << 20;
        },
        90));
}

// ---- layouts

TEST_F(BrowseWindow, LayoutsAreKeptPerPairOfDataSources) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    CBrowseSplt* ftp_window = BrowseVerb(FtpUri(server, "/x"));
    ASSERT_NE(ftp_window, nullptr);
    const KT_FileManId b(ftp_window->left_id(), 0);
    const KT_FileManId a = LocalId();
    ftp_window->close();
    ASSERT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 10));
    for (const auto& [left, right] :
         {std::pair{a, KT_FileManId()}, std::pair{a, b}, std::pair{b, a}}) {
        auto* window = new CBrowseSplt(*tvx_, left, 0x0303, KT_String(), KT_String(), right);
        ASSERT_TRUE(window->CreateFrame(true));
        window->close();
        ASSERT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 10));
    }
    // 0x8102: side 1 with its list only, side 2 with its tree only, side 2 on the left.
    {
        CBrowseSplt swapped(*tvx_, a, 0x8102, KT_String(), KT_String(), b);
        ASSERT_TRUE(swapped.CreateFrame(false));
        EXPECT_EQ(swapped.LeftShownSide(), 2);
        EXPECT_TRUE(CBrowseFrm::HasPanes(1, swapped.Side(1), 0x02));
        EXPECT_TRUE(CBrowseFrm::HasPanes(2, swapped.Side(2), 0x01));
        EXPECT_TRUE(swapped.Side(1)->data()->files_in_tree() == false);
        EXPECT_TRUE(swapped.Side(2)->data()->files_in_tree()) << "no list: the tree shows files";
    }
    ASSERT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 10));
    const auto keys = Registry::subkeys(Hive::CurrentUser, kBrowseLayoutRoot);
    // A alone, A with B, B with A (also the BROWSE window: B opens with the local computer).
    EXPECT_EQ(keys.size(), 3U);
    for (const KT_String& key :
         {BrowseLayoutKey(a, KT_FileManId()), BrowseLayoutKey(a, b), BrowseLayoutKey(b, a)})
        EXPECT_TRUE(Registry::key_exists(Hive::CurrentUser, BrowseLayoutRegKey(key)))
            << BrowseLayoutRegKey(key);
}

TEST_F(BrowseWindow, BrowseSaveTwoAppliesPanesButNotTransparency) {
    const auto open = [this] {
        auto* window = new CBrowseSplt(*tvx_, LocalId(), 0x0003, ku(root_ + "/local"), KT_String(),
                                       KT_FileManId());
        EXPECT_TRUE(window->CreateFrame(true));
        return window;
    };
    CBrowseSplt* window = open();
    window->tool_bar()->hide();
    window->mode = TransparencyMode::Fixed;
    window->min_opacity = 100;
    auto* tree_frame = qobject_cast<CFileTreeFrm*>(
        window->Side(1)->splitter().FindPaneOfClass(browse_panes::kTreeFrame, nullptr, true));
    ASSERT_NE(tree_frame, nullptr);
    ASSERT_EQ(tree_frame->splitter().count(), 2);
    tree_frame->splitter().setSizes({150, 300});
    const int tree_width = tree_frame->splitter().sizes().front();
    window->close();
    ASSERT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 10));

    ASSERT_TRUE(Registry::write(Hive::CurrentUser, CDlgAppInfo::kUiKey, "BrowseSave",
                                platform::RegValue::dword(2)));
    window = open();
    EXPECT_TRUE(window->tool_bar()->isHidden());
    EXPECT_EQ(window->mode, TransparencyMode::Off);
    tree_frame = qobject_cast<CFileTreeFrm*>(
        window->Side(1)->splitter().FindPaneOfClass(browse_panes::kTreeFrame, nullptr, true));
    EXPECT_EQ(tree_frame->splitter().sizes().front(), tree_width);
    delete window;

    ASSERT_TRUE(Registry::write(Hive::CurrentUser, CDlgAppInfo::kUiKey, "BrowseSave",
                                platform::RegValue::dword(1)));
    window = open();
    EXPECT_EQ(window->mode, TransparencyMode::Fixed);
    EXPECT_EQ(window->min_opacity, 100);
    delete window;

    // With 0 nothing is read or written.
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, CDlgAppInfo::kUiKey, "BrowseSave",
                                platform::RegValue::dword(0)));
    (void)Registry::delete_key(Hive::CurrentUser, kBrowseLayoutRoot);
    window = open();
    EXPECT_FALSE(window->tool_bar()->isHidden());
    window->close();
    ASSERT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 10));
    EXPECT_TRUE(Registry::subkeys(Hive::CurrentUser, kBrowseLayoutRoot).empty());
}

TEST_F(BrowseWindow, DamagedLayoutsAreIgnoredButThePlaceApplies) {
    const std::string key = BrowseLayoutRegKey(BrowseLayoutKey(LocalId(), KT_FileManId()));
    LayoutBlob hidden;
    hidden.toolbar_visible = false;
    const auto good = WriteLayoutBlob(hidden);
    ASSERT_TRUE(good.has_value());
    std::string wrong_tag = *good;
    const auto at = wrong_tag.find('V');
    ASSERT_NE(at, std::string::npos);
    wrong_tag[at] = 'W';  // "TWX:2.6"
    std::string too_long = *good;
    too_long.resize(kLayoutBlobCap + 1, '\0');
    struct Row {
        const char* what;
        std::string blob;
        bool applied;
    };
    const Row rows[] = {
        {"good", *good, true}, {"wrong tag", wrong_tag, false}, {"over 32 KiB", too_long, false}};
    for (const Row& row : rows) {
        const int values[] = {40, 50, 640, 450};
        const char* names[] = {"X1", "Y1", "X2", "Y2"};
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(Registry::write(Hive::CurrentUser, key, names[i],
                                        platform::RegValue::dword(values[i])));
        ASSERT_TRUE(
            Registry::write(Hive::CurrentUser, key, "", platform::RegValue::binary(row.blob)));
        CBrowseSplt window(*tvx_, LocalId(), 0x0003, KT_String(), KT_String(), KT_FileManId());
        ASSERT_TRUE(window.CreateFrame(false));
        EXPECT_EQ(window.tool_bar()->isHidden(), row.applied) << row.what;
        EXPECT_EQ(window.geometry(), QRect(40, 50, 600, 400)) << row.what;
    }
}

// ---- saved windows

TEST_F(BrowseWindow, SavedWindowsComeBackHiddenWhileTheirManagersAreUsed) {
    CBrowseSplt* open = OpenBrowseWindow(*tvx_, Local(), ku(root_ + "/local"), KT_String());
    ASSERT_NE(open, nullptr);
    const KT_FileManId used = open->GetLeftManId();
    ASSERT_TRUE(used.valid_man());
    BrWndMan saved;
    ASSERT_TRUE(saved.SaveOpenWindows());
    ASSERT_EQ(saved.list().size(), 1U);
    EXPECT_TRUE(saved.list()[0].left == used);
    EXPECT_FALSE(saved.list()[0].right.valid());
    EXPECT_EQ(saved.list()[0].layout, open->layout_word());
    // A window of a manager nobody uses any more is not recreated.
    const KT_FileManId gone(KT_DsId(2, ku("FTP|gone"), ku("h"), ku("u")), 7);
    const auto bytes =
        WriteSavedWindows({{.left = gone, .right = KT_FileManId(), .layout = 3}, saved.list()[0]});
    ASSERT_TRUE(bytes.has_value());
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, kSavedWindowsKey, kSavedWindowsValue,
                                platform::RegValue::binary(*bytes)));
    BrWndMan restore;
    EXPECT_TRUE(restore.Restore(*tvx_, nullptr));
    ASSERT_EQ(CBrowseSplt::Count(), 2);
    CBrowseSplt* back = CBrowseSplt::Windows().back();
    EXPECT_TRUE(back->isHidden());
    EXPECT_TRUE(back->GetLeftManId() == used);
    // A value of another type restores nothing and says so.
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, kSavedWindowsKey, kSavedWindowsValue,
                                platform::RegValue::dword(1)));
    EXPECT_FALSE(BrWndMan().Restore(*tvx_, nullptr));
    EXPECT_EQ(CBrowseSplt::Count(), 2);
}

// ---- two sides

TEST_F(BrowseWindow, TheRightSideFollowsTheLeftOneAndTheWindowIsPictured) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    CBrowseSplt* ftp_window = BrowseVerb(FtpUri(server, "/x"));
    ASSERT_NE(ftp_window, nullptr);
    const KT_FileManId ftp(ftp_window->left_id(), 0);
    ftp_window->close();
    ASSERT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 10));

    auto* window =
        new CBrowseSplt(*tvx_, LocalId(), 0x0303, ku(root_ + "/local/r"), KT_String(), ftp);
    ASSERT_TRUE(window->CreateFrame(true));
    ASSERT_TRUE(window->HasTwoSides());
    window->resize(1200, 520);
    CFileListView* left = List(window, 1);
    CFileListView* right = List(window, 2);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(WaitFor([left] { return Lists(left, QStringLiteral("a")); }));
    // The right side starts in the server's work folder; it goes to x.
    ASSERT_TRUE(WaitFor([right] { return Lists(right, QStringLiteral("x")); }));
    ASSERT_TRUE(right->GetFileManData()->SetPathText(ku(FtpPath("/x").toStdString()), true, false));
    ASSERT_TRUE(WaitFor([right] { return Lists(right, QStringLiteral("file.log")); }));
    ASSERT_TRUE(WaitFor([window] { return window->windowTitle().count(QLatin1Char('#')) == 2; }))
        << window->windowTitle().toStdString();

    const QString path = QStringLiteral("tarvex-browse.png");
    if (const QString file = shot_path::ShotPath("tarvex-browse.png"); !file.isEmpty()) {
        QApplication::processEvents();
        EXPECT_TRUE(window->grab().save(file)) << path.toStdString();
    }

    CFileManData* right_data = window->Side(2)->data();
    // Without the switch the right side stays.
    CFileManData* left_data = window->Side(1)->data();
    ASSERT_TRUE(left_data->ChangeDir(ku("a"), true, true));
    Pump(200);
    EXPECT_EQ(ToQString(right_data->PathText(right_data->GetPathScan())), FtpPath("/x"));
    ASSERT_TRUE(left_data->ChangeDir(ku(".."), true, true));
    // With it, /r -> /r/a moves the other side from /x to /x/a, and back.
    window->SetSyncBrowsing(true);
    ASSERT_TRUE(window->sync_browsing());
    ASSERT_TRUE(left_data->ChangeDir(ku("a"), true, true));
    EXPECT_TRUE(WaitFor([right] { return !Lists(right, QStringLiteral("file.log")); }));
    EXPECT_EQ(ToQString(right_data->PathText(right_data->GetPathScan())), FtpPath("/x/a"));
    ASSERT_TRUE(left_data->ChangeDir(ku(".."), true, true));
    EXPECT_TRUE(WaitFor([right] { return Lists(right, QStringLiteral("file.log")); }));
    EXPECT_EQ(ToQString(right_data->PathText(right_data->GetPathScan())), FtpPath("/x"));

    // The right side's selection: its path goes to the clipboard, and the transfer bar copies
    // it into the left side's folder.
    window->activateWindow();
    right->setFocus();
    ASSERT_TRUE(WaitFor([right] { return right->hasFocus(); }, 5));
    EXPECT_EQ(window->CurrentPathText(), FtpPath("/x/"));
    EXPECT_FALSE(window->CanTransfer(window->Side(2), window->Side(1))) << "nothing selected";
    const int log = right->RowOf(QStringLiteral("file.log"));
    ASSERT_GE(log, 0);
    right->selectionModel()->select(right->model()->index(log, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->CopyCurrentPath();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), FtpPath("/x/file.log"));
    ASSERT_TRUE(window->CanTransfer(window->Side(2), window->Side(1)));
    window->command(CBrowseSplt::kCmdTransferToLeft)->trigger();
    const std::string copied = root_ + "/local/r/file.log";
    EXPECT_TRUE(WaitFor([&copied] { return fs::exists(copied) && fs::file_size(copied) == 9; }));
    // Refresh of the focused side lists its folder again.
    left->setFocus();
    ASSERT_TRUE(WaitFor([left] { return left->hasFocus(); }, 5));
    window->command(CBrowseSplt::kCmdRefresh)->trigger();
    EXPECT_TRUE(WaitFor([left] { return Lists(left, QStringLiteral("file.log")); }));
}

}  // namespace browse_window_test
