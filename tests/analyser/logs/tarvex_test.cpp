// The transfer-client driver against a fake client (fake_tarvex.cpp): the argument vectors of the
// five commands, the private result files and their reading, the waits (timed, untimed and
// cancelled, a client that fails at once), the data-source file, and the installation check.
#include "analyser/logs/tarvex.h"
#include "analyser/common/services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analyser/common/reg_util.h"
#include "analyser/logs/cls_log_set.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/test_env.h"

namespace {

namespace fs = std::filesystem;
using common_test::ScopedEnv;

// Runs the Tarvex commands against a fake client program and checks what was started, what answer
// was accepted and what was left on disk. Environment variables, set for one block with ScopedEnv,
// tell the fake what to answer, and it records its arguments in a file that FakeClient reads back.
// A test that starts commands creates a FakeClient first, because its constructor sets the
// client's path, the data folder and the wait limit. Tests of addresses and answer texts mostly
// call the parsing functions directly and need no client.
std::string Fixture(const std::string& name) {
    return std::string(std::getenv("LV_TEST_DATA_DIR")) + "/logs/tarvex/" + name;
}

// Isolated folders with the fake client installed; its argument lines are read back.
class FakeClient {
public:
    // The record file's path comes from home_, which must therefore be constructed before
    // argv_file_.
    FakeClient() : argv_file_("FAKE_TARVEX_ARGV", home_.dir().str("argv.txt")) {
        RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue,
                           LV_FAKE_TARVEX);
        fs::create_directories(data());
        RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, Tarvex::kInitKey, Tarvex::kDataValue,
                           data());
        // A timed wait without an answer gives up after two seconds, so a broken exchange can't
        // hold up the test run for long.
        Tarvex::SetTimedWaitLimit(std::chrono::milliseconds(2000));
    }
    // The wait limit and the hooks are held outside this object and would otherwise reach the next
    // test. The hooks also capture local variables of the test by reference.
    ~FakeClient() {
        Tarvex::SetTimedWaitLimit({});
        Services::Replace(&Services::waits, nullptr);
    }
    [[nodiscard]] std::string data() const { return home_.dir().str("tarvex-data"); }
    [[nodiscard]] const common_test::TempDir& dir() const { return home_.dir(); }
    // Each start's arguments, once at least `at_least` starts have been recorded (a command
    // that is not waited for may still be on its way) or after 5 s.
    [[nodiscard]] std::vector<std::vector<std::string>> Starts(std::size_t at_least = 0) const {
        // A steady clock keeps the deadline right even if the system time is changed meanwhile.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        auto starts = ReadStarts();
        // With the default of 0 the loop is never entered and the record is read just once. When
        // the time runs out the shorter list is returned, so callers check its size before
        // indexing.
        while (starts.size() < at_least && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            starts = ReadStarts();
        }
        return starts;
    }

private:
    // Reads the whole record again at each call: one line for each start, with tabs between the
    // arguments. A file that doesn't exist yet gives an empty list, which means that nothing has
    // been started.
    [[nodiscard]] std::vector<std::vector<std::string>> ReadStarts() const {
        std::vector<std::vector<std::string>> starts;
        std::ifstream in(home_.dir().str("argv.txt"));
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> arguments;
            std::stringstream fields(line);
            for (std::string field; std::getline(fields, field, '\t');) arguments.push_back(field);
            starts.push_back(arguments);
        }
        return starts;
    }

    // Members are destroyed in reverse order, so the environment variable is restored before the
    // folder it points into goes away.
    common_test::IsolatedHome home_;
    ScopedEnv argv_file_;
};

// Arguments left out stay empty or false, so Fields(7) is also the expected content of a node that
// was not found.
Tarvex::RemoteFields Fields(std::int32_t id, std::string server = {}, bool anonymous = false,
                            std::string user = {}, std::string logs_dir = {}) {
    Tarvex::RemoteFields fields;
    fields.LogSetId = id;
    fields.Server = std::move(server);
    fields.Anonymous = anonymous;
    fields.UserName = std::move(user);
    fields.LogsDir = std::move(logs_dir);
    return fields;
}

// Builds a log set marked as remote, with logs_dir as the directory on the server and folder as
// the local destination. Tests may dereference the returned pointer inside a call, as the
// temporary lives until that statement ends.
std::unique_ptr<ClsLogSet> DownloadSet(std::int32_t id, const std::string& logs_dir,
                                       const std::string& folder) {
    auto set = std::make_unique<ClsLogSet>();
    set->Id = id;
    set->RemoteLogSetInfo.Where = ClsRemoteLogSetInfo::kWhereRemote;
    set->RemoteLogSetInfo.LogsDir = logs_dir;
    set->SetPath(folder);
    return set;
}

