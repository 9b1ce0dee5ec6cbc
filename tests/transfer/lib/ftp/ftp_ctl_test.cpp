// The FTP manager's control connection against the scripted FTP peer: replies no real server
// sends (multi-line welcomes, 202, 332 with ACCT, 421, quoting variants of 257), SYST and the
// server-type definitions, and command arguments that would break the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "core/kt_file.h"
#include "ftp/kt_ftp_login.h"
#include "ftp_script_peer.h"
#include "ftp_test_client.h"
#include "log_capture.h"

namespace ftp_ctl_test {

using ftptest::Client;

// Drives the FTP manager against a peer that follows a JSON script. A test joins step fragments
// into sessions, starts the peer, runs actions through a Client, and then compares the action's
// result, the session log, the reported errors and the commands the peer recorded. Sessions are
// listed in the order of the connections that meet them, so a second one is what a reconnect
// finds. The connection is opened by the first action that needs it, so options and the server
// type must be set on the manager before that.
std::string addr(const peers::Peer& peer) {
    return "127.0.0.1:" + std::to_string(peer.port());
}

// The steps of a login as bob/secret with SYST, FEAT and PWD answered by the defaults.
const char kLogin[] =
    "{\"expect\": \"USER bob\", \"send\": \"331 Password please.\"},"
    "{\"expect\": \"PASS secret\", \"send\": \"230 Logged in.\"}";
// These replies serve commands that have no step of their own; a step for the same command takes
// precedence, as the FEAT steps in the UTF-8 tests show. With FEAT refused here, a plain scenario
// stays out of UTF-8 mode. PWD has no entry, so a test that asks for the directory scripts the
// reply itself.
const char kDefaults[] =
    "\"defaults\": {\"SYST\": \"215 UNIX Type: L8\", \"FEAT\": \"500 Unknown command.\","
    " \"NOOP\": \"200 NOOP ok.\", \"QUIT\": \"221 Bye.\"}";

// Wraps each session's steps in brackets and adds the defaults. Two sessions a and b become
// {"sessions": [[a],[b]], "defaults": {...}}. The fragments must bring the commas between their
// own steps; only those between sessions are added here.
std::string scenario(const std::vector<std::string>& sessions) {
    std::string s = "{\"sessions\": [";
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        s += (i ? ",[" : "[") + sessions[i] + "]";
    }
    return s + "], " + kDefaults + "}";
}

// Ends with a comma, while kLogin neither begins nor ends with one. The steps after a login
// therefore start with a comma, and a session made of welcome() + kLogin alone is complete. The
// text is escaped as JSON, so it may hold line feeds for a multi-line reply.
std::string welcome(const std::string& text = "220 Ready.") {
    return "{\"send\": " + peers::json_text(text) + "},";
}

// A second connection that logs in and answers PWD with "/again".
std::string again_session() {
    // The path differs from those in the first sessions, so getting "/again" proves that the reply
    // came over a new connection.
    return welcome() + kLogin + ",{\"expect\": \"PWD\", \"send\": \"257 \\\"/again\\\"\"}";
}

