// KT_AConv: the line-end converter of ASCII-mode transfers (LF on the network; locally LF, this
// system's line end, or CR LF when asked).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/kt_export.h"
#include "core/kt_stat.h"
#include "core/kt_storage.h"

class KT_API KT_AConv : public KT_SafeObj {
public:
    // local_crlf: local files end lines with CR LF (converted); otherwise with LF, and ASCII mode
    // hands the bytes through unchanged (still counted).
    explicit KT_AConv(bool local_crlf = false);
    // Takes the counters; each converter keeps its own buffer.
    KT_AConv(const KT_AConv& other);
    KT_AConv& operator=(const KT_AConv& other);
    virtual ~KT_AConv();

    // Local file -> server: in ASCII mode every CR LF becomes LF; the read counter grows by the
    // converted length. Other modes hand back the input unchanged and count nothing. The returned
    // pointer is valid until the next conversion by this object; null when the conversion failed.
    const unsigned char* read(const unsigned char* bytes, std::size_t count, std::size_t& count_out,
                              KT_TRANS_MODE mode);
    // Server -> local file: in ASCII mode every LF becomes CR LF; the write counter grows by the
    // input count.
    const unsigned char* write(const unsigned char* bytes, std::size_t count,
                               std::size_t& count_out, KT_TRANS_MODE mode);
    void reset() { read_sum_ = write_sum_ = 0; }
    std::int64_t sz_in_sum() const { return static_cast<std::int64_t>(read_sum_); }
    std::int64_t sz_out_sum() const { return static_cast<std::int64_t>(write_sum_); }

protected:
    const unsigned char* conv(const unsigned char* bytes, std::size_t count, std::size_t& count_out,
                              const char* pattern, std::size_t pattern_length,
                              const char* replacement, std::size_t replacement_length);

private:
    std::uint64_t read_sum_ = 0;
    std::uint64_t write_sum_ = 0;
    bool local_crlf_;
    std::unique_ptr<KT_Stream> buffer_;
};
