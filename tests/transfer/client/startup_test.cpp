// Start-up of the client: the command line's words, the single instance with its state file and
// forwarding (two real processes of the program), the program folders and their first fill, the
// settings of the whole application, service mode, the start-up tips and the help's links.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_folder_locks.h"
#include "core/kt_msg.h"
#include "facade/kt_tvx.h"
#include "model/kt_msg_ext.h"
#include "model/kt_req_params.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "requests/kt_tmp_file_man.h"
#include "tarvex_process.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/process_keeper.h"
#include "transfer/client/main/ui/main_frame.h"
#include "transfer/client/program/client_parts.h"
#include "transfer/client/program/folder_hold.h"
#include "transfer/client/reqparams/ui/request_sheets.h"
#include "transfer/client/reqparams/ui/trans_par.h"
#include "transfer/client/shell/ui/app_commands.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/help_window.h"
#include "transfer/client/shell/ui/start_tips.h"
#include "transfer/client/shell/ui/tarvex_app.h"
#include "transfer/client/start/app_settings.h"
#include "transfer/client/start/instance_control.h"
#include "transfer/client/start/program_folders.h"
#include "transfer/client/start/service_mode.h"
#include "transfer/client/start/start_args.h"

namespace startup_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Hive;
using platform::Registry;
using platform::RegValue;
using platform_test::ScopedEnv;
using platform_test::TempDir;
using tarvex::InstanceState;
using tarvex_process::Client;
using tarvex_process::WaitFor;

// A path that can't be opened gives an empty string, the same as an empty file. Callers rely on
// that: State() then parses an empty text, which counts as no instance, and NodesOf() counts zero
// nodes.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Missing parent folders are made first and an existing file is replaced as a whole. The unnamed
// stream is closed at the end of its statement, so the text can be read back as soon as the call
// returns. A failed write is not reported here and shows up in the expectation that depends on the
// file.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The mask keeps the permission bits with set-id and sticky and drops the file type, so the result
// compares directly with 0700 or 0600. A path that can't be read gives 0, which matches neither of
// these.
unsigned Mode(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// A user of its own for each test: runtime, data, settings and temporary folders, the machine
// store.
class Home {
public:
    // The settings below are made from dir_ and last as long as the object. A test therefore
    // builds its Home before it starts a client or touches the registry, and keeps it until its
    // processes have ended.
    Home()
        : runtime_("XDG_RUNTIME_DIR", dir_.str("run")),
          data_("XDG_DATA_HOME", dir_.str("data")),
          config_("XDG_CONFIG_HOME", dir_.str("config")),
          home_("HOME", dir_.str()),
          machine_("LV_MACHINE_CONFIG_DIR", dir_.str("machine")),
          qpa_("QT_QPA_PLATFORM", "offscreen"),
          tmp_("TMPDIR", dir_.str("tmp")) {
        // The permissions are set in a separate step because the mode of a new folder depends on
        // the umask, while the runtime folder has to be closed to other users.
        fs::create_directories(dir_.path() / "run");
        fs::permissions(dir_.path() / "run", fs::perms::owner_all);
        // The program's folder for temporary copies stays after it: it goes with the home.
        fs::create_directories(dir_.path() / "tmp");
    }
    fs::path Data() const { return dir_.path() / "data" / "Kestrum" / "Tarvex"; }
    fs::path InstanceFolder() const { return dir_.path() / "run" / "tarvex"; }
    // The file is read anew on each call, so two calls can see two different states while a client
    // is starting or ending. Code that tests several fields of a live client takes one copy, as
    // WaitReady does. No file, or a damaged one, gives no value.
    std::optional<InstanceState> State() const {
        return tarvex::ParseInstanceState(ReadFile(InstanceFolder() / "instance.state"));
    }
    // All lines of the program's logs of this user.
    std::string Logs() const {
        std::string all;
        std::error_code ec;
        // With the error code a missing log folder yields an empty range instead of an exception,
        // and the result is then an empty string. The order of the files is unspecified, so the
        // tests search for single phrases and don't compare positions.
        for (const auto& entry : fs::directory_iterator(Data() / "logs", ec))
            all += ReadFile(entry.path());
        return all;
    }
    const TempDir& dir() const { return dir_; }

private:
    // This member has to stay first. Members are built in the order of their declaration, so the
    // folder exists when the settings below take their paths from it, and it is removed after they
    // have gone.
    TempDir dir_;
    ScopedEnv runtime_;
    ScopedEnv data_;
    ScopedEnv config_;
    ScopedEnv home_;
    ScopedEnv machine_;
    ScopedEnv qpa_;
    ScopedEnv tmp_;
};

// Waits until the client of `pid` has finished its start-up.
bool WaitReady(const Home& home, pid_t pid) {
    return WaitFor(
        [&] {
            // One copy serves the four checks, so they speak of the same moment. The process id
            // matters when a client replaces another: the file may still hold the old client's
            // state with ready set, which must not count for the new one.
            const auto state = home.State();
            return state && state->pid == pid && state->ready && state->rctrl;
        },
        30s);
}

// Ends the running client with a QUIT from a second process.
void Quit(Client& running) {
    // QUIT as a lone word is passed to the running instance. Waiting for both processes matters to
    // the callers: after this call the first client has ended, so its data-source file and logs
    // can be read in their final form.
    Client quit({"QUIT"});
    EXPECT_EQ(quit.Wait(30s), 0);
    EXPECT_EQ(running.Wait(60s), 0);
}

// ---- the command line ----

TEST(StartArgs, SingleWordsAndTheRestoreOption) {
    // `line` is the expected joined command line and also the label that tells which row failed.
    struct Case {
        std::vector<std::string> args;
        bool quit;
        bool dispatch;
        bool restore;
        std::string line;
    };
    // The rows also pin how words are joined: a word with blanks, or an empty one, is put in
    // double quotes, and other words stay as they are. The option is found regardless of case,
    // blanks or quotes around it, yet the line keeps the word as typed: the argument `/ NoRest`
    // with its tab turns restore off and still appears quoted in the line. `/NORESTX` is a
    // different word and leaves restore on.
    const Case cases[] = {
        {{}, false, false, true, ""},
        {{"Pick", "/Cancel", "/Result=/tmp/r"}, false, false, true, "Pick /Cancel /Result=/tmp/r"},
        {{"quit"}, true, false, true, "quit"},
        // The service's word is no line to run.
        {{"Dispatch"}, false, true, true, ""},
        // QUIT with a second word is a command line like any other.
        {{"QUIT", "/FORCE"}, false, false, true, "QUIT /FORCE"},
        {{"QUIT", "/NOREST"}, false, false, false, "QUIT /NOREST"},
        {{"CP", "a", " \"/norest\" "}, false, false, false, "CP a \" \"/norest\" \""},
        {{"CP", "a", "/ NoRest\t"}, false, false, false, "CP a \"/ NoRest\t\""},
        // The first argument is never the option.
        {{"/NOREST"}, false, false, true, "/NOREST"},
        {{"CP", "/NORESTX"}, false, false, true, "CP /NORESTX"},
        {{"CP", "/Result=/tmp/a b", ""}, false, false, true, "CP \"/Result=/tmp/a b\" \"\""},
    };
    for (const Case& c : cases) {
        const tarvex::StartArgs got = tarvex::ParseStartArgs(c.args);
        EXPECT_EQ(got.quit, c.quit) << c.line;
        EXPECT_EQ(got.dispatch, c.dispatch) << c.line;
        EXPECT_EQ(got.restore, c.restore) << c.line;
        EXPECT_EQ(got.line, c.line);
        // The row for ending a pick is the one with three words of which the first is `Pick`; the
        // other rows of three words begin with `CP`. The condition thus spares a further column in
        // the table.
        EXPECT_EQ(got.running_only, c.args.size() == 3 && c.args[0] == "Pick") << c.line;
    }
    // Ending a pick acts on a running instance only; other lines with "/Cancel" start one.
    EXPECT_TRUE(tarvex::ParseStartArgs({"PICK", "/CANCEL"}).running_only);
    EXPECT_FALSE(tarvex::ParseStartArgs({"CP", "/Cancel", "a", "b"}).running_only);
    EXPECT_FALSE(tarvex::ParseStartArgs({"/Cancel", "PICK"}).running_only);
    // --help alone asks for the usage; beside other words it belongs to the line.
    for (const std::vector<std::string>& help : {std::vector<std::string>{"--help"}, {"-h"}})
        EXPECT_TRUE(tarvex::ParseStartArgs(help).help) << help[0];
    // The empty list belongs here because a start without words is an ordinary start.
    // JoinCommandLine only makes the label of a failed check.
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{}, {"HELP"}, {"CP", "--help"}, {"--help", "/NOREST"}})
        EXPECT_FALSE(tarvex::ParseStartArgs(line).help) << tarvex::JoinCommandLine(line);
}

