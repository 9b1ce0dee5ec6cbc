// The browse side's file panes on a folder of 100,000 files of the local vsftpd (started as root
// by the test rig), off screen: the time from the BROWSE verb until the list shows every entry of
// the folder with the tree beside it (folders only), then the time until the tree shows the files
// itself once the list is closed. Prints the seconds and PASS or FAIL against the guidance of five
// seconds for each.
//
//   sudo build/release/bench/transfer/client/tarvex_panes_bench [files]
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_init.h"
#include "core/kt_msg.h"
#include "core/kt_thread.h"
#include "core/kt_utf8.h"
#include "facade/kt_tvx.h"
#include "requests/kt_tmp_file_man.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/browse/ui/dir_tree_view.h"
#include "transfer/client/browse/ui/file_list_view.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/cmd/cmd_host_gui.h"
#include "transfer/client/cmd/ui/cmd_ui_dialogs.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer_bench_util.h"
#include "vsftpd_peer.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvex;

constexpr double kGuidanceSeconds = 5.0;

KT_String ku(const std::string& s) {
    return utf8_to_str(s.data(), static_cast<std::uint32_t>(s.size()));
}

// Does no work itself: it only posts an event, which Qt allows from any thread, and Qt deletes the
// event after delivery. The messages themselves are taken from the informer in Pump().
void Notify(void* target, unsigned /*msg*/) {
    QCoreApplication::postEvent(static_cast<QObject*>(target), new QEvent(InformerEventType()));
}

// The main window's part of the message dispatch, then the user interface's events.
void Pump(KT_Tvx& tvx) {
    // Empties the queue before Qt gets its turn. A KT_MSG_CMD message is dropped unprocessed, but
    // each popped message is destroyed here whatever its type.
    while (KT_Msg* msg = tvx.informer().pop()) {
        if (msg->type() != KT_MSG_CMD) (void)msg->process();
        KT_Informer::destroy(msg);
    }
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    // No exec() loop runs in this program, and processEvents() alone leaves deleteLater() objects
    // waiting, so their deletion is forced here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Keeps the wait from spinning on a full core; the price is about 2 ms a round in the measured
    // times.
    QThread::msleep(2);
}

