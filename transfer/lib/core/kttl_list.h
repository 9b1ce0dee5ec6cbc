// KTTL array lists and their iterators.
//
// Every list operation is virtual in KT_ListBase, so code holding a KT_ListBase<T>& works on any
// list kind, and a sorted list stays sorted when filled through the base with `append`. Storage
// grows geometrically (at least doubling, at least by the grow step of about 1 KB of elements), so
// appending costs amortised O(1), and shrinks back to the exact count once at most a quarter of it
// is used and more than a step is free. Modifying operations answer false on a violated
// precondition or a failed allocation, report it through KT_Stat (source name and position as
// below) and leave the list unchanged. Lists take no locks: their holders guard them.
//
// Pointer lists (KT_ListPtr, KT_ListPtrSrt) compare the pointed-to objects through the element
// class's `operator==(const X*)` and `operator<(const X*)` when it has them (addresses otherwise)
// and own nothing: only `clear_destroy` deletes the objects.
#pragma once

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "core/kt_stat.h"

namespace KTTL {

template <class T>
class KT_ListBase {
public:
    KT_ListBase() = default;
    KT_ListBase(const KT_ListBase&) : placeholder_(), count_(0) {}
    KT_ListBase& operator=(const KT_ListBase&) { return *this; }
    virtual ~KT_ListBase() = default;

    virtual bool is_equal(const T& a, const T& b) const {
        if constexpr (requires { a == b; }) {
            return a == b;
        } else {
            return false;
        }
    }
    virtual bool is_less(const T& a, const T& b) const {
        if constexpr (requires { a < b; }) {
            return a < b;
        } else {
            return false;
        }
    }
    virtual void clear() = 0;
    virtual bool append(const T& e) = 0;
    virtual bool insert_at(unsigned index, const T& e) = 0;
    virtual bool remove(const T& e) = 0;
    virtual bool remove_at(unsigned index) = 0;
    virtual bool find(const T& e, T* copy_out = nullptr, unsigned* index_out = nullptr) const = 0;
    virtual bool resize(unsigned) { return true; }
    virtual void set_grow_step(unsigned) {}
    virtual T& at(unsigned index) = 0;
    virtual const T& at(unsigned index) const = 0;
    virtual unsigned entries() const { return count_; }

    // The number of elements held, whatever `entries` is overridden to answer (a hash map answers
    // its entries there but holds buckets).
    unsigned list_count() const { return count_; }

    // Empties this list, then appends every element of `source` in its order (a sorted list
    // therefore sorts them). False when an append failed.
    bool assign(const KT_ListBase& source) {
        if (&source == this) return true;
        clear();
        const unsigned n = source.list_count();
        for (unsigned i = 0; i < n; ++i) {
            if (!append(source.at(i))) return false;
        }
        return true;
    }

protected:
    T placeholder_{};
    unsigned count_ = 0;
};

template <class T>
class KT_ListVal : public KT_ListBase<T> {
public:
    explicit KT_ListVal(bool copy_by_assign = true) : copy_by_assign_(copy_by_assign) {}
    KT_ListVal(const KT_ListVal& other)
        : KT_ListBase<T>(other),
          grow_step_(other.grow_step_),
          copy_by_assign_(other.copy_by_assign_) {
        if (other.count_ == 0 || !change_storage(other.count_)) return;
        std::copy(other.items_.get(), other.items_.get() + other.count_, items_.get());
        this->count_ = other.count_;
    }
    KT_ListVal& operator=(const KT_ListVal& other) {
        this->assign(other);
        return *this;
    }
    ~KT_ListVal() override { release(); }

    void clear() override { release(); }
    bool append(const T& e) override { return this->insert_at(this->count_, e); }

    bool insert_at(unsigned index, const T& e) override {
        T copy = e;  // e may live in this list's storage, which may move below
        bool ok = index <= this->count_;
        if (ok && this->count_ >= capacity_) ok = change_storage(grown_capacity());
        if (!ok) {
            KT_Stat st(false, KT_STAT_AT);
            return false;
        }
        for (unsigned i = this->count_; i > index; --i) items_[i] = std::move(items_[i - 1]);
        items_[index] = std::move(copy);
        ++this->count_;
        return true;
    }

    bool remove(const T& e) override {
        unsigned index = 0;
        bool ok = find_linear(e, index);
        if (ok) ok = this->remove_at(index);
        KT_Stat st(ok, KT_STAT_AT);
        return st;
    }