TEST(Tarvex, EachCommandStartsTheClientWithItsArgumentVector) {
    FakeClient client;
    // The blanks and capitals in the server name are there to show that the address is trimmed and
    // put in lower case.
    const Tarvex::RemoteFields bob = Fields(1, " FTP.Example.com ", false, "bob", "logs");
    // The user name bob stays set, yet the address must say anonymous and /KeepPass must be
    // absent.
    Tarvex::RemoteFields anonymous = bob;
    anonymous.Anonymous = true;
    const auto set2 = DownloadSet(2, "logs", "/home/bob/Logs with blanks");
    const auto set3 = DownloadSet(3, "", "");
    const auto folder = Tarvex::ResultFolder();
    ASSERT_TRUE(folder.has_value());
    struct Case {
        // Calls are stored and run one at a time in the loop below, so that case i is the start
        // with number i + 1.
        std::function<bool()> run;
        std::vector<std::string> expected;  // "RESULT" stands for the /Result= argument
    };
    const std::vector<Case> cases{
        {[&] { return Tarvex::RegisterLogSet("Website3", bob); },
         {"reg", "RESULT", "/NoInfo", "/RdOnly", "/UseNew", "/KeepPass",
          "ftp://bob@ftp.example.com/logs", "Logvane|Website3|LogSet1|"}},
        {[&] { return Tarvex::RegisterLogSet("Website3", anonymous); },
         {"reg", "RESULT", "/NoInfo", "/RdOnly", "/UseNew", "ftp://anonymous@ftp.example.com/logs",
          "Logvane|Website3|LogSet1|"}},
        {[&] { return Tarvex::RegisterLogSet("Website3", Fields(4)); },
         {"reg", "RESULT", "/NoInfo", "/RdOnly", "/UseNew", "ftp://", "Logvane|Website3|LogSet4|"}},
        {[&] { return Tarvex::UnregisterLogSet("Website5", 1); },
         {"Unreg", "RESULT", "/NoInfo", "tarvex://FTP|Logvane|Website5|LogSet1|"}},
        {[&] { return Tarvex::EditDataSource("Website3", 2); },
         {"DsEdit", "RESULT", "tarvex://FTP|Logvane|Website3|LogSet2|"}},
        {[&] { return Tarvex::DownloadLogSet("Website3", *set2); },
         {"CP", "RESULT", "/Binary", "/SkipSz", "/Force",
          "tarvex://FTP|Logvane|Website3|LogSet2|/logs/*", "/home/bob/Logs with blanks/"}},
        {[&] { return Tarvex::DownloadLogSet("Website3", *set3); },
         {"CP", "RESULT", "/Binary", "/SkipSz", "/Force",
          "tarvex://FTP|Logvane|Website3|LogSet3|/*"}},
        {[&] { return Tarvex::BrowseLogSet("Website3", 2); },
         {"Browse", "tarvex://FTP|Logvane|Website3|LogSet2|"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(cases[i].run()) << "case " << i;
        // Browse returns before its client has recorded anything, so this call polls until the
        // expected number of starts is there.
        const auto starts = client.Starts(i + 1);
        ASSERT_EQ(starts.size(), i + 1);
        std::vector<std::string> got = starts.back();
        for (std::string& argument : got) {
            // The name of the result file differs from run to run, so the argument is checked by
            // itself and then replaced by a fixed word for the comparison. The prefix "/Result="
            // has eight characters, and substr(8) leaves the path.
            if (!argument.starts_with("/Result=")) continue;
            const std::string file = argument.substr(8);
            EXPECT_EQ(fs::path(file).parent_path().string(), *folder) << "case " << i;
            EXPECT_FALSE(fs::exists(file)) << "the result file is deleted once read";
            argument = "RESULT";
        }
        EXPECT_EQ(got, cases[i].expected) << "case " << i;
    }
}

TEST(Tarvex, AQuoteOrControlCharacterInATextIsRefusedAndNothingStarts) {
    FakeClient client;
    // A quote, a line feed and the DEL character are each tried in the remote directory, the
    // server, the user name and the local folder.
    for (const std::string& bad :
         {std::string("logs\" /DelSrc \"x"), std::string("logs\nCP"), std::string("logs\x7f")}) {
        EXPECT_FALSE(Tarvex::DownloadLogSet("Website3", *DownloadSet(2, bad, "/tmp/logs")));
        EXPECT_FALSE(
            Tarvex::RegisterLogSet("Website3", Fields(1, "ftp.example.com", false, "", bad)));
        EXPECT_FALSE(Tarvex::RegisterLogSet("Website3", Fields(1, bad)));
        EXPECT_FALSE(Tarvex::RegisterLogSet("Website3", Fields(1, "ftp.example.com", false, bad)));
        EXPECT_FALSE(Tarvex::DownloadLogSet("Website3", *DownloadSet(2, "logs", "/tmp/" + bad)));
    }
    EXPECT_TRUE(client.Starts().empty());
}

TEST(Tarvex, TheResultFileDecidesTheOutcome) {
    FakeClient client;
    struct Case {
        std::string text;
        bool success;
    };
    // The first line must be 1.0 and the second must be 1 for success. Blanks around them, either
    // kind of line end and missing later lines do no harm. The last text gives its length of 4,
    // because it contains a zero byte that would end a plain literal early.
    for (const Case& c :
         {Case{"1.0\r\n1\r\nReady", true}, Case{"1.0\n1\n", true},
          Case{"  1.0  \r\n 1 \r\nReady\r\nnone\r\n", true},
          Case{"1.0\r\n0\r\nError\r\nLogin failed\r\n", false},
          Case{"2.0\r\n1\r\nReady\r\n", false}, Case{"1.0\r\n", false}, Case{"1.0", false},
          Case{"", false}, Case{std::string("\xff\xfe\x00\x01", 4), false}}) {
        // The variable is set for one turn of the loop, and the client inherits it when it is
        // started.
        ScopedEnv result("FAKE_TARVEX_RESULT", c.text);
        EXPECT_EQ(Tarvex::UnregisterLogSet("Website3", 1), c.success) << c.text;
        // The newest start is the last entry, and its second argument names the result file. That
        // file must be gone after a refused answer as well as after an accepted one.
        const std::string written = client.Starts().back()[1].substr(8);
        EXPECT_FALSE(fs::exists(written)) << c.text;
    }
}

// A failure says why: the client's message (else its status word), or what went wrong in
// starting it or waiting for it.
TEST(Tarvex, AFailedCommandSaysWhy) {
    struct Case {
        std::string text;
        std::string why;
    };
    // The fourth line, the message, is preferred; without it the status word on the third line is
    // used, and without either a general sentence. The tab in "530 Login\tincorrect." becomes a
    // blank. An answer with another version or none at all counts as unreadable, even if its flag
    // says 1.
    for (const Case& c : {
             Case{"1.0\r\n1\r\nReady\r\n", ""},
             Case{"1.0\r\n0\r\nError\r\nInvalid data source.\r\n",
                  "Tarvex reported: Invalid data source."},
             Case{"1.0\r\n0\r\nCancelled\r\n", "Tarvex reported: Cancelled"},
             Case{"1.0\r\n0\r\n\r\n\r\n", "Tarvex reported a failure."},
             Case{"1.0\r\n0\r\nError\r\n530 Login\tincorrect.",
                  "Tarvex reported: 530 Login incorrect."},
             Case{"2.0\r\n1\r\nReady\r\n", "Tarvex gave an answer that cannot be read."},
             Case{"", "Tarvex gave an answer that cannot be read."},
         }) {
        const Tarvex::Outcome outcome = Tarvex::ParseResultOutcome(c.text);
        // An empty reason goes with success and only with success.
        EXPECT_EQ(outcome.ok, c.why.empty()) << c.text;
        EXPECT_EQ(outcome.why, c.why) << c.text;
    }
    FakeClient client;
    const auto set = DownloadSet(2, "logs", "/tmp/logs");
    {
        ScopedEnv mode("FAKE_TARVEX_MODE", "fail");
        EXPECT_EQ(Tarvex::RunClientCommandWithReason(Tarvex::DownloadCommand("Website3", *set)).why,
                  "Tarvex ended without an answer.");
    }
    {
        ScopedEnv result("FAKE_TARVEX_RESULT", "1.0\r\n0\r\nError\r\nInvalid data source.\r\n");
        EXPECT_EQ(Tarvex::RunClientCommandWithReason(Tarvex::DownloadCommand("Website3", *set)).why,
                  "Tarvex reported: Invalid data source.");
    }
    // Overwrites the path set by the FakeClient constructor with one that doesn't exist, so the
    // start itself fails.
    RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue,
                       client.dir().str("no-such-client"));
    EXPECT_EQ(Tarvex::RunClientCommandWithReason(Tarvex::DownloadCommand("Website3", *set)).why,
              "Tarvex could not be started.");
}

TEST(Tarvex, ReadResultFileDeletesWhatItReadsAndRefusesWhatIsNotASmallOwnFile) {
    FakeClient client;
    const std::string good = client.dir().str("good");
    ASSERT_TRUE(platform::write_file_atomic(good, "1.0\r\n1\r\nReady\r\n"));
    EXPECT_TRUE(Tarvex::ReadResultFile(good));
    EXPECT_FALSE(fs::exists(good));
    EXPECT_FALSE(Tarvex::ReadResultFile(client.dir().str("missing")));

    const std::string huge = client.dir().str("huge");
    // The first two lines take eight bytes, so the file is eight bytes over the limit. Its
    // beginning would read as a success, which shows that the size decides, and the file is still
    // deleted.
    ASSERT_TRUE(platform::write_file_atomic(
        huge, "1.0\r\n1\r\n" + std::string(Tarvex::kMaxResultFileBytes, 'x')));
    EXPECT_FALSE(Tarvex::ReadResultFile(huge));
    EXPECT_FALSE(fs::exists(huge));

    const std::string link = client.dir().str("link");
    // The file has to be written again because the first successful read deleted it. Its content
    // is valid, so only the link can be the reason for the refusal.
    ASSERT_TRUE(platform::write_file_atomic(good, "1.0\r\n1\r\n"));
    fs::create_symlink(good, link);
    EXPECT_FALSE(Tarvex::ReadResultFile(link)) << "a link is not followed";
    EXPECT_TRUE(fs::exists(good));
}

TEST(Tarvex, WaitsEndWithoutAResult) {
    FakeClient client;
    {
        // A client that forwarded its command and never answers: the timed wait runs out.
        ScopedEnv mode("FAKE_TARVEX_MODE", "silent");
        // A shorter limit than the constructor's keeps this test quick. The bound of five seconds
        // below is wide, so a slow machine doesn't fail it.
        Tarvex::SetTimedWaitLimit(std::chrono::milliseconds(300));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Tarvex::UnregisterLogSet("Website3", 1));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    {
        // A client that fails before writing anything ends an untimed wait at once.
        ScopedEnv mode("FAKE_TARVEX_MODE", "fail");
        // No time limit applies here, so the call can return only because the end of the client
        // process is noticed.
        EXPECT_FALSE(Tarvex::EditDataSource("Website3", 1));
    }
    {
        // An untimed wait shows its state and ends when the user cancels.
        ScopedEnv mode("FAKE_TARVEX_MODE", "silent");
        std::vector<std::string> shown;
        int polls = 0;
        // The pump only counts and doesn't sleep, and cancelled turns true at the third count. The
        // untimed wait thus ends after a fixed number of rounds instead of after some real time.
        Services::Replace(
            &Services::waits,
            std::make_shared<const Tarvex::WaitHooks>(Tarvex::WaitHooks{
                .pump = [&](std::chrono::milliseconds) { ++polls; },
                .show_waiting = [&](std::string_view caption) { shown.emplace_back(caption); },
                .cancelled = [&] { return polls >= 3; }}));
        EXPECT_FALSE(Tarvex::DownloadLogSet("Website3", *DownloadSet(2, "logs", "/tmp/x")));
        // The first caption announces the waiting, and the empty second one takes it away again,
        // also after a cancel.
        ASSERT_EQ(shown.size(), 2U);
        EXPECT_NE(shown[0].find("download"), std::string::npos);
        EXPECT_EQ(shown[1], "");
    }
    // A client that does not exist, or no client at all, starts nothing.
    RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue,
                       client.dir().str("no-such-client"));
    EXPECT_FALSE(Tarvex::BrowseLogSet("Website3", 1));
    EXPECT_FALSE(Tarvex::UnregisterLogSet("Website3", 1));
    RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue, "");
    EXPECT_FALSE(Tarvex::BrowseLogSet("Website3", 1));
}

