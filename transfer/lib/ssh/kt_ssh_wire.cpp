/*
 * Converts between memory or a KT_Storage and the SSH binary forms: big-endian integers, strings
 * behind a 32-bit length, mpints and comma-separated name-lists. The writer appends to a stream it
 * is given and remembers the first failure, so a chain of calls needs a single check of ok() at
 * the end. The reader walks a buffer with a position, and each read reports for itself whether
 * enough bytes were left. Composite forms rest on the smaller ones: an mpint is a string whose
 * bytes are checked or normalised first, and the storage forms go through KT_SshString or the
 * writer.
 */
#include "ssh/kt_ssh_wire.h"

#include <openssl/bn.h>

#include <vector>

#include "core/kt_string_std.h"
#include "core/kt_utf8.h"

// ---- KT_SshString ------------------------------------------------------------------------------

KT_SshString::KT_SshString(const char16_t* text) : KT_Stream(64) {
    KT_StringStd bytes;
    if (text && bytes.init(text) && bytes.length() > 0) (void)append(bytes.data(), bytes.length());
}

KT_SshString::KT_SshString(const void* bytes, std::size_t count) : KT_Stream(64) {
    if (count > 0) (void)append(bytes, count);
}

KT_SshString KT_SshString::utf8(const KT_String& text) {
    std::string bytes = kt_utf8_from_utf16(text.data(), text.length());
    return KT_SshString(bytes);
}

// After a failure partway the string holds the pieces read so far, so its content counts only when
// this returns true.
bool KT_SshString::read_str(KT_Storage& storage) {
    if (!storage.opened()) return false;
    clear();
    std::uint32_t n = 0;
    if (!storage.read_nbo(&n, 4)) return false;
    // The announced length is not reserved up front: memory grows with the bytes that really
    // arrive. A length of 10000 is read as 4096, 4096 and 1808.
    unsigned char chunk[4096];
    while (n > 0) {
        const std::size_t want = n < sizeof chunk ? n : sizeof chunk;
        const std::size_t got = storage.read_full(chunk, want);
        if (got != want || !append(chunk, got)) return false;
        n -= static_cast<std::uint32_t>(got);
    }
    return true;
}

bool KT_SshString::write_str(KT_Storage& storage) const {
    if (!storage.opened()) return false;
    const auto n = static_cast<std::uint32_t>(length());
    if (!storage.write_nbo(&n, 4)) return false;
    // An empty string is complete with its length field, so no zero-byte write has to succeed.
    return n == 0 || storage.write(data(), n) == n;
}

KT_String KT_SshString::text(bool utf8) const {
    if (utf8)
        return utf8_to_str(reinterpret_cast<const char*>(data()),
                           static_cast<std::uint32_t>(length()));
    KT_String out;
    if (length() > 0)
        (void)out.append(reinterpret_cast<const char*>(data()),
                         static_cast<std::uint32_t>(length()), true);
    return out;
}

// ---- KT_SshWriter ------------------------------------------------------------------------------

KT_SshWriter& KT_SshWriter::raw(const void* bytes, std::size_t n) {
    // Once ok_ is false nothing more is appended, which keeps later fields from following a gap.
    if (ok_ && n > 0) ok_ = out_.append(bytes, n);
    return *this;
}

KT_SshWriter& KT_SshWriter::u8(std::uint8_t v) {
    return raw(&v, 1);
}

KT_SshWriter& KT_SshWriter::u32(std::uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v >> 24),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    return raw(b, 4);
}

KT_SshWriter& KT_SshWriter::u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v >> 32));
    return u32(static_cast<std::uint32_t>(v));
}

KT_SshWriter& KT_SshWriter::str(std::string_view bytes) {
    u32(static_cast<std::uint32_t>(bytes.size()));
    return raw(bytes.data(), bytes.size());
}

KT_SshWriter& KT_SshWriter::str(const KT_Stream& bytes) {
    u32(static_cast<std::uint32_t>(bytes.length()));
    return raw(bytes.data(), bytes.length());
}

// Takes an unsigned big-endian magnitude and writes the shortest mpint. The bytes 00 80 lose their
// leading zero, then get one back because the top bit of 80 would mean a negative number: 00 00 00
// 02 00 80. Zero becomes a length of 0 with no bytes.
KT_SshWriter& KT_SshWriter::mpint_bytes(const unsigned char* magnitude, std::size_t n) {
    while (n > 0 && *magnitude == 0) {
        ++magnitude;
        --n;
    }
    const bool pad = n > 0 && (*magnitude & 0x80);
    u32(static_cast<std::uint32_t>(n + (pad ? 1 : 0)));
    if (pad) u8(0);
    return raw(magnitude, n);
}

