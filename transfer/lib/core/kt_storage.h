// KT_Storage: the abstract byte source and sink of the library; KT_Stream: the growable memory
// stream. Every persistent or wire structure reads and writes itself through a storage
// (`read_bin`, `write_bin`).
//
// Library files are little-endian (integers of the field's width, bool as one byte, KT_String as
// a u32 count and UTF-16LE units); wire protocols are big-endian through read_nbo/write_nbo.
// Failures answer false and are recorded in a KT_Stat; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "core/kt_export.h"
#include "core/kt_stat.h"
#include "core/kt_string.h"

enum KT_TRANS_MODE {
    KT_TRANS_BINARY = 1,  // bytes as they are
    KT_TRANS_ASCII = 2,   // text: blocks never end inside a CR LF pair
};

class KT_API KT_Storage : public KT_SafeObj {
public:
    KT_Storage();
    KT_Storage(const KT_Storage&);
    KT_Storage& operator=(const KT_Storage&);
    virtual ~KT_Storage();

    virtual bool opened() const { return true; }
    virtual bool open();
    virtual bool close();
    // The number of bytes delivered. The default serves text mode only (over binary reads of the
    // concrete storage) and answers 0 for other modes.
    virtual std::size_t read(void* buffer, std::size_t size, KT_TRANS_MODE mode);
    // The number of bytes taken.
    virtual std::size_t write(const void* bytes, std::size_t size) = 0;

    // n bytes of a big-endian integer into a host (little-endian) one, and back. False at the
    // first byte that cannot be read or written.
    [[nodiscard]] bool read_nbo(void* buffer, std::size_t n);
    [[nodiscard]] bool write_nbo(const void* bytes, std::size_t n);

    // Binary reads until n bytes have come or a read delivers nothing; the number delivered.
    std::size_t read_full(void* buffer, std::size_t n);

    // Little-endian integers, enumerations and bool (one byte) of the field's width.
    template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>) [[nodiscard]] bool write_le(T value) {
        unsigned char b[sizeof(T)];
        auto v = to_bits(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
        return write(b, sizeof(T)) == sizeof(T);
    }
    template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>) [[nodiscard]] bool read_le(T& value) {
        unsigned char b[sizeof(T)];
        if (read_full(b, sizeof(T)) != sizeof(T)) return false;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) v |= std::uint64_t{b[i]} << (8 * i);
        if constexpr (std::is_same_v<T, bool>) {
            value = v != 0;
        } else {
            value = static_cast<T>(v);
        }
        return true;
    }

protected:
    // Text-mode read: delivers the held-back byte first, fills the rest with binary reads until the
    // block is full or the data end, and keeps back a CR that ends a full block of 2 bytes or more,
    // so that no CR LF pair is split between two blocks.
    std::size_t read_text(void* buffer, std::size_t size);
    void discard_held();

private:
    template <class T>
    static std::uint64_t to_bits(T value) {
        if constexpr (std::is_enum_v<T>) {
            return static_cast<std::uint64_t>(static_cast<std::underlying_type_t<T>>(value));
        } else {
            return static_cast<std::uint64_t>(value);
        }
    }

    std::unique_ptr<KT_Stream> held_;
};

// The bytes live in one buffer from a read offset on: appending grows the buffer geometrically
// (at least doubling it, at least by the growth step) and removing from the front moves the offset,
// so a stream used as a queue costs amortised O(1) per byte. Consumed space is reclaimed when the
// bytes held fit into it (one move of at most as many bytes as were consumed), and memory is given
// back once at most a quarter of the buffer is in use.
class KT_API KT_Stream : public KT_Storage {
public:
    explicit KT_Stream(unsigned grow_step = 1);
    KT_Stream(const KT_Stream& other);
    KT_Stream& operator=(const KT_Stream& other);
    ~KT_Stream() override;

