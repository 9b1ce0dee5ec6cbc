// Interning for the run: each distinct text is copied once into a block arena and hashed once
// per lookup; the millions of hits of a run share those copies.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
// XXH3 compiled in place: the texts are short, and a call through the shared library's
// dispatch cost about as much as hashing them.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <string_view>
#include <vector>

namespace lv2 {

// Hashes texts with XXH3: one fast pass over the bytes (log texts run to a hundred bytes and
// more, and every line hashes several of them).
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return static_cast<std::size_t>(XXH3_64bits(text.data(), text.size()));
    }
};

// A text with its TextHash worked out beforehand, so a lookup can be prefetched and then made
// without hashing the text twice.
struct HashedText {
    std::string_view text;
    std::size_t hash = 0;
    explicit HashedText(std::string_view t) : text(t), hash(TextHash{}(t)) {}
    HashedText(std::string_view t, std::size_t h) : text(t), hash(h) {}  // hashed beforehand
};

// Stable storage for texts: grows by blocks, never moves what it holds. Texts get a NUL after
// their last byte so C callers can read them.
class TextArena {
public:
    std::string_view store(std::string_view text) { return copy_text(take(text.size() + 1, 1), text); }
    // Stores a new Record (default-constructed) followed by a copy of text; the text starts right
    // after the record, so a record and the start of its text usually share a cache line.
    template <typename Record>
    Record* store_record(std::string_view text, std::string_view& stored) {
        char* at = take(sizeof(Record) + text.size() + 1, alignof(Record));
        auto* record = new (at) Record();
        stored = copy_text(at + sizeof(Record), text);
        return record;
    }
    void clear() {
        blocks_.clear();
        cursor_ = nullptr;
        free_ = 0;
        bytes_ = 0;
    }
    [[nodiscard]] std::size_t bytes() const { return bytes_; }

private:
    // size bytes at an address aligned to align (a power of two).
    char* take(std::size_t size, std::size_t align) {
        std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(cursor_) % align) % align;
        if (pad + size > free_) {
            grow(size + align);
            pad = (align - reinterpret_cast<std::uintptr_t>(cursor_) % align) % align;
        }
        char* at = cursor_ + pad;
        cursor_ += pad + size;
        free_ -= pad + size;
        bytes_ += pad + size;
        return at;
    }
    static std::string_view copy_text(char* p, std::string_view text) {
        if (!text.empty()) std::memcpy(p, text.data(), text.size());
        p[text.size()] = '\0';
        return {p, text.size()};
    }
    // Blocks double from 4 KiB up to 256 KiB; they are not zeroed.
    void grow(std::size_t need) {
        std::size_t block = blocks_.size() >= 6 ? kBlock : (std::size_t{4096} << blocks_.size());
        std::size_t size = need > block ? need : block;
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        cursor_ = blocks_.back().get();
        free_ = size;
    }
    static constexpr std::size_t kBlock = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* cursor_ = nullptr;
    std::size_t free_ = 0;
    std::size_t bytes_ = 0;
};

// A set of interned texts; intern() returns the pooled copy.
class StringPool {
public:
    std::string_view intern(std::string_view text) {
        auto it = set_.find(text);
        if (it != set_.end()) return *it;
        std::string_view stored = arena_.store(text);
        set_.insert(stored);
        return stored;
    }
    [[nodiscard]] std::size_t size() const { return set_.size(); }
    void clear() {
        set_.clear();
        arena_.clear();
    }

private:
    absl::flat_hash_set<std::string_view, TextHash> set_;
    TextArena arena_;
};

// Records keyed by their exact text, created on first sight. Record must have a `text` member.
// The index holds only record pointers (8 bytes a slot): a lookup touches the slot, the record
// it needs anyway and the text, and the index of a busy table stays small enough for the caches.
template <typename Record>
class InternTable {
public:
    // Finds the record of the text; nullptr when there is none.
    Record* find(const HashedText& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : *it;
    }
    // Starts loading what a lookup of the key will read.
    void prefetch(const HashedText& key) const { index_.prefetch(key); }
    // Creates the record (the text must not be present yet). The record and its text are
    // stored side by side: a lookup that finds the record has the text's start at hand.
    Record* create(std::string_view text) {
        static_assert(std::is_trivially_destructible_v<Record>);
        std::string_view stored;
        Record* r = arena_.store_record<Record>(text, stored);
        r->text = stored;
        records_.push_back(r);
        index_.insert(r);
        return r;
    }
    [[nodiscard]] std::size_t size() const { return records_.size(); }
    template <typename F>
    void for_each(F&& f) {
        for (Record* r : records_) f(*r);
    }
    void clear() {
        index_.clear();
        records_.clear();
        arena_.clear();
    }

private:
    struct RecordHash {
        using is_transparent = void;
        std::size_t operator()(const Record* r) const { return TextHash{}(r->text); }
        std::size_t operator()(const HashedText& k) const { return k.hash; }
    };
    struct RecordEq {
        using is_transparent = void;
        bool operator()(const Record* a, const Record* b) const { return a->text == b->text; }
        bool operator()(const HashedText& k, const Record* r) const { return k.text == r->text; }
        bool operator()(const Record* r, const HashedText& k) const { return k.text == r->text; }
    };
    absl::flat_hash_set<Record*, RecordHash, RecordEq> index_;
    std::vector<Record*> records_;  // in order of creation; the arena holds them
    TextArena arena_;
};

}  // namespace lv2
