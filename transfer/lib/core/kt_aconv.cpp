/*
 * Converts line ends between local files and the network in ASCII mode and counts the bytes
 * passed. read and write share conv and its one buffer, so each conversion overwrites the result
 * of the one before. Both counters measure the network form, with LF line ends.
 */
#include "core/kt_aconv.h"

#include <cstring>

KT_AConv::KT_AConv(bool local_crlf) : local_crlf_(local_crlf) {}
KT_AConv::KT_AConv(const KT_AConv& other)
    : KT_SafeObj(),
      read_sum_(other.read_sum_),
      write_sum_(other.write_sum_),
      local_crlf_(other.local_crlf_) {}
KT_AConv& KT_AConv::operator=(const KT_AConv& other) {
    read_sum_ = other.read_sum_;
    write_sum_ = other.write_sum_;
    local_crlf_ = other.local_crlf_;
    return *this;
}
KT_AConv::~KT_AConv() = default;

const unsigned char* KT_AConv::read(const unsigned char* bytes, std::size_t count,
                                    std::size_t& count_out, KT_TRANS_MODE mode) {
    if (mode != KT_TRANS_ASCII || !local_crlf_) {
        count_out = count;
        if (mode == KT_TRANS_ASCII) read_sum_ += count;
        return bytes;
    }
    const unsigned char* out = conv(bytes, count, count_out, "\r\n", 2, "\n", 1);
    // Counts the converted length: "ab\r\ncd" is 6 local bytes but adds 5. A failed conversion
    // adds nothing.
    if (out) read_sum_ += count_out;
    return out;
}

const unsigned char* KT_AConv::write(const unsigned char* bytes, std::size_t count,
                                     std::size_t& count_out, KT_TRANS_MODE mode) {
    if (mode != KT_TRANS_ASCII || !local_crlf_) {
        count_out = count;
        if (mode == KT_TRANS_ASCII) write_sum_ += count;
        return bytes;
    }
    const unsigned char* out = conv(bytes, count, count_out, "\n", 1, "\r\n", 2);
    // The input is the network form here, so its length is counted and not that of the longer
    // result.
    if (out) write_sum_ += count;
    return out;
}

const unsigned char* KT_AConv::conv(const unsigned char* bytes, std::size_t count,
                                    std::size_t& count_out, const char* pattern,
                                    std::size_t pattern_length, const char* replacement,
                                    std::size_t replacement_length) {
    count_out = 0;
    if (!buffer_) buffer_ = std::make_unique<KT_Stream>(512);
    buffer_->clear();
    KT_Stat st(KT_STAT_INIT);
    std::size_t i = 0;
    std::size_t run = 0;  // start of the bytes copied unchanged
    while (st && i < count) {
        const void* hit = std::memchr(bytes + i, pattern[0], count - i);
        if (!hit) break;
        const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - bytes);
        // The length test comes first, so that memcmp does not read past the input when the
        // pattern's first byte is the last one.
        if (at + pattern_length <= count && std::memcmp(bytes + at, pattern, pattern_length) == 0) {
            st = buffer_->append(bytes + run, at - run);
            if (st) st = buffer_->append(replacement, replacement_length);
            i = at + pattern_length;
            run = i;
        } else {
            // run stays where it is, so a CR without LF is copied along with the bytes around it.
            i = at + 1;
        }
    }
    if (st && run < count) st = buffer_->append(bytes + run, count - run);
    if (!st) return nullptr;
    count_out = buffer_->length();
    static const unsigned char nothing = 0;
    // An empty result may have no storage; a pointer to a static byte keeps it apart from null,
    // which means failure.
    return buffer_->data() ? buffer_->data() : &nothing;
}