    bool remove_at(unsigned index) override {
        if (index >= this->count_) {
            KT_Stat st(false, KT_STAT_AT);
            return false;
        }
        --this->count_;
        for (unsigned i = index; i < this->count_; ++i) items_[i] = std::move(items_[i + 1]);
        items_[this->count_] = T{};
        if (this->count_ == 0) {
            release();
            return true;
        }
        if (this->count_ + grow_step_ < capacity_ && this->count_ <= capacity_ / 4) {
            KT_Stat st(change_storage(this->count_), KT_STAT_AT);
            return st;
        }
        return true;
    }

    bool find(const T& e, T* copy_out = nullptr, unsigned* index_out = nullptr) const override {
        unsigned index = 0;
        if (!find_linear(e, index)) return false;
        if (copy_out) *copy_out = items_[index];
        if (index_out) *index_out = index;
        return true;
    }

    bool resize(unsigned n) override {
        n = std::max(n, this->count_);
        if (n == 0) {
            release();
            return true;
        }
        KT_Stat st(change_storage(n), KT_STAT_AT);
        return st;
    }

    void set_grow_step(unsigned step) override { grow_step_ = step ? step : 1; }

    T& at(unsigned index) override {
        return index < this->count_ ? items_[index] : this->placeholder_;
    }
    const T& at(unsigned index) const override {
        return index < this->count_ ? items_[index] : this->placeholder_;
    }

    unsigned capacity() const { return capacity_; }
    unsigned grow_step() const { return grow_step_; }
    bool copy_by_assign() const { return copy_by_assign_; }

protected:
    bool find_linear(const T& e, unsigned& index) const {
        for (unsigned i = 0; i < this->count_; ++i) {
            if (this->is_equal(items_[i], e)) {
                index = i;
                return true;
            }
        }
        return false;
    }

    // Moves the elements to new storage of exactly n places. The carry-over is by assignment
    // whatever copy_by_assign says: for the plain elements that may clear it the two are the same.
    bool change_storage(unsigned n) {
        std::unique_ptr<T[]> fresh;
        try {
            if constexpr (std::is_trivially_default_constructible_v<T>) {
                fresh = std::make_unique_for_overwrite<T[]>(n);
            } else {
                fresh = std::make_unique<T[]>(n);
            }
        } catch (const std::bad_alloc&) {
            fresh.reset();
        }
        KT_Stat st(fresh != nullptr, KT_STAT_AT);
        if (!st) return false;
        for (unsigned i = 0; i < this->count_; ++i) fresh[i] = std::move(items_[i]);
        items_ = std::move(fresh);
        capacity_ = n;
        return true;
    }

    // At least the grow step more and at least twice as many places, within the 32-bit count.
    unsigned grown_capacity() const {
        constexpr unsigned kMax = std::numeric_limits<unsigned>::max();
        const unsigned step = grow_step_ <= kMax - capacity_ ? capacity_ + grow_step_ : kMax;
        const unsigned twice = capacity_ <= kMax / 2 ? capacity_ * 2 : kMax;
        return std::max(step, twice);
    }

    void release() {
        items_.reset();
        capacity_ = 0;
        this->count_ = 0;
    }

    // About 1 KB of elements; pointers count with their 4-byte design size, which keeps the step of
    // pointer lists at 256 entries as for 32-bit integers.
    static constexpr unsigned initial_grow_step() {
        const std::size_t size = std::is_pointer_v<T> ? 4 : sizeof(T);
        return size >= 1024 ? 1 : static_cast<unsigned>(1024 / size);
    }
    unsigned grow_step_ = initial_grow_step();
    std::unique_ptr<T[]> items_;
    unsigned capacity_ = 0;
    bool copy_by_assign_ = true;
};

// Kept in ascending order of is_less; equal elements keep their insertion order.
template <class T>
class KT_ListValSrt : public KT_ListVal<T> {
public:
    explicit KT_ListValSrt(bool copy_by_assign = true) : KT_ListVal<T>(copy_by_assign) {}
    KT_ListValSrt(const KT_ListValSrt&) = default;
    KT_ListValSrt& operator=(const KT_ListValSrt& other) {
        this->assign(other);
        return *this;
    }

    bool append(const T& e) override {
        unsigned pos = 0;
        search(e, pos, true);
        return this->insert_at(pos, e);
    }

    bool remove(const T& e) override {
        unsigned pos = 0;
        bool ok = search(e, pos, false);
        if (ok) ok = this->remove_at(pos);
        KT_Stat st(ok, KT_STAT_AT);
        return st;
    }

    bool find(const T& e, T* copy_out = nullptr, unsigned* index_out = nullptr) const override {
        unsigned pos = 0;
        if (!search(e, pos, false)) return false;
        if (copy_out) *copy_out = this->at(pos);
        if (index_out) *index_out = pos;
        return true;
    }

