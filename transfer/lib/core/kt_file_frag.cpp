/*
 * Keeps the byte ranges of a file transfer, stores them as checked records and hands them out
 * piece by piece. A journal's records are read back into fragments, cover() fills the gaps between
 * those with pending ranges, and next() picks the following piece, splitting long ones. The list
 * lock guards the container and is taken inside each method; fragment states also belong to the
 * state lock, which comes first when both are needed.
 */
#include "core/kt_file_frag.h"

#include <algorithm>

#include "core/kt_stat.h"
#include "core/kt_storage.h"

namespace {

std::uint32_t check1(const KT_FileFrag& f) {
    return static_cast<std::uint32_t>(f.pos);
}

// With start 0x12345 and end 0x1ABCD the word is 0xABCD2345.
std::uint32_t check2(const KT_FileFrag& f) {
    return (static_cast<std::uint32_t>(f.end & 0xFFFF) << 16) |
           static_cast<std::uint32_t>(f.start & 0xFFFF);
}

}  // namespace

bool KT_FileFrag::write_bin(KT_Storage& storage) const {
    KT_Stat st(storage.write_le(start) && storage.write_le(end) && storage.write_le(pos) &&
                   storage.write_le(check1(*this)) && storage.write_le(check2(*this)),
               KT_STAT_AT);
    return st;
}

bool KT_FileFrag::read_bin(KT_Storage& storage, bool& read) {
    // Reading into a local fragment keeps this object's range untouched when the record is short
    // or damaged; only its state then changes.
    KT_FileFrag f;
    std::uint32_t c1 = 0;
    std::uint32_t c2 = 0;
    read = storage.read_le(f.start) && storage.read_le(f.end) && storage.read_le(f.pos) &&
           storage.read_le(c1) && storage.read_le(c2);
    // The range test matters besides the check words: a record of 32 zero bytes has agreeing check
    // words but fails because start is not below end.
    KT_Stat st(read && c1 == check1(f) && c2 == check2(f) && f.valid(), KT_STAT_AT);
    if (!st) {
        state = KT_FRAG_FAILED;
        return false;
    }
    start = f.start;
    end = f.end;
    pos = f.pos;
    state = pos == end ? KT_FRAG_COMPLETE : KT_FRAG_PARTIAL;
    return true;
}

KT_FileFragMan::~KT_FileFragMan() = default;

void KT_FileFragMan::clear() {
    std::lock_guard guard(list_lock_);
    frags_.clear();
}

bool KT_FileFragMan::insert(std::unique_ptr<KT_FileFrag> frag) {
    std::lock_guard guard(list_lock_);
    // upper_bound finds the first fragment with a greater start, which puts equal starts in order
    // of insertion.
    const auto at = std::upper_bound(
        frags_.begin(), frags_.end(), frag->start,
        [](std::int64_t start, const std::unique_ptr<KT_FileFrag>& f) { return start < f->start; });
    frags_.insert(at, std::move(frag));
    return true;
}

bool KT_FileFragMan::add(const KT_FileFrag& frag) {
    return insert(std::make_unique<KT_FileFrag>(frag));
}

bool KT_FileFragMan::add(KT_FRAG_STATE state, std::int64_t start, std::int64_t end) {
    return add(KT_FileFrag{.start = start, .end = end, .pos = start, .state = state});
}

bool KT_FileFragMan::find_at(std::int64_t offset, KT_FileFrag*& frag) {
    std::lock_guard guard(list_lock_);
    for (const auto& f : frags_) {
        if (offset >= f->start && offset < f->end) {
            frag = f.get();
            return true;
        }
    }
    return false;
}

bool KT_FileFragMan::find_state(KT_FRAG_STATE state, KT_FileFrag** frag) {
    std::lock_guard guard(list_lock_);
    for (const auto& f : frags_) {
        if (f->state != state) continue;
        if (frag) *frag = f.get();
        return true;
    }
    return false;
}

KT_FileFrag* KT_FileFragMan::take_unbegun() {
    std::lock_guard guard(list_lock_);
    for (const auto& f : frags_) {
        if (f->state != KT_FRAG_TRANS || f->begun) continue;
        // Marked while the list lock is held, so two callers cannot receive the same fragment.
        f->begun = true;
        return f.get();
    }
    return nullptr;
}

bool KT_FileFragMan::all_done() {
    std::lock_guard guard(list_lock_);
    return std::all_of(frags_.begin(), frags_.end(),
                       [](const auto& f) { return f->state == KT_FRAG_COMPLETE; });
}

bool KT_FileFragMan::cover(std::int64_t size) {
    // The ranges are copied out because add() takes list_lock_ itself, and a std::mutex must not
    // be locked twice by one thread.
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    {
        std::lock_guard guard(list_lock_);
        for (const auto& f : frags_) ranges.emplace_back(f->start, f->end);
    }
    if (ranges.empty()) return size <= 0 || add(KT_FRAG_PENDING, 0, size);
    // The cursor is the end of the part covered so far. With size 100 and fragments [10, 30) and
    // [20, 50), the loop adds [0, 10) and the last line adds [50, 100).
    std::int64_t cursor = 0;
    for (const auto& [start, end] : ranges) {  // in order of start
        if (cursor >= size) break;
        if (start > cursor && !add(KT_FRAG_PENDING, cursor, std::min(start, size))) return false;
        // max keeps the cursor from moving back when a fragment lies inside an earlier one.
        cursor = std::max(cursor, end);
    }
    return cursor >= size || add(KT_FRAG_PENDING, cursor, size);
}

// The state is left as found, so the caller must change it before asking again or it gets the same
// fragment. A pending [0, 250000) with the default size becomes [0, 102400), and [102400, 250000)
// stays pending.
bool KT_FileFragMan::next(KT_FileFrag*& frag, std::int64_t size) {
    frag = nullptr;
    if (size <= 0) size = kMinSize;
    if (find_state(KT_FRAG_PARTIAL, &frag)) return true;
    if (!find_state(KT_FRAG_PENDING, &frag)) return true;
    if (frag->end - frag->start <= size) return true;
    // The remainder is added before this fragment is shortened, so a failure here loses no bytes
    // from the plan.
    if (!add(KT_FRAG_PENDING, frag->start + size, frag->end)) {
        frag = nullptr;
        return false;
    }
    frag->end = frag->start + size;
    frag->pos = std::min(frag->pos, frag->end);
    return true;
}

std::int64_t KT_FileFragMan::done_size() {
    // The fragments' states change under the state lock when their transfers end.
    std::lock_guard states(state_lock_);
    std::lock_guard guard(list_lock_);
    std::int64_t n = 0;
    for (const auto& f : frags_) {
        if (f->state == KT_FRAG_COMPLETE) {
            n += std::max<std::int64_t>(f->end - f->start, 0);
        } else if (f->valid()) {
            n += f->pos - f->start;
        }
    }
    return n;
}

std::vector<KT_FileFrag*> KT_FileFragMan::frags() {
    std::lock_guard guard(list_lock_);
    std::vector<KT_FileFrag*> out;
    out.reserve(frags_.size());
    // The pointers survive later insertions, since the vector moves only the owning unique_ptrs
    // and not the fragments.
    for (const auto& f : frags_) out.push_back(f.get());
    return out;
}
