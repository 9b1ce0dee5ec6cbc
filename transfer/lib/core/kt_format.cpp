/*
 * Formats printf-style UTF-16 text from an array of tagged arguments. format_all() walks the
 * format, parses each conversion into a Spec and passes it with the next argument to a helper for
 * integers, reals, characters or text. The argument's tag, not the format, decides which field is
 * read, so a mismatch gives a converted or empty value. Numbers go through snprintf with a rebuilt
 * specification; text and characters are padded here.
 */
#include "core/kt_format.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

namespace {

// Widths and precisions beyond this are clipped: no format of the library needs more, and a
// hostile "%999999999d" must not allocate gigabytes.
constexpr int kMaxField = 1 << 16;

// A width or precision of -1 means that none was given, which differs from an explicit 0: "%.0f"
// prints no decimals, "%f" prints six.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    enum class Len {
        None,
        Char,
        Short,
        Long,
        LongLong,
        Int32,
        Int64,
        LongDouble,
        Wide
    } len = Len::None;
    char conv = 0;
};

void append_ascii(std::u16string& out, const char* text, std::size_t n) {
    // The cast through unsigned char stops a byte above 0x7F from being sign-extended to 0xFFxx.
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(text[i]));
}

// Runs snprintf with a spec built from the parsed conversion and appends its output.
template <class V>
void append_printf(std::u16string& out, const Spec& spec, const char* length, char conv, V value) {
    // The specification is rebuilt from parsed parts, with the length chosen by the caller to suit
    // the type of value. For "%-8hd" the integer path passes "%-8lld".
    std::string f = "%" + spec.flags;
    if (spec.width >= 0) f += std::to_string(spec.width);
    if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
    f += length;
    f += conv;
    // The first call only measures; the buffer gets one extra byte for the terminator, which is
    // not appended to the output.
    const int n = std::snprintf(nullptr, 0, f.c_str(), value);
    if (n <= 0) return;
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::snprintf(buf.data(), buf.size(), f.c_str(), value);
    append_ascii(out, buf.data(), static_cast<std::size_t>(n));
}

// Widths count UTF-16 units, so a surrogate pair counts as two. Width 5 and text "abc" give two
// spaces, in front unless the flags hold "-".
void pad(std::u16string& out, const std::u16string& text, const Spec& spec) {
    const bool left = spec.flags.find('-') != std::string::npos;
    const std::size_t width = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
    const std::size_t fill = width > text.size() ? width - text.size() : 0;
    if (!left) out.append(fill, u' ');
    out += text;
    if (left) out.append(fill, u' ');
}

// 8-bit text in the current locale's code page; a byte that does not convert is kept as its value.
std::u16string from_locale(const char* s, std::size_t limit) {
    std::u16string r;
    std::mbstate_t st{};
    // The limit counts bytes here, while the caller's limit counts UTF-16 units.
    const std::size_t n = std::min(std::strlen(s), limit);
    std::size_t i = 0;
    while (i < n) {
        wchar_t wc = 0;
        const std::size_t k = std::mbrtowc(&wc, s + i, n - i, &st);
        // Covers an invalid sequence, one cut off by the limit, and a NUL. The conversion state is
        // reset because it is unusable after an error, and stepping one byte guarantees progress.
        if (k == static_cast<std::size_t>(-1) || k == static_cast<std::size_t>(-2) || k == 0) {
            r.push_back(static_cast<unsigned char>(s[i]));
            st = std::mbstate_t{};
            ++i;
            continue;
        }
        // wchar_t can hold a whole code point here, so values above 0xFFFF are split into a
        // surrogate pair.
        if (static_cast<unsigned long>(wc) > 0xFFFF) {
            const unsigned long v = static_cast<unsigned long>(wc) - 0x10000;
            r.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            r.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            r.push_back(static_cast<char16_t>(wc));
        }
        i += k;
    }
    return r;
}

// Text and pointer arguments count as 0, so a wrong conversion never prints an address as a
// number. Reals lose their fraction: 3.9 gives 3.
long long as_signed(const KT_FmtArg& a) {
    switch (a.kind) {
        case KT_FmtArg::Kind::Int:
            return a.i;
        case KT_FmtArg::Kind::UInt:
            return static_cast<long long>(a.u);
        case KT_FmtArg::Kind::Real:
            return static_cast<long long>(a.d);
        default:
            return 0;
    }
}

