// Cookies: Set-Cookie values, domain and path matching, host-only cookies, expiry and the bounds
// of the store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/kt_http_cookie.h"

namespace http_cookie_test {

// A fixed clock handed to both the parser and the store, so expiry comes out the same on each run:
// Max-Age=60 must give exactly 1800000060.
constexpr std::int64_t kNow = 1800000000;

// Each header is parsed as if it answered a request for /dir/page.html on the row's host, and the
// parsed fields are compared one by one.
TEST(HttpCookieTest, SetCookieValues) {
    // In a row with ok false the fields after it are fillers: the loop goes on to the next row
    // before it reads them.
    struct Row {
        const char* header;
        const char* host;
        bool ok;
        const char* domain;
        // Without a Path, or with one that does not begin with a slash, the cookie gets the
        // directory of the request: "/dir/page.html" gives "/dir".
        const char* path;
        bool host_only;
        // -1 stands for a session cookie and 0 for one already over, as a negative Max-Age gives.
        // Max-Age beats Expires: the row with both expects kNow + 10, not the 784111777 of its
        // date.
        std::int64_t expires;
    };
    for (const Row& r : std::vector<Row>{
             {"a=1", "www.example.com", true, "www.example.com", "/dir", true, -1},
             {"a=1; Domain=.Example.COM; Path=/p", "www.example.com", true, "example.com", "/p",
              false, -1},
             {"a=1; Domain=other.com", "www.example.com", false, "", "", true, -1},
             {"a=1; Domain=com", "www.example.com", false, "", "", true, -1},
             {"a=1; Domain=ample.com", "www.example.com", false, "", "", true, -1},
             {"a=1; Path=relative", "www.example.com", true, "www.example.com", "/dir", true, -1},
             {"a=1; Max-Age=60", "h", true, "h", "/dir", true, kNow + 60},
             {"a=1; Max-Age=-1", "h", true, "h", "/dir", true, 0},
             {"a=1; Max-Age=10; Expires=Sun, 06 Nov 1994 08:49:37 GMT", "h", true, "h", "/dir",
              true, kNow + 10},
             {"a=1; Expires=Sun, 06 Nov 1994 08:49:37 GMT", "h", true, "h", "/dir", true,
              784111777},
             {"novalue", "h", false, "", "", true, -1},
             {"=v", "h", false, "", "", true, -1},
             {"a=1; Domain=127.0.0.1", "127.0.0.1", true, "127.0.0.1", "/dir", false, -1}}) {
        KT_HttpCookie c;
        const bool ok = kt_http_parse_cookie(r.header, r.host, "/dir/page.html", kNow, c);
        EXPECT_EQ(ok, r.ok) << r.header;
        if (!ok || !r.ok) continue;
        EXPECT_EQ(c.domain, r.domain) << r.header;
        EXPECT_EQ(c.path, r.path) << r.header;
        EXPECT_EQ(c.host_only, r.host_only) << r.header;
        EXPECT_EQ(c.expires, r.expires) << r.header;
    }
}

TEST(HttpCookieTest, DomainAndPathMatching) {
    EXPECT_TRUE(kt_http_domain_match("a.example.com", "example.com"));
    // The suffix must follow a dot, so a host that merely ends in the same letters does not match.
    EXPECT_FALSE(kt_http_domain_match("aexample.com", "example.com"));
    // "2.3.4" does follow a dot here, but the host is an address, and addresses have no parent
    // domains.
    EXPECT_FALSE(kt_http_domain_match("1.2.3.4", "2.3.4"));
    EXPECT_TRUE(kt_http_path_match("/a/b", "/a"));
    EXPECT_TRUE(kt_http_path_match("/a/b", "/a/"));
    // A path matches as a prefix only at a slash: "/a" covers "/a/b" and itself, but not "/ab".
    EXPECT_FALSE(kt_http_path_match("/ab", "/a"));
    EXPECT_TRUE(kt_http_path_match("/a", "/a"));
}

TEST(HttpCookieTest, StoreSendsWhatMatches) {
    KT_HttpCookieMan store;
    // A failed ASSERT_TRUE leaves only this lambda, so the store goes without that cookie and the
    // test carries on; the streamed header tells which call it was.
    auto set = [&](const char* header, const char* host, const char* path) {
        KT_HttpCookie c;
        ASSERT_TRUE(kt_http_parse_cookie(header, host, path, kNow, c)) << header;
        store.set(c, kNow);
    };
    set("host=1", "www.example.com", "/");
    set("dom=2; Domain=example.com", "www.example.com", "/");
    set("deep=3; Path=/a/b", "www.example.com", "/");
    set("sec=4; Secure", "www.example.com", "/");
    // The longest path comes first, then cookies of equal path in the order they were set. The
    // Secure cookie is missing because the third argument says the connection is not secure.
    EXPECT_EQ(store.header("www.example.com", "/a/b/c", false, kNow), "deep=3; host=1; dom=2");
    // Over a secure connection sec=4 joins in, while deep=3 drops out because "/" lies outside
    // /a/b.
    EXPECT_EQ(store.header("www.example.com", "/", true, kNow), "host=1; dom=2; sec=4");
    // A host-only cookie stays with its host; a domain cookie reaches the sub-domains.
    EXPECT_EQ(store.header("api.example.com", "/", false, kNow), "dom=2");
    EXPECT_EQ(store.header("example.org", "/", false, kNow), "");
    // The same name, domain and path replaces; an expired one removes.
    set("host=9", "www.example.com", "/");
    // The replaced cookie also keeps its place before dom=2, although it was set again later.
    EXPECT_EQ(store.header("www.example.com", "/", false, kNow), "host=9; dom=2");
    set("host=x; Max-Age=0", "www.example.com", "/");
    EXPECT_EQ(store.header("www.example.com", "/", false, kNow), "dom=2");
    // Session end is not expiry; Max-Age is.
    set("short=1; Max-Age=5", "www.example.com", "/");
    // short=1 ran out at kNow + 5, five seconds before this call; dom=2 has no expiry and stays.
    EXPECT_EQ(store.header("www.example.com", "/", false, kNow + 10), "dom=2");
}

TEST(HttpCookieTest, StoreIsBounded) {
    KT_HttpCookieMan store;
    for (int i = 0; i < 200; ++i) {
        KT_HttpCookie c;
        ASSERT_TRUE(
            kt_http_parse_cookie("c" + std::to_string(i) + "=v", "flood.example", "/", kNow, c));
        store.set(c, kNow);
    }
    // Of 200 cookies for one host exactly the limit must remain, so the store makes room by
    // dropping instead of refusing new ones.
    EXPECT_EQ(store.size(), KT_HttpCookieMan::kMaxPerDomain);
    // The oldest went first.
    EXPECT_EQ(store.header("flood.example", "/", false, kNow).find("c0="), std::string::npos);
    // 30 hosts with 30 cookies each offer 900 more, spread out so that the limit on the whole
    // store is tried and not just the one per domain.
    for (int d = 0; d < 30; ++d) {
        for (int i = 0; i < 30; ++i) {
            KT_HttpCookie c;
            const std::string host = "h" + std::to_string(d) + ".example";
            ASSERT_TRUE(kt_http_parse_cookie("c" + std::to_string(i) + "=v", host, "/", kNow, c));
            store.set(c, kNow);
        }
    }
    EXPECT_LE(store.size(), KT_HttpCookieMan::kMaxTotal);
    KT_HttpCookie huge;
    // Size is checked in the parser: a value of 5,000 bytes fails there, before a store is
    // involved.
    EXPECT_FALSE(kt_http_parse_cookie("a=" + std::string(5000, 'x'), "h", "/", kNow, huge));
}

TEST(HttpCookieTest, ControlCharactersRefused) {
    KT_HttpCookie c;
    EXPECT_FALSE(kt_http_parse_cookie(std::string("a=b\rc"), "h", "/", kNow, c));
    // The \x01 escape ends at the equals sign, which is no hex digit, so the name is 'a' followed
    // by one control byte.
    EXPECT_FALSE(kt_http_parse_cookie(std::string("a\x01=b"), "h", "/", kNow, c));
}

}  // namespace http_cookie_test
