// The listing parsers of the FTP server types: one table of lines per dialect, the name-padding
// rule, wrapped VMS names and the listing reader that splits links and drops unusable names.
#include <gtest/gtest.h>

#include <string>

#include "ftp/kt_ftp_server.h"
#include "test_text.h"

namespace ftp_server_test {

// Tests listings on two levels. A KT_FtpServer made for one dialect turns a single line into
// KT_FtpListFields with parse(), while a KT_FtpListReader built on such a server takes raw bytes
// line by line and gathers entries, counts and warnings into a KT_FtpListing. Server objects
// remember things between calls, such as name padding, refused lines and the VMS device, so the
// tests make fresh ones and the order of calls within a test matters. The ASCII conversion
// replaces other characters with '?' and serves only to label failing cases.
std::string ascii(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// For a refused line (`ok` false) the fields after it are fillers and are not compared. The texts
// are expected as the parser stores them, which can differ from the line: runs of blanks in the
// time shrink to one.
struct LineCase {
    unsigned type;
    const char16_t* line;
    bool ok;
    const char16_t* name;
    std::uint16_t flags;
    std::int64_t size;
    const char16_t* time;
    const char16_t* accf;
    const char16_t* owner;
    const char16_t* group;
};

TEST(FtpServer, LinesOfEachDialect) {
    // VM sizes are record length times record count: 80 * 23 = 1840. The BIG FILE row is refused
    // because 4611686018427387904 * 4 is 2 to the power of 64, too much for a 64-bit size. VMS
    // sizes are the blocks before the slash times 512, so 12/14 gives 6144, and a .DIR;1 ending
    // marks a folder and leaves the name. In Unix lines the group, or owner and group, may be
    // absent. The NetWare and Windows parsers also accept a Unix line and then fill the fields as
    // the Unix parser does.
    const LineCase cases[] = {
        {KT_FTP_SRV_UNIX, u"drwxr-xr-x 2 user group 4096 Mar 13 11:49 docs", true, u"docs", 0x0051,
         4096, u"Mar 13 11:49", u"drwxr-xr-x", u"user", u"group"},
        {KT_FTP_SRV_UNIX, u"-rw-r--r-- 1 user group 1234 Mar 13 2005 a.txt", true, u"a.txt", 0x0070,
         1234, u"Mar 13 2005", u"-rw-r--r--", u"user", u"group"},
        {KT_FTP_SRV_UNIX, u"lrwxrwxrwx 1 user group 11 Mar 13 2005 l -> /etc/x", true,
         u"l -> /etc/x", 0x0072, 11, u"Mar 13 2005", u"lrwxrwxrwx", u"user", u"group"},
        {KT_FTP_SRV_UNIX, u"-rw-r--r-- 1 user 1234 Mar 13 11:49 a.txt", true, u"a.txt", 0x0070,
         1234, u"Mar 13 11:49", u"-rw-r--r--", u"user", u""},
        {KT_FTP_SRV_UNIX, u"-rw-r--r-- 1 1234 Mar 13 11:49 a.txt", true, u"a.txt", 0x0070, 1234,
         u"Mar 13 11:49", u"-rw-r--r--", u"", u""},
        {KT_FTP_SRV_UNIX, u"-rw-r--r-- 1 u g 8589934592 Mar 13 23:59 big", true, u"big", 0x0070,
         8589934592LL, u"Mar 13 23:59", u"-rw-r--r--", u"u", u"g"},
        {KT_FTP_SRV_UNIX, u"-rw-r--r-- 1 u g 1 Mar 13 2999 y", true, u"y", 0x0070, 1,
         u"Mar 13 2999", u"-rw-r--r--", u"u", u"g"},
        {KT_FTP_SRV_UNIX, u"-rw-r--r-- 1 u g 1 Mar 13 25:00 x", false, u"", 0, 0, u"", u"", u"",
         u""},
        {KT_FTP_SRV_UNIX, u"-rw-r--r-- 1 u g 1 Mar 13 1899 x", false, u"", 0, 0, u"", u"", u"",
         u""},
        {KT_FTP_SRV_UNIX, u"-rw-r--r-- 1 u g 1 Mar 13 11:60 x", false, u"", 0, 0, u"", u"", u"",
         u""},
        {KT_FTP_SRV_UNIX, u"-rw-r--r-- 1 u g 99999999999999999999 Mar 13 2005 x", false, u"", 0, 0,
         u"", u"", u"", u""},
        {KT_FTP_SRV_UNIX, u"-rw-r--r-- 1 u g 1 Mar 13 2005", false, u"", 0, 0, u"", u"", u"", u""},
        {KT_FTP_SRV_UNIX, u"total 42", false, u"", 0, 0, u"", u"", u"", u""},
        {KT_FTP_SRV_GENERIC, u"drwxr-xr-x 2 user group 4096 Mar 13 11:49 docs", true, u"docs",
         0x0051, 4096, u"Mar 13 11:49", u"drwxr-xr-x", u"user", u"group"},
        {KT_FTP_SRV_NETWARE, u"d [RWCEAFMS] admin 512 Mar 13 11:49 public", true, u"public", 0x0041,
         512, u"Mar 13 11:49", u"d[RWCEAFMS]", u"admin", u""},
        {KT_FTP_SRV_NETWARE, u"- [R----F--] jrd 1234 Mar 13 2005 a b.txt", true, u"a b.txt", 0x0060,
         1234, u"Mar 13 2005", u"-[R----F--]", u"jrd", u""},
        {KT_FTP_SRV_NETWARE, u"-rw-r--r-- 1 user group 1234 Mar 13 2005 a.txt", true, u"a.txt",
         0x0070, 1234, u"Mar 13 2005", u"-rw-r--r--", u"user", u"group"},
        {KT_FTP_SRV_VM, u"PROFILE EXEC V 80 23 1 2006-03-13 11:49:08 -", true, u"PROFILE.EXEC",
         0x0048, 1840, u"2006-03-13 11:49:08", u"", u"", u""},
        {KT_FTP_SRV_VM, u"PROFILE EXEC V 80 23 1 2006-03-13 11:49:08", false, u"", 0, 0, u"", u"",
         u"", u""},
        {KT_FTP_SRV_VM, u"BIG FILE F 4611686018427387904 4 1 2006-03-13 11:49:08 -", false, u"", 0,
         0, u"", u"", u"", u""},
        {KT_FTP_SRV_VMS, u"FILE.TXT;1 2/3 13-MAR-2006 11:49:08 [G,O] (RWED,RWED,RE,)", true,
         u"FILE.TXT;1", 0x0048, 1024, u"13-MAR-2006 11:49:08", u"(RWED,RWED,RE,)", u"", u""},
        {KT_FTP_SRV_VMS, u"SUB.DIR;1 1 13-MAR-2006 11:49:08 [G,O] (RWE,RWE,RE,E)", true, u"SUB",
         0x0041, 512, u"13-MAR-2006 11:49:08", u"(RWE,RWE,RE,E)", u"", u""},
        {KT_FTP_SRV_WINNT, u"03-13-06  11:49AM  <DIR>  docs", true, u"docs", 0x0041, 0,
         u"03-13-06 11:49AM", u"", u"", u""},
        {KT_FTP_SRV_WINNT, u"03-13-06  11:49AM  1234 a.txt", true, u"a.txt", 0x0060, 1234,
         u"03-13-06 11:49AM", u"", u"", u""},
        {KT_FTP_SRV_WINNT, u"-rw-r--r-- 1 user group 1234 Mar 13 2005 a.txt", true, u"a.txt",
         0x0070, 1234, u"Mar 13 2005", u"-rw-r--r--", u"user", u"group"},
        {KT_FTP_SRV_WINNT, u"03-13-06  11:49AM  1234", false, u"", 0, 0, u"", u"", u"", u""},
        // Sizes with thousands separators, ISO and 24-hour dates, the junction folder word.
        {KT_FTP_SRV_WINNT, u"09-02-13  10:38AM      9,730 report.doc", true, u"report.doc", 0x0060,
         9730, u"09-02-13 10:38AM", u"", u"", u""},
        {KT_FTP_SRV_WINNT, u"09-02-13  10:38PM  1.234.567 disk image.iso", true, u"disk image.iso",
         0x0060, 1234567, u"09-02-13 10:38PM", u"", u"", u""},
        {KT_FTP_SRV_WINNT, u"2013-09-02  14:38       <DIR>          Projects", true, u"Projects",
         0x0041, 0, u"2013-09-02 14:38", u"", u"", u""},
        {KT_FTP_SRV_WINNT, u"2013-09-02  14:38              4096 notes.txt", true, u"notes.txt",
         0x0060, 4096, u"2013-09-02 14:38", u"", u"", u""},
        {KT_FTP_SRV_WINNT, u"09-02-2013  02:05am  <junction>  linked", true, u"linked", 0x0041, 0,
         u"09-02-2013 02:05am", u"", u"", u""},
        // The size column holds neither a size nor a folder word.
        {KT_FTP_SRV_WINNT, u"09-02-13  10:38AM  12a4 odd.txt", false, u"", 0, 0, u"", u"", u"",
         u""},
        {KT_FTP_SRV_WINNT, u"09-02-13  10:38AM  9,73 odd.txt", false, u"", 0, 0, u"", u"", u"",
         u""},
        {KT_FTP_SRV_WINNT, u"09-02-13  10:38AM  9,730.123 odd.txt", false, u"", 0, 0, u"", u"",
         u"", u""},
        {KT_FTP_SRV_WINNT, u"09-02-13  10:38AM  <FILE> odd.txt", false, u"", 0, 0, u"", u"", u"",
         u""},
        {KT_FTP_SRV_WINNT, u"09-02-13  10:38AM  -5 odd.txt", false, u"", 0, 0, u"", u"", u"", u""},
        // Dates and times that are none, and lines that are no entry at all.
        {KT_FTP_SRV_WINNT, u"13-02-13  10:38AM  100 x", false, u"", 0, 0, u"", u"", u"", u""},
        {KT_FTP_SRV_WINNT, u"02-30-13  10:38AM  100 x", false, u"", 0, 0, u"", u"", u"", u""},
        {KT_FTP_SRV_WINNT, u"09-02-13  24:10  100 x", false, u"", 0, 0, u"", u"", u"", u""},
        {KT_FTP_SRV_WINNT, u"09-02-13  10:61AM  100 x", false, u"", 0, 0, u"", u"", u"", u""},
        {KT_FTP_SRV_WINNT, u"09-02-13  10:38XM  100 x", false, u"", 0, 0, u"", u"", u"", u""},
        {KT_FTP_SRV_WINNT, u"09-02  10:38AM  100 x", false, u"", 0, 0, u"", u"", u"", u""},
        {KT_FTP_SRV_WINNT, u"02-SEP-13  10:38AM  100 x", false, u"", 0, 0, u"", u"", u"", u""},
        {KT_FTP_SRV_WINNT, u" Volume in drive C is DATA", false, u"", 0, 0, u"", u"", u"", u""},
        {KT_FTP_SRV_WINNT, u"      3 File(s)      12,288 bytes", false, u"", 0, 0, u"", u"", u"",
         u""},
        // NetWare pads the name column: the padding is no part of the name.
        {KT_FTP_SRV_NETWARE, u"d [RWCEAFMS] admin          512 Mar 13 11:49      public", true,
         u"public", 0x0041, 512, u"Mar 13 11:49", u"d[RWCEAFMS]", u"admin", u""},
        {KT_FTP_SRV_NETWARE, u"- [R----F--] jrd        1234 Mar 13  2005    Read Me.txt", true,
         u"Read Me.txt", 0x0060, 1234, u"Mar 13 2005", u"-[R----F--]", u"jrd", u""},
        {KT_FTP_SRV_NETWARE, u"d [RWCEAFMS] admin 512 Mar 13 11:49     ", false, u"", 0, 0, u"",
         u"", u"", u""},
        // VMS: the date and the time must have their shapes; hh:mm is enough.
        {KT_FTP_SRV_VMS, u"LOG.TXT;7  12/14  2-SEP-2013 14:38 [G,O] (RWED,RWED,RE,)", true,
         u"LOG.TXT;7", 0x0048, 6144, u"2-SEP-2013 14:38", u"(RWED,RWED,RE,)", u"", u""},
        {KT_FTP_SRV_VMS, u"LOG.TXT;7  12/14  2-SEP-2013 [G,O] (RWED,RWED,RE,)", false, u"", 0, 0,
         u"", u"", u"", u""},
        {KT_FTP_SRV_VMS, u"LOG.TXT;7  12  2-SEP-2013 [G,O] (RWED,RWED,RE,)", false, u"", 0, 0, u"",
         u"", u"", u""},
        {KT_FTP_SRV_VMS, u"LOG.TXT;7  12/14  2-SPT-2013 14:38 [G,O] (RWED,RWED,RE,)", false, u"", 0,
         0, u"", u"", u"", u""},
        {KT_FTP_SRV_VMS, u"LOG.TXT;7  12/14  2-SEP-2013 14h38 [G,O] (RWED,RWED,RE,)", false, u"", 0,
         0, u"", u"", u"", u""},
    };
    for (const LineCase& c : cases) {
        // A new server for each row, because a "." entry in one line would change how blanks
        // before later names are treated.
        auto srv = KT_FtpServer::create(c.type);
        KT_FtpListFields f;
        SCOPED_TRACE(ascii(c.line));
        // Stops the whole test at the first row with the wrong outcome, since the fields would
        // mean nothing.
        ASSERT_EQ(srv->parse(c.line, f), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(f.name, KT_String(c.name));
        EXPECT_EQ(f.flags, c.flags);
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(f.time, KT_String(c.time));
        EXPECT_EQ(f.accf, KT_String(c.accf));
        EXPECT_EQ(f.owner, KT_String(c.owner));
        EXPECT_EQ(f.group, KT_String(c.group));
    }
}

TEST(FtpServer, TypesAndTheirTraits) {
    struct Row {
        // `code` is what create() is asked for and `type` what the server reports; they differ
        // where the code is unknown.
        unsigned code;
        unsigned type;
        KT_STR_TM_CONV conv;
        bool list_opts;
        bool ack250;
    };
    // Both 0 and the unknown 99 give the generic server, so create() returns a usable object for
    // either. VM and VMS are the two without list options, and VM alone takes 250 as an
    // acknowledgement.
    const Row rows[] = {
        {0, KT_FTP_SRV_GENERIC, KT_STR_TM_UNIX, true, false},
        {KT_FTP_SRV_UNIX, KT_FTP_SRV_UNIX, KT_STR_TM_UNIX, true, false},
        {KT_FTP_SRV_NETWARE, KT_FTP_SRV_NETWARE, KT_STR_TM_UNIX, true, false},
        {KT_FTP_SRV_VM, KT_FTP_SRV_VM, KT_STR_TM_UNIX, false, true},
        {KT_FTP_SRV_VMS, KT_FTP_SRV_VMS, KT_STR_TM_VMS, false, false},
        {KT_FTP_SRV_WINNT, KT_FTP_SRV_WINNT, KT_STR_TM_WIN, true, false},
        {99, KT_FTP_SRV_GENERIC, KT_STR_TM_UNIX, true, false},
    };
    for (const Row& r : rows) {
        auto srv = KT_FtpServer::create(r.code);
        EXPECT_EQ(srv->type(), r.type) << r.code;
        EXPECT_EQ(srv->tm_conv(), r.conv) << r.code;
        EXPECT_EQ(srv->list_opts(), r.list_opts) << r.code;
        EXPECT_EQ(srv->is_ack(250), r.ack250) << r.code;
        // 226 must be refused for every row, also for VM, so that accepting 250 does not widen
        // into accepting other codes.
        EXPECT_FALSE(srv->is_ack(226)) << r.code;
    }
}

TEST(FtpServer, FirstDotEntryCalibratesNamePadding) {
    KT_FtpServerUnix srv;
    KT_FtpListFields f;
    // Three blanks stand before the dot. One is the separator, so the server learns that this
    // listing pads names with two more.
    ASSERT_TRUE(srv.parse(u"drwxr-xr-x 2 u g 4096 Mar 13 11:49   .", f));
    EXPECT_EQ(f.name, KT_String(u"."));
    // Four blanks: the separator and the two learned ones go, and the fourth belongs to the name.
    ASSERT_TRUE(srv.parse(u"-rw-r--r-- 1 u g 1 Mar 13 11:49    three", f));
    EXPECT_EQ(f.name, KT_String(u" three")) << "at most two leading blanks go";
    // Two blanks: the separator goes and the single one left is less than the learned two, so it
    // goes as well. The dot had no blanks behind it, so the two after b stay in the name.
    ASSERT_TRUE(srv.parse(u"-rw-r--r-- 1 u g 1 Mar 13 11:49  b  ", f));
    EXPECT_EQ(f.name, KT_String(u"b  ")) << "no trailing blank was counted";
}

TEST(FtpServer, WithoutDotEntryLeadingBlanksGo) {
    KT_FtpServerUnix srv;
    KT_FtpListFields f;
    // With no padding learned, all four blanks before the name go, while the one behind it stays.
    ASSERT_TRUE(srv.parse(u"-rw-r--r-- 1 u g 1 Mar 13 11:49    a ", f));
    EXPECT_EQ(f.name, KT_String(u"a "));
}

TEST(FtpServer, FieldsLongerThan255AreNoEntry) {
    KT_FtpServerUnix srv;
    KT_FtpListFields f;
    // An owner of 256 characters makes the whole line fail; the field is not cut to fit.
    const std::u16string owner(256, u'o');
    EXPECT_FALSE(srv.parse(u"-rw-r--r-- 1 " + owner + u" g 1 Mar 13 2005 a", f));
    const std::u16string name(255, u'n');
    // For the name the edge lies between 254 and 255: the full string is refused, and substr(1),
    // one character shorter, passes.
    EXPECT_FALSE(srv.parse(u"-rw-r--r-- 1 u g 1 Mar 13 2005 " + name, f));
    EXPECT_TRUE(srv.parse(u"-rw-r--r-- 1 u g 1 Mar 13 2005 " + name.substr(1), f));
    EXPECT_EQ(f.name.length(), 254u);
    // The two refused lines are counted, and the accepted one is not.
    EXPECT_EQ(srv.skipped(), 2u);
}

TEST(FtpServer, VmsPaths) {
    // One object serves all the conversions on purpose. path_from_srv() drops the device
    // DISK$USER: from the path but remembers it, and path_to_srv() puts it back, so a server path
    // must be read before one can be written.
    KT_FtpServerVMS vms;
    KT_String path(u"DISK$USER:[SMITH.DATA]");
    ASSERT_TRUE(vms.path_from_srv(path));
    EXPECT_EQ(path, KT_String(u"/SMITH/DATA"));
    KT_String file(u"/SMITH/DATA/FILE.TXT");
    // With true the last part is a file and goes behind the bracket; with false, as below, it
    // becomes the innermost folder inside the brackets.
    ASSERT_TRUE(vms.path_to_srv(file, true));
    EXPECT_EQ(file, KT_String(u"DISK$USER:[SMITH.DATA]FILE.TXT"));
    KT_String dir(u"/SMITH/DATA/FILE.TXT");
    ASSERT_TRUE(vms.path_to_srv(dir, false));
    EXPECT_EQ(dir, KT_String(u"DISK$USER:[SMITH.DATA.FILE.TXT]"));
    // These have no brackets, nothing between them, or the closing one first.
    for (const char16_t* bad : {u"DISK$USER:SMITH", u"DISK$USER:[]", u"]x["}) {
        KT_String p(bad);
        EXPECT_FALSE(vms.path_from_srv(p));
    }
    // The root has no part that could go between the brackets, so there is no VMS form for it.
    KT_String none(u"/");
    EXPECT_FALSE(vms.path_to_srv(none, true));
    // Unix paths need no conversion, so the call succeeds and leaves the text as it was.
    KT_FtpServerUnix unix_srv;
    KT_String same(u"/a/b");
    EXPECT_TRUE(unix_srv.path_to_srv(same, true));
    EXPECT_EQ(same, KT_String(u"/a/b"));
}

// Reads a whole listing with a fresh server. The server is declared before the reader that works
// on it, so it is destroyed after it, and the listing is returned by value to outlive both.
KT_FtpListing read(unsigned type, std::initializer_list<const char*> lines) {
    auto srv = KT_FtpServer::create(type);
    KT_FtpListReader reader(*srv);
    for (const char* l : lines) reader.line(l);
    return reader.finish();
}

TEST(FtpListReader, VmsNamesWrappedOntoTheirOwnLine) {
    const KT_FtpListing l =
        read(KT_FTP_SRV_VMS,
             {"Directory DISK$USER:[SMITH]", "", "A_VERY_LONG_FILE_NAME_THAT_WRAPS.TXT;1",
              "        2/3  13-MAR-2006 11:49:08  [G,O]  (RWED,RWED,RE,)",
              "SHORT.TXT;2 4/6 13-MAR-2006 11:49:08 [G,O] (RWED,RWED,RE,)", "",
              "Total of 2 files, 6/9 blocks."});
    ASSERT_EQ(l.entries.size(), 2u);
    EXPECT_EQ(l.entries[0].name(), KT_String(u"A_VERY_LONG_FILE_NAME_THAT_WRAPS.TXT;1"));
    EXPECT_EQ(l.entries[0].size(), 1024);
    EXPECT_EQ(l.entries[1].name(), KT_String(u"SHORT.TXT;2"));
    EXPECT_EQ(l.entries[1].size(), 2048);
    // Neither the two empty lines nor the line with the wrapped name count as unparsed.
    EXPECT_EQ(l.unparsed, 2u) << "the heading and the footer";
    EXPECT_TRUE(l.entries[0].time().valid());
}

TEST(FtpListReader, LinksSplitAndUnusableNamesDropped) {
    const KT_FtpListing l = read(
        KT_FTP_SRV_UNIX,
        {"total 5", "drwxr-xr-x 2 u g 4096 Mar 13 11:49 .", "drwxr-xr-x 2 u g 4096 Mar 13 11:49 ..",
         "lrwxrwxrwx 1 u g 6 Mar 13 2005 l -> /etc/x", "-rw-r--r-- 1 u g 1 Mar 13 2005 a/b",
         "-rw-r--r-- 1 u g 1 Mar 13 2005 ok.txt", "garbage line"});
    ASSERT_EQ(l.entries.size(), 2u);
    EXPECT_EQ(l.entries[0].name(), KT_String(u"l"));
    EXPECT_EQ(l.entries[0].lnk(), KT_String(u"/etc/x"));
    EXPECT_EQ(l.entries[0].flags(), 0x0072);
    EXPECT_EQ(l.entries[1].name(), KT_String(u"ok.txt"));
    EXPECT_EQ(l.entries[1].time().year(), 2005u);
    // "total 5" and "garbage line" both fail to parse; taking off the one recognised total leaves
    // a single unread line.
    EXPECT_EQ(l.unparsed, 2u);
    // The block count is no sign of a doubtful listing; the garbage line is.
    EXPECT_EQ(l.totals, 1u);
    EXPECT_EQ(l.unread(), 1u);
    // The dropped entries are ".", ".." and "a/b". They did parse, so they are not in `unparsed`,
    // and each leaves a warning in line order, which puts a/b at index 2.
    EXPECT_EQ(l.dropped, 3u);
    ASSERT_EQ(l.warnings.size(), 3u);
    EXPECT_EQ(l.warnings[2], KT_String(u"entry 'a/b' skipped: name holds '/'"));
}

TEST(FtpListReader, VmsEntryWithoutTimeIsCountedAndTheNextLineStillReads) {
    const KT_FtpListing l =
        read(KT_FTP_SRV_VMS, {"OLD.TXT;1  2/3  13-MAR-2006  [G,O]  (RWED,RWED,RE,)",
                              "NEW.TXT;2  4/6  14-MAR-2006 08:15:00  [G,O]  (RWED,RWED,RE,)"});
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.entries[0].name(), KT_String(u"NEW.TXT;2"));
    EXPECT_EQ(l.entries[0].size(), 2048);
    EXPECT_EQ(l.entries[0].time().day(), 14u);
    EXPECT_EQ(l.unparsed, 1u);
}

TEST(FtpListReader, DatesThatAreNoDayOfTheCalendarStayText) {
    // A day that does not exist does not cost the entry: it stays in the listing with the date as
    // text and an invalid time. February 29 is invalid in 2005 and valid in the leap year 2004.
    const KT_FtpListing l = read(KT_FTP_SRV_UNIX, {"-rw-r--r-- 1 u g 10 Nov 31 2005 nov31",
                                                   "-rw-r--r-- 1 u g 10 Feb 29 2005 feb29",
                                                   "-rw-r--r-- 1 u g 10 Feb 29 2004 leap"});
    ASSERT_EQ(l.entries.size(), 3u);
    EXPECT_EQ(l.entries[0].tm_text(), KT_String(u"Nov 31 2005"));
    EXPECT_FALSE(l.entries[0].time().valid()) << "not 1 December";
    EXPECT_FALSE(l.entries[1].time().valid());
    EXPECT_EQ(l.entries[2].time().month(), 2u);
    EXPECT_EQ(l.entries[2].time().day(), 29u);
}

TEST(FtpListReader, WindowsIsoDatesAndSeparatedSizes) {
    // The two date styles name the same minute, so one set of checks fits both entries: 09-02-13
    // is read month first with 13 as 2013, and 02:38PM is 14:38. Each line is judged by itself, so
    // the styles may mix in one listing.
    const KT_FtpListing l = read(KT_FTP_SRV_WINNT, {"2013-09-02  14:38             9,730 a.doc",
                                                    "garbage that is no entry at all",
                                                    "09-02-13  02:38PM       <DIR>          sub"});
    ASSERT_EQ(l.entries.size(), 2u);
    for (const KT_FileDataExt& e : l.entries) {
        SCOPED_TRACE(ascii(e.name().view()));
        EXPECT_EQ(e.time().year(), 2013u);
        EXPECT_EQ(e.time().month(), 9u);
        EXPECT_EQ(e.time().day(), 2u);
        EXPECT_EQ(e.time().hour(), 14u);
        EXPECT_EQ(e.time().minute(), 38u);
    }
    EXPECT_EQ(l.entries[0].size(), 9730);
    EXPECT_FALSE(l.entries[0].is_dir());
    EXPECT_TRUE(l.entries[1].is_dir());
    EXPECT_EQ(l.unparsed, 1u);
}

TEST(FtpListReader, EntriesTakenInBlocksAndTheCountsAtTheEnd) {
    auto srv = KT_FtpServer::create(KT_FTP_SRV_UNIX);
    KT_FtpListReader reader(*srv);
    reader.line("-rw-r--r-- 1 u g 1 Mar 13 2005 one");
    reader.line("nonsense");
    // take() hands over the entries gathered so far and leaves the reader empty but still usable,
    // which is why the second call returns nothing.
    const std::vector<KT_FileDataExt> first = reader.take();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].name(), KT_String(u"one"));
    EXPECT_TRUE(reader.take().empty());
    reader.line("-rw-r--r-- 1 u g 1 Mar 13 2005 two");
    const KT_FtpListing l = reader.finish();
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.entries[0].name(), KT_String(u"two"));
    // finish() returns only the entries not yet taken, but its counts cover the whole listing:
    // "nonsense" came before the first take() and is still included.
    EXPECT_EQ(l.unparsed, 1u);
}

