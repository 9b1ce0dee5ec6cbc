// Whether closed visits are counted on the caller's thread or handed to the report threads.
//
// Handing a visit on costs the caller's thread a copy of its fields and, later, its hit chunks
// back from memory the report threads read last; counting it in place costs the families' work.
// Which is cheaper depends on the log and the machine: a log whose visits meet few distinct
// pages, referrers and agents counts quickly and is faster in place (on two cores always), one
// with many distinct texts keeps the families busy and gains from the threads. So the caller's
// thread measures both: it counts a period of visits each way, keeps the faster way for a while,
// then tries the other way again for one period, holding longer each time the choice stands.
// Either way gives the same results; only the time differs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace lv2::reports {

enum class Handoff {
    kAdaptive,   // measured, as above
    kAlways,     // every visit to the report threads
    kNever,      // every visit counted in place
    kAlternate,  // one way, then the other, every period (tests of the switch)
};

class HandoffChooser {
public:
    // Hits and visits (each counts one more) per period: long enough for the clock and the
    // batches to settle, short enough that trying the slower way costs little of a run. Hits,
    // not visits, as the families' work follows the hits.
    static constexpr std::size_t kPeriodHits = 32768;
    static constexpr std::size_t kAlternatingPeriodHits = 1500;
    // The periods a choice is held before the other way is tried again: the first time, and at
    // most (doubling each time the choice stands).
    static constexpr int kFirstHold = 4;
    static constexpr int kLongestHold = 64;
    // Handing on must be this much faster than counting in place to be chosen: counting in
    // place takes no other core.
    static constexpr double kHandingMargin = 1.08;
    static constexpr int kClearWinGrowth = 4;

    explicit HandoffChooser(Handoff mode = Handoff::kAdaptive) : mode_(mode) { reset(); }

    void set_mode(Handoff mode) {
        if (mode == mode_) return;
        mode_ = mode;
        reset();
    }
    [[nodiscard]] Handoff mode() const { return mode_; }
    // Alternating switches every few batches, so that a short test log switches many times.
    [[nodiscard]] std::size_t period_hits() const {
        return mode_ == Handoff::kAlternate ? kAlternatingPeriodHits : kPeriodHits;
    }

    // Back to the start: the next period is counted in place and not measured (the run's
    // first visits also pay for the tables being made), nor is the first period handed on
    // (the report threads' first batches find nothing in their caches).
    void reset() {
        phase_ = Phase::kWarmUp;
        hold_ = kFirstHold;
        left_ = 0;
        chosen_ = false;
        time_[0] = time_[1] = 0;
        held_last_ = held_before_ = 0;
    }

    // The way to count the first period.
    [[nodiscard]] bool first() const { return mode_ == Handoff::kAlways; }

    // A period counted the way `handed` says took `nanoseconds` of the caller's thread: the way
    // to count the next one.
    bool next(bool handed, std::int64_t nanoseconds) {
        switch (mode_) {
            case Handoff::kAlways:
                return true;
            case Handoff::kNever:
                return false;
            case Handoff::kAlternate:
                return !handed;
            case Handoff::kAdaptive:
                break;
        }
        nanoseconds = std::max<std::int64_t>(nanoseconds, 1);
        switch (phase_) {
            case Phase::kWarmUp:
                phase_ = Phase::kInPlace;
                return false;
            case Phase::kInPlace:
                time_[0] = nanoseconds;
                phase_ = Phase::kHandedWarmUp;
                return true;
            case Phase::kHandedWarmUp:
                phase_ = Phase::kHanded;
                return true;
            case Phase::kHanded:
                time_[1] = nanoseconds;
                if (clear_win()) hold_ = kClearWinGrowth * kFirstHold;
                return hold(faster_handed());
            case Phase::kHold:
                // The way held is judged by the faster of its last two periods, so one slow
                // period (the machine busy elsewhere) does not decide alone.
                held_before_ = held_last_;
                held_last_ = nanoseconds;
                if (--left_ > 0) return chosen_;
                time_[chosen_ ? 1 : 0] =
                    held_before_ > 0 ? std::min(held_before_, held_last_) : held_last_;
                phase_ = Phase::kTrying;
                return !chosen_;
            case Phase::kTrying: {
                time_[chosen_ ? 0 : 1] = nanoseconds;
                const bool choice = faster_handed();
                const int growth = clear_win() ? kClearWinGrowth : 2;
                hold_ = choice == chosen_ ? std::min(growth * hold_, kLongestHold) : kFirstHold;
                return hold(choice);
            }
        }
        return false;
    }

private:
    enum class Phase { kWarmUp, kInPlace, kHandedWarmUp, kHanded, kHold, kTrying };

    // One way took at most two thirds of the other's time: trying the other again soon is
    // unlikely to change the choice, so the hold grows faster.
    [[nodiscard]] bool clear_win() const {
        const auto [lo, hi] = std::minmax(time_[0], time_[1]);
        return 3 * lo <= 2 * hi;
    }
    [[nodiscard]] bool faster_handed() const {
        return static_cast<double>(time_[1]) * kHandingMargin < static_cast<double>(time_[0]);
    }
    bool hold(bool choice) {
        chosen_ = choice;
        phase_ = Phase::kHold;
        left_ = hold_;
        held_last_ = held_before_ = 0;
        return chosen_;
    }

    Handoff mode_;
    Phase phase_ = Phase::kWarmUp;
    int hold_ = kFirstHold;
    int left_ = 0;
    bool chosen_ = false;
    std::int64_t time_[2] = {0, 0};  // the time of a period in place [0] and handed [1]
    std::int64_t held_last_ = 0;     // the last two periods of the hold (0: none yet)
    std::int64_t held_before_ = 0;
};

}  // namespace lv2::reports
