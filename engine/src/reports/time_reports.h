// Time, bandwidth and summary reports: the time accumulator (slots 1, 2, 3, 20, 21, 22, 40, 41),
// the bytes per content type (38), and the visit-duration figures of SummaryData (0).
//
// The duration sum, visit count and duration histogram that SummaryData's average and median
// read are kept for every reported visit, whatever reports are enabled, so those figures never
// depend on the selection.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "reports/dispatcher.h"
#include "reports/results.h"
#include "time_zone.h"

namespace lv2 {
class TimeContexts;
class Visits;
}  // namespace lv2

namespace lv2::reports {

struct DayTotals {
    std::int64_t date = 0;  // time_t of the local midnight
    std::int64_t hits = 0, visits = 0, page_views = 0;
};

struct VisitsDay {
    std::int64_t date = 0;
    std::int32_t day_number = 0;  // year x 366 + day of the year
    std::int64_t visits = 0, visitors = 0, seconds = 0, bytes_sent = 0, bytes_received = 0;
};

struct Triple {
    std::int64_t hits = 0, visits = 0, page_views = 0;
};

using DayTotalsRow = std::map<std::int32_t, DayTotals>::value_type;
using VisitsDayRow = std::map<std::int32_t, VisitsDay>::value_type;

// The figures of a row that add up into its report's totals.
[[nodiscard]] inline std::array<std::int64_t, 3> day_counts(const DayTotalsRow& e) {
    return {e.second.hits, e.second.visits, e.second.page_views};
}
[[nodiscard]] inline std::array<std::int64_t, 2> visits_day_counts(const VisitsDayRow& e) {
    return {e.second.visits, e.second.visitors};
}
[[nodiscard]] inline std::array<std::int64_t, 2> bandwidth_day_counts(const VisitsDayRow& e) {
    return {e.second.bytes_received, e.second.bytes_sent};
}

// A row of Bandwidth By Content Type.
struct ContentTypeBytes {
    std::int32_t content_type = 0;
    std::int64_t received = 0;
    std::int64_t sent = 0;
};

// The bucket of a visit duration: 0 under 1 second, else seconds / 60 + 1, at most 31.
[[nodiscard]] std::int32_t duration_bucket(std::int64_t seconds);
// The median of a histogram (duration -> visits) holding n visits; 0 when n is 0.
[[nodiscard]] std::int64_t histogram_median(const std::map<std::int64_t, std::int32_t>& histogram,
                                            std::int64_t n);

// Reads hit times in the engine's local zone.
class TimeFamily final : public ReportFamily {
public:
    TimeFamily(const ReportSlots& slots, TimeContexts& zones) : slots_(slots), zones_(zones) {}
    void init_all() override;
    void uninit_all() override;
    void on_enable(std::int32_t index) override;
    void count_visit(const Visitor& visitor) override;
    // The engine's local zone, read through a cursor of the family's own.
    [[nodiscard]] bool settings_changed() override;
    void take_settings() override;

    // Fixed tables.
    std::array<std::int64_t, 7> dow_hits{};
    std::array<Triple, 7> dow_triple{};
    std::array<std::int64_t, 7> dow_visits{};
    std::array<std::int64_t, 7> dow_visitors{};
    std::array<Triple, 24> hour_triple{};
    std::array<std::int64_t, 24> hour_visits{};
    std::array<std::int64_t, 24> hour_sent{};
    std::array<std::int64_t, 24> hour_received{};
    std::array<std::int64_t, 32> bucket_visits{};
    std::array<std::int64_t, 32> bucket_page_views{};
    bool keep_per_day = false;

    std::map<std::int32_t, DayTotals> totals_by_day;  // by day number: date order
    std::map<std::int32_t, VisitsDay> visits_per_day;

    // Totals By Day, Visits Per Day and Bandwidth By Day, in date order.
    bool day_init_results();
    ResultList<DayTotalsRow, day_counts> day_list;
    bool visits_day_init_results();
    ResultList<VisitsDayRow, visits_day_counts> visits_day_list;
    bool bandwidth_day_init_results();
    ResultList<VisitsDayRow, bandwidth_day_counts> bandwidth_day_list;

    // VisitsSummary figures (items 1 to 14), computed by visits_summary().
    std::array<std::int64_t, 15> summary{};
    std::int32_t visits_summary();

private:
    const ReportSlots& slots_;
    TimeContexts& zones_;
    std::shared_ptr<const Zone> zone_;  // the local zone taken last
    ZoneCursor cursor_;
    [[nodiscard]] std::int64_t local_midnight(const BrokenDownTime& t) const;
    void prepare();
    // Empties the day-of-week, hour and duration tables.
    void clear_fixed_tables();
    DayTotals& day_entry(std::int32_t day_number, const BrokenDownTime& t);
    VisitsDay& visits_day_entry(std::int32_t day_number, const BrokenDownTime& t);
    // The day entries found last: visits close nearly in time order, so most fall on the day
    // of the visit before (map entries never move; both are forgotten when the maps are emptied).
    DayTotals* last_day_ = nullptr;
    VisitsDay* last_visits_day_ = nullptr;
    std::int32_t last_day_number_ = 0;
    std::int32_t last_visits_day_number_ = 0;
};

class ContentTypeBytesFamily final : public ReportFamily {
public:
    void init_all() override;
    void uninit_all() override { init_all(); }
    void count_visit(const Visitor& visitor) override;

    // Bytes by content type (LV2_CONTENT_*; 0 for a URL without one).
    std::array<std::int64_t, LV2_CONTENT_IGNORED + 1> sent{};
    std::array<std::int64_t, LV2_CONTENT_IGNORED + 1> received{};
    // Sorts the types with bytes into rows, most bytes sent first; built once per run, since
    // the sort empties the table. The totals are those of every type, read or not. Answers true
    // whatever it finds (InitResults answers 1 for an empty list too).
    bool init_results();
    const ContentTypeBytes* next();
    RunningTotals<2> totals;

private:
    std::array<ContentTypeBytes, LV2_CONTENT_IGNORED + 1> rows_{};
    std::size_t row_count_ = 0;
    std::size_t cursor_ = 0;
};

// Visit durations of every reported visit (SummaryData's average and median).
class DurationFamily final : public ReportFamily {
public:
    void init_all() override;
    void uninit_all() override { init_all(); }
    void count_visit(const Visitor& visitor) override;

    std::int64_t duration_sum = 0;
    std::int64_t visit_count = 0;
    // Visits by duration: those under kShortDurations seconds (nearly all) by index, the others
    // in the map; ordered together when the median is taken.
    static constexpr std::int64_t kShortDurations = 4096;
    std::vector<std::int32_t> short_histogram;  // sized on the first visit counted
    absl::flat_hash_map<std::int64_t, std::int32_t> histogram;
    // SummaryData items 1 to 5, computed by summary_data_init() from the run's visitors (none
    // when there is no run).
    std::array<std::int64_t, 6> items{};
    void summary_data_init(const Visits* visits);
};

// The first kept hit of a visit and the time of its last hit, if any hit was kept.
const Hit* first_kept_hit(const Visitor& visitor);

}  // namespace lv2::reports
