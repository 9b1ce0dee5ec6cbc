// The browse windows' test fixture: the library started over a temporary user folder, the main
// window's dispatch of messages, vsftpd and sshd of the peers rig, and the file list of a side.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_utf8.h"
#include "engine/kt_file_man_common.h"
#include "facade/kt_tvx.h"
#include "model/kt_ds_tree.h"
#include "model/kt_msg_ext.h"
#include "net/kt_file_man_base.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "requests/kt_ds_params.h"
#include "requests/kt_tmp_file_man.h"
#include "shot_path.h"
#include "ssh/kt_ssh_sess.h"
#include "sshd_peer.h"
#include "sshd_trust.h"
#include "test_text.h"
#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_proto.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/browse/ui/file_list_view.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/browse/ui/saved_browse_windows.h"
#include "transfer/client/cmd/cmd_host_gui.h"
#include "transfer/client/cmd/ui/cmd_ui_dialogs.h"
#include "transfer/client/panes/layout_blob.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "tvx_folders.h"
#include "vsftpd_peer.h"

namespace browse_window_test {

namespace fs = std::filesystem;
using namespace tarvex;
using platform::Hive;
using platform::Registry;

// Informers that announce their messages wake their window with an event, as in the program.
inline void Notify(void* target, unsigned /*msg*/) {
    QCoreApplication::postEvent(static_cast<QObject*>(target), new QEvent(InformerEventType()));
}

// The protocol kind of a data source's side (its browse row's); none for an id without a side.
inline KT_DS_NODE_TYPE SideType(const KT_DsId& id) {
    const BrowseProtocol* side = BrowseProtocolOf(id);
    return side ? side->type : KT_DS_NODE_NONE;
}

// sshd for the binary, started on first use, with the account's work folder.
struct SshdServer {
    peers::SshdSetup setup;
    std::unique_ptr<peers::Peer> peer;
    std::string why;
    bool tried = false;
};
inline SshdServer& Sshd() {
    static SshdServer server;
    return server;
}

class BrowseWindow : public ::testing::Test {
protected:
    static void TearDownTestSuite() {
        peers::VsftpdPeers::release();
        // The next suite starts sshd again.
        Sshd().peer.reset();
        Sshd().tried = false;
    }

