// KT_String: the library's text type, UTF-16 code units in a shared, reference-counted block.
//
// Copies share the block; every change builds a new block, so a shared block is never written
// and strings may be copied, read and destroyed on different threads (one object is not safe for
// a reader and a writer at once). `data()` never returns null. Surrogate pairs are never formed or
// checked: a pair counts as two characters. Bytes carried one per character (UTF-8 for XML and
// HTTP) are sign-extended into the units and read back from their low 8 bits.
//
// Case-insensitive operations compare both texts after conversion to lower case in the current
// C locale (towlower). Failures (only memory can run out) are recorded in a KT_Stat.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/kt_export.h"
#include "core/kt_format.h"
#include "core/kt_shared_buffer.h"
#include "core/kttl_list.h"

class KT_Storage;
class KT_Stream;

class KT_API KT_String : public KT_SharedBuffer<char16_t> {
public:
    using Char = char16_t;

    static const char16_t _empty[1];
    static const char16_t _std_space[];  // " \t\r\n"
    static const char16_t _ign_fname[];  // the characters fname removes: \ / : * ? " < > |

    KT_String() = default;
    KT_String(const KT_String&) = default;
    KT_String(KT_String&&) noexcept = default;
    KT_String(
        const char16_t* text);  // NOLINT: texts convert implicitly, as everywhere in the library
    KT_String(const char16_t* text, std::uint32_t count);
    explicit KT_String(std::u16string_view text);
    explicit KT_String(char16_t ch);  // length 1, also for 0
    virtual ~KT_String();

    KT_String& operator=(const KT_String&) = default;
    KT_String& operator=(KT_String&&) noexcept = default;
    KT_String& operator=(const char16_t* text);

    // Appending: false when memory ran out (the string is then unchanged).
    [[nodiscard]] bool append(const char16_t* text, std::uint32_t count);
    [[nodiscard]] bool append(const char16_t* text);
    // One character per byte: with `convert`, each byte alone through the current locale (a byte
    // that does not convert gives 0); without it, sign-extended (0x80..0xFF -> 0xFF80..0xFFFF).
    [[nodiscard]] bool append(const char* bytes, std::uint32_t count, bool convert);
    // One character: written in place while the block is this string's alone and has room.
    KT_String& operator+=(char16_t ch) {
        Data* held = own_block();
        if (ch && held && !shared()) {
            const std::uint32_t n = held->count;
            if (n < held->capacity) {
                char16_t* e = held->elems();
                e[n - 1] = ch;
                e[n] = 0;
                held->count = n + 1;
                return *this;
            }
        }
        return append_char(ch);
    }
    KT_String& operator+=(const char16_t* text);
    KT_String& operator+=(const KT_String& text);
    KT_String operator+(const char16_t* text) const;
    KT_String operator+(const KT_String& text) const;

    std::uint32_t length() const { return bufflen() > 0 ? bufflen() - 1 : 0; }
    bool empty() const { return length() == 0; }
    const char16_t* data() const { return cbuffer() ? cbuffer() : _empty; }
    char16_t data(std::uint32_t index) const { return index < length() ? cbuffer()[index] : 0; }
    std::u16string_view view() const { return {data(), length()}; }
    // Replaces one unit (ignored past the end); a shared block is copied first.
    void set_at(std::uint32_t index, char16_t ch);

    bool operator==(const KT_String& o) const { return view() == o.view(); }
    bool operator==(const char16_t* o) const;
    bool operator<(const KT_String& o) const { return compare(o, true) < 0; }
    bool operator<(const char16_t* o) const;
    bool operator<=(const KT_String& o) const { return *this < o || *this == o; }
    bool operator<=(const char16_t* o) const { return *this < o || *this == o; }
    bool operator>(const KT_String& o) const { return compare(o, true) > 0; }
    bool operator>(const char16_t* o) const;
    bool operator>=(const KT_String& o) const { return *this > o || *this == o; }
    bool operator>=(const char16_t* o) const { return *this > o || *this == o; }

