/*
 * Builds block, text and big-endian access on a storage's virtual read and write, and implements
 * the stream that keeps its bytes in memory. Text mode holds a carriage return back between two
 * reads, in a small stream that open and close throw away. The memory stream is a window (start
 * and length) in one buffer: appended bytes find their room through extend, and consumed bytes
 * leave through remove, which also decides when memory goes back. Either of them may move or free
 * the buffer, so a pointer taken from data() must not be kept across such a call.
 */
#include "core/kt_storage.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "core/kt_blowfish.h"
#include "core/kt_string_std.h"

// ---- KT_Storage ------------------------------------------------------------------------------

KT_Storage::KT_Storage() = default;
// A copy starts without a held-back byte: that byte belongs to the read position of the source,
// which is not copied here.
KT_Storage::KT_Storage(const KT_Storage&) : KT_SafeObj() {}
KT_Storage& KT_Storage::operator=(const KT_Storage&) {
    return *this;
}
KT_Storage::~KT_Storage() = default;

void KT_Storage::discard_held() {
    held_.reset();
}

// A CR held back from an earlier text read must not turn up in front of the data read next, so
// opening and closing both drop it.
bool KT_Storage::open() {
    discard_held();
    return true;
}

bool KT_Storage::close() {
    discard_held();
    return true;
}

std::size_t KT_Storage::read(void* buffer, std::size_t size, KT_TRANS_MODE mode) {
    return mode == KT_TRANS_ASCII ? read_text(buffer, size) : 0;
}

// Example with size 4 and the data "abc" CR LF: the binary read fills the block with "abc" CR, the
// CR goes to held_ and 3 is returned. The next call delivers CR LF together.
std::size_t KT_Storage::read_text(void* buffer, std::size_t size) {
    if (!buffer || size == 0) return 0;
    // Made at the first text read, not in the constructor: KT_Stream is itself a KT_Storage, so
    // building one for every storage would recurse without end.
    if (!held_) {
        held_ = std::make_unique<KT_Stream>(1);
    }
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t got = held_->read(out, size, KT_TRANS_BINARY);
    // Fill the block: a short binary read then means the end of the data, never a pause of the
    // source, so a trailing CR is only delivered when nothing can follow it.
    while (held_->empty() && got < size) {
        const std::size_t more = read(out + got, size - got, KT_TRANS_BINARY);
        if (more == 0) break;
        got += more;
    }
    // With a block of one byte the CR is delivered at once. Holding it back would return 0, which
    // callers take for the end of the data.
    if (got == size && size >= 2 && out[got - 1] == '\r') {
        // Keep the CR for the next block, in front of whatever is still held.
        KT_Stream rest(1);
        // The count drops only when the CR has been stored; if memory runs out it stays in this
        // block, so the pair may be split.
        if (rest.append(out + got - 1, 1) && rest.append(*held_) && held_->assign(rest)) --got;
    }
    return got;
}

// One read may deliver less than asked without being at the end, hence the loop; a result below n
// means that a read delivered nothing.
std::size_t KT_Storage::read_full(void* buffer, std::size_t n) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t got = 0;
    while (got < n) {
        const std::size_t more = read(out + got, n - got, KT_TRANS_BINARY);
        if (more == 0) break;
        got += more;
    }
    return got;
}

// Fills the buffer from its last byte to its first: the wire bytes 12 34 end up as 34 12, which a
// little-endian host reads as 0x1234. After a failure the bytes already read stay consumed and the
// buffer is partly filled.
bool KT_Storage::read_nbo(void* buffer, std::size_t n) {
    auto* out = static_cast<unsigned char*>(buffer);
    KT_Stat st(KT_STAT_INIT);
    for (std::size_t i = n; i > 0 && st; --i) st = read(out + i - 1, 1, KT_TRANS_BINARY) == 1;
    return st;
}

// Sends the highest byte first by walking the host integer backwards. Bytes written before a
// failure are not taken back.
bool KT_Storage::write_nbo(const void* bytes, std::size_t n) {
    const auto* in = static_cast<const unsigned char*>(bytes);
    KT_Stat st(KT_STAT_INIT);
    for (std::size_t i = n; i > 0 && st; --i) st = write(in + i - 1, 1) == 1;
    return st;
}

// ---- KT_Stream -------------------------------------------------------------------------------

KT_Stream::KT_Stream(unsigned grow_step) : grow_step_(grow_step ? grow_step : 1) {}

// The growth step is copied but the amount set by keep() is not. When memory runs out the copy is
// empty, and only the KT_Stat tells.
KT_Stream::KT_Stream(const KT_Stream& other) : KT_Storage(other), grow_step_(other.grow_step_) {
    KT_Stat st(append(other), KT_STAT_AT);
}

KT_Stream& KT_Stream::operator=(const KT_Stream& other) {
    KT_Stat st(assign(other), KT_STAT_AT);
    return *this;
}

KT_Stream::~KT_Stream() = default;

