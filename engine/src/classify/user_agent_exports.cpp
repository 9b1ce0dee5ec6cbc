// C exports of the user-agent, browser and operating-system tables and of the fourteen
// user-agent reports: thin shells over UserAgentFamily.
#include "classify/user_agent_reports.h"
#include "engine.h"
#include "lv2dll.h"
#include "reports/report_set.h"
#include "reports/rows.h"

using lv2::classify::CountedText;
using lv2::classify::FixedResults;
using lv2::classify::TextResults;
using lv2::classify::UserAgentTables;
using lv2::reports::currency;
using lv2::reports::init_rows;
using lv2::reports::next_row;
using lv2::reports::text_bstr;

namespace {

lv2::classify::UserAgentFamily& user_agents() {
    return lv2::Engine::instance().reports().user_agents;
}

// The run's tables; nullptr before anything made them.
UserAgentTables* tables() {
    // Reading goes through here and not through make_tables(), so asking for a total or a list
    // neither creates tables nor switches classification on.
    return user_agents().tables();
}

// Totals convert the running sum to Currency in place (a second call converts again).
Lv2Currency convert_in_place(std::int64_t& total) {
    total = currency(total);
    return total;
}

// A count of the tables as Currency; 0 without tables.
Lv2Currency tables_count(const char* export_name, std::int64_t UserAgentTables::*count) noexcept {
    // The member pointer picks the counter, so one body serves the plain totals; unlike
    // convert_in_place it leaves the counter as it was, and repeated calls agree.
    return platform::c_call(export_name, Lv2Currency{0}, [count] {
        const UserAgentTables* t = tables();
        return t != nullptr ? currency(t->*count) : 0;
    });
}

// A table edit that answers the new number of tests (0 when it failed).
template <class Add>
int32_t add_test(const char* export_name, Add&& add) noexcept {
    // Creates the tables if this is the first use in the run, so tests may be handed over before
    // any report is enabled.
    return platform::c_call(export_name, int32_t{0}, [&] {
        const int32_t n = add(user_agents().make_tables().tests);
        // Texts seen earlier were classified without the new test; emptying the cache makes their
        // next lookup run the full, longer list.
        user_agents().forget_classifications();
        return n;
    });
}

// Shared by the detail and the unrecognised report, whose rows have the same shape.
void fill_agent(Lv2UserAgentRow& r, const CountedText& e) {
    r.text = text_bstr(e.text);
    r.category = e.category;
    r.brand = e.brand;
    r.visits = currency(e.visits);
}

// The next row of one of the tables' text lists (nullptr without tables).
// Builds a list of agent texts from its table; true when the list has a row.
bool build_text_list(TextResults UserAgentTables::*list,
                     decltype(UserAgentTables::detail) UserAgentTables::*table) {
    // The two member pointers must name a list and its own dictionary, since nothing here checks
    // that they belong together. The list keeps pointers into that dictionary and copies no
    // entries.
    UserAgentTables* t = tables();
    if (t == nullptr) return false;
    (t->*list).build(t->*table);
    return !(t->*list).rows.empty();
}

// Advances the list's cursor, and with it the list's running total, so each call uses up one row.
const CountedText* next_text(TextResults UserAgentTables::*list) {
    UserAgentTables* t = tables();
    return t != nullptr ? (t->*list).next() : nullptr;
}

const FixedResults::Row* next_fixed(FixedResults UserAgentTables::*list) {
    UserAgentTables* t = tables();
    return t != nullptr ? (t->*list).next() : nullptr;
}

}  // namespace

