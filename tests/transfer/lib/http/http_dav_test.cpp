// WebDAV: the multistatus and lock readers by table, and the actions against nginx (dav-ext with
// locks) and Apache (mod_dav_fs).
#include <gtest/gtest.h>

#include "core/kt_xml.h"
#include "http/kt_http_dav.h"
#include "http/kt_sitemap.h"
#include "log_capture.h"

namespace http_dav_test {

// The root and the binding of the prefix D for the fragments built by response; the body always
// declares UTF-8.
std::string multistatus(const std::string& responses) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\">" +
           responses + "</D:multistatus>";
}

// href and props go in unescaped, so the caller writes entities and percent codes itself. The
// status is fixed at 200; rows that need another one spell out their XML.
std::string response(const std::string& href, const std::string& props) {
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop>" + props +
           "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
}

const std::string kCollection = "<D:resourcetype><D:collection/></D:resourcetype>";

TEST(HttpDavTest, ListingKeepsDirectMembers) {
    // Six responses for /dir/, of which three are direct members: a b.txt, sub and zero. The
    // directory itself, /dir/sub/b.txt one level too deep and /other/x outside are left out.
    const std::string body = multistatus(
        response("/dir/", kCollection) +
        response("http://h:8080/dir/a%20b.txt",
                 "<D:getcontentlength>12</D:getcontentlength><D:getetag>\"e1\"</D:getetag>"
                 "<D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified>") +
        response("/dir/sub/", kCollection) + response("/dir/sub/b.txt", "") +
        response("/other/x", "") +
        response("/dir/zero",
                 "<D:getcontentlength>0</D:getcontentlength>"
                 "<D:getlastmodified>yesterday</D:getlastmodified>"));
    std::vector<KT_HttpDavItem> items;
    std::string error;
    ASSERT_TRUE(kt_dav_read_multistatus(body, KT_String(), "/dir/", false, items, error)) << error;
    ASSERT_EQ(items.size(), 3u);
    // Comes from an absolute URL: the scheme, host and port are dropped and %20 is decoded before
    // the name is taken.
    EXPECT_EQ(items[0].entry.name(), u"a b.txt");
    EXPECT_EQ(items[0].entry.size(), 12);
    EXPECT_TRUE(items[0].entry.valid_size());
    EXPECT_TRUE(items[0].entry.valid_tag());
    EXPECT_EQ(items[0].entry.time().impl(), 784111777);
    EXPECT_EQ(items[1].entry.name(), u"sub");
    EXPECT_TRUE(items[1].entry.is_dir());
    EXPECT_EQ(items[2].entry.name(), u"zero");
    // A length of 0 does not count as a known size, so valid_size() cannot be used to tell an
    // empty file from one without a length.
    EXPECT_FALSE(items[2].entry.valid_size());
    // "yesterday" is no date the parser takes, yet the entry still has a time to show: the
    // server's text is kept for display while the parsed time stays invalid. Code that computes
    // with the time has to check time().valid(), not valid_time().
    EXPECT_TRUE(items[2].entry.valid_time());
    EXPECT_FALSE(items[2].entry.time().valid());
    EXPECT_EQ(items[2].entry.tm_text(), u"yesterday");

    std::vector<KT_HttpDavItem> with_self;
    // "/dir" without its closing slash names the same directory. With the flag set the directory's
    // own response is kept too and marked as self, which makes four.
    ASSERT_TRUE(kt_dav_read_multistatus(body, KT_String(), "/dir", true, with_self, error));
    ASSERT_EQ(with_self.size(), 4u);
    EXPECT_TRUE(with_self[0].self);

    // A second listing read into the same list comes after the first one's members.
    ASSERT_TRUE(kt_dav_read_multistatus(body, KT_String(), "/dir/", false, with_self, error));
    // 4 members from the first reading and 3 from this one, which leaves the directory out; the
    // new ones therefore start at index 4.
    ASSERT_EQ(with_self.size(), 7u);
    EXPECT_TRUE(with_self[0].self);
    EXPECT_EQ(with_self[4].entry.name(), u"a b.txt");
    EXPECT_EQ(with_self[6].entry.name(), u"zero");
}

