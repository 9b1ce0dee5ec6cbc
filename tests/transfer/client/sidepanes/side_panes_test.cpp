// A browse side's caption bar, details frames, request pane and worker panes, off screen over the
// real library: against vsftpd and sshd of the peers rig the worker list shows the side's
// connection, the log pane its server's lines (a hand-made line's control characters inert), the
// request pane the side's own requests to their end, and the caption bar the side's folder;
// windows whose layout names these panes create them, and their stored sizes come back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_sess_msg.h"
#include "core/kt_utf8.h"
#include "facade/kt_tvx.h"
#include "model/kt_ds_tree.h"
#include "model/kt_file_req_info_man.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "requests/kt_tmp_file_man.h"
#include "shot_path.h"
#include "ssh/kt_ssh_sess.h"
#include "sshd_peer.h"
#include "sshd_trust.h"
#include "test_text.h"
#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/browse/ui/caption_bar.h"
#include "transfer/client/browse/ui/detail_frm.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/browse/ui/grell_views.h"
#include "transfer/client/browse/ui/side_req_view.h"
#include "transfer/client/cmd/cmd_host_gui.h"
#include "transfer/client/cmd/ui/cmd_ui_dialogs.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/requests/req_rows.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "tvx_folders.h"
#include "vsftpd_peer.h"

namespace side_panes_test {

namespace fs = std::filesystem;
using namespace tarvex;
using platform::Hive;
using platform::Registry;

void Notify(void* target, unsigned /*msg*/) {
    QCoreApplication::postEvent(static_cast<QObject*>(target), new QEvent(InformerEventType()));
}

// Every pane of a side's byte 0x1F: tree, list, connections, log, requests.
constexpr std::uint16_t kAllPanes = 0x001F;

// What a pane showed after each of its model's notifications, while the watch lives: a receiver
// registered after the pane hears each notification right after it.
class RowWatch : public KT_FileReqInfoNtfRecv {
public:
    explicit RowWatch(CFileReqView* pane) : registered(pane->model()->reg(this)), pane_(pane) {}
    ~RowWatch() override {
        if (registered) (void)pane_->model()->unreg(this);
    }
    RowWatch(const RowWatch&) = delete;
    RowWatch& operator=(const RowWatch&) = delete;

    void refresh() override {}
    void req_ntf(std::uint32_t id, KT_REQ_NTF /*ntf*/) override {
        if (const QTreeWidgetItem* row = pane_->RowOf(id))
            seen.push_back(row->text(kPaneColRequest) + u'|' + row->text(kPaneColStatus) + u'|' +
                           row->text(kPaneColParameters));
    }
    // Whether a row was shown starting so, from the `from`th notification on.
    bool Seen(std::size_t from, const QString& start) const {
        for (std::size_t i = from; i < seen.size(); ++i)
            if (seen[i].startsWith(start)) return true;
        return false;
    }

    const bool registered;
    std::vector<QString> seen;

private:
    CFileReqView* pane_;
};

class WorkerWatch : public KT_GrellInfoNtfRecv {
public:
    explicit WorkerWatch(CFileGrellMain* pane) : pane_(pane) {}
    void grell_ntf(std::uint32_t id, KT_GRELL_NTF_TYPE /*kind*/) override {
        if (const QTreeWidgetItem* row = pane_->RowOf(id)) {
            statuses.push_back(row->text(CFileGrellMain::kColStatus));
            trail.push_back(QString::number(id) + QStringLiteral(": ") + statuses.back());
            if (CFileGrellMain::Plugged(row)) plugged = true;
        }
    }
    std::vector<QString> statuses;
    // Each change as "worker: status", for a failure's message.
    std::vector<QString> trail;
    bool plugged = false;

private:
    CFileGrellMain* pane_;
};

std::string Joined(const std::vector<QString>& lines) {
    std::string text;
    for (const QString& line : lines) text += line.toStdString() + "\n";
    return text;
}

// Where the log shows the line, from the `from`th line on; -1 when it does not (yet).
int LineAt(const CFileGrellLog* log, const QString& line, std::size_t from = 0) {
    const auto lines = log->ShownLines();
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i] == line) return static_cast<int>(i);
    return -1;
}

class SidePanes : public ::testing::Test {
protected:
    static void TearDownTestSuite() {
        peers::VsftpdPeers::release();
        sshd_.reset();
        sshd_setup_.reset();
        sshd_why_.clear();
        sshd_tried_ = false;
    }

