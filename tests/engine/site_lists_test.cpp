// Content classification, internal referrers and name-value pairs.
#include <gtest/gtest.h>

#include <string>

#include "site_lists.h"

namespace {

// The flag on a file type tells whether a query turns it into a script: with .asp set to true,
// /x.asp is a page and /x.asp?id=1 a script.
lv2::SiteLists sample_site() {
    lv2::SiteLists site;
    site.special_paths.push_back({"/private/*", LV2_CONTENT_PRIVATE});
    site.file_types.push_back({".htm", LV2_CONTENT_PAGE, false});
    site.file_types.push_back({".asp", LV2_CONTENT_PAGE, true});
    site.file_types.push_back({".gif", LV2_CONTENT_IMAGE, false});
    site.file_types.push_back({".css", LV2_CONTENT_IGNORED, false});
    return site;
}

// Extensions match whole and in any case, so .htm covers B.HTM but not b.html, and a ";" or "/"
// after the extension ends it. A special path wins over the file type, as /PRIVATE/a.htm shows. A
// directory stays a page with the query ?C=N;O=D but becomes a script with ?page=2.
TEST(ContentType, RulesInOrder) {
    lv2::SiteLists site = sample_site();
    lv2::ClassifyOptions opts;
    struct Case {
        const char* url;
        std::int32_t method;
        std::int32_t type;
    } cases[] = {
        {"/a/B.HTM", 2, LV2_CONTENT_PAGE},
        {"/a/b.html", 2, LV2_CONTENT_OTHER},
        {"/a/b.htm;jsessionid=1", 2, LV2_CONTENT_PAGE},
        {"/a/b.htm/more", 2, LV2_CONTENT_PAGE},
        {"/x.asp", 2, LV2_CONTENT_PAGE},
        {"/x.asp?id=1", 2, LV2_CONTENT_SCRIPT},
        {"/dir/", 2, LV2_CONTENT_PAGE},
        {"/dir/?C=N;O=D", 2, LV2_CONTENT_PAGE},
        {"/dir/?page=2", 2, LV2_CONTENT_SCRIPT},
        {"/PRIVATE/a.htm", 2, LV2_CONTENT_PRIVATE},
        {"/x.htm", 4, LV2_CONTENT_SCRIPT},
        {"", 2, LV2_CONTENT_OTHER},
        {"/s.css", 2, LV2_CONTENT_IGNORED},
    };
    for (auto& c : cases) EXPECT_EQ(site.content_type(c.url, c.method, opts), c.type) << c.url;
}

// The options build up from step to step. ignore_head is cleared before ignore_other_methods is
// set, so the page result for method 3 shows that HEAD is not among the other methods.
TEST(ContentType, MethodOptions) {
    lv2::SiteLists site = sample_site();
    lv2::ClassifyOptions opts;
    opts.ignore_head = true;
    EXPECT_EQ(site.content_type("/index.htm", 3, opts), LV2_CONTENT_IGNORED);
    opts.ignore_head = false;
    opts.ignore_other_methods = true;
    EXPECT_EQ(site.content_type("/index.htm", 9, opts), LV2_CONTENT_IGNORED);
    EXPECT_EQ(site.content_type("/index.htm", 3, opts), LV2_CONTENT_PAGE);
    opts.post_is_script = false;
    EXPECT_EQ(site.content_type("/index.htm", 4, opts), LV2_CONTENT_PAGE);
    // Without this option /dir/ has no extension to go by and falls to the type for everything
    // else.
    opts.slash_is_page = false;
    EXPECT_EQ(site.content_type("/dir/", 2, opts), LV2_CONTENT_OTHER);
}

// The domain must match at a dot and at the end of the host, which rules out notexample.com and
// example.com.evil.org. The prefix is compared without regard to case, and a referrer with no path
// cannot meet one.
TEST(InternalReferrer, HostAndPrefix) {
    struct Case {
        const char* referrer;
        const char* prefix;
        bool internal;
    } cases[] = {
        {"http://shop.example.com/x", "", true},
        {"https://EXAMPLE.COM", "", true},
        {"http://notexample.com/", "", false},
        {"http://example.com.evil.org/", "", false},
        {"http://example.com/Shop/cart", "/shop", true},
        {"http://example.com/", "/shop", false},
        {"http://example.com", "/shop", false},
        {"-", "", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(lv2::referrer_is_internal(c.referrer, "example.com", c.prefix), c.internal)
            << c.referrer;
    // With no site domain set, no referrer counts as internal.
    EXPECT_FALSE(lv2::referrer_is_internal("http://example.com/", "", ""));
}

// Names are turned to upper case while values keep theirs, and escapes are decoded in both kinds.
// A part without "=" is kept as a bare name. In a cookie the plus before a name is dropped, yet
// the %2B inside the value becomes a real plus.
TEST(Pairs, QueryAndCookie) {
    auto q = lv2::query_pairs("a=1&b=x%20y&c");
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].text, "A=1");
    EXPECT_EQ(q[1].text, "B=x y");
    EXPECT_EQ(q[1].value(), "x y");
    EXPECT_EQ(q[2].text, "C");
    EXPECT_FALSE(q[2].has_equals);
    auto c = lv2::cookie_pairs("id=5;+lang=a%2Bb");
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].text, "ID=5");
    EXPECT_EQ(c[1].text, "LANG=a+b");
    EXPECT_EQ(c[1].name(), "LANG");
    EXPECT_TRUE(lv2::cookie_pairs("").empty());
}

}  // namespace
