// The analyser with the real client, end to end: a web site's log set on vsftpd is made through
// the analyser's log-set wizard (which registers it with the client), its logs are downloaded
// with the analyser's Download command through the real tarvex program, and a report set is
// run over them with the real engine. The client keeps running once started; each analyser
// command starts a second tarvex process that hands its line over, as on a user's desktop. The
// client's windows are on an X server of the test's own (Xvfb), where the test answers the copy
// dialog as its user would, with the Enter key (xdotool).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analyser/app/website_creation.h"
#include "analyser/common/reg_util.h"
#include "analyser/logs/tarvex.h"
#include "analyser/site/cls_settings.h"
#include "analyser/ui/logs/form_log_set.h"
#include "analyser/ui/logs/form_tarvex.h"
#include "analyser/ui/logs/tarvex_ui.h"
#include "analyser/ui/logs/uc_log_files.h"
#include "sshd_peer.h"
#include "tarvex_process.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/common/test_env.h"
#include "tests/analyser/run/ui/run_world.h"
#include "transfer/client/start/instance_control.h"
#include "vsftpd_peer.h"

namespace analyser_e2e_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarvex_process::Client;
using tarvex_process::WaitFor;

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Whether the process runs (a zombie has ended).
bool ProcessRuns(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Waits until the client the instance state below the test's runtime folder names has ended: a
// client the analyser started (a pick's own tarvex) may still be closing when its QUIT has been
// answered, and the next test's first command must not be handed to it.
bool NoClientRuns(std::chrono::milliseconds limit) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime) return true;
    std::error_code ec;
    std::vector<pid_t> pids;
    for (auto it = fs::recursive_directory_iterator(runtime, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename() != "instance.state") continue;
        std::istringstream lines(FileText(it->path()));
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("pid=")) pids.push_back(std::atoi(line.c_str() + 4));
    }
    return WaitFor(
        [&pids] {
            return std::none_of(pids.begin(), pids.end(),
                                [](pid_t pid) { return pid > 0 && ProcessRuns(pid); });
        },
        limit);
}

