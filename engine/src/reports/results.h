// Helpers that every report family shares for counting and for reading results back:
// a counted table with stable entries, the sorted result cursor, the running totals with the
// Currency protocol, and BSTR building.
#pragma once

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <deque>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "counts.h"
#include "platform/bstr.h"

namespace lv2::reports {

// A table's generations: each one new for that table (never 0), so a memo made before the table
// was emptied never matches again.
class Generations {
public:
    [[nodiscard]] std::uint32_t next() {
        if (++last_ == 0) ++last_;
        return last_;
    }

private:
    std::uint32_t last_ = 0;
};

// Entries found or created by key; entries never move, so result lists can point at them.
template <class Key, class Entry, class Hash = typename absl::flat_hash_map<Key, int>::hasher,
          class Eq = typename absl::flat_hash_map<Key, int>::key_equal>
class CountedTable {
public:
    // The entry of key, created with make(key) on first use.
    template <class Make>
    Entry& find_or_create(const Key& key, Make&& make) {
        auto [it, inserted] = index_.try_emplace(key, 0);
        if (inserted) {
            it->second = static_cast<std::uint32_t>(entries_.size());
            entries_.push_back(make(key));
        }
        return entries_[it->second];
    }
    // The same, remembering the entry's position in memo (a field of the interned key record)
    // so the next call for that record needs no hash lookup.
    template <class Make, class Memo>
    Entry& find_or_create(const Key& key, Make&& make, Memo& memo) {
        if (generation_ == 0) generation_ = generations_.next();
        if (memo.generation == generation_) return entries_[memo.index];
        Entry& e = find_or_create(key, make);
        memo.generation = generation_;
        memo.index = index_.find(key)->second;
        return e;
    }
    // The same for a key of another type the table looks up by (a view of a text key): the
    // key is made only for a new entry.
    template <class K, class Make>
    Entry& find_or_create_as(const K& key, Make&& make) {
        if (auto it = index_.find(key); it != index_.end()) return entries_[it->second];
        return find_or_create(Key(key), make);
    }
    [[nodiscard]] Entry* find(const Key& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second];
    }
    [[nodiscard]] bool empty() const { return entries_.empty(); }
    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    std::deque<Entry>& entries() { return entries_; }
    const std::deque<Entry>& entries() const { return entries_; }
    // Empties the table and gives its memory back (tables are emptied at run end).
    void clear() {
        index_ = {};
        entries_ = {};
        generation_ = 0;  // a fresh one on next use: every memo made so far is stale
    }

private:
    absl::flat_hash_map<Key, std::uint32_t, Hash, Eq> index_;  // key -> position in entries_
    std::deque<Entry> entries_;
    std::uint32_t generation_ = 0;
    Generations generations_;
};