extern "C" {

// ---- Tables ------------------------------------------------------------------------------------

LV2_API int32_t UserAgentTests_Add(int32_t category, const char* pattern) noexcept {
    // Tests are tried in the order they were added and the first match decides, so callers add
    // specific patterns before general ones.
    return add_test(__func__, [&](lv2::classify::AgentTests& tests) {
        return tests.add_category_test(category, platform::c_text(pattern));
    });
}

// Browser tests are consulted only for texts that a category test has already put in the browser
// category; without such a test, one added here has no effect. An empty version marker leaves the
// version empty.
LV2_API int32_t BrowserTests_Add(int32_t brand, const char* brand_pattern,
                                 const char* version_marker) noexcept {
    return add_test(__func__, [&](lv2::classify::AgentTests& tests) {
        return tests.add_browser_test(brand, platform::c_text(brand_pattern),
                                      platform::c_text(version_marker));
    });
}

// Leaves a list that exists but is empty. That differs from having no list: the built-in rules are
// not installed, and browser visits count as "Other" until rules are added.
LV2_API int32_t OperatingSystems_Init(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [] {
        user_agents().os_rules().init();
        return int32_t{LV2_SUCCESS};
    });
}

// Without a list this starts one that holds only the caller's rules. After
// OperatingSystems_InitDefault the rule goes behind the fourteen built-in ones, returns 15, and
// sees only texts that none of those matched.
LV2_API int32_t OperatingSystems_Add(const char* substring, const char* family,
                                     const char* detail) noexcept {
    return platform::c_call(__func__, int32_t{0}, [&] {
        return user_agents().os_rules().add(platform::c_text(substring), platform::c_text(family),
                                            platform::c_text(detail));
    });
}

LV2_API int32_t OperatingSystems_InitDefault(void) noexcept {
    return platform::c_call(__func__, int32_t{0},
                            [] { return user_agents().os_rules().init_default(); });
}

// Once the list is gone, the next visit that needs an operating system installs the built-in rules
// again.
LV2_API int32_t OperatingSystems_Uninit(void) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [] {
        user_agents().os_rules().uninit();
        return int32_t{LV2_SUCCESS};
    });
}

// ---- User-agent reports ------------------------------------------------------------------------

LV2_API int32_t ReportUserAgentCategories_InitResults(void) noexcept {
    return init_rows(__func__, [] {
        UserAgentTables* t = tables();
        if (t == nullptr) return false;
        // Building moves the counts out of category_visits and leaves zeros, so a second call
        // lists only visits counted since the first.
        t->categories_result.build(t->category_visits);
        // Succeeds even when the list has no rows, unlike the text reports, which answer false for
        // an empty list.
        return true;
    });
}

LV2_API Lv2UserAgentCategoryRow* ReportUserAgentCategories_NextResult(
    Lv2UserAgentCategoryRow* record, int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return next_fixed(&UserAgentTables::categories_result); },
        [](Lv2UserAgentCategoryRow& r, const FixedResults::Row& row) {
            // The place in the counter array is the category number itself. A place beyond the
            // name table is still reported with its own number, under the name "Unknown".
            const auto [category, visits] = row;
            r = {text_bstr(lv2::classify::category_singular(category)),
                 text_bstr(lv2::classify::category_plural(category)), category, currency(visits)};
        });
}

LV2_API int32_t ReportUserAgentDetail_InitResults(void) noexcept {
    return init_rows(__func__, [] {
        return build_text_list(&UserAgentTables::detail_result, &UserAgentTables::detail);
    });
}

LV2_API Lv2UserAgentRow* ReportUserAgentDetail_NextResult(Lv2UserAgentRow* record,
                                                          int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return next_text(&UserAgentTables::detail_result); },
        fill_agent);
}

// Lists the non-empty texts that no category test matched, together with any that a test put in
// the category Other.
LV2_API int32_t ReportUnrecognizedUserAgents_InitResults(void) noexcept {
    return init_rows(__func__, [] {
        return build_text_list(&UserAgentTables::unrecognized_result,
                               &UserAgentTables::unrecognized);
    });
}

LV2_API Lv2UserAgentRow* ReportUnrecognizedUserAgents_NextResult(Lv2UserAgentRow* record,
                                                                 int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return next_text(&UserAgentTables::unrecognized_result); },
        fill_agent);
}

// Counts each visit with a non-empty user agent, whichever of the user-agent reports are enabled.
LV2_API Lv2Currency ReportsUserAgents_TotalVisits(void) noexcept {
    return tables_count(__func__, &UserAgentTables::agent_visits);
}

