// The FTP reply parser: replies joined from their lines, the data of 227, 229 and 257 replies,
// and hostile input that must end in an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ftp/kt_ftp_reply.h"

namespace ftp_reply_test {

// Feeds reply lines to KT_FtpReplyReader one at a time and checks what feed() answers: more lines
// wanted, a finished reply to read from reply(), or a failure described by error(). The functions
// that pull an address, a port or a path out of a reply text are tested apart from the reader,
// directly on UTF-16 texts. Where a table drives a test, the outcome is asserted first and the
// values are compared only for cases that succeed. The conversion to ASCII serves those
// comparisons and the failure messages.
std::string printable(const KT_String& s) {
    std::string out;
    for (char16_t c : s.view()) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += "\\u" + std::to_string(static_cast<unsigned>(c));
        }
    }
    return out;
}

// For a row whose last line leaves the reply open only `last` is compared; the remaining fields
// are fillers there.
struct ReplyCase {
    std::vector<std::string> lines;
    KT_FtpLine last;  // what the last line does
    unsigned code;
    const char* text;
    std::size_t more;  // lines before the closing one
    KT_FTP_REPLY_STAT status;
};

TEST(FtpReply, LinesMakeReplies) {
    // Code and text come from the closing line, so 220-Welcome followed by 220 Ready gives "Ready"
    // with one earlier line. Blanks at the end of the text go, and a tab after the code separates
    // as well as a blank. Both lines of the 150 row have a dash after the code, so nothing closes
    // that reply.
    const ReplyCase cases[] = {
        {{"220-Welcome", "220 Ready"}, KT_FtpLine::kReply, 220, "Ready", 1, KT_FTP_REPLY_POSITIVE},
        {{"230 Logged in.  "}, KT_FtpLine::kReply, 230, "Logged in.", 0, KT_FTP_REPLY_POSITIVE},
        {{"211-Features:", " MDTM", " SIZE", "211 End"},
         KT_FtpLine::kReply,
         211,
         "End",
         3,
         KT_FTP_REPLY_POSITIVE},
        // RFC 959: inside a multi-line reply a line of another code does not close it.
        {{"250-first", "200 inner", "250 last"},
         KT_FtpLine::kReply,
         250,
         "last",
         2,
         KT_FTP_REPLY_POSITIVE},
        {{"421 Service not available, closing control connection."},
         KT_FtpLine::kReply,
         421,
         "Service not available, closing control connection.",
         0,
         KT_FTP_REPLY_NEGATIVE},
        {{"530\tLogin incorrect."},
         KT_FtpLine::kReply,
         530,
         "Login incorrect.",
         0,
         KT_FTP_REPLY_NEGATIVE},
        {{"150-a", "150-b"}, KT_FtpLine::kMore, 0, "", 0, KT_FTP_REPLY_PENDING},
    };
    for (const ReplyCase& c : cases) {
        KT_FtpReplyReader r;
        KT_FtpLine got = KT_FtpLine::kMore;
        // Only the answer to the last line is kept, so the answers in the middle of a reply are
        // not compared.
        for (const std::string& l : c.lines) got = r.feed(l);
        SCOPED_TRACE(c.lines.front());
        ASSERT_EQ(got, c.last) << printable(r.error());
        if (got != KT_FtpLine::kReply) continue;
        EXPECT_EQ(r.reply().code, c.code);
        EXPECT_EQ(printable(r.reply().text), c.text);
        EXPECT_EQ(r.reply().more.size(), c.more);
        EXPECT_EQ(r.reply().status(), c.status);
    }
}

TEST(FtpReply, LinesThatAreNoReplyAreErrors) {
    // 226 lacks a separator after the code, 22 and 2x0 are not three digits, and 099 and 600 test
    // the code range from below and above.
    for (const char* line : {"226", "hello", "22 short", "2x0 bad", "099 too low", "600 too high",
                             "-220 dash first"}) {
        KT_FtpReplyReader r;
        EXPECT_EQ(r.feed(line), KT_FtpLine::kError) << line;
        EXPECT_FALSE(r.error().empty());
        // The reader starts afresh after an error.
        EXPECT_EQ(r.feed("200 ok"), KT_FtpLine::kReply) << line;
    }
}

TEST(FtpReply, AReplyThatNeverEndsIsAnError) {
    KT_FtpReplyReader r;
    ASSERT_EQ(r.feed("220-start"), KT_FtpLine::kMore);
    KT_FtpLine got = KT_FtpLine::kMore;
    std::size_t n = 0;
    // The factor of ten only keeps the test from running forever should the reader never give up.
    while (got == KT_FtpLine::kMore && n < 10 * KT_FtpReplyReader::kMaxLines) {
        got = r.feed("220-and more");
        ++n;
    }
    EXPECT_EQ(got, KT_FtpLine::kError);
    // The opening line is not in n, so the error may come as late as line kMaxLines + 1 of the
    // reply.
    EXPECT_LE(n, KT_FtpReplyReader::kMaxLines);
    // Long lines reach the character limit sooner.
    KT_FtpReplyReader big;
    const std::string line = "220-" + std::string(100000, 'x');
    got = KT_FtpLine::kMore;
    // n also counts the feed that fails. A line has 100004 characters, so the reader must refuse
    // by the fourth, at 400016 characters.
    for (n = 0; got == KT_FtpLine::kMore && n < 10; ++n) got = big.feed(line);
    EXPECT_EQ(got, KT_FtpLine::kError);
    EXPECT_LE(n, 4u);
}