// The bodies fail at different stages: at the check for a document type, in the parser, or at the
// root element. The demands are the same for each, a reason in error and a list left as it was.
TEST(HttpDavTest, BadBodiesRefused) {
    struct Row {
        std::string body;
        // Only printed when a row fails; the error text itself is checked for not being empty and
        // no further.
        const char* why;
    };
    // The UTF-16 row is given its length of 24 because of its NUL bytes. In "parse after whole
    // members" /a and /b are complete and direct members of "/" when the body breaks off, so a
    // reader that added members as it met them would leave two behind.
    for (const Row& r : std::vector<Row>{
             {"<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaa\">]><D:multistatus "
              "xmlns:D=\"DAV:\"/>",
              "doctype"},
             {"<?xml version=\"1.0\"?><!doctype m SYSTEM \"http://evil/x.dtd\"><m/>", "doctype"},
             {"<<!DocType m SYSTEM \"x.dtd\"><m/>", "doctype after a '<'"},
             {std::string("<\0!\0D\0O\0C\0T\0Y\0P\0E\0 \0m\0>\0", 24), "doctype in UTF-16"},
             {"<D:multistatus xmlns:D=\"DAV:\">", "parse"},
             {"<D:multistatus xmlns:D=\"DAV:\">" + response("/a", "") + response("/b", "") +
                  "<D:response><D:href>/c</D:hr",
              "parse after whole members"},
             {"<D:prop xmlns:D=\"DAV:\"/>", "multistatus"},
             {"<multistatus/>", "multistatus"}}) {
        // What the list held before stays as it was: no member of a body not read is added.
        std::vector<KT_HttpDavItem> items(1);
        // A named entry in place of a default one, so a list that was cleared and filled again
        // with one member would be noticed.
        items[0].entry = KT_FileDataExt(u"kept", KT_String(), 3, KT_String(), KT_String(),
                                        KT_String(), KT_Time(), KT_String(), KT_String());
        std::string error;
        EXPECT_FALSE(kt_dav_read_multistatus(r.body, KT_String(), "/", false, items, error))
            << r.why;
        EXPECT_FALSE(error.empty());
        ASSERT_EQ(items.size(), 1u) << r.why;
        EXPECT_EQ(items[0].entry.name(), u"kept");
    }
}

