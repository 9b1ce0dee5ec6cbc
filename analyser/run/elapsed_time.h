// ElapsedTime: the stopwatch of an analysis run. It can be paused and resumed so time spent
// waiting for the user is not counted. Intervals are measured on a 32-bit millisecond tick as the
// unsigned difference of two readings, so a run spanning the tick's wrap is measured correctly.
#pragma once

#include <cstdint>
#include <functional>

class ElapsedTime {
public:
    using TickSource = std::function<std::uint32_t()>;

    // The default tick is the monotonic clock in milliseconds, truncated to 32 bits.
    ElapsedTime();
    explicit ElapsedTime(TickSource ticks);

    // The program's one stopwatch.
    static ElapsedTime& Instance();

    void Start();  // begins or resumes; does nothing while running
    void Stop();   // pauses, adding the running interval; does nothing while stopped
    void Reset();  // accumulated time to 0; a running interval keeps its beginning
    [[nodiscard]] std::int32_t ElapsedMs() const;
    // ElapsedMs / 1000 rounded half to even (1500 -> 2, 2500 -> 2).
    [[nodiscard]] std::int32_t ElapsedSeconds() const;
    [[nodiscard]] bool Running() const { return running_; }

private:
    TickSource ticks_;
    bool running_ = false;
    std::int32_t accumulated_ms_ = 0;
    std::uint32_t started_at_ = 0;
};
