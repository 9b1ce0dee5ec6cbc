// The browse windows off screen over the real library: the BROWSE verb opens a window on vsftpd,
// sides list the current folder of the cached tree and enter folders, windows cascade and start
// over, layouts are kept per pair of data sources (damaged ones ignored, the place applied all
// the same), a window closed while a request uses its server only hides and goes once the
// request has ended and the server's connections are idle, a closed window that nothing else
// uses ends its server's connections, the right side follows the left one, names with control
// characters are shown inert, and selections go through the clipboard and drag and drop between
// windows and to and from the desktop's file managers (other programs' data refused with a
// message).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QStringList>
#include <QStyle>
#include <QThread>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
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

#include "core/kt_err_handler.h"
#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_utf8.h"
#include "engine/kt_file_man_common.h"
#include "facade/kt_tvx.h"
#include "model/kt_ds_tree.h"
#include "net/kt_file_man_base.h"
#include "net/kt_session.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "requests/kt_ds_params.h"
#include "requests/kt_tmp_file_man.h"
#include "shot_path.h"
#include "ssh/kt_ssh_key.h"
#include "ssh/kt_ssh_sess.h"
#include "sshd_peer.h"
#include "tests/analyser/widgets/window_rules.h"
#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/browse/clip_rules.h"
#include "transfer/client/browse/ui/browse_clip.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/browse/ui/file_list_view.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/browse/ui/saved_browse_windows.h"
#include "transfer/client/cmd/cmd_host_gui.h"
#include "transfer/client/cmd/ui/cmd_ui_dialogs.h"
#include "transfer/client/panes/layout_blob.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/reqparams/ui/request_sheets.h"
#include "transfer/client/reqparams/ui/trans_par.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "vsftpd_peer.h"

#include "browse_fixture.h"
#include "transfer/client/browse/ui/browse_cmds.h"
#include "transfer/client/shell/ui/client_services.h"

