// Pages: link extraction, directory index pages (also as nginx and Apache write them, fetched
// live in http_server_test.cpp) and site maps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/kt_html.h"
#include "http/kt_sitemap.h"

namespace http_html_test {

// Runs the page parsers over literal HTML and the site map writer over literal paths, and compares
// the results as UTF-8 strings. Small helpers do the call, check its success and flatten the
// output, so a case is just input and expected list. The link helper takes its starting list by
// value, which lets a case begin with links that are already known.
std::vector<std::string> links_of(const std::string& page, std::vector<KT_String> links = {}) {
    EXPECT_TRUE(KT_HtmlHelper::get_links(page, links));
    std::vector<std::string> out;
    for (const KT_String& l : links) out.push_back(kt_http_utf8(l));
    return out;
}

TEST(HtmlTest, LinksOfEveryElement) {
    // Fragment and query are cut off before comparing, so the first two anchors count as one
    // page.html. The mailto and javascript links are dropped despite the leading space and mixed
    // case, "%20" is decoded, and Page.html stays separate because names differ by case.
    EXPECT_EQ(links_of("<html><body><a href=\"page.html#top\">a</a><a href=\"page.html?x=1\">b</a>"
                       "<img src=\"logo.gif\"><script src=\"a.js\"></script>"
                       "<a href=\" MAILTO:x@y \">m</a><a href=\"JavaScript:go()\">j</a>"
                       "<a href=\"a%20b.html\">c</a><link href=\"Page.html\"></body></html>"),
              (std::vector<std::string>{"page.html", "logo.gif", "a.js", "a b.html", "Page.html"}));
}

TEST(HtmlTest, KnownLinksNotAddedAgain) {
    EXPECT_EQ(links_of("<a href=\"x.html\">x</a><a href=\"y.html\">y</a>", {KT_String(u"x.html")}),
              (std::vector<std::string>{"x.html", "y.html"}));
}

TEST(HtmlTest, BrokenPagesWalkedAsFarAsRead) {
    EXPECT_EQ(links_of("<p><a href=\"one.html\">one<div><table><tr><td><img src=two.gif>"),
              (std::vector<std::string>{"one.html", "two.gif"}));
    std::string deep;
    // With 5000 open elements the link sits at the bottom of a very deep tree, so a walk that
    // recursed per level would risk the stack.
    for (int i = 0; i < 5000; ++i) deep += "<div>";
    deep += "<a href=\"deep.html\">d</a>";
    EXPECT_EQ(links_of(deep), (std::vector<std::string>{"deep.html"}));
    // The length of 12 leaves out the closing bracket, so the tag is cut off; finding the link or
    // not is accepted, as long as the call succeeds.
    EXPECT_TRUE(links_of(std::string("\0\xff\xfe<a href=x>", 12)).size() <= 1);
}

std::vector<std::string> index_of(const std::string& page, const std::string& dir) {
    std::vector<KT_HttpIndexEntry> entries;
    // EXPECT is used since a fatal assertion cannot stand in a function that returns a value.
    EXPECT_TRUE(kt_html_index(page, dir, entries));
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(kt_http_utf8(e.name) + (e.dir ? "/" : ""));
    return out;
}

// Entries are the direct children of the given directory. For "/d/" the absolute link "/d/g/"
// therefore counts as "g/", while the parent links, the sort link, the other host, the mail
// address and "g/deeper.txt" are left out. "./f.txt" is the same entry as "f.txt" and must not
// appear twice.
TEST(HtmlTest, IndexPageEntries) {
    // nginx's autoindex.
    EXPECT_EQ(
        index_of(
            "<html><head><title>Index of /d/</title></head><body><h1>Index of /d/</h1><hr><pre>"
            "<a href=\"../\">../</a>\n<a href=\"sub/\">sub/</a>   14-Dec-2026 09:00 -\n"
            "<a href=\"a%20b.txt\">a b.txt</a>   14-Dec-2026 09:00 11\n</pre><hr></body></html>",
            "/d/"),
        (std::vector<std::string>{"sub/", "a b.txt"}));
    // Apache's mod_autoindex with sort links, an absolute parent link and icons.
    EXPECT_EQ(
        index_of(
            "<table><tr><th><a href=\"?C=N;O=D\">Name</a></th></tr>"
            "<tr><td><a href=\"/\">Parent Directory</a></td></tr>"
            "<tr><td><img src=\"/icons/text.gif\"></td><td><a href=\"f.txt\">f.txt</a></td></tr>"
            "<tr><td><a href=\"/d/g/\">g/</a></td></tr>"
            "<tr><td><a href=\"http://other/x\">x</a><a href=\"./f.txt\">dup</a>"
            "<a href=\"g/deeper.txt\">deeper</a><a href=\"mailto:a@b\">m</a></td></tr></table>",
            "/d/"),
        (std::vector<std::string>{"f.txt", "g/"}));
}

std::string export_map(const std::vector<KT_String>& paths, bool web_only, std::uint8_t format,
                       const KT_String& server, bool expect_ok = true) {
    KT_Stream out;
    EXPECT_EQ(KT_SiteMapExpMan::export_map(server, paths, web_only, out, format), expect_ok);
    // The length is passed along because the stream's bytes are not taken to end in a NUL.
    return std::string(reinterpret_cast<const char*>(out.data()), out.length());
}

TEST(SiteMapTest, TextAndXml) {
    const std::vector<KT_String> paths = {u"/a/b.html", u"/dir/*.*", u"*..", u"/x y.html"};
    EXPECT_EQ(export_map(paths, false, KT_SITEMAP_TXT, u"h:8080"),
              "http://h:8080/a/b.html\r\nhttp://h:8080/dir/\r\nhttp://h:8080/x%20y.html\r\n");
    EXPECT_EQ(export_map(paths, false, KT_SITEMAP_TXT, KT_String()),
              "/a/b.html\r\n/dir/\r\n/x%20y.html\r\n");
    const std::string xml = export_map({u"/a&b.html"}, false, KT_SITEMAP_XML, u"h");
    EXPECT_NE(xml.find("<urlset xmlns=\"http://www.google.com/schemas/sitemap/0.84\">"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<loc>http://h/a&amp;b.html</loc>"), std::string::npos) << xml;
    // An empty list gives empty text, but the XML form still has its enclosing element.
    EXPECT_EQ(export_map({}, false, KT_SITEMAP_TXT, u"h"), "");
    EXPECT_NE(export_map({}, false, KT_SITEMAP_XML, u"h").find("urlset"), std::string::npos);
    // 2 is not a known format: the call fails and leaves the stream empty.
    EXPECT_EQ(export_map(paths, false, 2, u"h", false), "");
}

}  // namespace http_html_test