// ---- the state file ----

TEST(InstanceStateFile, RoundTripAndDamagedFilesAreNoInstance) {
    // rctrl is the one flag left off, so writing or reading it in place of another flag would
    // break the comparison after the round trip.
    const InstanceState state{
        .pid = 4242, .dispatch = true, .ready = true, .rctrl = false, .closing = true};
    EXPECT_EQ(tarvex::ParseInstanceState(tarvex::FormatInstanceState(state)), state);
    // In order: no text, no process id, an id of zero, a negative one, one with a letter behind
    // it, a flag that is neither 0 nor 1, a flag without a value, and an id beyond the 32-bit
    // range (the largest is 2147483647). A file is refused as a whole: the valid `pid=12` does not
    // survive the bad flag after it.
    for (const char* bad : {"", "dispatch=1\n", "pid=0\n", "pid=-5\n", "pid=12x\n",
                            "pid=12\nready=2\n", "pid=12\nclosing\n", "pid=99999999999\n"}) {
        EXPECT_FALSE(tarvex::ParseInstanceState(bad)) << bad;
    }
    EXPECT_FALSE(tarvex::ParseInstanceState(std::string(5000, 'x')));
}

TEST(InstanceStateFile, OnlyALiveProcessOfThisProgramCounts) {
    EXPECT_FALSE(tarvex::IsOwnProgram(0));
    EXPECT_TRUE(tarvex::IsOwnProgram(::getpid()));
    EXPECT_FALSE(tarvex::IsOwnProgram(1)) << "the init process is not ours";
    Home home;
    // The client is a live process and the current instance, yet it runs from another executable
    // than this test. That is why the InstanceControl tests below can't use a client as the
    // running instance and fork the test program itself through SameProgram.
    Client client({"DISPATCH"});
    ASSERT_TRUE(WaitReady(home, client.pid()));
    EXPECT_FALSE(tarvex::IsOwnProgram(client.pid())) << "a client is another program file";
    Quit(client);
}

TEST(InstanceControlTest, AStaleStateIsTakenOverAndFolderAndFilesArePrivate) {
    Home home;
    fs::create_directories(home.InstanceFolder());
    fs::permissions(home.InstanceFolder(), fs::perms::all);
    tarvex::InstanceControl refused;
    EXPECT_EQ(refused.Decide(false, nullptr), tarvex::InstanceControl::Outcome::Failed)
        << "a folder that others may enter is not used";
    fs::permissions(home.InstanceFolder(), fs::perms::owner_all);
    // A state left by a process that is gone (or is not this program).
    WriteFile(home.InstanceFolder() / "instance.state", "pid=1\nready=1\nrctrl=1\n");
    // Process 1 is alive but not this program, so the state is stale although it says ready. No
    // one has to be asked to quit, hence the null callback. Running means that the caller is now
    // the instance: the file names this process, and ready is off again until SetReady.
    tarvex::InstanceControl control;
    ASSERT_EQ(control.Decide(false, nullptr), tarvex::InstanceControl::Outcome::Running);
    EXPECT_EQ(home.State()->pid, ::getpid());
    EXPECT_FALSE(home.State()->ready);
    EXPECT_EQ(Mode(home.InstanceFolder()), 0700u);
    // The stale file was written by WriteFile with whatever mode the umask gave, so this also
    // checks that taking over leaves the file closed to others.
    EXPECT_EQ(Mode(home.InstanceFolder() / "instance.state"), 0600u);
    EXPECT_EQ(Mode(home.InstanceFolder() / "instance.lock"), 0600u);
    // This one call turns on both ready and rctrl, the pair that WaitReady looks for in a real
    // client.
    ASSERT_TRUE(control.SetReady(true));
    EXPECT_TRUE(home.State()->ready && home.State()->rctrl);
    ASSERT_TRUE(control.SetClosing());
    EXPECT_TRUE(home.State()->closing);
    control.Release();
    control.Remove();
    EXPECT_FALSE(fs::exists(home.InstanceFolder() / "instance.state"));
}