namespace browse_window_test {

// ---- browsing

TEST_F(BrowseWindow, BrowseVerbOpensAWindowOnTheServerThatListsAndEntersFolders) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    CBrowseSplt* window = BrowseVerb(FtpUri(server, "/x"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(SideType(window->left_id()), KT_DS_NODE_FTP);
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
    EXPECT_EQ(SideType(window->left_id()), KT_DS_NODE_SFTP);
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

// ---- clipboard and drag and drop

// Selects the rows of the named entries of a pane (and only those).
void SelectRows(CFileListView* view, const std::vector<QString>& names) {
    view->clearSelection();
    const auto rows = view->ShownNames();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (std::find(names.begin(), names.end(), rows[i]) == names.end()) continue;
        view->selectionModel()->select(view->model()->index(static_cast<int>(i), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Puts data of other programs on the clipboard.
void SetClipboard(const std::vector<std::pair<QString, QByteArray>>& forms) {
    auto mime = std::make_unique<QMimeData>();
    for (const auto& [format, bytes] : forms) mime->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(mime.release());
}

const QString kOwnClip = QStringLiteral("application/x-tarvex-browse-clipboard");

class ClipWindows : public BrowseWindow {
protected:
    // The list of a new window on a folder below the test's root, once it lists `entry` (or,
    // without one, once it knows its folder); null when it does not.
    CFileListView* LocalList(const std::string& dir, const QString& entry = {}) {
        CFileListView* list =
            List(OpenBrowseWindow(*tvx_, Local(), ku(root_ + dir), KT_String()), 1);
        const bool shown =
            list && WaitFor([list, &entry] {
                return entry.isEmpty() ? !list->shown_path().empty() : Lists(list, entry);
            });
        return shown ? list : nullptr;
    }
    // The lists of a window on "local" and of one on the empty "in"; null when either failed.
    std::pair<CFileListView*, CFileListView*> LocalToIn() {
        CFileListView* source = LocalList("/local", QStringLiteral("one.txt"));
        CFileListView* target = LocalList("/in");
        return {source, target};
    }
};

TEST_F(ClipWindows, CutInOneWindowAndPasteInAnotherMovesTheFile) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
    const std::string from_file = setup.work + "/x/cut.log";
    const std::string to_file = setup.work + "/x/a/cut.log";
    fs::remove(to_file);
    std::ofstream(from_file) << "cut\n";
    EXPECT_EQ(::chown(from_file.c_str(), setup.uid, setup.gid), 0);
    CBrowseSplt* from = BrowseVerb(FtpUri(server, "/x"));
    ASSERT_NE(from, nullptr);
    CFileListView* source = List(from, 1);
    ASSERT_TRUE(WaitFor([source] { return Lists(source, QStringLiteral("cut.log")); }));
    CBrowseSplt* to = OpenBrowseWindow(*tvx_, tvx_->tree().find(from->left_id()),
                                       ku(setup.work + "/x/a"), KT_String());
    ASSERT_NE(to, nullptr);
    ASSERT_NE(to, from);
    CFileListView* target = List(to, 1);
    ASSERT_TRUE(WaitFor([target] { return Lists(target, QStringLiteral("..")); }));
    SelectRows(source, {QStringLiteral("cut.log")});
    source->ClipCopy(true, false);
    EXPECT_TRUE(BrowseClip::CanPaste(*target));
    EXPECT_FALSE(BrowseClip::CanPaste(*source));
    // The window goes; the clipboard keeps the selection.
    from->close();
    ASSERT_TRUE(BrowseClip::Paste(*target, false));
    EXPECT_TRUE(WaitFor([&] { return fs::exists(to_file) && !fs::exists(from_file); }))
        << "arrived: " << fs::exists(to_file);
    fs::remove(to_file);
    fs::remove(from_file);
}

TEST_F(ClipWindows, CopyInOneWindowAndPasteInAnotherCopiesTheFile) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    const std::string work = peers::VsftpdPeers::get().setup().work;
    CBrowseSplt* from = BrowseVerb(FtpUri(server, "/x"));
    ASSERT_NE(from, nullptr);
    CFileListView* source = List(from, 1);
    ASSERT_TRUE(WaitFor([source] { return Lists(source, QStringLiteral("file.log")); }));
    CFileListView* target = LocalList("/in");
    ASSERT_NE(target, nullptr);
    SelectRows(source, {QStringLiteral("file.log")});
    source->ClipCopy(false, false);
    // A remote selection offers the desktop nothing: no file URIs, no cut mark.
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offered, nullptr);
    EXPECT_TRUE(offered->hasFormat(kOwnClip));
    EXPECT_FALSE(offered->hasFormat(QStringLiteral("text/uri-list")));
    EXPECT_FALSE(offered->hasFormat(QStringLiteral("x-special/gnome-copied-files")));
    EXPECT_FALSE(Lists(target, QStringLiteral("file.log")));
    target->ClipPaste(false);
    const std::string copied = root_ + "/in/file.log";
    ASSERT_TRUE(WaitFor([&copied] { return fs::exists(copied) && fs::file_size(copied) == 9; }));
    // The side the copy wrote into shows what arrived, without Refresh.
    EXPECT_TRUE(WaitFor([target] { return Lists(target, QStringLiteral("file.log")); }));
    EXPECT_TRUE(fs::exists(work + "/x/file.log"));
    std::ifstream in(copied);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "log line");
}

// A drag of a server's entries offers a desktop file manager their URLs (the login name, never the
// password; a folder ends in "/"), as a URI list and as text; a drop inside the program still takes
// the record and copies.
TEST_F(ClipWindows, ARemoteDragOffersTheServerUrlsWithoutThePassword) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
    CBrowseSplt* window = BrowseVerb(FtpUri(server, "/x"));
    ASSERT_NE(window, nullptr);
    CFileListView* source = List(window, 1);
    ASSERT_TRUE(WaitFor([source] { return Lists(source, QStringLiteral("file.log")); }));
    SelectRows(source, {QStringLiteral("file.log"), QStringLiteral("a")});
    const std::unique_ptr<QMimeData> drag(BrowseClip::MimeForDrag(*source));
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->hasFormat(QStringLiteral("application/x-tarvex-browse-dragdrop")));
    const std::string base =
        "ftp://" + setup.user + "@127.0.0.1:" + std::to_string(server->port()) + setup.work + "/x/";
    const QString file = QString::fromStdString(base + "file.log");
    const QString folder = QString::fromStdString(base + "a/");
    QList<QUrl> urls = drag->urls();
    std::sort(urls.begin(), urls.end(),
              [](const QUrl& l, const QUrl& r) { return l.toString() < r.toString(); });
    EXPECT_EQ(urls, (QList<QUrl>{QUrl(folder), QUrl(file)}));
    QStringList lines = drag->text().split(QLatin1Char('\n'));
    lines.sort();
    EXPECT_EQ(lines, (QStringList{folder, file}));
    const QByteArray password = QByteArray::fromStdString(setup.password);
    for (const QString& format : drag->formats())
        EXPECT_FALSE(drag->data(format).contains(password)) << format.toStdString();
    EXPECT_FALSE(drag->hasFormat(QStringLiteral("x-special/gnome-copied-files")));

    // Dropped on a local folder of the program: the record, a copy from the server.
    SelectRows(source, {QStringLiteral("file.log")});
    const std::unique_ptr<QMimeData> one(BrowseClip::MimeForDrag(*source));
    ASSERT_NE(one, nullptr);
    CFileListView* target = LocalList("/in");
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(BrowseClip::Drop(*target, one.get(), Qt::CopyAction));
    EXPECT_TRUE(WaitFor([this] { return fs::exists(root_ + "/in/file.log"); }));
    EXPECT_TRUE(fs::exists(setup.work + "/x/file.log"));
}

TEST_F(ClipWindows, LocalCopyOffersTheDesktopItsFilesAndMark) {
    CFileListView* list = LocalList("/local", QStringLiteral("one.txt"));
    ASSERT_NE(list, nullptr);
    SelectRows(list, {QStringLiteral("one.txt"), QStringLiteral("sub")});
    ASSERT_TRUE(BrowseClip::Copy(*list, true, false));
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offered, nullptr);
    const QString dir = QUrl::fromLocalFile(QString::fromStdString(root_ + "/local")).toString();
    // In selection order: the folder's row comes first.
    EXPECT_EQ(offered->urls(), (QList<QUrl>{QUrl(dir + QStringLiteral("/sub")),
                                            QUrl(dir + QStringLiteral("/one.txt"))}));
    EXPECT_EQ(QString::fromUtf8(offered->data(QStringLiteral("x-special/gnome-copied-files"))),
              QStringLiteral("cut\n") + dir + QStringLiteral("/sub\n") + dir +
                  QStringLiteral("/one.txt"));
    EXPECT_EQ(offered->data(QStringLiteral("application/x-kde-cutselection")), QByteArray("1"));
    // Nothing selected: the clipboard stays as it was.
    list->clearSelection();
    EXPECT_FALSE(BrowseClip::Copy(*list, false, false));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(
                  QStringLiteral("application/x-kde-cutselection")),
              QByteArray("1"));
}