KT_SshWriter& KT_SshWriter::mpint(const BIGNUM* bn) {
    // A missing or negative number fails the whole writer, not just this field.
    if (!bn || BN_is_negative(bn)) {
        ok_ = false;
        return *this;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(BN_num_bytes(bn)));
    if (!bytes.empty()) BN_bn2bin(bn, bytes.data());
    return mpint_bytes(bytes.data(), bytes.size());
}

// ---- KT_SshReader ------------------------------------------------------------------------------

bool KT_SshReader::u8(std::uint8_t& v) {
    if (left() < 1) return false;
    v = p_[pos_++];
    return true;
}

bool KT_SshReader::u32(std::uint32_t& v) {
    if (left() < 4) return false;
    const unsigned char* b = p_ + pos_;
    // Each byte is widened before its shift; as a promoted int, a first byte of 0x80 or more would
    // be shifted into the sign bit.
    v = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    pos_ += 4;
    return true;
}

bool KT_SshReader::u64(std::uint64_t& v) {
    std::uint32_t hi = 0;
    std::uint32_t lo = 0;
    // Checking for all 8 bytes first keeps a short input from consuming the high half alone.
    if (left() < 8 || !u32(hi) || !u32(lo)) return false;
    v = std::uint64_t{hi} << 32 | lo;
    return true;
}

bool KT_SshReader::boolean(bool& v) {
    std::uint8_t b = 0;
    if (!u8(b)) return false;
    v = b != 0;
    return true;
}

bool KT_SshReader::raw(std::size_t n, std::string_view& v) {
    if (left() < n) return false;
    // The view points into the reader's buffer, without a copy, and must not outlive it.
    v = std::string_view(reinterpret_cast<const char*>(p_) + pos_, n);
    pos_ += n;
    return true;
}

bool KT_SshReader::str(std::string_view& v) {
    const std::size_t start = pos_;
    std::uint32_t n = 0;
    if (!u32(n) || !raw(n, v)) {
        // Steps back over the length, so a string cut short leaves the position unchanged.
        pos_ = start;
        return false;
    }
    return true;
}

bool KT_SshReader::str(KT_SshString& v) {
    std::string_view bytes;
    if (!str(bytes)) return false;
    v.clear();
    return bytes.empty() || v.append(bytes.data(), bytes.size());
}

bool KT_SshReader::mpint(BIGNUM* bn) {
    std::string_view bytes;
    if (!bn || !str(bytes)) return false;
    if (bytes.size() > kSshMaxMpint) return false;
    // A set top bit marks a negative mpint, which is refused; a positive value carries a leading
    // zero byte there.
    if (!bytes.empty() && (static_cast<unsigned char>(bytes[0]) & 0x80)) return false;
    return BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<int>(bytes.size()), bn) != nullptr;
}

bool KT_SshReader::skip(std::size_t n) {
    if (left() < n) return false;
    pos_ += n;
    return true;
}

// ---- storage forms -----------------------------------------------------------------------------

bool ssh_read_mpint(BIGNUM* bn, KT_Storage& storage) {
    KT_SshString s;
    if (!bn || !s.read_str(storage) || s.length() > kSshMaxMpint) return false;
    if (s.empty()) {
        BN_zero(bn);
        return true;
    }
    return BN_bin2bn(s.data(), static_cast<int>(s.length()), bn) != nullptr;
}

bool ssh_write_mpint(const BIGNUM* bn, KT_Storage& storage) {
    // Built in memory first, so a number the writer refuses leaves the storage untouched.
    KT_Stream out(64);
    KT_SshWriter w(out);
    w.mpint(bn);
    return w.ok() && out.write_bin(storage);
}

// ---- name-lists --------------------------------------------------------------------------------

namespace {

std::string_view trim(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Calls f on each trimmed, non-empty name until f returns true, and returns whether it did. "a,
// ,b" yields a and b.
template <class F>
bool each_name(std::string_view list, F&& f) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = trim(list.substr(0, comma));
        if (!item.empty() && f(item)) return true;
        // The last name has no comma after it. Without this break, npos + 1 would wrap to 0,
        // remove nothing and loop forever.
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

bool ssh_list_has(std::string_view list, std::string_view name) {
    return each_name(list, [&](std::string_view item) { return item == name; });
}

// The client's order decides: "a,b,c" against "c,b" gives b. The result is empty when the lists
// share no name.
std::string ssh_choose(std::string_view client, std::string_view server) {
    std::string chosen;
    each_name(client, [&](std::string_view item) {
        if (!ssh_list_has(server, item)) return false;
        chosen.assign(item);
        return true;
    });
    return chosen;
}