    void SetUp() override {
        qt_test::App();
        KT_Informer::set_interactive(true);
        KT_Informer::set_ntf_msg(static_cast<unsigned>(InformerEventType()));
        KT_Informer::set_notifier(&Notify);
        (void)Registry::delete_key(Hive::CurrentUser, kBrowseLayoutRoot);
        (void)Registry::delete_value(Hive::CurrentUser, CDlgAppInfo::kUiKey, "BrowseSave");
        std::string tmpl = (fs::temp_directory_path() / "tarvex-sidepanes-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        fs::create_directories(root_ + "/local/sub");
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
        if (tvx_)
            while (KT_Msg* msg = tvx_->informer().pop()) KT_Informer::destroy(msg);
        tvx_.reset();
        KT_Informer::set_notifier(nullptr);
        (void)KT_File::set_path(KT_PATH_TRUST_KEYS, KT_String());
        (void)Registry::delete_key(Hive::CurrentUser, kBrowseLayoutRoot);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The main window's part of the library's messages.
    void Pump(int ms) {
        while (KT_Msg* msg = tvx_->informer().pop()) {
            if (msg->type() != KT_MSG_CMD) (void)msg->process();
            KT_Informer::destroy(msg);
        }
        QApplication::processEvents(QEventLoop::AllEvents, ms);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(static_cast<unsigned long>(ms));
    }
    bool WaitFor(const std::function<bool()>& done, int seconds = 30) {
        for (int i = 0; i < seconds * 50; ++i) {
            if (done()) return true;
            Pump(20);
        }
        return done();
    }

    // A data source for the address, made by the BROWSE verb as the analyser does; its first
    // window is closed again.
    KT_FileManId DataSourceOf(const std::string& uri) {
        ui_ = std::make_unique<CCmdUiDialogs>(nullptr, &tvx_->eh());
        KT_FileManId id;
        ui_->open_browse = [this, &id](KT_DsTreeNode* ds, const KT_String&, const KT_String&) {
            id = KT_FileManId(ds->id(), 0);
            return true;
        };
        proc_ = std::make_unique<CCmdProc>(*tvx_, *ui_);
        EXPECT_TRUE(proc_->Run(ku("BROWSE /NoInfo \"" + uri + "\""), KT_CMD_LOCAL));
        return id;
    }
    CBrowseSplt* Open(const KT_FileManId& id, std::uint16_t layout, const std::string& path) {
        auto* window = new CBrowseSplt(*tvx_, id, layout, ku(path), KT_String(), KT_FileManId());
        if (!window->CreateFrame(true)) {
            delete window;
            return nullptr;
        }
        return window;
    }

    peers::Peer* Ftp() {
        std::string why;
        peers::Peer* server = peers::VsftpdPeers::get().plain(why);
        if (!server) {
            if (peers::in_ci()) ADD_FAILURE() << why;
            return nullptr;
        }
        const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
        fs::create_directories(setup.work + "/side/a");
        std::ofstream(setup.work + "/side/file.log") << "log line\n";
        for (const char* p : {"/side", "/side/a", "/side/file.log"})
            EXPECT_EQ(::chown((setup.work + p).c_str(), setup.uid, setup.gid), 0);
        return server;
    }
    std::string FtpUri(peers::Peer* server) {
        const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
        return "ftp://" + setup.user + ":" + setup.password +
               "@127.0.0.1:" + std::to_string(server->port()) + setup.work + "/side";
    }

    peers::Peer* Sftp() {
        if (!sshd_tried_) {
            sshd_tried_ = true;
            sshd_setup_ = std::make_unique<peers::SshdSetup>();
            if (sshd_setup_->prepare(sshd_why_))
                sshd_ = peers::Peer::start(
                    peers::sshd_spec(*sshd_setup_, peers::SshdConfig::kDefaults), sshd_why_);
        }
        if (!sshd_) {
            if (peers::in_ci()) ADD_FAILURE() << sshd_why_;
            return nullptr;
        }
        fs::create_directories(sshd_setup_->work + "/z");
        sshd_setup_->give(sshd_setup_->work + "/z");
        EXPECT_TRUE(KT_File::set_path(KT_PATH_TRUST_KEYS, ku(root_ + "/user/trusted-pks.bin")));
        std::string why;
        EXPECT_TRUE(peers::trust_sshd_keys(*sshd_setup_, sshd_->port(), why)) << why;
        EXPECT_TRUE(KT_SshSess::man_key().load());
        return sshd_.get();
    }

    // Whether the bar, drawn now, shows the folder.
    static bool ShowsFolder(CBrowserBar& bar, const QString& folder) {
        (void)bar.grab();
        return bar.shown_path() == u"[ "_qs + folder + u"/ ]"_qs;
    }

    KT_FileManId LocalId() {
        return KT_FileManId(tvx_->tree().find(KT_DS_NODE_STD, false)->id(), 0);
    }

    template <class Pane>
    static Pane* PaneOf(CBrowseSplt* window, const QString& class_name) {
        CBrowseFrm* side = window ? window->Side(1) : nullptr;
        return side ? qobject_cast<Pane*>(side->splitter().FindPane({.class_name = class_name}))
                    : nullptr;
    }

    // The worker list, log and request pane of side 1 show the server's connection: the list a
    // plugged worker, the log the server's lines, the requests the side's own to their end.
    void CheckConnectionPanes(CBrowseSplt* window, const std::string& reply, const char* shot) {
        auto* list = PaneOf<CFileGrellMain>(window, browse_panes::kConnections);
        auto* log = PaneOf<CFileGrellLog>(window, browse_panes::kProtocolLog);
        auto* requests = PaneOf<CFileReqView>(window, browse_panes::kSubrequests);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(log, nullptr);
        ASSERT_NE(requests, nullptr);
        ASSERT_NE(list->model(), nullptr);
        ASSERT_NE(requests->model(), nullptr);
        CFileManData* data = window->Side(1)->data();
        // Every request the pane shows from now on, the listing that opens the side among them.
        RowWatch rows(requests);
        ASSERT_TRUE(rows.registered);

        // The listing that opened the side ran on a worker the list shows, selected, and the
        // log pane follows it with the server's replies.
        ASSERT_TRUE(WaitFor([list] { return list->topLevelItemCount() > 0; }));
        ASSERT_TRUE(WaitFor([log] { return !log->ShownLines().empty(); }));
        const std::uint32_t worker = list->SelectedWorker();
        ASSERT_NE(worker, 0U);
        EXPECT_EQ(log->worker(), worker);
        const auto detail_conn =
            qobject_cast<CFileDetailFrmConn*>(log->parentWidget()->parentWidget());
        ASSERT_NE(detail_conn, nullptr);
        EXPECT_EQ(detail_conn->GetSelectedConn(), worker);
        EXPECT_EQ(list->property("selectedWorker").toUInt(), worker);
        // The list's context menu is the window's pop-up of the side's protocol.
        QString menu;
        CFileGrellMain::context_menu() = [&menu](CBrowseSplt*, const char* name, const QPoint&) {
            menu = QString::fromLatin1(name);
        };
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                list->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(list->viewport(), &click);
        CFileGrellMain::context_menu() = nullptr;
        EXPECT_TRUE(menu.endsWith(u" Connection")) << menu.toStdString();
        ASSERT_TRUE(WaitFor([log, &reply] {
            const auto lines = log->ShownLines();
            return std::any_of(lines.begin(), lines.end(), [&reply](const QString& l) {
                return l.contains(QString::fromStdString(reply));
            });
        })) << " no line with "
            << reply << " in\n"
            << Joined(log->ShownLines());

        // A listing of the side's folder that runs now shows on the list and reaches the request
        // pane to its end. The side has its folder once the listing that opened it has ended,
        // and that listing's row goes when the request does: from then on, the listing's notes
        // are this one's.
        ASSERT_TRUE(WaitFor([data, requests] {
            bool listing = false;
            for (int i = 0; i < requests->topLevelItemCount(); ++i)
                listing = listing || requests->topLevelItem(i)->text(kPaneColRequest) == u"List";
            return data->GetPathCurr().valid() && !listing;
        })) << Joined(rows.seen);
        WorkerWatch workers(list);
        ASSERT_TRUE(list->model()->reg(&workers));
        const std::size_t from = rows.seen.size();
        ASSERT_TRUE(data->Scan(data->GetPathCurr(), 0));
        // The request is listed to its end state. A row shows the request's state when its note
        // is served here: a listing that ends within that time (a quick server, a busy machine)
        // shows Completed for its Queued and Running notes as well.
        const bool ended =
            WaitFor([&rows, from] { return rows.Seen(from, QStringLiteral("List|Completed|")); });
        EXPECT_TRUE(ended) << Joined(rows.seen);
        // The worker showed the listing while it ran, then was ready again. Every status of a
        // worker reaches the row in the order sent (one queue, one receiver on this thread), so
        // only a loaded machine delays it: the wait is the long default, and a failure shows the
        // whole trail.
        EXPECT_TRUE(std::any_of(workers.statuses.begin(), workers.statuses.end(),
                                [](const QString& s) { return s.startsWith(u"LIST"); }))
            << Joined(workers.statuses);
        EXPECT_TRUE(WaitFor([list, worker] {
            return list->RowOf(worker) &&
                   list->RowOf(worker)->text(CFileGrellMain::kColStatus) == u"Ready";
        })) << "worker " << worker << " is at "
            << (list->RowOf(worker)
                    ? list->RowOf(worker)->text(CFileGrellMain::kColStatus).toStdString()
                    : std::string("no row"))
            << "; the changes seen:\n"
            << Joined(workers.trail);
        EXPECT_TRUE(list->model()->unreg(&workers));
        EXPECT_TRUE(workers.plugged) << "the worker's connector shows it connected";

        // A server line with control characters is drawn inert, behind the lines shown before.
        // The worker may still log (the reply to a command its request did not wait for): the
        // line is looked for, not taken to be the last.
        const QString inert = QStringLiteral("250 evil\u241B[2J\u2407 text");
        const std::size_t shown = log->ShownLines().size();
        data->GetInformer()->send(new KT_MsgSessLog(
            worker, KT_SessLogInfo(KT_SESS_LOG_RECV, ku("250 evil\x1b[2J\x07 text"), false)));
        ASSERT_TRUE(WaitFor([log, &inert, shown] { return LineAt(log, inert, shown) >= 0; }, 10))
            << Joined(log->ShownLines());
        EXPECT_FALSE(log->grab().toImage().isNull());
        if (const QString file = shot_path::ShotPath(shot); !file.isEmpty()) {
            window->resize(1100, 700);
            QApplication::processEvents();
            EXPECT_TRUE(window->grab().save(file)) << shot;
        }
        // Copy puts the inert lines on the clipboard; clearing empties the worker's log.
        log->CopyToClipboard();
        EXPECT_TRUE(QApplication::clipboard()->text().contains(inert + QStringLiteral("\r\n")));
        log->ClearLog();
        EXPECT_TRUE(log->ShownLines().empty());

        // Lines arriving while the end is in view keep it in view; scrolled up, the view stays.
        // Each check waits for the line it is about.
        const auto send = [data, worker](const std::string& line) {
            data->GetInformer()->send(
                new KT_MsgSessLog(worker, KT_SessLogInfo(KT_SESS_LOG_LIST, ku(line), false)));
        };
        const auto shows = [this, log](const char* line) {
            return WaitFor([log, line] { return LineAt(log, QString::fromLatin1(line)) >= 0; }, 10);
        };
        for (int i = 0; i < 60; ++i) send("line " + std::to_string(i));
        ASSERT_TRUE(shows("line 59")) << Joined(log->ShownLines());
        QScrollBar* bar = log->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "60 lines overflow the pane";
        EXPECT_EQ(bar->value(), bar->maximum());
        send("one more");
        ASSERT_TRUE(shows("one more")) << Joined(log->ShownLines());
        EXPECT_EQ(bar->value(), bar->maximum());
        bar->setValue(0);
        send("and more");
        ASSERT_TRUE(shows("and more")) << Joined(log->ShownLines());
        EXPECT_EQ(log->first_line(), 0);
    }

    // Hand-made workers: their cells, the sort by a column and the removal of the selected one.
    void CheckWorkerRows(CBrowseSplt* window) {
        auto* list = PaneOf<CFileGrellMain>(window, browse_panes::kConnections);
        auto* log = PaneOf<CFileGrellLog>(window, browse_panes::kProtocolLog);
        ASSERT_NE(list, nullptr);
        KT_Informer* informer = window->Side(1)->data()->GetInformer();
        const auto data_session = [](std::int64_t in, std::int64_t out, double speed_in) {
            KT_SessInfo info;
            info.set_type(KT_SESS_FTP_DATA);
            info.set_trans_in(in);
            info.set_trans_out(out);
            info.set_speed_in(speed_in);
            return info;
        };
        constexpr std::uint32_t kA = 9001;
        constexpr std::uint32_t kB = 9002;
        informer->send(new KT_MsgGrellNtf(KT_GRELL_CREATED, kA, ku("Zeta"), KT_String()));
        informer->send(new KT_MsgSessNtf(kA, data_session(100, 5, 0.0)));
        informer->send(
            new KT_MsgGrellNtf(KT_GRELL_STATUS, kB, ku("Error"), ku("bad\x1b[0m reply")));
        informer->send(new KT_MsgSessNtf(kB, data_session(3, 20, 0.0)));
        informer->send(
            new KT_MsgSessLog(kB, KT_SessLogInfo(KT_SESS_LOG_STATUS, ku("b's line"), true)));
        ASSERT_TRUE(WaitFor(
            [list] {
                return list->RowOf(kA) && list->RowOf(kB) &&
                       list->RowOf(kB)->text(CFileGrellMain::kColTrans) == u"20";
            },
            10));
        const QTreeWidgetItem* a = list->RowOf(kA);
        const QTreeWidgetItem* b = list->RowOf(kB);
        EXPECT_EQ(a->text(CFileGrellMain::kColStatus), u"Zeta");
        EXPECT_EQ(a->text(CFileGrellMain::kColTrans), u"100");
        EXPECT_TRUE(a->text(CFileGrellMain::kColSpeed).isEmpty());
        EXPECT_FALSE(CFileGrellMain::Plugged(a));
        EXPECT_EQ(b->text(CFileGrellMain::kColError), QStringLiteral("bad\u241B[0m reply"));
        // "Trans." sorts as text: descending first, then ascending puts 100 before 20.
        const auto index = [list](std::uint32_t id) {
            return list->indexOfTopLevelItem(list->RowOf(id));
        };
        list->ClickColumn(CFileGrellMain::kColTrans);
        EXPECT_TRUE(list->sort().descending);
        EXPECT_LT(index(kB), index(kA));
        list->ClickColumn(CFileGrellMain::kColTrans);
        EXPECT_FALSE(list->sort().descending);
        EXPECT_LT(index(kA), index(kB));
        // The log follows the selection; its error line is red and its status line italic.
        list->clearSelection();
        list->RowOf(kB)->setSelected(true);
        EXPECT_EQ(log->worker(), kB);
        ASSERT_EQ(log->ShownLines().size(), 1U);
        EXPECT_EQ(log->LineColour(0), QColor(255, 0, 0));
        EXPECT_TRUE(log->LineItalic(0));
        // The selected worker goes: the first row is selected and the log shows it.
        informer->send(new KT_MsgGrellNtf(KT_GRELL_REMOVED, kB, KT_String(), KT_String()));
        ASSERT_TRUE(WaitFor([list] { return list->RowOf(kB) == nullptr; }, 10));
        ASSERT_GT(list->topLevelItemCount(), 0);
        EXPECT_TRUE(list->topLevelItem(0)->isSelected());
        EXPECT_EQ(log->worker(), list->SelectedWorker());
        informer->send(new KT_MsgGrellNtf(KT_GRELL_REMOVED, kA, KT_String(), KT_String()));
        ASSERT_TRUE(WaitFor([list] { return list->RowOf(kA) == nullptr; }, 10));
        // A log shown again starts with the selected worker.
        window->TogglePane(1, BrowsePane::kProtocolLog);
        Pump(20);
        EXPECT_EQ(PaneOf<CFileGrellLog>(window, browse_panes::kProtocolLog), nullptr);
        window->TogglePane(1, BrowsePane::kProtocolLog);
        ASSERT_TRUE(WaitFor(
            [window, list] {
                const auto* shown = PaneOf<CFileGrellLog>(window, browse_panes::kProtocolLog);
                return shown && shown->worker() != 0 && shown->worker() == list->SelectedWorker();
            },
            10));
    }

    std::string root_;
    std::unique_ptr<KT_Tvx> tvx_;
    std::unique_ptr<CCmdUiDialogs> ui_;
    std::unique_ptr<CCmdProc> proc_;
    bool started_ = false;
    static inline std::unique_ptr<peers::SshdSetup> sshd_setup_;
    static inline std::unique_ptr<peers::Peer> sshd_;
    static inline std::string sshd_why_;
    static inline bool sshd_tried_ = false;
};

TEST_F(SidePanes, FtpSideShowsItsWorkerLogRequestsAndFolder) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    const KT_FileManId ds = DataSourceOf(FtpUri(server));
    ASSERT_TRUE(ds.valid());
    const std::string folder = peers::VsftpdPeers::get().setup().work + "/side";
    CBrowseSplt* window = Open(ds, kAllPanes, folder);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(CBrowseFrm::HasPanes(1, window->Side(1), 0x1F));
    CheckConnectionPanes(window, ">>> 220", "tarvex-browse-sidepanes-ftp.png");
    CheckWorkerRows(window);

    // The state picture offers the connection lamps; the rest of the bar does not.
    {
        CBrowserBar& bar = window->Side(1)->caption_bar();
        std::vector<std::vector<int>> offered;
        bar.exec_menu = [&offered](QMenu& menu, const QPoint&) -> QAction* {
            std::vector<int> ids;
            for (const QAction* action : menu.actions()) ids.push_back(action->data().toInt());
            offered.push_back(ids);
            return nullptr;
        };
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(bar.width() / 2, 5));
        EXPECT_TRUE(offered.empty());
        QTest::mouseClick(&bar, Qt::RightButton, {}, bar.StatusImageColumn().center());
        ASSERT_EQ(offered.size(), 1U);
        EXPECT_EQ(offered[0],
                  (std::vector<int>{CBrowserBar::kCmdDisconnectAll, CBrowserBar::kCmdConnect}));
    }
    // The caption bar names the folder and the connection state of the logged-in worker.
    CBrowserBar& bar = window->Side(1)->caption_bar();
    ASSERT_TRUE(WaitFor([&bar] { return bar.state() == 2; }, 10))
        << bar.status_text().toStdString();
    EXPECT_TRUE(bar.status_text().startsWith(QStringLiteral("Logged in")))
        << bar.status_text().toStdString();
    window->resize(1400, 600);
    ASSERT_TRUE(
        WaitFor([&bar, &folder] { return ShowsFolder(bar, QString::fromStdString(folder)); }, 10))
        << bar.shown_path().toStdString();
    // A narrow window elides the leading names.
    window->resize(380, 400);
    Pump(20);
    (void)bar.grab();
    EXPECT_TRUE(bar.shown_path().isEmpty() || bar.shown_path().contains(u"..."))
        << bar.shown_path().toStdString();
}

