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
//
// Counting on report threads: with more than one thread a run's reported visits are copied and
// counted on report threads (report_threads.h), each of which owns some of the families and
// counts every visit with them in step order. The families are spread over the threads by the
// cost given with each step (its share of the counting time with every report on); families
// that share tables are kept on one thread (keep_together). A family then must not read state
// that the caller's thread changes while it reads lines: what it needs of the engine it takes in
// take_settings(), and what must be looked up in shared caches it looks up in prepare_visit().
// Everything that reads a family's results drains the threads first (drain()).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "hooks.h"
#include "reports/handoff_chooser.h"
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
    // On the caller's thread, before the copy of a visit goes to the report threads: looks up
    // what count_visit needs from state the caller's thread shares (caches), into the copy.
    virtual void prepare_visit(Visitor& copy) { (void)copy; }
    // Whether prepare_visit does anything (only those families are asked, visit by visit).
    [[nodiscard]] virtual bool prepares_visits() const { return false; }
    // Whether what the family reads from the engine outside its own tables (the local zone)
    // changed since it took it; asked on the caller's thread before visits are counted.
    [[nodiscard]] virtual bool settings_changed() { return false; }
    // Takes it; called on the caller's thread while no visit is being counted.
    virtual void take_settings() {}
};

class ReportThreads;

class Dispatcher final : public VisitAccumulator {
public:
    // Enabling a report that needs the agent's category sets needs.classify.
    Dispatcher(ReportSlots& slots, RunNeeds& needs);
    ~Dispatcher() override;
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;
    // cost: the step's share of the counting time (any unit), to spread the steps over threads.
    void add(DispatchStep step, std::initializer_list<std::int32_t> slots, ReportFamily& family,
             int cost = 1);
    // The two families share tables: they always count on the same thread.
    void keep_together(ReportFamily& a, ReportFamily& b);

    // Reports_InitAll / Reports_UnInitAll.
    void init_all();
    void uninit_all();
    // Reports_InitReport: false for an index that is no LV2_REPORT_*.
    bool init_report(std::int32_t index, std::int32_t number, std::int32_t selected);
    // Report_SetOption_Long: stores a known option; always answers 0 to the caller.
    void set_option(std::int32_t id, std::int32_t value);

    // Before the visits of a run's lines are counted, on the caller's thread: the families take
    // changed settings, and with threads above 1 the visits are counted on report threads (up to
    // kMaxReportThreads), with 1 on the caller's thread as they close.
    // With report threads, each visit is counted in place or handed on as `handoff` says
    // (LV2_REPORT_HANDOFF: "always", "never" or "alternate"; by default the faster way, measured
    // on the caller's thread while lines are processed).
    void start_counting(int threads);
    // Lines are no longer being processed: the time until the next start_counting is not the
    // counting's.
    void pause_counting();
    // Counts every visit handed to the report threads; afterwards nothing counts until the next
    // visit. Cheap when nothing was handed on.
    void drain();
    // The report threads of a run with that many threads (0: counting on the caller's thread).
    [[nodiscard]] int report_threads_for(int threads) const;
    static constexpr int kMaxReportThreads = 3;

    void count_visit(const Visitor& visitor) override;
    void count_closing_visit(Visitor& visitor, HitPool& pool) override;
    void settle() override { drain(); }

private:
    struct Entry {
        DispatchStep step;
        std::vector<std::int32_t> slots;
        ReportFamily* family;
        int cost;
        bool on = false;  // a listed slot is enabled (kept up to date as the slots change)
    };
    [[nodiscard]] bool active(const Entry& e) const;
    void refresh_active();
    // Spreads the entries over `lanes` report threads (lanes_[lane]: entry positions, in step
    // order) and answers how many were used.
    int assign_lanes(int lanes);
    void count_lane(int lane, const Visitor& visitor);
    void count_in_place(const Visitor& visitor);
    void prepare(Visitor& copy);
    void stop_threads();
    // Whether the visit closing now goes to the report threads; ends a period of the chooser
    // every HandoffChooser::kPeriodHits hits.
    bool hand_on(const Visitor& visitor);
    void end_period();
    static Handoff handoff_from_environment();

    ReportSlots& slots_;
    RunNeeds& needs_;
    std::vector<Entry> entries_;  // kept in step order
    std::vector<ReportFamily*> preparing_;  // the families of entries on that prepare visits
    std::vector<std::pair<ReportFamily*, ReportFamily*>> together_;
    std::vector<std::vector<std::size_t>> lanes_;
    std::unique_ptr<ReportThreads> threads_;
    int wanted_ = 0;  // the report threads asked for when threads_ started
    HandoffChooser chooser_;
    bool handing_ = false;            // the current period's visits go to the report threads
    std::size_t period_hits_ = 0;  // and visits, of the current period
    std::int64_t period_nanoseconds_ = 0;  // of the current period, up to resumed_at_
    std::int64_t resumed_at_ = -1;         // steady clock; -1 while paused
};

}  // namespace lv2::reports
