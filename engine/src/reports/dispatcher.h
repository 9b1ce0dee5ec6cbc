// The report dispatcher: hands every reported visit to the accumulators of the enabled reports,
// in a fixed order of steps, and runs each family's start, end and "enabling also" work.
//
// How a family plugs in: derive from ReportFamily, make it a member of ReportSet
// (report_set.h), then add ONE line to ReportSet's constructor (report_set.cpp):
//     dispatcher.add(DispatchStep::kSearch, {LV2_REPORT_SEARCH_PHRASES, ...}, search);
// The dispatcher then
//   - calls init_all() from Reports_InitAll (start of every run) and uninit_all() from
//     Reports_UnInitAll (end of the run: free the family's tables there);
//   - calls on_enable(index) when Reports_InitReport enables one of the listed slots (the
//     slot's flag is already set; creating tables must be idempotent within a run);
//   - calls count_visit(visitor) for each reported visit when any listed slot is enabled (an
//     empty slot list: for every reported visit, whatever is enabled).
// A family may register several steps (one object per step, or the same object for several).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "hooks.h"
#include "reports/report_slots.h"
#include "run_needs.h"
#include "visits/records.h"

namespace lv2::reports {

// The dispatcher's steps, in the order they run for one visit.
enum class DispatchStep : std::int32_t {
    kTopContent = 1,        // slots 4 to 15 (each with its own index)
    kEntryPage = 2,         // slot 18
    kExitPage = 3,          // slot 19
    kViewingTimes = 4,      // slots 16, 17
    kTime = 5,              // slots 1, 2, 3, 20, 21, 22, 40, 41
    kReferrers = 6,         // slots 28 to 30
    kSearch = 7,            // slots 31 to 37
    kContentTypeBytes = 8,  // slot 38
    kUserAgents = 9,        // slots 42 to 55
    kPath = 10,             // slot 23
    kHosts = 11,            // slots 24 to 27
    kErrors = 12,           // slots 56 to 59
};

class ReportFamily {
public:
    virtual ~ReportFamily() = default;
    // Start of a run (Reports_InitAll): empty tables, "not made" states.
    virtual void init_all() {}
    // End of a run (Reports_UnInitAll): free the family's tables.
    virtual void uninit_all() {}
    // A listed slot was enabled: the slot's side effect ("enabling also").
    virtual void on_enable(std::int32_t index) { (void)index; }
    // One reported visit (KeptHitCount above 0 after filters and redirect pruning).
    virtual void count_visit(const Visitor& visitor) = 0;
};

class Dispatcher final : public VisitAccumulator {
public:
    // Enabling a report that needs the agent's category sets needs.classify.
    Dispatcher(ReportSlots& slots, RunNeeds& needs) : slots_(slots), needs_(needs) {}
    void add(DispatchStep step, std::initializer_list<std::int32_t> slots, ReportFamily& family);

    // Reports_InitAll / Reports_UnInitAll.
    void init_all();
    void uninit_all();
    // Reports_InitReport: false for an index that is no LV2_REPORT_*.
    bool init_report(std::int32_t index, std::int32_t number, std::int32_t selected);
    // Report_SetOption_Long: stores a known option; always answers 0 to the caller.
    void set_option(std::int32_t id, std::int32_t value);

    void count_visit(const Visitor& visitor) override;

private:
    struct Entry {
        DispatchStep step;
        std::vector<std::int32_t> slots;
        ReportFamily* family;
    };
    ReportSlots& slots_;
    RunNeeds& needs_;
    std::vector<Entry> entries_;  // kept in step order
};

}  // namespace lv2::reports