// A child of this test process (the same program file) that only waits to be ended; however the
// test process ends, the child ends with it.
class SameProgram {
public:
    // A fork without an exec keeps the executable of the parent, so IsOwnProgram accepts the
    // child. The child must not leave the constructor, or it would run the rest of the test a
    // second time. The loop is needed because pause returns after a signal that was handled.
    SameProgram() {
        pid_ = lvtest::fork_kept();
        if (pid_ == 0) {
            for (;;) ::pause();
        }
    }
    // The child is killed and reaped here unless EndSignal has already reaped it. Once a child is
    // reaped its id can be given to another process, so a kill at that point could hit a stranger;
    // a set status_ is the mark for that.
    ~SameProgram() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        lvtest::release_group(pid_);
    }
    SameProgram(const SameProgram&) = delete;
    SameProgram& operator=(const SameProgram&) = delete;
    // A failed fork gives a value that is not positive, which the callers check before they write
    // the id into a state file.
    pid_t pid() const { return pid_; }
    // The signal that ended it, once it ended within the limit.
    std::optional<int> EndSignal(std::chrono::milliseconds limit) {
        (void)WaitFor(
            [this] {
                int status = 0;
                // While the child runs, waitpid returns 0 and the polling goes on. The call that
                // returns the id also reaps the child, so the status can be fetched once and is
                // kept in status_.
                if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
                // A child that ended by itself is stored as 0, so it differs both from an end by
                // signal and from no end at all.
                status_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                return true;
            },
            limit);
        // No value means that the child was still running when the limit passed. The tests for
        // instances that must be left alone check exactly this.
        return status_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Short times keep the tests quick. A dispatch instance gets 300 ms to react to the request to
// quit. The 3 s after that leave SIGTERM time to work, and the test below checks that this signal
// is what ended the child. The choice to replace a dispatch instance keeps its default.
tarvex::InstanceControl::Policy QuickPolicy() {
    return {.retries = 2, .pause = 10ms, .dispatch_grace = 300ms, .kill_grace = 3s};
}

// The callback only counts, so the child hears nothing of the request and outlives its grace time.
// Decide then has to end it by signal and take over.
TEST(InstanceControlTest, ADispatchInstanceThatDoesNotQuitIsEndedAfterItsGraceTime) {
    Home home;
    fs::create_directories(home.InstanceFolder());
    fs::permissions(home.InstanceFolder(), fs::perms::owner_all);
    SameProgram dispatch;
    ASSERT_GT(dispatch.pid(), 0);
    WriteFile(home.InstanceFolder() / "instance.state",
              tarvex::FormatInstanceState(
                  {.pid = dispatch.pid(), .dispatch = true, .ready = true, .rctrl = true}));
    int quits = 0;
    tarvex::InstanceControl control;
    EXPECT_EQ(control.Decide(
                  false, [&] { ++quits; }, QuickPolicy()),
              tarvex::InstanceControl::Outcome::Running);
    EXPECT_EQ(quits, 1) << "asked once to quit";
    // Nothing reaps the child before this call, so during Decide the ended process stays in the
    // process table as a zombie. Decide has to accept that as ended, or it would wait for an id
    // that does not go away.
    EXPECT_EQ(dispatch.EndSignal(5s), SIGTERM);
    EXPECT_EQ(home.State()->pid, ::getpid());
}

// A start with a line to run hands it to the dispatch instance, which goes on running.
TEST(InstanceControlTest, AStartWithALineKeepsTheDispatchInstance) {
    Home home;
    fs::create_directories(home.InstanceFolder());
    fs::permissions(home.InstanceFolder(), fs::perms::owner_all);
    SameProgram dispatch;
    ASSERT_GT(dispatch.pid(), 0);
    const InstanceState state{.pid = dispatch.pid(), .dispatch = true, .ready = true, .rctrl = true};
    WriteFile(home.InstanceFolder() / "instance.state", tarvex::FormatInstanceState(state));
    int quits = 0;
    tarvex::InstanceControl::Policy policy = QuickPolicy();
    // This is the one difference from the start in the test before: the dispatch instance is to be
    // used, not replaced. The outcome is then Second, and other() gives the caller the state of
    // the process to which the line goes.
    policy.replace_dispatch = false;
    tarvex::InstanceControl control;
    EXPECT_EQ(control.Decide(
                  false, [&] { ++quits; }, policy),
              tarvex::InstanceControl::Outcome::Second);
    EXPECT_EQ(control.other(), state);
    EXPECT_EQ(quits, 0);
    // The wait of 500 ms is longer than the grace time of 300 ms in the policy, so a signal sent
    // late would still be noticed.
    EXPECT_FALSE(dispatch.EndSignal(500ms)) << "still running";
}

TEST(InstanceControlTest, ANormalInstanceIsNeverEndedAndADispatchStartGivesWay) {
    Home home;
    fs::create_directories(home.InstanceFolder());
    fs::permissions(home.InstanceFolder(), fs::perms::owner_all);
    SameProgram running;
    // The state does not mark the process as a dispatch instance. The policy still has its default
    // for replacing, so this missing mark is what protects the process.
    const InstanceState state{.pid = running.pid(), .ready = true, .rctrl = true};
    WriteFile(home.InstanceFolder() / "instance.state", tarvex::FormatInstanceState(state));
    // Both kinds of start meet the same running process. Each round has its own control object and
    // counter, so the second round does not build on what the first one found.
    for (const bool dispatch : {false, true}) {
        int quits = 0;
        tarvex::InstanceControl control;
        EXPECT_EQ(control.Decide(
                      dispatch, [&] { ++quits; }, QuickPolicy()),
                  tarvex::InstanceControl::Outcome::Second);
        EXPECT_EQ(control.other(), state);
        EXPECT_EQ(quits, 0);
    }
    EXPECT_FALSE(running.EndSignal(200ms)) << "still running";
}

TEST(InstanceControlTest, AProcessOfAnotherProgramIsNeverSignalled) {
    Home home;
    fs::create_directories(home.InstanceFolder());
    fs::permissions(home.InstanceFolder(), fs::perms::owner_all);
    // A process whose id was taken over by another program since the state was written.
    char sleep_path[] = "/bin/sleep";
    // The argument vector takes pointers to writable characters, so the words are arrays and not
    // string literals. The null pointer ends the list.
    char seconds[] = "30";
    char* argv[] = {sleep_path, seconds, nullptr};
    const pid_t other = lvtest::spawn_kept(argv, nullptr);
    ASSERT_GT(other, 0);
    // The state is marked as a dispatch instance on purpose: if the process were this program, the
    // start would ask it to quit and then signal it. The check of the executable has to come
    // before either step, which is also why no callback is needed.
    WriteFile(home.InstanceFolder() / "instance.state",
              tarvex::FormatInstanceState({.pid = other, .dispatch = true, .ready = true}));
    tarvex::InstanceControl control;
    EXPECT_EQ(control.Decide(false, nullptr, QuickPolicy()),
              tarvex::InstanceControl::Outcome::Running);
    // Signal 0 delivers nothing and only checks that the process id exists.
    EXPECT_EQ(::kill(other, 0), 0) << "the other program runs on";
    tarvex_process::End(other, SIGKILL);
}

// ---- two processes ----

TEST(TwoProcesses, QuitWithoutARunningClientEndsAtOnce) {
    Home home;
    // The missing data folder shows that this case is decided before the program folders are set
    // up. A lone QUIT without a running instance therefore succeeds with exit code 0 and leaves no
    // trace.
    Client quit({"quit"});
    EXPECT_EQ(quit.Wait(10s), 0);
    EXPECT_FALSE(fs::exists(home.Data())) << "nothing was set up";
    // Ending a pick whose client has gone starts no client either.
    Client cancel({"Pick", "/Cancel", "/Result=" + home.dir().str("pick-result")});
    EXPECT_EQ(cancel.Wait(10s), 0);
    EXPECT_FALSE(fs::exists(home.Data())) << "nothing was set up";
}

// The data-source nodes of the server in the client's data-source file.
std::size_t NodesOf(const Home& home, const std::string& server) {
    std::size_t nodes = 0;
    std::istringstream lines(ReadFile(home.Data() / "tarvex.ds"));
    for (std::string l; std::getline(lines, l);) {
        // Both conditions are needed: the server's name could also stand in other lines of the
        // file. A server that was registered twice counts as two, which is how the tests tell a
        // line run twice from one whose data source was found again.
        if (l.starts_with("NODE:") && l.find(server) != std::string::npos) ++nodes;
    }
    return nodes;
}

TEST(TwoProcesses, TheSecondForwardsItsLineAndTheFirstRunsIt) {
    Home home;
    // Both processes get the same line, so the second run has to find the data source of the
    // first. A count of one node at the end covers both that and the case in which nothing was
    // registered.
    const std::vector<std::string> line = {"REG", "/NoInfo", "ftp://logs.example.org/web/"};
    Client first(line);
    // The second process is started after the first is ready, so this test covers the plain
    // hand-over. The next test covers two starts at the same moment.
    ASSERT_TRUE(WaitReady(home, first.pid()));
    Client second(line);
    EXPECT_EQ(second.Wait(30s), 0) << "the second process hands its line over and ends";
    EXPECT_FALSE(first.Ended());
    EXPECT_EQ(home.State()->pid, first.pid());
    Quit(first);
    // Both lines ran in the first process: the one data source was registered, then found again.
    EXPECT_EQ(NodesOf(home, "logs.example.org"), 1u) << ReadFile(home.Data() / "tarvex.ds");
    // It was this user's first start: the network setup opened, and nothing waited for it.
    const std::string logs = home.Logs();
    EXPECT_NE(logs.find("First start: showing the network setup."), std::string::npos) << logs;
}

// Nothing waits between the two starts, so either process may win. The test first finds out which
// one ended and then treats the other as the instance.
TEST(TwoProcesses, StartedAtOnceOneRunsAndTheOtherWaitsForItThenForwards) {
    Home home;
    Client a({"REG", "/NoInfo", "ftp://a.example.org/logs/"});
    Client b({"REG", "/NoInfo", "ftp://b.example.org/logs/"});
    // The one that did not win the lock waits through the other's start-up, then hands over.
    ASSERT_TRUE(WaitFor([&] { return a.Ended() || b.Ended(); }, 60s));
    Client& running = a.Ended() ? b : a;
    // This process has already ended, so the short wait merely fetches its exit code. Handing a
    // line over counts as success.
    EXPECT_EQ((a.Ended() ? a : b).Wait(1s), 0);
    EXPECT_FALSE(running.Ended());
    Quit(running);
    // One node for each server shows that the line of the process that lost the race was neither
    // dropped nor run twice, whichever process it was.
    EXPECT_EQ(NodesOf(home, "a.example.org"), 1u);
    EXPECT_EQ(NodesOf(home, "b.example.org"), 1u);
}

TEST(TwoProcesses, ANormalStartReplacesADispatchInstance) {
    Home home;
    Client dispatch({"DISPATCH"});
    ASSERT_TRUE(WaitReady(home, dispatch.pid()));
    EXPECT_TRUE(home.State()->dispatch);
    // The time limit guards the quick way of replacing an instance. Together with exit code 0 of
    // the old client it shows that the client left by itself after the request and was not ended
    // by a signal.
    const auto start = std::chrono::steady_clock::now();
    Client normal({});
    ASSERT_TRUE(WaitReady(home, normal.pid()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(dispatch.Wait(5s), 0) << "the dispatch instance was asked to quit";
    EXPECT_FALSE(home.State()->dispatch);
    // A dispatch start beside a running client does nothing.
    Client second_dispatch({"DISPATCH"});
    EXPECT_EQ(second_dispatch.Wait(30s), 0);
    EXPECT_EQ(home.State()->pid, normal.pid());
    Quit(normal);
}

// Removes an environment variable for the lifetime of the object.
class UnsetEnv {
public:
    // The old value is copied before the variable is removed, because the pointer from getenv need
    // not stay valid after that. A variable that was not set leaves old_ empty.
    explicit UnsetEnv(const char* name) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::unsetenv(name);
    }
    // A variable that did not exist before stays absent; setting it to an empty text instead would
    // be a different environment for a program that asks whether it is set.
    ~UnsetEnv() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    }
    UnsetEnv(const UnsetEnv&) = delete;
    UnsetEnv& operator=(const UnsetEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

TEST(TwoProcesses, ADispatchInstanceRunsWithoutAnyDisplay) {
    Home home;
    // Home has set this variable to `offscreen`, so it must be taken away after Home is built.
    // Locals are destroyed in reverse order, so the value of Home is back before Home itself goes.
    // With the two display variables gone as well, Qt has no display to connect to.
    UnsetEnv qpa("QT_QPA_PLATFORM");
    UnsetEnv x11("DISPLAY");
    UnsetEnv wayland("WAYLAND_DISPLAY");
    Client dispatch({"DISPATCH"});
    ASSERT_TRUE(WaitReady(home, dispatch.pid())) << "as the user's service manager starts it";
    Quit(dispatch);
    // The word that starts the service is no command for it to run.
    const std::string logs = home.Logs();
    EXPECT_NE(logs.find("Running in non-interactive mode"), std::string::npos) << logs;
    EXPECT_EQ(logs.find("Unrecognized command"), std::string::npos) << logs;
}

TEST(TwoProcesses, AFailedStartEndsWithItsReasonAndLeavesNoInstance) {
    Home home;
    // An installation whose data folder is named but empty.
    ASSERT_TRUE(Registry::write(Hive::LocalMachine, tarvex::kMachineInitKey, "Data",
                                RegValue::string(" ")));
    // Exit code 1 separates a failed start from a start that gave way to another client, which
    // ends with 0. The state file must be gone too, although the process had to become the
    // instance before it could set up its folders.
    Client dispatch({"DISPATCH"});
    EXPECT_EQ(dispatch.Wait(60s), 1);
    EXPECT_FALSE(fs::exists(home.InstanceFolder() / "instance.state"));
    // The next start is not held up by the failed one.
    ASSERT_TRUE(Registry::delete_value(Hive::LocalMachine, tarvex::kMachineInitKey, "Data"));
    // The value is now absent instead of blank, and the start succeeds. An installation entry that
    // is missing is therefore no error, while one that names nothing is.
    Client next({"DISPATCH"});
    ASSERT_TRUE(WaitReady(home, next.pid()));
    Quit(next);
}

TEST(TwoProcesses, NoRestAsSecondArgumentSkipsTheJournals) {
    struct Case {
        const char* option;
        bool journals_loaded;
    };
    // Each option gets a fresh Home, because the checks read the collected logs and a line from
    // the first round would spoil the second.
    for (const Case c : {Case{"/NOREST", false}, Case{"/FORCE", true}}) {
        Home home;
        // The line ends the client once it has started.
        Client client({"QUIT", c.option});
        EXPECT_EQ(client.Wait(60s), 0) << c.option;
        const std::string logs = home.Logs();
        EXPECT_NE(logs.find("Restoring request queue."), std::string::npos) << logs;
        // The queue is restored in both cases, as the check before shows. The message about
        // loading is the one that depends on the option, so the two checks together show that only
        // the reading of the journals is skipped.
        EXPECT_EQ(logs.find("Loading requests.") != std::string::npos, c.journals_loaded)
            << c.option << "\n"
            << logs;
    }
}

// ---- the folders against a tvx-run ----

// A start finds its data folder and journal folder held by another program (a tvx-run on them):
// it says so in a window and goes on once they are free; the window's Cancel stops the start.
TEST(FolderHold, AStartWaitsInAWindowUntilTheFoldersAreFreeOrTheUserCancels) {
    qt_test::App();
    TempDir dir;
    // The second folder lies inside the first, as in the real program, so creating the inner one
    // makes both. Each has to be locked by itself, because the two are named separately.
    const std::vector<std::string> folders{dir.str("data"), dir.str("data/requests")};
    fs::create_directories(folders[1]);
    const tarvex::FolderHoldPolicy fast{.quiet = 0ms, .unattended = 0ms, .poll = 20ms};
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "waited");
        // The other program is played by a second lock object in the same process. This works
        // because lock objects exclude one another even within one process, which the last check
        // of the loop also uses.
        KT_FolderLocks run;
        std::string why;
        ASSERT_EQ(run.take(folders, why), KT_FolderLocks::Outcome::kHeld) << why;
        // The user: reads the window, then cancels it or ends the other program.
        QString shown;
        // The limit turns a window that does not close as expected into a failed check instead of
        // a test that hangs.
        const auto give_up = std::chrono::steady_clock::now() + 60s;
        QTimer user;
        // HoldClientFolders does not return while its window is open, so nothing after the call
        // could play the user. The timer keeps firing inside the event loop of the window and acts
        // from there, which is why it has to be started before the call.
        QObject::connect(&user, &QTimer::timeout, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(window);
                if (box == nullptr || !box->isVisible()) continue;
                // Past the limit the window is closed by force, which lets the call return. The
                // assertion after it then reports the failure.
                if (std::chrono::steady_clock::now() > give_up) {
                    box->reject();
                    continue;
                }
                // A filled text means that the user has already acted. Later ticks must not click
                // or release a second time while the window is still closing.
                if (!shown.isEmpty()) continue;
                shown = box->windowTitle() + ": " + box->text();
                if (cancel)
                    box->button(QMessageBox::Cancel)->click();
                else
                    run.release();
            }
        });
        user.start(20);
        KT_FolderLocks mine;
        // The text is given a value beforehand so that the check after a cancel proves that it was
        // cleared. An empty text would look the same as one that was left untouched.
        why = "unchanged";
        const bool held = tarvex::HoldClientFolders(mine, folders, true, fast, why);
        user.stop();
        ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the window did not show";
        EXPECT_EQ(shown.toStdString(),
                  std::string(tarvex::kFoldersBusyTitle) + ": " +
                      tarvex::FoldersBusyText(folders) + " " + tarvex::kFoldersBusyCancel);
        EXPECT_NE(shown.toStdString().find(folders[1]), std::string::npos);
        EXPECT_EQ(held, !cancel);
        EXPECT_EQ(mine.held(), !cancel);
        if (cancel) {
            EXPECT_EQ(why, "") << "the user chose to stop: no error to show";
        }
        // Still the run's after a cancel, this start's after the wait: busy for anyone else.
        KT_FolderLocks later;
        // The same result has two reasons. After a cancel `run` still holds the folders; after the
        // wait `run` has released them and `mine` holds them. A start that went on without really
        // taking the locks would fail here.
        EXPECT_EQ(later.take(folders, why), KT_FolderLocks::Outcome::kBusy);
    }
}

