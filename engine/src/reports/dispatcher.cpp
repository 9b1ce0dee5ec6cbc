/*
 * Keeps the report families in step order and passes each reported visit to those with an enabled
 * slot, either in place on the caller's thread or as a copy that report threads count.
 * start_counting decides whether threads run and how the entries are spread over them; after that,
 * hand_on chooses between the two ways visit by visit, from timed periods of hits. Both ways write
 * to the same family tables, so the threads must be drained before counting in place, before a
 * slot, option or family setting changes, and before results are read.
 */
#include "reports/dispatcher.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "reports/report_threads.h"

namespace lv2::reports {

// An index outside 0 to LV2_REPORT_COUNT - 1 gives an empty string, not null.
const char* report_identifier(std::int32_t index) {
    return index >= 0 && index < LV2_REPORT_COUNT ? kLv2ReportIds[index] : "";
}

Dispatcher::Dispatcher(ReportSlots& slots, RunNeeds& needs) : slots_(slots), needs_(needs) {}

// Defaulted here and not in the header, where ReportThreads is only declared: unique_ptr needs the
// complete type to delete it.
Dispatcher::~Dispatcher() = default;

// lanes_ holds positions in entries_, and an insertion shifts them, so steps must be registered
// before start_counting creates the threads.
void Dispatcher::add(DispatchStep step, std::initializer_list<std::int32_t> slot_list,
                     ReportFamily& family, int cost) {
    // A cost below 1 is raised to 1, so that every entry weighs something when lanes are balanced.
    Entry e{step, std::vector<std::int32_t>(slot_list), &family, std::max(cost, 1)};
    // upper_bound puts a new entry behind those of the same step, so equal steps run in the order
    // they were added: with steps 1, 5, 5, 9, a new 5 lands just before the 9.
    auto at = std::upper_bound(entries_.begin(), entries_.end(), step,
                               [](DispatchStep s, const Entry& x) { return s < x.step; });
    entries_.insert(at, std::move(e));
    refresh_active();
}

// Only recorded here; the pair takes effect the next time assign_lanes runs.
void Dispatcher::keep_together(ReportFamily& a, ReportFamily& b) {
    together_.emplace_back(&a, &b);
}

void Dispatcher::init_all() {
    // The threads go first, because they count into the tables that the families empty below.
    stop_threads();
    slots_.clear();
    refresh_active();
    for (Entry& e : entries_) e.family->init_all();
}

void Dispatcher::uninit_all() {
    stop_threads();
    for (Entry& e : entries_) e.family->uninit_all();
}

bool Dispatcher::init_report(std::int32_t index, std::int32_t number, std::int32_t selected) {
    if (index < 0 || index >= LV2_REPORT_COUNT) return false;
    // Visits already handed on are counted under the old slots before any flag changes.
    drain();
    ReportSlot& s = slots_.slot(index);
    s.number = number;
    s.enabled = selected != 0 ? 1 : 0;
    if (s.enabled == 0) {
        refresh_active();
        return true;
    }
    // BandwidthByFile reads the TopUrls accumulator.
    if (index == LV2_REPORT_BANDWIDTH_BY_FILE) slots_.slot(LV2_REPORT_TOP_URLS).enabled = 1;
    // Path analysis, entry/exit/viewing-time pages and the 206 rule of the content reports read
    // the visit's agent category, so classification must run whatever else is chosen.
    if (index == LV2_REPORT_PATH_ANALYSIS ||
        (index >= LV2_REPORT_TOP_URLS && index <= LV2_REPORT_EXIT_PAGES &&
         index != LV2_REPORT_TOP_SCRIPTS))
        needs_.classify = true;
    // Comes after both flags are set, so the entry listing Top URLs turns on even when only
    // Bandwidth By File was chosen.
    refresh_active();
    for (Entry& e : entries_) {
        if (std::find(e.slots.begin(), e.slots.end(), index) != e.slots.end())
            e.family->on_enable(index);
    }
    return true;
}

// Drains first, so visits handed on earlier are counted with the old value. Negative depths and
// page counts and unknown ids leave the options as they were.
void Dispatcher::set_option(std::int32_t id, std::int32_t value) {
    drain();
    ReportOptions& o = slots_.options();
    switch (id) {
        case LV2_REPORT_OPT_DIRECTORY_DEPTH:
            if (value >= 0) o.directory_depth = value;
            break;
        case LV2_REPORT_OPT_PATH_PAGES:
            if (value >= 0) o.path_pages = value;
            break;
        case LV2_REPORT_OPT_CLR_ALL_BRANDS:
            o.clr_all_brands = value != 0 ? 1 : 0;
            break;
        default:
            break;
    }
}

bool Dispatcher::active(const Entry& e) const {
    if (e.slots.empty()) return true;
    return std::any_of(e.slots.begin(), e.slots.end(),
                       [this](std::int32_t s) { return slots_.enabled(s); });
}

// The slots change only while no visit is being counted (init_report and init_all drain the
// report threads first), so the threads read `on` without taking a lock.
void Dispatcher::refresh_active() {
    // A family with several active steps is listed once for each, so its prepare_visit must bear
    // being called again on the same copy.
    preparing_.clear();
    for (Entry& e : entries_) {
        e.on = active(e);
        if (e.on && e.family->prepares_visits()) preparing_.push_back(e.family);
    }
}

void Dispatcher::prepare(Visitor& copy) {
    for (ReportFamily* family : preparing_) family->prepare_visit(copy);
}

namespace {

std::int64_t steady_nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The match is exact and case-sensitive: an unset variable or any other text, "Always" included,
// means adaptive.
Handoff Dispatcher::handoff_from_environment() {
    const char* text = std::getenv("LV2_REPORT_HANDOFF");
    if (text == nullptr) return Handoff::kAdaptive;
    if (std::strcmp(text, "always") == 0) return Handoff::kAlways;
    if (std::strcmp(text, "never") == 0) return Handoff::kNever;
    if (std::strcmp(text, "alternate") == 0) return Handoff::kAlternate;
    return Handoff::kAdaptive;
}

bool Dispatcher::hand_on(const Visitor& visitor) {
    // The visit itself counts as one, so a visit with 3 hits adds 4 and one without hits still
    // moves the period on. The visit that reaches the limit is already handled in the newly chosen
    // way.
    period_hits_ += visitor.hits.size() + 1;
    if (period_hits_ >= chooser_.period_hits()) end_period();
    return handing_;
}

void Dispatcher::end_period() {
    period_hits_ = 0;
    // The time is what was banked at pauses plus the stretch since the last resume: 2 ms banked
    // and 1.5 ms running make 3.5 ms.
    std::int64_t took = period_nanoseconds_;
    period_nanoseconds_ = 0;
    if (resumed_at_ >= 0) {
        const std::int64_t now = steady_nanoseconds();
        took += now - resumed_at_;
        resumed_at_ = now;
    }
    const bool was = handing_;
    handing_ = chooser_.next(was, took);
    if (was && !handing_) {
        // Counting in place starts once everything handed on is counted; waiting for the
        // batches still in flight is neither way's steady cost.
        drain();
        if (resumed_at_ >= 0) resumed_at_ = steady_nanoseconds();
    }
}

// Banks the running stretch. A second call finds -1 and adds nothing.
void Dispatcher::pause_counting() {
    if (resumed_at_ < 0) return;
    period_nanoseconds_ += steady_nanoseconds() - resumed_at_;
    resumed_at_ = -1;
}

void Dispatcher::count_visit(const Visitor& visitor) {
    // Without threads hand_on is not called, so no period is measured.
    if (threads_ && hand_on(visitor)) {
        // Prepared on this thread before handed(), so that report threads need not look into the
        // caller's caches.
        prepare(threads_->copy(visitor));
        threads_->handed();
        return;
    }
    count_in_place(visitor);
}

// Nothing may be in flight here, since report threads write to the same tables; end_period and
// start_counting drain before they switch to this way.
void Dispatcher::count_in_place(const Visitor& visitor) {
    for (Entry& e : entries_)
        if (e.on) e.family->count_visit(visitor);
}

void Dispatcher::count_closing_visit(Visitor& visitor, HitPool& pool) {
    if (!threads_ || !hand_on(visitor)) {
        count_in_place(visitor);
        return;
    }
    prepare(threads_->take(visitor, pool));
    threads_->handed();
}

void Dispatcher::count_lane(int lane, const Visitor& visitor) {
    for (std::size_t at : lanes_[static_cast<std::size_t>(lane)]) {
        Entry& e = entries_[at];
        if (e.on) e.family->count_visit(visitor);
    }
}

// Groups the entries into units with a union-find, then deals the units out greedily. Units
// costing 5, 3 and 2 on two lanes: 5 goes to lane 0, 3 to lane 1, and 2 to lane 1 as well because
// 3 is less than 5, so both end at 5.
int Dispatcher::assign_lanes(int lanes) {
    // Units of entries that must share a thread: the entries of one family, and of families
    // kept together.
    std::vector<std::size_t> unit(entries_.size());
    std::iota(unit.begin(), unit.end(), std::size_t{0});
    auto root = [&](std::size_t i) {
        while (unit[i] != i) i = unit[i];
        return i;
    };
    // Joining two entries that already share a root sets the root to itself, so no cycle can
    // arise.
    auto join = [&](std::size_t a, std::size_t b) { unit[root(a)] = root(b); };
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const ReportFamily* a = entries_[i].family;
            const ReportFamily* b = entries_[j].family;
            bool bound = a == b;
            for (const auto& [x, y] : together_) bound = bound || (x == a && y == b) || (x == b && y == a);
            if (bound) join(i, j);
        }
    }
    std::vector<std::size_t> roots;
    std::vector<int> cost(entries_.size(), 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // The whole cost of a unit gathers at its root; the other members stay at 0.
        cost[root(i)] += entries_[i].cost;
        if (root(i) == i) roots.push_back(i);
    }
    // A lane without a unit would have nothing to count, so there are at most as many lanes as
    // units.
    lanes = std::min(lanes, static_cast<int>(roots.size()));
    // The costliest unit first, each to the thread with the least so far.
    std::stable_sort(roots.begin(), roots.end(),
                     [&](std::size_t a, std::size_t b) { return cost[a] > cost[b]; });
    std::vector<int> load(static_cast<std::size_t>(std::max(lanes, 0)), 0);
    std::vector<int> lane_of(entries_.size(), 0);
    for (std::size_t r : roots) {
        const auto least = static_cast<std::size_t>(
            std::min_element(load.begin(), load.end()) - load.begin());
        load[least] += cost[r];
        lane_of[r] = static_cast<int>(least);
    }
    lanes_.assign(load.size(), {});
    // Going through the entries in ascending order keeps step order within each lane.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        lanes_[static_cast<std::size_t>(lane_of[root(i)])].push_back(i);
    return lanes;
}