// Going through the signed value keeps the 64-bit pattern, so -1 becomes the largest unsigned
// value and format_integer() then cuts it to the requested width.
unsigned long long as_unsigned(const KT_FmtArg& a) {
    return static_cast<unsigned long long>(as_signed(a));
}

double as_real(const KT_FmtArg& a) {
    switch (a.kind) {
        case KT_FmtArg::Kind::Int:
            return static_cast<double>(a.i);
        case KT_FmtArg::Kind::UInt:
            return static_cast<double>(a.u);
        case KT_FmtArg::Kind::Real:
            return a.d;
        default:
            return 0.0;
    }
}

// Arguments arrive as 64-bit values, so the value is first narrowed to the length the format
// names. "%hhd" with 300 prints 44, and "%u" with -1 prints 4294967295 where int has 32 bits. The
// long and 64-bit lengths keep all bits.
void format_integer(std::u16string& out, const Spec& spec, const KT_FmtArg& a) {
    using L = Spec::Len;
    const bool is_signed = spec.conv == 'd' || spec.conv == 'i';
    if (is_signed) {
        long long v = as_signed(a);
        switch (spec.len) {
            case L::Char:
                v = static_cast<signed char>(v);
                break;
            case L::Short:
                v = static_cast<short>(v);
                break;
            case L::None:
            case L::Int32:
            case L::Wide:
                v = static_cast<int>(v);
                break;
            default:
                break;
        }
        // v is a long long whatever length was parsed, so snprintf must be told "ll".
        append_printf(out, spec, "ll", spec.conv, v);
        return;
    }
    unsigned long long v = as_unsigned(a);
    switch (spec.len) {
        case L::Char:
            v = static_cast<unsigned char>(v);
            break;
        case L::Short:
            v = static_cast<unsigned short>(v);
            break;
        case L::None:
        case L::Int32:
        case L::Wide:
            v = static_cast<unsigned int>(v);
            break;
        default:
            break;
    }
    append_printf(out, spec, "ll", spec.conv, v);
}

// A numeric argument leaves the text empty, so "%5s" with a number yields five spaces.
void format_text(std::u16string& out, const Spec& spec, const KT_FmtArg& a) {
    const std::size_t limit =
        spec.precision >= 0 ? static_cast<std::size_t>(spec.precision) : SIZE_MAX;
    std::u16string text;
    if (a.kind == KT_FmtArg::Kind::Str16) {
        if (!a.s16) {
            text = u"(null)";
        } else {
            for (const char16_t* p = a.s16; *p && text.size() < limit; ++p) text.push_back(*p);
        }
    } else if (a.kind == KT_FmtArg::Kind::Str8) {
        text = a.s8 ? from_locale(a.s8, limit) : std::u16string(u"(null)");
    } else if (a.kind == KT_FmtArg::Kind::Ptr && !a.p) {
        text = u"(null)";
    }
    // Also shortens the substitute for a null pointer: "%.3s" then gives "(nu".
    if (text.size() > limit) text.resize(limit);
    pad(out, text, spec);
}

void format_char(std::u16string& out, const Spec& spec, const KT_FmtArg& a) {
    const auto v = as_unsigned(a);
    // With "h" only the low byte is kept; otherwise the low 16 bits form one UTF-16 unit, so a
    // code point above 0xFFFF does not fit.
    const char16_t c =
        spec.len == Spec::Len::Short ? static_cast<char16_t>(v & 0xFF) : static_cast<char16_t>(v);
    pad(out, std::u16string(1, c), spec);
}

// Reads the digits of a width or precision, clipped to kMaxField.
int read_number(const char16_t*& p) {
    long v = 0;
    while (*p >= u'0' && *p <= u'9') {
        // Clipping at every digit keeps v * 10 far from overflow however many digits follow, and
        // the surplus digits are still consumed.
        v = std::min<long>(v * 10 + (*p - u'0'), kMaxField);
        ++p;
    }
    return static_cast<int>(v);
}

// Advances p past the length modifier and leaves it on the conversion character. The longer forms
// are tried first, so "ll" is not read as "l" followed by an unknown conversion.
Spec::Len read_length(const char16_t*& p) {
    using L = Spec::Len;
    switch (*p) {
        case u'h':
            ++p;
            if (*p == u'h') {
                ++p;
                return L::Char;
            }
            return L::Short;
        case u'l':
            ++p;
            if (*p == u'l') {
                ++p;
                return L::LongLong;
            }
            return L::Long;
        case u'q':
        case u'j':
        case u'z':
        case u't':
            ++p;
            return L::LongLong;
        case u'L':
            ++p;
            return L::LongDouble;
        case u'w':
            ++p;
            return L::Wide;
        case u'I':
            // The tests run left to right and stop at the first mismatch, so nothing is read
            // beyond the terminator of a format ending in "I".
            if (p[1] == u'6' && p[2] == u'4') {
                p += 3;
                return L::Int64;
            }
            if (p[1] == u'3' && p[2] == u'2') {
                p += 3;
                return L::Int32;
            }
            ++p;
            return L::Int64;
        default:
            return L::None;
    }
}

}  // namespace