TEST(Tarvex, ResultFilesLiveInAPrivateFolder) {
    FakeClient client;
    const auto folder = Tarvex::ResultFolder();
    ASSERT_TRUE(folder.has_value());
    struct stat info {};
    ASSERT_EQ(::stat(folder->c_str(), &info), 0);
    // The mask keeps the permission bits only; 0700 means that the owner alone can enter, list or
    // change the folder.
    EXPECT_EQ(info.st_mode & 0777, 0700U);
    // A stale result file is removed when the next command reserves a name.
    const std::string stale = *folder + "/BRNstale1";
    ASSERT_TRUE(platform::write_file_atomic(stale, "1.0\r\n1\r\n"));
    // Setting the file's time two hours back makes it old without any waiting in the test.
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(2));
    EXPECT_TRUE(Tarvex::UnregisterLogSet("Website3", 1));
    EXPECT_FALSE(fs::exists(stale));
    // A folder others can enter is not used.
    ::chmod(folder->c_str(), 0755);
    // With 0755 other users could enter the folder, so no folder is returned and the command fails
    // for want of a place for its answer. The mode is put back afterwards.
    EXPECT_FALSE(Tarvex::ResultFolder().has_value());
    EXPECT_FALSE(Tarvex::UnregisterLogSet("Website3", 1));
    ::chmod(folder->c_str(), 0700);
}

