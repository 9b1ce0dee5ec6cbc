/*
 * Joins control connection lines into replies and reads the address, port or path out of a reply's
 * text. feed() decodes a line and passes it to feed_text(), which collects lines while a
 * multi-line reply is open and fills reply_ when the closing line arrives. The kt_ftp_* readers
 * keep no state and write their results only on success, so a caller's earlier value survives a
 * refused text.
 */
#include "ftp/kt_ftp_reply.h"

#include <string>

#include "core/kt_utf8.h"
#include "ftp/kt_ftp_chars.h"

namespace {

bool is_space(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}
using KT_FtpChars::is_digit;
using KT_FtpChars::trim;

KT_String cut(std::u16string_view s) {
    if (s.size() > KT_FtpReply::kMaxText) s = s.substr(0, KT_FtpReply::kMaxText);
    return KT_String(s);
}

// Reads an unsigned decimal number at `at`, moving past it; false without a digit or when the
// value passes `max`.
bool read_num(std::u16string_view s, std::size_t& at, unsigned max, unsigned& value) {
    const std::size_t start = at;
    unsigned long v = 0;
    while (at < s.size() && is_digit(s[at])) {
        v = v * 10 + static_cast<unsigned>(s[at] - u'0');
        // Stopping at the first value past max also keeps v small, so a long run of digits cannot
        // overflow it.
        if (v > max) return false;
        ++at;
    }
    value = static_cast<unsigned>(v);
    return at > start;
}

// "h1,h2,h3,h4,p1,p2" from `at`, each number 0 to 255; the text after the last number is not
// looked at.
bool read_six(std::u16string_view s, std::size_t at, unsigned (&n)[6]) {
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            if (at >= s.size() || s[at] != u',') return false;
            ++at;
        }
        if (!read_num(s, at, 255, n[i])) return false;
    }
    return true;
}

}  // namespace

KT_String kt_ftp_line_text(std::string_view bytes, bool* eight_bit) {
    std::u16string out;
    const bool utf8 =
        kt_utf8_decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out);
    if (eight_bit) *eight_bit = !utf8;
    if (utf8) return KT_String(std::u16string_view(out));
    // One invalid byte turns the whole line into 8-bit text, so what the decoder may have written
    // is dropped and every byte is read afresh.
    out.clear();
    out.reserve(bytes.size());
    // Without the step through unsigned char, a signed char such as 0xE9 would widen to 0xFFE9
    // instead of 0x00E9.
    for (char c : bytes) out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return KT_String(std::u16string_view(out));
}

bool kt_ftp_reply_code(std::u16string_view line, unsigned& code, char16_t& sep) {
    if (line.size() < 3 || !is_digit(line[0]) || !is_digit(line[1]) || !is_digit(line[2]))
        return false;
    code = static_cast<unsigned>((line[0] - u'0') * 100 + (line[1] - u'0') * 10 + (line[2] - u'0'));
    sep = line.size() > 3 ? line[3] : u'\0';
    return true;
}

void KT_FtpReplyReader::reset() {
    open_ = false;
    open_code_ = 0;
    chars_ = 0;
    lines_.clear();
}

// reset() clears the open reply, so a message that needs open_code_ must be built before the call,
// as the callers do.
KT_FtpLine KT_FtpReplyReader::fail(const KT_String& why) {
    reset();
    error_ = why;
    return KT_FtpLine::kError;
}

KT_FtpLine KT_FtpReplyReader::feed(std::string_view bytes) {
    return feed_text(kt_ftp_line_text(bytes));
}