int Dispatcher::report_threads_for(int threads) const {
    // With no report on, counting is the visit durations alone: no work for other threads.
    // With two threads or fewer the run has no core to spare for them: handing visits over
    // then always cost more than it saved.
    if (threads <= 2 || entries_.empty() || !slots_.any_enabled(0, LV2_REPORT_COUNT - 1))
        return 0;
    // One thread is left to the caller: 3 threads give 2 report threads, 4 give 3, and 8 still
    // give 3.
    return std::min(threads - 1, kMaxReportThreads);
}

void Dispatcher::start_counting(int threads) {
    bool changed = false;
    // settings_changed() stands left of the ||, so every family is asked even after one has
    // answered yes.
    for (Entry& e : entries_) changed = e.family->settings_changed() || changed;
    const int wanted = report_threads_for(threads);
    if (changed) {
        drain();
        for (Entry& e : entries_) e.family->take_settings();
    }
    if (wanted == 0) {
        stop_threads();
        return;
    }
    const Handoff handoff = handoff_from_environment();
    // Threads that are kept must be drained first, as the new mode may begin by counting in place.
    if (threads_ && handoff != chooser_.mode()) {
        drain();
        chooser_.set_mode(handoff);
        handing_ = chooser_.first();
    }
    // Compared with the number asked for, not the lanes used: assign_lanes may use fewer, and
    // comparing those would restart the threads on every call.
    if (!threads_ || wanted != wanted_) {
        stop_threads();
        wanted_ = wanted;
        const int lanes = assign_lanes(wanted);
        threads_ = std::make_unique<ReportThreads>(
            lanes, [this](int lane, const Visitor& visitor) { count_lane(lane, visitor); });
        chooser_.set_mode(handoff);
        chooser_.reset();
        handing_ = chooser_.first();
        period_hits_ = 0;
        period_nanoseconds_ = 0;
        resumed_at_ = -1;
    }
    // A clock that is already running is left alone, so the current period keeps its time.
    if (resumed_at_ < 0) resumed_at_ = steady_nanoseconds();
}

void Dispatcher::drain() {
    if (threads_) threads_->drain();
}

// Everything handed on is counted before the threads go; afterwards threads_ is null and visits
// are counted in place.
void Dispatcher::stop_threads() {
    if (!threads_) return;
    // Gone whatever the draining throws.
    const std::unique_ptr<ReportThreads> threads = std::move(threads_);
    threads->drain();
}

}  // namespace lv2::reports