TEST(Tarvex, TheDataSourceNodeIsReadFromTheClientsFile) {
    FakeClient client;
    fs::copy_file(Fixture("tarvex.ds"), client.data() + "/tarvex.ds");
    struct Case {
        std::int32_t id;
        bool found;
        Tarvex::RemoteFields expected;
    };
    // Set 10 makes sure that LogSet1 is not taken for the beginning of LogSet10. Set 7 is not in
    // the file, and its expected fields are empty.
    for (const Case& c : {
             Case{1, true, Fields(1, "FTP.Example.COM", false, "Bob.Smith", "/Logs/Access")},
             // A blank line ends the node: the user after it is not the node's.
             Case{2, true, Fields(2, "two.example.com")},
             Case{3, true, Fields(3, "", true, "", "/pub/logs")},
             Case{10, true, Fields(10, "ten.example.com")},
             Case{7, false, Fields(7)},
         }) {
        // The fields start with old values and anonymous set, so the test notices if a value
        // missing from the node is left standing. They are cleared even when no node is found.
        Tarvex::RemoteFields fields = Fields(c.id, "old", true, "old", "old");
        EXPECT_EQ(Tarvex::ReadDataSourceNode(fields, "Website3", true), c.found) << c.id;
        EXPECT_EQ(fields.Server, c.expected.Server) << c.id;
        EXPECT_EQ(fields.UserName, c.expected.UserName) << c.id;
        EXPECT_EQ(fields.LogsDir, c.expected.LogsDir) << c.id;
        EXPECT_EQ(fields.Anonymous, c.expected.Anonymous) << c.id;
        EXPECT_EQ(fields.LogSetId, c.id);
    }
    Tarvex::RemoteFields fields = Fields(1);
    EXPECT_FALSE(Tarvex::ReadDataSourceNode(fields, "Website4", true)) << "another site";
    EXPECT_FALSE(Tarvex::ReadDataSourceNode(fields, "Website3", false)) << "client switched off";
    EXPECT_TRUE(fields.Server.empty());
    // A negative number is refused although the site and the file are the same ones that worked
    // above.
    fields.LogSetId = -1;
    EXPECT_FALSE(Tarvex::ReadDataSourceNode(fields, "Website3", true));

    fs::remove(client.data() + "/tarvex.ds");
    // The old file is removed first, because copy_file reports an error when its target already
    // exists.
    fs::copy_file(Fixture("encrypted.ds"), client.data() + "/tarvex.ds");
    fields.LogSetId = 1;
    EXPECT_FALSE(Tarvex::ReadDataSourceNode(fields, "Website3", true)) << "encrypted";
    fs::remove(client.data() + "/tarvex.ds");
    EXPECT_FALSE(Tarvex::ReadDataSourceNode(fields, "Website3", true)) << "missing";
    // A folder in place of the file, and a pipe nobody writes to: no hang, no node.
    fs::create_directory(client.data() + "/tarvex.ds");
    EXPECT_FALSE(Tarvex::ReadDataSourceNode(fields, "Website3", true));
    fs::remove(client.data() + "/tarvex.ds");
    // Opening a pipe for reading normally blocks until someone opens it for writing, so the reader
    // must turn it down without waiting.
    ASSERT_EQ(::mkfifo((client.data() + "/tarvex.ds").c_str(), 0600), 0);
    EXPECT_FALSE(Tarvex::ReadDataSourceNode(fields, "Website3", true));
}

