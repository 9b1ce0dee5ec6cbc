#include "reports/report_set.h"

namespace lv2::reports {

ReportSet::ReportSet(TimeContexts& zones, RunNeeds& needs)
    : time(slots, zones), user_agents(slots, needs), dispatcher(slots, needs) {
    // One row per family step: the step, the slots that switch it on (none: every reported
    // visit), the family and its share of the counting time with every report on (measured on
    // a generated combined log; it spreads the families over the report threads). Steps run in
    // step order; families of one step in this order.
    dispatcher.add(
        DispatchStep::kTopContent,
        {LV2_REPORT_TOP_URLS, LV2_REPORT_TOP_OTHER_FILES, LV2_REPORT_TOP_PAGE_VIEWS,
         LV2_REPORT_TOP_IMAGES, LV2_REPORT_TOP_DOWNLOADS, LV2_REPORT_TOP_SCRIPTS,
         LV2_REPORT_TOP_MEDIA_FILES, LV2_REPORT_TOP_SUPPORT_FILES, LV2_REPORT_TOP_PRIVATE_FILES,
         LV2_REPORT_TOP_WEB_SERVICES, LV2_REPORT_TOP_ATTACKS, LV2_REPORT_TOP_DIRECTORIES},
        content, 5);
    dispatcher.add(
        DispatchStep::kTime,
        {LV2_REPORT_TOTALS_BY_DAY_OF_WEEK, LV2_REPORT_TOTALS_BY_DAY, LV2_REPORT_TOTALS_BY_HOUR,
         LV2_REPORT_VISITS_SUMMARY, LV2_REPORT_VISITS_PER_DAY, LV2_REPORT_VISIT_DURATIONS,
         LV2_REPORT_BANDWIDTH_BY_DAY, LV2_REPORT_BANDWIDTH_BY_HOUR},
        time, 5);
    dispatcher.add(DispatchStep::kTime, {}, durations, 1);
    dispatcher.add(DispatchStep::kContentTypeBytes, {LV2_REPORT_BANDWIDTH_BY_CONTENT_TYPE},
                   content_type_bytes, 1);
    // Entry, exit, viewing times and paths share one family; its parts do not depend on order.
    dispatcher.add(DispatchStep::kEntryPage,
                   {LV2_REPORT_PAGES_VIEWED_LONGEST, LV2_REPORT_PAGES_VIEWED_SHORTEST,
                    LV2_REPORT_ENTRY_PAGES, LV2_REPORT_EXIT_PAGES, LV2_REPORT_PATH_ANALYSIS},
                   pages, 6);
    dispatcher.add(
        DispatchStep::kReferrers,
        {LV2_REPORT_REFERRERS, LV2_REPORT_ORIGINATING_REFERRERS, LV2_REPORT_PARASITE_PAGES},
        referrers, 2);
    dispatcher.add(DispatchStep::kHosts,
                   {LV2_REPORT_VISITOR_DNS_NAMES, LV2_REPORT_TOP_LEVEL_DOMAINS,
                    LV2_REPORT_PRIMARY_DOMAINS, LV2_REPORT_SECONDARY_DOMAINS},
                   hosts, 2);
    dispatcher.add(DispatchStep::kErrors,
                   {LV2_REPORT_BAD_URLS, LV2_REPORT_BAD_REFERRERS_FROM_SEARCH_ENGINES,
                    LV2_REPORT_ERRORS, LV2_REPORT_SCRIPT_ERRORS},
                   errors, 1);
    dispatcher.add(DispatchStep::kSearch,
                   {LV2_REPORT_SEARCH_PHRASES, LV2_REPORT_SEARCH_ENGINES_PER_PHRASE,
                    LV2_REPORT_SEARCH_PROVIDERS_PER_PHRASE, LV2_REPORT_SEARCH_ENGINES,
                    LV2_REPORT_SEARCH_PHRASES_PER_ENGINE, LV2_REPORT_SEARCH_PROVIDERS,
                    LV2_REPORT_SEARCH_PHRASES_PER_PROVIDER},
                   search, 2);
    // The error reports count their bad referrers on the search family's engines.
    dispatcher.keep_together(errors, search);
    dispatcher.add(
        DispatchStep::kUserAgents,
        {LV2_REPORT_USER_AGENT_CATEGORIES, LV2_REPORT_USER_AGENT_DETAIL,
         LV2_REPORT_UNRECOGNIZED_USER_AGENTS, LV2_REPORT_BROWSERS_BY_BRAND,
         LV2_REPORT_ALL_BROWSER_VERSIONS, LV2_REPORT_INTERNET_EXPLORER_VERSIONS,
         LV2_REPORT_FIREFOX_VERSIONS, LV2_REPORT_MOZILLA_VERSIONS, LV2_REPORT_GECKO_VERSIONS,
         LV2_REPORT_KHTML_VERSIONS, LV2_REPORT_OPERA_VERSIONS, LV2_REPORT_NET_CLR_SUPPORT,
         LV2_REPORT_OPERATING_SYSTEM_FAMILIES, LV2_REPORT_OPERATING_SYSTEMS_DETAIL},
        user_agents, 2);
}

}  // namespace lv2::reports
