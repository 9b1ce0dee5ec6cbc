// From accepted lines to visits: builds each Hit, finds its Visitor (by tracker cookie values,
// else by client address and user agent), closes visits on time-out and at the end of the run,
// prunes redirect hits and hands reported visits to the accumulators.
//
// Expiry keeps a min-heap on each active visitor's time-out instead of walking every active
// visitor per hit; the visitors one hit expires are closed in active-dictionary key order
// (address, then agent, then track key), the order a full walk would close them in.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "hooks.h"
#include "logs/line_parser.h"
#include "run_stats.h"
#include "site_lists.h"
#include "string_pool.h"
#include "visits/lookup_hints.h"
#include "visits/records.h"

namespace lv2 {

struct VisitOptions {
    std::int64_t timeout_seconds = 1800;  // option 15
    std::int32_t redirect_mode = 1;       // option 11
    std::int32_t redirect_seconds = 10;   // option 12
    std::int32_t redirect_hits = 3;       // option 13
    bool spam_check = false;              // option 9
    bool query_split = false;             // a filter tests query parameters
    bool classify = false;                // a report or filter needs the agent's category
    ClassifyOptions classify_options;
    std::string_view site_domain;
    std::string_view internal_prefix;
};

class Visits {
public:
    Visits(const SiteLists& site, RunStats& stats, VisitHooks& hooks)
        : site_(site), stats_(stats), hooks_(hooks) {}

    // Builds the hit of an accepted line and files it with its visitor; `hashes`, when given,
    // are the line's from hash_line.
    void process_line(const LogLine& line, const VisitOptions& options,
                      const LineHashes* hashes = nullptr);
    // The hashes of the texts a line is looked up by (any thread may work them out).
    [[nodiscard]] static LineHashes hash_line(const LogLine& line);
    // The records offered to the threads that parse lines ahead (made at the first call; from
    // then on every record a line is filed with is offered). They stay valid while the tables do.
    [[nodiscard]] const LookupHints* lookup_hints();
    // Closes every open visit that has hits.
    void expire_all(const VisitOptions& options);
    // Frees every visitor with its hits and the tracker values.
    void free_visitors();
    // Frees the interned URL, referrer and other tables of the run.
    void free_tables();

    void add_accumulator(VisitAccumulator* accumulator) { accumulators_.push_back(accumulator); }
    void clear_accumulators() { accumulators_.clear(); }

    [[nodiscard]] std::size_t visitor_count() const { return visitors_.size(); }
    // Every visitor of the run (summary figures walk them after the last visit closed).
    [[nodiscard]] const std::deque<Visitor>& visitors() const { return visitors_; }
    [[nodiscard]] std::size_t url_count() const { return urls_.size(); }
    [[nodiscard]] std::size_t referrer_count() const { return referrers_.size(); }
    // Active visitors in key order.
    [[nodiscard]] std::vector<const Visitor*> active_in_key_order() const;

    // The pages of a visit for path analysis (kept hits of types Page, Script, Download).
    [[nodiscard]] static std::vector<const UrlEntry*> visit_pages(const Visitor& v,
                                                                  std::int32_t limit);
    [[nodiscard]] static const Hit* first_page_hit(const Visitor& v);
    [[nodiscard]] static const Hit* last_page_hit(const Visitor& v);

    // Redirect pruning of one visit (public for tests).
    static std::int32_t prune_redirects(Visitor& v, const VisitOptions& options, HitPool& pool);

private:
    // A visitor's key: address, agent and track key. Lookups hash the line's own texts, so a
    // known visitor is found with one probe before anything is interned.
    struct Key {
        std::string_view ip;
        std::string_view agent;
        std::int32_t track;
        bool operator==(const Key& o) const {
            return track == o.track && same_text(ip, o.ip) && same_text(agent, o.agent);
        }
    };
    // The index holds visitor pointers (8 bytes a slot) and hashes and compares the visitors'
    // own keys; lookups with a line's texts need no visitor.
    // A key with its hash worked out beforehand (see HashedText).
    struct HashedKey {
        Key key;
        std::size_t hash;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(const HashedKey& k) const { return k.hash; }
        std::size_t operator()(const Key& k) const {
            std::uint64_t h = XXH3_64bits_withSeed(k.agent.data(), k.agent.size(),
                                                   XXH3_64bits(k.ip.data(), k.ip.size()));
            return static_cast<std::size_t>(
                h ^ (static_cast<std::uint64_t>(k.track) * std::uint64_t{0x9E3779B97F4A7C15}));
        }
        std::size_t operator()(const Visitor* v) const { return (*this)(key_of(*v)); }
    };
    struct KeyEq {
        using is_transparent = void;
        bool operator()(const Visitor* a, const Visitor* b) const {
            return key_of(*a) == key_of(*b);
        }
        bool operator()(const Key& k, const Visitor* v) const { return k == key_of(*v); }
        bool operator()(const Visitor* v, const Key& k) const { return k == key_of(*v); }
        bool operator()(const HashedKey& k, const Visitor* v) const { return k.key == key_of(*v); }
        bool operator()(const Visitor* v, const HashedKey& k) const { return k.key == key_of(*v); }
    };
    struct IndexEntry {
        std::int64_t time;
        std::uint32_t generation;
        Visitor* visitor;
        bool operator>(const IndexEntry& o) const { return time > o.time; }
    };
    // The time-out index: entries by time, the earliest first. A visit's first hit files its
    // entry at that hit's time plus the time-out, so those come in time order (bar lines a little
    // out of order): they queue in a ring, and taking the earliest reads its front. An entry
    // filed again when it fell due for a visit that went on (at its last hit's time plus the
    // time-out, earlier than the last one queued), or filed out of order, goes to a heap beside
    // the ring, which stays small.
    class TimeoutQueue {
    public:
        [[nodiscard]] bool empty() const { return size_ == 0 && heap_.empty(); }
        void push(const IndexEntry& e) {
            if (size_ != 0 && e.time < ring_[(head_ + size_ - 1) & (ring_.size() - 1)].time) {
                heap_.push(e);
                return;
            }
            if (size_ == ring_.size()) grow();
            ring_[(head_ + size_) & (ring_.size() - 1)] = e;
            ++size_;
        }
        // The earliest entry; not empty.
        [[nodiscard]] const IndexEntry& top() const {
            if (size_ == 0) return heap_.top();
            const IndexEntry& front = ring_[head_];
            return !heap_.empty() && heap_.top().time < front.time ? heap_.top() : front;
        }
        void pop() {
            if (size_ == 0 || (!heap_.empty() && heap_.top().time < ring_[head_].time)) {
                heap_.pop();
                return;
            }
            head_ = (head_ + 1) & (ring_.size() - 1);
            --size_;
        }
        void clear() {
            head_ = size_ = 0;
            heap_ = {};
        }

