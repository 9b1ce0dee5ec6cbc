// The process-wide bandwidth limits of KT_Session, their daily windows, and the totals of all
// sessions (identifier 0). Lock order: a direction's lock before the window-list lock; the totals
// lock is taken alone.
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

#include "core/kt_bwt_limits.h"
#include "core/kt_informer.h"
#include "core/kt_sess_msg.h"
#include "core/kt_speed.h"
#include "core/kt_time.h"
#include "net/kt_session.h"

namespace {

// A limit at or below this counts as none, so 0 and negative values switch limiting off.
constexpr double kNoLimit = 0.0001;
// The answer for "no limit"; a computed allowance is kept one below it so that the two stay
// distinct.
constexpr std::uint32_t kUnlimited = 0xFFFFFFFFu;

struct Direction {
    std::mutex lock;
    double limit = 0;
    KT_TransSpeedMan meter;
};

// One window, minutes of the day; an end before the start runs across midnight.
struct BwtWindow {
    unsigned start;
    unsigned end;
};

struct Totals {
    std::mutex lock;
    KT_Informer* main_inf = nullptr;
    unsigned sessions = 0;
    KT_SessInfo last;
    std::int64_t last_ms = 0;
};

// Built once and never destroyed: pooled session threads may still count bytes at exit.
template <class T>
T& forever() {
    // Raw static bytes have no destructor to run at exit, and the function-local pointer is
    // initialised once even when several threads arrive together.
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* const object = ::new (storage) T();
    return *object;
}

Direction& dir_in() {
    // The local type gives this direction its own instance of forever; with forever<Direction>
    // both directions would share one object.
    struct In : Direction {};
    return forever<In>();
}
Direction& dir_out() {
    struct Out : Direction {};
    return forever<Out>();
}

struct Windows {
    std::mutex lock;
    std::vector<BwtWindow> list;
};
Windows& windows() {
    return forever<Windows>();
}
Totals& totals() {
    return forever<Totals>();
}

void set_limit(Direction& d, double limit) {
    std::lock_guard guard(d.lock);
    d.limit = limit;
    d.meter.reset();
}

// Outside the windows nothing is limited, just as when no limit is set. A meter result of
// 5000000000 becomes 4294967294, the largest value that does not read as unlimited.
std::uint32_t allowance(Direction& d) {
    std::lock_guard guard(d.lock);
    if (d.limit <= kNoLimit || !KT_Session::in_bwt_window()) return kUnlimited;
    const std::int64_t n = d.meter.can_trans(d.limit);
    return n >= kUnlimited ? kUnlimited - 1 : static_cast<std::uint32_t>(n);
}

// The speed of a direction, -1 when it was computed less than a second ago.
double speed_of(Direction& d) {
    std::lock_guard guard(d.lock);
    return d.meter.speed(1000);
}

// Both ends belong to the window. 22:00-06:00 is start 1320 and end 360: minute 1380 passes by the
// start, minute 100 by the end, and minute 720 fails both tests.
bool in_window(unsigned minute, const BwtWindow& w) {
    if (w.start <= w.end) return minute >= w.start && minute <= w.end;
    return minute >= w.start || minute <= w.end;
}

// One item "h:m-h:m" (white space before each number allowed), as %u:%u-%u:%u scans it.
bool scan_window(const KT_String& item, BwtWindow& w) {
    const std::string bytes = kt_low_bytes(item);
    unsigned h1 = 0, m1 = 0, h2 = 0, m2 = 0;
    if (std::sscanf(bytes.c_str(), "%u:%u-%u:%u", &h1, &m1, &h2, &m2) != 4) return false;
    // "8:30-17:00" gives start 510 and end 1020.
    w = BwtWindow{.start = h1 * 60 + m1, .end = h2 * 60 + m2};
    return true;
}

// The transfer manager's options read and set the limits through core.
constexpr KT_BwtLimits kLimits{
    .speed_in = &KT_Session::bwt_speed_in,
    .set_speed_in = &KT_Session::set_bwt_speed_in,
    .speed_out = &KT_Session::bwt_speed_out,
    .set_speed_out = &KT_Session::set_bwt_speed_out,
    .tm = &KT_Session::bwt_tm,
    .set_tm = &KT_Session::set_bwt_tm,
};
// Installs the table during static initialisation; the comma expression only gives the call a
// value that can initialise a variable.
[[maybe_unused]] const bool kLimitsInstalled = (kt_set_bwt_limits(&kLimits), true);

}  // namespace

