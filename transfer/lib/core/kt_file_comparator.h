// KT_FileComparator: the state of one content comparison of two byte streams (a source and a
// destination) under one of four methods, fed in blocks by KT_File::compare or by the download
// actions, with a readable report of the first difference.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"

enum KT_CMP_METHOD : std::uint32_t {
    KT_CMP_DIFFERENT = 0,  // ended with a difference (or never enabled): nothing more compared
    KT_CMP_EXACT = 1,      // the bytes
    KT_CMP_NOCASE = 2,     // letter case ignored
    KT_CMP_NOSPACE = 3,    // white space ignored
    KT_CMP_NOSPACE_NOCASE = 4,
};

class KT_API KT_FileComparator {
public:
    // Bytes kept pending between blocks, so white space that runs across a block end is seen.
    static constexpr std::size_t kLookAhead = 128;

    explicit KT_FileComparator(KT_CMP_METHOD method);

    // Adds a block of each side (null for none); both null ends the comparison. A difference
    // sets the method to 0.
    void feed(const unsigned char* src, std::size_t src_len, const unsigned char* dst,
              std::size_t dst_len);
    // Compares what is pending (all of it when final, else all but the last kLookAhead bytes of
    // each side); true when no difference was found. On a difference the report is set.
    bool compare_buffered(bool final);

    // Appends to the pending bytes of each side (KT_File::compare feeds through these).
    [[nodiscard]] bool add(const unsigned char* src, std::size_t src_len, const unsigned char* dst,
                           std::size_t dst_len);
    void set_method(KT_CMP_METHOD method) { method_ = method; }
    void set_done() { started_ = finished_ = true; }

    KT_CMP_METHOD method() const { return method_; }
    bool equal() const { return method_ != KT_CMP_DIFFERENT; }
    bool started() const { return started_; }
    bool finished() const { return finished_; }
    std::uint64_t src_pos() const { return src_pos_; }
    std::uint64_t dst_pos() const { return dst_pos_; }
    const KT_String& report() const { return report_; }

private:
    bool started_ = false;
    bool finished_ = false;
    KT_Stream src_{4096};
    KT_Stream dst_{4096};
    std::uint64_t src_pos_ = 0;
    std::uint64_t dst_pos_ = 0;
    KT_CMP_METHOD method_;
    KT_String report_;
};