TEST_F(ClipWindows, UriListFromAFileManagerPastesAsALocalCopy) {
    CFileListView* list = LocalList("/in");
    ASSERT_NE(list, nullptr);
    std::ofstream(root_ + "/local/two words.txt") << "22";
    const QByteArray one =
        QUrl::fromLocalFile(QString::fromStdString(root_ + "/local/one.txt")).toEncoded();
    const QByteArray two =
        QUrl::fromLocalFile(QString::fromStdString(root_ + "/local/two words.txt")).toEncoded();
    // A file manager's cut: still a copy, the files stay where they are.
    SetClipboard({{QStringLiteral("text/uri-list"), one + "\r\n" + two + "\r\n"},
                  {QStringLiteral("x-special/gnome-copied-files"), "cut\n" + one + "\n" + two}});
    ASSERT_TRUE(BrowseClip::Paste(*list, false));
    EXPECT_TRUE(WaitFor([this] {
        return fs::exists(root_ + "/in/one.txt") && fs::exists(root_ + "/in/two words.txt");
    }));
    EXPECT_TRUE(fs::exists(root_ + "/local/one.txt"));
    EXPECT_TRUE(fs::exists(root_ + "/local/two words.txt"));
}

TEST_F(ClipWindows, PartialRecordIsRefusedAndNothingIsRequested) {
    const auto [source, target] = LocalToIn();
    ASSERT_TRUE(source && target);
    SelectRows(source, {QStringLiteral("one.txt")});
    ASSERT_TRUE(BrowseClip::Copy(*source, false, false));
    const QByteArray whole = QGuiApplication::clipboard()->mimeData()->data(kOwnClip);
    ASSERT_GT(whole.size(), 8);
    EXPECT_TRUE(BrowseClip::CanPaste(*target));
    SetClipboard({{kOwnClip, whole.left(whole.size() - 1)}});
    EXPECT_FALSE(BrowseClip::CanPaste(*target));
    {
        KT_ErrSeen seen;
        EXPECT_FALSE(BrowseClip::Paste(*target, false));
        const QString told = ToQString(seen.last());
        EXPECT_TRUE(told.startsWith(QStringLiteral("The files on the clipboard were not taken.\n")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("cut short"))) << told.toStdString();
    }
    for (int i = 0; i < 10; ++i) Pump(20);
    EXPECT_FALSE(fs::exists(root_ + "/in/one.txt"));
    // The whole record pastes, in preference to a file list beside it.
    const QByteArray other =
        QUrl::fromLocalFile(QString::fromStdString(root_ + "/local/sub/two.txt")).toEncoded();
    SetClipboard({{kOwnClip, whole}, {QStringLiteral("text/uri-list"), other}});
    ASSERT_TRUE(BrowseClip::Paste(*target, false));
    EXPECT_TRUE(WaitFor([this] { return fs::exists(root_ + "/in/one.txt"); }));
    EXPECT_TRUE(fs::exists(root_ + "/local/one.txt"));
    EXPECT_FALSE(fs::exists(root_ + "/in/two.txt"));
}

TEST_F(ClipWindows, PasteOfOtherProgramsDataIsRefusedWithAMessage) {
    CFileListView* list = LocalList("/in");
    ASSERT_NE(list, nullptr);
    const std::string local = "file://" + root_ + "/local/one.txt";
    const QString uris = QStringLiteral("text/uri-list");
    struct Case {
        const char* what;
        QString format;
        QByteArray bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {.what = "a web address",
         .format = uris,
         .bytes = "https://example.com/a.log\r\n",
         .reason = "scheme 'https'"},
        {.what = "a file of another host",
         .format = uris,
         .bytes = "file://fileserver/share/a.log",
         .reason = "host 'fileserver'"},
        {.what = "files of two folders",
         .format = uris,
         .bytes = QByteArray::fromStdString(local + "\r\nfile://" + root_ + "/local/sub/two.txt"),
         .reason = "two folders"},
        {.what = "an oversized record",
         .format = kOwnClip,
         .bytes = QByteArray(static_cast<qsizetype>(kClipRecordCap) + 1, '\0'),
         .reason = "at most"},
        {.what = "a record with a flag of 7",
         .format = kOwnClip,
         .bytes = QByteArray("\x07\x00\x00", 3),
         .reason = "move flag is 7"},
        {.what = "a gnome list of a web address",
         .format = QStringLiteral("x-special/gnome-copied-files"),
         .bytes = "copy\nftp://example.com/a",
         .reason = "scheme 'ftp'"},
    };
    for (const Case& c : cases) {
        SetClipboard({{c.format, c.bytes}});
        EXPECT_FALSE(BrowseClip::CanPaste(*list)) << c.what;
        KT_ErrSeen seen;
        EXPECT_FALSE(BrowseClip::Paste(*list, false)) << c.what;
        const std::string told = ToQString(seen.last()).toStdString();
        EXPECT_NE(told.find(c.reason), std::string::npos) << c.what << ": " << told;
    }
    // Text alone is no file list: nothing happens and nothing is said.
    QGuiApplication::clipboard()->setText(QStringLiteral("/etc/passwd"));
    KT_ErrSeen seen;
    EXPECT_FALSE(BrowseClip::Paste(*list, false));
    EXPECT_TRUE(seen.last().empty());
    for (int i = 0; i < 10; ++i) Pump(20);
    EXPECT_TRUE(fs::is_empty(root_ + "/in"));
}