    // Negative, zero or positive: ordinal order of the units, or of their lower-case forms.
    int compare(const KT_String& other, bool case_sensitive) const;
    // The same order over two texts that need not be strings (no copy is made).
    static int compare(std::u16string_view a, std::u16string_view b, bool case_sensitive);
    bool eq_rev(const KT_String& other) const;
    bool begins_with(const KT_String& text, bool case_sensitive) const;
    bool ends_with(const KT_String& text, bool case_sensitive) const;
    bool contains(char16_t ch, std::uint32_t start = 0, std::uint32_t* pos = nullptr) const;
    bool contains(const KT_String& needle, std::uint32_t start, std::uint32_t* pos,
                  bool case_sensitive) const;
    // Whole-word test: the string is cut at every character that is neither alphanumeric nor '_'.
    bool containsw(const KT_String& word, bool case_sensitive) const;
    bool in(const KTTL::KT_ListVal<KT_String>& list, bool case_sensitive,
            std::uint32_t* pos = nullptr) const;

    // Decimal numbers with the C run-time's rules (leading white space and a sign accepted, reading
    // stops at the first character that does not fit, 0 without a number, limits on overflow).
    long as_signed() const;
    unsigned long as_unsigned() const;
    double as_real() const;
    bool init_signed(long value) { return format(u"%ld", value); }
    bool init_unsigned(unsigned long value) { return format(u"%lu", value); }

    // printf-style formatting (see kt_format.h). An empty output keeps the previous content.
    template <class... A>
    bool format(const char16_t* fmt, const A&... args) {
        return assign_formatted(kt_format(fmt, args...));
    }
    template <class... A>
    static KT_String format_impl(const char16_t* fmt, const A&... args) {
        return KT_String(std::u16string_view(kt_format(fmt, args...)));
    }

    KT_String part(std::uint32_t start, std::uint32_t end) const;
    // sides: bit 1 leading, bit 2 trailing; a null set means _std_space.
    KT_String trim(int sides = 3, const char16_t* set = nullptr) const;
    KT_String upper() const;
    KT_String lower() const;
    KT_String convert(const char16_t* set, char16_t replacement) const;
    KT_String replace(const KT_String& search, const KT_String& replacement,
                      bool case_sensitive) const;
    KT_String unquot() const;
    KT_String fname() const;

    // Cuts at each occurrence of the separator, trims every piece; see the edge rules in the .cpp.
    bool parse(KTTL::KT_ListVal<KT_String>& list, const KT_String& separator,
               bool keep_empty) const;
    // One comma-separated record with '"' quoting.
    bool parse_csv(KTTL::KT_ListVal<KT_String>& list) const;

    // Binary form: u32 character count (below 2^20 on reading) and UTF-16LE units.
    [[nodiscard]] bool write_bin(KT_Storage& storage) const;
    [[nodiscard]] bool read_bin(KT_Storage& storage);
    // One line of 8-bit text up to the delimiter byte; true when the line ended with a delimiter.
    [[nodiscard]] bool read_txt(KT_Storage& storage, unsigned char delimiter, bool keep_empty);
    // The next non-empty UTF-8 line taken from the front of the stream.
    bool read_utf8(KT_Stream& stream);
    [[nodiscard]] bool write_utf8(KT_Storage& storage) const;

    // Blowfish-ECB value encryption into lower-case hexadecimal text, and back.
    KT_String encrypt_bf(const KT_String& key) const;
    KT_String decrypt_bf(const KT_String& key) const;
    // RFC 4648 Base64 without line breaks.
    bool encode_base64(const KT_Stream& stream);
    KT_String encode_base64() const;
    bool decode_base64(KT_Stream& stream) const;

private:
    // The block is written only through the string's own operations, which copy a shared block
    // first; raw access and raw initialisation stay inside.
    using KT_SharedBuffer<char16_t>::buffer;
    using KT_SharedBuffer<char16_t>::init;

    KT_String& append_char(char16_t ch);
    bool assign_formatted(const std::u16string& text);
    bool assign_concat(std::u16string_view a, std::u16string_view b);
};

// The value of a hexadecimal digit (either case), or -1.
KT_API int kt_hex_value(char16_t c);

// The characters of a string taken as bytes (low 8 bits each), as the library carries them.
KT_API std::string kt_low_bytes(const KT_String& s);
