// Reading a file's content line by line for the data-source file and the importers: each line
// is the bytes up to the next line feed, decoded from UTF-8 and trimmed; the reader counts lines
// (from 1, blank ones included) so that errors can name them, and sends the share of the bytes
// read so far as progress messages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"

class KT_Informer;

class KT_API KT_DsLines {
public:
    // Bytes of the longest line taken: room for the longest key and value in UTF-8.
    static constexpr std::size_t kMaxLineBytes = std::size_t{64} << 20;

    KT_DsLines(const KT_Stream& content, KT_Informer* informer)
        : data_(content.data()), size_(content.length()), informer_(informer) {}

    // The next line (possibly empty); false at the end of the content.
    bool next(KT_String& line);
    // Whether the line `next` gave last was longer than any line of a valid file may be (it is
    // then given empty).
    bool too_long() const { return too_long_; }
    // The number of the line `next` gave last.
    std::uint32_t number() const { return number_; }
    // Sends the share of the bytes read as a whole percentage when it changed.
    void progress();
    // "line N: " and the text, for the line `next` gave last or for another one.
    KT_String error(const KT_String& text) const { return error(text, number_); }
    static KT_String error(const KT_String& text, std::uint32_t line);

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::uint32_t number_ = 0;
    KT_Informer* informer_;
    std::uint32_t last_sent_ = 101;
    bool too_long_ = false;
};