TEST(Tarvex, EditingReadsBackWhatTheClientWrote) {
    FakeClient client;
    ScopedEnv mode("FAKE_TARVEX_MODE", "ds");
    ScopedEnv data("FAKE_TARVEX_DATA", client.data());
    // DST_ADDR supplies the server and USER the user name. The node's name carries the site and
    // the log set number, which must match those asked for below, and the blank line at the end
    // closes the node.
    ScopedEnv text("FAKE_TARVEX_DS",
                   "NODE: TYPE = FTP NAME = Tarvex|FTP|Logvane|Website3|LogSet1\n"
                   "SET DST_ADDR edited.example.com\nSET USER carol\n\n");
    // The edit waits for the client to finish, so the file can be read straight afterwards.
    ASSERT_TRUE(Tarvex::EditDataSource("Website3", 1));
    Tarvex::RemoteFields fields = Fields(1);
    ASSERT_TRUE(Tarvex::ReadDataSourceNode(fields, "Website3", true));
    EXPECT_EQ(fields.Server, "edited.example.com");
    EXPECT_EQ(fields.UserName, "carol");
}

TEST(Tarvex, BuildFtpUrl) {
    struct Case {
        std::string server;
        bool anonymous;
        std::string user;
        std::string directory;
        bool trailing;
        std::string url;
    };
    // The trailing flag adds a slash after the directory, and an empty directory gives the bare
    // root slash. A blank in the user name is written as %20. Anonymous replaces the user name, an
    // empty name leaves out the part before the @ sign, and a server of blanks only gives no
    // address.
    for (const Case& c : {
             Case{" FTP.Example.com ", false, "bob", "logs", false,
                  "ftp://bob@ftp.example.com/logs"},
             Case{"ftp.example.com", false, "bob", "logs", true, "ftp://bob@ftp.example.com/logs/"},
             Case{"ftp.example.com", false, "bob smith", "", false,
                  "ftp://bob%20smith@ftp.example.com/"},
             Case{"ftp.example.com", true, "bob", "/logs", false,
                  "ftp://anonymous@ftp.example.com/logs"},
             Case{"ftp.example.com", false, "", "logs", false, "ftp://ftp.example.com/logs"},
             Case{"  ", false, "bob", "logs", false, ""},
         }) {
        EXPECT_EQ(Tarvex::BuildFtpUrl(c.server, c.anonymous, c.user, c.directory, c.trailing),
                  c.url);
    }
}

