// The rules for what users type: each row is a value and either acceptance ("") or a piece of
// the message, which always names the field.
#include "analyser/common/entry_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The expected text is only a fragment, so a row fixes the reason for a refusal without fixing the
// whole wording.
struct Row {
    std::string value;
    std::string says;  // "" when accepted
};

// Runs one rule over a table of values. The field given here must be the name that the check
// passes to the rule, since each message is searched for it in double quotes.
void ExpectRows(const std::vector<Row>& rows, const char* field,
                const std::function<EntryRules::Problem(const std::string&)>& check) {
    for (const Row& row : rows) {
        SCOPED_TRACE("value: " + row.value);
        const EntryRules::Problem problem = check(row.value);
        if (row.says.empty()) {
            // The streamed text is evaluated only when the expectation fails, and then the problem
            // has a value, so reading it here is sound.
            EXPECT_FALSE(problem.has_value()) << *problem;
            continue;
        }
        // Must be an assertion because the next lines read the problem. When it fails it leaves
        // this function, so the remaining rows are not tried, but the calling test goes on.
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(row.says), std::string::npos) << *problem;
        EXPECT_NE(problem->find("\"" + std::string(field) + "\""), std::string::npos) << *problem;
    }
}

TEST(EntryRules, SiteNameIsOneFolderNameUniqueInAnyCase) {
    // The stored name " Blog " has blanks around it: "blog" must still clash with it, and the
    // message quotes it as "Blog", so both sides are compared trimmed and without regard to case.
    const std::vector<std::string> others = {"Shop", " Blog "};
    // A name is judged by the folder it would give. Characters such as a colon or quotes are
    // accepted while enough is left, but "?" alone, and ".:." just like "..", give no usable
    // folder name; three dots do. A slash is refused outright, which also stops "../Documents".
    ExpectRows(
        {
            {.value = "Example", .says = ""},
            {.value = "  My: \"Site\"  ", .says = ""},
            {.value = "a.b", .says = ""},
            {.value = "...", .says = ""},
            {.value = "Caf\xc3\xa9 \xe2\x82\xac", .says = ""},
            {.value = std::string(100, 'W'), .says = ""},
            // 100 characters of two bytes each: characters are counted, not bytes.
            {.value =
                 [] {
                     std::string name;
                     // Each pass adds one character of two UTF-8 bytes, so the name has 200 bytes
                     // but only the permitted 100 characters.
                     for (int i = 0; i < 100; ++i) name += "\xc3\xa9";
                     return name;
                 }(),
             .says = ""},
            {.value = "", .says = "Please enter a short descriptive name"},
            {.value = "   ", .says = "Please enter a short descriptive name"},
            {.value = std::string(101, 'W'), .says = "holds 101 characters"},
            {.value = std::string(300, 'W'), .says = "at most 100"},
            {.value = "..", .says = "cannot name the web site's reports folder"},
            {.value = " . ", .says = "cannot name the web site's reports folder"},
            {.value = ".:.", .says = "cannot name the web site's reports folder"},
            {.value = "?", .says = "cannot name the web site's reports folder"},
            {.value = "a/b", .says = "slash"},
            {.value = "../Documents", .says = "slash"},
            {.value = "tab\there", .says = "control character"},
            {.value = "line\nbreak", .says = "control character"},
            {.value = "del\x7f", .says = "control character"},
            {.value = "SHOP", .says = "already have a web site named \"Shop\""},
            {.value = "blog", .says = "already have a web site named \"Blog\""},
        },
        "Web site name",
        [&](const std::string& v) { return EntryRules::SiteName("Web site name", v, others); });
}

TEST(EntryRules, WebAddressHasASchemeAHostAndNoBlanks) {
    ExpectRows(
        {
            {.value = "http://www.example.com/", .says = ""},
            {.value = "HTTPS://Example.com", .says = ""},
            {.value = " http://x/ ", .says = ""},
            {.value = "http://intra_net:8080/shop/?a=b#c", .says = ""},
            {.value = "http://192.0.2.1/", .says = ""},
            {.value = "http://[2001:db8::1]:443/", .says = ""},
            {.value = "http://b\xc3\xbc"
                      "cher.example/",
             .says = ""},
            {.value = "", .says = "Please enter the full URL"},
            {.value = "not a url at all/", .says = "beginning with \"http://\""},
            {.value = "www.example.com", .says = "beginning with \"http://\""},
            {.value = "ftp://example.com/", .says = "beginning with \"http://\""},
            {.value = "http://", .says = "names no server"},
            {.value = "https:///path/", .says = "names no server"},
            {.value = "http://not a url/", .says = "blank or a control character"},
            {.value = "http://a\tb/", .says = "blank or a control character"},
            {.value = "http://-bad-.example/", .says = "not a host name or an IP address"},
            {.value = "http://a..b/", .says = "not a host name or an IP address"},
            {.value = "http://999.1.1.1/", .says = "not a host name or an IP address"},
            {.value = "http://user@host/", .says = "not a host name or an IP address"},
            {.value = "http://[::1/", .says = "not a host name or an IP address"},
            {.value = "http://[not-v6]/", .says = "not a host name or an IP address"},
            {.value = "http://host:/", .says = "not a host name or an IP address"},
            {.value = "http://host:99999/", .says = "from 1 to 65535"},
            {.value = "http://host:0/", .says = "from 1 to 65535"},
        },
        "Home page URL",
        [](const std::string& v) { return EntryRules::WebAddress("Home page URL", v); });
}