// How servers write the same listing: another prefix or the default namespace, text split by
// entities, CDATA and comments, whitespace, the values in two propstats (a 404 one empty),
// elements of other namespaces with DAV names (ignored, and what they hold with them), a second
// href or value of a kind (the first counts), the locks of a member, members in any order.
TEST(HttpDavTest, ListingAsServersWriteIt) {
    // Two locks, but the second has no token, so only the first is expected in the result. Its
    // depth and owner are padded with spaces that must be gone afterwards.
    const std::string locks =
        "<D:lockdiscovery><D:activelock><D:lockscope><D:shared/></D:lockscope>"
        "<D:depth> 0 </D:depth><D:owner>  someone  </D:owner><D:timeout>Second-60</D:timeout>"
        "<D:locktoken><D:href>opaquelocktoken:t1</D:href><D:href>second</D:href></D:locktoken>"
        "</D:activelock><D:activelock><D:owner><D:href>http://h/o</D:href></D:owner>"
        "</D:activelock></D:lockdiscovery>";
    struct Row {
        const char* what;
        std::string body;
    };
    // Both bodies have to give the very same list. The name is written as %26 in the first and as
    // &amp; in the second, and the length 12 is cut in two by a comment in the second.
    const std::vector<Row> rows{
        {"prefix D", multistatus(response("/d/a%26b.txt",
                                          "<D:getcontentlength>12</D:getcontentlength>"
                                          "<D:getetag>\"e\"</D:getetag>" +
                                              locks) +
                                 response("/d/s/", kCollection))},
        {"default namespace, entities, CDATA, comments",
         "<?xml version=\"1.0\"?>\n<multistatus xmlns=\"DAV:\" xmlns:x=\"urn:x\">\n"
         "  <response>\n    <href> /d/a&amp;b.txt </href><x:href>/d/other</x:href>\n"
         "    <propstat><prop><getcontentlength>1<!-- c -->2</getcontentlength>"
         "<getcontentlength>99</getcontentlength><getetag><![CDATA[\"e\"]]></getetag>"
         "<lockdiscovery><activelock><lockscope><x:shared/></lockscope>"
         "<depth> 0 </depth><owner>  someone  </owner><timeout>Second-60</timeout>"
         "<locktoken><href>opaquelocktoken:t1</href><href>second</href></locktoken>"
         "</activelock><activelock><owner><href>http://h/o</href></owner>"
         "</activelock></lockdiscovery>"
         "</prop><status>HTTP/1.1 200 OK</status></propstat>\n"
         "    <propstat><prop><x:resourcetype><collection/></x:resourcetype>"
         "<getlastmodified/></prop><status>HTTP/1.1 404 Not Found</status></propstat>\n"
         "  </response>\n  <x:response><href>/d/hidden</href></x:response>\n"
         "  <response><propstat><prop><resourcetype><collection/></resourcetype></prop>"
         "</propstat><href>/d/s/</href></response>\n</multistatus>"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<KT_HttpDavItem> items;
        std::string error;
        ASSERT_TRUE(kt_dav_read_multistatus(r.body, KT_String(), "/d/", false, items, error))
            << error;
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].entry.name(), u"a&b.txt");
        // The second body does hold a collection for this member, but inside a resourcetype of
        // another namespace, so it must not turn the file into a directory.
        EXPECT_FALSE(items[0].entry.is_dir());
        // The first value counts: the second body goes on with a length of 99, which must not
        // replace 12.
        EXPECT_EQ(items[0].entry.size(), 12);
        EXPECT_TRUE(items[0].entry.valid_size());
        // The quotes belong to the tag and are kept, whether the text came plain or in CDATA.
        EXPECT_EQ(items[0].entry.tag(), u"\"e\"");
        // The first body has no date at all, the second an empty one in the propstat with status
        // 404; neither may count as a time.
        EXPECT_FALSE(items[0].entry.valid_time());
        ASSERT_EQ(items[0].locks.size(), 1u);
        EXPECT_EQ(items[0].locks[0].token, "opaquelocktoken:t1");
        EXPECT_EQ(items[0].locks[0].owner, "someone");
        // The second body writes x:shared, in another namespace than DAV:, and the scope is still
        // read: here the local name of the element decides.
        EXPECT_EQ(items[0].locks[0].scope, "shared");
        EXPECT_EQ(items[0].locks[0].depth, "0");
        EXPECT_EQ(items[0].locks[0].timeout, "Second-60");
        EXPECT_EQ(items[1].entry.name(), u"s");
        // In the second body the properties of this member come before its href, so the reader
        // cannot rely on knowing the name first.
        EXPECT_TRUE(items[1].entry.is_dir());
        EXPECT_TRUE(items[1].locks.empty());
    }
}

// A listing of thousands of members reads whole, in order.
TEST(HttpDavTest, LargeListing) {
    std::string responses = response("/big/", kCollection);
    // Sizes are i + 1, so they begin at 1 and each member carries a number that belongs to it
    // alone.
    for (int i = 0; i < 3000; ++i)
        responses +=
            response("/big/f" + std::to_string(i) + ".bin",
                     "<D:getcontentlength>" + std::to_string(i + 1) + "</D:getcontentlength>");
    std::vector<KT_HttpDavItem> items;
    std::string error;
    ASSERT_TRUE(
        kt_dav_read_multistatus(multistatus(responses), KT_String(), "/big/", true, items, error))
        << error;
    // 3,000 files and the directory itself, which was asked for and comes first.
    ASSERT_EQ(items.size(), 3001u);
    EXPECT_TRUE(items[0].self);
    // The directory at index 0 shifts the files by one: index 3000 holds file 2999, whose size is
    // 2999 + 1.
    EXPECT_EQ(items[3000].entry.name(), u"f2999.bin");
    EXPECT_EQ(items[3000].entry.size(), 3000);
}