TEST_F(SidePanes, SftpSideShowsItsWorkerLogRequestsAndFolder) {
    peers::Peer* server = Sftp();
    if (!server) GTEST_SKIP() << "sshd did not start";
    const std::string folder = sshd_setup_->work + "/z";
    const KT_FileManId ds =
        DataSourceOf("sftp://" + sshd_setup_->user + ":" + sshd_setup_->password +
                     "@127.0.0.1:" + std::to_string(server->port()) + folder);
    ASSERT_TRUE(ds.valid());
    CBrowseSplt* window = Open(ds, kAllPanes, folder);
    ASSERT_NE(window, nullptr);
    CheckConnectionPanes(window, ">>> VERSION", "tarvex-browse-sidepanes-sftp.png");
    CBrowserBar& bar = window->Side(1)->caption_bar();
    window->resize(1400, 600);
    EXPECT_TRUE(
        WaitFor([&bar, &folder] { return ShowsFolder(bar, QString::fromStdString(folder)); }, 10))
        << bar.shown_path().toStdString();
}

TEST_F(SidePanes, LayoutWordsNamingThePanesCreateThemAndTheirSizesComeBack) {
    const std::string folder = root_ + "/local";
    CBrowseSplt* window = Open(LocalId(), kAllPanes, folder);
    ASSERT_NE(window, nullptr);
    CBrowseFrm* side = window->Side(1);
    EXPECT_TRUE(CBrowseFrm::HasPanes(1, side, 0x1F));
    // The connection part above the requests, the worker list left of the log.
    auto* details = qobject_cast<CFileDetailFrm*>(
        side->splitter().FindPaneOfClass(browse_panes::kDetailFrame, nullptr, true));
    ASSERT_NE(details, nullptr);
    ASSERT_EQ(details->splitter().count(), 2);
    EXPECT_NE(qobject_cast<CFileDetailFrmConn*>(details->splitter().widget(0)), nullptr);
    EXPECT_NE(qobject_cast<CFileReqView*>(details->splitter().widget(1)), nullptr);
    auto* conn = qobject_cast<CFileDetailFrmConn*>(details->splitter().widget(0));
    ASSERT_NE(conn, nullptr);
    EXPECT_NE(qobject_cast<CFileGrellMain*>(conn->splitter().widget(0)), nullptr);
    EXPECT_NE(qobject_cast<CFileGrellLog*>(conn->splitter().widget(1)), nullptr);
    // The local side has no workers: the list registers nothing and stays empty.
    EXPECT_EQ(PaneOf<CFileGrellMain>(window, browse_panes::kConnections)->topLevelItemCount(), 0);
    // The request pane follows the local manager's requests.
    EXPECT_NE(PaneOf<CFileReqView>(window, browse_panes::kSubrequests)->model(), nullptr);

    // The list cannot go while the log is shown.
    window->TogglePane(1, BrowsePane::kConnections);
    Pump(20);
    EXPECT_TRUE(CBrowseFrm::HasPanes(1, side, 0x1F));

    // Sizes set by the user come back with the next window of the same data source (a window
    // that fits the screen: a larger one would come back shrunk to it).
    const QRect avail = window->screen()->availableGeometry();
    window->resize(std::min(1000, avail.width() - 40), std::min(700, avail.height() - 60));
    Pump(20);
    conn->splitter().setSizes({150, conn->splitter().width() - 150});
    details->splitter().setSizes({details->splitter().height() - 70, 70});
    const int list_width = conn->splitter().sizes()[0];
    const int requests_height = details->splitter().sizes()[1];
    window->close();
    ASSERT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 10));
    window = Open(LocalId(), kAllPanes, folder);
    ASSERT_NE(window, nullptr);
    Pump(20);
    conn = qobject_cast<CFileDetailFrmConn*>(
        window->Side(1)->splitter().FindPaneOfClass(browse_panes::kConnFrame, nullptr, true));
    details = qobject_cast<CFileDetailFrm*>(
        window->Side(1)->splitter().FindPaneOfClass(browse_panes::kDetailFrame, nullptr, true));
    ASSERT_NE(conn, nullptr);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(conn->splitter().sizes()[0], list_width);
    EXPECT_EQ(details->splitter().sizes()[1], requests_height);

    // The log goes first, then the list takes the connection part with it; the requests alone
    // keep the details frame, and without them it goes too.
    side = window->Side(1);
    window->TogglePane(1, BrowsePane::kProtocolLog);
    window->TogglePane(1, BrowsePane::kConnections);
    Pump(20);
    EXPECT_TRUE(CBrowseFrm::HasPanes(1, side, 0x13));
    EXPECT_EQ(side->splitter().FindPaneOfClass(browse_panes::kConnFrame, nullptr, true), nullptr);
    // Added again, the connection part goes above the requests.
    window->TogglePane(1, BrowsePane::kConnections);
    details = qobject_cast<CFileDetailFrm*>(
        side->splitter().FindPaneOfClass(browse_panes::kDetailFrame, nullptr, true));
    ASSERT_NE(details, nullptr);
    EXPECT_NE(qobject_cast<CFileDetailFrmConn*>(details->splitter().widget(0)), nullptr);
    window->TogglePane(1, BrowsePane::kConnections);
    window->TogglePane(1, BrowsePane::kSubrequests);
    Pump(20);
    EXPECT_TRUE(CBrowseFrm::HasPanes(1, side, 0x03));
    EXPECT_EQ(side->splitter().FindPaneOfClass(browse_panes::kDetailFrame, nullptr, true), nullptr);
}

