/*
 * Takes URI texts apart, puts them together and compares them, one UTF-16 unit at a time.
 * split_uri cuts the raw text at its separators and decodes pieces only afterwards, so an escaped
 * separator does not act as one. cmp_uri builds on it: it splits both addresses, fills in the
 * default scheme, has conv_prot supply the plain scheme and default port, and compares the
 * results. The page suffix list is the one piece of shared state; it is replaced and copied under
 * its mutex.
 */
#include "core/kt_uri.h"

#include <cwctype>
#include <mutex>
#include <string>

#include "core/kt_file.h"

namespace {

// "/" is in neither set, so a path keeps its structure when encoded. "%" is in this one, so text
// that is already encoded changes again: "a%20b" becomes "a%2520b".
constexpr std::u16string_view kUnsafe = u" \"<>#%{}|\\^~[]`";
constexpr std::u16string_view kReserved = u"$&+,:;=?@";

// Guards the list below. The reference that exts_html returns may be used only while this is held.
std::mutex g_exts_lock;
KT_String& exts_html() {
    static KT_String list;
    return list;
}

struct SchemeRow {
    const char16_t* scheme;
    std::uint16_t port;
    const char16_t* plain;
};

// Two schemes can share a plain name, and then only the port tells them apart: HTTP with 80 or
// with 443.
constexpr SchemeRow kSchemes[] = {
    {.scheme = u"HTTP", .port = 80, .plain = u"HTTP"},
    {.scheme = u"HTTPS", .port = 443, .plain = u"HTTP"},
    {.scheme = u"FTP", .port = 21, .plain = u"FTP"},
    {.scheme = u"FTPS", .port = 990, .plain = u"FTP"},
    {.scheme = u"SFTP", .port = 22, .plain = u"SFTP"},
};

void append_escape(std::u16string& out, unsigned byte) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    out.push_back(u'%');
    out.push_back(digits[(byte >> 4) & 0xF]);
    out.push_back(digits[byte & 0xF]);
}

// The byte of "%XX" at `at` (the position of "%"), or -1.
int escaped_byte(std::u16string_view text, std::size_t at) {
    // An escape needs two more characters after "%", so "%4" at the end of the text gives -1.
    // "%C3" gives 12 * 16 + 3 = 195.
    if (at + 2 >= text.size() || text[at] != u'%') return -1;
    const int hi = kt_hex_value(text[at + 1]);
    const int lo = kt_hex_value(text[at + 2]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

KT_String decode_part(const KT_String& part, bool plus_is_blank) {
    return KT_UriMan::url_decode(part, plus_is_blank);
}

}  // namespace

bool KT_UriMan::init(const KT_String& file_name) {
    const KT_String text = KT_File::load_str(file_name);
    set_exts_html(text);
    return !text.empty();
}

void KT_UriMan::set_exts_html(const KT_String& list) {
    std::lock_guard guard(g_exts_lock);
    exts_html() = list;
}

void KT_UriMan::conv_prot(KT_String& scheme, std::uint16_t& port) {
    for (const SchemeRow& row : kSchemes) {
        if (scheme.compare(KT_String(row.scheme), false) != 0) continue;
        scheme = row.plain;
        port = row.port;
        return;
    }
}

KT_String KT_UriMan::url_encode(const KT_String& text) {
    std::u16string out;
    out.reserve(text.length());
    for (const char16_t c : text.view()) {
        if (kUnsafe.find(c) != std::u16string_view::npos ||
            kReserved.find(c) != std::u16string_view::npos) {
            // Both sets hold only ASCII characters, so one byte is enough: a blank becomes "%20".
            append_escape(out, c);
        } else if (c < 0x80) {
            out.push_back(c);
        } else if (c < 0x800) {
            append_escape(out, 0xC0u | (c >> 6));
            append_escape(out, 0x80u | (c & 0x3Fu));
        } else {
            // The unit 0x20AC becomes "%E2%82%AC". The halves of a surrogate pair come here one by
            // one and give three bytes each; url_decode turns them back into the same two units.
            append_escape(out, 0xE0u | (c >> 12));
            append_escape(out, 0x80u | ((c >> 6) & 0x3Fu));
            append_escape(out, 0x80u | (c & 0x3Fu));
        }
    }
    return KT_String(std::u16string_view(out));
}

KT_String KT_UriMan::url_decode(const KT_String& input, bool plus_is_blank) {
    const std::u16string_view text = input.view();
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c != u'%') {
            out.push_back(c == u'+' && plus_is_blank ? u' ' : c);
            ++i;
            continue;
        }
        const int first = escaped_byte(text, i);
        if (first < 0) {
            // Only the "%" is copied and the scan goes on right behind it, so "%zz" comes out
            // unchanged and "%%41" gives "%A".
            out.push_back(u'%');
            ++i;
            continue;
        }
        if (first < 0x80) {
            out.push_back(static_cast<char16_t>(first));
            i += 3;
            continue;
        }
        // A UTF-8 sequence: its length is the number of leading 1 bits.
        unsigned n = 0;
        while (n < 8 && (first & (0x80 >> n))) ++n;
        // Keeps the payload bits of the first byte. For "%E2%82%AC", n is 3 and the mask 0x0F,
        // which leaves 2; the two following bytes add six bits each, giving 0x82 and then 0x20AC.
        std::uint32_t value = static_cast<std::uint32_t>(first) & (0xFFu >> (n + 1));
        std::size_t next = i + 3;
        bool malformed = false;
        for (unsigned k = 1; k < n && next < text.size(); ++k) {
            const int b = escaped_byte(text, next);
            if (b < 0 || (b & 0xC0) != 0x80) {
                malformed = true;
                break;
            }
            value = (value << 6) | static_cast<std::uint32_t>(b & 0x3F);
            next += 3;
        }
        if (malformed) {
            // The first byte stands for itself as one character and the scan resumes behind it, so
            // the Latin-1 text "%E9t" still gives U+00E9 and "t".
            out.push_back(static_cast<char16_t>(first));
            i += 3;
            continue;
        }
        out.push_back(static_cast<char16_t>(value & 0xFFFFu));
        i = next;
    }
    return KT_String(std::u16string_view(out));
}

