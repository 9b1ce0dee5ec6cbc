// KT_SharedData / KT_SharedBuffer: a reference-counted block of elements that copies share.
//
// A block is never written once it is shared: every change builds a new block and replaces the
// held one. The reference count is the only state shared between threads and changes atomically,
// so buffers sharing one block may be copied and destroyed on different threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

template <class T>
struct KT_SharedData {
    static_assert(std::is_trivially_copyable_v<T>, "blocks hold plain elements");

    std::atomic<std::int32_t> refs;
    std::uint32_t count;     // elements, terminator included for strings
    std::uint32_t capacity;  // element places allocated, at least count

    T* elems() { return reinterpret_cast<T*>(this + 1); }
    const T* elems() const { return reinterpret_cast<const T*>(this + 1); }

    // A block holding `count` elements with room for `room` (at least `count`) and the
    // reference count 1; null when memory ran out or the count is 0.
    static KT_SharedData* make(std::uint32_t count, std::uint32_t room = 0) {
        if (count == 0) return nullptr;
        room = std::max(room, count);
        const std::size_t bytes = sizeof(KT_SharedData) + std::size_t{room} * sizeof(T);
        void* raw = std::malloc(bytes);
        if (!raw) return nullptr;
        auto* block = ::new (raw) KT_SharedData{};
        block->refs.store(1, std::memory_order_relaxed);
        block->count = count;
        block->capacity = room;
        return block;
    }
    // Moves a block that has one holder (reference count 1) into room for `room` elements
    // (at least its count), keeping its elements; the old block is gone when this answers a block,
    // and untouched when it answers null (memory ran out). Large blocks move without copying.
    static KT_SharedData* regrow(KT_SharedData* block, std::uint32_t room) {
        const std::uint32_t count = block->count;
        const std::uint32_t old_room = block->capacity;
        room = std::max(room, count);
        block->~KT_SharedData();
        void* raw = std::realloc(static_cast<void*>(block),
                                 sizeof(KT_SharedData) + std::size_t{room} * sizeof(T));
        auto* header = ::new (raw ? raw : static_cast<void*>(block)) KT_SharedData{};
        header->refs.store(1, std::memory_order_relaxed);
        header->count = count;
        header->capacity = raw ? room : old_room;
        return raw ? header : nullptr;
    }
    static void free_block(KT_SharedData* block) {
        if (!block) return;
        block->~KT_SharedData();
        std::free(block);
    }
};

template <class T>
class KT_SharedBuffer {
public:
    using Data = KT_SharedData<T>;

    KT_SharedBuffer() = default;
    KT_SharedBuffer(const KT_SharedBuffer& other) : data_(other.data_) { add_ref(); }
    KT_SharedBuffer(KT_SharedBuffer&& other) noexcept : data_(other.data_) {
        other.data_ = nullptr;
    }
    ~KT_SharedBuffer() { release(); }

    KT_SharedBuffer& operator=(const KT_SharedBuffer& other) {
        if (data_ == other.data_) return *this;
        release();
        data_ = other.data_;
        add_ref();
        return *this;
    }
    KT_SharedBuffer& operator=(KT_SharedBuffer&& other) noexcept {
        if (this != &other) {
            release();
            data_ = other.data_;
            other.data_ = nullptr;
        }
        return *this;
    }

    void clear() { release(); }

    // Replaces the content by a private copy of `count` elements. Returns false (buffer unchanged)
    // when memory ran out; a null pointer or a count of 0 empties the buffer.
    [[nodiscard]] bool init(const T* elems, std::uint32_t count) {
        if (data_ && elems == data_->elems() && count == data_->count) return true;
        if (!elems || count == 0) {
            release();
            return true;
        }
        Data* block = Data::make(count);
        if (!block) return false;
        std::memcpy(block->elems(), elems, std::size_t{count} * sizeof(T));
        release();
        data_ = block;
        return true;
    }

    // Adopts a filled block without copying; its single reference passes to the buffer.
    void init_ncpy(Data* block) {
        if (block == data_) return;
        release();
        data_ = block;
    }

    T* buffer() { return data_ ? data_->elems() : nullptr; }
    const T* cbuffer() const { return data_ ? data_->elems() : nullptr; }
    std::uint32_t bufflen() const { return data_ ? data_->count : 0; }

    // True when another buffer shares the block (a writer must copy first).
    bool shared() const { return data_ && data_->refs.load(std::memory_order_acquire) > 1; }
    const Data* block() const { return data_; }

protected:
    // The held block for in-place growth by its sole owner (callers check `shared` first).
    Data* own_block() { return data_; }
    // Grows the held block, which no other buffer shares, to `room` elements; false (block
    // unchanged) when memory ran out.
    [[nodiscard]] bool regrow_own(std::uint32_t room) {
        Data* moved = Data::regrow(data_, room);
        if (!moved) return false;
        data_ = moved;
        return true;
    }

private:
    void add_ref() {
        if (data_) data_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release() {
        if (!data_) return;
        if (data_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) Data::free_block(data_);
        data_ = nullptr;
    }

    Data* data_ = nullptr;
};
