// Authentication: the challenge reader (quoted strings with commas, several challenges in one
// field, token68), the choice of a scheme, Digest against the RFC examples, and NTLM messages
// against the known answers of the protocol's documentation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/kt_http_auth.h"
#include "http/kt_ntlm.h"
#include "net/kt_http_hdr.h"

namespace http_auth_test {

// Runs fixed challenges through the HTTP authentication functions and compares the credentials and
// messages that come out, byte for byte. The Digest tests share one path: digest_login parses a
// challenge, stores it in the login data and sets a fixed client nonce, the credentials are
// computed from that object, and field picks single parameters out of the header text. The login
// data carries the nonce count and the session key from one call to the next, so the order of
// calls on one object matters. The NTLM tests work on raw binary messages instead, with the
// helpers here turning bytes to and from hex digits.
std::string hex(const std::string& bytes) {
    static const char d[] = "0123456789abcdef";
    std::string out;
    // The loop variable must be unsigned: where plain char is signed, a byte from 0x80 up would be
    // negative and index before the table.
    for (unsigned char c : bytes) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

std::string unhex(const std::string& h) {
    std::string out;
    // Comparing i + 1 keeps the empty string out of the loop, where size() - 1 would wrap around,
    // and drops an odd last digit. std::stoi throws when a pair does not start with a number.
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

// A comma has three meanings here: text inside quotes, the separator between parameters, and the
// separator before a new challenge. Only what follows the last one, a scheme name and a space
// instead of a name and "=", shows that Basic starts a second challenge.
TEST(HttpAuthTest, ChallengesWithQuotedCommas) {
    std::vector<KT_HttpChallenge> all;
    ASSERT_TRUE(kt_http_parse_challenges(
        R"(Digest realm="a, b", qop="auth,auth-int", nonce="n\"1", algorithm=MD5-sess, Basic realm="x")",
        all));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].scheme, "Digest");
    EXPECT_EQ(*all[0].param("realm"), "a, b");
    EXPECT_EQ(*all[0].param("qop"), "auth,auth-int");
    EXPECT_EQ(*all[0].param("nonce"), "n\"1");
    EXPECT_EQ(*all[0].param("algorithm"), "MD5-sess");
    EXPECT_EQ(all[1].scheme, "Basic");
    EXPECT_EQ(*all[1].param("realm"), "x");
}

TEST(HttpAuthTest, ChallengeForms) {
    struct Row {
        const char* value;
        bool ok;
        std::vector<std::string> schemes;
        const char* token68;
    };
    for (const Row& r :
         std::vector<Row>{{"NTLM", true, {"NTLM"}, ""},
                          {"NTLM TlRMTVNTUAACAAAA==", true, {"NTLM"}, "TlRMTVNTUAACAAAA=="},
                          {"Negotiate, NTLM", true, {"Negotiate", "NTLM"}, ""},
                          {"Basic realm=plain", true, {"Basic"}, ""},
                          {"Basic realm=\"unclosed", false, {}, ""},
                          {"Basic realm=\"r\" junk", false, {"Basic"}, ""},
                          {",,", true, {}, ""}}) {
        std::vector<KT_HttpChallenge> all;
        EXPECT_EQ(kt_http_parse_challenges(r.value, all), r.ok) << r.value;
        std::vector<std::string> schemes;
        for (const auto& c : all) schemes.push_back(c.scheme);
        // After a failed parse the list may hold challenges read before the error, so the schemes
        // are compared only for rows that must succeed.
        if (r.ok) {
            EXPECT_EQ(schemes, r.schemes) << r.value;
        }
        // The row ",," succeeds with no challenge at all, since empty list elements are allowed,
        // so the first element may be missing.
        if (!all.empty()) {
            EXPECT_EQ(all[0].token68, r.token68) << r.value;
        }
    }
}

TEST(HttpAuthTest, PickOnlyOfferedAndAllowed) {
    std::vector<KT_HttpChallenge> all;
    ASSERT_TRUE(kt_http_parse_challenges("Basic realm=x, NTLM, Digest realm=y, nonce=z", all));
    // Digest stands last in the field and is still chosen before NTLM and Basic: the order of the
    // offers does not decide.
    EXPECT_EQ(kt_http_pick_challenge(all, true)->type(), KT_HTTP_AUTH_DIGEST);
    std::vector<KT_HttpChallenge> basic;
    ASSERT_TRUE(kt_http_parse_challenges("Basic realm=x", basic));
    // The second argument permits Basic. Without it a server that offers nothing else gets no
    // answer, not a fallback.
    EXPECT_EQ(kt_http_pick_challenge(basic, false), nullptr);
    EXPECT_EQ(kt_http_pick_challenge(basic, true)->type(), KT_HTTP_AUTH_BASIC);
    std::vector<KT_HttpChallenge> odd;
    ASSERT_TRUE(
        kt_http_parse_challenges("Digest realm=x, nonce=y, algorithm=SHA-512-256, Bearer", odd));
    // A Digest challenge with an algorithm that is not supported is passed over like an unknown
    // scheme, even with Basic permitted.
    EXPECT_EQ(kt_http_pick_challenge(odd, true), nullptr);
}

