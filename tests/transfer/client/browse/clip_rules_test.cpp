// The clipboard forms of file selections without windows: the client's record goes out and comes
// back whole, and is refused when any part of it is missing, damaged or too much; the desktop's
// file lists are read into one local folder and its names, refused for other schemes, hosts,
// escapes and folders, and written so that they read back to the same names.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/kt_storage.h"
#include "core/kt_utf8.h"
#include "model/kt_protocol.h"
#include "test_text.h"
#include "transfer/client/browse/clip_rules.h"
#include "transfer/client/browse/ui/browse_proto.h"

namespace clip_rules_test {

using namespace tarvex;

// A cut of two entries, one a folder, of "/srv/logs" on the second instance of an FTP server.
CFileClipData Sample() {
    // The path is kept as components with the root "/" as the first one, so "/srv/logs" takes
    // three appends. The extended flag is left at its default, and the round trip test relies on
    // that being false. The last name is written as UTF-8 bytes, so its byte length differs from
    // its character count.
    CFileClipData record;
    record.move = true;
    record.has_dirs = true;
    record.man_id = KT_FileManId(KT_DsId(2, ku("ftp.example"), ku("21"), ku("anna")), 2);
    for (const char* name : {"/", "srv", "logs"}) EXPECT_TRUE(record.path.append(ku(name)));
    for (const char* name : {"access.log", "old", "\xC3\xA9t\xC3\xA9.log"})
        EXPECT_TRUE(record.names.append(ku(name)));
    return record;
}

// A failed write fails the calling test through EXPECT but still returns, with an empty string, so
// a caller must not take a returned string as proof that there is a record in it.
std::string Written(const CFileClipData& record) {
    const std::optional<std::string> bytes = WriteClipRecord(record);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::string());
}

// The record's fields up to and without the name count, then the names as given.
std::string WithNames(std::uint32_t count, const std::vector<std::string>& names) {
    // The count and the names are given apart so that they can contradict each other:
    // WithNames(1000, {"a"}) claims a thousand names and carries one, which WriteClipRecord could
    // not be asked for. The writer accepts a record with no names; refusing it is left to the
    // reader.
    CFileClipData record = Sample();
    record.names = KTTL::KT_ListVal<KT_String>();
    std::string head = Written(record);
    // With the names emptied, the record ends in its name count, a 32-bit zero. Cutting those 4
    // bytes leaves the head to which another count can be joined. This holds only while the count
    // and the names are the last fields of the format.
    head.resize(head.size() - 4);
    KT_Stream stream;
    EXPECT_TRUE(stream.write_le(count));
    for (const std::string& name : names) EXPECT_TRUE(ku(name).write_bin(stream));
    // The length is passed along because the binary form holds zero bytes, at which a string built
    // from the pointer alone would end.
    return head + std::string(reinterpret_cast<const char*>(stream.data()), stream.length());
}

// The flag bytes stand in the order move, has_dirs, extended, here 1, 1, 0. The leading bytes are
// compared literally because a writer and a reader that changed together would still agree with
// each other, while the layout had moved.
TEST(ClipRecord, GoesOutAndComesBackWhole) {
    const CFileClipData sent = Sample();
    const std::string bytes = Written(sent);
    // Three flags, then the manager: type 2 as two little-endian bytes.
    EXPECT_EQ(bytes.substr(0, 5), std::string("\x01\x01\x00\x02\x00", 5));
    const ClipRecordRead read = ReadClipRecord(bytes);
    // ASSERT rather than EXPECT, since the record is dereferenced below and the optional must hold
    // one. The count of names is asserted for the same reason before they are indexed.
    ASSERT_TRUE(read.record.has_value()) << read.error;
    EXPECT_TRUE(read.error.empty());
    const CFileClipData& got = *read.record;
    EXPECT_TRUE(got.move);
    EXPECT_TRUE(got.has_dirs);
    EXPECT_FALSE(got.extended);
    EXPECT_TRUE(got.man_id == sent.man_id);
    EXPECT_TRUE(got.path == sent.path);
    ASSERT_EQ(got.names.list_count(), 3U);
    for (unsigned i = 0; i < 3; ++i) EXPECT_TRUE(got.names.at(i) == sent.names.at(i)) << i;
}