void KT_Session::set_bwt_speed_in(double bytes_per_second) {
    set_limit(dir_in(), bytes_per_second);
}

void KT_Session::set_bwt_speed_out(double bytes_per_second) {
    set_limit(dir_out(), bytes_per_second);
}

double KT_Session::bwt_speed_in() {
    std::lock_guard guard(dir_in().lock);
    return dir_in().limit;
}

double KT_Session::bwt_speed_out() {
    std::lock_guard guard(dir_out().lock);
    return dir_out().limit;
}

// The new text replaces the old list, also when the answer is false. Reading stops at the first
// item that does not scan: after "8:00-9:00,x" the window 480 to 540 is in force.
bool KT_Session::set_bwt_tm(const KT_String& text) {
    KTTL::KT_ListVal<KT_String> items;
    KT_Stat st(text.parse(items, KT_String(u","), false), KT_STAT_AT);
    Windows& w = windows();
    std::lock_guard guard(w.lock);
    w.list.clear();
    for (unsigned i = 0; st && i < items.list_count(); ++i) {
        BwtWindow window{};
        st = scan_window(items.at(i), window);
        if (st) w.list.push_back(window);
    }
    return st;
}

KT_String KT_Session::bwt_tm() {
    Windows& w = windows();
    std::lock_guard guard(w.lock);
    KT_String out;
    for (const BwtWindow& window : w.list) {
        if (!out.empty()) out += u",";
        out += KT_String::format_impl(u"%02u:%02u-%02u:%02u", window.start / 60, window.start % 60,
                                      window.end / 60, window.end % 60);
    }
    return out;
}

bool KT_Session::in_bwt_window() {
    Windows& w = windows();
    std::lock_guard guard(w.lock);
    // Without windows the limits hold all day.
    if (w.list.empty()) return true;
    const KT_Time now(KT_Time::clock_ms() / 1000);
    const unsigned minute = now.hour() * 60 + now.minute();
    for (const BwtWindow& window : w.list) {
        if (in_window(minute, window)) return true;
    }
    return false;
}

std::uint32_t KT_Session::recv_allowance() {
    return allowance(dir_in());
}

std::uint32_t KT_Session::send_allowance() {
    return allowance(dir_out());
}

void KT_Session::count_in(std::int64_t bytes) {
    {
        // The inner block gives the direction lock up before post_totals, which takes it again
        // through speed_of; std::mutex is not recursive, so keeping it would hang the thread.
        std::lock_guard guard(dir_in().lock);
        dir_in().meter += bytes;
    }
    post_totals(false);
}

void KT_Session::count_out(std::int64_t bytes) {
    {
        std::lock_guard guard(dir_out().lock);
        dir_out().meter += bytes;
    }
    post_totals(false);
}

void KT_Session::set_main_inf(KT_Informer* informer) {
    std::lock_guard guard(totals().lock);
    totals().main_inf = informer;
}

unsigned KT_Session::sess_count() {
    std::lock_guard guard(totals().lock);
    return totals().sessions;
}

// Takes the direction locks while it holds the totals lock, so it must not be called with a
// direction lock held. The interval since the last message must exceed one second, or two for idle
// calls.
void KT_Session::post_totals(bool idle) {
    Totals& t = totals();
    std::lock_guard guard(t.lock);
    const std::int64_t now = KT_Time::clock_ms();
    if (now - t.last_ms <= (idle ? 2000 : 1000)) return;
    KT_SessInfo info;
    info.set_sess_cnt(t.sessions);
    info.set_speed_in(speed_of(dir_in()));
    info.set_speed_out(speed_of(dir_out()));
    // This return and the next leave last_ms alone, so the following call tries again at once
    // instead of waiting out another interval.
    if (info.speed_in() < 0 && info.speed_out() < 0) return;
    if (!t.main_inf || info == t.last) return;
    t.main_inf->send(std::make_unique<KT_MsgSessNtf>(0, info).release());
    t.last = info;
    t.last_ms = now;
}

// Called by the session loop at its start and end.
void kt_sess_count(bool up) {
    Totals& t = totals();
    std::lock_guard guard(t.lock);
    if (up) {
        ++t.sessions;
        return;
    }
    if (t.sessions > 0) --t.sessions;
    if (t.sessions > 0) return;
    // The end of the last session sends an empty record past the interval check, so the receiver
    // is not left with the speeds of the final transfer.
    t.last = KT_SessInfo();
    t.last_ms = KT_Time::clock_ms();
    if (t.main_inf) t.main_inf->send(std::make_unique<KT_MsgSessNtf>(0, t.last).release());
}
