// The expat multistatus reader against the Xerces one: a table of bodies (real nginx and Apache
// answers, the shapes servers write, broken and hostile bodies, other encodings) read by both,
// with the same result to the byte: the answer, the error text and every field of every member.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "http/kt_dav_reader.h"

namespace http_dav_reader_test {

// Binary mode keeps line ends as the server sent them. A file that cannot be opened gives an empty
// string, which is why RealServerAnswers asserts that the body is not empty before using it.
std::string read_data(const std::string& name) {
    std::ifstream in(std::string(KT_TEST_DATA) + "/dav/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// decl goes into the XML declaration as it stands, after the version. A test can name another
// encoding through it, or pass "" so that only the charset argument or a byte order mark tells the
// encoding. The prefix D is bound on the root, so the fragments from resp need no binding of their
// own.
std::string ms(const std::string& responses, const std::string& decl = "encoding=\"utf-8\"") {
    return "<?xml version=\"1.0\" " + decl + "?>\n<D:multistatus xmlns:D=\"DAV:\">" + responses +
           "</D:multistatus>";
}

// href and props are pasted in without escaping. The rows rely on this to place entities,
// character references, raw bytes and broken markup exactly where they want them; a plain
// ampersand has to be written as &amp; by the caller.
std::string resp(const std::string& href, const std::string& props,
                 const std::string& status = "HTTP/1.1 200 OK") {
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop>" + props +
           "</D:prop><D:status>" + status + "</D:status></D:propstat></D:response>";
}

// The property that marks a member as a directory.
const std::string kColl = "<D:resourcetype><D:collection/></D:resourcetype>";

// One reading: the answer, the error and the members, written out field by field.
struct Reading {
    // True only if the body was read in full by the reader in question; a body expat hands on
    // counts as false until expect_same reads it again.
    bool ok = false;
    std::string error;
    // The whole list as text from describe, so comparing two strings compares the number of
    // members, their order and their fields.
    std::string items;
};

// Writes one bracketed line per member, with its fields divided by bars, in list order. A field
// left out here would escape the comparison of the two readers, so a new field of KT_HttpDavItem
// that a reader fills belongs here too.
std::string describe(const std::vector<KT_HttpDavItem>& items) {
    std::string s;
    for (const KT_HttpDavItem& i : items) {
        const KT_FileDataExt& e = i.entry;
        // The date is written twice, as the text kept from the server and as the parsed time, so
        // readers that agree on one but not on the other are told apart.
        s += "[" + kt_http_utf8(e.name()) + "|" + kt_http_utf8(e.tm_text()) + "|" +
             std::to_string(e.size()) + "|" + std::to_string(e.flags()) + "|" +
             std::to_string(e.time().impl()) + "|" + kt_http_utf8(e.tag()) + "|" +
             (i.self ? "self" : "") + "|locks:";
        // The locks follow in the order they were read, each in braces, so a swapped or missing
        // lock changes the text.
        for (const KT_HttpDavLock& l : i.locks)
            s += "{" + l.token + "," + l.owner + "," + l.scope + "," + l.depth + "," + l.timeout +
                 "}";
        s += "]\n";
    }
    return s;
}

// Calls the Xerces reader directly, without the choice kt_dav_read_multistatus makes. The list is
// described even after a failure, so members left behind by a refused body show up as a
// difference.
Reading with_xerces(const std::string& body, const KT_String& charset, const std::string& dir,
                    bool want_self) {
    Reading r;
    std::vector<KT_HttpDavItem> items(1);  // a member from before, which must stay first
    r.ok = kt_dav_read_multistatus_xerces(body, charset, dir, want_self, items, r.error);
    r.items = describe(items);
    return r;
}

// The counterpart of with_xerces for expat. The reader has more to say than yes or no, so the full
// answer goes out through how when the caller asks for it, and ok is set for kRead alone.
Reading with_expat(const std::string& body, const KT_String& charset, const std::string& dir,
                   bool want_self, KT_DavRead* how = nullptr) {
    Reading r;
    // The same one default member as in with_xerces; without it the two descriptions would differ
    // on every body.
    std::vector<KT_HttpDavItem> items(1);
    const KT_DavRead got =
        kt_dav_read_multistatus_expat(body, charset, dir, want_self, items, r.error);
    if (how) *how = got;
    r.ok = got == KT_DavRead::kRead;
    r.items = describe(items);
    return r;
}

// Both readers on one body: the same answer, error and members. A body expat hands on is read
// by the Xerces reader through kt_dav_read_multistatus: that one is compared then. Returns what
// expat did.
KT_DavRead expect_same(const std::string& what, const std::string& body,
                       const KT_String& charset = {}, const std::string& dir = "/dir/",
                       bool want_self = true) {
    KT_DavRead how{};
    // The Xerces reading is the yardstick: the rows carry no expected result of their own, and
    // whatever this call returns is what the other path must match.
    const Reading x = with_xerces(body, charset, dir, want_self);
    Reading e = with_expat(body, charset, dir, want_self, &how);
    // Being handed a body is not a refusal, so the expat reading cannot be compared as it is. Its
    // answer, error and members are replaced by those of the full path a caller would use.
    if (how == KT_DavRead::kHandOn) {
        // A fresh list with the same first member, so nothing from the expat attempt can take part
        // in the comparison.
        std::vector<KT_HttpDavItem> items(1);
        // Error text from the first attempt would otherwise still be there after a good second
        // reading and count as a difference.
        e.error.clear();
        e.ok = kt_dav_read_multistatus(body, charset, dir, want_self, items, e.error);
        e.items = describe(items);
    }
    // One check over all three parts, so that a failure prints both readings side by side
    // whichever part differs.
    EXPECT_TRUE(e.ok == x.ok && e.error == x.error && e.items == x.items)
        << what << ": expat " << e.ok << " '" << e.error << "', xerces " << x.ok << " '" << x.error
        << "'\nexpat items:\n"
        << e.items << "xerces items:\n"
        << x.items;
    return how;
}

// Widens each byte to a two-byte unit, which is right for ASCII input only. '<' becomes 3C 00 in
// little-endian order and 00 3C in big-endian order.
std::string utf16(const std::string& ascii, bool little, bool bom) {
    std::string out;
    // The byte order mark is U+FEFF in the chosen order: FF FE for little-endian, FE FF for
    // big-endian.
    if (bom) out += little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) {
        if (little) {
            out += c;
            // This has to be the character and not the literal "\0", which would append as an
            // empty string and leave the unit half written.
            out += '\0';
        } else {
            out += '\0';
            out += c;
        }
    }
    return out;
}

// Asks for more than agreement: expat must read each of these bodies itself, so an answer handed
// on to Xerces fails the test even if the members are the same. Each file goes through 4
// directories, 2 settings of self and 3 charsets, 24 comparisons in all.
TEST(HttpDavReaderTest, RealServerAnswers) {
    for (const char* file : {"nginx-propfind-allprop.xml", "nginx-propfind-props.xml",
                             "apache-propfind-allprop.xml", "apache-propfind-props.xml"}) {
        const std::string body = read_data(file);
        ASSERT_FALSE(body.empty()) << file;
        // The directory decides which hrefs are direct members and which is the directory itself,
        // so the same body gives different lists. "/dir" and "/dir/" try the closing slash, "/"
        // and "/dir/sub/" a level above and one below.
        for (const std::string dir : {"/dir/", "/dir", "/", "/dir/sub/"}) {
            for (bool self : {false, true}) {
                for (const KT_String& cs : {KT_String(), KT_String(u"utf-8"), KT_String(u"UTF-8")})
                    EXPECT_EQ(expect_same(std::string(file) + " " + dir, body, cs, dir, self),
                              KT_DavRead::kRead);
            }
        }
        // The members are there: a test of the table itself.
        const Reading e = with_expat(body, KT_String(), "/dir/", false);
        EXPECT_TRUE(e.ok) << e.error;
        // The bar ends the name field in describe, so the name must end there; a longer name that
        // merely contains this text before more characters would not be found.
        EXPECT_NE(e.items.find("Größe & co.bin|"), std::string::npos) << e.items;
        EXPECT_NE(e.items.find("ü dir|"), std::string::npos) << e.items;
        EXPECT_NE(e.items.find("a b.txt|"), std::string::npos) << e.items;
    }
}

// Every cut of a real answer (a connection lost anywhere), and every byte of it replaced by
// characters that break or change XML.
TEST(HttpDavReaderTest, CutAndDamagedAnswers) {
    for (const char* file : {"nginx-propfind-props.xml", "apache-propfind-props.xml"}) {
        const std::string body = read_data(file);
        // Starts with the empty body and stops one byte short of the whole one, which
        // RealServerAnswers covers.
        for (std::size_t n = 0; n < body.size(); ++n)
            expect_same(std::string(file) + " cut at " + std::to_string(n), body.substr(0, n), {},
                        "/dir/", true);
        // Takes every third position, beginning with byte 0, and puts eight different characters
        // there one after the other, each time in a fresh copy of the body.
        for (std::size_t at = 0; at < body.size(); at += 3) {
            // The first three can open or close markup and references, \x80 is a lone continuation
            // byte in UTF-8, and NUL is not allowed in XML at all. The space, the slash and 'x'
            // often leave the body well formed with another name, path or value, so good readings
            // are compared as well as refusals.
            for (char c : {'<', '&', '"', ' ', '\x80', '\0', '/', 'x'}) {
                std::string damaged = body;
                damaged[at] = c;
                // What expat did is not checked here, since it depends on the spot that was hit;
                // both ways must just end in the same result.
                expect_same(std::string(file) + " byte " + std::to_string(at) + " '" + c + "'",
                            damaged, {}, "/dir/", true);
            }
        }
    }
}

// Each row is a body with a label. The table does not say which bodies are refused: that is
// settled by comparing with Xerces. What it does pin down, through handed_on, is which bodies
// expat passes on and which it settles alone.
TEST(HttpDavReaderTest, ShapesAndRefusals) {
    // Two locks written differently. The first has padded text and two hrefs in its token, the
    // second an owner given as an href and a scope whose first child belongs to another namespace.
    // Taking the wrong child, or not trimming, makes the readers differ in the locks part of
    // describe.
    const std::string locks =
        "<D:lockdiscovery><D:activelock><D:lockscope><D:shared/></D:lockscope>"
        "<D:depth> 0 </D:depth><D:owner>  someone  </D:owner><D:timeout>Second-60</D:timeout>"
        "<D:locktoken><D:href>opaquelocktoken:t1</D:href><D:href>second</D:href></D:locktoken>"
        "</D:activelock><D:activelock><D:owner><D:href>http://h/o</D:href></D:owner>"
        "<D:locktoken><D:href>t2</D:href></D:locktoken><D:lockscope><x:excl xmlns:x=\"u\"/>"
        "<D:shared/></D:lockscope></D:activelock></D:lockdiscovery>";
    const std::string dates =
        "<D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified>";
    // Parsers may deliver text in pieces around entities. Each of these members has one reference
    // in its href and four in its tag, 1,500 in all, so a reader that kept only the last piece, or
    // did not clear its text between elements, would show it.
    std::string many_amps;
    for (int i = 0; i < 300; ++i)
        many_amps +=
            resp("/dir/a&amp;b" + std::to_string(i), "<D:getetag>&quot;&lt;&gt;&apos;</D:getetag>");
    // The sizes run from 0 to 1,999 along with the names, so members that were lost, doubled or
    // given a neighbour's value show up in the comparison.
    std::string thousands;
    for (int i = 0; i < 2000; ++i)
        thousands += resp("/dir/f" + std::to_string(i), "<D:getcontentlength>" + std::to_string(i) +
                                                            "</D:getcontentlength>" + dates);
    // 1,048,576 letters, used both as a name and as a tag, so the text of a single element is far
    // longer than what arrives in one piece.
    const std::string huge(1u << 20, 'v');
    // Characters beyond the BMP, more than the Xerces parser hands over at once (a mebi-unit):
    // its UTF-16 text comes in chunks, the first of the href's ending inside a surrogate pair.
    std::string pairs;
    // Each character is 4 bytes in UTF-8 and 2 units in UTF-16, so this makes 2.4 million bytes
    // and 1,200,000 units, more than the 1,048,576 of one chunk. In the href the five units of
    // "/dir/" come first, so pairs start at odd offsets and the even chunk limit cuts one in two;
    // in the tag they start at 0 and the limit falls between pairs.
    for (int i = 0; i < 600000; ++i) pairs += "\xF0\x9F\x98\x80";
    // The label is also the key looked up in handed_on, so renaming a row there or here alone
    // turns its expectation round. Bodies with NUL bytes need the std::string constructor with a
    // length: the 12 characters of the UTF-16 document type are 24 bytes, and a plain literal
    // would end after the first one.
    const std::vector<std::pair<std::string, std::string>> rows{
        {"members, self, others",
         ms(resp("/dir/", kColl) +
            resp("http://h:8080/dir/a%20b.txt",
                 "<D:getcontentlength>12</D:getcontentlength>"
                 "<D:getetag>\"e1\"</D:getetag>" +
                     dates) +
            resp("/dir/sub/", kColl) + resp("/dir/sub/b.txt", "") + resp("/other/x", "") +
            resp("/dir/zero",
                 "<D:getcontentlength>0</D:getcontentlength>"
                 "<D:getlastmodified>yesterday"
                 "</D:getlastmodified>"))},
        {"locks", ms(resp("/dir/l", locks + "<D:getetag>\"e\"</D:getetag>"))},
        {"default namespace, entities, CDATA, comments, PIs",
         "<?xml version=\"1.0\"?>\n<multistatus xmlns=\"DAV:\" xmlns:x=\"urn:x\">\n"
         "  <response>\n    <href> /dir/a&amp;b.txt </href><x:href>/dir/other</x:href>\n"
         "    <propstat><prop><getcontentlength>1<!-- c -->2<?pi x?></getcontentlength>"
         "<getcontentlength>99</getcontentlength><getetag><![CDATA[\"e<&>\"]]></getetag>"
         "</prop><status>HTTP/1.1 200 OK</status></propstat>\n"
         "    <propstat><prop><x:resourcetype><collection/></x:resourcetype>"
         "<getlastmodified/></prop><status>HTTP/1.1 404 Not Found</status></propstat>\n"
         "  </response>\n  <x:response><href>/dir/hidden</href></x:response>\n"
         "  <response><propstat><prop><resourcetype><collection/></resourcetype></prop>"
         "</propstat><href>/dir/s/</href></response>\n</multistatus>"},
        {"prefixes rebound per element",
         "<a:multistatus xmlns:a=\"DAV:\"><b:response xmlns:b=\"DAV:\"><a:href>/dir/p</a:href>"
         "<c:propstat xmlns:c=\"DAV:\"><c:prop><z:getetag xmlns:z=\"DAV:\">t</z:getetag>"
         "<a:getcontentlength xmlns:a=\"urn:not-dav\">5</a:getcontentlength>"
         "</c:prop></c:propstat></b:response></a:multistatus>"},
        {"default namespace undeclared inside",
         "<multistatus xmlns=\"DAV:\"><response><href>/dir/u</href><propstat><prop>"
         "<getetag xmlns=\"\">no</getetag><getcontentlength>7</getcontentlength></prop>"
         "</propstat></response></multistatus>"},
        {"odd whitespace",
         "<?xml version='1.0' encoding='UTF-8' ?>\r\n<D:multistatus\txmlns:D = 'DAV:' >\r\n"
         "<D:response\n><D:href>\t /dir/w%20s \t</D:href><D:propstat><D:prop>"
         "<D:getcontentlength>\n 42 \n</D:getcontentlength><D:getetag>\r\n\"t\"\r\n"
         "</D:getetag><D:getlastmodified>  Sun, 06 Nov 1994 08:49:37 GMT\t</D:getlastmodified>"
         "</D:prop></D:propstat></D:response>\r\n</D:multistatus>\r\n\r\n"},
        {"hrefs encoded and not",
         ms(resp("/dir/%C3%BC%20x", "") + resp("/dir/ü raw", "") + resp("/dir/%c3%a9", "") +
            resp("/dir/a%2Fb", "") + resp("/dir/q?x=1#f", "") + resp("https://h/dir/abs", "") +
            resp("//h/dir/net", "") + resp("", "") + resp("/dir/%", "") + resp("/dir/%zz", "") +
            resp("/dir/&#x20AC;&#233;", "") + resp("/dir//dbl", "") + resp("dir/rel", ""))},
        {"missing props and 404 propstats",
         ms(resp("/dir/none", "") +
            resp("/dir/nf", "<D:getcontentlength/><D:getetag/><D:getlastmodified/>",
                 "HTTP/1.1 404 Not Found") +
            "<D:response><D:href>/dir/nostat</D:href></D:response>"
            "<D:response><D:propstat/></D:response>")},
        {"sizes",
         ms(resp("/dir/neg", "<D:getcontentlength>-5</D:getcontentlength>") +
            resp("/dir/big", "<D:getcontentlength>99999999999999</D:getcontentlength>") +
            resp("/dir/over", "<D:getcontentlength>999999999999999999999999</D:getcontentlength>") +
            resp("/dir/junk", "<D:getcontentlength>12abc</D:getcontentlength>") +
            resp("/dir/sp", "<D:getcontentlength>1 2</D:getcontentlength>"))},
        {"many entities", ms(many_amps)},
        {"2,000 members", ms(thousands)},
        {"huge values", ms(resp("/dir/" + huge, "<D:getetag>" + huge + "</D:getetag>"))},
        {"huge values of surrogate pairs",
         ms(resp("/dir/" + pairs, "<D:getetag>" + pairs + "</D:getetag>"))},
        {"char refs", ms(resp("/dir/c&#x41;&#66;", "<D:getetag>&#x1F600;</D:getetag>"))},
        // Names outside expat's name tables (XML 1.0 before its fifth edition) that Xerces takes.
        {"newer name characters",
         ms(resp("/dir/n", "<D:getetag>t</D:getetag>"
                           "<x:\xE4\x81\xAD xmlns:x=\"urn:x\">v</x:\xE4\x81\xAD>"))},
        {"newer name characters, instruction", ms(resp("/dir/n", "<?\xE4\x81\xAD x?>"))},
        {"raw non-character", ms(resp("/dir/\xEF\xBF\xBE", ""))},
        {"BOM", "\xEF\xBB\xBF" + ms(resp("/dir/bom", ""))},
        {"nested multistatus",
         ms("<D:multistatus>" + resp("/dir/in", "") + "</D:multistatus>" + resp("/dir/out", ""))},
        {"nested response",
         ms("<D:response><D:href>/dir/o</D:href>" + resp("/dir/i", "") + "</D:response>")},
        // Refused.
        {"empty", ""},
        {"spaces only", "  \n "},
        {"not XML", "HTTP/1.1 207 Multi-Status"},
        {"doctype",
         "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaa\">]>"
         "<D:multistatus xmlns:D=\"DAV:\"/>"},
        {"doctype, external", "<!doctype m SYSTEM \"http://evil/x.dtd\"><m/>"},
        {"doctype in UTF-16", std::string("<\0!\0D\0O\0C\0T\0Y\0P\0E\0 \0m\0>\0", 24)},
        {"entity not declared", ms(resp("/dir/&ent;", ""))},
        {"truncated", ms(resp("/dir/a", "")).substr(0, 90)},
        {"garbage after", ms(resp("/dir/a", "")) + "<x/>"},
        {"text after", ms(resp("/dir/a", "")) + "trail"},
        {"two roots", ms("") + ms("")},
        {"declaration late", "\n" + ms(resp("/dir/a", ""))},
        {"unbound prefix", "<D:multistatus xmlns:D=\"DAV:\"><x:response/></D:multistatus>"},
        {"unbound attribute prefix", "<D:multistatus xmlns:D=\"DAV:\" y:a=\"1\"/>"},
        {"prefix undeclared", "<D:multistatus xmlns:D=\"DAV:\" xmlns:x=\"\"/>"},
        {"duplicate attribute", "<D:multistatus xmlns:D=\"DAV:\" a=\"1\" a=\"2\"/>"},
        {"duplicate expanded attribute",
         "<D:multistatus xmlns:D=\"DAV:\" xmlns:p=\"u\" xmlns:q=\"u\" p:a=\"1\" q:a=\"2\"/>"},
        {"xml prefix rebound", "<D:multistatus xmlns:D=\"DAV:\" xmlns:xml=\"urn:x\"/>"},
        {"xmlns prefix used", "<xmlns:m xmlns:D=\"DAV:\"/>"},
        {"colon in local name", "<D:multi:status xmlns:D=\"DAV:\"/>"},
        {"mismatched tags", ms("<D:response><D:href>/dir/a</D:response></D:href>")},
        {"bad char ref", ms(resp("/dir/&#0;", ""))},
        {"control char", ms(resp("/dir/\x01", ""))},
        {"invalid UTF-8", ms(resp("/dir/\xC3\x28", ""))},
        {"overlong UTF-8", ms(resp("/dir/\xC0\xAF", ""))},
        {"surrogate in UTF-8", ms(resp("/dir/\xED\xA0\x80", ""))},
        {"non-characters", ms(resp("/dir/&#xFFFE;", ""))},
        {"lt in attribute", "<D:multistatus xmlns:D=\"DAV:\" a=\"<\"/>"},
        {"XML 1.1", "<?xml version=\"1.1\"?><D:multistatus xmlns:D=\"DAV:\"/>"},
        {"XML 2.0", "<?xml version=\"2.0\"?><D:multistatus xmlns:D=\"DAV:\"/>"},
        {"standalone",
         "<?xml version=\"1.0\" standalone=\"yes\"?><D:multistatus xmlns:D=\"DAV:\"/>"},
        {"bad standalone",
         "<?xml version=\"1.0\" standalone=\"maybe\"?><D:multistatus xmlns:D=\"DAV:\"/>"},
        {"root prop", "<D:prop xmlns:D=\"DAV:\"/>"},
        {"root without namespace", "<multistatus/>"},
        {"root other namespace", "<multistatus xmlns=\"urn:dav\"/>"},
        {"external entity", ms(resp("/dir/&ext;", ""))},
    };
    // Those expat leaves to the Xerces reader (read the same, as the comparison shows).
    // A token expat refuses in a body with bytes beyond ASCII is Xerces's to judge.
    const std::set<std::string> handed_on{"unbound prefix",
                                          "unbound attribute prefix",
                                          "xmlns prefix used",
                                          "garbage after",
                                          "text after",
                                          "two roots",
                                          "XML 1.1",
                                          "XML 2.0",
                                          "newer name characters",
                                          "newer name characters, instruction",
                                          "raw non-character",
                                          "invalid UTF-8",
                                          "overlong UTF-8",
                                          "surrogate in UTF-8"};
    for (const auto& [what, body] : rows) {
        // A row not named in the set must be settled by expat, read or refused, so a body newly
        // handed on fails here even though the results still agree.
        const bool hand_on = handed_on.contains(what);
        // Each body is read twice, for /dir/ with the directory itself and for the root without
        // it. The same hand_on is expected both times, because handing on depends on the body and
        // not on the members asked for.
        EXPECT_EQ(expect_same(what, body) == KT_DavRead::kHandOn, hand_on) << what;
        EXPECT_EQ(
            expect_same(what + ", root dir", body, KT_String(), "/", false) == KT_DavRead::kHandOn,
            hand_on)
            << what;
    }
}

TEST(HttpDavReaderTest, Encodings) {
    // E9 and A4 are each a whole character in ISO-8859-1, but before a '<' they are broken
    // sequences in UTF-8. The same bytes are therefore good or bad depending on which encoding
    // wins.
    const std::string latin1 = resp("/dir/caf\xE9", "<D:getetag>\xA4</D:getetag>");
    // These bytes mean the same in UTF-8, ISO-8859-1 and US-ASCII, so rows built on them vary only
    // the declaration, the byte order mark and the unit width.
    const std::string ascii = resp("/dir/plain", "<D:getcontentlength>3</D:getcontentlength>");
    // Still one byte per character although it declares UTF-16; utf16() widens it for the rows
    // that need the bytes to fit the declaration.
    const std::string body16 = ms(ascii, "encoding=\"UTF-16\"");
    struct Row {
        std::string what;
        std::string body;
        // The charset as the response header would give it; empty leaves the encoding to the byte
        // order mark and the XML declaration.
        KT_String charset;
    };
    // The two rows "by the header" for UTF-16 have neither a mark nor a declared encoding, so the
    // charset is all the reader has to go by. The odd-length row adds a single byte, which leaves
    // half a unit at the end.
    const std::vector<Row> rows{
        {"Latin-1 declared", ms(latin1, "encoding=\"ISO-8859-1\""), {}},
        {"Latin-1 by the header", ms(latin1, ""), u"iso-8859-1"},
        {"Latin-1 header over a UTF-8 declaration", ms(latin1), u"ISO-8859-1"},
        {"Latin-1 bytes as UTF-8", ms(latin1), {}},
        {"UTF-8 header over a Latin-1 declaration", ms(latin1, "encoding=\"ISO-8859-1\""),
         u"utf-8"},
        {"US-ASCII", ms(ascii, "encoding=\"US-ASCII\""), {}},
        {"US-ASCII with high bytes", ms(latin1, "encoding=\"US-ASCII\""), {}},
        {"UTF-16LE with BOM", utf16(body16, true, true), {}},
        {"UTF-16BE with BOM", utf16(body16, false, true), {}},
        {"UTF-16LE by the header", utf16(ms(ascii, ""), true, false), u"UTF-16LE"},
        {"UTF-16BE by the header", utf16(ms(ascii, ""), false, false), u"UTF-16BE"},
        {"UTF-16 odd length", utf16(body16, true, true) + "x", {}},
        {"UTF-16 declared, UTF-8 bytes", ms(ascii, "encoding=\"UTF-16\""), {}},
        {"declared UTF-16, header UTF-8", ms(ascii), u"utf-8"},
    };
    // In each of these the bytes do not fit the encoding that applies. Expat does not pass
    // judgement on them but leaves it to Xerces, whose answer and error text then count.
    const std::set<std::string> handed_on{"UTF-16 odd length",
                                          "UTF-16 declared, UTF-8 bytes",
                                          "Latin-1 bytes as UTF-8",
                                          "US-ASCII with high bytes",
                                          "UTF-8 header over a Latin-1 declaration"};
    for (const Row& r : rows)
        EXPECT_EQ(expect_same(r.what, r.body, r.charset) == KT_DavRead::kHandOn,
                  handed_on.contains(r.what))
            << r.what;
}

// An encoding expat does not know goes to the Xerces reader: read as before, not refused.
TEST(HttpDavReaderTest, OtherEncodingsFallBack) {
    // In windows-1252 the byte 80 is the euro sign, and 93 and 94 are the curly double quotes.
    // ISO-8859-1 has control characters there, so the names checked below also show that the two
    // encodings are not mixed up.
    const std::string body =
        ms(resp("/dir/\x80uro", "<D:getetag>\x93q\x94</D:getetag>"), "encoding=\"windows-1252\"");
    std::vector<KT_HttpDavItem> items;
    std::string error;
    EXPECT_EQ(kt_dav_read_multistatus_expat(body, KT_String(), "/dir/", false, items, error),
              KT_DavRead::kHandOn);
    // The caller passes the same list on to the next reader, so handing on must leave nothing in
    // it; otherwise members would appear twice.
    EXPECT_TRUE(items.empty());
    ASSERT_TRUE(kt_dav_read_multistatus(body, KT_String(), "/dir/", false, items, error)) << error;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].entry.name(), u"\u20ACuro");
    EXPECT_EQ(items[0].entry.tag(), u"\u201Cq\u201D");

    // The same by the header, over a UTF-8 declaration.
    items.clear();
    // A lone 80 is not valid UTF-8, so the name can come out right only if the header's charset is
    // put before the declaration in the body.
    ASSERT_TRUE(kt_dav_read_multistatus(ms(resp("/dir/\x80uro", "")), KT_String(u"windows-1252"),
                                        "/dir/", false, items, error))
        << error;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].entry.name(), u"\u20ACuro");

    // An encoding neither knows: refused as before.
    items.clear();
    EXPECT_FALSE(kt_dav_read_multistatus(ms(resp("/dir/a", "")), KT_String(u"x-no-such"), "/dir/",
                                         false, items, error));
    // The caller sees the general parse error, not one about the encoding.
    EXPECT_EQ(error, "The server's XML answer does not parse.");
    // The list was cleared before this call, so it also shows that a refused body adds no members.
    EXPECT_TRUE(items.empty());
}

}  // namespace http_dav_reader_test