// An X server of the test's own: Xvfb on the display number it chooses itself (-displayfd).
// -noreset: an X server resets itself whenever its last client leaves, and drops the clients
// still connecting while it does; the test's xdotool runs come and go every moment, so without
// it a client started meanwhile (the tarvex the analyser starts) may fail to open the display.
class XServer {
public:
    XServer() {
        int fds[2] = {-1, -1};
        if (::pipe(fds) != 0) return;
        pid_ = tarvex_process::Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]),
                                      "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                                      "-noreset"},
                                     true);
        ::close(fds[1]);
        std::string number;
        pollfd wait{.fd = fds[0], .events = POLLIN, .revents = 0};
        char c = 0;
        // A loaded two-core machine can take many seconds to start it.
        while (pid_ > 0 && ::poll(&wait, 1, 60000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty()) return;
        // The number comes when the server listens; a client is served once the server has
        // also set up its keyboard, which it may still be doing on a busy machine.
        const std::string display = ":" + number;
        if (WaitFor(
                [&] {
                    return peers::run_program({"/usr/bin/env", "DISPLAY=" + display,
                                               "/usr/bin/xdotool", "getdisplaygeometry"},
                                              nullptr) == 0;
                },
                60s))
            display_ = display;
    }
    ~XServer() { tarvex_process::End(pid_, SIGTERM); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":<n>", or empty when the server did not start.
    [[nodiscard]] const std::string& display() const { return display_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

// The user at the X server: answers every window whose title matches (the copy dialog, the
// client's questions and information boxes) with its key until stopped, and counts the windows
// of each title answered.
struct Answer {
    std::string title;
    std::string key = "Return";
    // Typed into the window's focused field before the key (a password the client asks for).
    std::string text = {};
};

// The visible windows whose title matches, by X window id.
std::vector<std::string> VisibleWindows(const std::string& title) {
    std::string ids;
    (void)peers::run_program(
        {"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, &ids);
    std::vector<std::string> found;
    std::istringstream lines(ids);
    for (std::string id; std::getline(lines, id);)
        if (!id.empty()) found.push_back(id);
    return found;
}

class User {
public:
    explicit User(std::vector<Answer> answers)
        : answers_(std::move(answers)), answered_(answers_.size()), thread_([this] { Watch(); }) {}
    ~User() {
        stop_ = true;
        thread_.join();
    }
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    [[nodiscard]] int answered(std::size_t title) const { return answered_[title]; }

private:
    static std::vector<std::string> Visible(const std::string& title) {
        return VisibleWindows(title);
    }
    void Watch() {
        std::vector<std::string> done;
        while (!stop_) {
            for (std::size_t t = 0; t < answers_.size(); ++t) {
                for (const std::string& id : Visible(answers_[t].title)) {
                    // The window has laid itself out and taken its entries before the key.
                    std::this_thread::sleep_for(300ms);
                    (void)peers::run_program({"/usr/bin/xdotool", "windowfocus", "--sync", id});
                    // The key goes to the window with the focus: only once that is this one (on a
                    // busy machine another window may still hold it, and would take the key).
                    std::string focus;
                    (void)peers::run_program({"/usr/bin/xdotool", "getwindowfocus"}, &focus);
                    while (!focus.empty() && std::isspace(static_cast<unsigned char>(focus.back())))
                        focus.pop_back();
                    if (focus != id) continue;
                    if (!answers_[t].text.empty())
                        (void)peers::run_program(
                            {"/usr/bin/xdotool", "type", "--window", id, answers_[t].text});
                    (void)peers::run_program({"/usr/bin/xdotool", "key", answers_[t].key});
                    const bool gone = WaitFor(
                        [&] {
                            const auto now = Visible(answers_[t].title);
                            return std::find(now.begin(), now.end(), id) == now.end();
                        },
                        2s);
                    if (gone && std::find(done.begin(), done.end(), id) == done.end()) {
                        done.push_back(id);
                        ++answered_[t];
                    }
                }
            }
            std::this_thread::sleep_for(200ms);
        }
    }

    std::vector<Answer> answers_;
    std::vector<std::atomic<int>> answered_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The running client's state file says it has started and listens for forwarded lines.
bool ClientReady(pid_t pid) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr) return false;
    const fs::path state = fs::path(runtime) / "tarvex" / "instance.state";
    return WaitFor(
        [&] {
            const auto parsed = tarvex::ParseInstanceState(FileText(state));
            return parsed && parsed->pid == pid && parsed->ready && parsed->rctrl;
        },
        60s);
}

class AnalyserWithClient : public ::testing::Test {
protected:
    static void TearDownTestSuite() { peers::VsftpdPeers::release(); }

    void SetUp() override {
        std::string why;
        server_ = peers::VsftpdPeers::get().plain(why);
        if (server_ == nullptr) {
            if (peers::in_ci()) FAIL() << why;
            GTEST_SKIP() << why;
        }
        for (const char* program : {"/usr/bin/Xvfb", "/usr/bin/xdotool"}) {
            if (peers::have_program(program)) continue;
            if (peers::in_ci()) FAIL() << program << " is missing";
            GTEST_SKIP() << program << " is missing";
        }
        world_ = std::make_unique<run_test::RunWorld>(false);
        ASSERT_TRUE(world_->Bound());
        // The clients' folder for temporary copies stays after them: it goes with the test's
        // own TMPDIR, which the peers a test starts use as well (their accounts pass through).
        tmp_dir_ = std::make_unique<platform_test::TempDir>();
        fs::permissions(tmp_dir_->path(), fs::perms::owner_all | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
        tmp_ = std::make_unique<common_test::ScopedEnv>("TMPDIR", tmp_dir_->str());
        // The installed client, as its installation registers it.
        RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue,
                           TARVEX_EXE);
        ASSERT_TRUE(Tarvex::IsClientInstalled());
    }
    void TearDown() override {
        EXPECT_TRUE(NoClientRuns(60s)) << "a client still runs after the test";
        if (!remote_logs_.empty()) fs::remove_all(remote_logs_);
        tmp_.reset();
        tmp_dir_.reset();
        world_.reset();
    }

    // The fixture days on the server, in a folder of the test account.
    void PutLogsOnTheServer() {
        const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
        remote_logs_ = setup.work + "/e2e-logs-" + std::to_string(::getpid());
        fs::create_directories(remote_logs_);
        for (const auto& entry : fs::directory_iterator(run_test::RunWorld::FixtureFolder()))
            fs::copy_file(entry.path(), remote_logs_ + "/" + entry.path().filename().string());
        for (const auto& entry : fs::recursive_directory_iterator(remote_logs_))
            ASSERT_EQ(::chown(entry.path().c_str(), setup.uid, setup.gid), 0);
        ASSERT_EQ(::chown(remote_logs_.c_str(), setup.uid, setup.gid), 0);
    }

    std::string Server() const { return "127.0.0.1:" + std::to_string(server_->port()); }

    // The client started with the registration of the site's log set on the server, password
    // included (the registration keeps it); it becomes the running client. Null (the test
    // failed) when it did not get ready or the registration failed.
    std::unique_ptr<Client> StartKnowingThePassword() {
        const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
        const std::string result = world_->Site().dir().str("reg-result");
        auto client = std::make_unique<Client>(
            std::vector<std::string>{
                "reg", "/Result=" + result, "/NoInfo", "/RdOnly", "/UseNew",
                "ftp://" + setup.user + ":" + setup.password + "@" + Server() + remote_logs_,
                Tarvex::DataSourceName(world_->Site().Site()->Id(), world_->Site().Set().Id)},
            world_->Site().dir().str("client-output.txt"));
        if (!ClientReady(client->pid())) {
            ADD_FAILURE() << "the client did not get ready: " << client->Report();
            return nullptr;
        }
        if (!WaitFor([&] { return FileText(result) == "1.0\r\n1\r\nReady\r\n"; }, 60s)) {
            ADD_FAILURE() << "registration: " << FileText(result) << "; " << client->Report();
            return nullptr;
        }
        return client;
    }

    // The log set downloads from the server's folder of the fixture days.
    void PointTheSetAtTheLogs() {
        ClsLogSet& set = world_->Site().Set();
        set.RemoteLogSetInfo.Where = ClsRemoteLogSetInfo::kWhereRemote;
        set.RemoteLogSetInfo.Server = Server();
        set.RemoteLogSetInfo.UserName = peers::VsftpdPeers::get().setup().user;
        set.RemoteLogSetInfo.LogsDir = remote_logs_;
    }

    // The analyser's Download of the log set, waited for to its outcome (a test that goes wrong
    // stops waiting after 90 seconds: `in_time` then turns false).
    Tarvex::Outcome Download(bool& in_time) {
        const auto give_up = std::chrono::steady_clock::now() + 90s;
        auto waits = std::make_shared<Tarvex::WaitHooks>();
        waits->cancelled = [give_up] { return std::chrono::steady_clock::now() > give_up; };
        Services::Replace(&Services::waits, waits);
        const Tarvex::Outcome outcome = Tarvex::RunClientCommandWithReason(
            Tarvex::DownloadCommand(world_->Site().Site()->Id(), world_->Site().Set()));
        Services::Replace(&Services::waits, nullptr);
        in_time = std::chrono::steady_clock::now() < give_up;
        return outcome;
    }

    // Whether every fixture day reached the log set's folder unchanged.
    bool LogsArrived() const {
        for (const auto& entry : fs::directory_iterator(remote_logs_)) {
            const fs::path local = fs::path(world_->Site().LogFolder()) / entry.path().filename();
            if (FileText(local) != FileText(entry.path())) return false;
        }
        return true;
    }

    // The lines of the client's program logs that hold `text`.
    static std::vector<std::string> ClientLogLines(const std::string& text) {
        std::vector<std::string> found;
        std::error_code ec;
        const fs::path folder = fs::path(Tarvex::ClientDataFolder()) / "logs";
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            std::istringstream lines(FileText(entry.path()));
            for (std::string line; std::getline(lines, line);)
                if (line.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }

    peers::Peer* server_ = nullptr;
    std::unique_ptr<run_test::RunWorld> world_;
    std::unique_ptr<platform_test::TempDir> tmp_dir_;
    std::unique_ptr<common_test::ScopedEnv> tmp_;
    std::string remote_logs_;
};

TEST_F(AnalyserWithClient, ALogSetOnFtpIsDownloadedThroughTheClientAndReportedOn) {
    PutLogsOnTheServer();
    const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
    ClsWebsite& site = *world_->Site().Site();
    ClsLogSet& set = world_->Site().Set();
    ui_test::Boxes boxes(MsgAnswer::Yes);
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    // The client's windows go to that server; the analyser's own stay off screen.
    common_test::ScopedEnv display("DISPLAY", x.display());
    common_test::ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
    // The user confirms the copy dialog, the data source's sheet that the log-set wizard opens
    // in the client (its title ends in " Properties") and the client's information boxes.
    User user(
        {{.title = "Tarvex: File Transfer"}, {.title = ".* Properties"}, {.title = "Tarvex Info"}});

    // The password lives only in the client: the user has given it to the client's data source
    // before (the analyser's registration keeps it). This start becomes the running client.
    const auto client = StartKnowingThePassword();
    ASSERT_NE(client, nullptr);

    // The log-set wizard: download with Tarvex from the server into the site's log folder.
    {
        FormLogSet wizard;
        wizard.LogSet = &set;
        wizard.Init();
        wizard.OptWhere(2)->setChecked(true);
        wizard.ButNext()->click();
        ASSERT_EQ(wizard.Step(), FormLogSet::kStepDownload);
        wizard.EditHostName()->setText(QString::fromStdString(Server()));
        wizard.EditUserName()->setText(QString::fromStdString(setup.user));
        wizard.EditLogsDir()->setText(QString::fromStdString(remote_logs_));
        wizard.ButNext()->click();
        wizard.EditLocalFullPath()->setText(QString::fromStdString(world_->Site().LogFolder()));
        wizard.ButNext()->click();
        ASSERT_EQ(wizard.Result(), 1);
    }
    EXPECT_EQ(set.RemoteLogSetInfo.Where, ClsRemoteLogSetInfo::kWhereRemote);
    // The client's data-source file holds the log set where the analyser reads it back.
    Tarvex::RemoteFields stored;
    stored.LogSetId = set.Id;
    ASSERT_TRUE(Tarvex::ReadDataSourceNode(stored, site.Id(), true));
    EXPECT_EQ(stored.Server, Server());
    EXPECT_EQ(stored.UserName, setup.user);

    // Download Log Files: one CP through a second tarvex process, waited for to its result (a
    // test that goes wrong gives up after three minutes instead of waiting for ever).
    const auto give_up = std::chrono::steady_clock::now() + 180s;
    auto waits = std::make_shared<Tarvex::WaitHooks>();
    waits->cancelled = [give_up] { return std::chrono::steady_clock::now() > give_up; };
    Services::Replace(&Services::waits, waits);
    {
        FormTarvex download;
        download.Init();
        ASSERT_EQ(download.ListedCount(), 1);
        download.ButOK()->click();
        EXPECT_EQ(download.Result(), 1);
    }
    Services::Replace(&Services::waits, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now(), give_up);
    EXPECT_GE(user.answered(0), 1) << "the copy dialog showed and was confirmed";
    for (const auto& entry : fs::directory_iterator(remote_logs_)) {
        const fs::path local = fs::path(world_->Site().LogFolder()) / entry.path().filename();
        EXPECT_EQ(FileText(local), FileText(entry.path())) << local << " differs or is missing";
    }
    for (const auto& box : boxes.shown) ADD_FAILURE() << box.prompt;

    // A report set over the downloaded days.
    ASSERT_TRUE(site.LogSets().Update(0));
    ASSERT_EQ(set.Count(), 3);
    RunHarness harness;
    const auto run = run_test::RunWorld::FixtureRun();
    const auto runner = harness.Run(run);
    ASSERT_EQ(runner->Result(), ClsRunner::Ending::Recorded);
    const std::string root = run->Path_RunRootFolderWithSlash();
    EXPECT_TRUE(fs::is_regular_file(root + "Html/index.htm"));
    EXPECT_NE(FileText(root + "XML/TopUrls.xml").find("<ResultsCount>"), std::string::npos);

    // The analyser's other lines: the data source's settings (no sheet to show yet: found is
    // enough), then its removal with the log set.
    EXPECT_TRUE(Tarvex::EditDataSource(site.Id(), set.Id));
    EXPECT_TRUE(Tarvex::UnregisterLogSet(site.Id(), set.Id));

    Client quit({"QUIT"});
    EXPECT_EQ(quit.Wait(60s), 0);
    EXPECT_EQ(client->Wait(60s), 0);
    // The copy dialog's OK kept the destination folder as the local computer's download folder.
    const std::string ds =
        FileText(fs::path(Tarvex::ClientDataFolder()) / std::string(Tarvex::kDataSourceFile));
    std::istringstream lines(ds);
    bool kept = false;
    for (std::string line; std::getline(lines, line);)
        kept = kept || (line.find("PATH_DOWN") != std::string::npos &&
                        line.find(world_->Site().LogFolder()) != std::string::npos);
    EXPECT_TRUE(kept) << ds;
    stored = Tarvex::RemoteFields{};
    stored.LogSetId = set.Id;
    EXPECT_FALSE(Tarvex::ReadDataSourceNode(stored, site.Id(), true)) << "removed";
}

// A line of the command language through the client against OpenSSH's sshd: the client's own
// start line downloads a folder over SFTP, the user confirms the copy dialog and trusts the
// server's host key when the client asks.
TEST_F(AnalyserWithClient, AnSftpDownloadRunsThroughTheClient) {
    peers::SshdSetup sshd_setup;
    std::string why;
    if (!sshd_setup.prepare(why)) {
        if (peers::in_ci()) FAIL() << why;
        GTEST_SKIP() << why;
    }
    const std::string remote = sshd_setup.work + "/e2e-sftp-logs";
    fs::create_directories(remote);
    for (const auto& entry : fs::directory_iterator(run_test::RunWorld::FixtureFolder())) {
        const std::string file = remote + "/" + entry.path().filename().string();
        fs::copy_file(entry.path(), file, fs::copy_options::overwrite_existing);
        sshd_setup.give(file);
    }
    sshd_setup.give(remote);
    PEER_START(sshd, peers::sshd_spec(sshd_setup, peers::SshdConfig::kDefaults));
    ui_test::Boxes boxes(MsgAnswer::Yes);
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    common_test::ScopedEnv display("DISPLAY", x.display());
    common_test::ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
    User user({{.title = "Tarvex: File Transfer"},
               {.title = "Tarvex", .key = "alt+y"},
               {.title = "Tarvex Info"}});

    const std::string local = world_->Site().LogFolder();
    const std::string result = world_->Site().dir().str("cp-result");
    Client client({"CP", "/Result=" + result, "/Binary",
                   "sftp://" + sshd_setup.user + ":" + sshd_setup.password +
                       "@127.0.0.1:" + std::to_string(sshd->port()) + remote + "/*",
                   local + "/"},
                  world_->Site().dir().str("client-output.txt"));
    EXPECT_TRUE(WaitFor([&] { return !FileText(result).empty() || client.Ended(); }, 120s))
        << client.Report();
    ASSERT_EQ(FileText(result), "1.0\r\n1\r\nReady\r\n") << client.Report();
    for (const auto& entry : fs::directory_iterator(remote)) {
        const fs::path copy = fs::path(local) / entry.path().filename();
        EXPECT_EQ(FileText(copy), FileText(entry.path())) << copy << " differs or is missing";
    }
    EXPECT_GE(user.answered(0), 1) << "the copy dialog showed and was confirmed";
    EXPECT_GE(user.answered(1), 1) << "the host key was asked about";

    Client quit({"QUIT"});
    EXPECT_EQ(quit.Wait(60s), 0);
    EXPECT_EQ(client.Wait(60s), 0);
}

// "Pick with Browser..." of the log-set wizard through the real client: the analyser starts a
// second tarvex process whose PICK the running client takes over (and, with no client running,
// one that becomes the running client); the client's picking window shows on the X server, the
// user confirms it (Ctrl+Return) or cancels it (Escape), and the wizard's fields take the server
// and the folder as the client names them, or stay as they were.
TEST_F(AnalyserWithClient, TheLogSetWizardPicksTheLogsDirectoryInTheClient) {
    PutLogsOnTheServer();
    const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
    ClsLogSet& set = world_->Site().Set();
    ui_test::Boxes boxes(MsgAnswer::Yes);
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    common_test::ScopedEnv display("DISPLAY", x.display());
    common_test::ScopedEnv platform("QT_QPA_PLATFORM", "xcb");

    // The client knows the server's password from an earlier registration; it runs.
    const auto client = StartKnowingThePassword();
    ASSERT_NE(client, nullptr);
    const auto give_up = std::chrono::steady_clock::now() + 120s;
    auto waits = std::make_shared<Tarvex::WaitHooks>();
    waits->cancelled = [give_up] { return std::chrono::steady_clock::now() > give_up; };
    Services::Replace(&Services::waits, waits);

    FormLogSet wizard;
    wizard.LogSet = &set;
    wizard.Init();
    wizard.OptWhere(2)->setChecked(true);
    wizard.ButNext()->click();
    ASSERT_EQ(wizard.Step(), FormLogSet::kStepDownload);
    const QString typed_server = QString::fromStdString("ftp://" + Server());
    const QString typed_dir = QString::fromStdString(remote_logs_ + "/");
    wizard.EditHostName()->setText(typed_server);
    wizard.EditUserName()->setText(QString::fromStdString(setup.user));
    wizard.EditLogsDir()->setText(typed_dir);
    {
        User user(std::vector<Answer>{{.title = "Pick a Folder - .*", .key = "Escape"}});
        wizard.RemoteFields()->ButBrowseUrl()->click();
        // The answer comes as the window goes; the user sees it gone a moment later.
        EXPECT_TRUE(WaitFor([&] { return user.answered(0) == 1; }, 10s));
    }
    EXPECT_EQ(wizard.EditHostName()->text(), typed_server) << "cancelled";
    EXPECT_EQ(wizard.EditLogsDir()->text(), typed_dir);
    {
        // The user stops waiting in the analyser as soon as the picking window shows: the
        // window closes in the client.
        const std::string picking = "Pick a Folder - .*";
        auto stop_waiting = std::make_shared<Tarvex::WaitHooks>();
        stop_waiting->cancelled = [&picking, give_up] {
            return std::chrono::steady_clock::now() > give_up || !VisibleWindows(picking).empty();
        };
        Services::Replace(&Services::waits, stop_waiting);
        wizard.RemoteFields()->ButBrowseUrl()->click();
        Services::Replace(&Services::waits, waits);
        EXPECT_TRUE(WaitFor([&] { return VisibleWindows(picking).empty(); }, 10s))
            << "the picking window stayed open";
    }
    EXPECT_EQ(wizard.EditHostName()->text(), typed_server) << "cancelled";
    EXPECT_EQ(wizard.EditLogsDir()->text(), typed_dir);
    {
        User user(std::vector<Answer>{{.title = "Pick a Folder - .*", .key = "ctrl+Return"}});
        wizard.RemoteFields()->ButBrowseUrl()->click();
        // The answer comes as the window goes; the user sees it gone a moment later.
        EXPECT_TRUE(WaitFor([&] { return user.answered(0) == 1; }, 10s));
    }
    EXPECT_EQ(wizard.EditHostName()->text().toStdString(), Server());
    EXPECT_EQ(wizard.EditLogsDir()->text().toStdString(), remote_logs_ + "/");
    EXPECT_EQ(wizard.EditUserName()->text().toStdString(), setup.user);
    {
        Client quit({"QUIT"});
        EXPECT_EQ(quit.Wait(60s), 0);
        EXPECT_EQ(client->Wait(60s), 0);
    }

    // No client running: the pick's own tarvex becomes the running client and answers the same.
    wizard.EditLogsDir()->setText(
        QString::fromStdString(remote_logs_ + "/../" + fs::path(remote_logs_).filename().string()));
    {
        User user(std::vector<Answer>{{.title = "Pick a Folder - .*", .key = "ctrl+Return"}});
        wizard.RemoteFields()->ButBrowseUrl()->click();
        EXPECT_TRUE(WaitFor([&] { return user.answered(0) == 1; }, 10s));
    }
    Services::Replace(&Services::waits, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now(), give_up);
    EXPECT_EQ(wizard.EditHostName()->text().toStdString(), Server());
    EXPECT_EQ(wizard.EditLogsDir()->text().toStdString(), remote_logs_ + "/")
        << "the folder as the server names it, with its closing slash";
    for (const auto& box : boxes.shown) ADD_FAILURE() << box.prompt;
    Client quit({"QUIT"});
    EXPECT_EQ(quit.Wait(60s), 0);
}

// A web site made by the New Web Site wizard with its logs on vsftpd: opening it registers its log
// set with the real client (the wizard itself hands nothing to the client), the user gives the
// client the password it asks for, and Download Files in the Log Files view copies the logs
// through the client and lists them at once, saying how many came.
TEST_F(AnalyserWithClient, ASiteMadeByTheNewWebSiteWizardDownloadsThroughTheClient) {
    PutLogsOnTheServer();
    const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
    ui_test::Boxes boxes(MsgAnswer::Ok);
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    common_test::ScopedEnv display("DISPLAY", x.display());
    common_test::ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
    // The user confirms the copy dialog, types the password when the client asks for it and
    // confirms the client's information boxes.
    User user({{.title = "Tarvex: File Transfer"},
               {.title = "Tarvex", .key = "Return", .text = setup.password},
               {.title = "Tarvex Info"}});

    // The wizard's answers: the logs are downloaded with Tarvex from the server.
    WizardAnswers answers;
    answers.HomePageUrl = "http://www.example.com/";
    answers.WebSiteName = "Wizard Site";
    answers.ReportsFolder = world_->Site().dir().str("wizard-reports");
    answers.TechnologiesIndices = "*";
    answers.Where = WizardAnswers::kWhereDownload;
    answers.LocalFullPath = world_->Site().dir().str("wizard-logs");
    answers.FtpHostName = Server();
    answers.FtpLogsDir = remote_logs_ + "/";
    answers.FtpUserName = setup.user;
    const WebsiteCreation::Outcome made = WebsiteCreation::Create(answers, *Globals::Settings());
    ASSERT_EQ(made.kind, WebsiteCreation::Outcome::Kind::Created);
    Globals::SetCurrentWebsite(Globals::Singletons()->OpenWebsiteBySubfolderBaseExt(made.id));
    ClsWebsite& site = *Globals::CurrentWebsite();
    ASSERT_EQ(site.Id(), made.id);
    ClsLogSet& set = *site.LogSets().Item(1);
    ASSERT_EQ(set.RemoteLogSetInfo.Where, ClsRemoteLogSetInfo::kWhereRemote);
    Tarvex::RemoteFields stored;
    stored.LogSetId = set.Id;
    EXPECT_FALSE(Tarvex::ReadDataSourceNode(stored, site.Id(), true)) << "not known yet";

    const auto give_up = std::chrono::steady_clock::now() + 180s;
    auto waits = std::make_shared<Tarvex::WaitHooks>();
    waits->cancelled = [give_up] { return std::chrono::steady_clock::now() > give_up; };
    Services::Replace(&Services::waits, waits);
    // The main window registers what the client lacks whenever it opens a site. The first
    // command starts the client, which stays running.
    EXPECT_EQ(TarvexUi::RegisterMissingSources(site), 1);
    stored = Tarvex::RemoteFields{};
    stored.LogSetId = set.Id;
    ASSERT_TRUE(Tarvex::ReadDataSourceNode(stored, site.Id(), true));
    EXPECT_EQ(stored.Server, Server());
    EXPECT_EQ(stored.UserName, setup.user);
    EXPECT_EQ(TarvexUi::RegisterMissingSources(site), 0) << "known now";

    // Download Files in the Log Files view, the dialog confirmed with OK.
    UcLogFiles view;
    view.SetLogSets(&site.LogSets());
    view.UpdateUi();
    QTimer confirm;
    QObject::connect(&confirm, &QTimer::timeout, &confirm, [&confirm] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<FormTarvex*>(window);
            if (dialog == nullptr || !dialog->isVisible()) continue;
            confirm.stop();
            QTimer::singleShot(0, dialog->ButOK(), [dialog] { dialog->ButOK()->click(); });
            return;
        }
    });
    confirm.start(20);
    view.ButDownload_Click();
    Services::Replace(&Services::waits, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now(), give_up);
    EXPECT_GE(user.answered(0), 1) << "the copy dialog showed and was confirmed";
    std::vector<std::string> expected;
    for (const auto& entry : fs::directory_iterator(remote_logs_)) {
        const fs::path local = fs::path(answers.LocalFullPath) / entry.path().filename();
        EXPECT_EQ(FileText(local), FileText(entry.path())) << local << " differs or is missing";
        expected.push_back(entry.path().filename().string());
    }
    std::ranges::sort(expected);
    // Listed without a Re-scan, and counted.
    EXPECT_EQ(set.Count(), static_cast<int>(expected.size()));
    std::vector<std::string> listed;
    if (const QTreeWidgetItem* set_row = view.ListLogs()->topLevelItem(0))
        for (int i = 0; i < set_row->childCount(); ++i)
            listed.push_back(set_row->child(i)->text(UcLogFiles::kColName).toStdString());
    std::ranges::sort(listed);
    EXPECT_EQ(listed, expected);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().prompt,
              std::to_string(expected.size()) +
                  " new log files were downloaded. The list of log files now shows them.");
    for (std::size_t i = 0; i + 1 < boxes.shown.size(); ++i) ADD_FAILURE() << boxes.shown[i].prompt;
    view.SetLogSets(nullptr);

    Client quit({"QUIT"});
    EXPECT_EQ(quit.Wait(60s), 0);
}

// The settings of a data source in the client's data-source file (the SET lines of its block,
// key and value), found by its place ("Ftp|127.0.0.1:2121"); empty when it is not there.
std::vector<std::pair<std::string, std::string>> StoredSettings(const std::string& place) {
    const std::string ds =
        FileText(fs::path(Tarvex::ClientDataFolder()) / std::string(Tarvex::kDataSourceFile));
    std::istringstream lines(ds);
    std::vector<std::pair<std::string, std::string>> settings;
    bool in_block = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("NODE:")) {
            in_block = line.ends_with(" NAME = Tarvex|" + place);
            continue;
        }
        if (!in_block || !line.starts_with("SET ")) continue;
        const std::size_t blank = line.find(' ', 4);
        settings.emplace_back(line.substr(4, blank - 4),
                              blank == std::string::npos ? std::string() : line.substr(blank + 1));
    }
    return settings;
}