TEST(Tarvex, TheClientIsInstalledWhenMainExeNamesAnExistingFile) {
    // A plain isolated home is used here, since FakeClient would already set the value under test.
    common_test::IsolatedHome home;
    const std::string file = home.dir().str("bin/tarvex");
    const std::string folder = home.dir().str("bin");
    ASSERT_TRUE(platform::write_file_atomic(file, "#!/bin/sh\n"));
    EXPECT_FALSE(Tarvex::IsClientInstalled());  // no value at all
    struct Case {
        std::string main_exe;
        bool installed;
    };
    // A folder doesn't count although it exists, and blanks around the path are ignored.
    for (const Case& c :
         {Case{.main_exe = "", .installed = false}, Case{.main_exe = "   ", .installed = false},
          Case{.main_exe = folder, .installed = false},
          Case{.main_exe = file + ".missing", .installed = false},
          Case{.main_exe = file, .installed = true},
          Case{.main_exe = "  " + file + "  ", .installed = true}}) {
        RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue,
                           c.main_exe);
        EXPECT_EQ(Tarvex::IsClientInstalled(), c.installed) << "'" << c.main_exe << "'";
    }
    // A per-user value does not count: the installer writes the machine-wide one.
    RegUtil::DeleteValue(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue);
    // The machine-wide value was deleted just above, so a true answer could only come from this
    // per-user value.
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, Tarvex::kInitKey, Tarvex::kMainExeValue, file);
    EXPECT_FALSE(Tarvex::IsClientInstalled());
}

// Without "MainExe" the client is the program beside the analyser's (one bin/ folder in the
// build tree and in an installation); only an executable regular file counts.
TEST(Tarvex, TheClientBesideTheProgramCountsWithoutMainExe) {
    common_test::IsolatedHome home;
    const fs::path folder = home.dir().str("bin");
    fs::create_directories(folder);
    EXPECT_EQ(Tarvex::ClientInFolder(folder), "");
    const fs::path program = folder / "tarvex";
    ASSERT_TRUE(platform::write_file_atomic(program.string(), "#!/bin/sh\n"));
    // Replaces all permission bits, so the file is not executable whatever mode it was created
    // with. The step after the check adds just the owner's execute bit.
    fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Tarvex::ClientInFolder(folder), "") << "not executable";
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_EQ(Tarvex::ClientInFolder(folder), program.string());
    // An empty folder gives no client instead of a lookup at some default place.
    EXPECT_EQ(Tarvex::ClientInFolder(""), "");
    fs::remove(program);
    // Folders usually carry execute bits too, so the kind of entry has to be checked as well as
    // its permissions.
    fs::create_directories(program);
    EXPECT_EQ(Tarvex::ClientInFolder(folder), "") << "a folder of that name";
}

// ---- picking a folder in the client