// Returns login data ready for computing credentials. The client nonce goes in after the challenge
// is taken, so the fixed value is the one hashed and the response can be compared with a known
// answer. The checks are EXPECT because ASSERT needs a function returning void; at(0) then throws
// if parsing gave nothing.
KT_HttpLoginData digest_login(const char* challenge, const char16_t* user, const char16_t* pass,
                              const char16_t* cnonce) {
    std::vector<KT_HttpChallenge> all;
    EXPECT_TRUE(kt_http_parse_challenges(challenge, all));
    KT_HttpLoginData login(user, pass);
    EXPECT_TRUE(kt_http_digest_take(login, all.at(0)));
    login.set_auth_cnonce(cnonce);
    return login;
}

// Returns the value of one parameter without its quotes, or an empty string when it is absent. The
// name is matched as a substring, so it must not be the tail of an earlier parameter's name, as
// nonce is of cnonce.
std::string field(const std::string& creds, const std::string& name) {
    const std::size_t at = creds.find(name + "=");
    if (at == std::string::npos) return {};
    std::size_t from = at + name.size() + 1;
    if (creds[from] == '"') return creds.substr(from + 1, creds.find('"', from + 1) - from - 1);
    // For the last parameter find gives npos; the huge count that results is cut by substr to the
    // end of the string.
    return creds.substr(from, creds.find(',', from) - from);
}

// RFC 2617 section 3.5 and RFC 7616 section 3.9.1.
TEST(HttpAuthTest, DigestKnownAnswers) {
    KT_HttpLoginData a = digest_login(
        R"(Digest realm="testrealm@host.com", qop="auth,auth-int", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", opaque="5ccc069c403ebaf9f0171e9517f40e41")",
        u"Mufasa", u"Circle Of Life", u"0a4f113b");
    // The last argument is the hash of the body, which counts only for auth-int. Both protections
    // are offered here and auth is chosen, so it stays empty.
    const std::string ca = kt_http_digest_credentials(a, "GET", "/dir/index.html", "");
    EXPECT_EQ(field(ca, "response"), "6629fae49393a05397450978507c4ef1");
    EXPECT_EQ(field(ca, "qop"), "auth");
    EXPECT_EQ(field(ca, "nc"), "00000001");
    EXPECT_EQ(field(ca, "opaque"), "5ccc069c403ebaf9f0171e9517f40e41");

    // The password differs from the first example in the case of "of"; making the two alike breaks
    // one of the hashes.
    KT_HttpLoginData b = digest_login(
        R"(Digest realm="http-auth@example.org", qop="auth, auth-int", algorithm=SHA-256, nonce="7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v", opaque="FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS")",
        u"Mufasa", u"Circle of Life", u"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ");
    const std::string cb = kt_http_digest_credentials(b, "GET", "/dir/index.html", "");
    EXPECT_EQ(field(cb, "response"),
              "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1");
    EXPECT_EQ(field(cb, "algorithm"), "SHA-256");
}

TEST(HttpAuthTest, DigestCountsUpAndKeepsSessionKey) {
    KT_HttpLoginData l = digest_login(
        R"(Digest realm="r", nonce="n1", qop="auth", algorithm=MD5-sess)", u"u", u"p", u"c1");
    const std::string first = kt_http_digest_credentials(l, "GET", "/", "");
    const std::string second = kt_http_digest_credentials(l, "GET", "/", "");
    EXPECT_EQ(field(first, "nc"), "00000001");
    EXPECT_EQ(field(second, "nc"), "00000002");
    EXPECT_EQ(field(first, "algorithm"), "MD5-sess");
    // HA1 of MD5-sess: MD5(MD5(u:r:p):n1:c1), computed once.
    const std::string ha1 = kt_http_digest_hash(l, kt_http_digest_hash(l, "u:r:p") + ":n1:c1");
    EXPECT_EQ(kt_http_utf8(l.auth_sess_key()), ha1);
    const std::string ha2 = kt_http_digest_hash(l, "GET:/");
    // The second response is the telling one: it must join the new count 00000002 with the session
    // key made from the first nonce and client nonce.
    EXPECT_EQ(field(second, "response"),
              kt_http_digest_hash(l, ha1 + ":n1:00000002:c1:auth:" + ha2));
    // A new nonce starts counting again.
    std::vector<KT_HttpChallenge> again;
    ASSERT_TRUE(kt_http_parse_challenges(
        R"(Digest realm="r", nonce="n2", qop="auth", algorithm=MD5-sess)", again));
    // The same login object has to take the new challenge, because its count already stands at 2;
    // a fresh object would give 00000001 anyway.
    ASSERT_TRUE(kt_http_digest_take(l, again[0]));
    EXPECT_EQ(field(kt_http_digest_credentials(l, "GET", "/", ""), "nc"), "00000001");
}