TEST_F(ClipWindows, ExtendedCopyShowsTheRequestSheetBeforePasting) {
    const auto [source, target] = LocalToIn();
    ASSERT_TRUE(source && target);
    SelectRows(source, {QStringLiteral("one.txt")});
    int sheets = 0;
    bool answer = false;
    ClientServices::Replace(&ClientServices::request_sheet_runner,
                            [&sheets, &answer](CTransPar& sheet) {
                                ++sheets;
                                EXPECT_NE(qobject_cast<CTransParCp*>(&sheet), nullptr);
                                return answer;
                            });
    ASSERT_TRUE(BrowseClip::Copy(*source, false, true));
    // Cancelled: nothing is requested.
    EXPECT_FALSE(BrowseClip::Paste(*target, false));
    EXPECT_EQ(sheets, 1);
    // A plain copy pasted with Extended Paste asks as well; OK copies.
    ASSERT_TRUE(BrowseClip::Copy(*source, false, false));
    answer = true;
    EXPECT_TRUE(BrowseClip::Paste(*target, true));
    EXPECT_EQ(sheets, 2);
    // A plain paste of a plain copy asks nothing.
    EXPECT_TRUE(BrowseClip::Paste(*target, false));
    EXPECT_EQ(sheets, 2);
    ClientServices::Replace(&ClientServices::request_sheet_runner, nullptr);
    EXPECT_TRUE(WaitFor([this] { return fs::exists(root_ + "/in/one.txt"); }));
}

TEST_F(ClipWindows, DragsCarryTheRecordAndDropsMoveOrCopy) {
    const auto [source, target] = LocalToIn();
    ASSERT_TRUE(source && target);
    source->clearSelection();
    EXPECT_EQ(BrowseClip::MimeForDrag(*source), nullptr);
    SelectRows(source, {QStringLiteral("one.txt")});
    const std::unique_ptr<QMimeData> drag(BrowseClip::MimeForDrag(*source));
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->hasFormat(QStringLiteral("application/x-tarvex-browse-dragdrop")));
    EXPECT_FALSE(drag->hasFormat(kOwnClip));
    // A local selection drags out as file URIs, without a cut mark.
    EXPECT_EQ(drag->urls(),
              QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(root_ + "/local/one.txt"))});
    EXPECT_FALSE(drag->hasFormat(QStringLiteral("x-special/gnome-copied-files")));
    // Between folders of the local computer a drop moves, and copies while Ctrl is held.
    EXPECT_EQ(BrowseClip::DropEffect(*target, drag.get(), Qt::NoModifier), Qt::MoveAction);
    EXPECT_EQ(BrowseClip::DropEffect(*target, drag.get(), Qt::ControlModifier), Qt::CopyAction);
    // Onto the folder it came from nothing can be done.
    EXPECT_EQ(BrowseClip::DropEffect(*source, drag.get(), Qt::NoModifier), Qt::IgnoreAction);
    ASSERT_TRUE(BrowseClip::Drop(*target, drag.get(), Qt::MoveAction));
    EXPECT_TRUE(WaitFor([this] {
        return fs::exists(root_ + "/in/one.txt") && !fs::exists(root_ + "/local/one.txt");
    }));
    // A file manager's drop: a copy, or a move when the drop asks for one.
    std::ofstream(root_ + "/local/three.txt") << "333";
    QMimeData desktop;
    desktop.setUrls({QUrl::fromLocalFile(QString::fromStdString(root_ + "/local/three.txt"))});
    EXPECT_EQ(BrowseClip::DropEffect(*target, &desktop, Qt::ControlModifier), Qt::CopyAction);
    ASSERT_TRUE(BrowseClip::Drop(*target, &desktop, Qt::CopyAction));
    EXPECT_TRUE(WaitFor([this] { return fs::exists(root_ + "/in/three.txt"); }));
    EXPECT_TRUE(fs::exists(root_ + "/local/three.txt"));
    // A damaged drag is refused with a message.
    QMimeData damaged;
    damaged.setData(QStringLiteral("application/x-tarvex-browse-dragdrop"), QByteArray("\x00", 1));
    EXPECT_EQ(BrowseClip::DropEffect(*target, &damaged, Qt::NoModifier), Qt::IgnoreAction);
    KT_ErrSeen seen;
    EXPECT_FALSE(BrowseClip::Drop(*target, &damaged, Qt::CopyAction));
    EXPECT_TRUE(
        ToQString(seen.last()).startsWith(QStringLiteral("The dropped files were not taken.")));
}