// Free folders are taken at once without a window; a folder that cannot be opened stops the
// start with its reason; without a user the start gives up after its limit, saying why.
TEST(FolderHold, FreeFoldersAtOnceAMissingOneFailsAndAnUnattendedWaitEnds) {
    TempDir dir;
    // The same folder stands twice in the list. Its second entry must not be taken for a folder in
    // use, or a start would wait for itself.
    const std::vector<std::string> folders{dir.str("data"), dir.str("data")};
    fs::create_directories(folders[0]);
    const tarvex::FolderHoldPolicy fast{.quiet = 0ms, .unattended = 200ms, .poll = 20ms};
    std::string why;
    {
        // The block limits the life of this hold: the case after it names the same folder again
        // and has to fail because of the missing one, not because the first is busy.
        KT_FolderLocks mine;
        EXPECT_TRUE(tarvex::HoldClientFolders(mine, folders, true, fast, why)) << why;
        EXPECT_TRUE(mine.held()) << "one folder named twice is locked once";
        KT_FolderLocks other;
        // Passing false means that there is no user to ask. No window opens, the attempt is
        // repeated until the 200 ms are over, and the reason is returned as text for the caller to
        // report.
        EXPECT_FALSE(tarvex::HoldClientFolders(other, folders, false, fast, why));
        EXPECT_EQ(why, "Tarvex did not start: another program still uses its folders.");
        EXPECT_EQ(tarvex::FoldersBusyText(folders),
                  "Another program (a tvx-run, or another Tarvex) uses " + folders[0] +
                      ". Tarvex starts as soon as it has ended.");
        EXPECT_FALSE(other.held());
    }
    KT_FolderLocks missing;
    // The first folder is free and the second does not exist. Waiting would not help, so the call
    // fails at once even with a user present, and it must not keep a lock on the first folder.
    EXPECT_FALSE(tarvex::HoldClientFolders(missing, {folders[0], dir.str("gone")}, true, fast, why));
    // Searching backwards from position 0 tests whether the text begins with the phrase. What
    // follows is the reason given by the system, whose wording is not fixed and so is not
    // compared.
    EXPECT_EQ(why.rfind("The folders cannot be locked: " + dir.str("gone") + ": ", 0), 0u) << why;
    EXPECT_FALSE(missing.held());
}

