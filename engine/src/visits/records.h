// The engine's records of one accepted request (Hit) and of one client with its open visit
// (Visitor), and the interned URL and referrer entries that hits point to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "time_zone.h"

namespace lv2 {

// Where an interned record's entry sits in one report table: the table's generation (unique
// per table and per emptying, never 0) and the entry's position. Lets a table skip its hash
// lookup for a record it has seen.
struct TableSlotMemo {
    std::uint32_t generation = 0;
    std::uint32_t index = 0;
};

struct UrlEntry {
    std::string_view text;
    std::int32_t content_type = 0;  // fixed by the first hit of this text
    std::int32_t url_type = 0;      // the URL-only classification, computed once (0: not yet)
    // The content reports' per-URL slot (an index into their own list), valid while
    // content_generation equals theirs; saves a hash lookup per hit.
    mutable std::uint32_t content_generation = 0;
    mutable std::uint32_t content_slot = 0;
    mutable TableSlotMemo viewing_slot{};  // the page viewing-time table
    mutable TableSlotMemo path_rank{};     // the page's place by text among the path pages
    // Its place by text among the URLs of the content reports and of the page reports.
    mutable TableSlotMemo content_text_rank{};
    mutable TableSlotMemo page_text_rank{};
};

namespace classify {
struct SearchMatch;
struct AgentCacheEntry;
}

struct ReferrerEntry {
    std::string_view text;
    bool is_internal = false;
    // The search match of this referrer (nullptr: none), worked out once by the search family
    // and valid while search_generation equals the search tables' generation.
    mutable std::uint32_t search_generation = 0;
    mutable const classify::SearchMatch* search_match = nullptr;
    mutable TableSlotMemo referrer_slot{};  // the referrer table
};

// The cookie column of a hit and its values that matched tracker definitions ("NAME=value",
// name upper-cased). Made only when the site defines trackers and the hit has a cookie.
struct TrackerValues {
    std::string_view cookie;         // interned
    std::vector<std::string> user;   // definitions of kind 1
    std::vector<std::string> other;  // any other kind
};

[[nodiscard]] inline std::string_view text_or_empty(const char* text) {
    return text == nullptr ? std::string_view{} : std::string_view(text);
}

// One accepted request, kept small and trivially copyable because long visits hold many. The
// local broken-down time is not stored: it is the engine's local breakdown of `time`
// (Engine::local_time_of). Texts are interned and NUL-terminated; nullptr when absent.
struct Hit {
    const UrlEntry* url = nullptr;
    const ReferrerEntry* referrer = nullptr;
    std::int64_t time = 0;
    std::uint64_t bytes = 0;
    const char* user_name = nullptr;
    const char* query_text = nullptr;   // kept only when a filter tests query parameters
    TrackerValues* trackers = nullptr;  // owned by the run's visit tables
    std::int32_t status = 0;
    std::int16_t method = 2;
    bool is_success = false;
    bool is_served = false;
    bool is_redirect = false;
    bool is_kept = true;
};

// Seconds from one hit of a visit to a hit logged after it; 0 when the later-logged hit carries
// the earlier time. Servers write a line when its request ends but stamp it with the time the
// request came in, so lines a few seconds out of order are common; a visit duration or a
// page-viewing time measured across them is "no time", never a negative one. Visit durations
// (first hit to last) and viewing times (page to next page) both follow this rule.
[[nodiscard]] constexpr std::int64_t elapsed_seconds(std::int64_t from, std::int64_t to) {
    return to > from ? to - from : 0;
}

// The hits of one visit in reading order, held in fixed-size chunks that go back to a pool when
// the visit closes, so filing a hit allocates nothing once the pool has grown.
class HitPool;

class HitList {
public:
    // Most visits hold a few hits; a chunk of 16 is 1 KiB, its header in the first cache line.
    static constexpr std::size_t kChunk = 16;
    struct Chunk {
        Chunk* next = nullptr;
        std::uint32_t count = 0;
        Hit hits[kChunk];
    };

