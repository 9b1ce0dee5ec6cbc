/*
 * Checks login data objects and the way a file manager decides whether the user must be asked for
 * a new login. Stored data are tried first; a rejection reported through reset_pass or
 * login_failed makes the next set call prompt the informer, unless the manager holds an accepted
 * login. A Yes lets the login go on and a No marks the manager as refused, after which it fails
 * logins without prompting. The last test runs this path from four threads at once, with an
 * informer that holds its answer back until all of them have arrived.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_login.h"
#include "net/kt_file_man.h"
#include "net_test_util.h"

namespace login_test {

TEST(LoginTest, TrimmingAndEquality) {
    KT_LoginData a(KT_String(u" u "), KT_String(u" p "));
    EXPECT_EQ(u8(a.user()), " u ") << "the constructor keeps blanks";
    // Unlike the constructor, the setter trims blanks at both ends.
    a.set_user(KT_String(u"  bob "));
    EXPECT_EQ(u8(a.user()), "bob");
    KT_LoginData only_pass;
    only_pass.set_pass(KT_String(u"x"));
    // A password alone is enough to make the data non-empty.
    EXPECT_FALSE(only_pass.empty());
    EXPECT_TRUE(KT_LoginData().empty());
    // Without a manager there is no accepted login to protect, so the reset goes through.
    EXPECT_TRUE(a.reset_pass(nullptr, false));
}

TEST(LoginTest, VariantsKeepTheirOwnFields) {
    KT_FtpLoginData ftp(KT_String(u"u"), KT_String(u"p"), KT_String(u"acct"));
    // Assigning plain login data replaces the user and password but leaves the account field of
    // the derived object alone.
    ftp = KT_LoginData(KT_String(u"v"), KT_String(u"q"));
    EXPECT_EQ(u8(ftp.acct()), "acct");
    EXPECT_EQ(u8(ftp.user()), "v");
    KT_SshLoginData a(KT_String(u"u"), KT_String(u"p"));
    KT_SshLoginData b(a);
    b.set_pk_pass(KT_String(u"other"));
    b.set_pk_fname(KT_String(u"/k"));
    b.set_auth(KT_SSH_AUTH_PUBLIC_KEY);
    // Equality of SSH logins looks at the user and password here; the key passphrase, key file and
    // authentication kind differ and do not count.
    EXPECT_TRUE(a == b);
    b.set_pass(KT_String(u"q"));
    EXPECT_FALSE(a == b);
    KT_HttpLoginData h(KT_String(u"Aladdin"), KT_String(u"open sesame"));
    EXPECT_EQ(u8(h.basic_credentials()), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");  // RFC 7617
    h.set_auth_nonce_cnt(KT_String(u"00000001"));
    h.set_auth_nonce(KT_String(u"n"));
    // Setting a nonce clears the count set just before it, so a caller has to set the nonce first
    // and the count second.
    EXPECT_TRUE(h.auth_nonce_cnt().empty());
}

TEST(LoginTest, KeyIsASetting) {
    // The key is static and shared by the whole process, so the test saves it and puts it back for
    // the tests that follow.
    const KT_String before = KT_LoginData::bf_key();
    EXPECT_EQ(before.length(), 23u);
    KT_LoginData::set_bf_key(KT_String(u"site key"));
    EXPECT_EQ(u8(KT_LoginData::bf_key()), "site key");
    KT_LoginData::set_bf_key(before);
}

TEST(LoginTest, FileManagerAsksAfterARejectedLogin) {
    nettest::RecordingInformer informer;
    informer.answer = KT_ANS_YES;
    KT_FileMan man(&informer, KT_FileManId{});
    KT_LoginData login(KT_String(u"u"), KT_String(u"p"));
    // Nothing has been rejected yet, so set succeeds without a prompt.
    EXPECT_TRUE(login.set(&man, 0));
    EXPECT_EQ(informer.questions(), 0) << "stored data are used as they are";
    EXPECT_TRUE(login.reset_pass(&man, false)) << "a rejection asks at the next login";
    EXPECT_TRUE(login.set(&man, 0));
    EXPECT_EQ(informer.questions(), 1);
    // The Yes above used up the rejection. Another prompt needs another reset_pass that returns
    // true.
    EXPECT_TRUE(login.set(&man, 0));
    EXPECT_EQ(informer.questions(), 1) << "the answer starts the count again";

    man.login_ok();
    EXPECT_TRUE(man.login_accepted());
    // False means that the reset was not taken, so the next set does not ask.
    EXPECT_FALSE(login.reset_pass(&man, false)) << "an accepted login stays accepted";
    EXPECT_TRUE(login.set(&man, 0));
    EXPECT_EQ(informer.questions(), 1);
    EXPECT_TRUE(login.reset_pass(&man, true)) << "force drops the accepted login";
    EXPECT_FALSE(man.login_accepted());
    EXPECT_TRUE(login.set(&man, 0));
    EXPECT_EQ(informer.questions(), 2);

    // The forced reset removed the accepted mark, so an ordinary rejection counts again and the
    // next set asks. This time the answer is No.
    EXPECT_TRUE(login.reset_pass(&man, false));
    informer.answer = KT_ANS_NO;
    EXPECT_FALSE(login.set(&man, 0));
    EXPECT_TRUE(man.refused());
    EXPECT_FALSE(login.set(&man, 0));
    EXPECT_EQ(informer.questions(), 3) << "a refused manager asks nothing more";
}

// Rejections with the settings' own data count; data typed by the user do not. The accepted mark
// survives a rejection until the manager's identity changes.
TEST(LoginTest, OnlyTheStoredDataCountAndANewIdentityDropsTheAcceptedLogin) {
    nettest::RecordingInformer informer;
    informer.answer = KT_ANS_YES;
    // The two identities differ in a single part, "a" against "b", which is enough to count as a
    // change.
    const KT_FileManId first(KT_DsId(2, KT_String(u"Sites"), KT_String(u"a"), KT_String()), 1);
    const KT_FileManId second(KT_DsId(2, KT_String(u"Sites"), KT_String(u"b"), KT_String()), 1);
    KT_FileManId now = first;
    const KT_LoginData stored(KT_String(u"u"), KT_String(u"p"));

    struct Case {
        const char* what;
        bool login_ok_first;
        bool change_id;
        KT_LoginData used;
        // The expected result of login_failed: whether the next login has to ask.
        bool asks;
    };
    const Case cases[] = {
        {"stored data rejected", false, false, stored, true},
        {"typed data rejected", false, false, KT_LoginData(KT_String(u"u"), KT_String(u"x")),
         false},
        {"accepted, same identity", true, false, stored, false},
        {"accepted, new identity", true, true, stored, true},
    };
    for (const Case& c : cases) {
        // Each case has its own manager, so no accepted mark or rejection leaks from one row into
        // the next.
        KT_FileMan fresh(&informer, first);
        now = first;
        // The source reads `now` by reference, so assigning to it later changes the identity the
        // manager sees without another call.
        fresh.set_login_source([&now] { return now; }, [&stored] { return stored; });
        if (c.login_ok_first) fresh.login_ok();
        // The identity changes after the login was accepted. In the last row the manager therefore
        // has to notice the difference and drop the mark before it judges the rejection.
        if (c.change_id) now = second;
        EXPECT_EQ(fresh.login_failed(c.used, false), c.asks) << c.what;
        // The mark remains only in the third row: true && !false. In the fourth it is true &&
        // !true, hence false.
        EXPECT_EQ(fresh.login_accepted(), c.login_ok_first && !c.change_id) << c.what;
    }
}

// An informer whose user answers only once every connection has come to the login (and a while
// after, so that each is waiting for the question by then), however late the machine starts them.
class SlowUser : public KT_Informer {
public:
    SlowUser() : KT_Informer(false) {}
    KT_ANS prompt(const KT_String& text, KT_ANS, KT_ASK kind, void* params) override {
        ++questions;
        {
            // The lock covers just the recording, so it is not held during the long wait below.
            std::lock_guard guard(lock);
            texts.push_back(u8(text));
            offered.push_back(u8(static_cast<KT_PassAsk*>(params)->pass));
        }
        // Waits at most 1000 times 10 ms, about ten seconds, so a thread that never arrives fails
        // the test instead of hanging it.
        for (int i = 0; i < 1000 && arrived.load() < expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // `arrived` is raised just before set is called. The extra pause gives the last thread
        // time to get from the counter into set.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (kind == KT_ASK_LOGIN && answer == KT_ANS_YES)
            static_cast<KT_PassAsk*>(params)->pass = KT_String(u"typed");
        return answer;
    }
    std::atomic<int> questions{0};
    std::atomic<int> arrived{0};
    // A plain int, so it must be set before the threads start. The same holds for `answer`.
    int expected = 0;
    std::mutex lock;
    std::vector<std::string> texts;
    std::vector<std::string> offered;
    KT_ANS answer = KT_ANS_YES;
};

// Connections that need a login while the question is open wait for it and take its answer: one
// question for all of them, and a Cancel fails them all without asking again.
TEST(LoginTest, ConnectionsWaitingForTheQuestionTakeItsAnswer) {
    for (const KT_ANS answer : {KT_ANS_YES, KT_ANS_NO}) {
        SlowUser user;
        user.answer = answer;
        KT_FileMan man(&user, KT_FileManId{});
        KT_LoginData first(KT_String(u"u"), KT_String(u"wrong"));
        // The rejection is reported before the copies are made, so all four logins start from
        // refused data. The server's text passed here turns up in the question.
        EXPECT_TRUE(first.reset_pass(&man, false, KT_String(u"530 Login incorrect.")));
        std::vector<KT_LoginData> logins(4, first);
        user.expected = static_cast<int>(logins.size());
        // One int for each thread, so they write separate objects and need no lock. -1 marks a
        // thread that has not finished.
        std::vector<int> got(logins.size(), -1);
        std::vector<std::thread> conns;
        for (std::size_t i = 0; i < logins.size(); ++i)
            conns.emplace_back([&, i] {
                ++user.arrived;
                got[i] = logins[i].set(&man, 0) ? 1 : 0;
            });
        // After the joins the results and the informer's vectors can be read without its lock.
        for (auto& t : conns) t.join();
        EXPECT_EQ(user.questions.load(), 1) << "answer " << answer;
        ASSERT_EQ(user.texts.size(), 1u);
        EXPECT_EQ(user.texts[0], "The server refused the login: 530 Login incorrect.");
        EXPECT_EQ(user.offered[0], "") << "the refused password is not offered";
        for (std::size_t i = 0; i < logins.size(); ++i) {
            EXPECT_EQ(got[i], answer == KT_ANS_YES ? 1 : 0) << i;
            if (answer == KT_ANS_YES) {
                // The password typed at the single prompt has to reach all four logins, including
                // those that did not prompt themselves.
                EXPECT_EQ(u8(logins[i].pass()), "typed") << i;
            }
        }
        EXPECT_EQ(man.refused(), answer != KT_ANS_YES);
    }
}

}  // namespace login_test
