// KTTL hash maps keyed by 32-bit ids: a list of 512 buckets, each a singly linked list of
// key/value entries; the bucket of a key is key mod 512. A map never grows or rehashes.
// KT_HMapPtr owns its value objects: `remove` and `clear_destroy` delete them. No locks.
#pragma once

#include <memory>

#include "core/kttl_slist.h"

namespace KTTL {

// Entries compare by key alone.
template <class K, class V>
struct KT_MapValEntry {
    K key{};
    V value{};
    bool operator==(const KT_MapValEntry& o) const { return key == o.key; }
    bool operator<(const KT_MapValEntry& o) const { return key < o.key; }
};

template <class K, class V>
class KT_HMapVal : public KT_ListPtr<KT_SListVal<KT_MapValEntry<K, V>>> {
public:
    using Entry = KT_MapValEntry<K, V>;
    using Bucket = KT_SListVal<Entry>;
    using Buckets = KT_ListPtr<Bucket>;
    static constexpr unsigned kBuckets = 512;

    KT_HMapVal() {
        Buckets::set_grow_step(256);
        for (unsigned i = 0; i < kBuckets; ++i) {
            auto bucket = std::make_unique<Bucket>();
            if (Buckets::insert_at(this->count_, bucket.get())) bucket.release();
        }
    }
    KT_HMapVal(const KT_HMapVal&) = delete;
    KT_HMapVal& operator=(const KT_HMapVal&) = delete;
    ~KT_HMapVal() override { KT_HMapVal::clear(); }

    // Empties and deletes every bucket: afterwards the map has none and `insert` fails.
    void clear() override {
        for (unsigned i = 0; i < this->count_; ++i) {
            Bucket* b = this->items_[i];
            this->items_[i] = nullptr;
            delete b;
        }
        this->release();
        entry_count_ = 0;
    }
    bool resize(unsigned) override { return false; }
    unsigned entries() const override { return entry_count_; }
    unsigned buckets() const { return this->count_; }

    // Adds an entry behind all entries of its bucket, equal keys included.
    bool insert(K key, const V& value) {
        Bucket* b = bucket_of(key);
        KT_Stat st(b != nullptr && b->append(Entry{key, value}), KT_STAT_AT);
        if (st) ++entry_count_;
        return st;
    }

    // The value of the earliest inserted entry with the key, or a null value.
    V lookup(K key) const {
        Bucket* b = bucket_of(key);
        Entry found{};
        if (b && b->find(Entry{key, V{}}, &found, nullptr)) return found.value;
        return V{};
    }

protected:
    Bucket* bucket_of(K key) const {
        const unsigned n = this->count_;
        const unsigned index = n > 0 ? static_cast<unsigned>(key % n) : 0;
        return index < n ? this->items_[index] : nullptr;
    }

    unsigned entry_count_ = 0;
};

template <class K, class X>
class KT_HMapPtr : public KT_HMapVal<K, X*> {
public:
    using Base = KT_HMapVal<K, X*>;
    using typename Base::Bucket;
    using typename Base::Entry;

    // Removes the earliest entry with the key and deletes its object. An absent key is no error.
    bool remove(K key) {
        Bucket* b = this->bucket_of(key);
        if (!b) return true;
        Entry found{};
        unsigned index = 0;
        if (!b->find(Entry{key, nullptr}, &found, &index)) return true;
        KT_Stat st(b->remove_at(index), KT_STAT_AT);
        if (!st) return false;
        delete found.value;
        --this->entry_count_;
        return true;
    }

    void clear_destroy() {
        for (unsigned i = 0; i < this->count_; ++i) {
            for (auto* n = this->items_[i]->head(); n; n = n->next) {
                delete n->value.value;
                n->value.value = nullptr;
            }
        }
        this->clear();
    }
};

// Rests on an entry or at the end. Order: buckets in ascending index, within a bucket the order
// of insertion. `current` is the bucket (as for any bucket-list iterator); `entry` is the entry.
template <class K, class V>
class KT_HMapValIterator : public KT_ListPtrIterator<KT_SListVal<KT_MapValEntry<K, V>>> {
public:
    using Map = KT_HMapVal<K, V>;
    using Entry = KT_MapValEntry<K, V>;
    using Base = KT_ListPtrIterator<KT_SListVal<Entry>>;

    explicit KT_HMapValIterator(Map* map = nullptr) : Base(map) { reset(); }
    explicit KT_HMapValIterator(Map& map) : KT_HMapValIterator(&map) {}

    void reset() override {
        this->pos_ = 0;
        bucket_it_ = KT_SListValIterator<Entry>();
        if (this->list_ && bucket_count() > 0) {
            bucket_it_ = KT_SListValIterator<Entry>(this->list_->at(0));
            settle();
        }
    }
    bool at_end() const override {
        return (!this->list_ || this->pos_ >= bucket_count()) && bucket_it_.at_end();
    }
    void next() override {
        if (bucket_it_.at_end()) {
            next_bucket();
        } else {
            bucket_it_.next();
        }
        settle();
    }

    Entry& entry() { return bucket_it_.current(); }
    K key() { return entry().key; }
    V& value() { return entry().value; }

private:
    unsigned bucket_count() const { return this->list_ ? this->list_->list_count() : 0; }
    void next_bucket() {
        const unsigned b = bucket_count();
        if (this->pos_ < b) ++this->pos_;
        if (this->pos_ < b) bucket_it_ = KT_SListValIterator<Entry>(this->list_->at(this->pos_));
    }
    void settle() {
        while (!at_end()) {
            if (!bucket_it_.at_end()) return;
            next_bucket();
        }
    }

    KT_SListValIterator<Entry> bucket_it_;
};

template <class K, class X>
class KT_HMapPtrIterator : public KT_HMapValIterator<K, X*> {
public:
    explicit KT_HMapPtrIterator(KT_HMapPtr<K, X>* map = nullptr) : KT_HMapValIterator<K, X*>(map) {}
    explicit KT_HMapPtrIterator(KT_HMapPtr<K, X>& map) : KT_HMapValIterator<K, X*>(&map) {}
};

}  // namespace KTTL