TEST_F(SidePanes, LocalCaptionBarOffersFileSystemsAndATerminal) {
    const std::string folder = root_ + "/local";
    CBrowseSplt* window = Open(LocalId(), 0x0003, folder);
    ASSERT_NE(window, nullptr);
    window->resize(900, 500);
    CBrowserBar& bar = window->Side(1)->caption_bar();
    const QString sub = QString::fromStdString(root_ + "/local/sub");
    bar.drives = [&sub] { return std::vector<std::pair<QString, QString>>{{u"sub"_qs, sub}}; };
    bar.exec_menu = [](QMenu& menu, const QPoint&) { return menu.actions().value(0); };
    QString terminal;
    bar.open_prompt = [&terminal](const QString& at) {
        terminal = at;
        return true;
    };
    ASSERT_TRUE(
        WaitFor([&bar, &folder] { return ShowsFolder(bar, QString::fromStdString(folder)); }, 10))
        << bar.shown_path().toStdString();

    // The terminal button opens one in the side's folder.
    QTest::mousePress(&bar, Qt::LeftButton, {}, bar.PromptRect().center());
    EXPECT_EQ(bar.pressed(), CBrowserBar::kPrompt);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.PromptRect().center());
    EXPECT_EQ(terminal, QString::fromStdString(folder + "/"));
    EXPECT_EQ(bar.pressed(), CBrowserBar::kNone);

    // Pressed, left and released elsewhere: nothing, and the button is up again.
    terminal.clear();
    QTest::mousePress(&bar, Qt::LeftButton, {}, bar.DropRect().center());
    EXPECT_EQ(bar.pressed(), CBrowserBar::kDrives);
    QTest::mouseMove(&bar, QPoint(3, 3));
    EXPECT_EQ(bar.pressed(), CBrowserBar::kNone);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(bar.drive_map().empty());
    EXPECT_TRUE(terminal.isEmpty());

    // The drive menu lists the file systems; choosing one makes it the side's folder.
    QTest::mousePress(&bar, Qt::LeftButton, {}, bar.DropRect().center());
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.DropRect().center());
    ASSERT_EQ(bar.drive_map().size(), 1U);
    EXPECT_EQ(bar.drive_map().begin()->first, CBrowserBar::kFirstDriveCmd);
    EXPECT_TRUE(WaitFor([&bar, &sub] { return ShowsFolder(bar, sub); }, 10))
        << bar.shown_path().toStdString();
}