// The answer to a lock request has D:prop as its root, not a multistatus, and is read by
// kt_dav_read_locks. The second lock has a scope but no token and is skipped.
TEST(HttpDavTest, LocksWithTokensOnly) {
    const std::string body =
        "<?xml version=\"1.0\"?><D:prop xmlns:D=\"DAV:\"><D:lockdiscovery>"
        "<D:activelock><D:locktype><D:write/></D:locktype><D:lockscope><D:exclusive/></D:lockscope>"
        "<D:depth>infinity</D:depth><D:owner><D:href>http://h/user</D:href></D:owner>"
        "<D:timeout>Second-600</D:timeout><D:locktoken><D:href>opaquelocktoken:abc</D:href></"
        "D:locktoken>"
        "</D:activelock><D:activelock><D:lockscope><D:shared/></D:lockscope></D:activelock>"
        "</D:lockdiscovery></D:prop>";
    std::vector<KT_HttpDavLock> locks;
    std::string error;
    ASSERT_TRUE(kt_dav_read_locks(body, KT_String(), locks, error)) << error;
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].token, "opaquelocktoken:abc");
    // The owner is the text inside the element, here found one level deeper in an href.
    EXPECT_EQ(locks[0].owner, "http://h/user");
    EXPECT_EQ(locks[0].scope, "exclusive");
    EXPECT_EQ(locks[0].depth, "infinity");
    EXPECT_EQ(locks[0].timeout, "Second-600");
}

// Without the XML module a listing, a lock answer and a site map in XML fail, saying why; what
// needs no XML still works.
TEST(HttpDavTest, WithoutTheXmlModule) {
    // The path stays overridden until it is set back with nullptr. The calls therefore run first
    // and store their results, and the checks follow once the module can be loaded again.
    kt_xml_module_path_for_test("/nonexistent/librktstd_xml.so");
    std::vector<KT_HttpDavItem> items;
    std::string list_error;
    // A plain listing is read without the module; one in an encoding only the module reads
    // fails with the reason.
    const bool listed = kt_dav_read_multistatus(multistatus(response("/d/a", "")), KT_String(),
                                                "/d/", false, items, list_error);
    // Lists and errors are kept apart for each call, since the reader adds to the list it is given
    // and the checks come only after all calls.
    std::vector<KT_HttpDavItem> other_items;
    std::string other_error;
    // The charset windows-1252 is not one expat takes, so this listing goes on to the Xerces
    // reader and fails for want of the module, although its bytes are plain ASCII.
    const bool other_listed =
        kt_dav_read_multistatus(multistatus(response("/d/a", "")), u"windows-1252", "/d/", false,
                                other_items, other_error);
    std::vector<KT_HttpDavLock> locks;
    std::string lock_error;
    const bool locked = kt_dav_read_locks("<D:prop xmlns:D=\"DAV:\"/>", KT_String(), locks,
                                          lock_error);
    // Has to exist before the exports: export_map has no parameter for an error, so the reason for
    // its failure can be seen only in the log.
    LogCapture log;
    KT_Stream xml;
    const bool xml_map =
        KT_SiteMapExpMan::export_map(u"h", {u"/a.html"}, false, xml, KT_SITEMAP_XML);
    KT_Stream txt;
    // The same host and page as text; it succeeds under the same broken path because no XML is
    // written.
    const bool txt_map =
        KT_SiteMapExpMan::export_map(u"h", {u"/a.html"}, false, txt, KT_SITEMAP_TXT);
    kt_xml_module_path_for_test(nullptr);
    EXPECT_TRUE(listed) << list_error;
    EXPECT_EQ(items.size(), 1u);
    EXPECT_FALSE(other_listed);
    EXPECT_TRUE(other_items.empty());
    // rfind from position 0 finds the text only at the very start, so this tests the beginning of
    // the message and leaves open how it goes on after the path.
    EXPECT_EQ(other_error.rfind("The XML module could not be loaded: /nonexistent/", 0), 0u)
        << other_error;
    EXPECT_FALSE(locked);
    EXPECT_EQ(lock_error.rfind("The XML module could not be loaded: /nonexistent/", 0), 0u)
        << lock_error;
    EXPECT_FALSE(xml_map);
    // A failed export leaves the stream empty, with no half-written map in it.
    EXPECT_TRUE(xml.empty());
    // Exactly one line: the failed map is reported once, and the readers, which return their
    // reason in error, add none to this log.
    EXPECT_EQ(log.count_containing("The XML module could not be loaded: /nonexistent/"), 1u);
    EXPECT_TRUE(txt_map);
    // A document type is refused before the module is needed, as before.
    kt_xml_module_path_for_test("/nonexistent/librktstd_xml.so");
    std::string doctype_error;
    EXPECT_FALSE(kt_dav_read_multistatus("<!DOCTYPE m><m/>", KT_String(), "/", false, items,
                                         doctype_error));
    kt_xml_module_path_for_test(nullptr);
    // The message names the document type and not the module, which shows that this check comes
    // first even while the module cannot be loaded.
    EXPECT_EQ(doctype_error,
              "The server's XML answer has a document type declaration; it is not read.");
}

