// The browse window in its picking form, off screen over the real library against vsftpd: the
// command processor's PICK opens a one-sided window with OK and Cancel, OK writes the server and
// the selected (or current) folder into the result file, Cancel and closing the window write a
// cancel, and other servers or lines from the network are refused without a window.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QThread>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "browse_fixture.h"
#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_utf8.h"
#include "engine/kt_file_man_common.h"
#include "facade/kt_tvx.h"
#include "net/kt_file_man_base.h"
#include "qt_app.h"
#include "requests/kt_tmp_file_man.h"
#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/browse/ui/browse_frm.h"
#include "transfer/client/browse/ui/browse_pick.h"
#include "transfer/client/browse/ui/browse_side.h"
#include "transfer/client/cmd/cmd_host_gui.h"
#include "transfer/client/cmd/ui/cmd_ui_dialogs.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "vsftpd_peer.h"

namespace browse_pick_test {

namespace fs = std::filesystem;
using namespace tarvex;

// The browse windows' fixture whose command processor opens the picking form for PICK.
class BrowsePick : public browse_window_test::BrowseWindow {
protected:
    void SetUp() override {
        BrowseWindow::SetUp();
        if (HasFatalFailure()) return;
        fs::create_directories(root_ + "/results");
        ui_ = std::make_unique<CCmdUiDialogs>(nullptr, &tvx_->eh());
        ui_->open_pick = [this](KT_DsTreeNode* ds, const KT_String& path, PickDone done) {
            return PickWindowEnd(OpenPickWindow(*tvx_, ds, path, std::move(done)));
        };
        proc_ = std::make_unique<CCmdProc>(*tvx_, *ui_);
    }

    // vsftpd with the folders "x/a" and "x/b" and a file in its work folder.
    peers::Peer* Ftp() {
        std::string why;
        peers::Peer* server = peers::VsftpdPeers::get().plain(why);
        if (!server) {
            if (peers::in_ci()) ADD_FAILURE() << why;
            return nullptr;
        }
        const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
        fs::create_directories(setup.work + "/x/a");
        fs::create_directories(setup.work + "/x/b");
        std::ofstream(setup.work + "/x/access.log") << "log line\n";
        for (const char* p : {"/x", "/x/a", "/x/b", "/x/access.log"})
            EXPECT_EQ(::chown((setup.work + p).c_str(), setup.uid, setup.gid), 0);
        return server;
    }
    // The server as the result file names it. The pick addresses come from FtpUri: the test's
    // line carries the password (the analyser's never does: the client asks for it).
    static std::string Server(peers::Peer* server) {
        return "ftp://127.0.0.1:" + std::to_string(server->port());
    }
    static std::string WorkPath(const std::string& path) {
        return peers::VsftpdPeers::get().setup().work + path;
    }

    // Runs PICK with a new result file; the window it opened (null: none).
    CBrowseSplt* Pick(const std::string& uri, KT_CMD_ORIGIN origin = KT_CMD_LOCAL) {
        result_ = root_ + "/results/pick" + std::to_string(++picks_);
        const auto before = CBrowseSplt::Windows();
        (void)proc_->Run(ku("PICK /NoInfo /Result=" + result_ + " \"" + uri + "\""), origin);
        for (CBrowseSplt* window : CBrowseSplt::Windows())
            if (std::find(before.begin(), before.end(), window) == before.end()) return window;
        return nullptr;
    }
    // The result file's text; "" while there is none.
    std::string Result() const {
        std::ifstream in(result_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool HasResult() const { return fs::exists(result_); }

    static QAbstractItemView* List(CBrowseSplt* window) {
        CBrowseFrm* side = window ? window->Side(1) : nullptr;
        return side ? qobject_cast<QAbstractItemView*>(
                          side->splitter().FindPane({.class_name = browse_panes::kList}))
                    : nullptr;
    }
    // The list's row showing the name; -1 when none.
    static int Row(QAbstractItemView* list, const QString& name) {
        QAbstractItemModel* model = list ? list->model() : nullptr;
        for (int row = 0; model && row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString() == name) return row;
        return -1;
    }

    std::string result_;
    int picks_ = 0;
};

TEST_F(BrowsePick, OkWritesTheServerAndTheSelectedOrCurrentFolder) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    CBrowseSplt* window = Pick(FtpUri(server, "/x"));
    ASSERT_NE(window, nullptr);
    CBrowsePickBar* bar = CBrowsePickBar::Of(window);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(bar->ok_button()->isVisible());
    EXPECT_TRUE(bar->cancel_button()->isVisible());
    EXPECT_EQ(window->Side(2), nullptr) << "one side";
    EXPECT_EQ(browse_window_test::SideType(window->left_id()), KT_DS_NODE_FTP);
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Pick a Folder - ")));
    EXPECT_FALSE(HasResult()) << "nothing before the user answers";

    QAbstractItemView* list = List(window);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([list] { return Row(list, QStringLiteral("access.log")) >= 0; }));
    EXPECT_TRUE(WaitFor([window] {
        return window->windowTitle().startsWith(QStringLiteral("Pick a Folder - ")) &&
               window->windowTitle().contains(QLatin1Char('#'));
    })) << "the title keeps its purpose when it names the data source";
    // Nothing selected: the current folder.
    EXPECT_EQ(bar->PickedFolder(), ku(WorkPath("/x")));
    // A file selected: still the current folder.
    list->setFocus();
    list->setCurrentIndex(list->model()->index(Row(list, QStringLiteral("access.log")), 0));
    EXPECT_EQ(bar->PickedFolder(), ku(WorkPath("/x")));
    // One folder selected: that folder.
    list->setCurrentIndex(list->model()->index(Row(list, QStringLiteral("a")), 0));
    ASSERT_EQ(bar->PickedFolder(), ku(WorkPath("/x/a")));