// Looks at what reached the peer, not at what the client logged. rfind() with position 0 can match
// only at the start of a command, so "SITE" finds "SITE UTF8" but not a command that merely
// contains the word.
bool sent(const peers::Peer& peer, const std::string& prefix) {
    const auto cmds = peers::ftp_script_commands(peer);
    return std::any_of(cmds.begin(), cmds.end(),
                       [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

TEST(FtpCtlTest, MultiLineWelcomeIsOneReplyAndFeaturesNegotiate) {
    // The features drive the next steps: CLNT is sent because the server lists it, and OPTS UTF8
    // ON because it lists UTF8. The two PWD replies quote the path differently, once with double
    // quotes and once with apostrophes.
    PEER_START(peer, peers::ftp_script_spec(scenario(
                         {welcome("220-Welcome\n220-to the scripted server\n220 Ready.") + kLogin +
                          ",{\"expect\": \"FEAT\", \"send\": \"211-Features:\\n UTF8\\n CLNT\\n "
                          "MDTM\\n211 End\"},"
                          "{\"expect\": \"CLNT Tarvex\", \"send\": \"200 Noted.\"},"
                          "{\"expect\": \"OPTS UTF8 ON\", \"send\": \"200 UTF-8 on.\"},"
                          "{\"expect\": \"PWD\", \"send\": \"257 \\\"/home/a b\\\" is current.\"},"
                          "{\"expect\": \"CWD /d\u00eda\", \"send\": \"250 Changed.\"},"
                          "{\"expect\": \"PWD\", \"send\": \"257 '/x y' is current.\"}"})));
    Client c(addr(*peer), "bob", "secret");
    EXPECT_EQ(c.pwd(), "/home/a b");
    // In the script only the last welcome line has a space after 220; the earlier ones have a
    // hyphen. One match therefore means one finished reply.
    EXPECT_EQ(c.informer.count(">>> 220 "), 1u);
    EXPECT_EQ(c.man.reply_status(), KT_FTP_REPLY_POSITIVE) << "no reply left over from the welcome";
    EXPECT_TRUE(c.informer.has("Detected server type: UNIX."));
    // The server sent the name in capitals, so the lookup must ignore case.
    EXPECT_TRUE(c.man.feat(KT_String(u"mdtm")));
    EXPECT_TRUE(c.man.utf8_mode());
    // In UTF-8 mode a path travels as UTF-8 and the log shows its characters.
    KT_FtpActCd cd(
        ku("/d\xC3\xAD"
           "a"));
    c.exec(cd);
    EXPECT_TRUE(cd.success());
    // The literal is split before the "a" because that letter is a hexadecimal digit and would
    // otherwise be read as part of the \xAD escape.
    EXPECT_TRUE(
        c.informer.has("<<< CWD /d\xC3\xAD"
                       "a"));
    EXPECT_EQ(c.pwd(), "/x y") << "a path between apostrophes";
    const auto states = c.informer.states();
    EXPECT_NE(std::find(states.begin(), states.end(), KT_FTP_LOGGED_ON), states.end());
    EXPECT_TRUE(c.errors.texts().empty());
}

TEST(FtpCtlTest, Utf8BySiteWhenOptsIsRefused) {
    // Placed between kLogin and another step, so it carries a comma at both ends. OPTS is refused
    // in both sessions, which leaves SITE UTF8 as the second attempt.
    const std::string feat =
        ",{\"expect\": \"FEAT\", \"send\": \"211-Features:\\n UTF8\\n211 End\"},"
        "{\"expect\": \"OPTS UTF8 ON\", \"send\": \"501 No.\"},";
    PEER_START(peer, peers::ftp_script_spec(
                         scenario({welcome() + kLogin + feat +
                                       "{\"expect\": \"SITE UTF8\", \"send\": \"200 UTF-8 on.\"},"
                                       "{\"expect\": \"PWD\", \"send\": \"257 \\\"/\\\"\"}",
                                   welcome() + kLogin + feat +
                                       "{\"expect\": \"SITE UTF8\", \"send\": \"500 No either.\"},"
                                       "{\"expect\": \"PWD\", \"send\": \"257 \\\"/\\\"\"}"})));
    // The order must match the sessions: the first connection has SITE UTF8 accepted, the second
    // has it refused. Each pass uses a new client, so the negotiation starts afresh.
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted);
        Client c(addr(*peer), "bob", "secret");
        EXPECT_EQ(c.pwd(), "/") << "a refused UTF-8 option fails nothing";
        EXPECT_EQ(c.man.utf8_mode(), accepted);
        EXPECT_TRUE(c.errors.texts().empty());
    }
}

TEST(FtpCtlTest, ReplyThatIsNotUtf8IsReadAsLatin1) {
    // In UTF-8 mode a reply whose bytes are no UTF-8 (here 0xE9) is read one character a byte.
    PEER_START(peer, peers::ftp_script_spec(scenario(
                         {welcome() + kLogin +
                          ",{\"expect\": \"FEAT\", \"send\": \"211-Features:\\n UTF8\\n211 End\"},"
                          "{\"expect\": \"OPTS UTF8 ON\", \"send\": \"200 UTF-8 on.\"},"
                          "{\"expect\": \"PWD\", \"send\": \"257 \\\"/caf\\udce9\\\"\"},"
                          "{\"expect\": \"PWD\", \"send\": \"257 \\\"/caf\u00e9\\\"\"}"})));
    Client c(addr(*peer), "bob", "secret");
    // The first reply holds the single byte 0xE9, the second the two bytes C3 A9. Both must give
    // the same path, and the fallback for the first must not switch UTF-8 mode off for the second.
    EXPECT_EQ(c.pwd(), "/caf\xC3\xA9");
    EXPECT_TRUE(c.man.utf8_mode());
    EXPECT_EQ(c.pwd(), "/caf\xC3\xA9") << "and the same name in UTF-8";
}

TEST(FtpCtlTest, AccountAfterPasswordIsSentAndMasked) {
    PEER_START(peer,
               peers::ftp_script_spec(scenario(
                   {welcome() + "{\"expect\": \"USER bob\", \"send\": \"331 Password please.\"},"
                                "{\"expect\": \"PASS secret\", \"send\": \"332 Account please.\"},"
                                "{\"expect\": \"ACCT acct-7731\", \"send\": \"230 Logged in.\"},"
                                "{\"expect\": \"PWD\", \"send\": \"257 \\\"/\\\"\"}"})));
    // Set up before the client and at debug level, so the program log is watched through the whole
    // login, where the password and the account are sent.
    LogCapture log(KT_LOG_DEBUG);
    // The blanks around the account are removed before sending: the script expects exactly "ACCT
    // acct-7731".
    Client c(addr(*peer), "bob", "secret", "  acct-7731 ");
    EXPECT_EQ(c.pwd(), "/");
    EXPECT_TRUE(c.informer.has("<<< ACCT ***"));
    EXPECT_TRUE(c.informer.has("<<< PASS ***"));
    EXPECT_EQ(c.informer.count("acct-7731"), 0u) << "the account reaches no session-log line";
    EXPECT_EQ(log.count_containing("acct-7731"), 0u) << "nor the program log";
    EXPECT_EQ(log.count_containing("secret"), 0u);
}

TEST(FtpCtlTest, NegativeAndSpecialRepliesFailTheAction) {
    PEER_START(
        peer,
        peers::ftp_script_spec(scenario(
            {welcome() + kLogin +
                 ",{\"expect\": \"ALLO 10\", \"send\": \"202 Not needed here.\"},"
                 "{\"expect\": \"PWD\", \"send\": \"421 Timeout, closing.\", \"close\": true}",
             again_session()})));
    Client c(addr(*peer), "bob", "secret");
    // The leading blank and the trailing CR LF are stripped from a user-defined command, as the
    // script expects plain "ALLO 10". A line end at the edge is therefore harmless to the command
    // line, unlike one inside an argument.
    KT_FtpActUsrDef allo(KT_String(u" ALLO 10\r\n"));
    c.exec(allo);
    EXPECT_FALSE(allo.success()) << "202 fails although it is below 400";
    EXPECT_EQ(c.pwd(), "") << "421 fails";
    EXPECT_EQ(c.pwd(), "/again") << "the next exec connects anew";
    // Two connections were made by now, so a count of 1 shows that the manager carries the
    // features and the server type over to the new one.
    const auto cmds = peers::ftp_script_commands(*peer);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "FEAT"), 1) << "FEAT once per manager";
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "SYST"), 1) << "the server type is kept";
    EXPECT_FALSE(sent(*peer, "OPTS")) << "no UTF8 feature, no OPTS";

    const auto errors = c.errors.texts();
    // Two actions failed and each reported once. The message is the reply text without its code,
    // after the prefix "FTP: ".
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "FTP: Not needed here.");
    EXPECT_EQ(errors[1], "FTP: Timeout, closing.");
}