// The real program started while a tvx-run holds its folders: it waits, says why, does not get
// ready meanwhile, and starts once the run has ended.
TEST(TwoProcesses, AStartWaitsWhileATvxRunHoldsItsFolders) {
    Home home;
    const fs::path requests = home.Data() / "requests";
    fs::create_directories(requests);
    KT_FolderLocks run;
    std::string why;
    // The locks are held by the test process and met by a real client, so this also covers that
    // they work between processes and not just between objects.
    ASSERT_EQ(run.take({home.Data().string(), requests.string()}, why),
              KT_FolderLocks::Outcome::kHeld)
        << why;
    const std::string output = home.dir().str("dispatch-output.txt");
    Client dispatch({"DISPATCH"}, output);
    // The phrase is the beginning of the text from FoldersBusyText. Waiting for it makes sure that
    // the client has reached the held folders before its state is looked at.
    EXPECT_TRUE(WaitFor([&] { return ReadFile(output).find("Another program") != std::string::npos; },
                        60s))
        << dispatch.Report();
    // A missing state is accepted as well, since the point is only that no ready instance is
    // announced. The state is copied once so that both checks concern the same reading.
    const auto waiting = home.State();
    EXPECT_FALSE(waiting && waiting->ready) << "ready while another program holds its folders";
    run.release();
    ASSERT_TRUE(WaitReady(home, dispatch.pid())) << dispatch.Report();
    Quit(dispatch);
}

// ---- program folders ----

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(install_);
        ASSERT_TRUE(Registry::write(Hive::LocalMachine, tarvex::kMachineInitKey, "Data",
                                    RegValue::string(install_.string())));
    }
    // Each call uses a new object, as a new start of the program would. The messages and the
    // first-start flag are copied out because the object is gone when the tests look at them.
    bool Init() {
        tarvex::ProgramFolders folders;
        const bool ok = folders.InitFolders();
        messages_ = folders.messages;
        first_start_ = folders.first_start;
        return ok;
    }
    std::string Path(KT_PATH_TYPE type) { return KT_File::native(KT_File::path(type, false)); }

    // This has to be declared before install_, whose initial value is a path inside the folder of
    // this home.
    Home home_;
    fs::path install_ = home_.dir().path() / "install";
    std::vector<std::string> messages_;
    bool first_start_ = false;
};

TEST_F(FoldersTest, AFirstStartCopiesOnlyMissingFilesAndKeepsTheDataSources) {
    WriteFile(install_ / "tarvex.ds", "shipped data sources");
    WriteFile(install_ / "ftp-syst.def", "shipped definitions");
    WriteFile(install_ / "help" / "index.htm", "a page, not a setting");
    const fs::path data = home_.Data();
    WriteFile(data / "tarvex.ds", "the user's data sources");
    ASSERT_TRUE(Init()) << ::testing::PrintToString(messages_);
    // It counts as a first start although the data folder and its tarvex.ds were there before. The
    // mere presence of either is therefore not what decides.
    EXPECT_TRUE(first_start_);
    EXPECT_EQ(ReadFile(data / "tarvex.ds"), "the user's data sources");
    EXPECT_EQ(ReadFile(data / "ftp-syst.def"), "shipped definitions");
    // Only files directly in the installation folder are copied; the help folder below it is left
    // out.
    EXPECT_FALSE(fs::exists(data / "help"));
    // A later start adds files that appeared and still overwrites nothing.
    WriteFile(data / "ftp-syst.def", "the user's definitions");
    WriteFile(install_ / "crawl-exts.def", "new in this version");
    ASSERT_TRUE(Init());
    EXPECT_FALSE(first_start_);
    EXPECT_EQ(ReadFile(data / "ftp-syst.def"), "the user's definitions");
    EXPECT_EQ(ReadFile(data / "crawl-exts.def"), "new in this version");
    // The analyser finds the data folder through the profile.
    EXPECT_EQ(Registry::read(Hive::CurrentUser, tarvex::kProfileInitKey, "Data")->as_string(),
              data.string());
}

TEST_F(FoldersTest, AFirstStartMovesTheEarlierProductsDataSourcesIn) {
    WriteFile(install_ / "tarvex.ds", "shipped data sources");
    const fs::path legacy = home_.dir().path() / "data" / "Korrin" / "korrin.ds";
    WriteFile(legacy, "the user's earlier data sources");
    ASSERT_TRUE(Init()) << ::testing::PrintToString(messages_);
    // The earlier file has to be moved before the missing files are copied. In the other order the
    // shipped tarvex.ds would take the place first, and the rule that nothing is overwritten would
    // then keep the user's own data sources out.
    EXPECT_EQ(ReadFile(home_.Data() / "tarvex.ds"), "the user's earlier data sources");
    EXPECT_FALSE(fs::exists(legacy)) << "moved, not copied";
}

TEST_F(FoldersTest, NoMigrationBesideAnInterruptedSave) {
    WriteFile(install_ / "tarvex.ds", "shipped data sources");
    const fs::path legacy = home_.dir().path() / "data" / "Korrin" / "korrin.ds";
    WriteFile(legacy, "the user's earlier data sources");
    // The unfinished save shows that this user already had data sources under the new name. The
    // older file is then not brought in and stays where it is, and the missing tarvex.ds is filled
    // from the installation.
    WriteFile(home_.Data() / "tarvex.ds.tmp", "a save that did not finish");
    ASSERT_TRUE(Init()) << ::testing::PrintToString(messages_);
    EXPECT_EQ(ReadFile(home_.Data() / "tarvex.ds"), "shipped data sources");
    EXPECT_TRUE(fs::exists(legacy));
}

TEST_F(FoldersTest, FoldersArePrivateAndNoOwnKeyIsSet) {
    ASSERT_TRUE(Init()) << ::testing::PrintToString(messages_);
    const fs::path data = home_.Data();
    EXPECT_EQ(Path(KT_PATH_USER_DATA), data.string());
    EXPECT_EQ(Path(KT_PATH_LOG), (data / "logs").string());
    EXPECT_EQ(Path(KT_PATH_REQUESTS), (data / "requests").string());
    EXPECT_EQ(Path(KT_PATH_CA_FILE), (data / "system-CAs.pem").string());
    EXPECT_EQ(Path(KT_PATH_TRUST_CERTS), (data / "trusted-certs.bin").string());
    EXPECT_EQ(Path(KT_PATH_TRUST_KEYS), (data / "trusted-pks.bin").string());
    // The temporary folder is included although it lies outside the data folder, so its
    // permissions don't follow from those of the data folder.
    for (const fs::path& folder : {data, data / "requests", fs::path(Path(KT_PATH_TEMP))})
        EXPECT_EQ(Mode(folder), 0700u) << folder;
    // Without an entry in the profile these paths stay empty and no default name is filled in. An
    // entry that names a missing file is an error instead, as the next test shows.
    EXPECT_EQ(Path(KT_PATH_KEY_FILE), "");
    EXPECT_EQ(Path(KT_PATH_CERT_FILE), "");
    EXPECT_TRUE(KT_File::path(KT_PATH_KEY_PASS, false).empty());
    // An existing requests folder that others could enter is closed.
    fs::permissions(data / "requests", fs::perms::all);
    // The folder already exists with mode 0777, so creating it if missing is not enough: each
    // start has to set the permissions again.
    ASSERT_TRUE(Init());
    EXPECT_EQ(Mode(data / "requests"), 0700u);
    // The data sources start from an empty file when none shipped.
    EXPECT_TRUE(fs::exists(data / "tarvex.ds"));
}

TEST_F(FoldersTest, AMissingKeyFileOrInstallationFails) {
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, tarvex::kProfileInitKey, "SSLPrivKey",
                                RegValue::string("/nonexistent/own.privkey")));
    EXPECT_FALSE(Init());
    EXPECT_EQ(messages_, std::vector<std::string>{"Invalid path (/nonexistent/own.privkey)."});
    // The key entry is removed first, so that the second failure can come from the installation
    // entry alone.
    ASSERT_TRUE(Registry::delete_value(Hive::CurrentUser, tarvex::kProfileInitKey, "SSLPrivKey"));
    ASSERT_TRUE(Registry::write(Hive::LocalMachine, tarvex::kMachineInitKey, "Data",
                                RegValue::string("  ")));
    EXPECT_FALSE(Init());
    // Two blanks count as no folder name. Only the last message is compared, so others may come
    // before it.
    EXPECT_EQ(messages_.back(), "Tarvex is not installed properly.");
}