TEST_F(ClipWindows, RequestFilesAndTheShellDropVerbUseTheClipboardRecord) {
    CFileListView* list = LocalList("/local", QStringLiteral("one.txt"));
    ASSERT_NE(list, nullptr);
    // A file of a request goes on the clipboard as a copy, with its URI for the desktop.
    BrowseClip::OfferFile(*tvx_, list->GetFileManData()->GetId(), list->shown_path(), ku("one.txt"),
                          false, false, nullptr);
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(offered->hasFormat(kOwnClip));
    EXPECT_EQ(offered->urls(),
              QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(root_ + "/local/one.txt"))});
    EXPECT_EQ(offered->data(QStringLiteral("application/x-kde-cutselection")), QByteArray("0"));
    // The command line's drop into a local folder copies it there.
    EXPECT_FALSE(BrowseClip::DropClipboard(*tvx_, ku(root_ + "/in"), true, false));
    ASSERT_TRUE(BrowseClip::DropClipboard(*tvx_, ku(root_ + "/in"), false, false));
    EXPECT_TRUE(WaitFor([this] { return fs::exists(root_ + "/in/one.txt"); }));
    EXPECT_TRUE(fs::exists(root_ + "/local/one.txt"));
    // A damaged record is refused with a message.
    const QByteArray whole = offered->data(kOwnClip);
    SetClipboard({{kOwnClip, whole + "x"}});
    KT_ErrSeen seen;
    EXPECT_FALSE(BrowseClip::DropClipboard(*tvx_, ku(root_ + "/in/sub"), false, false));
    EXPECT_TRUE(ToQString(seen.last()).contains(QStringLiteral("1 bytes after its end")))
        << ToQString(seen.last()).toStdString();
}

TEST_F(ClipWindows, TheListTakesDropsIntoItsFolderOrTheFolderRowUnderTheMouse) {
    fs::create_directories(root_ + "/in/sub");
    CFileListView* target = LocalList("/in");
    ASSERT_NE(target, nullptr);
    QMimeData desktop;
    desktop.setUrls({QUrl::fromLocalFile(QString::fromStdString(root_ + "/local/one.txt"))});
    // Below the rows: into the list's folder.
    const QPoint at(5, target->viewport()->height() - 5);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &desktop, Qt::LeftButton,
                          Qt::ControlModifier);
    QApplication::sendEvent(target->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &desktop, Qt::LeftButton,
                    Qt::ControlModifier);
    QApplication::sendEvent(target->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(WaitFor([this] { return fs::exists(root_ + "/in/one.txt"); }));
    EXPECT_TRUE(fs::exists(root_ + "/local/one.txt"));
    // On a folder's row: into that folder.
    ASSERT_TRUE(WaitFor([target] { return target->RowOf(QStringLiteral("sub")) >= 0; }));
    const QPoint on_sub =
        target->visualRect(target->model()->index(target->RowOf(QStringLiteral("sub")), 0))
            .center();
    QDragEnterEvent over_sub(on_sub, Qt::CopyAction | Qt::MoveAction, &desktop, Qt::LeftButton,
                             Qt::ControlModifier);
    QApplication::sendEvent(target->viewport(), &over_sub);
    EXPECT_TRUE(over_sub.isAccepted());
    QDropEvent into_sub(on_sub, Qt::CopyAction | Qt::MoveAction, &desktop, Qt::LeftButton,
                        Qt::ControlModifier);
    QApplication::sendEvent(target->viewport(), &into_sub);
    EXPECT_TRUE(into_sub.isAccepted());
    EXPECT_TRUE(WaitFor([this] { return fs::exists(root_ + "/in/sub/one.txt"); }));
    // Data it cannot take is turned away.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/a"))});
    QDragEnterEvent refused(at, Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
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

// A new window is as wide as its tool bar needs (no button folded behind the bar's extension
// button) as far as the screen reaches right of its place; it stays inside the screen.
TEST_F(BrowseWindow, ANewWindowIsAsWideAsItsToolBarWhereTheScreenAllows) {
    auto* window = new CBrowseSplt(*tvx_, LocalId(), 0x0003, ku(root_ + "/local"), KT_String(),
                                   KT_FileManId());
    ASSERT_TRUE(window->CreateFrame(true));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    QToolBar* bar = window->tool_bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    const QRect desk = window->screen()->availableGeometry();
    const QRect outer = window->frameGeometry();
    EXPECT_GE(outer.left(), desk.left());
    EXPECT_LE(outer.right(), desk.right());
    const int frame = outer.width() - window->width();
    const int room = desk.right() + 1 - outer.left() - std::max(frame, CBrowseSplt::kFrameAllowance);
    const int need = bar->sizeHint().width();
    EXPECT_GE(bar->width(), std::min(room - frame, need)) << "bar needs " << need;
    if (need <= bar->width()) {
        const auto* folded = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(!folded || !folded->isVisible());
        for (QAction* action : bar->actions()) {
            if (action->isSeparator() || !action->isVisible()) continue;
            const QWidget* button = bar->widgetForAction(action);
            EXPECT_TRUE(button && button->isVisible()) << action->text().toStdString();
        }
    }
    window->close();
    ASSERT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 10));
}