TEST(FtpReply, TextIsCutTo4095Characters) {
    KT_FtpReplyReader r;
    // Too long a text is no error: the reply still completes and only its tail is lost.
    ASSERT_EQ(r.feed("200 " + std::string(10000, 'a')), KT_FtpLine::kReply);
    EXPECT_EQ(r.reply().text.length(), KT_FtpReply::kMaxText);
}

// UTF-8 is read as UTF-8 whether the server agreed to it or not; other bytes as Latin-1.
TEST(FtpReply, BytesThatAreNotUtf8ReadAsLatin1) {
    struct Case {
        const char* bytes;
        const char16_t* text;
        bool eight_bit;
    };
    // One byte that does not fit UTF-8 turns the whole line into Latin-1. In the third row the
    // valid pair C3 BC therefore becomes two characters because a lone FC follows later.
    const Case cases[] = {
        {.bytes = "caf\xc3\xa9", .text = u"caf\u00e9", .eight_bit = false},
        {.bytes = "caf\xe9", .text = u"caf\u00e9", .eight_bit = true},
        {.bytes = "z\xc3\xbcrich \xfc", .text = u"z\u00c3\u00bcrich \u00fc", .eight_bit = true},
        {.bytes = "plain", .text = u"plain", .eight_bit = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Starts as the opposite of the expected value, so a function that never sets the flag
        // fails.
        bool eight_bit = !c.eight_bit;
        EXPECT_EQ(kt_ftp_line_text(c.bytes, &eight_bit), KT_String(c.text));
        EXPECT_EQ(eight_bit, c.eight_bit);
        // The same bytes behind a reply code must decode alike inside the reader.
        KT_FtpReplyReader r;
        ASSERT_EQ(r.feed(std::string("200 ") + c.bytes), KT_FtpLine::kReply);
        EXPECT_EQ(r.reply().text, KT_String(c.text));
    }
}

TEST(FtpReply, PassiveAddress) {
    struct Case {
        const char16_t* text;
        bool ok;
        const char16_t* host;
        unsigned port;
        std::uint32_t ip4 = 0;
    };
    // The last two numbers are the high and low byte of the port: 19 * 256 + 137 = 5001.
    // Parentheses are optional. Refused are a number above 255, one too long for an integer, five
    // numbers instead of six, port 0 and empty fields.
    const Case cases[] = {
        {u"Entering Passive Mode (192,168,1,2,19,137)", true, u"192.168.1.2", 5001, 0xC0A80102u},
        {u"=192,168,1,2,19,137", true, u"192.168.1.2", 5001, 0xC0A80102u},
        {u"Entering Passive Mode 10,0,0,1,4,0.", true, u"10.0.0.1", 1024, 0x0A000001u},
        {u"Entering Passive Mode (255,0,127,1,255,255)", true, u"255.0.127.1", 65535, 0xFF007F01u},
        {u"Entering Passive Mode (192,168,1,256,19,137)", false, u"", 0, 0},
        {u"Entering Passive Mode (192,168,1,2,19,99999999999999999999)", false, u"", 0, 0},
        {u"Entering Passive Mode (1,2,3,4,5)", false, u"", 0, 0},
        {u"Entering Passive Mode (1,2,3,4,0,0)", false, u"", 0, 0},
        {u"Entering Passive Mode", false, u"", 0, 0},
        {u"(,,,,,)", false, u"", 0, 0},
    };
    for (const Case& c : cases) {
        KT_FtpPasvAddr a;
        SCOPED_TRACE(printable(c.text));
        ASSERT_EQ(kt_ftp_pasv_addr(c.text, a), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(a.host, KT_String(c.host));
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.ip4, c.ip4) << "the numbers the address is made from, first in the high byte";
    }
}

TEST(FtpReply, ExtendedPassivePort) {
    struct Case {
        const char16_t* text;
        bool ok;
        unsigned port;
    };
    // The port may stand between bars, alone or after a word. 0 is refused, and so is 70000, which
    // does not fit the 16 bits of the result.
    const Case cases[] = {
        {u"Entering Extended Passive Mode (|||6446|)", true, 6446},
        {u"6446", true, 6446},
        {u"Entering Extended Passive Mode (port 6446).", true, 6446},
        {u"Entering Extended Passive Mode (|||70000|)", false, 0},
        {u"Entering Extended Passive Mode (|||0|)", false, 0},
        {u"Entering Extended Passive Mode (|||x|)", false, 0},
        {u"junk", false, 0},
        {u"", false, 0},
    };
    for (const Case& c : cases) {
        std::uint16_t port = 0;
        SCOPED_TRACE(printable(c.text));
        ASSERT_EQ(kt_ftp_epsv_port(c.text, port), c.ok);
        if (c.ok) {
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST(FtpReply, PwdPath) {
    struct Case {
        const char16_t* text;
        bool ok;
        const char16_t* path;
    };
    // A doubled quote inside the quotes stands for one quote, so four in a row are an opening
    // quote, one literal quote and a closing quote. Blanks just inside the quotes are trimmed, and
    // single quotes work as well.
    const Case cases[] = {
        {u"\"/home/a\" is the current directory", true, u"/home/a"},
        {u"'/x y' is current", true, u"/x y"},
        {u"\"/a \"\"quoted\"\" b\" created", true, u"/a \"quoted\" b"},
        {u"\" /padded \"", true, u"/padded"},
        {u"\"\"\"\" is a quote", true, u"\""},
        {u"no quotes here", false, u""},
        {u"\"unterminated", false, u""},
    };
    for (const Case& c : cases) {
        KT_String path;
        SCOPED_TRACE(printable(c.text));
        ASSERT_EQ(kt_ftp_pwd_path(c.text, path), c.ok);
        if (c.ok) {
            EXPECT_EQ(path, KT_String(c.path));
        }
    }
}

}  // namespace ftp_reply_test