// The old buffer is released only after the new one exists and is filled, so a failure leaves the
// stream as it was. A capacity of 0 passes the first test only for an empty stream, and then
// leaves it without a buffer.
bool KT_Stream::realloc(std::size_t capacity) {
    if (capacity < length_) return false;
    std::unique_ptr<unsigned char[]> fresh;
    if (capacity > 0) {
        try {
            fresh = std::make_unique_for_overwrite<unsigned char[]>(capacity);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    if (length_) std::memcpy(fresh.get(), data(), length_);
    buffer_ = std::move(fresh);
    capacity_ = capacity;
    start_ = 0;
    return true;
}

// The bytes must not lie in this stream's own buffer, because extend may move or free it before
// they are copied.
bool KT_Stream::append(const void* bytes, std::size_t n) {
    KT_Stat st(bytes != nullptr, KT_STAT_AT);
    if (!st || n == 0) return st;
    unsigned char* tail = extend(n);
    st = tail != nullptr;
    if (!st) return false;
    std::memcpy(tail, bytes, n);
    return true;
}

// The new bytes count as held at once and are uninitialised until the caller fills them. With
// capacity 8, start 5 and length 3, asking for 2 moves the 3 bytes to the front and returns offset
// 3. A full buffer of 100 with growth step 4 asked for 1 becomes max(101, 104, 200) = 200.
unsigned char* KT_Stream::extend(std::size_t n) {
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max() / 2;
    // Keeps the length within half the range of size_t, so the sums below cannot wrap.
    if (n > kMax - length_) return nullptr;
    // Here null means that there is no buffer yet, not that memory ran out.
    if (n == 0) return buffer_ ? buffer_.get() + start_ + length_ : nullptr;
    if (start_ + length_ + n > capacity_) {
        if (length_ + n <= capacity_ && start_ >= length_) {
            // The consumed space in front is at least as large as what moves into it.
            std::memmove(buffer_.get(), data(), length_);
            start_ = 0;
        } else {
            const std::size_t wanted = std::max({length_ + n, capacity_ + grow_step_,
                                                 capacity_ <= kMax ? capacity_ * 2 : capacity_});
            if (!realloc(wanted)) return nullptr;
        }
    }
    unsigned char* tail = buffer_.get() + start_ + length_;
    length_ += n;
    return tail;
}

bool KT_Stream::reserve(std::size_t n) {
    if (buffer_ || n == 0) return true;
    return realloc(n);
}

void KT_Stream::shrink_tail(std::size_t n) {
    length_ -= n < length_ ? n : length_;
}

bool KT_Stream::append(const KT_Stream& other) {
    if (other.empty()) return true;
    // Appending a stream to itself needs a copy first, since growing would free the very bytes
    // being read.
    if (&other == this) {
        const KT_Stream copy(other);
        return append(copy.data(), copy.length());
    }
    return append(other.data(), other.length());
}

std::size_t KT_Stream::write(const void* bytes, std::size_t n) {
    if (!bytes) return 0;
    return append(bytes, n) ? n : 0;
}

std::size_t KT_Stream::read(void* buffer, std::size_t n, KT_TRANS_MODE mode) {
    if (mode == KT_TRANS_ASCII) return read_text(buffer, n);
    if (!buffer || empty()) return 0;
    const std::size_t take = std::min(n, length_);
    std::memcpy(buffer, data(), take);
    if (!remove(take)) return 0;
    return take;
}

// Shrinking example: capacity 1000, 300 bytes held, growth step 1. Removing 60 leaves 240, not
// above 250, so the buffer shrinks to 240 bytes, or to 500 if keep(500) was set.
bool KT_Stream::remove(std::size_t n) {
    KT_Stat st(buffer_ != nullptr && n <= length_, KT_STAT_AT);
    if (!st) return false;
    start_ += n;
    length_ -= n;
    if (length_ == 0) {
        // A stream that keeps its memory starts over in the same buffer.
        if (keep_ && capacity_ <= keep_) {
            start_ = 0;
            return true;
        }
        clear();
        return true;
    }
    // Give memory back once at most a quarter is used; a failed shrink keeps the larger buffer.
    if (capacity_ > grow_step_ && capacity_ > keep_ && length_ <= capacity_ / 4)
        (void)realloc(std::max(length_, keep_));
    return true;
}

// Frees the buffer whatever keep() asked for; the keep amount and the growth step stay set.
void KT_Stream::clear() {
    buffer_.reset();
    start_ = 0;
    length_ = 0;
    capacity_ = 0;
}

// The old bytes are gone before the new ones are copied, so a failure leaves the stream empty. The
// test for the same object must come first, or the source would be cleared too.
bool KT_Stream::assign(const KT_Stream& other) {
    if (&other == this) return true;
    clear();
    KT_Stat st(append(other), KT_STAT_AT);
    return st;
}

bool KT_Stream::operator==(const KT_Stream& other) const {
    return length_ == other.length_ &&
           (length_ == 0 || std::memcmp(data(), other.data(), length_) == 0);
}

// A stored zero byte and an empty stream both give 0; test empty() beforehand to tell them apart.
unsigned char KT_Stream::get() {
    KT_Stat st(!empty(), KT_STAT_AT);
    if (!st) return 0;
    const unsigned char b = data()[0];
    if (!remove(1)) return 0;
    return b;
}

// The position counts from the first held byte, not from the start of the buffer, and is left
// unwritten on a miss.
bool KT_Stream::find(unsigned char byte, std::size_t& pos) const {
    if (empty()) return false;
    const void* hit = std::memchr(data(), byte, length_);
    if (!hit) return false;
    pos = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - data());
    return true;
}

bool KT_Stream::find(const char* needle, std::size_t& pos, bool case_sensitive) const {
    const std::size_t m = needle ? std::strlen(needle) : 0;
    if (m == 0) return true;
    if (m > length_) return false;
    auto same = [case_sensitive](unsigned char a, unsigned char b) {
        return case_sensitive ? a == b : std::toupper(a) == std::toupper(b);
    };
    for (std::size_t i = 0; i + m <= length_; ++i) {
        std::size_t k = 0;
        while (k < m && same(data()[i + k], static_cast<unsigned char>(needle[k]))) ++k;
        if (k == m) {
            pos = i;
            return true;
        }
    }
    return false;
}

// Any read that answers 0 ends the loop. If an append fails, the chunks stored before it stay in
// the stream.
bool KT_Stream::read_bin(KT_Storage& storage) {
    clear();
    KT_Stat st(KT_STAT_INIT);
    unsigned char chunk[4096];
    while (st) {
        const std::size_t got = storage.read(chunk, sizeof chunk, KT_TRANS_BINARY);
        if (got == 0) break;
        st = append(chunk, got);
    }
    return st;
}

bool KT_Stream::write_bin(KT_Storage& storage) const {
    if (empty()) return true;
    KT_Stat st(storage.write(data(), length_) > 0, KT_STAT_AT);
    return st;
}

KT_String KT_Stream::hex_dump(std::size_t max_bytes) const {
    const std::size_t n = max_bytes == 0 ? length_ : std::min(max_bytes, length_);
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string text;
    for (std::size_t line = 0; line < n; line += 16) {
        if (line) text.push_back(u'\n');
        // Both columns have a fixed width, so the characters of a short last line still start at
        // column 48; the final trim removes the padding after them.
        std::u16string hex(48, u' ');
        std::u16string chars(16, u' ');
        for (std::size_t k = 0; k < 16 && line + k < n; ++k) {
            const unsigned char b = data()[line + k];
            hex[k * 3] = digits[b >> 4];
            hex[k * 3 + 1] = digits[b & 0x0F];
            chars[k] = b < 32 ? u'.' : static_cast<char16_t>(b);
        }
        text += hex;
        text += chars;
    }
    return KT_String(std::u16string_view(text)).trim();
}

bool KT_Stream::encrypt_bf(const KT_String& key) {
    if (empty()) return true;
    const KT_StringStd key8(key.data());
    KT_Stat st(key8.length() > 0 && length_ <= 0xFFFFFFF0u, KT_STAT_AT);
    if (!st) return false;
    // The padding comes to 1 to 8 bytes: 3 bytes plus the length field make 7 and give 8, while 4
    // bytes make 8 and give 16.
    const std::size_t total = ((length_ + 4) & ~std::size_t{7}) + 8;
    std::vector<unsigned char> plain(total, 0);
    const auto n = static_cast<std::uint32_t>(length_);
    for (unsigned i = 0; i < 4; ++i) plain[i] = static_cast<unsigned char>(n >> (8 * i));
    std::memcpy(plain.data() + 4, data(), length_);
    kt_bf_ecb_encrypt(plain.data(), plain.size(),
                      reinterpret_cast<const unsigned char*>(key8.data()), key8.length());
    clear();
    st = append(plain.data(), plain.size());
    return st;
}

bool KT_Stream::decrypt_bf(const KT_String& key) {
    if (empty()) return true;
    const KT_StringStd key8(key.data());
    KT_Stat st(key8.length() > 0, KT_STAT_AT);
    if (!st) {
        clear();
        return false;
    }
    // Rounds up to whole cipher blocks with zero bytes: 13 bytes are decrypted as 16.
    std::vector<unsigned char> plain((length_ + 7) & ~std::size_t{7}, 0);
    std::memcpy(plain.data(), data(), length_);
    kt_bf_ecb_decrypt(plain.data(), plain.size(),
                      reinterpret_cast<const unsigned char*>(key8.data()), key8.length());
    clear();
    std::uint32_t n = 0;
    for (unsigned i = 0; i < 4; ++i) n |= std::uint32_t{plain[i]} << (8 * i);
    // Written as a subtraction because n + 4 would wrap in 32 bits for a huge n. A plain text of
    // 16 bytes admits lengths up to 12.
    st = plain.size() >= 4 && n <= plain.size() - 4;
    if (st) st = append(plain.data() + 4, n);
    if (!st) clear();
    return st;
}