// Every tool bar command shows whole whatever the window's width: a first window, a cascaded
// second one and a window of two sides (three more buttons), and one made narrow by the user. A
// row too narrow for every button puts the bar's second part on a second row; none is folded
// behind the bar's extension button.
TEST_F(BrowseWindow, EveryToolBarButtonShowsWholeInOneOrTwoRows) {
    const auto check = [](CBrowseSplt* window, const char* what) {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        int buttons = 0;
        for (QToolBar* bar : {window->tool_bar(), window->tool_bar_row2()}) {
            ASSERT_NE(bar, nullptr);
            const auto hidden = window_rules::HiddenCommands(*bar, buttons);
            EXPECT_TRUE(hidden.empty()) << what << "\n" << window_rules::Lines(hidden);
            EXPECT_TRUE(bar->actions().isEmpty() || bar->isVisible()) << what;
        }
        EXPECT_GE(buttons, 14) << what;
    };
    std::vector<CBrowseSplt*> windows;
    for (const bool two : {false, false, true}) {
        auto* window = new CBrowseSplt(*tvx_, LocalId(), two ? 0x0303 : 0x0003,
                                       ku(root_ + "/local"), ku(root_ + "/local"),
                                       two ? LocalId() : KT_FileManId());
        ASSERT_TRUE(window->CreateFrame(true));
        windows.push_back(window);
        check(window, two ? "two sides" : windows.size() == 1 ? "first" : "cascaded");
    }
    // Narrowed by the user (two thirds of a 1024 screen), then widened again: the second row
    // comes and goes.
    CBrowseSplt* window = windows.front();
    window->resize(680, window->height());
    check(window, "narrow");
    EXPECT_FALSE(window->tool_bar_row2()->actions().isEmpty());
    window->resize(window->tool_bar()->sizeHint().width() +
                       window->tool_bar_row2()->sizeHint().width() + 40,
                   window->height());
    check(window, "wide");
    EXPECT_TRUE(window->tool_bar_row2()->actions().isEmpty());
    EXPECT_FALSE(window->tool_bar_row2()->isVisible());
    for (CBrowseSplt* open : windows) open->close();
    ASSERT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 10));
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
    ASSERT_NE(CopyIntoIn(ftp, list, "big.bin"), 0U);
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

// A window closed while a copy from its server runs stays hidden for as long as the copy runs,
// whatever notes its manager gives meanwhile (a data connection's PASV, a worker's request that
// ends), and goes once the copy has ended. The copy is held to a few seconds by the process's
// receive limit.
TEST_F(BrowseWindow, AHiddenWindowStaysWhileItsCopyRunsAndGoesAfter) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
    constexpr std::uintmax_t kSize = 4U << 20;
    {
        std::ofstream slow(setup.work + "/x/slow.bin", std::ios::binary);
        slow << std::string(kSize, 's');
    }
    EXPECT_EQ(::chown((setup.work + "/x/slow.bin").c_str(), setup.uid, setup.gid), 0);
    CBrowseSplt* window = BrowseVerb(FtpUri(server, "/x"));
    ASSERT_NE(window, nullptr);
    CFileListView* list = List(window, 1);
    ASSERT_TRUE(WaitFor([list] { return Lists(list, QStringLiteral("slow.bin")); }));
    const KT_FileManId ftp = window->Side(1)->data()->GetId();
    struct Limit {
        Limit() { KT_Session::set_bwt_speed_in(1e6); }
        ~Limit() { KT_Session::set_bwt_speed_in(0); }
    } limit;
    ASSERT_NE(CopyIntoIn(ftp, list, "slow.bin"), 0U);
    window->close();
    ASSERT_EQ(CBrowseSplt::Count(), 1);
    const std::string copied = root_ + "/in/slow.bin";
    const auto copied_size = [&copied] {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(copied, ec);
        return ec ? std::uintmax_t{0} : size;
    };
    std::uintmax_t size_when_gone = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (CBrowseSplt::Count() != 0) return false;
            size_when_gone = copied_size();
            return true;
        },
        90));
    EXPECT_EQ(size_when_gone, kSize) << "the window went while its copy ran";
}

