#include <gtest/gtest.h>

#include "datasources/kt_file_man.h"
#include "net/kt_login.h"
#include "net_test_util.h"

namespace {

TEST(LoginTest, TrimmingAndEquality) {
    KT_LoginData a(KT_String(u" u "), KT_String(u" p "));
    EXPECT_EQ(u8(a.user()), " u ") << "the constructor keeps blanks";
    a.set_user(KT_String(u"  bob "));
    EXPECT_EQ(u8(a.user()), "bob");
    KT_LoginData only_pass;
    only_pass.set_pass(KT_String(u"x"));
    EXPECT_FALSE(only_pass.empty());
    EXPECT_TRUE(KT_LoginData().empty());
    EXPECT_TRUE(a.reset_pass(nullptr, false));
}

TEST(LoginTest, VariantsKeepTheirOwnFields) {
    KT_FtpLoginData ftp(KT_String(u"u"), KT_String(u"p"), KT_String(u"acct"));
    ftp = KT_LoginData(KT_String(u"v"), KT_String(u"q"));
    EXPECT_EQ(u8(ftp.acct()), "acct");
    EXPECT_EQ(u8(ftp.user()), "v");
    KT_SshLoginData a(KT_String(u"u"), KT_String(u"p"));
    KT_SshLoginData b(a);
    b.set_pk_pass(KT_String(u"other"));
    b.set_pk_fname(KT_String(u"/k"));
    b.set_auth(KT_SSH_AUTH_PUBLIC_KEY);
    EXPECT_TRUE(a == b);
    b.set_pass(KT_String(u"q"));
    EXPECT_FALSE(a == b);
    KT_HttpLoginData h(KT_String(u"Aladdin"), KT_String(u"open sesame"));
    EXPECT_EQ(u8(h.basic_credentials()), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");  // RFC 7617
    h.set_auth_nonce_cnt(KT_String(u"00000001"));
    h.set_auth_nonce(KT_String(u"n"));
    EXPECT_TRUE(h.auth_nonce_cnt().empty());
}

TEST(LoginTest, KeyIsASetting) {
    const KT_String before = KT_LoginData::bf_key();
    EXPECT_EQ(before.length(), 23u);
    KT_LoginData::set_bf_key(KT_String(u"site key"));
    EXPECT_EQ(u8(KT_LoginData::bf_key()), "site key");
    KT_LoginData::set_bf_key(before);
}

TEST(LoginTest, FileManagerAsksAfterRejectedLogins) {
    nettest::RecordingInformer informer;
    informer.answer = KT_ANS_YES;
    KT_FileMan man(&informer, KT_FileManId{});
    KT_LoginData login(KT_String(u"u"), KT_String(u"p"));
    EXPECT_TRUE(login.set(&man, 0));
    EXPECT_EQ(informer.questions(), 0) << "stored data are used as they are";
    EXPECT_FALSE(login.reset_pass(&man, true)) << "the first failure does not ask";
    EXPECT_TRUE(login.reset_pass(&man, false)) << "a repeated failure asks";
    EXPECT_TRUE(login.set(&man, 0));
    EXPECT_EQ(informer.questions(), 1);
    informer.answer = KT_ANS_NO;
    EXPECT_FALSE(login.set(&man, 0));
    EXPECT_TRUE(man.refused());
}

}  // namespace
