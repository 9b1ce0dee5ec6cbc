#include <gtest/gtest.h>

#include "core/kt_uri.h"
#include "log_capture.h"

namespace uri_test {

struct SplitCase {
    const char16_t* uri;
    const char* scheme;
    const char* host;
    const char* path;
    const char* port;
    const char* user;
    const char* pass;
    bool has_user;
};

TEST(UriTest, Split) {
    const SplitCase cases[] = {
        {u"ftp://bob:p%40ss@files.example.com:2121/logs/my%20file.log", "ftp", "files.example.com",
         "/logs/my file.log", "2121", "bob", "p@ss", true},
        {u"TARVEX://Group|Site|/logs/x.log", "TARVEX", "Group|Site|", "/logs/x.log", "", "", "",
         false},
        {u"tarvex://Group|", "tarvex", "Group|", "", "", "", "", false},
        {u"C:\\dir", "", "", "C:\\dir", "", "", "", false},
        {u"  http://host/a+b  ", "http", "host", "/a b", "", "", "", false},
        {u"host/a+b", "", "host", "/a+b", "", "", "", false},
        {u"http://[::1]:21/x", "http", "[::1]", "/x", "21", "", "", false},
        {u"http://h:8x0/", "http", "h:8x0", "/", "", "", "", false},
        {u"a?b://c", "", "a?b:", "//c", "", "", "", false},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(u8(KT_String(c.uri)));
        KT_String scheme, host, path, port, user, pass;
        bool has_user = true;
        KT_UriMan::split_uri(KT_String(c.uri), scheme, host, path, &port, &user, &pass, &has_user);
        EXPECT_EQ(u8(scheme), c.scheme);
        EXPECT_EQ(u8(host), c.host);
        EXPECT_EQ(u8(path), c.path);
        EXPECT_EQ(u8(port), c.port);
        EXPECT_EQ(u8(user), c.user);
        EXPECT_EQ(u8(pass), c.pass);
        EXPECT_EQ(has_user, c.has_user);
    }
}

TEST(UriTest, EncodeDecode) {
    EXPECT_EQ(u8(KT_UriMan::url_encode(KT_String(u" "))), "%20");
    EXPECT_EQ(u8(KT_UriMan::url_encode(KT_String(u"\u00e9"))), "%C3%A9");
    EXPECT_EQ(u8(KT_UriMan::url_encode(KT_String(u"\u20ac"))), "%E2%82%AC");
    EXPECT_EQ(u8(KT_UriMan::url_encode(KT_String(u"/a%b?"))), "/a%25b%3F");
    EXPECT_EQ(u8(KT_UriMan::url_decode(KT_String(u"%C3%A9"), false)), "\u00e9");
    EXPECT_EQ(u8(KT_UriMan::url_decode(KT_String(u"%E2%82%AC"), false)), "\u20ac");
    EXPECT_EQ(u8(KT_UriMan::url_decode(KT_String(u"%zz"), false)), "%zz");
    EXPECT_EQ(u8(KT_UriMan::url_decode(KT_String(u"a+b"), true)), "a b");
    EXPECT_EQ(u8(KT_UriMan::url_decode(KT_String(u"a+b"), false)), "a+b");
    EXPECT_EQ(u8(KT_UriMan::url_decode(KT_String(u"%C3x"), false)), "\u00c3x")
        << "a broken sequence keeps its first byte";
    EXPECT_EQ(u8(KT_UriMan::url_decode(KT_String(u"%E2%82"), false)), "\u0082")
        << "cut at the end: the value so far";
    EXPECT_EQ(u8(KT_UriMan::url_decode(KT_String(u"%"), false)), "%");
}

TEST(UriTest, PortsAndComparison) {
    KT_String port, host;
    EXPECT_TRUE(KT_UriMan::cont_port(KT_String(u"[::1]:21"), &port, &host));
    EXPECT_EQ(u8(port), "21");
    EXPECT_FALSE(KT_UriMan::cont_port(KT_String(u"[::1]")));
    EXPECT_FALSE(KT_UriMan::cont_port(KT_String(u":21")));
    KT_String h(u"host");
    KT_UriMan::set_def_port(h, 8080);
    EXPECT_EQ(u8(h), "host:8080");
    KT_UriMan::set_def_port(h, 21);
    EXPECT_EQ(u8(h), "host:8080");
    EXPECT_TRUE(KT_UriMan::cmp_uri(KT_String(u"https://Example.com/a"),
                                   KT_String(u"http://example.com:443/a"), KT_String(u"http")));
    EXPECT_FALSE(KT_UriMan::cmp_uri(KT_String(u"https://example.com/a"),
                                    KT_String(u"http://example.com:80/a"), KT_String(u"http")));
    EXPECT_TRUE(KT_UriMan::cmp_uri(KT_String(u"example.com/a"), KT_String(u"http://example.com/a"),
                                   KT_String(u"http")));
    EXPECT_FALSE(
        KT_UriMan::cmp_uri(KT_String(u"ftp://a@h/"), KT_String(u"ftp://b@h/"), KT_String(u"ftp")));
    EXPECT_EQ(u8(KT_UriMan::build_uri(KT_String(u"HTTP"), KT_String(u"h"), KT_String(u"/a b"),
                                      &port, nullptr, nullptr)),
              "http://h:21/a%20b");
}

TEST(UriTest, Classifications) {
    KT_UriMan::set_exts_html(KT_String(u"htm, html,,php"));
    EXPECT_TRUE(KT_UriMan::is_html(KT_String(u"page")));
    EXPECT_TRUE(KT_UriMan::is_html(KT_String(u"INDEX.HTM")));
    EXPECT_FALSE(KT_UriMan::is_html(KT_String(u"a.png")));
    KT_UriMan::set_exts_html(KT_String());
    EXPECT_FALSE(KT_UriMan::is_html(KT_String(u"a.htm")));
    bool absolute = false;
    EXPECT_TRUE(KT_UriMan::is_path(KT_String(u"/x"), &absolute));
    EXPECT_TRUE(absolute);
    EXPECT_FALSE(KT_UriMan::is_path(KT_String(u"ftp://x")));
    EXPECT_TRUE(KT_UriMan::is_dir(KT_String(u"ftp://x/")));
    EXPECT_TRUE(KT_UriMan::is_local_path(KT_String(u"c:\\")));
    EXPECT_FALSE(KT_UriMan::is_local_path(KT_String(u"c:/")));
}

}  // namespace uri_test
