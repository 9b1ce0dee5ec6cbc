// Request header blocks: the order of lines, each kind's rendering, masking in logs, refusal of
// line breaks, the CONNECT request of proxy tunnels, and percent-encoding of request paths.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/kt_http_hdr.h"

namespace http_hdr_test {

// Checks the exact text that request header elements turn into, and which input a header block
// refuses. The helper builds an element as a pointer to the common base, so one list or table can
// hold mixed kinds; a KT_HttpHdr takes ownership through add, and as_str then yields the whole
// block with its closing empty line. The remaining cases compare the CONNECT block, the log copy,
// path encoding, text decoding and version values with literal results. The tests share no state,
// so their order does not matter.
template <class T, class... A>
std::unique_ptr<KT_HttpHdrElem> make(A&&... a) {
    return std::make_unique<T>(std::forward<A>(a)...);
}

TEST(HttpHdrTest, RequestLineFirstThenHostThenDestination) {
    KT_HttpHdr hdr;
    ASSERT_TRUE(hdr.add(make<KT_HttpHdrField>("Accept", "*/*")));
    ASSERT_TRUE(hdr.add(make<KT_HttpHdrDest>("http://h/b")));
    ASSERT_TRUE(hdr.add(make<KT_HttpHdrField>("Pragma", "no-cache")));
    ASSERT_TRUE(hdr.add(make<KT_HttpHdrHost>("h:8080")));
    ASSERT_TRUE(hdr.add(make<KT_HttpHdrMethod>("MOVE", "/a", KT_HttpVer(1, 1))));
    ASSERT_TRUE(hdr.add(make<KT_HttpHdrField>("Depth", "infinity")));
    EXPECT_EQ(hdr.as_str(),
              "MOVE /a HTTP/1.1\r\nHost: h:8080\r\nDestination: http://h/b\r\nAccept: */*\r\n"
              "Pragma: no-cache\r\nDepth: infinity\r\n\r\n");
}

TEST(HttpHdrTest, LineOfEachKind) {
    struct Row {
        std::unique_ptr<KT_HttpHdrElem> elem;
        std::string line;
    };
    // A row owns its element through a unique_ptr, which cannot be copied out of an initializer
    // list, so the rows are pushed one at a time.
    std::vector<Row> rows;
    rows.push_back({make<KT_HttpHdrMethod>("GET", "", KT_HttpVer()), "GET"});
    rows.push_back({make<KT_HttpHdrMethod>("GET", "/x", KT_HttpVer(1, 0)), "GET /x HTTP/1.0"});
    // A last byte of 0 means an open end: 100 and 0 give "100-", while 0 and 99 give both bounds.
    rows.push_back({make<KT_HttpHdrRange>(100, 0), "Range: bytes=100-"});
    rows.push_back({make<KT_HttpHdrRange>(0, 99), "Range: bytes=0-99"});
    // Zero is rendered as infinity, not as zero seconds.
    rows.push_back({make<KT_HttpHdrTimeout>(0u), "Timeout: infinity"});
    rows.push_back({make<KT_HttpHdrTimeout>(600u), "Timeout: Second-600"});
    // 5000000000 is above the 32-bit range, so a length narrowed on its way to the text would fail
    // here.
    rows.push_back(
        {make<KT_HttpHdrCLength>(std::int64_t{5000000000}), "Content-Length: 5000000000"});
    rows.push_back(
        {make<KT_HttpHdrLckTkn>("opaquelocktoken:1"), "Lock-Token: <opaquelocktoken:1>"});
    rows.push_back({make<KT_HttpHdrIf>("http://h/f", "opaquelocktoken:1"),
                    "If: <http://h/f> (<opaquelocktoken:1>)"});
    // With an empty resource the first bracketed part disappears together with the space after it.
    rows.push_back({make<KT_HttpHdrIf>("", "opaquelocktoken:1"), "If: (<opaquelocktoken:1>)"});
    // The third argument matters to the log alone; the line itself still carries the full value.
    rows.push_back({make<KT_HttpHdrField>("Cookie", "a=1; b=2", true), "Cookie: a=1; b=2"});
    for (const Row& r : rows) EXPECT_EQ(r.elem->as_str(), r.line);
}

// The CONNECT request of a proxy tunnel: Host only from HTTP/1.1 on, and no target that could
// start a line of its own.
TEST(HttpHdrTest, ConnectRequest) {
    struct Row {
        KT_HttpVer ver;
        std::string dst;
        bool ok;
        std::string block;
    };
    const Row rows[] = {
        {KT_HttpVer(1, 0), "h:21", true, "CONNECT h:21 HTTP/1.0\r\n\r\n"},
        {KT_HttpVer(1, 1), "[::1]:990", true,
         "CONNECT [::1]:990 HTTP/1.1\r\nHost: [::1]:990\r\n\r\n"},
        {KT_HttpVer(2, 0), "h:22", true, "CONNECT h:22 HTTP/2.0\r\nHost: h:22\r\n\r\n"},
        {KT_HttpVer(1, 0), "h:21\r\nX-Evil: 1", false, "\r\n"},
        {KT_HttpVer(1, 1), std::string("h\0:21", 5), false, "\r\n"},
    };
    for (const Row& r : rows) {
        KT_HttpHdr hdr;
        // A refused target must leave the list untouched, which is why the failing rows expect
        // just the closing empty line and no half-built request.
        EXPECT_EQ(KT_HttpActConnect::build_hdr(r.ver, hdr, r.dst), r.ok) << r.dst;
        EXPECT_EQ(hdr.as_str(), r.block) << r.dst;
    }
}

TEST(HttpHdrTest, EmptyListIsTheEmptyLine) {
    EXPECT_EQ(KT_HttpHdr().as_str(), "\r\n");
}

TEST(HttpHdrTest, LogsMaskCredentialsAndCookies) {
    KT_HttpHdr hdr;
    ASSERT_TRUE(hdr.add(make<KT_HttpHdrMethod>("GET", "/", KT_HttpVer(1, 1))));
    ASSERT_TRUE(hdr.add(make<KT_HttpHdrField>("Authorization", "Basic dTpzZWNyZXQ=", true)));
    ASSERT_TRUE(hdr.add(make<KT_HttpHdrField>("Proxy-Authorization",
                                              "Digest username=\"u\", response=\"abc\"", true)));
    ASSERT_TRUE(hdr.add(make<KT_HttpHdrField>("Authorization", "NTLM TlRMTVNTUAABAAAA", true)));
    ASSERT_TRUE(hdr.add(make<KT_HttpHdrField>("Cookie", "session=s3cr3t", true)));
    std::vector<std::string> log;
    // One call gives both forms: the return value goes on the wire with the real credentials, the
    // vector receives the masked lines without line ends and without an entry for the closing
    // empty line.
    const std::string wire = hdr.as_str(&log);
    EXPECT_NE(wire.find("dTpzZWNyZXQ="), std::string::npos);
    // For the credential fields the scheme word stays readable and what follows becomes six
    // asterisks; a cookie has no scheme, so its whole value is masked.
    EXPECT_EQ(log, (std::vector<std::string>{"GET / HTTP/1.1", "Authorization: Basic ******",
                                             "Proxy-Authorization: Digest ******",
                                             "Authorization: NTLM ******", "Cookie: ******"}));
}

TEST(HttpHdrTest, LineBreaksAndNulRefused) {
    // The last value needs its explicit length of 3, since a string built from the bare literal
    // would end at the NUL and hold just "a".
    for (const std::string& bad : {std::string("a\r\nX-Injected: 1"), std::string("a\nb"),
                                   std::string("a\rb"), std::string("a\0b", 3)}) {
        KT_HttpHdr hdr;
        EXPECT_FALSE(hdr.add(make<KT_HttpHdrField>("Destination", bad)));
        EXPECT_FALSE(hdr.add(make<KT_HttpHdrMethod>("GET", "/" + bad, KT_HttpVer(1, 1))));
        // Refusal has to happen on adding, before anything is stored; otherwise a later as_str
        // would still send the injected line.
        EXPECT_TRUE(hdr.list().empty());
    }
    KT_HttpHdr hdr;
    EXPECT_FALSE(hdr.add(nullptr));
}

TEST(HttpHdrTest, PathsArePercentEncoded) {
    struct Row {
        const char16_t* path;
        bool keep;
        const char* encoded;
    };
    // The flag keeps escapes that are already there: "%20" passes unchanged, but "%zz" is no valid
    // escape, so its percent sign becomes "%25". A question mark or hash is encoded too, as the
    // input is a path and not a full URL.
    for (const Row& r : std::vector<Row>{{u"/dav/a b.txt", false, "/dav/a%20b.txt"},
                                         {u"/x\r\nHost: evil", false, "/x%0D%0AHost:%20evil"},
                                         {u"/caf\u00e9/50%", false, "/caf%C3%A9/50%25"},
                                         {u"/a%20b/%zz", true, "/a%20b/%25zz"},
                                         {u"/q?x=1#f", false, "/q%3Fx=1%23f"},
                                         {u"/~user/(1)+;=@:", false, "/~user/(1)+;=@:"}}) {
        EXPECT_EQ(kt_http_encode_path(KT_String(r.path), r.keep), r.encoded);
    }
}

// Bytes of a server's text as the library's strings: UTF-8 decoded, anything else a character a
// byte; plain ASCII of every length around the short text's buffer reads the same.
TEST(HttpHdrTest, ServerTextDecoded) {
    struct Row {
        std::string bytes;
        std::u16string text;
    };
    // Some literals are split because a hex escape takes in every hex digit after it: "\xac1" or
    // "\xffb" would be read as one escape. The lone 0xFF is not valid UTF-8, so that text is read
    // byte by byte and gives U+00FF.
    std::vector<Row> rows = {
        {"", u""},
        {"f0001.bin", u"f0001.bin"},
        {"Wed, 16 Dec 2026 14:00:00 GMT", u"Wed, 16 Dec 2026 14:00:00 GMT"},
        {"caf\xc3\xa9", u"caf\u00e9"},
        {"\xe2\x82\xac"
         "1",
         u"\u20ac1"},
        {"a\xff"
         "b",
         u"a\u00ffb"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"\x7f\x01", u"\u007f\u0001"},
    };
    // The second row of each length ends in a two-byte character, so 128 bytes must give 127
    // characters; a shortcut for ASCII has to notice the last bytes as well.
    for (const std::size_t n : {127, 128, 129, 300}) {
        rows.push_back({std::string(n, 'x'), std::u16string(n, u'x')});
        rows.push_back(
            {std::string(n - 2, 'x') + "\xc3\xa9", std::u16string(n - 2, u'x') + u"\u00e9"});
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bytes.size());
        const KT_String got = kt_http_text(r.bytes);
        EXPECT_EQ(got.length(), r.text.size());
        EXPECT_TRUE(got.view() == std::u16string_view(r.text));
    }
}

TEST(HttpHdrTest, VersionsOrderAndParse) {
    EXPECT_LT(KT_HttpVer(1, 0), KT_HttpVer(1, 1));
    EXPECT_LT(KT_HttpVer(1, 1), KT_HttpVer(2, 0));
    EXPECT_EQ(KT_HttpVer(KT_String(u"1.1")), KT_HttpVer(1, 1));
    // Without a dot the text is no version and gives the default value, which the next line shows
    // to be invalid.
    EXPECT_EQ(KT_HttpVer(KT_String(u"11")), KT_HttpVer());
    EXPECT_FALSE(KT_HttpVer().valid());
    EXPECT_EQ(KT_HttpVer(1, 0).as_str(), u"1.0");
}

}  // namespace http_hdr_test