TEST(TarvexPick, TheStartAddressComesFromTheFieldsAndRefusesOtherServers) {
    struct Case {
        std::string server;
        bool anonymous;
        std::string user;
        std::string dir;
        std::string address;  // "" when refused
        std::string why;      // a word of the refusal
    };
    const Case cases[] = {
        {"ftp.example.com", false, "bob", "logs", "ftp://bob@ftp.example.com/logs", ""},
        {" FTP.Example.com:2121 ", true, "bob", "/var/log/",
         "ftp://anonymous@ftp.example.com:2121/var/log/", ""},
        {"ftp://host", false, "", "", "ftp://host/", ""},
        {"FTPS://Host:990", false, "bob", "x", "ftps://bob@host:990/x", ""},
        {"sftp://10.0.0.1:22", false, "bob", "/srv", "sftp://bob@10.0.0.1:22/srv", ""},
        {"http://www.example.com", false, "bob", "", "", "Only FTP"},
        {"file://host", false, "", "", "", "Only FTP"},
        {"", false, "bob", "logs", "", "Please enter"},
        {"ftp://", false, "bob", "logs", "", "Please enter"},
        {"ftp://eve@host", false, "bob", "", "", "server name and a port"},
        {"host/logs", false, "bob", "", "", "server name and a port"},
        {"host name", false, "bob", "", "", "server name and a port"},
    };
    for (const Case& c : cases) {
        std::string why;
        const auto address = Tarvex::PickAddress(c.server, c.anonymous, c.user, c.dir, why);
        if (c.address.empty()) {
            EXPECT_FALSE(address.has_value()) << c.server;
            EXPECT_NE(why.find(c.why), std::string::npos) << c.server << ": " << why;
        } else {
            // On an unexpected refusal the reason takes the address's place, so the failure
            // message shows it.
            EXPECT_EQ(address.value_or("(refused: " + why + ")"), c.address) << c.server;
        }
    }
    // A password never travels: the client asks for one it lacks.
    std::string why;
    EXPECT_EQ(Tarvex::PickAddress("h", false, "bob", "", why).value_or(""), "ftp://bob@h/");
}

TEST(TarvexPick, TheClientsAnswerIsReadStrictly) {
    using Kind = Tarvex::PickResult::Kind;
    struct Case {
        std::string bytes;
        Kind kind;
        std::string server;
        std::string folder;
        std::string says;  // a part of the failure's message
    };
    const Case cases[] = {
        {"1.0\r\n1\r\nReady\r\nftp://127.0.0.1:2121\r\n/srv/logs", Kind::Picked, "127.0.0.1:2121",
         "/srv/logs", ""},
        {"1.0\n1\nReady\nftp://h\n/\n", Kind::Picked, "h", "/", ""},
        {"1.0\r\n1\r\nReady\r\nsftp://h:22\r\n/logs with blanks", Kind::Picked, "sftp://h:22",
         "/logs with blanks", ""},
        {"1.0\r\n1\r\nReady\r\nftps://h:990\r\n/x", Kind::Picked, "ftps://h:990", "/x", ""},
        {"1.0\r\n0\r\nCancelled\r\n", Kind::Cancelled, "", "", ""},
        {"1.0\r\n0\r\nError\r\nLogin incorrect.", Kind::Failed, "", "", "Login incorrect."},
        {"1.0\r\n0\r\nError\r\nline one\r\nline\ttwo", Kind::Failed, "", "", "line one  line two"},
        {"1.0\r\n0\r\nError\r\n", Kind::Failed, "", "", "could not open the server."},
        {"1.0\r\n1\r\nReady\r\nhttp://h\r\n/x", Kind::Failed, "", "", "without a server"},
        {"1.0\r\n1\r\nReady\r\nftp://\r\n/x", Kind::Failed, "", "", "without a server"},
        {"1.0\r\n1\r\nReady\r\nftp://h", Kind::Failed, "", "", "without a server"},
        {"1.0\r\n1\r\nReady\r\nftp://h\r\n/x\r\n/y", Kind::Failed, "", "", "without a server"},
        {"1.0\r\n1\r\nReady\r\nftp://h\r\n/x\x01y", Kind::Failed, "", "", "without a server"},
        {"2.0\r\n1\r\nReady\r\nftp://h\r\n/x", Kind::Failed, "", "", "cannot be read"},
        {"1.0\r\n", Kind::Failed, "", "", "cannot be read"},
        {"", Kind::Failed, "", "", "cannot be read"},
    };
    for (const Case& c : cases) {
        const Tarvex::PickResult result = Tarvex::ParsePickResult(c.bytes);
        EXPECT_EQ(result.kind, c.kind) << c.bytes;
        EXPECT_EQ(result.server, c.server) << c.bytes;
        EXPECT_EQ(result.folder, c.folder) << c.bytes;
        // An empty text is found in any message, so cases with an empty says leave the message
        // unchecked.
        EXPECT_NE(result.message.find(c.says), std::string::npos)
            << c.bytes << ": " << result.message;
    }
}

