// File fragments of multi-part transfers: KT_FileFrag is one byte range [start, end) of a file
// with the position reached; KT_FileFragMan is a file's list of fragments.
#pragma once

#include <cstdint>
#include <vector>

#include "core/kt_export.h"

struct KT_API KT_FileFrag {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t pos = 0;  // the next byte to transfer, start <= pos <= end

    bool complete() const { return pos == end; }
};

class KT_API KT_FileFragMan {
public:
    void add(const KT_FileFrag& frag) { frags_.push_back(frag); }
    std::vector<KT_FileFrag>& frags() { return frags_; }
    const std::vector<KT_FileFrag>& frags() const { return frags_; }
    // The fragment that holds the file offset; false when none does.
    bool find_at(std::int64_t offset, KT_FileFrag*& frag);

private:
    std::vector<KT_FileFrag> frags_;
};
