#include "reports/dispatcher.h"

#include <algorithm>

namespace lv2::reports {

const char* report_identifier(std::int32_t index) {
    return index >= 0 && index < LV2_REPORT_COUNT ? kLv2ReportIds[index] : "";
}

void Dispatcher::add(DispatchStep step, std::initializer_list<std::int32_t> slot_list,
                     ReportFamily& family) {
    Entry e{step, std::vector<std::int32_t>(slot_list), &family};
    auto at = std::upper_bound(entries_.begin(), entries_.end(), step,
                               [](DispatchStep s, const Entry& x) { return s < x.step; });
    entries_.insert(at, std::move(e));
}

void Dispatcher::init_all() {
    slots_.clear();
    for (Entry& e : entries_) e.family->init_all();
}

void Dispatcher::uninit_all() {
    for (Entry& e : entries_) e.family->uninit_all();
}

bool Dispatcher::init_report(std::int32_t index, std::int32_t number, std::int32_t selected) {
    if (index < 0 || index >= LV2_REPORT_COUNT) return false;
    ReportSlot& s = slots_.slot(index);
    s.number = number;
    s.enabled = selected != 0 ? 1 : 0;
    if (s.enabled == 0) return true;
    // BandwidthByFile reads the TopUrls accumulator.
    if (index == LV2_REPORT_BANDWIDTH_BY_FILE) slots_.slot(LV2_REPORT_TOP_URLS).enabled = 1;
    // Path analysis, entry/exit/viewing-time pages and the 206 rule of the content reports read
    // the visit's agent category, so classification must run whatever else is chosen.
    if (index == LV2_REPORT_PATH_ANALYSIS ||
        (index >= LV2_REPORT_TOP_URLS && index <= LV2_REPORT_EXIT_PAGES &&
         index != LV2_REPORT_TOP_SCRIPTS))
        needs_.classify = true;
    for (Entry& e : entries_) {
        if (std::find(e.slots.begin(), e.slots.end(), index) != e.slots.end())
            e.family->on_enable(index);
    }
    return true;
}

void Dispatcher::set_option(std::int32_t id, std::int32_t value) {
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

void Dispatcher::count_visit(const Visitor& visitor) {
    for (Entry& e : entries_) {
        if (e.slots.empty()) {
            e.family->count_visit(visitor);
            continue;
        }
        for (std::int32_t s : e.slots) {
            if (slots_.enabled(s)) {
                e.family->count_visit(visitor);
                break;
            }
        }
    }
}

}  // namespace lv2::reports