LV2_API int32_t ReportBrowsersByBrand_InitResults(void) noexcept {
    return init_rows(__func__, [] {
        UserAgentTables* t = tables();
        if (t == nullptr) return false;
        // The sum has to be taken before build(), which sets the counters to zero. Starting from 0
        // also discards a total that an earlier Totals call converted.
        t->brands_total = 0;
        for (std::int64_t n : t->brand_visits)
            t->brands_total = lv2::saturating_add(t->brands_total, n);
        t->brands_result.build(t->brand_visits);
        return true;
    });
}

LV2_API Lv2BrowserBrandRow* ReportBrowsersByBrand_NextResult(Lv2BrowserBrandRow* record,
                                                             int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return next_fixed(&UserAgentTables::brands_result); },
        [](Lv2BrowserBrandRow& r, const FixedResults::Row& row) {
            const auto [brand, visits] = row;
            // Brand numbers outside Other to Opera are shown as Unknown, but each keeps its own
            // row: counts at places 12 and 15 give two rows, both named "Unknown".
            const int32_t shown =
                brand >= LV2_BRAND_OTHER && brand <= LV2_BRAND_OPERA ? brand : LV2_BRAND_UNKNOWN;
            r = {text_bstr(lv2::classify::brand_report_name(brand)), shown, currency(visits)};
        });
}

// The total is complete as soon as the list is built and does not depend on how many rows were
// read.
LV2_API Lv2Currency ReportBrowsersByBrand_Totals(void) noexcept {
    return platform::c_call(__func__, Lv2Currency{0}, [] {
        UserAgentTables* t = tables();
        return t != nullptr ? convert_in_place(t->brands_total) : 0;
    });
}

LV2_API int32_t ReportBrandVersions_InitResults(int32_t kind) noexcept {
    return init_rows(__func__, [kind] {
        UserAgentTables* t = tables();
        if (t == nullptr) return false;
        // An unknown kind also drops the previous selection, so that later NextResult and Totals
        // calls cannot answer from the list of an earlier kind.
        if (kind < 0 || kind >= LV2_VERSIONS_COUNT) {
            t->version_kind = -1;
            t->version_result = {};
            return false;
        }
        t->version_kind = kind;
        t->version_result.build(t->versions[static_cast<std::size_t>(kind)]);
        // The kind stays selected even when its list is empty, so Totals still knows which counter
        // to answer from.
        return !t->version_result.rows.empty();
    });
}

LV2_API Lv2BrandVersionRow* ReportBrandVersions_NextResult(Lv2BrandVersionRow* record,
                                                           int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return next_text(&UserAgentTables::version_result); },
        [](Lv2BrandVersionRow& r, const CountedText& e) {
            // The brand is that of the visit that first created the entry; in the .NET CLR and
            // operating-system lists, later visits of other brands add to the same row.
            r = {text_bstr(e.text), currency(e.visits), e.brand};
        });
}

LV2_API Lv2Currency ReportBrandVersions_Totals(void) noexcept {
    return platform::c_call(__func__, Lv2Currency{0}, []() -> Lv2Currency {
        UserAgentTables* t = tables();
        if (t == nullptr) return 0;
        // .NET CLR needs its own visit counter because one visit can add to several rows: an agent
        // naming CLR 1.1 and 2.0 adds 1 to each row but only 1 to clr_visits.
        switch (t->version_kind) {
            case LV2_VERSIONS_NET_CLR:
                return currency(t->clr_visits);
            case LV2_VERSIONS_OS_DETAIL:
            case LV2_VERSIONS_OS_FAMILY:
                return currency(t->os_visits);
            default:
                // For browser versions the total grows as rows are handed out, so it covers the
                // whole list only after NextResult has reached the end.
                return convert_in_place(t->version_result.total);
        }
    });
}

// Counts browser visits of all brands while the .NET CLR report is enabled, even when the options
// limit the CLR rows to MSIE.
LV2_API Lv2Currency ReportNetClrSupport_AllBrandsTotals(void) noexcept {
    return tables_count(__func__, &UserAgentTables::browser_visits_all_brands);
}

LV2_API Lv2Currency ReportNetClrSupport_MsieTotals(void) noexcept {
    return tables_count(__func__, &UserAgentTables::browser_visits_msie);
}

}  // extern "C"