    // Bisection. Insert mode: pos is where e goes (after any equal elements); the answer is false.
    // Search mode: true and pos of an equal element (one that the bisection reaches), or false with
    // pos untouched.
    bool search(const T& e, unsigned& pos, bool insert_mode) const {
        const unsigned n = this->count_;
        if (n == 0) {
            if (insert_mode) pos = 0;
            return false;
        }
        unsigned lo = 0;
        unsigned hi = n - 1;
        while (lo + 1 < hi) {
            const unsigned mid = (lo + hi) / 2;
            if (this->is_less(e, this->at(mid))) {
                hi = mid;
            } else {
                lo = mid;
            }
        }
        if (insert_mode) {
            if (this->is_less(e, this->at(lo))) {
                pos = lo;
            } else if (this->is_less(e, this->at(hi))) {
                pos = hi;
            } else {
                pos = hi + 1;
            }
            return false;
        }
        if (this->is_equal(e, this->at(lo))) {
            pos = lo;
            return true;
        }
        if (this->is_equal(e, this->at(hi))) {
            pos = hi;
            return true;
        }
        return false;
    }
};

template <class L, class X>
class KT_ListPtrBase : public L {
public:
    explicit KT_ListPtrBase(bool copy_by_assign) : L(copy_by_assign) {}

    bool is_equal(X* const& a, X* const& b) const override {
        if constexpr (requires(const X& x, const X* p) { x == p; }) {
            return a ? (*a == b) : a == b;
        } else {
            return a == b;
        }
    }
    bool is_less(X* const& a, X* const& b) const override {
        if constexpr (requires(const X& x, const X* p) { x < p; }) {
            return a ? (*a < b) : false;
        } else {
            return std::less<X*>()(a, b);
        }
    }

    // Deletes every object pointed to (null entries are skipped) and empties the list.
    void clear_destroy() {
        for (unsigned i = 0; i < this->count_; ++i) {
            X* p = this->items_[i];
            this->items_[i] = nullptr;
            delete p;
        }
        this->release();
    }
};

template <class X>
class KT_ListPtr : public KT_ListPtrBase<KT_ListVal<X*>, X> {
public:
    KT_ListPtr() : KT_ListPtrBase<KT_ListVal<X*>, X>(false) {}
};

template <class X>
class KT_ListPtrSrt : public KT_ListPtrBase<KT_ListValSrt<X*>, X> {
public:
    KT_ListPtrSrt() : KT_ListPtrBase<KT_ListValSrt<X*>, X>(true) {}
};

template <class T>
class KT_ListBaseIterator {
public:
    virtual ~KT_ListBaseIterator() = default;
    virtual void reset() = 0;
    virtual bool at_end() const = 0;
    virtual void next() = 0;
    virtual void skip(unsigned n) {
        while (n--) next();
    }
    virtual T& current() = 0;
};

// A plain cursor (an index): insertions and removals before it shift what it shows.
template <class T>
class KT_ListValIterator : public KT_ListBaseIterator<T> {
public:
    explicit KT_ListValIterator(KT_ListVal<T>* list = nullptr) : list_(list) {}
    explicit KT_ListValIterator(KT_ListVal<T>& list) : list_(&list) {}

    void reset() override { pos_ = 0; }
    bool at_end() const override { return !list_ || pos_ >= list_->list_count(); }
    void next() override {
        if (list_ && pos_ < list_->list_count()) ++pos_;
    }
    T& current() override { return list_ ? list_->at(pos_) : placeholder_; }
    unsigned pos() const { return pos_; }

protected:
    T placeholder_{};
    KT_ListVal<T>* list_;
    unsigned pos_ = 0;
};

template <class T>
class KT_ListValSrtIterator : public KT_ListValIterator<T> {
public:
    explicit KT_ListValSrtIterator(KT_ListValSrt<T>* list = nullptr)
        : KT_ListValIterator<T>(list) {}
    explicit KT_ListValSrtIterator(KT_ListValSrt<T>& list) : KT_ListValIterator<T>(&list) {}
};

template <class X>
class KT_ListPtrIterator : public KT_ListValIterator<X*> {
public:
    explicit KT_ListPtrIterator(KT_ListPtr<X>* list = nullptr) : KT_ListValIterator<X*>(list) {}
    explicit KT_ListPtrIterator(KT_ListPtr<X>& list) : KT_ListValIterator<X*>(&list) {}
};

template <class X>
class KT_ListPtrSrtIterator : public KT_ListValSrtIterator<X*> {
public:
    explicit KT_ListPtrSrtIterator(KT_ListPtrSrt<X>* list = nullptr)
        : KT_ListValSrtIterator<X*>(list) {}
    explicit KT_ListPtrSrtIterator(KT_ListPtrSrt<X>& list) : KT_ListValSrtIterator<X*>(&list) {}
};

}  // namespace KTTL