// Each proper prefix is tried, from 0 bytes to one less than the whole, so the cut falls inside
// fields as well as between them. A cut exactly after the second name is caught too, because the
// count still promises three.
TEST(ClipRecord, EveryPartialRecordIsRefused) {
    const std::string bytes = Written(Sample());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const ClipRecordRead read = ReadClipRecord(std::string_view(bytes).substr(0, n));
        EXPECT_FALSE(read.record.has_value()) << "read whole from " << n << " bytes";
        EXPECT_FALSE(read.error.empty()) << n;
    }
}

TEST(ClipRecord, DamagedRecordsAreRefusedWithTheirReason) {
    const std::string good = Written(Sample());
    std::string flag = good;
    // Byte 2 is the third flag, extended. A flag must be 0 or 1, so 2 is refused instead of being
    // read as true.
    flag[2] = 2;
    CFileClipData no_source = Sample();
    // A default manager id names no source. The writer puts it out without complaint, as it does
    // the ".." component below, so both cases reach the reader as well-formed bytes with
    // unacceptable content.
    no_source.man_id = KT_FileManId();
    CFileClipData dot_folder = Sample();
    ASSERT_TRUE(dot_folder.path.append(ku("..")));
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;  // a part of the message
    };
    // Names are numbered from 1 in the messages, so the ".." after "a" is reported as Name 2. The
    // NUL in "a\0b" needs the explicit length 3 to survive, and the message shows it as "?". In
    // the last case the count is 2 and "a" is complete, but the second name announces a length of
    // 5 and only two bytes follow.
    const std::vector<Case> cases = {
        {.what = "empty", .bytes = "", .error = "empty"},
        {.what = "a byte after its end", .bytes = good + "x", .error = "1 bytes after its end"},
        {.what = "a flag of 2", .bytes = flag, .error = "extended flag is 2"},
        {.what = "no data source", .bytes = Written(no_source), .error = "no data source"},
        {.what = "'..' in the folder", .bytes = Written(dot_folder), .error = "'..'"},
        {.what = "no names", .bytes = WithNames(0, {}), .error = "no names"},
        {.what = "more names than bytes", .bytes = WithNames(1000, {"a"}), .error = "1000 names"},
        {.what = "an empty name", .bytes = WithNames(1, {""}), .error = "Name 1 ''"},
        {.what = "the name '.'", .bytes = WithNames(1, {"."}), .error = "'.' is not an entry"},
        {.what = "the name '..'", .bytes = WithNames(2, {"a", ".."}), .error = "Name 2 '..'"},
        {.what = "a name with a separator",
         .bytes = WithNames(1, {"../etc/passwd"}),
         .error = "not an entry of the folder"},
        {.what = "a name with NUL",
         .bytes = WithNames(1, {std::string("a\0b", 3)}),
         .error = "'a?b'"},
        {.what = "a short name",
         .bytes = WithNames(2, {"a"}) + std::string("\x05\0\0\0x\0", 6),
         .error = "Name 2 of 2 is cut short"},
    };
    // The error is matched as a part of the message, so its wording around that part may change.
    // Checking the reason as well as the refusal shows that each case fails for its own fault and
    // not for an earlier one.
    for (const Case& c : cases) {
        const ClipRecordRead read = ReadClipRecord(c.bytes);
        EXPECT_FALSE(read.record.has_value()) << c.what;
        EXPECT_NE(read.error.find(c.error), std::string::npos) << c.what << ": " << read.error;
    }
}

TEST(ClipRecord, OversizedRecordIsRefusedUnread) {
    // A good record followed by as many zero bytes as the cap allows in total is over the cap by
    // the record's own length. The expected message is the one about size (33554432 is 32 MiB),
    // not the one about bytes after the end, so the size has to be checked before the content.
    const std::string big = Written(Sample()) + std::string(kClipRecordCap, '\0');
    const ClipRecordRead read = ReadClipRecord(big);
    EXPECT_FALSE(read.record.has_value());
    EXPECT_NE(read.error.find("at most 33554432"), std::string::npos) << read.error;
}

