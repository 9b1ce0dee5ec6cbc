// Every report family of the engine with the slot table they read and the dispatcher that hands
// them the reported visits: one object, owned by the engine and kept for the whole program (the
// families empty their tables at the start and end of each run).
#pragma once

#include "classify/search.h"
#include "classify/user_agent_reports.h"
#include "reports/content_reports.h"
#include "reports/dispatcher.h"
#include "reports/error_reports.h"
#include "reports/origin_reports.h"
#include "reports/page_reports.h"
#include "reports/report_slots.h"
#include "reports/time_reports.h"
#include "run_needs.h"

namespace lv2 {
class TimeContexts;
}

namespace lv2::reports {

struct ReportSet {
    // zones: the engine's local zone for the time reports; needs: set when a report needs the
    // agent's category.
    ReportSet(TimeContexts& zones, RunNeeds& needs);
    ReportSet(const ReportSet&) = delete;
    ReportSet& operator=(const ReportSet&) = delete;

    ReportSlots slots;
    ContentFamily content{slots};
    TimeFamily time;
    DurationFamily durations;
    ContentTypeBytesFamily content_type_bytes;
    PageFamily pages{slots};
    ReferrerFamily referrers;
    HostFamily hosts{slots};
    classify::SearchFamily search{slots};
    ErrorFamily errors{slots, search};
    classify::UserAgentFamily user_agents;
    Dispatcher dispatcher;
};

}  // namespace lv2::reports