TEST(HttpAuthTest, DigestAuthIntHashesTheBody) {
    KT_HttpLoginData l =
        digest_login(R"(Digest realm="r", nonce="n", qop="auth-int")", u"u", u"p", u"c");
    EXPECT_EQ(kt_http_utf8(l.auth_qop()), "auth-int");
    const std::string body_hash = kt_http_digest_hash(l, "the body");
    // The caller passes the body already hashed. With auth-int that hash becomes a third part of
    // HA2, after the method and the path.
    const std::string creds = kt_http_digest_credentials(l, "PUT", "/f", body_hash);
    const std::string ha1 = kt_http_digest_hash(l, "u:r:p");
    const std::string ha2 = kt_http_digest_hash(l, "PUT:/f:" + body_hash);
    EXPECT_EQ(field(creds, "response"),
              kt_http_digest_hash(l, ha1 + ":n:00000001:c:auth-int:" + ha2));
}

// Without qop the response is the older form, hash(HA1:nonce:HA2). The client nonce "c" is set in
// the login data but must not enter the hash.
TEST(HttpAuthTest, DigestWithoutQopSendsNoCount) {
    KT_HttpLoginData l = digest_login(R"(Digest realm="r", nonce="n")", u"u", u"p", u"c");
    const std::string creds = kt_http_digest_credentials(l, "GET", "/", "");
    EXPECT_EQ(creds.find("nc="), std::string::npos);
    EXPECT_EQ(creds.find("qop="), std::string::npos);
    const std::string ha1 = kt_http_digest_hash(l, "u:r:p");
    EXPECT_EQ(field(creds, "response"),
              kt_http_digest_hash(l, ha1 + ":n:" + kt_http_digest_hash(l, "GET:/")));
}

TEST(HttpAuthTest, ClientNoncesAreRandomHex) {
    const KT_String a = kt_http_cnonce();
    const KT_String b = kt_http_cnonce();
    EXPECT_EQ(a.length(), 16u);
    // A constant would pass the length check, so two draws are compared.
    EXPECT_NE(a, b);
}

