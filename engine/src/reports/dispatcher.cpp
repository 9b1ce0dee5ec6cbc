#include "reports/dispatcher.h"

#include <algorithm>

#include "engine.h"
#include "lv2dll.h"

namespace lv2::reports {

ReportSlots& slots() {
    static ReportSlots table;
    return table;
}

const char* report_identifier(std::int32_t index) {
    return index >= 0 && index < kSlotCount ? kLv2ReportIds[index] : "";
}

void Dispatcher::add(DispatchStep step, std::initializer_list<std::int32_t> slot_list,
                     ReportFamily& family) {
    Entry e{step, std::vector<std::int32_t>(slot_list), &family};
    auto at = std::upper_bound(entries_.begin(), entries_.end(), step,
                               [](DispatchStep s, const Entry& x) { return s < x.step; });
    entries_.insert(at, std::move(e));
}

void Dispatcher::init_all() {
    slots().clear();
    for (Entry& e : entries_) e.family->init_all();
}

void Dispatcher::uninit_all() {
    for (Entry& e : entries_) e.family->uninit_all();
}

bool Dispatcher::init_report(std::int32_t index, std::int32_t number, std::int32_t selected) {
    if (index < 0 || index >= kSlotCount) return false;
    ReportSlot& s = slots().slot(index);
    s.number = number;
    s.enabled = selected != 0 ? 1 : 0;
    if (s.enabled == 0) return true;
    // BandwidthByFile reads the TopUrls accumulator.
    if (index == kBandwidthByFile) slots().slot(kTopUrls).enabled = 1;
    // Path analysis, entry/exit/viewing-time pages and the 206 rule of the content reports read
    // the visit's agent category, so classification must run whatever else is chosen.
    if (index == kPathAnalysis ||
        (index >= kTopUrls && index <= kExitPages && index != kTopScripts))
        Engine::instance().classify_flag = true;
    for (Entry& e : entries_) {
        if (std::find(e.slots.begin(), e.slots.end(), index) != e.slots.end())
            e.family->on_enable(index);
    }
    return true;
}

void Dispatcher::set_option(std::int32_t id, std::int32_t value) {
    ReportOptions& o = slots().options();
    switch (id) {
        case kOptDirectoryDepth:
            if (value >= 0) o.directory_depth = value;
            break;
        case kOptPathPages:
            if (value >= 0) o.path_pages = value;
            break;
        case kOptClrAllBrands:
            o.clr_all_brands = value != 0 ? 1 : 0;
            break;
        default:
            break;
    }
}

void Dispatcher::count_visit(const Visitor& visitor) {
    const ReportSlots& table = slots();
    for (Entry& e : entries_) {
        if (e.slots.empty()) {
            e.family->count_visit(visitor);
            continue;
        }
        for (std::int32_t s : e.slots) {
            if (table.enabled(s)) {
                e.family->count_visit(visitor);
                break;
            }
        }
    }
}

Dispatcher& dispatcher() {
    static Dispatcher* d = [] {
        static Dispatcher instance;
        register_report_families(instance);
        return &instance;
    }();
    return *d;
}

}  // namespace lv2::reports
