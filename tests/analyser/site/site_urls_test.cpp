/*
 * Checks that paths, bare host names and file paths become full addresses, with the home page
 * supplying the host where none is given.
 */
#include "analyser/site/site_urls.h"

#include <gtest/gtest.h>

#include "analyser/site/cls_website.h"

namespace {

TEST(SiteUrls, RelativeToTheWebsite) {
    ClsWebsite site;
    site.HomePageUrl.SetFullUrl("http://www.example.com/shop/");
    EXPECT_EQ(SiteUrls::UrlRelativeToWebsite("/a/b.htm", &site)->FullUrl(),
              "http://www.example.com/a/b.htm");
    EXPECT_EQ(SiteUrls::UrlRelativeToWebsite("other.org", &site)->Host(), "other.org");
    EXPECT_FALSE(SiteUrls::UrlRelativeToWebsite("  ", &site).has_value());
    // The drive letter goes and backslashes turn into slashes, leaving /web/img/x.gif.
    EXPECT_EQ(SiteUrls::PatternToUrl(1, "C:\\web\\img\\x.gif", &site)->FullUrl(),
              "http://www.example.com/web/img/x.gif");
}

}  // namespace