void KT_UriMan::split_uri(const KT_String& uri, KT_String& scheme, KT_String& host, KT_String& path,
                          KT_String* port, KT_String* user, KT_String* pass, bool* has_user) {
    // Taken before the outputs are cleared, so the text survives when the caller passes the same
    // string as input and output.
    KT_String rest = uri.trim();
    host = KT_String();
    path = KT_String();
    if (port) *port = KT_String();
    if (user) *user = KT_String();
    if (pass) *pass = KT_String();
    if (has_user) *has_user = false;

    bool with_scheme = false;
    std::uint32_t sep = 0;
    if (rest.contains(KT_String(u"://"), 0, &sep, true)) {
        const KT_String before = rest.part(0, sep).trim();
        if (!before.contains(u'?') && !before.contains(u'#')) {
            scheme = before;
            rest = rest.part(sep + 3, rest.length()).trim();
            with_scheme = true;
        }
    }
    // "+" is read as a blank only in texts that carry a scheme; in a bare path it stays a plus
    // sign.
    const bool plus = with_scheme;
    if (with_scheme && scheme.compare(KT_String(kSchemeTarvex), false) == 0) {
        std::uint32_t bar = 0;
        bool found = false;
        // The tree path may hold several bars, so the last one is the border: "Group|Site|/dir/f"
        // gives the host "Group|Site|", bar included, and the path "/dir/f". Without a bar
        // everything is host.
        for (std::uint32_t k = rest.length(); k > 0; --k) {
            if (rest.data(k - 1) == u'|') {
                bar = k - 1;
                found = true;
                break;
            }
        }
        if (!found) {
            host = rest;
            return;
        }
        host = rest.part(0, bar + 1).trim();
        path = decode_part(rest.part(bar + 1, rest.length()).trim(), plus);
        return;
    }

    std::uint32_t slash = 0;
    const bool has_slash = rest.contains(u'/', 0, &slash);
    std::uint32_t at = 0;
    // "@" introduces a user only ahead of the first slash, so in "host/a@b" it is part of the
    // path.
    if (rest.contains(u'@', 0, &at) && (!has_slash || at < slash)) {
        const KT_String info = rest.part(0, at);
        if (has_user) *has_user = true;
        std::uint32_t colon = 0;
        // The first colon separates, so "u:a:b@h" gives the user "u" and the password "a:b". An
        // escaped "@" is still "%40" at this point: "u%40x:p@h" gives the user "u@x".
        const bool has_colon = info.contains(u':', 0, &colon);
        const KT_String u = has_colon ? info.part(0, colon) : info;
        if (user) *user = decode_part(u.trim(), plus);
        if (pass && has_colon)
            *pass = decode_part(info.part(colon + 1, info.length()).trim(), plus);
        rest = rest.part(at + 1, rest.length());
    }
    KT_String host_part;
    if (rest.contains(u'/', 0, &slash)) {
        host_part = rest.part(0, slash);
        // The path keeps its leading slash, which build_uri relies on as it puts none between host
        // and path.
        path = rest.part(slash, rest.length());
    } else if (!with_scheme && is_local_path(rest)) {
        path = rest;
    } else {
        host_part = rest;
    }
    // Without a `port` output the host keeps its ":8080", so that the number is not lost.
    if (port) {
        KT_String h;
        if (cont_port(host_part, port, &h)) host_part = h;
    }
    host = decode_part(host_part, plus);
    path = decode_part(path, plus);
}

