/*
 * Turns option values into text lines of the data-source file and back, and keeps the list of
 * extensions that decides between ASCII and binary transfer. Integers, reals, booleans and byte
 * blobs are first made into text and then pass through the text form of save_var, which alone lays
 * out the line. The extension list relies on both sides being normalised alike: set_amode_exts
 * stores items trimmed and upper-cased, and tmode treats a name's extension the same way before
 * the lookup.
 */
#include "core/kt_opts.h"

#include "core/kt_file_data.h"
#include "core/kt_stat.h"

bool KT_DsVal::save_var(KT_Storage& storage, const KT_String& key, const KT_String& value) {
    const KT_String line = (KT_String(u"SET ") + key + u" " + value)
                               .replace(KT_String(u"\r\n"), KT_String(u"|"), true);
    // The LF is written after the replacement, as the end of the line: key K with "a", CR LF, "b"
    // becomes "SET K a|b" and one LF.
    KT_Stat st(line.write_utf8(storage) && storage.write("\n", 1) == 1, KT_STAT_AT);
    return st;
}

bool KT_DsVal::save_var(KT_Storage& storage, const KT_String& key, std::int64_t value) {
    return save_var(storage, key, KT_String::format_impl(u"%I64d", value));
}

bool KT_DsVal::save_real(KT_Storage& storage, const KT_String& key, double value) {
    return save_var(storage, key, KT_String::format_impl(u"%f", value));
}

bool KT_DsVal::save_bool(KT_Storage& storage, const KT_String& key, bool value) {
    return save_var(storage, key, KT_String(value ? u"YES" : u"NO"));
}

bool KT_DsVal::save_strm(KT_Storage& storage, const KT_String& key, const KT_Stream& value) {
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string hex;
    hex.reserve(value.length() * 2);
    for (std::size_t i = 0; i < value.length(); ++i) {
        hex.push_back(digits[value.at(i) >> 4]);
        hex.push_back(digits[value.at(i) & 0x0F]);
    }
    return save_var(storage, key, KT_String(std::u16string_view(hex)));
}

bool KT_DsVal::set_bool(const KT_String& text, bool& value) {
    const KT_String word = text.trim().upper();
    KT_Stat st(word == u"YES" || word == u"NO", KT_STAT_AT);
    if (st) value = word == u"YES";
    return st;
}

bool KT_DsVal::set_strm(const KT_String& text, KT_Stream& value) {
    // An even length keeps text.data(i + 1) inside the text, as i moves in steps of two.
    KT_Stat st(text.length() % 2 == 0, KT_STAT_AT);
    KT_Stream bytes(text.length() / 2 + 1);
    for (std::uint32_t i = 0; st && i < text.length(); i += 2) {
        const int hi = kt_hex_value(text.data(i));
        const int lo = kt_hex_value(text.data(i + 1));
        st = hi >= 0 && lo >= 0;
        const auto b = static_cast<unsigned char>(hi * 16 + lo);
        if (st) st = bytes.append(&b, 1);
    }
    // The bytes are gathered aside first, so a bad pair late in the text adds nothing to value.
    // "4f" gives 4 * 16 + 15 = 79.
    if (st) st = value.append(bytes);
    return st;
}

// There is no failure result. kt_opt_load cuts the number to the field's width, so 300 read into
// an 8-bit field becomes 44.
std::int64_t KT_DsVal::get_int(const KT_String& text) {
    return static_cast<std::int64_t>(text.as_signed());
}

// ---- KT_AModeOpts ----------------------------------------------------------------------------

KT_AModeOpts::KT_AModeOpts() {
    exts_.set_grow_step(128);
}

KT_AModeOpts::~KT_AModeOpts() = default;

// An empty item is dropped: listed, it would make every file without an extension ASCII.
void KT_AModeOpts::set_amode_exts(const KT_String& text) {
    exts_.clear();
    KT_Stat st(KT_STAT_INIT);
    const std::u16string_view v = text.view();
    std::size_t from = 0;
    // from may equal the size, after a trailing comma or for an empty text; that last pass yields
    // an empty item, which is dropped.
    while (st && from <= v.size()) {
        std::size_t comma = v.find(u',', from);
        if (comma == std::u16string_view::npos) comma = v.size();
        const KT_String item = KT_String(v.substr(from, comma - from)).trim().upper();
        if (!item.empty() && !exts_.find(item)) st = exts_.append(item);
        from = comma + 1;
    }
}

KT_String KT_AModeOpts::amode_exts() const {
    KT_String out;
    for (unsigned i = 0; i < exts_.list_count(); ++i) {
        if (i) out += u", ";
        out += exts_.at(i);
    }
    return out;
}

// The extension starts at the first dot: "a.tar.gz" is looked up as "TAR.GZ", so a listed "GZ"
// does not match it.
KT_TRANS_MODE KT_AModeOpts::tmode(const KT_FileData& file) const {
    std::uint32_t dot = 0;
    if (!file.name().contains(u'.', 0, &dot)) return KT_TRANS_BINARY;
    const KT_String ext = file.name().part(dot + 1, file.name().length()).trim().upper();
    return !ext.empty() && exts_.find(ext) ? KT_TRANS_ASCII : KT_TRANS_BINARY;
}

void KT_AModeOpts::set_params(const KT_AModeOpts& source, std::uint16_t mask) {
    if (mask & KT_OPT_ASCII) exts_ = source.exts_;
}