TEST(HttpAuthTest, BasicEncodesUtf8) {
    EXPECT_EQ(kt_http_basic_credentials(KT_LoginData(u"Aladdin", u"open sesame")),
              "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    // The é must become the two bytes C3 A9 before the Base64 step: seven bytes in all, hence the
    // double padding. One byte for it would give six bytes and no padding.
    EXPECT_EQ(kt_http_basic_credentials(KT_LoginData(u"t\u00e9st", u"p")), "Basic dMOpc3Q6cA==");
}

// The documentation's NTLMv2 example: user "User", domain "Domain", password "Password", server
// challenge 0123456789abcdef, client challenge aa.., time 0, target information naming the
// domain "Domain" and the server "Server".
TEST(NtlmTest, Version2KnownAnswers) {
    // The key is checked by itself first, so that a wrong key can be told from a wrongly built
    // message.
    EXPECT_EQ(hex(kt_ntlm_ntowf_v2(u"User", u"Domain", u"Password")),
              "0c868a403bfd7a93a3001ef22ef02e3f");
    KT_NtlmMsg2 m2;
    m2.flags = KT_NTLM_UNICODE | KT_NTLM_TARGET_INFO;
    const std::string challenge = unhex("0123456789abcdef");
    std::copy(challenge.begin(), challenge.end(), m2.challenge);
    m2.target_info =
        unhex("02000c0044006f006d00610069006e0001000c0053006500720076006500720000000000");
    const unsigned char client[8] = {0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa};
    const KT_NtlmCreds creds{
        .user = u"Domain\\User", .pass = u"Password", .workstation = u"COMPUTER", .v1 = false};
    // The client challenge and the time are passed in, which makes the message repeatable.
    const std::string msg = kt_ntlm_msg3(m2, creds, client, 0);
    // The records read below end at byte 44, so this length keeps the lambda's reads inside the
    // message.
    ASSERT_GE(msg.size(), 64u);
    // Follows a record of the message header to its data: a little-endian length in bytes 0 and 1,
    // and the offset from byte 4. For "Domain" in UTF-16 the length is 12.
    auto buffer = [&](std::size_t rec) {
        const auto* p = reinterpret_cast<const unsigned char*>(msg.data()) + rec;
        const std::size_t len = p[0] | (p[1] << 8);
        const std::size_t off = p[4] | (p[5] << 8) | (p[6] << 16);
        return msg.substr(off, len);
    };
    // A 16-byte hash followed by the 8 bytes of the client challenge.
    EXPECT_EQ(hex(buffer(12)), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
    // Only the leading hash is compared; the rest of this response is the variable data it was
    // computed over.
    EXPECT_EQ(hex(buffer(20).substr(0, 16)), "68cd0ab851e51c96aabc927bebef6a1c");
    // The explicit length keeps the zero bytes; without it the string would end after "D". The
    // domain arrives in its own field, split from "Domain\User".
    EXPECT_EQ(buffer(28), std::string("D\0o\0m\0a\0i\0n\0", 12));
    EXPECT_EQ(buffer(36), std::string("U\0s\0e\0r\0", 8));
}

// The documentation's NTLMv1 example (without extended session security).
TEST(NtlmTest, Version1OnlyOnRequest) {
    KT_NtlmMsg2 m2;
    m2.flags = KT_NTLM_UNICODE;
    const std::string challenge = unhex("0123456789abcdef");
    std::copy(challenge.begin(), challenge.end(), m2.challenge);
    const unsigned char client[8] = {};
    KT_NtlmCreds creds{
        .user = u"User", .pass = u"Password", .workstation = KT_String(), .v1 = true};
    const std::string v1 = kt_ntlm_msg3(m2, creds, client, 0);
    const auto* p = reinterpret_cast<const unsigned char*>(v1.data()) + 20;
    const std::size_t off = p[4] | (p[5] << 8);
    // A version 1 response has a fixed 24 bytes, so only its offset is read from the record.
    EXPECT_EQ(hex(v1.substr(off, 24)), "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");
    creds.v1 = false;
    const std::string v2 = kt_ntlm_msg3(m2, creds, client, 0);
    const auto* q = reinterpret_cast<const unsigned char*>(v2.data()) + 20;
    // Version 2 puts a 16-byte hash before a longer block of data, so a length above 24 shows that
    // clearing v1 alone changed the kind of response.
    EXPECT_GT(static_cast<std::size_t>(q[0] | (q[1] << 8)), 24u);  // an NTv2 response
}

TEST(NtlmTest, ChallengeReaderBounds) {
    // A 48-byte header and 4 bytes of target information. The record at byte 40 gives length 4 and
    // offset 0x30, which is 48, so the data ends exactly at the end of the message, the last
    // position that must be accepted.
    std::string good(
        "NTLMSSP\0\x02\0\0\0\0\0\0\0\x30\0\0\0\x01\x02\x80\0\x01\x02\x03\x04\x05\x06\x07\x08"
        "\0\0\0\0\0\0\0\0\x04\0\x04\0\x30\0\0\0"
        "abcd",
        52);
    KT_NtlmMsg2 m;
    ASSERT_TRUE(m.read(reinterpret_cast<const unsigned char*>(good.data()), good.size()));
    EXPECT_EQ(m.target_info, "abcd");
    EXPECT_EQ(m.challenge[0], 1);
    std::string outside = good;
    // Byte 44 is the low byte of that offset: 0x40 is 64, past the 52 bytes present.
    outside[44] = '\x40';  // target information beyond the end
    EXPECT_FALSE(m.read(reinterpret_cast<const unsigned char*>(outside.data()), outside.size()));
    // The server challenge fills bytes 24 to 31, so 31 bytes cut off its last one.
    EXPECT_FALSE(m.read(reinterpret_cast<const unsigned char*>(good.data()), 31));
    std::string type1 = good;
    // Byte 8 holds the message type, and only type 2 is a challenge.
    type1[8] = 1;
    EXPECT_FALSE(m.read(reinterpret_cast<const unsigned char*>(type1.data()), type1.size()));
}

}  // namespace http_auth_test