// A network window that nothing else uses ends its manager and the manager's connections when it
// is closed: once its listing was shown (the login is then kept open, doing nothing), and at once,
// while its connection and listing are still at work.
TEST_F(BrowseWindow, ClosingAnUnusedServerWindowEndsItsConnections) {
    struct Case {
        const char* what;
        bool sftp;
        bool listed;
    };
    for (const Case& c : {Case{"FTP, listed", false, true}, Case{"FTP, at once", false, false},
                          Case{"SFTP, listed", true, true}, Case{"SFTP, at once", true, false}}) {
        SCOPED_TRACE(c.what);
        std::string uri;
        QString name;
        if (c.sftp) {
            peers::Peer* server = Sftp();
            if (!server) continue;
            const peers::SshdSetup& setup = Sshd().setup;
            uri = "sftp://" + setup.user + ":" + setup.password + "@127.0.0.1:" +
                  std::to_string(server->port()) + setup.work + "/y";
            name = QStringLiteral("sftp.log");
        } else {
            peers::Peer* server = Ftp();
            if (!server) continue;
            uri = FtpUri(server, "/x");
            name = QStringLiteral("file.log");
        }
        CBrowseSplt* window = BrowseVerb(uri);
        ASSERT_NE(window, nullptr);
        const KT_FileManId id = window->Side(1)->data()->GetId();
        if (c.listed) {
            CFileListView* list = List(window, 1);
            ASSERT_TRUE(WaitFor([list, &name] { return Lists(list, name); }));
            EXPECT_GE(KT_Session::sess_count(), 1U) << "the login stays open";
        }
        window->close();
        EXPECT_TRUE(WaitFor(
            [&] {
                return CBrowseSplt::Count() == 0 && tvx_->find_man(id) == nullptr &&
                       KT_Session::sess_count() == 0;
            },
            30))
            << "windows " << CBrowseSplt::Count() << ", manager kept "
            << (tvx_->find_man(id) != nullptr) << ", connections " << KT_Session::sess_count();
    }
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

// A layout the window of the local computer and an FTP server stored, its tool bar hidden, as the
// client wrote it before the protocols had their rows: its sides are made of the classes it names,
// it applies, and the window stores back the same panes.
TEST_F(BrowseWindow, ALayoutStoredEarlierReadsBackTheSame) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    CBrowseSplt* ftp_window = BrowseVerb(FtpUri(server, "/x"));
    ASSERT_NE(ftp_window, nullptr);
    const KT_FileManId ftp(ftp_window->left_id(), 0);
    ftp_window->close();
    ASSERT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 10));
    const std::string stored =
        QByteArray::fromHex(
            "070000005400560058003a0032002e00360000010000000000280000000100000005000000890100"
            "00120000007400610072007600650078003a003a004300420072006f007700730065005300740064"
            "00010000000100000000f0010000140000007400610072007600650078003a003a00430046006900"
            "6c0065005400720065006500460072006d00010000000100000001b0000000150000007400610072"
            "007600650078003a003a004300460069006c00650054007200650065005600690065007700010000"
            "0000000000af000000150000007400610072007600650078003a003a004300460069006c0065004c"
            "00690073007400560069006500770001000000290000000400000000000000ad0000000100000050"
            "00000002000000b400000003000000b4000000000000000189010000120000007400610072007600"
            "650078003a003a004300420072006f00770073006500460074007000020000000100000000f00100"
            "00140000007400610072007600650078003a003a004300460069006c006500540072006500650046"
            "0072006d00020000000100000001c2000000150000007400610072007600650078003a003a004300"
            "460069006c006500540072006500650056006900650077000200000000000000c100000015000000"
            "7400610072007600650078003a003a004300460069006c0065004c00690073007400560069006500"
            "770002000000290000000400000000000000bf000000010000005000000002000000b40000000300"
            "0000b40000000000000001")
            .toStdString();
    const std::string key = BrowseLayoutRegKey(BrowseLayoutKey(LocalId(), ftp));
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, key, "", platform::RegValue::binary(stored)));

    auto* window = new CBrowseSplt(*tvx_, LocalId(), 0x0303, KT_String(), KT_String(), ftp);
    ASSERT_TRUE(window->CreateFrame(true));
    EXPECT_TRUE(window->tool_bar()->isHidden());
    ASSERT_NE(window->Side(1), nullptr);
    ASSERT_NE(window->Side(2), nullptr);
    EXPECT_STREQ(window->Side(1)->metaObject()->className(), "tarvex::CBrowseStd");
    EXPECT_STREQ(window->Side(2)->metaObject()->className(), "tarvex::CBrowseFtp");
    EXPECT_TRUE(CBrowseFrm::HasPanes(1, window->Side(1), 0x03));
    EXPECT_TRUE(CBrowseFrm::HasPanes(2, window->Side(2), 0x03));
    window->close();
    ASSERT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 10));
    const auto saved = Registry::read(Hive::CurrentUser, key, "");
    ASSERT_TRUE(saved.has_value());
    const std::optional<LayoutBlob> before = ReadLayoutBlob(stored);
    const std::optional<LayoutBlob> after = ReadLayoutBlob(saved->data);
    ASSERT_TRUE(before.has_value());
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->toolbar_visible, before->toolbar_visible);
    EXPECT_EQ(after->status_bar_visible, before->status_bar_visible);
    EXPECT_EQ(after->frame, before->frame);
    // The same panes of the same classes with their own states; their sizes follow the window.
    ASSERT_EQ(after->panes.size(), before->panes.size());
    for (std::size_t i = 0; i < before->panes.size(); ++i) {
        EXPECT_EQ(after->panes[i].class_name, before->panes[i].class_name) << i;
        EXPECT_EQ(after->panes[i].side, before->panes[i].side) << i;
        EXPECT_EQ(after->panes[i].data, before->panes[i].data) << i;
    }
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
    const KT_FileManId ftp = ServerDataSource(server);
    ASSERT_TRUE(ftp.valid());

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

    // The first side carries the transfer bar on the edge that faces the second; the second
    // side has none. Hiding the bar gives its 36 pixels back to the panes.
    CFileTreeFrm* bar_frame = window->TransferBarFrame();
    ASSERT_NE(bar_frame, nullptr);
    const auto* second_frame = qobject_cast<CFileTreeFrm*>(
        window->Side(2)->splitter().FindPaneOfClass(browse_panes::kTreeFrame, nullptr, true));
    ASSERT_NE(second_frame, nullptr);
    EXPECT_FALSE(second_frame->GetTransferBarState());
    bool shown = false;
    ASSERT_TRUE(bar_frame->GetTransferBarState(&shown));
    EXPECT_TRUE(shown);
    QApplication::processEvents();
    const int panes_width = bar_frame->splitter().width();
    EXPECT_GE(bar_frame->transfer_bar()->geometry().left(),
              bar_frame->splitter().geometry().right());
    EXPECT_TRUE(window->commands()->State(kBcTransferBar).checked);
    ASSERT_TRUE(window->RunCommand(kBcTransferBar));
    ASSERT_TRUE(bar_frame->GetTransferBarState(&shown));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(WaitFor([bar_frame, panes_width] {
        return bar_frame->splitter().width() ==
               panes_width + CFileTreeFrm::kBarWidth + CFileTreeFrm::kSeparatorWidth;
    }, 5)) << bar_frame->splitter().width() << " after " << panes_width;
    ASSERT_TRUE(window->RunCommand(kBcTransferBar));
    ASSERT_TRUE(bar_frame->GetTransferBarState(&shown));
    EXPECT_TRUE(shown);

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