namespace {

std::u16string format_all(const char16_t* format, const KT_FmtArg* args, std::size_t count) {
    std::u16string out;
    if (!format) return out;
    std::size_t next = 0;
    // Gives null once the arguments are used up; a value conversion then prints nothing, and a "*"
    // counts as 0.
    auto take = [&]() -> const KT_FmtArg* { return next < count ? &args[next++] : nullptr; };
    for (const char16_t* p = format; *p;) {
        if (*p != u'%') {
            out.push_back(*p++);
            continue;
        }
        // Remembers the percent sign so that an incomplete or unknown conversion can be copied out
        // unchanged.
        const char16_t* start = p++;
        if (*p == u'%') {
            out.push_back(u'%');
            ++p;
            continue;
        }
        Spec spec;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'0' || *p == u'#') {
            // Each flag is kept once, which bounds the rebuilt specification even for a long run
            // of repeated flags.
            if (spec.flags.find(static_cast<char>(*p)) == std::string::npos)
                spec.flags += static_cast<char>(*p);
            ++p;
        }
        if (*p == u'*') {
            ++p;
            const KT_FmtArg* w = take();
            long long v = w ? as_signed(*w) : 0;
            // As in printf, a negative "*" width means left alignment: -8 acts like "%-8".
            if (v < 0) {
                spec.flags += '-';
                v = -v;
            }
            spec.width = static_cast<int>(std::min<long long>(v, kMaxField));
        } else if (*p >= u'0' && *p <= u'9') {
            spec.width = read_number(p);
        }
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                ++p;
                const KT_FmtArg* w = take();
                const long long v = w ? as_signed(*w) : 0;
                // A negative "*" precision counts as not given, as in printf.
                spec.precision = v < 0 ? -1 : static_cast<int>(std::min<long long>(v, kMaxField));
            } else {
                // A dot without digits reads as precision 0, so "%.s" prints no text.
                spec.precision = read_number(p);
            }
        }
        spec.len = read_length(p);
        const char16_t conv = *p;
        // The format ended inside a conversion, as in "50%"; the fragment is copied and the loop
        // must stop, since p stands on the terminator.
        if (!conv) {
            out.append(start, p);
            break;
        }
        ++p;
        // A character outside ASCII becomes 0 and falls to the default case, instead of being cut
        // down to some valid letter.
        spec.conv = conv < 0x80 ? static_cast<char>(conv) : 0;
        switch (spec.conv) {
            case 'd':
            case 'i':
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                if (const KT_FmtArg* a = take()) format_integer(out, spec, *a);
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                if (const KT_FmtArg* a = take())
                    append_printf(out, spec, "", spec.conv, as_real(*a));
                break;
            case 'c':
            case 'C':
                if (const KT_FmtArg* a = take()) format_char(out, spec, *a);
                break;
            case 's':
            case 'S':
                if (const KT_FmtArg* a = take()) format_text(out, spec, *a);
                break;
            case 'p':
                if (const KT_FmtArg* a = take()) {
                    // Anything but a pointer argument prints as a null pointer.
                    const void* v = a->kind == KT_FmtArg::Kind::Ptr ? a->p : nullptr;
                    append_printf(out, spec, "", 'p', v);
                }
                break;
            case 'n':
                // Nothing is written through the argument; it is only consumed, which keeps later
                // conversions paired with their own arguments.
                take();
                break;
            default:
                // Not a conversion: keep the text as it stands.
                out.append(start, p);
                break;
        }
    }
    return out;
}

}  // namespace

std::u16string kt_vformat(const char16_t* format, const KT_FmtArg* args,
                          std::size_t count) noexcept {
    // Callers get an empty text when memory runs out, the same result as for a null format.
    // Another exception type would end the program, because the function is noexcept.
    try {
        return format_all(format, args, count);
    } catch (const std::bad_alloc&) {
        return std::u16string();
    }
}