// On a plain control connection the worker reads the reply to its command itself while it waits:
// a server slow to answer, and a reply that comes in two pieces, are read whole.
TEST(FtpCtlTest, ASlowOrCutReplyIsReadWhileTheWorkerWaits) {
    // The second answer is cut inside the quoted path: first a continuation line and 257 "/c, then
    // 0.3 seconds later the rest, ut" is current. Only the joined line gives /cut. Raw steps bring
    // their own CR LF, so the first piece ends without a line end and must not be taken for a
    // finished reply.
    PEER_START(peer, peers::ftp_script_spec(scenario(
                         {welcome() + kLogin +
                          ",{\"expect\": \"PWD\", \"delay\": 0.5, \"send\": \"257 \\\"/slow\\\"\"},"
                          "{\"expect\": \"PWD\", \"raw\": \"257-Here\\r\\n257 \\\"/c\"},"
                          "{\"delay\": 0.3, \"raw\": \"ut\\\" is current.\\r\\n\"},"
                          "{\"expect\": \"PWD\", \"send\": \"257 \\\"/quick\\\"\"}"})));
    Client c(addr(*peer), "bob", "secret");
    EXPECT_EQ(c.pwd(), "/slow");
    EXPECT_EQ(c.pwd(), "/cut");
    EXPECT_EQ(c.pwd(), "/quick") << "nothing of the cut reply is left over";
    EXPECT_TRUE(c.errors.texts().empty());
}