// A download into the folder that the local side shows appears there once the copy has ended,
// and the entries that were there stay listed; the local computer on either side of the window.
TEST_F(BrowseWindow, ADownloadIntoTheShownLocalFolderIsListedThere) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    const KT_FileManId ftp = ServerDataSource(server);
    ASSERT_TRUE(ftp.valid());
    const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
    for (const char* name : {"/x/a/inner.log", "/x/a/second.log"}) {
        std::ofstream(setup.work + name) << "inner\n";
        EXPECT_EQ(::chown((setup.work + name).c_str(), setup.uid, setup.gid), 0);
    }
    for (const bool local_left : {false, true}) {
        SCOPED_TRACE(local_left ? "local on the left" : "local on the right");
        fs::remove_all(root_ + "/in");
        fs::create_directories(root_ + "/in");
        std::ofstream(root_ + "/in/before.txt") << "b";
        const KT_String in = ku(root_ + "/in");
        const KT_String x = ku(FtpPath("/x").toStdString());
        auto* window = local_left
                           ? new CBrowseSplt(*tvx_, LocalId(), 0x0303, in, x, ftp)
                           : new CBrowseSplt(*tvx_, ftp, 0x0303, x, in, LocalId());
        ASSERT_TRUE(window->CreateFrame(true));
        CFileListView* local = List(window, local_left ? 1 : 2);
        CFileListView* remote = List(window, local_left ? 2 : 1);
        ASSERT_NE(local, nullptr);
        ASSERT_NE(remote, nullptr);
        // Each side goes to its folder, wherever it started.
        ASSERT_TRUE(WaitFor([local] { return !Shown(local).empty(); }));
        if (!Lists(local, QStringLiteral("before.txt"))) {
            ASSERT_TRUE(local->GetFileManData()->SetPathText(in, true, false));
        }
        ASSERT_TRUE(WaitFor([local] { return Lists(local, QStringLiteral("before.txt")); }));
        (void)WaitFor([remote] { return !Shown(remote).empty(); });
        if (!Lists(remote, QStringLiteral("file.log"))) {
            ASSERT_TRUE(remote->GetFileManData()->SetPathText(x, true, false));
        }
        ASSERT_TRUE(WaitFor([remote] { return Lists(remote, QStringLiteral("file.log")); }));

        SelectRows(remote, {QStringLiteral("file.log"), QStringLiteral("a")});
        remote->ClipCopy(false, false);
        local->ClipPaste(false);
        ASSERT_TRUE(WaitFor([this] { return fs::exists(root_ + "/in/a/second.log"); }));
        EXPECT_TRUE(WaitFor([local] {
            return Lists(local, QStringLiteral("file.log")) && Lists(local, QStringLiteral("a"));
        })) << "listed: " << Shown(local).size();
        for (int i = 0; i < 50; ++i) Pump(20);
        EXPECT_TRUE(Lists(local, QStringLiteral("before.txt"))) << "listed: " << Shown(local).size();
        EXPECT_TRUE(Lists(local, QStringLiteral("file.log")));
        delete window;
    }
}

// A refresh that names another folder of the side's cached tree leaves the folder on show listed;
// one that names the folder on show lists it anew.
TEST_F(ClipWindows, ARefreshOfAnotherFolderLeavesTheShownOneListed) {
    CFileListView* list = LocalList("/local", QStringLiteral("one.txt"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(Lists(list, QStringLiteral("sub")));
    KT_FileTree* tree = list->GetFileManData()->GetTree();
    ASSERT_NE(tree, nullptr);
    KT_PathDef sub = list->shown_path();
    ASSERT_TRUE(sub.append(ku("sub")));
    ASSERT_NE(tree->find(sub), nullptr);
    ASSERT_TRUE(tree->refresh(sub, 0, false));
    for (int i = 0; i < 10; ++i) Pump(20);
    EXPECT_TRUE(Lists(list, QStringLiteral("one.txt"))) << "listed: " << Shown(list).size();
    // A refresh of the folder on show still starts the list anew.
    ASSERT_TRUE(tree->refresh(list->shown_path(), 0, false));
    for (int i = 0; i < 10; ++i) Pump(20);
    EXPECT_TRUE(Lists(list, QStringLiteral("one.txt")));
    EXPECT_TRUE(Lists(list, QStringLiteral("sub")));
}

}  // namespace browse_window_test