    class iterator {
    public:
        iterator(Chunk* c, std::uint32_t i) : chunk_(c), index_(i) {}
        Hit& operator*() const { return chunk_->hits[index_]; }
        Hit* operator->() const { return &chunk_->hits[index_]; }
        iterator& operator++() {
            if (++index_ >= chunk_->count) {
                chunk_ = chunk_->next;
                index_ = 0;
            }
            return *this;
        }
        bool operator==(const iterator& o) const {
            return chunk_ == o.chunk_ && index_ == o.index_;
        }

    private:
        Chunk* chunk_;
        std::uint32_t index_;
    };

    HitList() = default;
    HitList(const HitList&) = delete;
    HitList& operator=(const HitList&) = delete;
    HitList(HitList&& o) noexcept : head_(o.head_), tail_(o.tail_), size_(o.size_) {
        o.head_ = o.tail_ = nullptr;
        o.size_ = 0;
    }

    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::size_t size() const { return size_; }
    iterator begin() const { return {head_ && head_->count ? head_ : nullptr, 0}; }
    iterator end() const { return {nullptr, 0}; }
    Hit& push_back(const Hit& hit, HitPool& pool);
    // Empties the list and hands its chunks back to the pool.
    void clear(HitPool& pool);
    // Takes the hits of `other` (whose chunks stay those of other's pool), leaving it empty;
    // this list must be empty.
    void adopt(HitList& other) {
        head_ = std::exchange(other.head_, nullptr);
        tail_ = std::exchange(other.tail_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    // Keeps the first n hits.
    void truncate(std::size_t n, HitPool& pool);
    // Asks for the first chunk's first cache line, to be written soon.
    void prefetch_for_write() const { __builtin_prefetch(head_, 1); }

private:
    Chunk* head_ = nullptr;
    Chunk* tail_ = nullptr;
    std::size_t size_ = 0;
};

class HitPool {
public:
    HitList::Chunk* take() {
        if (free_.empty()) grow();
        HitList::Chunk* c = free_.back();
        free_.pop_back();
        // The chunk handed out next was most likely last read on a report thread: ask for its
        // first lines now, to be written, so that miss overlaps with filing this one.
        if (!free_.empty()) {
            const char* next = reinterpret_cast<const char*>(free_.back());
            __builtin_prefetch(next, 1);
            __builtin_prefetch(next + 64, 1);
        }
        c->next = nullptr;
        c->count = 0;
        return c;
    }
    // Takes back the chunks from `first` to `last` (linked by `next`); a list of one chunk is
    // taken back without reading it.
    void give(HitList::Chunk* first, HitList::Chunk* last) {
        if (first == nullptr) return;
        for (HitList::Chunk* c = first; c != last; c = c->next) free_.push_back(c);
        free_.push_back(last);
    }
    // The same for a list whose last chunk is not known.
    void give(HitList::Chunk* first) {
        for (HitList::Chunk* c = first; c != nullptr; c = c->next) free_.push_back(c);
    }
    void release() {
        free_.clear();
        free_.shrink_to_fit();
        slabs_.clear();
    }

private:
    // Chunks come in slabs that double up to 128 chunks, so a growing run asks the heap rarely
    // and a small one stays small.
    void grow() {
        std::size_t kSlab = slabs_.size() >= 4 ? 128 : (std::size_t{8} << slabs_.size());
        slabs_.push_back(std::make_unique<HitList::Chunk[]>(kSlab));
        HitList::Chunk* slab = slabs_.back().get();
        for (std::size_t i = kSlab; i-- > 0;) free_.push_back(&slab[i]);
    }
    std::vector<std::unique_ptr<HitList::Chunk[]>> slabs_;
    // The free chunks, the one given back last at the end. Held apart from the chunks, so taking
    // one reads no chunk: a chunk given back was last read on a report thread, and following a
    // list linked through the chunks stalled on each.
    std::vector<HitList::Chunk*> free_;
};

inline Hit& HitList::push_back(const Hit& hit, HitPool& pool) {
    if (tail_ == nullptr || tail_->count == kChunk) {
        Chunk* c = pool.take();
        if (tail_ == nullptr) {
            head_ = c;
        } else {
            tail_->next = c;
        }
        tail_ = c;
    }
    Hit& slot = tail_->hits[tail_->count++];
    slot = hit;
    ++size_;
    return slot;
}

inline void HitList::clear(HitPool& pool) {
    pool.give(head_, tail_);
    head_ = tail_ = nullptr;
    size_ = 0;
}

inline void HitList::truncate(std::size_t n, HitPool& pool) {
    if (n >= size_) return;
    if (n == 0) {
        clear(pool);
        return;
    }
    std::size_t seen = 0;
    Chunk* c = head_;
    while (seen + c->count < n) {
        seen += c->count;
        c = c->next;
    }
    c->count = static_cast<std::uint32_t>(n - seen);
    pool.give(c->next);
    c->next = nullptr;
    tail_ = c;
    size_ = n;
}

enum VisitorState : std::int32_t { kVisitorCreated = 1, kVisitorActive = 2, kVisitorClosed = 3 };

struct UserAgentInfo {
    std::string_view text;  // interned
    std::int32_t category = 0;
    std::int32_t brand = 0;
    // The cached classification of the text (nullptr: not looked up yet), valid while the
    // classification cache is in the generation it was found in; kept across the visitor's
    // visits while its text stays the same.
    classify::AgentCacheEntry* classified = nullptr;
    std::uint32_t classified_generation = 0;
};

struct Visitor {
    std::string_view ip_or_host;  // interned
    std::string dns_name;
    bool has_dns_name = false;
    UserAgentInfo user_agent;
    std::int32_t track_key = 0;
    std::int32_t state = kVisitorCreated;
    std::int32_t visit_count = 0;
    std::int64_t first_hit_time = 0;
    std::int64_t last_hit_time = 0;
    std::int64_t timeout_time = 0;
    // The time reports' own state on the visitor: the day the visitor was last counted on,
    // carried across its visits, through counted_day, which only the time reports read or
    // write. The run's visitors point it at storage of the run's visit tables, apart from the
    // records; a copy of a visit handed to a report thread points at its visitor's.
    std::int32_t last_counted_day = -123;
    std::int32_t* counted_day = &last_counted_day;
    HitList hits;
    std::int32_t kept_hit_count = 0;
    std::int32_t visit_number = 0;
    bool is_spam = false;
    bool is_reported = false;
    // Bookkeeping of the time-out index: the generation of the visitor's live index entry.
    std::uint32_t index_generation = 0;
    std::int64_t indexed_time = INT64_MAX;
};

// Copies the fields of a closed visit for counting elsewhere, all but its hits and the time
// reports' day (the copy points at the record's).
inline void copy_visit_fields(const Visitor& from, Visitor& to) {
    to.ip_or_host = from.ip_or_host;
    to.dns_name = from.dns_name;
    to.has_dns_name = from.has_dns_name;
    to.user_agent = from.user_agent;
    to.track_key = from.track_key;
    to.state = from.state;
    to.visit_count = from.visit_count;
    to.first_hit_time = from.first_hit_time;
    to.last_hit_time = from.last_hit_time;
    to.timeout_time = from.timeout_time;
    to.counted_day = from.counted_day;
    to.kept_hit_count = from.kept_hit_count;
    to.visit_number = from.visit_number;
    to.is_spam = from.is_spam;
    to.is_reported = from.is_reported;
    to.index_generation = from.index_generation;
    to.indexed_time = from.indexed_time;
}

// Copies a closed visit for counting elsewhere: every field but the time reports' day (the copy
// points at the record's), with its hits in chunks of the given pool, which `to` (a fresh
// Visitor or an earlier copy) took its own hits from.
inline void copy_visit(const Visitor& from, Visitor& to, HitPool& pool) {
    to.hits.clear(pool);
    copy_visit_fields(from, to);
    for (const Hit& h : from.hits) to.hits.push_back(h, pool);
}

}  // namespace lv2

static_assert(std::is_trivially_copyable_v<lv2::Hit>);