TEST(EntryRules, FolderPathIsAFullPath) {
    // Full means beginning with a slash once outer blanks are cut. The tilde is not expanded, so
    // "~/logs" counts as relative, and a slash at the end does no harm.
    ExpectRows(
        {
            {.value = "/home/me/logs", .says = ""},
            {.value = " /srv/logs/ ", .says = ""},
            {.value = "", .says = "Please enter a folder"},
            {.value = "logs", .says = "full path"},
            {.value = "~/logs", .says = "full path"},
            {.value = "/srv/lo\ngs", .says = "control character"},
        },
        "Local folder",
        [](const std::string& v) { return EntryRules::FolderPath("Local folder", v); });
}

TEST(EntryRules, AReportsFolderIsNotHomeDocumentsOrTheRoot) {
    // Paths are reduced before they are compared, so other spellings of a refused folder are
    // caught: "/home//me/" is "/home/me", and "/home/me/./../.." climbs two levels to "/". Only
    // the folders themselves are refused; one below the documents folder is accepted.
    ExpectRows(
        {
            {.value = "/home/me/Documents/Logvane 2006 Reports/Shop", .says = ""},
            {.value = "/home/me/Other", .says = ""},
            {.value = "/home/me/Documents", .says = "your documents folder"},
            {.value = "/home/me/Documents/", .says = "your documents folder"},
            {.value = "/home/me/Documents/Logvane 2006 Reports/..", .says = "documents folder"},
            {.value = "/home//me/", .says = "your home folder"},
            {.value = "/", .says = "the root folder"},
            {.value = "/home/me/./../..", .says = "the root folder"},
            {.value = "Documents", .says = "full path"},
            {.value = " ", .says = "click Auto-select"},
        },
        "Reports folder", [](const std::string& v) {
            // Home and documents folder are passed in as fixed paths, so the result does not
            // depend on the account that runs the test.
            return EntryRules::ReportsFolder("Reports folder", v, "/home/me", "/home/me/Documents");
        });
    // Without a known documents folder only home and the root are refused.
    EXPECT_FALSE(EntryRules::ReportsFolder("F", "/srv/reports", "/home/me", "").has_value());
}

TEST(EntryRules, DnsServerIsAnIpAddressWithAnOptionalPort) {
    // An IPv6 address has colons of its own, so a port can follow it only after brackets:
    // "2001:db8::53" is all address, "[2001:db8::53]:5353" has port 5353. Brackets round an IPv4
    // address are refused. A port that is empty or above 65535 gets the same message as a bad
    // address, and so does a list of two servers, as the field holds one.
    ExpectRows(
        {
            {.value = "192.0.2.53", .says = ""},
            {.value = " 127.0.0.1:53 ", .says = ""},
            {.value = "2001:db8::53", .says = ""},
            {.value = "[2001:db8::53]:5353", .says = ""},
            {.value = "[::1]", .says = ""},
            {.value = "", .says = "is empty"},
            {.value = "not-an-ip", .says = "\"not-an-ip\", which is not an IP address"},
            {.value = "ns.example.com", .says = "not an IP address"},
            {.value = "192.0.2", .says = "not an IP address"},
            {.value = "192.0.2.300", .says = "not an IP address"},
            {.value = "192.0.2.53:", .says = "not an IP address"},
            {.value = "192.0.2.53:70000", .says = "not an IP address"},
            {.value = "192.0.2.53,10.0.0.1", .says = "not an IP address"},
            {.value = "[192.0.2.53]", .says = "not an IP address"},
        },
        "Use this server",
        [](const std::string& v) { return EntryRules::DnsServer("Use this server", v); });
}

}  // namespace