std::string StoredSetting(const std::string& place, const std::string& key) {
    for (const auto& [k, v] : StoredSettings(place))
        if (k == key) return v;
    return {};
}

// A user who first made a data source for the server in the client (filed below the FTP group
// and named after the server, with the password and a start folder of their own), then a web site
// whose logs are on the same server for the same user: the analyser's registration gives the
// log set a data source of its own, the user's source keeps its folder, and Download brings the
// logs, again after the client was ended and the analyser's command started it anew.
TEST_F(AnalyserWithClient, ALogSetBesideTheUsersOwnSourceOfTheServerGetsASourceOfItsOwn) {
    PutLogsOnTheServer();
    const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
    ClsWebsite& site = *world_->Site().Site();
    ClsLogSet& set = world_->Site().Set();
    ui_test::Boxes boxes(MsgAnswer::Ok);
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    common_test::ScopedEnv display("DISPLAY", x.display());
    common_test::ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
    // The user confirms the copy dialog, types the password when the client asks for it and
    // confirms the client's information boxes.
    User user({{.title = "Tarvex: File Transfer"},
               {.title = "Tarvex", .key = "Return", .text = setup.password},
               {.title = "Tarvex Info"}});

    const std::string own_place = "Ftp|" + Server();
    const std::string own_folder = setup.work;
    auto client = std::make_unique<Client>(
        std::vector<std::string>{"reg", "/NoInfo",
                                 "ftp://" + setup.user + ":" + setup.password + "@" + Server() +
                                     own_folder},
        world_->Site().dir().str("client-output.txt"));
    ASSERT_TRUE(ClientReady(client->pid())) << client->Report();
    ASSERT_TRUE(WaitFor([&] { return StoredSetting(own_place, "DEFAULT_PATH") == own_folder; },
                        60s))
        << client->Report();
    const auto own_before = StoredSettings(own_place);

    // The log set downloads from the same server and user into the site's log folder.
    set.RemoteLogSetInfo.Where = ClsRemoteLogSetInfo::kWhereRemote;
    set.RemoteLogSetInfo.Server = Server();
    set.RemoteLogSetInfo.UserName = setup.user;
    set.RemoteLogSetInfo.LogsDir = remote_logs_ + "/";
    const auto give_up = std::chrono::steady_clock::now() + 240s;
    auto waits = std::make_shared<Tarvex::WaitHooks>();
    waits->cancelled = [give_up] { return std::chrono::steady_clock::now() > give_up; };
    Services::Replace(&Services::waits, waits);
    EXPECT_EQ(TarvexUi::RegisterMissingSources(site), 1);
    Tarvex::RemoteFields stored;
    stored.LogSetId = set.Id;
    ASSERT_TRUE(Tarvex::ReadDataSourceNode(stored, site.Id(), true)) << "a source of its own";
    EXPECT_EQ(stored.Server, Server());
    EXPECT_EQ(stored.UserName, setup.user);
    EXPECT_EQ(StoredSettings(own_place), own_before) << "the user's source is as it was";

    const auto download = [&] {
        for (const auto& entry : fs::directory_iterator(remote_logs_))
            fs::remove(fs::path(world_->Site().LogFolder()) / entry.path().filename());
        FormTarvex form;
        form.Init();
        ASSERT_EQ(form.ListedCount(), 1);
        form.ButOK()->click();
        EXPECT_EQ(form.Result(), 1);
        for (const auto& entry : fs::directory_iterator(remote_logs_)) {
            const fs::path local = fs::path(world_->Site().LogFolder()) / entry.path().filename();
            EXPECT_TRUE(FileText(local) == FileText(entry.path()))
                << local << " differs or is missing";
        }
    };
    download();
    EXPECT_GE(user.answered(0), 1) << "the copy dialog showed and was confirmed";
    {
        Client quit({"QUIT"});
        EXPECT_EQ(quit.Wait(60s), 0);
        EXPECT_EQ(client->Wait(60s), 0);
    }
    // The client ended: the Download starts it again, and it knows the log set's source. The
    // journals of the finished requests go first: this start is about the data sources it reads.
    fs::remove_all(fs::path(Tarvex::ClientDataFolder()) / "requests");
    download();
    Services::Replace(&Services::waits, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now(), give_up);
    for (const auto& box : boxes.shown) ADD_FAILURE() << box.prompt;
    Client quit({"QUIT"});
    EXPECT_EQ(quit.Wait(60s), 0);
    EXPECT_TRUE(NoClientRuns(60s));
    EXPECT_EQ(StoredSettings(own_place), own_before) << "the user's source is as it was";
    EXPECT_EQ(StoredSetting("Ftp|Logvane|" + site.Id() + "|LogSet" + std::to_string(set.Id),
                            "DEFAULT_PATH"),
              remote_logs_ + "/");
}