KT_String KT_UriMan::build_uri(const KT_String& scheme, const KT_String& host,
                               const KT_String& path, const KT_String* port, const KT_String* user,
                               const KT_String* pass) {
    KT_String out;
    if (!scheme.empty()) out = scheme.lower() + u"://";
    if (user && !user->empty()) {
        out += *user;
        // A password is written only together with a user.
        if (pass && !pass->empty()) out += KT_String(u":") + *pass;
        out += u"@";
    }
    out += host;
    if (port && !port->empty()) out += KT_String(u":") + *port;
    // Only the path is encoded and the other parts go in as they stand. The path must come
    // unescaped: "/a b" gives "/a%20b".
    out += url_encode(path);
    return out;
}

bool KT_UriMan::cont_port(const KT_String& host, KT_String* port, KT_String* host_out) {
    if (host.empty()) return false;
    // The colons inside "[::1]" are not port separators. "[::1]:80" passes this test and is split
    // at its last colon.
    if (host.data(0) == u'[' && host.data(host.length() - 1) == u']') return false;
    std::uint32_t colon = host.length();
    while (colon > 0 && host.data(colon - 1) != u':') --colon;
    // `colon` is the position after the last colon: in "h:80" it is 2, so the digits start at 2
    // and the host ends before 1. The outputs are written only on success.
    if (colon <= 1) return false;  // no colon, or the colon is the first character
    const KT_String digits = host.part(colon, host.length()).trim();
    if (digits.empty()) return false;
    for (const char16_t c : digits.view()) {
        if (c < u'0' || c > u'9') return false;
    }
    if (port) *port = digits;
    if (host_out) *host_out = host.part(0, colon - 1).trim();
    return true;
}

void KT_UriMan::set_def_port(KT_String& host, std::uint16_t port) {
    if (port == 0 || cont_port(host)) return;
    host += KT_String::format_impl(u":%u", static_cast<unsigned>(port));
}

bool KT_UriMan::cmp_uri(const KT_String& a, const KT_String& b, const KT_String& def_scheme) {
    struct Parts {
        KT_String scheme, host, path, port, user;
        bool has_user = false;
        std::uint16_t port_num = 0;
    };
    auto parts_of = [&def_scheme](const KT_String& uri) {
        Parts p;
        KT_String pass;
        split_uri(uri, p.scheme, p.host, p.path, &p.port, &p.user, &pass, &p.has_user);
        // The default goes in before conv_prot, so it brings its port along: "ftps" as default
        // gives an address without a port 990.
        if (p.scheme.empty()) p.scheme = def_scheme;
        std::uint16_t def_port = 0;
        conv_prot(p.scheme, def_port);
        p.port_num = p.port.empty() ? def_port : static_cast<std::uint16_t>(p.port.as_unsigned());
        return p;
    };
    const Parts x = parts_of(a);
    const Parts y = parts_of(b);
    if (x.scheme.compare(y.scheme, false) != 0) return false;
    if (x.host.compare(y.host, false) != 0) return false;
    if (!(x.path == y.path) || x.port_num != y.port_num) return false;
    // An address without a user matches one with any user, so equality does not carry over: "u@h"
    // and "v@h" both equal "h" but not each other. Passwords are not compared.
    return !(x.has_user && y.has_user) || x.user == y.user;
}

bool KT_UriMan::is_dir(const KT_String& uri) {
    return !uri.empty() && uri.data(uri.length() - 1) == u'/';
}

bool KT_UriMan::is_html(const KT_String& uri) {
    if (!uri.contains(u'.')) return true;
    KT_String list;
    {
        std::lock_guard guard(g_exts_lock);
        // Copied so that parsing and matching run without the lock.
        list = exts_html();
    }
    KTTL::KT_ListVal<KT_String> parts;
    if (!list.parse(parts, KT_String(u","), false)) return false;
    for (unsigned i = 0; i < parts.list_count(); ++i) {
        // Empty items are skipped, so that an ending of no characters never counts as a match.
        if (!parts.at(i).empty() && uri.ends_with(parts.at(i), false)) return true;
    }
    return false;
}

bool KT_UriMan::is_path(const KT_String& text, bool* absolute) {
    // `absolute` is not written when the text is a URI.
    if (text.contains(KT_String(u"://"), 0, nullptr, true)) return false;
    if (absolute) *absolute = text.data(0) == u'/';
    return true;
}

bool KT_UriMan::is_local_path(const KT_String& text) {
    // The length test comes first so that the three positions exist: "C:\" passes, "C:" and "C:/x"
    // do not.
    return text.length() >= 3 && std::iswalpha(text.data(0)) && text.data(1) == u':' &&
           text.data(2) == u'\\';
}
