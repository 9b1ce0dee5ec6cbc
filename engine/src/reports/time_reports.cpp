/*
 * Each family takes visits one at a time through count_visit, adds their kept hits to tables, and
 * turns those tables into report rows or summary figures on request. The time family converts hit
 * times to local time through its own zone cursor, then updates weekday, hour and per-day tables
 * in a single pass over the hits. The selection of reports decides whether the per-day visit data
 * is filled, so it must be settled before counting starts. The content-type and duration families
 * ignore that selection, and counting must be over before results are built.
 */
#include "reports/time_reports.h"

#include "site_lists.h"
#include "time_contexts.h"
#include "visits/visits.h"

namespace lv2::reports {

// Bucket 0 holds visits under one second, and each later bucket spans a minute: 59 seconds gives
// 1, 60 gives 2, and 1800 or more gives 31, the last index of the 32-entry bucket tables.
std::int32_t duration_bucket(std::int64_t seconds) {
    if (seconds < 1) return 0;
    std::int64_t b = seconds / 60 + 1;
    return static_cast<std::int32_t>(b > 31 ? 31 : b);
}

// Walks the durations in ascending order, adding up counts until the wanted position (counted from
// 1) is reached. The map's ordering is what makes this work, and n must equal the sum of the
// counts.
std::int64_t histogram_median(const std::map<std::int64_t, std::int32_t>& histogram,
                              std::int64_t n) {
    if (n <= 0) return 0;
    auto at = [&](std::int64_t position) -> std::int64_t {
        std::int64_t running = 0;
        for (const auto& [duration, count] : histogram) {
            running += count;
            if (running >= position) return duration;
        }
        return 0;
    };
    if (n % 2 == 1) return at(n / 2 + 1);
    // An even n averages the two middle positions in whole seconds: durations 10 and 21 with one
    // visit each give 31 / 2 = 15.
    return (at(n / 2) + at(n / 2 + 1)) / 2;
}

const Hit* first_kept_hit(const Visitor& visitor) {
    for (const Hit& h : visitor.hits)
        if (h.is_kept) return &h;
    return nullptr;
}

namespace {

// Multiplying by 366 leaves room for a leap year, so two dates never share a number and numbers
// rise with the date. They are keys, not a day count: a 365-day year leaves a gap.
std::int32_t day_number_of(const BrokenDownTime& t) {
    return t.year * 366 + t.yday;
}

// Takes the last hit in list order whether or not it was kept, and gives 0 for a visit without
// hits.
std::int64_t last_hit_time(const Visitor& v) {
    std::int64_t last = 0;
    for (const Hit& h : v.hits) last = h.time;
    return last;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::int64_t TimeFamily::local_midnight(const BrokenDownTime& t) const {
    BrokenDownTime m;
    m.year = t.year;
    m.mon = t.mon;
    m.mday = t.mday;
    return cursor_.zone().local_to_utc(fields_to_seconds(m), -1);
}

// Compares pointers, not zone contents, so a different zone object counts as a change.
bool TimeFamily::settings_changed() {
    return zones_.local() != zone_;
}

void TimeFamily::take_settings() {
    zone_ = zones_.local();
    cursor_.reset(zone_);
}

void TimeFamily::init_all() {
    uninit_all();
}

void TimeFamily::clear_fixed_tables() {
    dow_hits = {};
    dow_triple = {};
    dow_visits = {};
    dow_visitors = {};
    hour_triple = {};
    hour_visits = {};
    hour_sent = {};
    hour_received = {};
    bucket_visits = {};
    bucket_page_views = {};
}

// The remembered day pointers point into the two maps and must be dropped along with their
// entries. Their day numbers can stay, since they are read only when the pointer is set.
void TimeFamily::uninit_all() {
    clear_fixed_tables();
    keep_per_day = false;
    totals_by_day.clear();
    visits_per_day.clear();
    last_day_ = nullptr;
    last_visits_day_ = nullptr;
    day_list.clear();
    visits_day_list.clear();
    bandwidth_day_list.clear();
    summary = {};
}

// The index is not needed because prepare() reads the whole selection again. It also zeroes the
// fixed tables, so enabling a report after counting has begun loses those counts.
void TimeFamily::on_enable(std::int32_t index) {
    (void)index;
    prepare();
}

void TimeFamily::prepare() {
    clear_fixed_tables();
    const ReportSlots& t = slots_;
    keep_per_day = t.enabled(LV2_REPORT_VISITS_PER_DAY) || t.enabled(LV2_REPORT_VISIT_DURATIONS) ||
                   t.enabled(LV2_REPORT_BANDWIDTH_BY_DAY);
}

// Finds or creates the entry of a day, trying the one used last before searching the map. The
// midnight conversion runs only when the entry is new.
DayTotals& TimeFamily::day_entry(std::int32_t day_number, const BrokenDownTime& t) {
    if (last_day_ != nullptr && last_day_number_ == day_number) return *last_day_;
    auto [it, inserted] = totals_by_day.try_emplace(day_number);
    if (inserted) it->second.date = local_midnight(t);
    last_day_ = &it->second;
    last_day_number_ = day_number;
    return it->second;
}

VisitsDay& TimeFamily::visits_day_entry(std::int32_t day_number, const BrokenDownTime& t) {
    if (last_visits_day_ != nullptr && last_visits_day_number_ == day_number)
        return *last_visits_day_;
    auto [it, inserted] = visits_per_day.try_emplace(day_number);
    if (inserted) {
        it->second.date = local_midnight(t);
        it->second.day_number = day_number;
    }
    last_visits_day_ = &it->second;
    last_visits_day_number_ = day_number;
    return it->second;
}

// Hits are credited to the local day and hour they fall in, but the visit itself only to those of
// its first kept hit. With kept hits at 23:58 and 00:03, both days gain a hit and only the first
// gains a visit.
void TimeFamily::count_visit(const Visitor& visitor) {
    if (zone_ == nullptr) take_settings();  // counted before any run took the settings
    ZoneCursor& local = cursor_;
    const bool durations_slot = slots_.enabled(LV2_REPORT_VISIT_DURATIONS);
    const bool bandwidth_day = slots_.enabled(LV2_REPORT_BANDWIDTH_BY_DAY);
    bool first = true;
    std::int32_t previous_day = -1;
    DayTotals* day = nullptr;
    VisitsDay* per_day = nullptr;
    std::size_t bucket = 0;
    std::int64_t last_time = 0;
    for (const Hit& h : visitor.hits) last_time = h.time;
    for (const Hit& hit : visitor.hits) {
        if (!hit.is_kept) continue;
        BrokenDownTime t;
        local.breakdown(hit.time, t);
        const auto w = static_cast<std::size_t>(t.wday < 0 || t.wday > 6 ? 0 : t.wday);
        const auto hour = static_cast<std::size_t>(t.hour < 0 || t.hour > 23 ? 0 : t.hour);
        const std::int32_t d = day_number_of(t);
        const bool page = hit.url != nullptr && hit.url->content_type == LV2_CONTENT_PAGE;
        ++dow_hits[w];
        ++dow_triple[w].hits;
        ++hour_triple[hour].hits;
        add_bytes(hour_sent[hour], hit.bytes);
        // The first hit must always fetch an entry, since day is still null; later hits fetch one
        // only when the local day changes.
        if (first || d != previous_day) day = &day_entry(d, t);
        ++day->hits;
        if (first) ++day->visits;
        previous_day = d;
        if (page) {
            ++dow_triple[w].page_views;
            ++hour_triple[hour].page_views;
            ++day->page_views;
        }
        if (first) {
            ++dow_visits[w];
            ++hour_visits[hour];
            ++dow_triple[w].visits;
            ++hour_triple[hour].visits;
            if (keep_per_day) {
                // Runs from the first kept hit to the last hit of any kind, so a dropped final hit
                // still lengthens the visit.
                const std::int64_t duration = elapsed_seconds(hit.time, last_time);
                per_day = &visits_day_entry(d, t);
                ++per_day->visits;
                per_day->seconds += duration;
                // A visitor who comes back on the same day adds a visit but not another visitor.
                // Only the day a visit starts on is recorded, not a day it runs into.
                if (*visitor.counted_day != per_day->day_number) {
                    ++dow_visitors[w];
                    ++per_day->visitors;
                    // The visitor record carries the day it was last counted on across visits.
                    *visitor.counted_day = per_day->day_number;
                }
                bucket = static_cast<std::size_t>(duration_bucket(duration));
                ++bucket_visits[bucket];
            }
        } else if (keep_per_day && (per_day == nullptr || per_day->day_number != d)) {
            per_day = &visits_day_entry(d, t);  // only when the day changes within the visit
        }
        // The bucket was fixed at the first hit from the whole visit's duration, so four pages in
        // a 300-second visit all go to bucket 6.
        if (page && durations_slot) ++bucket_page_views[bucket];
        if (bandwidth_day && per_day != nullptr) add_bytes(per_day->bytes_sent, hit.bytes);
        first = false;
    }
}

namespace {

// Rows by day number: date order.
template <class Row>
bool date_order(const Row& a, const Row& b) {
    return a.first < b.first;
}

}  // namespace

// Each of the three list builders copes with its own ResultList; the visit and bandwidth lists
// share one map but total different columns.
bool TimeFamily::day_init_results() {
    return day_list.build(totals_by_day, date_order<DayTotalsRow>);
}

bool TimeFamily::visits_day_init_results() {
    return visits_day_list.build(visits_per_day, date_order<VisitsDayRow>);
}

bool TimeFamily::bandwidth_day_init_results() {
    return bandwidth_day_list.build(visits_per_day, date_order<VisitsDayRow>);
}

// Reads the tables as they stand and can be repeated. Visitor and per-day figures are filled only
// while keep_per_day is set, so they stay 0 otherwise.
std::int32_t TimeFamily::visits_summary() {
    summary = {};
    // Monday to Friday, then Saturday and Sunday (days count from Sunday = 0).
    for (std::size_t d = 1; d <= 5; ++d) {
        summary[1] += dow_hits[d];
        summary[2] += dow_visits[d];
        summary[3] += dow_visitors[d];
    }
    for (const std::size_t d : {std::size_t{0}, std::size_t{6}}) {
        summary[4] += dow_hits[d];
        summary[5] += dow_visits[d];
        summary[6] += dow_visitors[d];
    }
    // Strict comparisons let the lowest index win a tie. Visits of 5, 9, 9, 2, 2, 7, 7 from Sunday
    // give busiest 1 and slowest 3; with no visits both are 0.
    std::size_t busiest = 0, slowest = 0;
    for (std::size_t d = 1; d < dow_visits.size(); ++d) {
        if (dow_visits[d] > dow_visits[busiest]) busiest = d;
        if (dow_visits[d] < dow_visits[slowest]) slowest = d;
    }
    summary[7] = static_cast<std::int64_t>(busiest);
    summary[8] = static_cast<std::int64_t>(slowest);
    busiest = slowest = 0;
    for (std::size_t h = 1; h < hour_visits.size(); ++h) {
        if (hour_visits[h] > hour_visits[busiest]) busiest = h;
        if (hour_visits[h] < hour_visits[slowest]) slowest = h;
    }
    summary[9] = static_cast<std::int64_t>(busiest);
    summary[10] = static_cast<std::int64_t>(slowest);
    // Both pointers are set by the first entry, so testing one covers both. Ties go to the
    // earliest date, and without entries items 11 to 14 stay 0.
    const VisitsDay* most = nullptr;
    const VisitsDay* fewest = nullptr;
    for (const auto& [n, e] : visits_per_day) {
        if (most == nullptr || e.visits > most->visits) most = &e;
        if (fewest == nullptr || e.visits < fewest->visits) fewest = &e;
    }
    if (most != nullptr) {
        summary[11] = most->date;
        summary[12] = most->visits;
        summary[13] = fewest->date;
        summary[14] = fewest->visits;
    }
    return 256;
}

// ---------------------------------------------------------------------------------------------

void ContentTypeBytesFamily::init_all() {
    sent = {};
    received = {};
    rows_ = {};
    row_count_ = 0;
    cursor_ = 0;
    totals.reset();
}

void ContentTypeBytesFamily::count_visit(const Visitor& visitor) {
    for (const Hit& hit : visitor.hits) {
        if (!hit.is_kept || hit.url == nullptr) continue;
        const std::int32_t type = hit.url->content_type;
        // The type is used as an array index, so values outside the table are skipped;
        // LV2_CONTENT_IGNORED itself has a slot.
        if (type < 0 || type > LV2_CONTENT_IGNORED) continue;
        add_bytes(sent[static_cast<std::size_t>(type)], hit.bytes);
    }
}

bool ContentTypeBytesFamily::init_results() {
    totals.reset();
    // Totals must be taken first, because the selection below zeroes each type as it becomes a
    // row.
    for (std::size_t t = 0; t < sent.size(); ++t) {
        totals.add(0, received[t]);
        totals.add(1, sent[t]);
    }
    row_count_ = 0;
    cursor_ = 0;
    while (row_count_ < rows_.size()) {
        // An index of sent.size() means no type has been found yet. With sent bytes of 0, 500, 0,
        // 900 and nothing received, type 3 comes first, then type 1, and the third round finds
        // nothing and stops.
        std::size_t best = sent.size();
        for (std::size_t t = 0; t < sent.size(); ++t) {
            if (sent[t] == 0 && received[t] == 0) continue;
            if (best == sent.size() || sent[t] > sent[best]) best = t;
        }
        if (best == sent.size()) break;
        rows_[row_count_++] = {static_cast<std::int32_t>(best), received[best], sent[best]};
        sent[best] = 0;
        received[best] = 0;
    }
    return true;
}

// The pointer refers to the family's own row storage, which the next init_results() or init_all()
// overwrites.
const ContentTypeBytes* ContentTypeBytesFamily::next() {
    return cursor_ < row_count_ ? &rows_[cursor_++] : nullptr;
}

// ---------------------------------------------------------------------------------------------

void DurationFamily::init_all() {
    duration_sum = 0;
    visit_count = 0;
    short_histogram = {};
    histogram.clear();
    items = {};
}

// A visit without a kept hit adds nothing. Any other adds one to visit_count and one to a single
// histogram, which keeps the two in step for the median.
void DurationFamily::count_visit(const Visitor& visitor) {
    const Hit* first = first_kept_hit(visitor);
    if (first == nullptr) return;
    const std::int64_t duration = elapsed_seconds(first->time, last_hit_time(visitor));
    duration_sum += duration;
    ++visit_count;
    if (duration < kShortDurations) {
        if (short_histogram.empty()) short_histogram.resize(kShortDurations);
        ++short_histogram[static_cast<std::size_t>(duration)];
        return;
    }
    ++histogram[duration];
}

void DurationFamily::summary_data_init(const Visits* visits) {
    items = {};
    if (visits != nullptr) {
        for (const Visitor& v : visits->visitors()) {
            if (v.state != kVisitorClosed || !v.is_reported) continue;
            ++items[1];
            if (v.visit_count <= 1) {
                ++items[2];
            } else {
                ++items[3];
            }
        }
    }
    // Whole-second average, with the guard against division by zero: 100 seconds over 3 visits
    // gives 33.
    items[4] = visit_count > 0 ? duration_sum / visit_count : 0;
    // The hash map has no order, so its entries are copied into a sorted map. Short durations lie
    // below kShortDurations and the others at or above it, so no key meets another and emplace
    // drops nothing.
    std::map<std::int64_t, std::int32_t> ordered(histogram.begin(), histogram.end());
    for (std::size_t d = 0; d < short_histogram.size(); ++d)
        if (short_histogram[d] != 0)
            ordered.emplace(static_cast<std::int64_t>(d), short_histogram[d]);
    items[5] = histogram_median(ordered, visit_count);
}

}  // namespace lv2::reports