// A download that failed because the server's folder was gone, sent again once the folder is
// back: the client continues the failed request, and the result file of the second command gets
// its outcome, so the analyser's second wait ends with the files.
TEST_F(AnalyserWithClient, ADownloadRepeatedAfterAFailureEndsItsOwnWait) {
    PutLogsOnTheServer();
    PointTheSetAtTheLogs();
    ui_test::Boxes boxes(MsgAnswer::Ok);
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    common_test::ScopedEnv display("DISPLAY", x.display());
    common_test::ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
    User user({{.title = "Tarvex: File Transfer"}, {.title = "Tarvex Info"}});
    const auto client = StartKnowingThePassword();
    ASSERT_NE(client, nullptr);

    const std::string away = remote_logs_ + ".away";
    fs::rename(remote_logs_, away);
    bool in_time = false;
    const Tarvex::Outcome failed = Download(in_time);
    EXPECT_TRUE(in_time) << "the wait of the failed download did not end";
    EXPECT_FALSE(failed.ok);
    fs::rename(away, remote_logs_);

    const Tarvex::Outcome repeated = Download(in_time);
    EXPECT_TRUE(in_time) << "the wait of the repeated download did not end";
    EXPECT_TRUE(repeated.ok) << repeated.why;
    EXPECT_TRUE(LogsArrived());

    Client quit({"QUIT"});
    EXPECT_EQ(quit.Wait(60s), 0);
    EXPECT_EQ(client->Wait(60s), 0);
}