TEST(FtpListReader, NulInANameIsDropped) {
    auto srv = KT_FtpServer::create(KT_FTP_SRV_UNIX);
    KT_FtpListReader reader(*srv);
    // The length is given because a view made from the bare literal would end at the NUL. The line
    // has 34 bytes: 31 up to the name, then a, NUL and b.
    reader.line(std::string_view("-rw-r--r-- 1 u g 1 Mar 13 2005 a\0b", 34));
    const KT_FtpListing l = reader.finish();
    EXPECT_TRUE(l.entries.empty());
    // The line parses, so it counts as dropped for its name and not as unparsed.
    EXPECT_EQ(l.dropped, 1u);
}

TEST(FtpListReader, Latin1NamesAreRead) {
    // E9 at the end of the line is no complete UTF-8 sequence, so it is read as the Latin-1
    // letter.
    const KT_FtpListing l = read(KT_FTP_SRV_UNIX, {"-rw-r--r-- 1 u g 1 Mar 13 2005 caf\xe9"});
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.entries[0].name(), KT_String(u"caf\u00e9"));
}

// A name goes back to the server as the bytes it was listed with: UTF-8 where the listing was
// UTF-8, the byte of each character where it was 8-bit text; a name never listed (a new one, an
// upload's) goes as UTF-8.
TEST(FtpListReader, NamesGoBackAsTheBytesTheyWereListedWith) {
    auto srv = KT_FtpServer::create(KT_FTP_SRV_UNIX);
    KT_FtpNames names;
    // The reader notes in `names` which names came as 8-bit text, and line_bytes() later looks
    // them up. The table must therefore be filled before a command line is converted.
    KT_FtpListReader reader(*srv, &names);
    // A hex escape swallows every hex digit after it, so a name changed here must not go on with a
    // digit or a letter from a to f directly behind one.
    reader.line("-rw-r--r-- 1 u g 1 Mar 13 2005 z\xc3\xbcrich access.log");
    reader.line("-rw-r--r-- 1 u g 1 Mar 13 2005 \xfc y.log");
    reader.line("drwxr-xr-x 2 u g 1 Mar 13 2005 gr\xfcn");
    const KT_FtpListing l = reader.finish();
    ASSERT_EQ(l.entries.size(), 3u);
    EXPECT_EQ(l.entries[0].name(), KT_String(u"z\u00fcrich access.log"));
    EXPECT_EQ(l.entries[1].name(), KT_String(u"\u00fc y.log"));
    EXPECT_EQ(l.entries[2].name(), KT_String(u"gr\u00fcn"));
    struct Case {
        const char16_t* line;
        std::string bytes;
    };
    const Case cases[] = {
        {.line = u"RETR z\u00fcrich access.log", .bytes = "RETR z\xc3\xbcrich access.log"},
        {.line = u"RETR \u00fc y.log", .bytes = "RETR \xfc y.log"},
        {.line = u"RETR /logs/gr\u00fcn/\u00fc y.log", .bytes = "RETR /logs/gr\xfcn/\xfc y.log"},
        {.line = u"CWD /gr\u00fcn/", .bytes = "CWD /gr\xfcn/"},
        {.line = u"SITE CHMOD 644 \u00fc y.log", .bytes = "SITE CHMOD 644 \xfc y.log"},
        {.line = u"STOR \u00fc y.log.new", .bytes = "STOR \xc3\xbc y.log.new"},
        {.line = u"STOR /gr\u00fcn/\u0441\u043e\u043a",
         .bytes = "STOR /gr\xfcn/\xd1\x81\xd0\xbe\xd0\xba"},
        {.line = u"RNTO x\u00fc y.log", .bytes = "RNTO x\xc3\xbc y.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(KT_String(c.line)));
        EXPECT_EQ(names.line_bytes(KT_String(c.line)), c.bytes);
    }
    // Without a listing in 8-bit text, everything goes as UTF-8.
    EXPECT_EQ(KT_FtpNames().line_bytes(KT_String(u"RETR \u00fc y.log")), "RETR \xc3\xbc y.log");
}

}  // namespace ftp_server_test
