// Where the parse threads find the URL and referrer records of the lines they parse, and the
// run's copies of their client address and user agent, so that the run's own thread, which files
// the lines' hits, need not look them up itself: a line that carries the run's copies of its
// address and agent finds its visitor without comparing the texts (their views are the same).
//
// The run's thread offers each record it finds or makes under the hash of its text; a parse
// thread takes the record offered under a line's hash when its text is the line's. A slot holds
// the record offered last, so a line whose text is new, or whose slot another text took, carries
// no record and is looked up as before. Records never move and are never freed while lines are
// parsed (the reader, with its threads, goes before the visit tables), and their texts never
// change, so a parse thread reads nothing the run's thread writes after offering the record.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <string_view>

#include "logs/line_parser.h"
#include "string_pool.h"
#include "visits/records.h"

namespace lv2 {

// A text the run keeps once (a client address, a user agent), as a record that can be offered.
struct PooledText {
    std::string_view text;
};

template <typename Record>
class RecordHints {
public:
    static constexpr std::size_t kSlots = 4096;

    // The record offered for a text with this hash, when its text is this one; any thread.
    [[nodiscard]] Record* find(std::string_view text, std::size_t hash) const {
        Record* r = slots_[hash & (kSlots - 1)].load(std::memory_order_acquire);
        return r != nullptr && r->text == text ? r : nullptr;
    }
    // Offers the record of a text with this hash; the run's thread only. A slot that already
    // holds it is not written, so it stays in the other threads' caches.
    void offer(std::size_t hash, Record* record) {
        std::atomic<Record*>& slot = slots_[hash & (kSlots - 1)];
        if (slot.load(std::memory_order_relaxed) != record)
            slot.store(record, std::memory_order_release);
    }
    void clear() {
        for (std::atomic<Record*>& slot : slots_) slot.store(nullptr, std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<Record*>, kSlots> slots_{};
};

struct LookupHints {
    RecordHints<UrlEntry> urls;
    RecordHints<ReferrerEntry> referrers;
    RecordHints<PooledText> hosts;
    RecordHints<PooledText> agents;

    // Sets the records of a parsed line that are offered (see LineHashes), and points its
    // address and agent at the run's copies when those are offered.
    void resolve(LogLine& line, LineHashes& hashes) const {
        hashes.url_entry = urls.find(line.url, hashes.url);
        hashes.referrer_entry = referrers.find(line.referrer, hashes.referrer);
        if (const PooledText* t = hosts.find(line.ip_or_host, TextHash{}(line.ip_or_host)))
            line.ip_or_host = t->text;
        if (const PooledText* t = agents.find(line.user_agent, TextHash{}(line.user_agent)))
            line.user_agent = t->text;
    }
};

}  // namespace lv2