// Downloads that ended leave journals the next start of the client reads back without a word:
// both downloads end, the client quits, starts again and quits, and its program log holds no
// error.
TEST_F(AnalyserWithClient, EndedDownloadsComeBackWithoutComplaintAfterARestart) {
    PutLogsOnTheServer();
    PointTheSetAtTheLogs();
    ui_test::Boxes boxes(MsgAnswer::Ok);
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    common_test::ScopedEnv display("DISPLAY", x.display());
    common_test::ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
    User user({{.title = "Tarvex: File Transfer"}, {.title = "Tarvex Info"}});
    {
        const auto client = StartKnowingThePassword();
        ASSERT_NE(client, nullptr);
        for (int round = 0; round < 2; ++round) {
            bool in_time = false;
            const Tarvex::Outcome outcome = Download(in_time);
            EXPECT_TRUE(in_time);
            EXPECT_TRUE(outcome.ok) << outcome.why;
        }
        Client quit({"QUIT"});
        EXPECT_EQ(quit.Wait(60s), 0);
        EXPECT_EQ(client->Wait(60s), 0);
    }
    const std::size_t errors_before = ClientLogLines("[ERROR]").size();
    // Any error box the start opens is answered and counted.
    User boxes_at_start({{.title = "Tarvex error"}});
    Client again({}, world_->Site().dir().str("client-again.txt"));
    ASSERT_TRUE(ClientReady(again.pid())) << again.Report();
    Client quit({"QUIT"});
    EXPECT_EQ(quit.Wait(60s), 0);
    EXPECT_EQ(again.Wait(60s), 0);
    const std::vector<std::string> errors = ClientLogLines("[ERROR]");
    for (std::size_t i = errors_before; i < errors.size(); ++i) ADD_FAILURE() << errors[i];
    EXPECT_EQ(boxes_at_start.answered(0), 0);
    // Both downloads are still known: their journals were read back, not deleted.
    std::size_t journals = 0;
    for (const auto& entry :
         fs::directory_iterator(fs::path(Tarvex::ClientDataFolder()) / "requests"))
        if (entry.is_regular_file() && entry.path().extension() == ".tmp") ++journals;
    EXPECT_EQ(journals, 2u);
}

}  // namespace analyser_e2e_test
