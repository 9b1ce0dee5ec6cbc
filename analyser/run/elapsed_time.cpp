/*
 * Adds up running time: finished intervals sit in accumulated_ms_, and while running_ is set the
 * readers add the interval open since started_at_ without closing it. Stop folds that interval
 * into the sum, and Start opens the next. Readings come from ticks_, which a caller can supply in
 * place of the steady clock.
 */
#include "analyser/run/elapsed_time.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace {

std::uint32_t SteadyTicks() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

ElapsedTime::ElapsedTime() : ticks_(SteadyTicks) {}

ElapsedTime::ElapsedTime(TickSource ticks) : ticks_(std::move(ticks)) {}

ElapsedTime& ElapsedTime::Instance() {
    static ElapsedTime stopwatch;
    return stopwatch;
}

void ElapsedTime::Start() {
    if (running_) return;
    started_at_ = ticks_();
    running_ = true;
}

void ElapsedTime::Stop() {
    if (!running_) return;
    // Unsigned subtraction carries over the wrap: begun at 4294967290 and stopped at 4, the
    // interval is 10 ms.
    accumulated_ms_ += static_cast<std::int32_t>(ticks_() - started_at_);
    running_ = false;
}

void ElapsedTime::Reset() {
    accumulated_ms_ = 0;
}

std::int32_t ElapsedTime::ElapsedMs() const {
    if (!running_) return accumulated_ms_;
    return accumulated_ms_ + static_cast<std::int32_t>(ticks_() - started_at_);
}

std::int32_t ElapsedTime::ElapsedSeconds() const {
    return static_cast<std::int32_t>(std::nearbyint(ElapsedMs() / 1000.0));
}
