// File fragments of multi-part transfers: KT_FileFrag is one byte range [start, end) of a file
// with the position reached and its state; KT_FileFragMan keeps a file's fragments in order of
// their start, cuts the file into ranges that connections take one by one and sums the bytes
// already transferred.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/kt_export.h"

class KT_Storage;

enum KT_FRAG_STATE : std::int32_t {
    KT_FRAG_PENDING = 0,
    KT_FRAG_PARTIAL = 1,
    KT_FRAG_TRANS = 2,  // a connection transfers it
    KT_FRAG_COMPLETE = 3,
    KT_FRAG_FAILED = 4,  // failed, or its record was damaged
};

struct KT_API KT_FileFrag {
    // Bytes of the record: start, end and pos (signed 64-bit), then two check words.
    static constexpr unsigned kRecord = 32;

    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t pos = 0;  // the next byte to transfer, start <= pos <= end
    std::int32_t state = KT_FRAG_PENDING;
    std::int64_t jrnl_off = 0;  // where the journal keeps the record; 0 until it is written
    // A connection has begun fetching it (not recorded): handed to a request, a fragment waits
    // for that request's connection, and another connection that is free first may take it.
    bool begun = false;

    bool complete() const { return pos == end; }
    bool valid() const { return start < end && start <= pos && pos <= end; }

    // The record, little-endian; the check words are the low 32 bits of pos and the low 16 bits
    // of end above the low 16 bits of start. False on a short write.
    [[nodiscard]] bool write_bin(KT_Storage& storage) const;
    // Reads a record: `read` tells whether all 32 bytes were there (false marks the end of a
    // journal's records). The record is taken when its check words agree and its range is valid;
    // the state becomes complete when pos reached end, else partial. A damaged record sets the
    // state to failed and gives false.
    [[nodiscard]] bool read_bin(KT_Storage& storage, bool& read);
};

class KT_API KT_FileFragMan {
public:
    static constexpr std::int64_t kMinSize = 102400;  // the longest range next() hands out by default

    KT_FileFragMan() = default;
    KT_FileFragMan(const KT_FileFragMan&) = delete;
    KT_FileFragMan& operator=(const KT_FileFragMan&) = delete;
    virtual ~KT_FileFragMan();

    // Adds a copy of the fragment in order of start (after those with the same start).
    bool add(const KT_FileFrag& frag);
    bool add(KT_FRAG_STATE state, std::int64_t start, std::int64_t end);
    // The first fragment that holds the file offset; false when none does.
    bool find_at(std::int64_t offset, KT_FileFrag*& frag);
    // The first fragment in the state; false when none is.
    bool find_state(KT_FRAG_STATE state, KT_FileFrag** frag = nullptr);
    // The first fragment in transfer that no connection has begun, marked begun; null when none
    // is. Under the state lock.
    KT_FileFrag* take_unbegun();
    // Every fragment is complete (also when there is none).
    bool all_done();
    // Adds pending fragments for the parts of [0, size) that no fragment covers; existing
    // fragments stay as they are. False when one cannot be added.
    bool cover(std::int64_t size);
    // The next fragment to transfer: a partial one whole, else a pending one cut to `size`
    // (the remainder stays pending). `frag` is null when nothing is left; false only when the
    // remainder cannot be added.
    bool next(KT_FileFrag*& frag, std::int64_t size = kMinSize);
    // Bytes transferred: complete fragments whole, others up to their position. Takes the
    // state lock (never call it holding that lock).
    std::int64_t done_size();
    // The fragments in order of start; they live as long as the manager (or until clear).
    std::vector<KT_FileFrag*> frags();
    // Drops every fragment; only while none is handed out.
    void clear();

    // Taken by the users of the manager around changes of fragment states and of the done flag;
    // always before the manager's own list lock.
    std::mutex& state_lock() { return state_lock_; }
    bool done() const { return done_; }
    void set_done(bool done) { done_ = done; }

private:
    bool insert(std::unique_ptr<KT_FileFrag> frag);

    std::mutex state_lock_;
    std::mutex list_lock_;
    std::vector<std::unique_ptr<KT_FileFrag>> frags_;
    bool done_ = false;
};