    bar->ok_button()->click();
    EXPECT_EQ(Result(), "1.0\r\n1\r\nReady\r\n" + Server(server) + "\r\n" + WorkPath("/x/a"));
    EXPECT_TRUE(bar->answered());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 10)) << "the window goes";
}

TEST_F(BrowsePick, CancelOrClosingTheWindowWritesACancel) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    for (const bool close : {false, true}) {
        CBrowseSplt* window = Pick(FtpUri(server, "/x"));
        ASSERT_NE(window, nullptr);
        CBrowsePickBar* bar = CBrowsePickBar::Of(window);
        ASSERT_NE(bar, nullptr);
        if (close)
            window->close();
        else
            bar->cancel_button()->click();
        EXPECT_EQ(Result(), "1.0\r\n0\r\nCancelled\r\n") << (close ? "closed" : "Cancel");
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 10));
    }
    // A window destroyed without an answer (the program ends) answers too.
    CBrowseSplt* window = Pick(FtpUri(server, "/x"));
    ASSERT_NE(window, nullptr);
    delete window;
    EXPECT_EQ(Result(), "1.0\r\n0\r\nCancelled\r\n");
}

// The program that asked for a pick stops waiting (PICK /Cancel with the pick's result file): that
// window closes without writing to the file nobody reads any more; other picks stay open, and
// a malformed or networked cancel ends nothing.
TEST_F(BrowsePick, AWaiterThatGivesUpClosesItsWindowAndNothingIsWritten) {
    peers::Peer* server = Ftp();
    if (!server) GTEST_SKIP() << "vsftpd did not start";
    CBrowseSplt* given_up = Pick(FtpUri(server, "/x"));
    ASSERT_NE(given_up, nullptr);
    const std::string given_up_file = result_;
    CBrowseSplt* other = Pick(FtpUri(server, "/x"));
    ASSERT_NE(other, nullptr);
    const std::string other_file = result_;

    const std::string cancel = "PICK /Cancel /Result=" + given_up_file;
    EXPECT_TRUE(proc_->Run(ku(cancel), KT_CMD_LOCAL));
    EXPECT_FALSE(given_up->isVisible());
    EXPECT_FALSE(fs::exists(given_up_file)) << "its reader has gone";
    EXPECT_TRUE(other->isVisible());
    EXPECT_FALSE(proc_->Run(ku(cancel), KT_CMD_LOCAL)) << "nothing open for that file any more";

    const std::vector<std::string> malformed = {
        "PICK /Cancel", "PICK /Cancel /Result=" + other_file + " ftp://127.0.0.1/x",
        "PICK /Cancel /Force /Result=" + other_file};
    for (const std::string& line : malformed) {
        EXPECT_FALSE(proc_->Run(ku(line), KT_CMD_LOCAL)) << line;
    }
    EXPECT_FALSE(proc_->Run(ku("PICK /Cancel /Result=" + other_file), KT_CMD_NET));
    EXPECT_TRUE(other->isVisible());
    EXPECT_FALSE(fs::exists(other_file));

    // A new pick on the open one's file replaces it; the new one answers as usual.
    const auto before = CBrowseSplt::Windows();
    ASSERT_TRUE(
        proc_->Run(ku("PICK /NoInfo /Result=" + other_file + " \"" + FtpUri(server, "/x") + "\""),
                   KT_CMD_LOCAL));
    EXPECT_FALSE(other->isVisible());
    CBrowseSplt* replacing = nullptr;
    for (CBrowseSplt* window : CBrowseSplt::Windows())
        if (std::find(before.begin(), before.end(), window) == before.end()) replacing = window;
    ASSERT_NE(replacing, nullptr);
    EXPECT_FALSE(fs::exists(other_file));
    CBrowsePickBar::Of(replacing)->cancel_button()->click();
    EXPECT_EQ(Result(), "1.0\r\n0\r\nCancelled\r\n");
    EXPECT_TRUE(WaitFor([] { return CBrowseSplt::Count() == 0; }, 10));
}

TEST_F(BrowsePick, OtherServersAndLinesFromTheNetworkAreRefused) {
    struct Case {
        std::string uri;
        KT_CMD_ORIGIN origin;
        std::string result;  // "" when none is written
    };
    const Case cases[] = {
        {"http://127.0.0.1:1/x", KT_CMD_LOCAL,
         "1.0\r\n0\r\nError\r\nOnly FTP, FTPS and SFTP servers can be picked from."},
        {"tarvex://FTP|Logvane|Website1|LogSet1|", KT_CMD_LOCAL,
         "1.0\r\n0\r\nError\r\nOnly FTP, FTPS and SFTP servers can be picked from."},
        {"ftp://127.0.0.1:1/x", KT_CMD_NET, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Pick(c.uri, c.origin), nullptr) << c.uri;
        EXPECT_EQ(Result(), c.result) << c.uri;
        EXPECT_EQ(CBrowseSplt::Count(), 0) << c.uri;
    }
    // Two addresses are one too many.
    result_ = root_ + "/results/two";
    EXPECT_FALSE(proc_->Run(ku("PICK /Result=" + result_ + " ftp://a/ ftp://b/"), KT_CMD_LOCAL));
    EXPECT_EQ(Result(), "1.0\r\n0\r\nError\r\nInvalid number of parameters.");
}

}  // namespace browse_pick_test