KT_FtpLine KT_FtpReplyReader::feed_text(const KT_String& text) {
    const std::u16string_view line = text.view();
    if (line.empty()) return KT_FtpLine::kMore;
    unsigned code = 0;
    char16_t sep = 0;
    const bool numbered = kt_ftp_reply_code(line, code, sep);
    // Inside an open reply a line such as "226 x" closes it only if the reply was opened with 226;
    // with another code it is kept as text. A bare "226" has no blank after it and closes nothing.
    const bool closes = numbered && is_space(sep) && (!open_ || code == open_code_);
    if (!closes) {
        if (!open_) {
            if (!numbered) return fail(KT_String(u"not an FTP reply: ") + cut(line));
            if (sep != u'-') return fail(KT_String(u"reply code without text: ") + cut(line));
            open_ = true;
            open_code_ = code;
        }
        // The opening line counts towards both limits, the closing line towards neither. chars_
        // adds the full length of a line, although only its first kMaxText characters are stored.
        if (lines_.size() >= kMaxLines || chars_ + line.size() > kMaxChars)
            return fail(KT_String::format_impl(u"reply %u did not end within %u lines", open_code_,
                                               static_cast<unsigned>(kMaxLines)));
        chars_ += line.size();
        lines_.push_back(cut(line));
        return KT_FtpLine::kMore;
    }
    if (code < 100 || code > 599)
        return fail(KT_String::format_impl(u"reply code %u out of range", code));
    reply_.code = code;
    // A closing line has a blank at index 3, so it holds at least four characters and substr(4)
    // stays in range; for "200 " the text is empty.
    reply_.text = cut(trim(line.substr(4)));
    // The lines must be moved out before reset(), which empties lines_.
    reply_.more = std::move(lines_);
    reset();
    return KT_FtpLine::kReply;
}

bool kt_ftp_pasv_addr(const KT_String& text, KT_FtpPasvAddr& out) {
    const std::u16string_view s = text.view();
    unsigned n[6] = {};
    const std::size_t open = s.find(u'(');
    bool ok = open != std::u16string_view::npos && read_six(s, open + 1, n);
    if (!ok) {
        const std::size_t first = s.find_first_of(u"0123456789");
        ok = first != std::u16string_view::npos && read_six(s, first, n);
    }
    // The numbers 195 and 80 give 195 * 256 + 80 = 50000. With each number capped at 255 the
    // result is at most 65535 and fits the port type.
    const unsigned port = n[4] * 256 + n[5];
    if (!ok || port == 0) return false;
    out.host = KT_String::format_impl(u"%u.%u.%u.%u", n[0], n[1], n[2], n[3]);
    // The address 10,0,0,5 becomes 0x0A000005.
    out.ip4 = (n[0] << 24) | (n[1] << 16) | (n[2] << 8) | n[3];
    out.port = static_cast<std::uint16_t>(port);
    return true;
}

bool kt_ftp_epsv_port(const KT_String& text, std::uint16_t& port) {
    const std::u16string_view s = text.view();
    unsigned value = 0;
    const std::size_t open = s.find(u"(|||");
    std::size_t at = open == std::u16string_view::npos ? 0 : open + 4;
    bool ok = open != std::u16string_view::npos && read_num(s, at, 65535, value) && at < s.size() &&
              s[at] == u'|';
    if (!ok) {
        // For text such as "port 50000 ok" the search goes to the last digit and walks back to the
        // start of its run. read_num moved at during the first try, so it is set anew.
        const std::size_t last = s.find_last_of(u"0123456789");
        if (last == std::u16string_view::npos) return false;
        std::size_t first = last;
        while (first > 0 && is_digit(s[first - 1])) --first;
        at = first;
        ok = read_num(s, at, 65535, value);
    }
    if (!ok || value == 0) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

bool kt_ftp_pwd_path(const KT_String& text, KT_String& path) {
    const std::u16string_view s = text.view();
    const std::size_t open = s.find(u'"');
    if (open != std::u16string_view::npos) {
        std::u16string p;
        for (std::size_t i = open + 1; i < s.size(); ++i) {
            if (s[i] != u'"') {
                p += s[i];
            } else if (i + 1 < s.size() && s[i + 1] == u'"') {
                p += u'"';
                ++i;
            } else {
                path = KT_String(trim(p));
                return true;
            }
        }
    }
    // Reached also when a double quote was opened but never closed.
    const std::size_t a = s.find(u'\'');
    const std::size_t b = a == std::u16string_view::npos ? a : s.find(u'\'', a + 1);
    if (b == std::u16string_view::npos) return false;
    path = KT_String(trim(s.substr(a + 1, b - a - 1)));
    return true;
}