    private:
        void grow() {
            std::vector<IndexEntry> bigger(ring_.empty() ? 64 : 2 * ring_.size());
            for (std::size_t i = 0; i < size_; ++i) bigger[i] = ring_[(head_ + i) & (ring_.size() - 1)];
            ring_ = std::move(bigger);
            head_ = 0;
        }
        std::vector<IndexEntry> ring_;  // a power of two long
        std::size_t head_ = 0;
        std::size_t size_ = 0;
        std::priority_queue<IndexEntry, std::vector<IndexEntry>, std::greater<>> heap_;
    };

    bool build_hit(const LogLine& line, const VisitOptions& options, const LineHashes& hashed,
                   Hit& hit);
    Visitor* find_visitor(const Hit& hit, const HashedKey& key);
    Visitor* create_visitor(std::string_view ip, std::string_view agent, std::int64_t time,
                            const VisitOptions& options);
    void start_visit(Visitor& v, std::string_view ip, std::string_view agent, std::int64_t time,
                     const VisitOptions& options);
    void bind_trackers(Visitor& v, const Hit& hit);
    // Texts equal; those of a line that carries the run's copies (see LookupHints) are told
    // equal without being read.
    static bool same_text(std::string_view a, std::string_view b) {
        return a.size() == b.size() && (a.data() == b.data() || a == b);
    }
    // The run's copy of a client address or user agent, offered to the parse threads.
    std::string_view keep_text(InternTable<PooledText>& table, RecordHints<PooledText>* hints,
                               std::string_view text);
    std::string_view keep_host(std::string_view ip) {
        return keep_text(hosts_, hints_ ? &hints_->hosts : nullptr, ip);
    }
    std::string_view keep_agent(std::string_view agent) {
        return keep_text(agents_, hints_ ? &hints_->agents : nullptr, agent);
    }
    TrackerValues* take_trackers();
    void give_trackers(TrackerValues* t);
    void release_trackers(Visitor& v);
    void close_visit(Visitor& v, const VisitOptions& options);
    void expire_before(std::int64_t time, const VisitOptions& options);
    void index_timeout(Visitor& v);
    static Key key_of(const Visitor& v) { return {v.ip_or_host, v.user_agent.text, v.track_key}; }
    static bool key_less(const Visitor* a, const Visitor* b);
    // Files the visitor under its key, in place of any other visitor filed there.
    void index_visitor(Visitor& v);
    // Takes the visitor out of the index (when the index holds it under its key).
    void unindex_visitor(Visitor& v);

    const SiteLists& site_;
    RunStats& stats_;
    VisitHooks& hooks_;
    InternTable<UrlEntry> urls_;
    InternTable<ReferrerEntry> referrers_;
    std::unique_ptr<LookupHints> hints_;
    StringPool user_names_;
    InternTable<PooledText> hosts_;
    InternTable<PooledText> agents_;
    StringPool cookies_;
    StringPool queries_;
    std::deque<Visitor> visitors_;
    // The visitors' days last counted by the time reports (Visitor::counted_day), kept apart from
    // the visitor records: a report thread writes them while this thread files hits on the
    // records, and sharing cache lines with those would stall both.
    std::deque<std::int32_t> counted_days_;
    absl::flat_hash_set<Visitor*, KeyHash, KeyEq> by_key_;
    absl::flat_hash_map<std::string, Visitor*, TextHash, std::equal_to<>> user_trackers_;
    absl::flat_hash_map<std::string, Visitor*, TextHash, std::equal_to<>> other_trackers_;
    TimeoutQueue timeouts_;
    std::vector<Visitor*> expiring_;
    HitPool pool_;
    std::deque<TrackerValues> tracker_store_;
    std::vector<TrackerValues*> free_trackers_;
    std::vector<VisitAccumulator*> accumulators_;
    std::int32_t next_visit_number_ = 1;
    std::int32_t last_track_key_ = 1;
};

}  // namespace lv2