// Pumps messages and events until `done` holds; false after the time limit. The condition is
// tested first, so one that already holds costs no pump, and the clock is read only between pumps,
// so a long event handler can overrun the limit.
bool WaitFor(KT_Tvx& tvx, const std::function<bool()>& done, int seconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000) return false;
        Pump(tvx);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    // Must come before the QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!kt_init(u"C.UTF-8")) return 2;
    KT_ThreadMan::set_impl(&benchutil::start_detached);
    std::string why;
    peers::Peer* server = peers::VsftpdPeers::get().plain(why);
    if (!server) {
        // A server that cannot start counts as a skip, not a failure, hence status 0.
        std::printf("SKIP vsftpd did not start: %s\n", why.c_str());
        return 0;
    }
    const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
    const std::string folder = setup.work + "/many";
    // Files left by an earlier run would break the exact row and node counts tested below.
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int i = 0; i < files; ++i) {
        const std::string name = folder + "/file-" + std::to_string(i) + ".log";
        std::ofstream(name).flush();
        (void)::chown(name.c_str(), setup.uid, setup.gid);
    }
    (void)::chown(folder.c_str(), setup.uid, setup.gid);

    // mkdtemp() writes the final name over the X's, so it needs this writable string and not a
    // constant.
    std::string tmpl = (fs::temp_directory_path() / "tarvex-panes-bench-XXXXXX").string();
    const std::string root = ::mkdtemp(tmpl.data());
    for (const char* dir : {"/user", "/requests"}) fs::create_directories(root + dir);
    std::ofstream(root + "/user/tarvex.ds").flush();
    (void)KT_File::set_path(KT_PATH_USER_DATA, ku(root + "/user"));
    (void)KT_File::set_path(KT_PATH_INSTALL_DATA, ku(root + "/install"));
    (void)KT_File::set_path(KT_PATH_REQUESTS, ku(root + "/requests"));
    (void)KT_File::set_path(KT_PATH_TEMP, ku(root));
    (void)KT_TmpFileMan::singleton().init();
    KT_Informer::set_interactive(true);
    KT_Informer::set_ntf_msg(static_cast<unsigned>(InformerEventType()));
    KT_Informer::set_notifier(&Notify);
    int failed = 0;
    {
        // The inner block ends the library, the dialogs and the command processor before the
        // notifier is cleared, the folders are removed and kt_cleanup() runs.
        KT_Tvx tvx;
        if (!tvx.load_ds(nullptr) || !tvx.start()) {
            std::printf("FAIL the library did not start\n");
            return 1;
        }
        CCmdUiDialogs ui(nullptr, &tvx.eh());
        ui.open_browse = [&tvx](KT_DsTreeNode* ds, const KT_String& path, const KT_String& path2) {
            return OpenBrowseWindow(tvx, ds, path, path2) != nullptr;
        };
        CCmdProc proc(tvx, ui);
        // The folder is appended straight after the port, so its own leading slash separates the
        // two.
        const std::string uri = "ftp://" + setup.user + ":" + setup.password +
                                "@127.0.0.1:" + std::to_string(server->port()) + folder;
        QElapsedTimer timer;
        timer.start();
        // The clock is already running, so the list time includes handling the command and opening
        // the window as well as reading the folder.
        if (!proc.Run(ku("BROWSE /NoInfo \"" + uri + "\""), KT_CMD_LOCAL) ||
            CBrowseSplt::Windows().empty()) {
            std::printf("FAIL no browse window\n");
            return 1;
        }
        CBrowseSplt* window = CBrowseSplt::Windows().back();
        window->resize(1200, 800);
        CBrowseFrm* side = window->Side(1);
        // Both casts give null when the pane is missing or of another class; `listed` checks for
        // that before anything uses them.
        auto* list = qobject_cast<CFileListView*>(
            side->splitter().FindPane({.class_name = browse_panes::kList}));
        auto* tree = qobject_cast<CFileTreeView*>(
            side->splitter().FindPane({.class_name = browse_panes::kTree}));
        // Every file and "..".
        const bool listed = list && tree &&
                            WaitFor(
                                tvx,
                                [list, files] {
                                    list->Flush();
                                    return list->rows_model().rowCount() == files + 1;
                                },
                                120);
        // Read after a timeout too, so a list that never fills prints a time of 120 seconds or
        // more beside its FAIL.
        const double list_s = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        std::printf("%s list and tree of %d files: %.2f s (guidance %.0f s)\n",
                    listed && list_s < kGuidanceSeconds ? "PASS" : "FAIL", files, list_s,
                    kGuidanceSeconds);
        failed += !(listed && list_s < kGuidanceSeconds);

        // Without the list the tree shows the files of the cached tree.
        timer.restart();
        // The clock restarts before the toggle, so the work of closing the list is part of the
        // tree time.
        window->TogglePane(1, BrowsePane::kList);
        // Skipped when the first step failed. This also guards the lambda, which uses `tree`
        // without a test: `listed` is true only when both panes were found.
        const bool in_tree = listed && WaitFor(
                                           tvx,
                                           [side, tree] {
                                               TreeNode* node =
                                                   tree->FindNode(side->data()->GetPathCurr());
                                               tree->Flush();
                                               // One child is enough to end the wait; the full
                                               // number is checked once afterwards, so a tree that
                                               // showed only part of the files at this point would
                                               // be reported as FAIL and not waited for.
                                               return node && node->children.size() > 0 &&
                                                      side->data()->files_in_tree();
                                           },
                                           120);
        TreeNode* node = tree ? tree->FindNode(side->data()->GetPathCurr()) : nullptr;
        const double tree_s = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        const bool all =
            in_tree && node && node->children.size() == static_cast<std::size_t>(files);
        std::printf("%s tree with %zu of %d files: %.2f s (guidance %.0f s)\n",
                    all && tree_s < kGuidanceSeconds ? "PASS" : "FAIL",
                    node ? node->children.size() : 0, files, tree_s, kGuidanceSeconds);
        failed += !(all && tree_s < kGuidanceSeconds);
        delete window;
        // stop() is asked again after each pump, since it may need messages handled before it can
        // finish. The 500 rounds bound the wait: with 2 ms of sleep in each, that is at least one
        // second before giving up.
        for (int i = 0; i < 500 && !tvx.stop(); ++i) Pump(tvx);
        while (KT_Msg* msg = tvx.informer().pop()) KT_Informer::destroy(msg);
    }
    KT_Informer::set_notifier(nullptr);
    fs::remove_all(root);
    fs::remove_all(folder);
    peers::VsftpdPeers::release();
    kt_cleanup();
    return failed == 0 ? 0 : 1;
}