TEST(HttpDavTest, Charset) {
    // The quotes round the value are taken off.
    EXPECT_EQ(kt_http_charset("text/xml; charset=\"utf-8\""), u"utf-8");
    // The parameter's name is found in any case and without a space before it, while the value
    // keeps the case it was sent in.
    EXPECT_EQ(kt_http_charset("text/xml;CHARSET=ISO-8859-1"), u"ISO-8859-1");
    // No charset gives an empty string, the same value the readers take to mean that the body
    // tells its own encoding.
    EXPECT_EQ(kt_http_charset("text/xml"), u"");
}

// Builds the headers without a server. Both actions are prepared before build_hdr is called, and
// the environment supplies the origin and a lock token, left empty here.
TEST(HttpDavTest, RequestHeaders) {
    KT_HttpActLock lock(1, 0, KT_String(u"/f.txt"), KT_String(u"http://h/user"));
    ASSERT_TRUE(lock.prepare());
    KT_HttpHdr hdr;
    ASSERT_TRUE(lock.build_hdr(hdr, KT_HttpActEnv{.origin = "http://h", .lock_token = ""}));
    const std::string block = hdr.as_str();
    // Only parts of the block are looked for, so other headers may be added without breaking this;
    // the move below is compared whole.
    EXPECT_NE(block.find("Timeout: infinity\r\n"), std::string::npos);
    EXPECT_NE(block.find("Content-Type: text/xml"), std::string::npos);

    // The first argument makes this a move and not a copy, as method() shows below.
    KT_HttpActCopy move(true, KT_String(u"/a b"), KT_String(u"/c d"), KT_String(u"tok"));
    ASSERT_TRUE(move.prepare());
    KT_HttpHdr mh;
    ASSERT_TRUE(move.build_hdr(mh, KT_HttpActEnv{.origin = "http://h:81", .lock_token = ""}));
    // The Destination is the origin with its port followed by the encoded target, since WebDAV
    // servers expect a full URL there. The token in If comes from the constructor, as the one in
    // the environment is empty. The comparison is exact, so the order of the headers and the blank
    // line at the end count too.
    EXPECT_EQ(mh.as_str(),
              "Destination: http://h:81/c%20d\r\nDepth: infinity\r\n"
              "If: (<tok>)\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(move.method(), "MOVE");
    // The source path is encoded for the request line in the same way as the target in
    // Destination.
    EXPECT_EQ(move.target(), "/a%20b");
}

}  // namespace http_dav_test
