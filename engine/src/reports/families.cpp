// Every report family's registration with the dispatcher: one line per family step.
#include "classify/search.h"
#include "classify/user_agent_reports.h"
#include "reports/content_reports.h"
#include "reports/dispatcher.h"
#include "reports/error_reports.h"
#include "reports/origin_reports.h"
#include "reports/page_reports.h"
#include "reports/time_reports.h"

namespace lv2::reports {

std::uint32_t next_table_generation() {
    static std::uint32_t last = 0;
    if (++last == 0) ++last;
    return last;
}

void register_report_families(Dispatcher& d) {
    d.add(DispatchStep::kTopContent, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, content_family());
    d.add(DispatchStep::kTime, {1, 2, 3, 20, 21, 22, 40, 41}, time_family());
    d.add(DispatchStep::kTime, {}, duration_family());
    d.add(DispatchStep::kContentTypeBytes, {38}, content_type_bytes_family());
    // Entry, exit, viewing times and paths share one family; its parts do not depend on order.
    d.add(DispatchStep::kEntryPage, {16, 17, 18, 19, 23}, page_family());
    d.add(DispatchStep::kReferrers, {28, 29, 30}, referrer_family());
    d.add(DispatchStep::kHosts, {24, 25, 26, 27}, host_family());
    d.add(DispatchStep::kErrors, {56, 57, 58, 59}, error_family());
    d.add(DispatchStep::kSearch, {31, 32, 33, 34, 35, 36, 37}, classify::search_family());
    d.add(DispatchStep::kUserAgents, {42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55},
          classify::user_agent_family());
}

}  // namespace lv2::reports
