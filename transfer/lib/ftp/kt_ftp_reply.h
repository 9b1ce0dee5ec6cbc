// The FTP reply parser: lines of the control connection, cut at CR or LF by the Telnet line layer,
// are joined into replies (RFC 959 section 4.2: "nnn-" opens a multi-line reply that the first
// line "nnn " of the same code closes) and the replies that carry data are read: the passive
// address of 227, the extended passive port of 229 (RFC 2428) and the path of 257.
//
// Lines are texts of bytes: valid UTF-8 is decoded, whether the server agreed to UTF-8 or not (it
// is this platform's file-name encoding); anything else is read as 8-bit text, Latin-1, one
// character per byte. Nothing here reads the locale.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_string.h"

// A line of bytes as text: UTF-8 when the bytes are valid UTF-8, otherwise Latin-1 (each byte one
// character); `eight_bit`, when given, tells which.
KT_API KT_String kt_ftp_line_text(std::string_view bytes, bool* eight_bit = nullptr);

// The reply status of a code: 0 pending (no reply yet), 1 positive (below 400), 2 negative.
enum KT_FTP_REPLY_STAT : std::uint8_t {
    KT_FTP_REPLY_PENDING = 0,
    KT_FTP_REPLY_POSITIVE = 1,
    KT_FTP_REPLY_NEGATIVE = 2,
};

struct KT_API KT_FtpReply {
    static constexpr std::uint32_t kMaxText = 4095;  // characters kept of a reply line

    unsigned code = 0;
    KT_String text;               // the closing line after its code, trimmed, at most kMaxText
    std::vector<KT_String> more;  // the lines before the closing one (FEAT lists, banners)

    KT_FTP_REPLY_STAT status() const {
        if (code == 0) return KT_FTP_REPLY_PENDING;
        return code < 400 ? KT_FTP_REPLY_POSITIVE : KT_FTP_REPLY_NEGATIVE;
    }
};

// What one line did to the reply being read.
enum class KT_FtpLine : std::uint8_t {
    kMore,   // the line belongs to a reply that is not complete yet
    kReply,  // the line closed a reply: reply() holds it
    kError,  // the input is no FTP reply (or a reply grew past the limits): error() tells why;
             // the reader starts afresh with the next line
};

class KT_API KT_FtpReplyReader {
public:
    static constexpr std::size_t kMaxLines = 1024;        // lines of one multi-line reply
    static constexpr std::size_t kMaxChars = 256 * 1024;  // characters of one multi-line reply

    // One line without its CR or LF. An empty line changes nothing.
    KT_FtpLine feed(std::string_view bytes);
    KT_FtpLine feed_text(const KT_String& line);
    const KT_FtpReply& reply() const { return reply_; }
    const KT_String& error() const { return error_; }
    // Drops a reply in progress.
    void reset();

private:
    KT_FtpLine fail(const KT_String& why);

    bool open_ = false;  // a multi-line reply is being read
    unsigned open_code_ = 0;
    std::size_t chars_ = 0;
    KT_FtpReply reply_;
    std::vector<KT_String> lines_;
    KT_String error_;
};

// The numbered start of a line: a three-digit code and the character after it (0 at the end).
// False when the line does not start with three digits.
[[nodiscard]] KT_API bool kt_ftp_reply_code(std::u16string_view line, unsigned& code,
                                            char16_t& sep);

// The data connection address of a 227 reply, "h1,h2,h3,h4,p1,p2" inside parentheses or, without
// them, from the first digit of the text. Every number must lie within 0 to 255 and the port must
// not be 0; false otherwise.
struct KT_API KT_FtpPasvAddr {
    KT_String host;         // "h1.h2.h3.h4"
    std::uint32_t ip4 = 0;  // the same, h1 in the high byte
    std::uint16_t port = 0;
};
[[nodiscard]] KT_API bool kt_ftp_pasv_addr(const KT_String& text, KT_FtpPasvAddr& out);

// The port of a 229 reply, "(|||port|)" or else the last run of digits; 1 to 65535, false
// otherwise.
[[nodiscard]] KT_API bool kt_ftp_epsv_port(const KT_String& text, std::uint16_t& port);

// The path of a 257 reply: the text between the first double quote and its closing one, a doubled
// quote inside standing for one quote (RFC 959, appendix II); without double quotes, the text
// between the first two apostrophes. Trimmed at both ends; false when no quoted path is there.
[[nodiscard]] KT_API bool kt_ftp_pwd_path(const KT_String& text, KT_String& path);