    // Appends n bytes; false (stream unchanged) for a null pointer or when memory ran out. A new
    // buffer holds at least the bytes, the old capacity plus the growth step, and twice the old
    // capacity.
    [[nodiscard]] bool append(const void* bytes, std::size_t n);
    [[nodiscard]] bool append(const KT_Stream& other);
    // Appends n bytes for the caller to fill and returns where they start; null (stream
    // unchanged) when memory ran out. Protocol layers build records in place with it.
    [[nodiscard]] unsigned char* extend(std::size_t n);
    // A stream without a buffer takes one of exactly n bytes (n > 0), so that a stream that
    // will only ever hold a known small amount does not take a whole growth step; later growth
    // follows the usual steps. False when memory ran out; a stream with a buffer is unchanged.
    [[nodiscard]] bool reserve(std::size_t n);
    // Drops the last n bytes (all of them when fewer are held); memory is kept.
    void shrink_tail(std::size_t n);
    std::size_t write(const void* bytes, std::size_t n) override;
    std::size_t read(void* buffer, std::size_t n, KT_TRANS_MODE mode) override;
    // Removes n bytes from the front; false (nothing changes) when fewer are held. Removing every
    // byte frees the buffer, unless it is within the memory the stream keeps.
    [[nodiscard]] bool remove(std::size_t n);
    // Buffers up to this many bytes are kept when the stream empties or shrinks: a queue that is
    // filled and drained in large blocks (a session's input) then allocates once.
    void keep(std::size_t bytes) { keep_ = bytes; }
    void clear();
    // Clears, then appends the other's bytes; false when memory ran out.
    [[nodiscard]] bool assign(const KT_Stream& other);
    bool operator==(const KT_Stream& other) const;

    std::size_t length() const { return length_; }
    bool empty() const { return length_ == 0 || !buffer_; }
    // Bytes allocated (held bytes, consumed space before them and free space after them).
    std::size_t capacity() const { return capacity_; }
    unsigned grow_step() const { return grow_step_; }
    // The bytes, or null when the stream holds no buffer.
    const unsigned char* data() const { return buffer_ ? buffer_.get() + start_ : nullptr; }
    unsigned char* data() { return buffer_ ? buffer_.get() + start_ : nullptr; }

    unsigned char at(std::size_t index) const { return index < length_ ? data()[index] : 0; }
    // Removes and returns the first byte; 0 for an empty stream, recorded as a failure.
    unsigned char get();
    bool find(unsigned char byte, std::size_t& pos) const;
    // Case-insensitive (toupper) when case_sensitive is false; an empty needle is found at once
    // without writing pos.
    bool find(const char* needle, std::size_t& pos, bool case_sensitive) const;

    // Clears, then reads the storage to its end in 4,096-byte chunks.
    [[nodiscard]] bool read_bin(KT_Storage& storage);
    // One write of all bytes, without a length.
    [[nodiscard]] bool write_bin(KT_Storage& storage) const;

    // Lines of 16 bytes: "%02X " each, then the bytes as characters (below 32 as '.').
    KT_String hex_dump(std::size_t max_bytes = 0) const;

    // Blowfish-ECB envelope: a u32 length, the bytes, zero padding to a multiple of 8 (always at
    // least 4 zero bytes, a whole block when n + 4 is already a multiple of 8). Decryption answers
    // false and leaves the stream empty when the length read does not fit.
    [[nodiscard]] bool encrypt_bf(const KT_String& key);
    [[nodiscard]] bool decrypt_bf(const KT_String& key);

protected:
    // Moves the held bytes to the front of a new buffer of exactly `capacity` bytes (at least the
    // length); false when memory ran out.
    [[nodiscard]] bool realloc(std::size_t capacity);

private:
    unsigned grow_step_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t start_ = 0;  // read offset: the bytes before it were removed
    std::size_t length_ = 0;
    std::size_t capacity_ = 0;
    std::size_t keep_ = 0;
};
