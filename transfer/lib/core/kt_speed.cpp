/*
 * Meters a byte stream by adding each transfer to the newest bucket and to a running sum, which
 * spares summing the buckets on every question. Both speed and can_trans first add zero bytes, so
 * that a bucket that is due closes even without traffic, then measure time from the start of the
 * oldest bucket in use.
 */
#include "core/kt_speed.h"

#include <algorithm>

namespace {

const char16_t* const kSizeUnits[] = {u"byte(s)", u"Kb", u"Mb", u"Gb", u"Tb"};
const char16_t* const kRateUnits[] = {u"b", u"Kb", u"Mb", u"Gb", u"Tb"};

}  // namespace

KT_TransSpeedMan::KT_TransSpeedMan() {
    reset();
}

void KT_TransSpeedMan::reset() {
    origin_.reset();
    last_speed_ = 0;
    count_ = 1;
    sum_ = 0;
    buckets_[0] = Bucket{elapsed_ms(), 0};
}

std::int64_t KT_TransSpeedMan::elapsed_ms() const {
    return origin_.diff();
}

KT_TransSpeedMan& KT_TransSpeedMan::operator+=(std::int64_t bytes) {
    const std::int64_t now = elapsed_ms();
    buckets_[0].bytes += bytes;
    sum_ += bytes;
    // A bucket closes on the first call more than 1000 ms after its start: one begun at 3000 takes
    // the bytes of a call at 4001, and the next begins at 4001.
    if (now - buckets_[0].start <= 1000) return *this;
    if (count_ == kBuckets) {
        // The oldest bucket's bytes must leave the sum before the shift below overwrites that
        // bucket.
        sum_ -= buckets_[kBuckets - 1].bytes;
    } else {
        ++count_;
    }
    for (unsigned i = kBuckets - 1; i > 0; --i) buckets_[i] = buckets_[i - 1];
    buckets_[0] = Bucket{now, 0};
    return *this;
}

double KT_TransSpeedMan::speed(std::int64_t min_interval_ms) {
    *this += 0;
    const std::int64_t now = elapsed_ms();
    // A refused call leaves last_speed_ alone, so frequent polling does not delay the next answer:
    // with an interval of 500 and an answer at 2000, 2300 gives -1 and 2500 gives a rate.
    if (min_interval_ms != 0 && now - last_speed_ < min_interval_ms) return -1.0;
    const auto elapsed = static_cast<double>(now - buckets_[count_ - 1].start);
    last_speed_ = now;
    return elapsed > 0.0001 ? static_cast<double>(sum_) * 1000.0 / elapsed : 0.0;
}

std::int64_t KT_TransSpeedMan::can_trans(double limit) {
    // Time without traffic earns no more credit than the window holds: a limit that was idle
    // for an hour must not let an hour's worth of bytes through at once.
    *this += 0;
    constexpr std::int64_t kWindowMs = std::int64_t{kBuckets} * 1000;
    const auto elapsed = static_cast<double>(
        std::min<std::int64_t>(elapsed_ms() - buckets_[count_ - 1].start, kWindowMs));
    // With a limit of 1000, 2000 ms allow 2000 bytes; if the sum is 1500, 500 remain.
    const std::int64_t allowed = static_cast<std::int64_t>(elapsed * limit) / 1000;
    return allowed > sum_ ? allowed - sum_ : 0;
}

KT_String KT_TransSpeedMan::conv_b(double value, bool as_rate, bool compact) {
    unsigned index = 0;
    // The test is strict, so exactly 1024 stays in the first unit while 1025 moves on; the index
    // bound keeps larger values in the last unit.
    while (value / 1024 > 1 && index < 4) {
        value /= 1024;
        ++index;
    }
    if (as_rate) {
        const char16_t* format = u"%.2f %s/s";
        // Compact rates lose decimals as they grow: 5.00, 50.0, 500.
        if (compact && value >= 100) {
            format = u"%.0f %s/s";
        } else if (compact && value >= 10) {
            format = u"%.1f %s/s";
        }
        return KT_String::format_impl(format, value, kRateUnits[index]);
    }
    if (index == 0) {
        return KT_String::format_impl(u"%u %s", static_cast<unsigned>(value), kSizeUnits[0]);
    }
    return KT_String::format_impl(compact ? u"%.1f %s" : u"%.2f %s", value, kSizeUnits[index]);
}
