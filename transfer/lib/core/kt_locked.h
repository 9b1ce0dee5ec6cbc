// KT_Locked<T>: state that threads share, with the lock that guards it. A reader takes a copy
// of the whole record (one snapshot: its fields as they were together) or of one field, a writer
// sets a field or changes the record in place, each under the lock, held only for that step.
// State whose fields belong together is one record in one KT_Locked, so that a reader never sees
// one field of a moment with another of the next.
#pragma once

#include <mutex>
#include <type_traits>
#include <utility>

template <class T>
class KT_Locked {
public:
    KT_Locked() = default;
    explicit KT_Locked(T value) : value_(std::move(value)) {}
    KT_Locked(const KT_Locked&) = delete;
    KT_Locked& operator=(const KT_Locked&) = delete;

    // A copy of the record.
    T get() const {
        std::lock_guard guard(lock_);
        return value_;
    }
    // A copy of one field (`field`: `&T::name`).
    template <class F>
    auto get(F field) const {
        std::lock_guard guard(lock_);
        return std::remove_cvref_t<decltype(value_.*field)>(value_.*field);
    }
    void set(T value) {
        std::lock_guard guard(lock_);
        value_ = std::move(value);
    }
    template <class F, class V>
    void set(F field, V&& value) {
        std::lock_guard guard(lock_);
        value_.*field = std::forward<V>(value);
    }
    // Runs `step` on the record under the lock and gives back its answer (by value: nothing of the
    // record leaves the lock by reference).
    template <class F>
    auto apply(F&& step) {
        std::lock_guard guard(lock_);
        return std::forward<F>(step)(value_);
    }
    template <class F>
    auto apply(F&& step) const {
        std::lock_guard guard(lock_);
        return std::forward<F>(step)(static_cast<const T&>(value_));
    }

private:
    mutable std::mutex lock_;
    T value_{};
};