// ---- the desktop's lists

struct ListCase {
    // The text is the list as the desktop hands it over; dir and names are the expected result
    // after decoding, in UTF-8.
    const char* text;
    const char* dir;
    std::vector<std::string> names;
};

TEST(UriList, FileUrisOfOneFolderAreRead) {
    const std::vector<ListCase> cases = {
        {.text = "file:///tmp/a.txt\r\nfile:///tmp/b%20c\r\n",
         .dir = "/tmp",
         .names = {"a.txt", "b c"}},
        {.text = "# copied by a file manager\r\nfile://localhost/home/u/x\n",
         .dir = "/home/u",
         .names = {"x"}},
        {.text = "file:/srv/one", .dir = "/srv", .names = {"one"}},
        {.text = "FILE://LocalHost/srv/dir/\r\n\r\n", .dir = "/srv", .names = {"dir"}},
        {.text = "file:///top", .dir = "/", .names = {"top"}},
        {.text = "file:///t/%C3%A9t%C3%A9%0Aline",
         .dir = "/t",
         .names = {"\xC3\xA9t\xC3\xA9\nline"}},
        {.text = "file:///t//x", .dir = "/t", .names = {"x"}},
    };
    for (const ListCase& c : cases) {
        const ClipLocalFiles files = ReadUriList(c.text);
        EXPECT_TRUE(files.error.empty()) << c.text << ": " << files.error;
        EXPECT_EQ(u8(files.dir), c.dir) << c.text;
        std::vector<std::string> names;
        for (const KT_String& name : files.names) names.push_back(u8(name));
        EXPECT_EQ(names, c.names) << c.text;
        // A plain URI list has no place for a cut mark, so it reads as a copy.
        EXPECT_FALSE(files.cut);
    }
}

TEST(UriList, OtherInputIsRefusedWithItsReason) {
    // The text is a std::string here because the oversized list is built at run time.
    struct Case {
        std::string text;
        const char* error;
    };
    // One bad line refuses the whole list, even after a good one, and the message gives its number
    // counted from 1. The last text is one byte over the cap (8388608 is 8 MiB). As it is a single
    // "#" comment, it would be refused for naming no files if its size were not checked first.
    const std::vector<Case> cases = {
        {.text = "", .error = "names no files"},
        {.text = "# nothing\r\n", .error = "names no files"},
        {.text = "http://example.com/a.log", .error = "scheme 'http' is not taken"},
        {.text = "smb://server/share/a", .error = "scheme 'smb'"},
        {.text = "file:///tmp/a\r\njavascript:alert(1)",
         .error = "Line 2: The scheme 'javascript'"},
        {.text = "file://server/share/a", .error = "host 'server'"},
        {.text = "file:///tmp/a?x=1", .error = "query or a fragment"},
        {.text = "file:///tmp/a#top", .error = "query or a fragment"},
        {.text = "file:///tmp/%zz", .error = "bad escape"},
        {.text = "file:///tmp/%4", .error = "bad escape"},
        {.text = "file:///tmp/a%00b", .error = "NUL"},
        {.text = "file:///tmp/%FF", .error = "not UTF-8"},
        {.text = "file:///tmp/../etc/passwd", .error = "\"..\""},
        {.text = "file:///tmp/./a", .error = "\".\""},
        {.text = "file:///", .error = "root folder"},
        {.text = "file:relative/a", .error = "not an absolute path"},
        {.text = "/tmp/a", .error = "is not a URI"},
        {.text = "file:///a/x\r\nfile:///b/y\r\n", .error = "two folders, '/a' and '/b'"},
        {.text = "file:///a/x\x1b[2J\r\nhttp://e", .error = "Line 2"},
        {.text = std::string(kClipUriListCap + 1, '#'), .error = "at most 8388608"},
    };
    for (const Case& c : cases) {
        const ClipLocalFiles files = ReadUriList(c.text);
        EXPECT_NE(files.error.find(c.error), std::string::npos)
            << c.text.substr(0, 60) << ": " << files.error;
        // Messages may quote the input, such as the escape byte in the "\x1b[2J" case, and must
        // carry no control characters. The cast is needed where char is signed: bytes of UTF-8
        // from 0x80 up would be negative there and fail the comparison.
        for (const char ch : files.error)
            EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << files.error;
    }
}