// A sorted list over a family's entries with its cursor. build() may run again: it re-sorts
// the same entries and restarts the cursor (an entry is never listed twice).
template <class Entry>
class SortedResults {
public:
    template <class Range, class Less>
    bool build(Range& entries, Less less) {
        rows_.clear();
        cursor_ = 0;
        for (auto& e : entries) rows_.push_back(&e);
        std::sort(rows_.begin(), rows_.end(),
                  [&](const Entry* a, const Entry* b) { return less(*a, *b); });
        return !rows_.empty();
    }
    template <class Range, class Less, class Keep>
    bool build_if(Range& entries, Less less, Keep keep) {
        std::vector<Entry*> rows;
        for (auto& e : entries)
            if (keep(e)) rows.push_back(&e);
        return build_rows(std::move(rows), less);
    }
    // The same over entries gathered by the caller.
    template <class Less>
    bool build_rows(std::vector<Entry*> rows, Less less) {
        rows_ = std::move(rows);
        cursor_ = 0;
        std::sort(rows_.begin(), rows_.end(),
                  [&](const Entry* a, const Entry* b) { return less(*a, *b); });
        return !rows_.empty();
    }
    // The same, ordered by keys made once per entry (key_of(entry), compared with <) rather
    // than by reading two entries in every comparison: a long list's entries lie all over
    // memory. The order is the one a comparison of the entries giving the same answers makes.
    template <class Range, class KeyOf>
    bool build_by_key(Range& entries, KeyOf key_of) {
        using Key = decltype(key_of(*entries.begin()));
        std::vector<std::pair<Key, Entry*>> keyed;
        keyed.reserve(entries.size());
        for (auto& e : entries) keyed.emplace_back(key_of(e), &e);
        std::sort(keyed.begin(), keyed.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        rows_.clear();
        rows_.reserve(keyed.size());
        for (const auto& k : keyed) rows_.push_back(k.second);
        cursor_ = 0;
        return !rows_.empty();
    }
    // The next row, or nullptr at the end.
    Entry* next() {
        // The rows are read in order, their entries all over memory: the one a few rows on is
        // asked for now.
        if (cursor_ + kRowsAhead < rows_.size()) __builtin_prefetch(rows_[cursor_ + kRowsAhead]);
        return cursor_ < rows_.size() ? rows_[cursor_++] : nullptr;
    }
    void clear() {
        rows_ = {};
        cursor_ = 0;
    }
    [[nodiscard]] std::size_t size() const { return rows_.size(); }

private:
    static constexpr std::size_t kRowsAhead = 8;
    std::vector<Entry*> rows_;
    std::size_t cursor_ = 0;
};

// A count as Currency (value x 10000), saturated.
[[nodiscard]] inline std::int64_t currency(std::int64_t count) {
    return platform::currency_from_count(count);
}

// Running sums of a family's read rows. `to_currency` converts them to Currency in place and is
// meant to be called once, after the last row (a second call scales them again); the sums are
// reset only by `reset` (InitResults).
template <std::size_t N>
struct RunningTotals {
    std::array<std::int64_t, N> sum{};
    void reset() { sum.fill(0); }
    void add(std::size_t i, std::int64_t v) { sum[i] = saturating_add(sum[i], v); }
    std::array<std::int64_t, N>& to_currency() {
        for (auto& s : sum) s = currency(s);
        return sum;
    }
};

// A report's sorted rows with the running totals of the rows read so far: what InitResults
// builds, NextResult walks and Totals reads. counts(entry) gives the entry's figures that add up
// into the totals, in the totals' order (a std::array).
template <class Entry, auto counts>
class ResultList {
public:
    static constexpr std::size_t kTotals =
        std::tuple_size_v<decltype(counts(std::declval<const Entry&>()))>;

    // Sorts the entries into rows and restarts the cursor and the totals; true when there is a
    // row.
    template <class Range, class Less>
    bool build(Range& entries, Less less) {
        totals.reset();
        return rows_.build(entries, less);
    }
    // The same for the entries keep(entry) accepts.
    template <class Range, class Less, class Keep>
    bool build_if(Range& entries, Less less, Keep keep) {
        totals.reset();
        return rows_.build_if(entries, less, keep);
    }
    // The same over entries gathered by the caller.
    template <class Less>
    bool build_rows(std::vector<Entry*> rows, Less less) {
        totals.reset();
        return rows_.build_rows(std::move(rows), less);
    }
    // The same, ordered by keys made once per entry (see SortedResults::build_by_key).
    template <class Range, class KeyOf>
    bool build_by_key(Range& entries, KeyOf key_of) {
        totals.reset();
        return rows_.build_by_key(entries, key_of);
    }
    // No rows, zero totals.
    void clear() {
        rows_.clear();
        totals.reset();
    }
    // The next row (nullptr at the end), added to the totals.
    const Entry* next() {
        const Entry* e = rows_.next();
        if (e == nullptr) return nullptr;
        const auto c = counts(*e);
        for (std::size_t i = 0; i < kTotals; ++i) totals.add(i, c[i]);
        return e;
    }
    [[nodiscard]] std::size_t size() const { return rows_.size(); }

    RunningTotals<kTotals> totals;

private:
    SortedResults<Entry> rows_;
};

// A BSTR of the text; "-" for an empty text when dash_if_empty.
[[nodiscard]] inline BSTR text_bstr(std::string_view text, bool dash_if_empty = false) {
    if (text.empty() && dash_if_empty) return platform::bstr_alloc("-");
    return platform::bstr_alloc(text);
}

// Texts ascending, byte by byte (the tie-break of every result order).
[[nodiscard]] inline bool text_less(std::string_view a, std::string_view b) {
    return a.compare(b) < 0;
}

}  // namespace lv2::reports
