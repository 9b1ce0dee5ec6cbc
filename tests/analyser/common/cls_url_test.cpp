/*
 * Checks how ClsUrl takes a URL text apart and puts it together again. The first test compares the
 * parsed parts and the rebuilt text for a table of inputs, including texts that are refused. The
 * others start from a parsed or an empty object, change it through its setters and ask for values
 * derived from host, port or path. Those values must follow the current parts, so several checks
 * ask again after a change.
 */
#include "analyser/common/cls_url.h"

#include <gtest/gtest.h>

namespace {

// One input with the parts expected from it. In the table protocol 1 is http, 2 https, 3 ftp and 4
// file; 0 marks a text that was not accepted, and goes with port -3 and empty strings.
struct UrlCase {
    const char* text;
    int protocol;
    const char* user;
    const char* password;
    const char* host;
    int port;
    const char* uri;
    const char* full;
};

TEST(ClsUrl, ParsesAndRebuilds) {
    const UrlCase cases[] = {
        {.text = "HTTP://joe:pw@WWW.Example.COM:8080/Dir/Page.htm?a=1",
         .protocol = 1,
         .user = "joe",
         .password = "pw",
         .host = "www.example.com",
         .port = 8080,
         .uri = "/Dir/Page.htm?a=1",
         .full = "http://joe:pw@www.example.com:8080/Dir/Page.htm?a=1"},
        {.text = "http://:8080/x",
         .protocol = 1,
         .user = "",
         .password = "",
         .host = "",
         .port = 8080,
         .uri = "/x",
         .full = "http://:8080/x"},
        {.text = "www.example.com",
         .protocol = 1,
         .user = "",
         .password = "",
         .host = "www.example.com",
         .port = 80,
         .uri = "/",
         .full = "http://www.example.com/"},
        {.text = "averylonghost:8080/x",
         .protocol = 0,
         .user = "",
         .password = "",
         .host = "",
         .port = -3,
         .uri = "",
         .full = ""},
        {.text = "gopher://h/x",
         .protocol = 0,
         .user = "",
         .password = "",
         .host = "",
         .port = -3,
         .uri = "",
         .full = ""},
        {.text = "ftp://a@b:secret@host/dir",
         .protocol = 3,
         .user = "a@b",
         .password = "secret",
         .host = "host",
         .port = 21,
         .uri = "/dir",
         .full = "ftp://a@b:secret@host/dir"},
        {.text = "ftp://a@b:secret@host",
         .protocol = 3,
         .user = "a@b",
         .password = "secret",
         .host = "host",
         .port = 21,
         .uri = "/",
         .full = "ftp://a@b:secret@host/"},
        {.text = "https://h:443/",
         .protocol = 2,
         .user = "",
         .password = "",
         .host = "h",
         .port = 443,
         .uri = "/",
         .full = "https://h/"},
        {.text = "https://h:8443",
         .protocol = 2,
         .user = "",
         .password = "",
         .host = "h",
         .port = 8443,
         .uri = "/",
         .full = "https://h:8443/"},
        {.text = "http://h/a@b",
         .protocol = 1,
         .user = "",
         .password = "",
         .host = "h",
         .port = 80,
         .uri = "/a@b",
         .full = "http://h/a@b"},
        {.text = "http://onlyuser@h/",
         .protocol = 1,
         .user = "onlyuser",
         .password = "",
         .host = "h",
         .port = 80,
         .uri = "/",
         .full = "http://h/"},
        {.text = "http://h:abc/",
         .protocol = 1,
         .user = "",
         .password = "",
         .host = "h",
         .port = 0,
         .uri = "/",
         .full = "http://h:0/"},
        {.text = "file:///var/log/x.log",
         .protocol = 4,
         .user = "",
         .password = "",
         .host = "",
         .port = 0,
         .uri = "var/log/x.log",
         .full = "file://var/log/x.log"},
        {.text = "   ",
         .protocol = 0,
         .user = "",
         .password = "",
         .host = "",
         .port = -3,
         .uri = "",
         .full = ""},
    };
    for (const UrlCase& c : cases) {
        const ClsUrl url(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(url.GetProtocol(), c.protocol);
        EXPECT_EQ(url.UserName(), c.user);
        EXPECT_EQ(url.Password(), c.password);
        EXPECT_EQ(url.Host(), c.host);
        EXPECT_EQ(url.Port(), c.port);
        EXPECT_EQ(url.Uri(), c.uri);
        EXPECT_EQ(url.FullUrl(), c.full);
    }
}

TEST(ClsUrl, DerivedParts) {
    // The slash in the query is there on purpose: directory and page name are taken from the part
    // before the question mark, so "1/2" must not shift where the directory ends.
    const ClsUrl url("HTTP://joe:pw@WWW.Example.COM:8080/Dir/Sub/Page.htm?a=1/2");
    EXPECT_EQ(url.ProtocolHost(), "http://joe:pw@www.example.com:8080");
    EXPECT_EQ(url.ProtocolHostPathSlash(), "http://joe:pw@www.example.com:8080/Dir/Sub/");
    EXPECT_EQ(url.SubdirWithSlash(), "/Dir/Sub/");
    EXPECT_EQ(url.BaseExt(), "Page.htm");
    EXPECT_EQ(url.QueryString(), "a=1/2");
    // Trimming changes the object itself, so it is done on a copy.
    ClsUrl trimmed = url;
    trimmed.TrimQueryString();
    EXPECT_EQ(trimmed.Uri(), "/Dir/Sub/Page.htm");
    EXPECT_EQ(ClsUrl("http://h/dir/").BaseExt(), "");
    ClsUrl bare;
    EXPECT_EQ(bare.SubdirWithSlash(), "");
    // A path without a slash yields no page name, just as one ending in a slash does.
    bare.SetUri("nopath");
    EXPECT_EQ(bare.BaseExt(), "");
}

TEST(ClsUrl, SecondaryHostAndIpAddress) {
    struct Case {
        const char* host;
        const char* secondary;
        bool ip;
    };
    // Normally the last two labels remain, but under "co.uk" three do, so "example.co.uk" is
    // already complete. Four groups of digits count as an address and are kept whole; "1.2.3" has
    // three and is cut like a name to "2.3".
    const Case cases[] = {
        {.host = "www.example.com", .secondary = "example.com", .ip = false},
        {.host = "www.example.co.uk", .secondary = "example.co.uk", .ip = false},
        {.host = "example.co.uk", .secondary = "example.co.uk", .ip = false},
        {.host = "10.1.2.3", .secondary = "10.1.2.3", .ip = true},
        {.host = "1.2.3.4567", .secondary = "1.2.3.4567", .ip = true},
        {.host = "1.2.3", .secondary = "2.3", .ip = false},
        {.host = "localhost", .secondary = "localhost", .ip = false},
    };
    for (const Case& c : cases) {
        ClsUrl url;
        url.SetHost(c.host);
        EXPECT_EQ(url.SecondaryHost(), c.secondary) << c.host;
        EXPECT_EQ(url.HostIsIpAddress(), c.ip) << c.host;
    }
    ClsUrl url("http://www.example.com/");
    // Asking once before SetHost matters: a result remembered from this call would show up in the
    // next check.
    EXPECT_EQ(url.SecondaryHost(), "example.com");
    url.SetHost("a.b.org");
    EXPECT_EQ(url.SecondaryHost(), "b.org");  // recomputed after the host changed
}

TEST(ClsUrl, CompareHostAndSetters) {
    const ClsUrl url("http://www.example.com/");
    // The comparison ignores case, outer blanks and the "www" label. Otherwise the sign tells how
    // the object's host sorts against the argument: "example.com" comes before "zzz.com", hence
    // -1, and after "aaa.com", hence 1.
    EXPECT_EQ(url.CompareHost("  EXAMPLE.com "), 0);
    EXPECT_EQ(url.CompareHost("www.zzz.com"), -1);
    EXPECT_EQ(url.CompareHost("aaa.com"), 1);
    ClsUrl p("http://h/");
    // 70000 is above 65535, the highest port, so the call leaves the port at 80.
    p.SetPort(70000);
    EXPECT_EQ(p.Port(), 80);
    p.SetPort(81);
    EXPECT_EQ(p.FullUrl(), "http://h:81/");
}

}  // namespace
