/*
 * Renders the elements of a request header and joins them into the block that is sent, and
 * converts text between UTF-16, UTF-8 bytes and percent escapes. `add` renders each line once,
 * checks it and files it by sort class; `as_str` later only joins the finished lines. The list of
 * elements and the list of lines must therefore keep the same length and order. Log lines are made
 * separately from the elements, so that secret values are masked there and not in the block.
 */
#include "net/kt_http_hdr.h"

#include <algorithm>
#include <iterator>

#include "core/kt_utf8.h"

std::string KT_HttpHdrMethod::as_str() const {
    std::string line;
    line.reserve(method_.size() + target_.size() + 24);
    line += method_;
    if (!target_.empty()) {
        line += ' ';
        line += target_;
    }
    if (ver_.valid()) {
        line += " HTTP/";
        line += std::to_string(ver_.major());
        line += '.';
        line += std::to_string(ver_.minor());
    }
    return line;
}

std::string KT_HttpHdrField::as_str() const {
    std::string line;
    line.reserve(name_.size() + 2 + value_.size());
    line += name_;
    line += ": ";
    line += value_;
    return line;
}

std::string KT_HttpHdrField::log_str() const {
    return secret_ ? name_ + ": " + kt_http_mask(value_) : as_str();
}

std::string KT_HttpHdrRange::as_str() const {
    std::string line = "Range: bytes=" + std::to_string(first_) + "-";
    // First 500 and last 999 give "bytes=500-999"; 500 and 0 give "bytes=500-".
    if (last_ != 0) line += std::to_string(last_);
    return line;
}

bool KT_HttpActConnect::build_hdr(KT_HttpVer ver, KT_HttpHdr& hdr, const std::string& dst) {
    // The request line holds the same `dst` as the Host line, so a bad target already fails here
    // and leaves `hdr` unchanged.
    if (!hdr.add(std::make_unique<KT_HttpHdrMethod>("CONNECT", dst, ver))) return false;
    if (ver >= KT_HttpVer(1, 1) && !hdr.add(std::make_unique<KT_HttpHdrHost>(dst))) return false;
    return true;
}

std::string kt_http_mask(const std::string& value) {
    const std::size_t blank = value.find(' ');
    static const char* const schemes[] = {"Basic", "Digest", "NTLM", "Negotiate", "Bearer"};
    // Only a known scheme word, in this exact case, stays readable. The first word of a cookie
    // such as "a=b; c=d" is no scheme, so all of it is masked.
    if (blank != std::string::npos) {
        const std::string word = value.substr(0, blank);
        for (const char* s : schemes) {
            if (word == s) return word + " ******";
        }
    }
    return "******";
}

bool KT_HttpHdr::add(std::unique_ptr<KT_HttpHdrElem> elem) {
    if (!elem) return false;
    std::string line = elem->as_str();
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
    // The check comes before either list is touched.
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return false;
    // Finds the first element of a larger class: with classes 1, 4, 4 a new 2 goes to index 1 and
    // a new 4 to the end.
    const auto at = std::upper_bound(
        list_.begin(), list_.end(), elem->srt(),
        [](KT_HTTP_HDR_SRT s, const std::unique_ptr<KT_HttpHdrElem>& e) { return s < e->srt(); });
    // The line goes in first because the index is computed from `at`, which the insertion into
    // `list_` invalidates.
    lines_.insert(lines_.begin() + (at - list_.begin()), std::move(line));
    list_.insert(at, std::move(elem));
    return true;
}

std::string KT_HttpHdr::as_str(std::vector<std::string>* log) const {
    std::size_t size = 2;
    for (const std::string& line : lines_) size += line.size() + 2;
    std::string block;
    block.reserve(size);
    // `log` receives one entry per element, without line ends and without the closing empty line.
    for (std::size_t i = 0; i < list_.size(); ++i) {
        block += lines_[i];
        block += "\r\n";
        if (log) log->push_back(list_[i]->log_str());
    }
    block += "\r\n";
    return block;
}

std::string kt_http_utf8(const KT_String& text) {
    return kt_utf8_from_utf16(text.data(), text.length());
}

KT_String kt_http_text(const std::string& bytes) {
    // Short ASCII text, the common case (a listing's names, dates and tags), goes into the string
    // directly; it reads the same either way.
    char16_t units[128];
    // A NUL, a byte from 0x80 up or a longer text leaves the short way, and the whole input is
    // then decoded anew below.
    if (!bytes.empty() && bytes.size() <= std::size(units)) {
        std::size_t i = 0;
        for (; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c == 0 || c >= 0x80) break;
            units[i] = c;
        }
        if (i == bytes.size()) return KT_String(units, static_cast<std::uint32_t>(i));
    }
    std::u16string out;
    if (kt_utf8_decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out))
        return KT_String(std::u16string_view(out));
    // Drops whatever the failed decoding may have left. Each byte then becomes the code unit of
    // the same value; the cast through unsigned char keeps 0xE9 from turning into 0xFFE9 where
    // char is signed.
    out.clear();
    for (char ch : bytes) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(ch)));
    return KT_String(std::u16string_view(out));
}

std::string kt_http_encode_path(const KT_String& path, bool keep_escapes) {
    static const char hex[] = "0123456789ABCDEF";
    const std::string bytes = kt_http_utf8(path);
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') ||
                          std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) !=
                              std::string_view::npos;
        // Only the "%" is decided here; its two digits pass as ordinary characters in the next
        // rounds. "a%2Fb" stays as it is with `keep_escapes` and becomes "a%252Fb" without, while
        // the lone "%" of "50%" always becomes "%25".
        const bool escape = keep_escapes && c == '%' && i + 2 < bytes.size() &&
                            kt_hex_value(static_cast<char16_t>(bytes[i + 1])) >= 0 &&
                            kt_hex_value(static_cast<char16_t>(bytes[i + 2])) >= 0;
        if (keep || escape) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // High half first: "?" is 0x3F, so 3 and 15 give "%3F".
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string kt_http_percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The length test comes first, so a "%" with fewer than two characters after it is never
        // read past the end; `hi` of 0 or more also proves that the second digit exists.
        const int hi =
            i + 2 < text.size() && text[i] == '%'
                ? kt_hex_value(static_cast<char16_t>(static_cast<unsigned char>(text[i + 1])))
                : -1;
        const int lo =
            hi >= 0 ? kt_hex_value(static_cast<char16_t>(static_cast<unsigned char>(text[i + 2])))
                    : -1;
        // For "%4G" only the "%" is copied, and "4G" follows in the next rounds.
        if (lo < 0) {
            out.push_back(text[i]);
            continue;
        }
        // "%41" gives 4 * 16 + 1 = 65, "A". Results are not decoded again, so "%2541" ends as
        // "%41".
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}