// While the worker waits for a reply: a stop of the request ends the wait at once (the server
// never answers; the wait would last a minute), a server's 421 or its close of the connection
// fails the command at once, and the time-out fails it with its message; the next command then
// connects anew.
TEST(FtpCtlTest, AStopA421ACloseOrTheTimeOutEndsTheWaitForAReply) {
    struct Case {
        const char* name;
        const char* step;   // the scripted answer to PWD
        bool stop;          // the request is stopped once PWD went out
        unsigned tmout_s;   // the command time-out
        const char* error;  // the error reported ("" none)
    };
    // "stop" and "time-out" share a step that gives no answer; they differ in what ends the wait,
    // the stopped request under a 60-second limit or the 1-second limit itself. In the other two
    // the server acts after 0.3 seconds, when the worker is already waiting.
    const Case cases[] = {
        {"stop", "{\"expect\": \"PWD\", \"send\": \"\"}", true, 60, ""},
        {"421",
         "{\"expect\": \"PWD\", \"delay\": 0.3, \"send\": \"421 Going down.\", \"close\": true}",
         false, 60, "FTP: Going down."},
        {"close", "{\"expect\": \"PWD\", \"delay\": 0.3, \"close\": true}", false, 60, ""},
        {"time-out", "{\"expect\": \"PWD\", \"send\": \"\"}", false, 1,
         "FTP: The server did not answer in time."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PEER_START(peer, peers::ftp_script_spec(
                             scenario({welcome() + kLogin + "," + k.step, again_session()})));
        Client c(addr(*peer), "bob", "secret");
        c.man.opts().set_tmout_cmd_resp(k.tmout_s);
        // The condition holds once the peer has recorded PWD, so the stop falls into the wait for
        // the reply and not into the connecting or the login.
        ftptest::StopWhen stopper(
            c, [&] { return sent(*peer, "PWD"); }, k.stop);
        const auto before = std::chrono::steady_clock::now();
        KT_FtpActPwd pwd;
        c.exec(pwd);
        const auto took = std::chrono::steady_clock::now() - before;
        stopper.join();
        EXPECT_FALSE(pwd.success());
        // For the cases with a 60-second limit, ending within 20 seconds proves that the event
        // ended the wait and not the time-out.
        EXPECT_LT(took, std::chrono::seconds(20));
        if (k.tmout_s == 1) {
            EXPECT_TRUE(pwd.timed_out());
            // The lower bound shows that the limit was really waited for, with 100 ms of slack
            // below the 1 second set.
            EXPECT_GE(took, std::chrono::milliseconds(900));
        }
        const auto errors = c.errors.texts();
        if (*k.error) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], k.error);
        } else if (k.stop) {
            EXPECT_TRUE(errors.empty()) << "a stopped request reports nothing";
        }
        // Clears the stop before the request is used again, so that the first case can run its
        // next command like the others.
        c.request.stop_reset();
        EXPECT_EQ(c.pwd(), "/again") << "the next command connects anew";
    }
}