TEST_F(SidePanes, OnlyTheFocusedSideOfTwoIsHighlighted) {
    const std::string folder = root_ + "/local";
    auto* window = new CBrowseSplt(*tvx_, LocalId(), 0x0307, ku(folder), ku(folder), LocalId());
    ASSERT_TRUE(window->CreateFrame(true));
    window->resize(1000, 500);
    CBrowserBar& left = window->Side(1)->caption_bar();
    CBrowserBar& right = window->Side(2)->caption_bar();
    const QColor face = left.palette().color(QPalette::Button);
    const auto ground = [](CBrowserBar& bar) { return bar.grab().toImage().pixelColor(0, 0); };
    // A click on a bar puts the focus into its side.
    QTest::mouseClick(&right, Qt::LeftButton, {}, QPoint(right.width() / 2, 5));
    ASSERT_TRUE(WaitFor([&right] { return right.focused(); }, 5));
    EXPECT_FALSE(left.focused());
    EXPECT_NE(ground(right), face);
    EXPECT_EQ(ground(left), face);
    QTest::mouseClick(&left, Qt::RightButton, {}, QPoint(left.width() / 2, 5));
    ASSERT_TRUE(WaitFor([&left] { return left.focused(); }, 5));
    EXPECT_FALSE(right.focused());
    EXPECT_NE(ground(left), face);
    EXPECT_EQ(ground(right), face);

    // In a window of one side the bar is never highlighted.
    CBrowseSplt* single = Open(LocalId(), 0x0007, folder);
    ASSERT_NE(single, nullptr);
    // The connection part's widths depend on the number of sides.
    const int screen = QGuiApplication::primaryScreen()->geometry().width();
    for (const auto& [frame, two] : {std::pair{window, true}, std::pair{single, false}}) {
        const auto* conn = qobject_cast<CFileDetailFrmConn*>(
            frame->Side(1)->splitter().FindPaneOfClass(browse_panes::kConnFrame, nullptr, true));
        ASSERT_NE(conn, nullptr);
        ASSERT_EQ(conn->splitter().catalogue().size(), 2U);
        EXPECT_EQ(conn->splitter().catalogue()[0].size, ConnPaneSizesFor(screen, two).list);
        EXPECT_EQ(conn->splitter().catalogue()[1].size, ConnPaneSizesFor(screen, two).log);
    }
    CBrowserBar& only = single->Side(1)->caption_bar();
    QTest::mouseClick(&only, Qt::LeftButton, {}, QPoint(only.width() / 2, 5));
    ASSERT_TRUE(WaitFor([&only] { return only.focused(); }, 5));
    EXPECT_EQ(ground(only), face);
}

}  // namespace side_panes_test