    void SetUp() override {
        qt_test::App();
        KT_Informer::set_interactive(true);
        KT_Informer::set_ntf_msg(static_cast<unsigned>(InformerEventType()));
        KT_Informer::set_notifier(&Notify);
        (void)Registry::delete_key(Hive::CurrentUser, kBrowseLayoutRoot);
        (void)Registry::delete_value(Hive::CurrentUser, CDlgAppInfo::kUiKey, "BrowseSave");
        (void)Registry::delete_value(Hive::CurrentUser, kSavedWindowsKey, kSavedWindowsValue);
        std::string tmpl = (fs::temp_directory_path() / "tarvex-browse-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        for (const char* dir : {"/local/sub", "/local/r/a", "/in"})
            fs::create_directories(root_ + dir);
        std::ofstream(root_ + "/local/one.txt") << "1";
        std::ofstream(root_ + "/local/sub/two.txt") << "22";
        ASSERT_TRUE(tvx_folders::UseLibraryFolders(root_));
        tvx_ = std::make_unique<KT_Tvx>();
        ASSERT_TRUE(tvx_->load_ds(nullptr));
        ASSERT_TRUE(tvx_->start());
        started_ = true;
    }
    void TearDown() override {
        for (CBrowseSplt* window : CBrowseSplt::Windows()) delete window;
        if (started_) {
            for (int i = 0; i < 500 && !tvx_->stop(); ++i) Pump(20);
        }
        proc_.reset();
        ui_.reset();
        Drain();
        tvx_.reset();
        KT_Informer::set_notifier(nullptr);
        (void)KT_File::set_path(KT_PATH_TRUST_KEYS, KT_String());
        (void)Registry::delete_key(Hive::CurrentUser, kBrowseLayoutRoot);
        (void)Registry::delete_value(Hive::CurrentUser, CDlgAppInfo::kUiKey, "BrowseSave");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The main window's dispatch of the library's messages as far as browse windows need it:
    // an unused manager whose window is hidden loses its connections, the end of a manager's
    // last connection lets its hidden window go.
    void Pump(int ms) {
        while (KT_Msg* msg = tvx_->informer().pop()) {
            if (msg->type() == KT_MSG_MAN_NTF) {
                const auto* man = static_cast<const KT_MsgManNtf*>(msg);
                const KT_FileManId id = man->id();
                const std::uint32_t kind = man->ntf();
                if (kind == kManNtfUnused) {
                    const KT_Informer* informer = tvx_->man_informer(id);
                    if (informer && !informer->visible())
                        (void)tvx_->grell_man_all(id, KT_MANAGE_DISCONNECT, KT_String());
                } else {
                    (void)msg->process();
                    if (kind == KT_MAN_NTF_IDLE) OnBrowseManagerIdle(*tvx_, id);
                }
            } else if (msg->type() == KT_MSG_REQ_NTF) {
                // A finished request refreshes the sides it wrote into, as the main window does.
                (void)msg->process();
                const auto* ntf = static_cast<const KT_MsgReqNtf*>(msg);
                if (ntf->ntf() == KT_REQ_NTF_ENDED ||
                    (ntf->ntf() == KT_REQ_NTF_CHANGED &&
                     ntf->info().status() >= KT_REQ_STAT_READY))
                    RefreshAfterRequest(*tvx_, ntf->id());
            } else if (msg->type() != KT_MSG_CMD) {
                (void)msg->process();
            }
            KT_Informer::destroy(msg);
        }
        QApplication::processEvents(QEventLoop::AllEvents, ms);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(static_cast<unsigned long>(ms));
    }
    void Drain() {
        if (!tvx_) return;
        while (KT_Msg* msg = tvx_->informer().pop()) KT_Informer::destroy(msg);
    }
    bool WaitFor(const std::function<bool()>& done, int seconds = 30) {
        for (int i = 0; i < seconds * 50; ++i) {
            if (done()) return true;
            Pump(20);
        }
        return done();
    }

    KT_DsTreeNode* Local() { return tvx_->tree().find(KT_DS_NODE_STD, false); }
    KT_FileManId LocalId() { return KT_FileManId(Local()->id(), 0); }

    // Queues the copy of `name`, shown in `list` of the manager `from`, into the test's "in"
    // folder; the request's id, 0 when it was not made.
    std::uint32_t CopyIntoIn(const KT_FileManId& from, CFileListView* list,
                             const std::string& name) {
        KTTL::KT_ListVal<KT_String> names;
        KT_PathDef dst;
        if (!names.append(ku(name)) || !KT_PathMan().split_path(ku(root_ + "/in"), dst)) return 0;
        const KT_FileReqTransParamsCp params =
            KT_DsParams::params_cp(tvx_->tree(), from, LocalId());
        return tvx_->copy(from, LocalId(), list->shown_path(), dst, names, params, false, false,
                          false);
    }

    // vsftpd of the binary with a folder "x/a" and a file in its work folder; null (the test
    // skipped or failed) when it cannot start.
    peers::Peer* Ftp() {
        std::string why;
        peers::Peer* server = peers::VsftpdPeers::get().plain(why);
        if (!server) {
            if (peers::in_ci()) ADD_FAILURE() << why;
            return nullptr;
        }
        const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
        fs::create_directories(setup.work + "/x/a");
        std::ofstream(setup.work + "/x/file.log") << "log line\n";
        for (const char* p : {"/x", "/x/a", "/x/file.log"})
            EXPECT_EQ(::chown((setup.work + p).c_str(), setup.uid, setup.gid), 0);
        return server;
    }
    // The address of a folder below the server's work folder (where a login starts).
    std::string FtpUri(peers::Peer* server, const std::string& path) {
        const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
        return "ftp://" + setup.user + ":" + setup.password +
               "@127.0.0.1:" + std::to_string(server->port()) + setup.work + path;
    }
    static QString FtpPath(const std::string& path) {
        return QString::fromStdString(peers::VsftpdPeers::get().setup().work + path);
    }
    // Opens a window on the server through the command processor's BROWSE, as the analyser
    // does; the window.
    CBrowseSplt* BrowseVerb(const std::string& uri) {
        ui_ = std::make_unique<CCmdUiDialogs>(nullptr, &tvx_->eh());
        ui_->open_browse = [this](KT_DsTreeNode* ds, const KT_String& path,
                                  const KT_String& path2) {
            return OpenBrowseWindow(*tvx_, ds, path, path2) != nullptr;
        };
        proc_ = std::make_unique<CCmdProc>(*tvx_, *ui_);
        const auto before = CBrowseSplt::Windows();
        if (!proc_->Run(ku("BROWSE /NoInfo \"" + uri + "\""), KT_CMD_LOCAL)) return nullptr;
        for (CBrowseSplt* window : CBrowseSplt::Windows())
            if (std::find(before.begin(), before.end(), window) == before.end()) return window;
        return nullptr;
    }

    // The server's data source, made by a window that BROWSE opened on "x" and closed again;
    // an invalid id when the window did not open or did not go.
    KT_FileManId ServerDataSource(peers::Peer* server) {
        CBrowseSplt* window = BrowseVerb(FtpUri(server, "/x"));
        if (!window) return KT_FileManId();
        const KT_FileManId id(window->left_id(), 0);
        window->close();
        if (!WaitFor([] { return CBrowseSplt::Count() == 0; }, 10)) return KT_FileManId();
        return id;
    }

    // sshd with a folder "y" holding a file; its host keys are trusted as a user who once said
    // "always trust this server" has them. Null when it cannot start.
    peers::Peer* Sftp() {
        SshdServer& server = Sshd();
        if (!server.tried) {
            server.tried = true;
            if (server.setup.prepare(server.why))
                server.peer = peers::Peer::start(
                    peers::sshd_spec(server.setup, peers::SshdConfig::kDefaults), server.why);
        }
        if (!server.peer) {
            if (peers::in_ci()) ADD_FAILURE() << server.why;
            return nullptr;
        }
        fs::create_directories(server.setup.work + "/y");
        std::ofstream(server.setup.work + "/y/sftp.log") << "sftp\n";
        server.setup.give(server.setup.work + "/y");
        server.setup.give(server.setup.work + "/y/sftp.log");
        const std::string store_file = root_ + "/user/trusted-pks.bin";
        EXPECT_TRUE(KT_File::set_path(KT_PATH_TRUST_KEYS, ku(store_file)));
        std::string why;
        EXPECT_TRUE(peers::trust_sshd_keys(server.setup, server.peer->port(), why)) << why;
        // The library's store reads them, as at the program's start.
        EXPECT_TRUE(KT_SshSess::man_key().load());
        return server.peer.get();
    }

    static CFileListView* List(CBrowseSplt* window, int side) {
        CBrowseFrm* frame = window ? window->Side(side) : nullptr;
        return frame ? qobject_cast<CFileListView*>(
                           frame->splitter().FindPane({.class_name = browse_panes::kList}))
                     : nullptr;
    }
    static std::vector<QString> Shown(CFileListView* view) {
        return view ? view->ShownNames() : std::vector<QString>();
    }
    static bool Lists(CFileListView* view, const QString& name) {
        const auto names = Shown(view);
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    static bool Select(CFileListView* view, const QString& name) {
        const auto names = Shown(view);
        const auto found = std::find(names.begin(), names.end(), name);
        if (found == names.end()) return false;
        // The entry alone is selected, as a click selects it.
        view->selectionModel()->select(
            view->model()->index(static_cast<int>(found - names.begin()), 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }

    static constexpr std::uint32_t kManNtfUnused = 13;
    std::string root_;
    std::unique_ptr<KT_Tvx> tvx_;
    std::unique_ptr<CCmdUiDialogs> ui_;
    std::unique_ptr<CCmdProc> proc_;
    bool started_ = false;
};

}  // namespace browse_window_test