TEST(UriList, GnomeListsCarryTheirMark) {
    // The first line is the mark, "cut" or "copy", and the URIs follow from the second line on.
    // The last one needs no line end.
    const ClipLocalFiles cut = ReadGnomeCopiedFiles("cut\nfile:///tmp/a\nfile:///tmp/b");
    EXPECT_TRUE(cut.error.empty()) << cut.error;
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(cut.names.size(), 2U);
    const ClipLocalFiles copy = ReadGnomeCopiedFiles("copy\r\nfile:///tmp/a");
    EXPECT_TRUE(copy.error.empty()) << copy.error;
    EXPECT_FALSE(copy.cut);
    EXPECT_NE(ReadGnomeCopiedFiles("move\nfile:///tmp/a").error.find("neither"), std::string::npos);
    EXPECT_NE(ReadGnomeCopiedFiles("copy\nftp://h/a").error.find("Line 2"), std::string::npos);
    EXPECT_NE(ReadGnomeCopiedFiles("copy").error.find("no files"), std::string::npos);
}

TEST(UriList, WrittenListsReadBackToTheSameNames) {
    // Each name after the first would go wrong if written raw: "#" and "?" would start a fragment
    // or a query, the newline would end the list's line, and the "%" closing "100%" would be a bad
    // escape.
    const std::vector<std::string> names = {"plain.txt", "a b#c?d%e", "\xC3\xA9t\xC3\xA9",
                                            "new\nline", "100%"};
    std::vector<std::string> uris;
    for (const std::string& name : names) {
        const std::optional<std::string> uri = FileUri(ku("/data/in dir/" + name));
        ASSERT_TRUE(uri.has_value()) << name;
        uris.push_back(*uri);
    }
    EXPECT_EQ(uris[0], "file:///data/in%20dir/plain.txt");
    EXPECT_EQ(uris[1], "file:///data/in%20dir/a%20b%23c%3Fd%25e");
    const std::string list = WriteUriList(uris);
    // The 33 characters are the 31 of the first URI and its CR LF, so lines of the URI list end in
    // both.
    EXPECT_EQ(list.substr(0, 33), "file:///data/in%20dir/plain.txt\r\n");
    const std::string gnome = WriteGnomeCopiedFiles(uris, true);
    EXPECT_EQ(gnome.substr(0, 4), "cut\n");
    // Both forms must give back the same folder and the names in the order they were written, as
    // they are compared by index.
    for (const ClipLocalFiles& files : {ReadUriList(list), ReadGnomeCopiedFiles(gnome)}) {
        ASSERT_TRUE(files.error.empty()) << files.error;
        EXPECT_EQ(u8(files.dir), "/data/in dir");
        ASSERT_EQ(files.names.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(u8(files.names[i]), names[i]);
    }
    // The GNOME form puts a line feed between its lines and none after the last.
    EXPECT_EQ(WriteGnomeCopiedFiles({"file:///a"}, false), "copy\nfile:///a");
    EXPECT_EQ(KdeCutSelection(true), "1");
    EXPECT_EQ(KdeCutSelection(false), "0");
    // A file URI needs an absolute path, so a relative or empty one yields no value.
    EXPECT_FALSE(FileUri(ku("relative/a")).has_value());
    EXPECT_FALSE(FileUri(KT_String()).has_value());
}

// A server's entries leave for the desktop as URLs of the desktop's virtual file system: the scheme
// by protocol (its browse row's), TLS mode and (HTTP) entry kind, the login name but no password,
// the path encoded.
TEST(ServerUris, EachServerKindGetsTheSchemeADesktopFileManagerFetchesWith) {
    // The result points into the protocol's browse row and is not a copy, so that row must stay in
    // place while the cases use it. The row is dereferenced unchecked, so the types asked for here
    // must have one.
    const auto schemes = [](KT_DS_NODE_TYPE type) {
        return &BrowseProtocolOf(KT_Protocols::find(type))->desktop;
    };
    const DesktopSchemes* ftp = schemes(KT_DS_NODE_FTP);
    const DesktopSchemes* sftp = schemes(KT_DS_NODE_SFTP);
    const DesktopSchemes* http = schemes(KT_DS_NODE_HTTP);
    struct Case {
        const DesktopSchemes* schemes;
        ServerTls tls;
        std::string address;
        std::string user;
        std::string path;
        bool dir;
        std::optional<std::string> uri;
    };
    using T = ServerTls;
    // A folder's URL ends in exactly one "/": "/srv/logs" gains it, while "/docs/" and "/" keep
    // theirs. In the user name "@" and ":" are encoded, so "a@b:c" becomes "a%40b%3Ac" and the
    // host still starts after the one raw "@". The address goes in as it stands, with its port and
    // IPv6 brackets, which is why one holding "/", "@" or a blank is refused.
    const Case cases[] = {
        {ftp, T::kNone, "ftp.example.org", "anna", "/srv/logs/access.log", false,
         "ftp://anna@ftp.example.org/srv/logs/access.log"},
        {ftp, T::kNone, "127.0.0.1:2121", "anna", "/srv/logs", true,
         "ftp://anna@127.0.0.1:2121/srv/logs/"},
        // Anonymous FTP is what a URL without a user means.
        {ftp, T::kNone, "ftp.example.org", "Anonymous", "/pub/a", false,
         "ftp://ftp.example.org/pub/a"},
        {ftp, T::kNone, "ftp.example.org", "", "/pub/a", false, "ftp://ftp.example.org/pub/a"},
        {ftp, T::kExplicit, "ftp.example.org", "anna", "/a", false,
         "ftps://anna@ftp.example.org/a"},
        {ftp, T::kImplicit, "ftp.example.org:990", "anna", "/a", false,
         "ftpis://anna@ftp.example.org:990/a"},
        {sftp, T::kNone, "[::1]:2222", "root", "/", true, "sftp://root@[::1]:2222/"},
        // A user with characters of the authority, names with blanks, "#", "?", "%" and UTF-8.
        {sftp, T::kNone, "h", "a@b:c", "/d i r/x#y?z%.txt", false,
         "sftp://a%40b%3Ac@h/d%20i%20r/x%23y%3Fz%25.txt"},
        {ftp, T::kNone, "h", "u", "/\xC3\xA9t\xC3\xA9", false, "ftp://u@h/%C3%A9t%C3%A9"},
        // A server path without its leading "/" (some servers name the home folder so).
        {ftp, T::kNone, "h", "u", "logs/a", false, "ftp://u@h/logs/a"},
        // HTTP: files over HTTP, folders over WebDAV (only WebDAV lists a folder).
        {http, T::kNone, "web.example.org", "", "/docs/a.html", false,
         "http://web.example.org/docs/a.html"},
        {http, T::kImplicit, "web.example.org", "ed", "/docs/a.html", false,
         "https://ed@web.example.org/docs/a.html"},
        {http, T::kNone, "web.example.org:8080", "", "/docs", true,
         "dav://web.example.org:8080/docs/"},
        {http, T::kImplicit, "web.example.org", "ed", "/docs/", true,
         "davs://ed@web.example.org/docs/"},
        // Addresses that do not fit an authority, and an empty path: no URL.
        {ftp, T::kNone, "", "u", "/a", false, std::nullopt},
        {ftp, T::kNone, "evil.example/x", "u", "/a", false, std::nullopt},
        {ftp, T::kNone, "u@h", "u", "/a", false, std::nullopt},
        {ftp, T::kNone, "h h", "u", "/a", false, std::nullopt},
        {ftp, T::kNone, "h", "u", "", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const ServerOrigin origin{
            .schemes = c.schemes, .tls = c.tls, .address = ku(c.address), .user = ku(c.user)};
        // Both sides are optional, so this one comparison covers the exact URL and, for
        // std::nullopt, the refusal.
        EXPECT_EQ(ServerEntryUri(origin, ku(c.path), c.dir), c.uri) << c.address << c.path;
    }
}

}  // namespace clip_rules_test