TEST_F(FoldersTest, TheCaFileCopiesTheSystemBundleUnlessTheUserChoseOne) {
    const fs::path bundle = home_.dir().path() / "bundle.pem";
    WriteFile(bundle, "-----BEGIN CERTIFICATE-----\nroots\n-----END CERTIFICATE-----\n");
    ScopedEnv ssl("SSL_CERT_FILE", bundle.string());
    ASSERT_TRUE(Init());
    // The export works on paths that InitFolders has set, so the two are called in this order on
    // the same object.
    tarvex::ProgramFolders folders;
    ASSERT_TRUE(folders.InitFolders());
    ASSERT_TRUE(folders.ExportSystemCAs());
    EXPECT_EQ(ReadFile(home_.Data() / "system-CAs.pem"), ReadFile(bundle));
    // The user's own CA file is left alone.
    const fs::path own = home_.dir().path() / "own.pem";
    WriteFile(own, "mine");
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, tarvex::kProfileInitKey, "SSLCas",
                                RegValue::string(own.string())));
    tarvex::ProgramFolders user_choice;
    ASSERT_TRUE(user_choice.InitFolders());
    // With a CA file chosen by the user the export succeeds without writing. The comparison after
    // it would notice if the system bundle had been copied over that file.
    ASSERT_TRUE(user_choice.ExportSystemCAs());
    EXPECT_EQ(ReadFile(own), "mine");
    // Without a bundle the default comes back at the next start.
    ASSERT_TRUE(Registry::delete_value(Hive::CurrentUser, tarvex::kProfileInitKey, "SSLCas"));
    ScopedEnv missing("SSL_CERT_FILE", (home_.dir().path() / "none.pem").string());
    tarvex::ProgramFolders no_bundle;
    ASSERT_TRUE(no_bundle.InitFolders());
    EXPECT_FALSE(no_bundle.ExportSystemCAs());
    EXPECT_EQ(Registry::read(Hive::CurrentUser, tarvex::kProfileInitKey, "SSLCas")->as_string(),
              "");
}

// ---- settings ----

TEST(AutoUpdate, OnlyTheInstallingUserChecksEveryFourteenDays) {
    Home home;
    // The time is passed in, so the test can move through weeks without waiting and does not
    // depend on the clock.
    const std::time_t t0 = 1700000000;
    EXPECT_FALSE(tarvex::AutoUpdateDue("alice", t0)) << "no installing user recorded";
    ASSERT_TRUE(Registry::write(Hive::LocalMachine, tarvex::kMachineInitKey, "UserInst",
                                RegValue::string("alice")));
    EXPECT_FALSE(tarvex::AutoUpdateDue("bob", t0));
    EXPECT_FALSE(tarvex::AutoUpdateDue("alice", t0)) << "the first start records the time";
    const auto stored = Registry::read(Hive::CurrentUser, tarvex::kProfileInitKey, "AutoUpdtCheck");
    ASSERT_TRUE(stored);
    // Eight bytes hold a 64-bit time.
    EXPECT_EQ(stored->data.size(), 8u);
    // The check falls due only after more than a full period: at exactly t0 plus the period it is
    // still false, one second later it is true. That call also stores its own time, so the next
    // one, another second later, sees one second passed and is false again.
    EXPECT_FALSE(tarvex::AutoUpdateDue("alice", t0 + tarvex::kAutoUpdatePeriod));
    EXPECT_TRUE(tarvex::AutoUpdateDue("alice", t0 + tarvex::kAutoUpdatePeriod + 1));
    EXPECT_FALSE(tarvex::AutoUpdateDue("alice", t0 + tarvex::kAutoUpdatePeriod + 2));
    // A 4-byte time of an earlier version still reads.
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, tarvex::kProfileInitKey, "AutoUpdtCheck",
                                RegValue::binary(std::string("\x00\xf1\x53\x65", 4))));
    // The four bytes are read with the lowest first: 00 f1 53 65 gives 0x6553f100, which is
    // 1700000000 and so equal to t0. The length was given explicitly because the leading zero byte
    // would otherwise end the string.
    EXPECT_TRUE(tarvex::AutoUpdateDue("alice", 0x6553f100 + tarvex::kAutoUpdatePeriod + 1));
    // A broken value is repaired with the current time, without a check.
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, tarvex::kProfileInitKey, "AutoUpdtCheck",
                                RegValue::binary("xyz")));
    // Three bytes are neither of the two known sizes. The first call puts t0 in their place and
    // reports nothing due, and counted from there a full period is still not enough.
    EXPECT_FALSE(tarvex::AutoUpdateDue("alice", t0));
    EXPECT_FALSE(tarvex::AutoUpdateDue("alice", t0 + tarvex::kAutoUpdatePeriod));
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, tarvex::kProfileUiKey, "AutoUpdate",
                                RegValue::dword(0)));
    // The switch in the settings outweighs the elapsed time, even ten periods later.
    EXPECT_FALSE(tarvex::AutoUpdateDue("alice", t0 + 10 * tarvex::kAutoUpdatePeriod));
}

TEST(Autorun, LinesRunOnceInOrderUntilOneFails) {
    Home home;
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, tarvex::kProfileInitKey, "AutorunCmd",
                                RegValue::string("REG a\n\n  CP b c \nbad\nnever")));
    std::vector<std::string> ran;
    // The empty line is skipped and the blanks around `CP b c` are cut off. The line `bad` is
    // recorded because it was tried; its false result stops the run before `never`.
    tarvex::RunAutorunCommands([&](const std::string& line) {
        ran.push_back(line);
        return line != "bad";
    });
    EXPECT_EQ(ran, (std::vector<std::string>{"REG a", "CP b c", "bad"}));
    ran.clear();
    tarvex::RunAutorunCommands([&](const std::string& line) {
        ran.push_back(line);
        return true;
    });
    // The rest of the list is dropped as well: `never` was not run the first time and does not
    // come back after the failure before it.
    EXPECT_TRUE(ran.empty()) << "the list is consumed once";
}

TEST(Settings, TheLaunchCounterCountsEveryStart) {
    Home home;
    // The result is the number of starts before this one, so the first start gets 0.
    // ChooseStartOffer takes such a number and treats 0 as the first start.
    EXPECT_EQ(tarvex::CountLaunch(), 0u);
    EXPECT_EQ(tarvex::CountLaunch(), 1u);
    EXPECT_EQ(tarvex::CountLaunch(), 2u);
}

TEST(Settings, TheFirstInteractiveStartSetsTheNetworkUpLaterOnesShowTheTips) {
    using tarvex::StartOffer;
    struct Case {
        bool interactive;
        std::uint32_t launches_before;
        std::int32_t start_tips;
        StartOffer offer;
    };
    // The rows fix the order of the decision. A start without a user offers nothing; otherwise no
    // earlier launch means the network setup, whatever the tips say; after that a positive tip
    // number shows the tips. Zero and negative numbers don't: -1 is what the tips window stores
    // when it is switched off at tip 1.
    const Case cases[] = {
        {.interactive = true,
         .launches_before = 0,
         .start_tips = 1,
         .offer = StartOffer::kNetworkSetup},
        {.interactive = true,
         .launches_before = 0,
         .start_tips = 0,
         .offer = StartOffer::kNetworkSetup},
        {.interactive = true,
         .launches_before = 1,
         .start_tips = 1,
         .offer = StartOffer::kStartTips},
        {.interactive = true, .launches_before = 7, .start_tips = 0, .offer = StartOffer::kNothing},
        {.interactive = true,
         .launches_before = 7,
         .start_tips = -1,
         .offer = StartOffer::kNothing},
        // A dispatch instance shows nothing, not even on its first start.
        {.interactive = false,
         .launches_before = 0,
         .start_tips = 1,
         .offer = StartOffer::kNothing},
        {.interactive = false,
         .launches_before = 3,
         .start_tips = 1,
         .offer = StartOffer::kNothing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tarvex::ChooseStartOffer(c.interactive, c.launches_before, c.start_tips), c.offer)
            << c.interactive << " " << c.launches_before << " " << c.start_tips;
    }
}

// ---- service mode ----