// A 421 the server sends between commands is read by the control session's own thread: the
// connection counts as gone before the next command, which connects anew.
TEST(FtpCtlTest, An421BetweenCommandsIsSeenBeforeTheNextCommand) {
    // The 421 follows the NOOP reply after 0.3 seconds, when that command is complete and no other
    // is waiting for an answer.
    PEER_START(peer, peers::ftp_script_spec(scenario(
                         {welcome() + kLogin +
                              ",{\"expect\": \"NOOP\", \"send\": \"200 Fine.\"},"
                              "{\"delay\": 0.3, \"send\": \"421 Idle too long.\", \"close\": true}",
                          again_session()})));
    Client c(addr(*peer), "bob", "secret");
    KT_FtpActUsrDef noop(KT_String(u"NOOP"));
    c.exec(noop);
    ASSERT_TRUE(noop.success());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // No command is issued in this loop, so the connection can vanish only because the 421 was
    // read without one. The loop also ends at the 10-second limit, which is why has_ctrl() is
    // checked again below.
    while (std::chrono::steady_clock::now() < until && c.man.has_ctrl())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(c.man.has_ctrl());
    EXPECT_TRUE(c.informer.has(">>> 421 Idle too long."));
    EXPECT_EQ(c.pwd(), "/again");
    // One welcome for each connection, so 2 means that the client reconnected exactly once.
    EXPECT_EQ(c.informer.count(">>> 220 "), 2u);
}

TEST(FtpCtlTest, TransferAcknowledgmentWithoutDataConnectionIsIgnored) {
    // A late 226 (its transfer's data connection is gone) is no reply to the next command.
    PEER_START(peer, peers::ftp_script_spec(scenario(
                         {welcome() + kLogin +
                          ",{\"expect\": \"STAT\", \"send\": \"226 Late.\\n211 Status.\"}"})));
    Client c(addr(*peer), "bob", "secret");
    KT_FtpActUsrDef stat(KT_String(u"STAT"));
    c.exec(stat);
    EXPECT_TRUE(stat.success());
    // One step sends both lines, 226 first. If the 226 were taken as the answer to STAT, the reply
    // text would be "Late." here, and the 211 would be left over for the next command.
    EXPECT_EQ(u8(c.man.reply()), "Status.");
}

TEST(FtpCtlTest, PwdWithoutQuotedPathTimesOut) {
    PEER_START(peer,
               peers::ftp_script_spec(scenario(
                   {welcome() + kLogin + ",{\"expect\": \"PWD\", \"send\": \"257 somewhere\"}"})));
    Client c(addr(*peer), "bob", "secret");
    // A 257 without a quoted path does not complete the action, which goes on waiting until the
    // limit. One second keeps that wait short, and timed_out() tells this end apart from a refusal
    // by the server.
    c.man.opts().set_tmout_cmd_resp(1);
    KT_FtpActPwd pwd;
    c.exec(pwd);
    EXPECT_FALSE(pwd.success());
    EXPECT_TRUE(pwd.timed_out());
}

TEST(FtpCtlTest, LoginThatNeverMovesEndsAtTheTimeOut) {
    // USER answered 200: a positive reply that neither asks for a password nor logs in.
    PEER_START(peer, peers::ftp_script_spec(scenario(
                         {welcome() + "{\"expect\": \"USER bob\", \"send\": \"200 Whatever.\"}"})));
    // The limit is set before the first action, because that action also connects and logs in, and
    // it is the login that runs into it.
    Client c(addr(*peer), "bob", "secret");
    c.man.opts().set_tmout_cmd_resp(1);
    KT_FtpActPwd pwd;
    c.exec(pwd);
    EXPECT_FALSE(pwd.success());
    EXPECT_FALSE(sent(*peer, "PWD"));
    ASSERT_EQ(c.errors.texts().size(), 1u);
    // The message ends with the text of the last reply, which shows the user what the server said
    // instead of logging in.
    EXPECT_EQ(c.errors.texts()[0], "FTP: The server did not complete the login: Whatever.");
}

