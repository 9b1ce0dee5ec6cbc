// The SSH wire encodings (RFC 4251, section 5): the SSH string `KT_SshString`, mpints, name-lists,
// and `KT_SshReader`, the bounds-checked reader every received message is parsed with. A reader
// never reads past its end and never allocates: a length that promises more than the message
// holds fails the read, so a hostile count cannot make the client allocate anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"

typedef struct bignum_st BIGNUM;

// The largest mpint the client reads (in bytes): enough for a 16384-bit modulus plus the sign
// byte; a longer one is refused before anything is converted.
inline constexpr std::size_t kSshMaxMpint = 8192 + 1;

// A byte buffer whose wire form is a big-endian u32 length and the bytes.
class KT_API KT_SshString : public KT_Stream {
public:
    KT_SshString() : KT_Stream(64) {}
    // The text in the locale's 8-bit code page (the classic form of names and passwords).
    explicit KT_SshString(const char16_t* text);
    KT_SshString(const void* bytes, std::size_t count);
    explicit KT_SshString(std::string_view bytes) : KT_SshString(bytes.data(), bytes.size()) {}

    static KT_SshString utf8(const KT_String& text);

    // Replaces the held bytes by a string read from the storage: the length, then exactly that
    // many bytes (collected as they arrive, so a hostile length allocates nothing beyond what
    // the storage really holds). False when the storage is not open or ends early.
    [[nodiscard]] bool read_str(KT_Storage& storage);
    [[nodiscard]] bool write_str(KT_Storage& storage) const;

    std::string_view view() const {
        return {reinterpret_cast<const char*>(data() ? data() : nullptr), length()};
    }
    // The bytes as text: UTF-8 (invalid sequences one character per byte) or the locale's code
    // page.
    KT_String text(bool utf8) const;
};

// Appends big-endian values and strings to a stream; `ok` tells whether every append succeeded.
class KT_API KT_SshWriter {
public:
    explicit KT_SshWriter(KT_Stream& out) : out_(out) {}
    KT_SshWriter& u8(std::uint8_t v);
    KT_SshWriter& u32(std::uint32_t v);
    KT_SshWriter& u64(std::uint64_t v);
    KT_SshWriter& boolean(bool v) { return u8(v ? 1 : 0); }
    KT_SshWriter& str(std::string_view bytes);
    KT_SshWriter& str(const KT_Stream& bytes);
    KT_SshWriter& raw(const void* bytes, std::size_t n);
    // An unsigned big-endian magnitude as an mpint (leading zeros dropped, a zero byte added
    // when the top bit is set).
    KT_SshWriter& mpint_bytes(const unsigned char* magnitude, std::size_t n);
    KT_SshWriter& mpint(const BIGNUM* bn);
    bool ok() const { return ok_; }

private:
    KT_Stream& out_;
    bool ok_ = true;
};

class KT_API KT_SshReader {
public:
    KT_SshReader() = default;
    KT_SshReader(const void* bytes, std::size_t n)
        : p_(static_cast<const unsigned char*>(bytes)), n_(n) {}
    explicit KT_SshReader(std::string_view bytes) : KT_SshReader(bytes.data(), bytes.size()) {}
    explicit KT_SshReader(const KT_Stream& s) : KT_SshReader(s.data(), s.length()) {}

    [[nodiscard]] bool u8(std::uint8_t& v);
    [[nodiscard]] bool u32(std::uint32_t& v);
    [[nodiscard]] bool u64(std::uint64_t& v);
    [[nodiscard]] bool boolean(bool& v);
    // A view into the reader's bytes, valid as long as they are.
    [[nodiscard]] bool str(std::string_view& v);
    [[nodiscard]] bool str(KT_SshString& v);
    [[nodiscard]] bool raw(std::size_t n, std::string_view& v);
    // A non-negative mpint of at most kSshMaxMpint bytes into `bn` (a negative one is refused:
    // none of the values the client reads may be negative).
    [[nodiscard]] bool mpint(BIGNUM* bn);
    [[nodiscard]] bool skip(std::size_t n);

    std::size_t left() const { return n_ - pos_; }
    bool at_end() const { return pos_ == n_; }
    std::string_view rest() const { return {reinterpret_cast<const char*>(p_) + pos_, n_ - pos_}; }

private:
    const unsigned char* p_ = nullptr;
    std::size_t n_ = 0;
    std::size_t pos_ = 0;
};

// mpint into and out of a storage (the forms the message records use).
[[nodiscard]] KT_API bool ssh_read_mpint(BIGNUM* bn, KT_Storage& storage);
[[nodiscard]] KT_API bool ssh_write_mpint(const BIGNUM* bn, KT_Storage& storage);

// RFC 4253, section 7.1: the first name of the client's list that the server's list also holds
// (items trimmed, empty items dropped, names compared exactly); empty when none.
KT_API std::string ssh_choose(std::string_view client, std::string_view server);
// Whether a comma-separated list holds the name.
KT_API bool ssh_list_has(std::string_view list, std::string_view name);