TEST(ServiceModeTest, SwitchingWritesTheUnitAndTellsTheServiceManager) {
    Home home;
    // A stand-in for systemctl that records its arguments.
    const fs::path bin = home.dir().path() / "bin";
    const fs::path calls = home.dir().path() / "calls";
    // Each call of the script adds one line with its arguments, so the file shows which calls were
    // made and in what order.
    WriteFile(bin / "systemctl", "#!/bin/sh\necho \"$@\" >> '" + calls.string() + "'\n");
    fs::permissions(bin / "systemctl", fs::perms::owner_all);
    // The folder stands first in the path, so this script is found before a real systemctl and the
    // service manager of the machine running the test is not touched. The old path is kept behind
    // it for the other programs.
    ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));
    EXPECT_FALSE(tarvex::ServiceMode::Load());
    ASSERT_TRUE(tarvex::ServiceMode::Save(true));
    const std::string unit = ReadFile(tarvex::ServiceMode::UnitPath());
    // The blank before the word and the line end after it show that DISPATCH is the last argument
    // of a command. That word makes the started client a dispatch instance.
    EXPECT_NE(unit.find(" DISPATCH\n"), std::string::npos) << unit;
    // The first letter is left out so that the search finds the word with a capital as well as a
    // small letter.
    EXPECT_EQ(unit.find("assword"), std::string::npos);
    EXPECT_TRUE(tarvex::ServiceMode::Load());
    // The comparison is exact, so it also fixes the order: the service manager has to read its
    // units again before it can enable the new one.
    EXPECT_EQ(ReadFile(calls), "--user daemon-reload\n--user enable tarvex-dispatch.service\n");
    ASSERT_TRUE(tarvex::ServiceMode::Save(false));
    EXPECT_FALSE(fs::exists(tarvex::ServiceMode::UnitPath()));
    EXPECT_FALSE(tarvex::ServiceMode::Load());
    // Other calls may surround this one, so it is searched for and not compared as a whole. With
    // `--now` the service is stopped in addition to being disabled.
    EXPECT_NE(ReadFile(calls).find("--user disable --now tarvex-dispatch.service\n"),
              std::string::npos);
}

TEST(ServiceModeTest, ASwitchWithoutItsUnitIsTurnedOff) {
    Home home;
    ASSERT_TRUE(Registry::write(Hive::CurrentUser, tarvex::kProfileInitKey, "ServiceMode",
                                RegValue::dword(1)));
    // Service mode rests on two things, the stored switch and the unit file. When the file is
    // missing Load reports off and also writes 0 back, so that the setting agrees with what it
    // reports.
    EXPECT_FALSE(tarvex::ServiceMode::Load());
    EXPECT_EQ(Registry::read(Hive::CurrentUser, tarvex::kProfileInitKey, "ServiceMode")->as_dword(),
              0u);
}

TEST(ServiceModeTest, TheUnitQuotesTheProgramPath) {
    // Three characters of the path need care in a unit file. The blank requires quotes around the
    // path, the percent sign is doubled because systemd would expand it, and the quote gets a
    // backslash: `100%/tar"vex` becomes `100%%/tar\"vex`.
    const std::string unit = tarvex::ServiceMode::UnitText("/opt/my tools/100%/tar\"vex");
    EXPECT_NE(unit.find("ExecStart=\"/opt/my tools/100%%/tar\\\"vex\" DISPATCH\n"),
              std::string::npos)
        << unit;
}

// ---- start-up tips and help ----

class TipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        // Three pages are enough to see the series move on and wrap around.
        for (int i = 1; i <= 3; ++i)
            WriteFile(home_.dir().path() / "share" / "help" / "tips" /
                          ("tip" + std::to_string(i) + ".htm"),
                      "<p>tip number " + std::to_string(i) + "</p>");
        WriteFile(home_.dir().path() / "share" / "help" / "index.htm",
                  "<a href=\"file:///etc/passwd\">x</a> <a href=\"tips/tip2.htm\">t</a>");
        // The path is shared by the whole process, so TearDown clears it again; tests that run
        // later would otherwise look into a folder that has been removed.
        ASSERT_TRUE(KT_File::set_path(
            KT_PATH_INSTALL_DATA, KT_File::from_native((home_.dir().path() / "share").string())));
    }
    void TearDown() override { (void)KT_File::set_path(KT_PATH_INSTALL_DATA, KT_String()); }
    // Nothing stored reads as 0, so this can't tell a missing value from a stored zero.
    static std::int32_t Stored() { return tarvex::UiNumber("StartTips", 0); }

    Home home_;
};

TEST_F(TipsTest, EachOpeningShowsTheNextTipAndClosingStoresIt) {
    // The stored number carries the position. Closing at tip 1 stores 1, so the next opening shows
    // 2; two steps go over 3 back to 1. With the box ticked, closing stores -1, where the sign
    // means off and the digit still names the last tip. The following opening therefore shows 2
    // and stores 2. The window is fetched anew after each close.
    auto* tips = tarvex::CStartTipsFrm::ShowStartTips(nullptr);
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->TipNumber(), 1);
    EXPECT_TRUE(tips->GetTipPath().endsWith(QStringLiteral("/help/tips/tip1.htm")));
    tips->close();
    EXPECT_EQ(Stored(), 1);
    tips = tarvex::CStartTipsFrm::ShowStartTips(nullptr);
    EXPECT_EQ(tips->TipNumber(), 2);
    ASSERT_TRUE(tips->NextTip());
    ASSERT_TRUE(tips->NextTip());
    EXPECT_EQ(tips->TipNumber(), 1) << "the series wraps after its last page";
    tips->findChild<QCheckBox*>()->setChecked(true);
    tips->close();
    EXPECT_EQ(Stored(), -1);
    // Switched off at start-up, the Help command still goes on from the last tip.
    tips = tarvex::CStartTipsFrm::ShowStartTips(nullptr);
    EXPECT_EQ(tips->TipNumber(), 2);
    tips->close();
    EXPECT_EQ(Stored(), 2) << "closing without the box turns the tips on again";
}

TEST_F(TipsTest, WithoutTipPagesNothingOpensAndNothingIsStored) {
    fs::remove_all(home_.dir().path() / "share" / "help" / "tips");
    EXPECT_EQ(tarvex::CStartTipsFrm::ShowStartTips(nullptr), nullptr);
    // The registry is read directly here, because Stored() would give 0 for a missing value as
    // well as for a stored zero.
    EXPECT_FALSE(Registry::read(Hive::CurrentUser, tarvex::kProfileUiKey, "StartTips"));
}

TEST_F(TipsTest, HelpFollowsItsOwnPagesAndNoOtherLocalLink) {
    ASSERT_TRUE(tarvex::HelpWindow::ShowHelpTopic({}));
    QTextBrowser* browser = tarvex::HelpWindow::Instance()->browser();
    const QUrl index = browser->source();
    // Sending the signal has the same effect as a click on a link. A refused link leaves the
    // source unchanged, so each check compares with the page that was open before.
    emit browser->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_EQ(browser->source(), index);
    // A relative link is resolved from the current page first, so this one climbs out of the help
    // folder. The check has to apply to the resolved path and not to the text of the link.
    emit browser->anchorClicked(QUrl(QStringLiteral("../../../../etc/passwd")));
    EXPECT_EQ(browser->source(), index);
    emit browser->anchorClicked(QUrl(QStringLiteral("tips/tip2.htm")));
    EXPECT_TRUE(browser->source().toLocalFile().endsWith(QStringLiteral("/help/tips/tip2.htm")));
    // Topics are written with backslashes, unlike the links in the pages. A topic that leaves the
    // help folder and one whose page does not exist both return false.
    EXPECT_FALSE(tarvex::HelpWindow::ShowHelpTopic(QStringLiteral("..\\..\\secret.htm")));
    EXPECT_FALSE(tarvex::HelpWindow::ShowHelpTopic(QStringLiteral("html\\missing.htm")));
    // F1: the topic of the nearest window that has one.
    QWidget outer;
    outer.setProperty(tarvex::HelpWindow::kTopicProperty, QStringLiteral("tips\\tip3.htm"));
    // The inner widget has no topic of its own, so the search has to go up to its parent. It is
    // declared after the parent and thus destroyed before it, which takes it off the parent's list
    // of children; otherwise the parent would delete an object on the stack.
    QWidget inner(&outer);
    ASSERT_TRUE(tarvex::HelpWindow::ShowContextHelp(&inner));
    EXPECT_TRUE(browser->source().toLocalFile().endsWith(QStringLiteral("/help/tips/tip3.htm")));
    tarvex::HelpWindow::Instance()->close();
}