// The actions are of different classes, so each case holds a factory that returns its action
// through the base class; the action is built only when its turn comes.
struct BadArg {
    const char* name;
    std::function<std::unique_ptr<KT_FtpAct>()> make;
    const char* word;  // the command that must not reach the server
};

TEST(FtpCtlTest, ArgumentsWithLineBreaksOrNulAreNotSent) {
    // The NUL case passes the length 13 because the constructor could not otherwise tell that the
    // text goes on after the NUL: 11 characters before it, the NUL itself and the y. In the rename
    // only the second name is bad, yet RNFR must stay unsent as well, so both names have to be
    // checked before the first of the two commands goes out.
    const std::vector<BadArg> cases = {
        {"CWD with CR LF", [] { return std::make_unique<KT_FtpActCd>(KT_String(u"/a\r\nDELE x")); },
         "CWD"},
        {"MKD with LF", [] { return std::make_unique<KT_FtpActMkDir>(KT_String(u"/a\nb")); },
         "MKD"},
        {"SITE with NUL",
         [] { return std::make_unique<KT_FtpActSite>(KT_String(u"CHMOD 777 x\0y", 13)); }, "SITE"},
        {"RNTO with CR",
         [] { return std::make_unique<KT_FtpActRen>(KT_String(u"/a"), KT_String(u"/b\r")); },
         "RNFR"},
    };
    PEER_START(peer, peers::ftp_script_spec("{\"sessions\": [[" + welcome() + kLogin + "]], " +
                                            kDefaults + "}"));
    Client c(addr(*peer), "bob", "secret");
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        auto act = bad.make();
        c.exec(*act);
        EXPECT_FALSE(act->success());
        ASSERT_FALSE(c.errors.texts().empty());
        // One client runs all the cases and its error texts add up, so the last one belongs to the
        // action just run.
        EXPECT_NE(c.errors.texts().back().find("line break or NUL"), std::string::npos);
    }
    KT_FtpActConnMan noop(KT_FTP_CONN_KEEP_ALIVE);
    c.exec(noop);  // a command that does go out, after the refused ones
    EXPECT_TRUE(noop.success());
    // Checked only after the keep-alive command: commands arrive in order on one connection, so
    // anything sent by the refused actions would have been recorded before it.
    for (const auto& bad : cases) EXPECT_FALSE(sent(*peer, bad.word)) << bad.word;
    // DELE is the second line hidden in the CWD argument; it would reach the server as a command
    // of its own if the line break were passed on.
    EXPECT_FALSE(sent(*peer, "DELE"));
}

TEST(FtpCtlTest, UserNameWithLineBreakIsNotSent) {
    PEER_START(peer, peers::ftp_script_spec(scenario({welcome() + kLogin})));
    // Sent as it is, this name would become two lines, USER bob and SITE EXEC x. The whole command
    // is held back, not just the part after the break, so neither word may appear at the peer.
    Client c(addr(*peer), "bob\r\nSITE EXEC x", "secret");
    KT_FtpActPwd pwd;
    c.exec(pwd);
    EXPECT_FALSE(pwd.success());
    EXPECT_FALSE(sent(*peer, "USER"));
    EXPECT_FALSE(sent(*peer, "SITE"));
}

class FtpSystTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The data folder is set first because init_defs() is given only a file name.
        ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, ku(TVX_FTP_DATA)));
        KT_FtpActSyst::init_defs(KT_String(u"ftp-syst.def"));
    }
    // The definitions are static and outlive the fixture, so they are replaced here; otherwise the
    // server types found by later tests would depend on the order of the tests.
    void TearDown() override { KT_FtpActSyst::set_defs(KT_String()); }
};