TEST(TarvexPick, ThePickWaitsForTheClientsAnswer) {
    FakeClient client;
    std::string why;
    const auto address = Tarvex::PickAddress("ftp.example.com", false, "bob", "logs", why);
    ASSERT_TRUE(address.has_value());
    // The command is built once and run three times below, each time with a different behaviour of
    // the fake.
    const Tarvex::Command command = Tarvex::PickCommand(*address, "bob", "logs");
    {
        ScopedEnv answer("FAKE_TARVEX_RESULT",
                         "1.0\r\n1\r\nReady\r\nftp://ftp.example.com\r\n/var/log");
        const Tarvex::PickResult result = Tarvex::RunPickCommand(command);
        EXPECT_EQ(result.kind, Tarvex::PickResult::Kind::Picked) << result.message;
        EXPECT_EQ(result.server, "ftp.example.com");
        EXPECT_EQ(result.folder, "/var/log");
        const auto starts = client.Starts(1);
        ASSERT_EQ(starts.size(), 1U);
        ASSERT_EQ(starts[0].size(), 4U);
        EXPECT_EQ(starts[0][0], "Pick");
        // rfind with position 0 tests only the beginning of the argument, since the file's name
        // inside the folder is not known beforehand.
        EXPECT_EQ(starts[0][1].rfind("/Result=" + *Tarvex::ResultFolder() + "/", 0), 0U);
        EXPECT_EQ(starts[0][2], "/NoInfo");
        EXPECT_EQ(starts[0][3], "ftp://bob@ftp.example.com/logs");
        EXPECT_FALSE(fs::exists(starts[0][1].substr(8))) << "the answer is deleted once read";
    }
    {
        // A client that fails before answering.
        ScopedEnv mode("FAKE_TARVEX_MODE", "fail");
        const Tarvex::PickResult result = Tarvex::RunPickCommand(command);
        EXPECT_EQ(result.kind, Tarvex::PickResult::Kind::Failed);
        EXPECT_NE(result.message.find("without an answer"), std::string::npos);
    }
    {
        // The user cancels the waiting: a cancel, not a failure.
        ScopedEnv mode("FAKE_TARVEX_MODE", "silent");
        // Counting the pump calls lets the cancel arrive at the third round without a real delay.
        int polls = 0;
        Services::Replace(&Services::waits,
                          std::make_shared<const Tarvex::WaitHooks>(
                              Tarvex::WaitHooks{.pump = [&](std::chrono::milliseconds) { ++polls; },
                                                .show_waiting = [](std::string_view) {},
                                                .cancelled = [&] { return polls >= 3; }}));
        EXPECT_EQ(Tarvex::RunPickCommand(command).kind, Tarvex::PickResult::Kind::Cancelled);
        // The client is told to close the picking window that answers into that file. The
        // pick's client is not waited for, so its line and the cancel's come in either order.
        auto starts = client.Starts(4);
        ASSERT_EQ(starts.size(), 4U);
        // If the cancel was recorded first, the two are exchanged, so that index 2 is the pick and
        // index 3 the cancel.
        if (starts[2].size() > 1 && starts[2][1] == "/Cancel") std::swap(starts[2], starts[3]);
        ASSERT_EQ(starts[2].size(), 4U);
        // The cancel repeats the pick's own /Result= argument, which tells the client which window
        // is meant.
        EXPECT_EQ(starts[3], (std::vector<std::string>{"Pick", "/Cancel", starts[2][1]}));
    }
    // A quote in the directory never reaches the client.
    EXPECT_TRUE(Tarvex::RefusedArgument(Tarvex::PickCommand(*address, "bob", "lo\"gs")));
    // No client: a clear failure, nothing started.
    RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue,
                       client.dir().str("no-such-client"));
    const Tarvex::PickResult missing = Tarvex::RunPickCommand(command);
    EXPECT_EQ(missing.kind, Tarvex::PickResult::Kind::Failed);
    EXPECT_NE(missing.message.find("was not found"), std::string::npos);
    // Four starts are already recorded, so this returns without waiting and a fifth would show as
    // a wrong size.
    EXPECT_EQ(client.Starts(4).size(), 4U) << "the missing client started nothing";
}

}  // namespace