TEST_F(TipsTest, ApplicationCommandsRunWhatTheyHaveAndStayOffWithoutTheirWindow) {
    // Commands are enabled, checked and run by their id, so two rows with the same id could not be
    // told apart.
    std::set<int> ids;
    for (const tarvex::AppCommandRow& row : tarvex::AppCommandTable())
        EXPECT_TRUE(ids.insert(row.id).second) << row.text;
    tarvex::AppCommands commands;
    // These commands depend on functions that the owner of the window supplies. Without them they
    // report disabled, and Run returns false instead of calling an empty function.
    for (const int id : {tarvex::kCmdAbout, tarvex::kCmdConnectWizard, tarvex::kCmdNetworkWizard,
                         tarvex::kCmdAppLog}) {
        EXPECT_FALSE(commands.Enabled(id));
        EXPECT_FALSE(commands.Run(id));
    }
    bool log_open = false;
    commands.toggle_app_log = [&] { log_open = !log_open; };
    // The check mark comes from this question and not from a flag of the command itself, so it
    // stays right when the log window is closed in another way.
    commands.app_log_open = [&] { return log_open; };
    EXPECT_FALSE(commands.Checked(tarvex::kCmdAppLog));
    EXPECT_TRUE(commands.Run(tarvex::kCmdAppLog));
    EXPECT_TRUE(commands.Checked(tarvex::kCmdAppLog));
    EXPECT_TRUE(commands.Run(tarvex::kCmdStartTips));
    EXPECT_TRUE(commands.Run(tarvex::kCmdHelpIndex));
    EXPECT_FALSE(commands.Run(tarvex::kCmdWebsite)) << "no shortcut installed";
    EXPECT_FALSE(commands.Enabled(tarvex::kCmdWebsite));
    WriteFile(home_.dir().path() / "share" / "tarvexweb.url",
              "[InternetShortcut]\nURL=file:///etc/passwd\n");
    EXPECT_FALSE(commands.Run(tarvex::kCmdWebsite)) << "a shortcut opens web addresses only";
    EXPECT_FALSE(commands.Enabled(tarvex::kCmdWebsite));
    WriteFile(home_.dir().path() / "share" / "tarvexbug.url",
              "[InternetShortcut]\nURL=https://bugs.example.org/new\n");
    // Only the enabled state is checked for the valid shortcut, since running the command would
    // open its address.
    EXPECT_TRUE(commands.Enabled(tarvex::kCmdSubmitBug));
    QMimeData data;
    // The number is stored as four bytes with the lowest first, so 0x02000005 becomes 05 00 00 02.
    // The expected text needs an explicit length because it contains zero bytes.
    tarvex::SetPreferredDropEffect(data, 0x02000005);
    EXPECT_EQ(data.data(tarvex::CTarvexApp::ClipboardFormats()[3]),
              QByteArray("\x05\x00\x00\x02", 4));
}

// The main window as start-up makes it: the application's commands in its Help menu, and
// command lines from the main informer run by the client's command processor.
TEST(ClientWindowTest, HelpMenuAndCommandLinesReachTheirOwners) {
    qt_test::App();
    Home home;
    const fs::path data = home.dir().path() / "user";
    fs::create_directories(data);
    fs::create_directories(home.dir().path() / "requests");
    WriteFile(data / "tarvex.ds", "");
    ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, KT_File::from_native(data.string())));
    ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS,
                                  KT_File::from_native((home.dir().path() / "requests").string())));
    ASSERT_TRUE(KT_TmpFileMan::singleton().init());
    // This setting is shared by the whole process, so the end of the test sets it back. The same
    // holds for the facade pointer in the application object, which does not own what it points
    // to.
    KT_Informer::set_interactive(false);
    tarvex::CTarvexApp& app = tarvex::CTarvexApp::Get();
    auto tvx = std::make_unique<KT_Tvx>();
    ASSERT_TRUE(tvx->load_ds(nullptr));
    app.facade = tvx.get();
    {
        // The inner block makes the window go before the facade it was created with. After the
        // block the pointer in the application is cleared, the facade is polled until it has
        // stopped, and only then is it destroyed.
        std::unique_ptr<tarvex::ClientWindow> window = tarvex::CreateClientWindow(app, *tvx);
        ASSERT_NE(window, nullptr);
        auto* frame = qobject_cast<tarvex::CMainFrame*>(window->widget());
        ASSERT_NE(frame, nullptr);
        QMenu* help = frame->menu_bar()->actions().last()->menu();
        ASSERT_NE(help, nullptr);
        // Sending this signal does what opening the menu would do, without showing it, so the
        // states checked below are those that a user would see.
        emit help->aboutToShow();
        // The keys are the texts with their `&` marks, so the lookups have to spell these exactly
        // as the menu does.
        std::map<QString, QAction*> entries;
        for (QAction* action : help->actions()) entries[action->text()] = action;
        // About is the main frame's own entry.
        for (const tarvex::AppCommandRow& row : tarvex::AppCommandTable()) {
            if (row.id == tarvex::kCmdAbout) continue;
            EXPECT_TRUE(entries.count(QString::fromUtf8(row.text))) << row.text;
        }
        EXPECT_TRUE(entries[QStringLiteral("Startup &tips")]->isEnabled());
        EXPECT_TRUE(entries[QStringLiteral("Application Lo&g")]->isEnabled());
        // The wizards are the data-source user interface's.
        EXPECT_TRUE(entries[QStringLiteral("&Network Setup")]->isEnabled());

        // The message waits in the main informer until someone reads it. No event loop runs here,
        // so OnInformer is called by hand; it passes the line on to the command processor.
        tvx->informer().send(new KT_MsgCmd(KT_String(u"REG /NoInfo ftp://menu.example.org/x/")));
        frame->OnInformer();
        // Saving writes the new data source to the file. The check after the block looks for it
        // there, which covers the whole way from the message to the disk.
        ASSERT_TRUE(tvx->save());
    }
    EXPECT_NE(ReadFile(data / "tarvex.ds").find("menu.example.org"), std::string::npos);
    app.facade = nullptr;
    while (!tvx->stop()) std::this_thread::sleep_for(10ms);
    tvx.reset();
    KT_Informer::set_interactive(true);
}

// The library asks for a request's parameters: the main window shows the request's sheet.
TEST(ClientWindowTest, RequestParametersOpenTheRequestsSheet) {
    qt_test::App();
    Home home;
    const fs::path data = home.dir().path() / "user";
    fs::create_directories(data);
    WriteFile(data / "tarvex.ds", "");
    ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, KT_File::from_native(data.string())));
    KT_Informer::set_interactive(false);
    tarvex::CTarvexApp& app = tarvex::CTarvexApp::Get();
    auto tvx = std::make_unique<KT_Tvx>();
    ASSERT_TRUE(tvx->load_ds(nullptr));
    app.facade = tvx.get();
    std::vector<std::uint32_t> polls;
    // The sheet would otherwise wait for a user. This runner notes what the sheet shows, presses
    // Cancel and reports that nothing was accepted.
    tarvex::ClientServices::Replace(
        &tarvex::ClientServices::request_sheet_runner, [&polls](tarvex::CTransPar& sheet) {
            // Only a sheet of the expected type is noted. If another sheet opened, the list would
            // stay empty and the comparison at the end would fail.
            if (auto* watch = qobject_cast<tarvex::CTransParWatch*>(&sheet))
                polls.push_back(watch->params().tm_poll());
            sheet.PressCancel();
            return false;
        });
    {
        std::unique_ptr<tarvex::ClientWindow> window = tarvex::CreateClientWindow(app, *tvx);
        ASSERT_NE(window, nullptr);
        window->Show(true);
        auto* frame = qobject_cast<tarvex::CMainFrame*>(window->widget());
        ASSERT_NE(frame, nullptr);
        auto params = std::make_unique<KT_FileReqTransParamsWatch>();
        // The value serves as a mark: finding 12 in the sheet shows that it was filled from this
        // request and not with defaults.
        params->set_tm_poll(12);
        // The parameters are released from their pointer here, so this test no longer owns them
        // and must not use them after the message is sent.
        tvx->informer().send(new KT_MsgReqParams(
            5, KT_REQ_STAT_QUEUED, params.release(), 0,
            KT_FileManId(KT_DsId(2, KT_String(u"host"), KT_String(), KT_String()), 1),
            KT_TransFileSet(), KT_FileManId(), KT_TransFileSet(), KT_FILEOP_NONE));
        frame->OnInformer();
    }
    // The runner refers to the local list, so it has to be taken out before the test ends; a sheet
    // opened later would otherwise write into a list that no longer exists.
    tarvex::ClientServices::Replace(&tarvex::ClientServices::request_sheet_runner, nullptr);
    // Comparing the whole list also shows that the sheet was run once and not again for the same
    // message.
    EXPECT_EQ(polls, std::vector<std::uint32_t>{12});
    // The window has already gone with its block, so the facade can now be detached, stopped and
    // destroyed in the same order as in the test before.
    app.facade = nullptr;
    while (!tvx->stop()) std::this_thread::sleep_for(10ms);
    tvx.reset();
    KT_Informer::set_interactive(true);
}

}  // namespace startup_test