TEST_F(FtpSystTest, DefinitionsComeBeforeTheWords) {
    // Words for the types used here: UNIX is 2, MACOS 3, VMS 5. In "Peter's MACOS UNIX" both words
    // match and the later one gives 2. The VMS box matches a definition whose type is out of
    // range, so that definition is passed over and the word gives 5. A reply with no match gives
    // 0.
    const struct {
        const char* reply;
        int type;
    } cases[] = {
        {"UNIX Type: L8", 2},
        {"Windows_NT", 6},
        {"Acme FTP on z/OS V2", 4},
        {"UNIX emulated by Windows server", 6},  // a definition wins over the word UNIX
        {"MACOS netware bridge", 3},             // type 0 in the definitions: the words decide
        {"Peter's MACOS UNIX", 2},
        {"an odd VMS box", 5},    // types outside 0 to 6 are ignored
        {"VM/ESA then UNIX", 2},  // the last word that names a type wins
        {"Nothing known", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KT_FtpActSyst::detect(ku(c.reply)), c.type) << c.reply;
    }
}

TEST_F(FtpSystTest, SystRepliesPickTheServerObject) {
    // detect() gives 0 for an unknown reply, but the connection still needs a server object, so
    // MYSTERY ends with the generic type 1.
    const struct {
        const char* reply;
        unsigned type;
        const char* name;
    } cases[] = {{"215 UNIX Type: L8", 2, "UNIX"},
                 {"215 Windows_NT", 6, "Windows NT"},
                 {"215 Acme z/OS", 4, "VM"},
                 {"215 MYSTERY", 1, "Generic"}};
    std::vector<std::string> sessions;
    for (const auto& c : cases) {
        // The SYST step takes the place of the default UNIX reply, so each connection meets a
        // different server.
        sessions.push_back(welcome() + kLogin + ",{\"expect\": \"SYST\", \"send\": \"" + c.reply +
                           "\"},{\"expect\": \"NOOP\", \"send\": \"200 Ok.\"}");
    }
    PEER_START(peer, peers::ftp_script_spec(scenario(sessions)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // A manager keeps the type it has found, so each reply needs a client of its own.
        Client client(addr(*peer), "bob", "secret");
        KT_FtpActConnMan noop(KT_FTP_CONN_KEEP_ALIVE);
        client.exec(noop);
        ASSERT_NE(client.man.server(), nullptr);
        EXPECT_EQ(client.man.server()->type(), c.type);
        EXPECT_TRUE(client.informer.has(std::string("Detected server type: ") + c.name + "."));
    }
}

TEST(FtpCtlTest, ConfiguredServerTypeSendsNoSyst) {
    PEER_START(peer, peers::ftp_script_spec(scenario({welcome() + kLogin})));
    Client c(addr(*peer), "bob", "secret");
    // Set before the first action, so the type is already known when the connection is made and
    // there is nothing to ask the server.
    c.man.set_server_type(KT_FTP_SRV_WINNT);
    KT_FtpActConnMan noop(KT_FTP_CONN_KEEP_ALIVE);
    c.exec(noop);
    EXPECT_TRUE(noop.success());
    EXPECT_FALSE(sent(*peer, "NOOP")) << "the exec that connected is keep-alive enough";
    // The same action is run a second time. The connection is open by now, so this run has to send
    // a real NOOP to keep it alive.
    c.exec(noop);
    EXPECT_TRUE(noop.success());
    EXPECT_TRUE(sent(*peer, "NOOP"));
    EXPECT_EQ(c.man.server()->type(), KT_FTP_SRV_WINNT);
    EXPECT_FALSE(sent(*peer, "SYST"));
}

TEST(FtpCtlTest, NoConnectFlagNeverConnects) {
    PEER_START(peer, peers::ftp_script_spec(scenario({welcome() + kLogin})));
    Client c(addr(*peer), "bob", "secret");
    KT_FtpActPwd pwd;
    // The second argument forbids connecting. The action fails without a connection, no error is
    // reported to the user, and the peer records not even a USER.
    c.exec(pwd, true);
    EXPECT_FALSE(pwd.success());
    EXPECT_TRUE(c.errors.texts().empty());
    EXPECT_TRUE(peers::ftp_script_commands(*peer).empty());
    EXPECT_FALSE(c.man.exec(nullptr, &pwd, &c.request, false)) << "no handler, nothing runs";
}

TEST(FtpCtlTest, FtpProxyLoginStyles) {
    // The scripted peer plays the proxy; the data source names nas:2121 for the user bob.
    const struct {
        std::uint32_t type;
        const char* line;
    } cases[] = {{KT_FTP_PROXY_SITE, "SITE nas:2121"},
                 {KT_FTP_PROXY_OPEN, "OPEN nas:2121"},
                 {KT_FTP_PROXY_USER_AT, "USER bob@nas:2121"},
                 {KT_FTP_PROXY_USER_PORT, "USER bob@nas 2121"}};
    std::vector<std::string> sessions;
    for (const auto& c : cases) {
        // The proxy's own login (proxyuser), then the command naming the server, then the
        // server's login: after USER forms the proxy asks for the password at once.
        const bool user_form = c.type >= KT_FTP_PROXY_USER_AT;
        // SITE and OPEN are answered with the server's welcome, so USER bob follows as a separate
        // step. The USER forms already name the user, so the 331 comes at once and only the
        // password is left. The comparison that sets user_form relies on the two USER forms having
        // higher values than SITE and OPEN.
        sessions.push_back(
            welcome() +
            "{\"expect\": \"USER proxyuser\", \"send\": \"331 Proxy password.\"},"
            "{\"expect\": \"PASS proxypass\", \"send\": \"230 Proxy login ok.\"},"
            "{\"expect\": \"" +
            std::string(c.line) + "\", \"send\": \"" +
            (user_form ? "331 Password please." : "220 Connected.") + "\"}," +
            (user_form ? "" : "{\"expect\": \"USER bob\", \"send\": \"331 Password please.\"},") +
            "{\"expect\": \"PASS secret\", \"send\": \"230 Logged in.\"}");
    }
    PEER_START(peer, peers::ftp_script_spec(scenario(sessions)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The client is given the server's own address, but the connection goes to the proxy
        // address set below. The name nas reaches the peer only inside the proxy command.
        Client client("nas:2121", "bob", "secret");
        KT_ProxyOptsFtp po;
        po.set_type(static_cast<KT_PROXY_FTP>(c.type));
        po.set_addr(KT_String(u"127.0.0.1"));
        po.set_port(peer->port());
        po.set_ldata(
            KT_FtpLoginData(KT_String(u"proxyuser"), KT_String(u"proxypass"), KT_String()));
        // Called once the options are complete and before the first action, which is the one that
        // connects and has to know the proxy.
        client.man.set_conn_params(KT_String(), KT_String(u"nas:2121"), po);
        KT_FtpActConnMan noop(KT_FTP_CONN_KEEP_ALIVE);
        client.exec(noop);
        EXPECT_TRUE(noop.success());
        // Success of the keep-alive action alone would not show how far the login got, so the
        // state is checked too: it must be the server's login that is finished, after the proxy's.
        EXPECT_EQ(client.man.login_state(), KT_FTP_LOGGED_IN);
        EXPECT_TRUE(sent(*peer, c.line));
    }
    for (const auto& line : peers::ftp_script_commands(*peer)) EXPECT_NE(line[0], '!') << line;
}

TEST(FtpCtlTest, KeepAliveNoticeAfterSilence) {
    PEER_START(peer, peers::ftp_script_spec(scenario({welcome() + kLogin})));
    // Only the address of this variable is used, as a target that is not null; its value plays no
    // part.
    int window = 0;
    // Interval 0 turns the notices off. Both passes wait equally long, so the silence of the first
    // means something next to the notice in the second.
    for (const std::uint16_t interval : {0, 1}) {
        SCOPED_TRACE(interval);
        Client c(addr(*peer), "bob", "secret");
        c.informer.set_target(&window);  // a visible window receives the notices
        c.man.opts().set_keep_alive_int(interval);
        // Connects and logs in without any further command, so the silence that follows is not
        // broken by the client's own traffic.
        KT_FtpActConnMan connect(KT_FTP_CONN_CONNECT);
        c.exec(connect);
        ASSERT_TRUE(connect.success());
        // The wait of 2.5 seconds is long enough for the notice at interval 1 to appear. A longer
        // interval in the list would need a longer wait here.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        EXPECT_EQ(c.informer.has("\"Keep alive\" interval elapsed."), interval != 0);
    }
}

}  // namespace ftp_ctl_test
