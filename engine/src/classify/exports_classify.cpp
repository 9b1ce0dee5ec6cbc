// C exports of the user-agent, browser, operating-system and search families: thin shells over
// UserAgentFamily and SearchFamily. Allocation failures answer 0 (or an empty row) instead of
// escaping into the caller.
#include <new>

#include "classify/search.h"
#include "classify/user_agent_reports.h"
#include "engine.h"
#include "reports/report_set.h"
#include "lv2dll.h"
#include "platform/bstr.h"

using lv2::classify::CountedText;
using lv2::classify::SearchEngine;
using lv2::classify::SearchPhrase;
using lv2::classify::SearchProvider;

namespace {

// The family is looked up again on each call, so no reference is held between two exports.
lv2::classify::UserAgentFamily& user_agent_family() {
    return lv2::Engine::instance().reports().user_agents;
}

lv2::classify::SearchFamily& search_family() {
    return lv2::Engine::instance().reports().search;
}

// Building a string_view from a null pointer is undefined, so null becomes an empty text here. The
// view still points into the caller's memory and must be copied by whatever keeps it.
std::string_view text_of(const char* text) {
    return text == nullptr ? std::string_view{} : std::string_view(text);
}

BSTR bstr(std::string_view text) {
    return platform::bstr_alloc(text);
}

Lv2Currency currency(std::int64_t count) {
    return platform::currency_from_count(count);
}

// Totals convert the running sum to Currency in place (a second call multiplies again).
Lv2Currency convert_in_place(std::int64_t& total) {
    // The converted value replaces the plain sum. A row read afterwards would add a plain count to
    // a converted one, so totals are to be asked for once, after the last row.
    total = platform::currency_from_count(total);
    return total;
}

// Shared ending for the row readers. The record is overwritten with an empty one, which drops the
// BSTR pointers of the row before without freeing them, so the caller must have taken them over by
// then.
template <typename Record>
Record* end_of_rows(Record* record, int32_t* more) {
    if (record != nullptr) *record = Record{};
    if (more != nullptr) *more = 0;
    return record;
}

// more is optional for the caller, so it is written only when given.
void set_more(int32_t* more) {
    if (more != nullptr) *more = 1;
}

// The result is null while the family has no tables, which is why the report exports test it
// before reading a counter or a list.
lv2::classify::UserAgentTables* ua_tables() {
    return user_agent_family().tables();
}

// Runs a callable and turns a failed allocation into 0. Only bad_alloc is caught. The callable's
// result must convert to int32_t.
template <typename F>
int32_t guarded(F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Common reader for the detail and unrecognized lists. A null list counts as one that has ended.
Lv2UserAgentRow* next_agent(lv2::classify::TextResults* list, Lv2UserAgentRow* record,
                            int32_t* more) {
    // Leaving before next() means that a call without a record does not use up a row.
    if (record == nullptr) return record;
    const CountedText* row = list ? list->next() : nullptr;
    if (row == nullptr) return end_of_rows(record, more);
    *record = {bstr(row->text), row->category, row->brand, currency(row->visits)};
    set_more(more);
    return record;
}

// The outer list rows of the search reports.
template <typename Item>
Item* next_item(lv2::classify::SearchList<Item>& list, std::int64_t Item::*hits) {
    // The cursor stays at the end once reached, so further calls keep answering null.
    if (list.cursor >= list.rows.size()) return nullptr;
    Item* item = list.rows[list.cursor++];
    // The total grows as rows are handed out, so it covers just the rows read so far. With hits of
    // 5, 3 and 2, reading two rows adds 8, and the full 10 is there only after the third.
    list.total += item->*hits;
    return item;
}

// The pointer leads into list.rows and is lost when the next outer row rebuilds that list. No
// total is kept for inner rows.
template <typename Item>
const std::pair<Item*, std::int64_t>* next_sub(lv2::classify::SearchSubList<Item>& list) {
    if (list.cursor >= list.rows.size()) return nullptr;
    return &list.rows[list.cursor++];
}

// A provider without a home page is shown as "-". Engine rows do not use this helper and pass
// their home text on as stored.
BSTR provider_home(const SearchProvider& p) {
    return bstr(p.home.empty() ? std::string_view("-") : std::string_view(p.home));
}

}  // namespace

extern "C" {

// ---- Tables --------------------------------------------------------------------------------------

LV2_API int32_t UserAgentTests_Add(int32_t category, const char* pattern) {
    // make_tables is used instead of tables, so a test can be added without checking for null
    // first.
    return guarded([&] {
        auto& family = user_agent_family();
        int32_t n = family.make_tables().tests.add_category_test(category, text_of(pattern));
        // Agents classified earlier were judged without the new test, so the remembered results
        // have to go after the list has changed. The test's own result is held in n meanwhile.
        family.forget_classifications();
        return n;
    });
}

LV2_API int32_t BrowserTests_Add(int32_t brand, const char* brand_pattern,
                                 const char* version_marker) {
    return guarded([&] {
        auto& family = user_agent_family();
        int32_t n = family.make_tables().tests.add_browser_test(brand, text_of(brand_pattern),
                                                                text_of(version_marker));
        // As with category tests, a new brand test can change the answer for an agent already
        // seen.
        family.forget_classifications();
        return n;
    });
}

// The rules belong to the family itself and not to its tables, so this works whether or not tables
// exist.
LV2_API int32_t OperatingSystems_Init(void) {
    user_agent_family().os_rules().init();
    return 1;
}

// Null texts arrive as empty ones, and the rule list decides what to answer for them.
LV2_API int32_t OperatingSystems_Add(const char* substring, const char* family,
                                     const char* detail) {
    return guarded([&] {
        return user_agent_family().os_rules().add(text_of(substring), text_of(family),
                                                  text_of(detail));
    });
}

LV2_API int32_t OperatingSystems_InitDefault(void) {
    return guarded([] { return user_agent_family().os_rules().init_default(); });
}

LV2_API int32_t OperatingSystems_Uninit(void) {
    user_agent_family().os_rules().uninit();
    return 1;
}

// ---- User-agent reports ----------------------------------------------------------------------------

LV2_API int32_t ReportUserAgentCategories_InitResults(void) {
    // The answer is 1 whenever tables exist, so it does not tell whether rows follow. The caller
    // finds that out from the first NextResult.
    auto* t = ua_tables();
    if (t == nullptr) return 0;
    t->categories_result.build(t->category_visits);
    return 1;
}

LV2_API Lv2UserAgentCategoryRow* ReportUserAgentCategories_NextResult(
    Lv2UserAgentCategoryRow* record, int32_t* more) {
    if (record == nullptr) return record;
    auto* t = ua_tables();
    // The null test has to come first, since the rest of the condition reads through t.
    if (t == nullptr || t->categories_result.cursor >= t->categories_result.rows.size())
        return end_of_rows(record, more);
    // The pair is copied and the cursor moved on in one step, so the row is used up before its
    // texts are allocated.
    auto [category, visits] = t->categories_result.rows[t->categories_result.cursor++];
    *record = {bstr(lv2::classify::category_singular(category)),
               bstr(lv2::classify::category_plural(category)), category, currency(visits)};
    set_more(more);
    return record;
}

LV2_API int32_t ReportUserAgentDetail_InitResults(void) {
    auto* t = ua_tables();
    if (t == nullptr) return 0;
    // Building again replaces the list from the current counts, so visits counted after this call
    // are not in the rows until the next InitResults.
    t->detail_result.build(t->detail);
    // Unlike the category report, 0 here also means that there is nothing to list.
    return t->detail_result.rows.empty() ? 0 : 1;
}

LV2_API Lv2UserAgentRow* ReportUserAgentDetail_NextResult(Lv2UserAgentRow* record, int32_t* more) {
    auto* t = ua_tables();
    // Missing tables are passed as a null list, which next_agent answers with an empty row and
    // more set to 0.
    return next_agent(t ? &t->detail_result : nullptr, record, more);
}

LV2_API int32_t ReportUnrecognizedUserAgents_InitResults(void) {
    auto* t = ua_tables();
    if (t == nullptr) return 0;
    t->unrecognized_result.build(t->unrecognized);
    return t->unrecognized_result.rows.empty() ? 0 : 1;
}

LV2_API Lv2UserAgentRow* ReportUnrecognizedUserAgents_NextResult(Lv2UserAgentRow* record,
                                                                 int32_t* more) {
    auto* t = ua_tables();
    return next_agent(t ? &t->unrecognized_result : nullptr, record, more);
}

LV2_API Lv2Currency ReportsUserAgents_TotalVisits(void) {
    auto* t = ua_tables();
    // The counter is converted as a copy and stays plain, so this can be called repeatedly and
    // does not depend on which rows were read.
    return t ? currency(t->agent_visits) : 0;
}

LV2_API int32_t ReportBrowsersByBrand_InitResults(void) {
    auto* t = ua_tables();
    if (t == nullptr) return 0;
    // The sum starts from zero on each call because the Totals export leaves a converted value
    // behind. Calling InitResults again makes the plain sum anew.
    t->brands_total = 0;
    for (std::int64_t n : t->brand_visits) t->brands_total += n;
    t->brands_result.build(t->brand_visits);
    return 1;
}

LV2_API Lv2BrowserBrandRow* ReportBrowsersByBrand_NextResult(Lv2BrowserBrandRow* record,
                                                             int32_t* more) {
    if (record == nullptr) return record;
    auto* t = ua_tables();
    if (t == nullptr || t->brands_result.cursor >= t->brands_result.rows.size())
        return end_of_rows(record, more);
    auto [brand, visits] = t->brands_result.rows[t->brands_result.cursor++];
    // Brand numbers outside 1 to 7 are reported as 0, while the name is still looked up with the
    // number as stored. Brand 3 is shown as 3, and brand 9 as 0.
    int32_t shown = brand >= 1 && brand <= 7 ? brand : 0;
    *record = {bstr(lv2::classify::brand_report_name(brand)), shown, currency(visits)};
    set_more(more);
    return record;
}

LV2_API Lv2Currency ReportBrowsersByBrand_Totals(void) {
    auto* t = ua_tables();
    // The whole sum was taken in InitResults, so it does not depend on how many rows were read. It
    // is converted in place, so one call belongs to one InitResults.
    return t ? convert_in_place(t->brands_total) : 0;
}

// One list serves every kind, so opening a second kind replaces the rows and the position of the
// first.
LV2_API int32_t ReportBrandVersions_InitResults(int32_t kind) {
    auto* t = ua_tables();
    if (t == nullptr) return 0;
    // LV2_VERSIONS_COUNT itself is out of range. A bad kind also empties the list, so a following
    // NextResult ends at once instead of going on with the kind opened before.
    if (kind < 0 || kind >= LV2_VERSIONS_COUNT) {
        t->version_kind = -1;
        t->version_result = {};
        return 0;
    }
    // NextResult and Totals take no kind argument, so Totals relies on the one stored here.
    t->version_kind = kind;
    t->version_result.build(t->versions[static_cast<std::size_t>(kind)]);
    return t->version_result.rows.empty() ? 0 : 1;
}

LV2_API Lv2BrandVersionRow* ReportBrandVersions_NextResult(Lv2BrandVersionRow* record,
                                                           int32_t* more) {
    if (record == nullptr) return record;
    auto* t = ua_tables();
    const CountedText* row = t ? t->version_result.next() : nullptr;
    // Missing tables and the end of the list look the same to the caller.
    if (row == nullptr) return end_of_rows(record, more);
    *record = {bstr(row->text), currency(row->visits), row->brand};
    set_more(more);
    return record;
}

LV2_API Lv2Currency ReportBrandVersions_Totals(void) {
    auto* t = ua_tables();
    if (t == nullptr) return 0;
    // The base of the total depends on the kind opened last: its own visit counter for the CLR
    // kind, one shared counter for the two operating-system kinds, and the list's sum for the
    // rest. The counters are converted as copies and can be asked for again, while the sum is
    // converted in place.
    switch (t->version_kind) {
        case LV2_VERSIONS_NET_CLR:
            return currency(t->clr_visits);
        case LV2_VERSIONS_OS_DETAIL:
        case LV2_VERSIONS_OS_FAMILY:
            return currency(t->os_visits);
        default:
            return convert_in_place(t->version_result.total);
    }
}

// This and the next export read counters that do not depend on the kind opened in
// ReportBrandVersions_InitResults.
LV2_API Lv2Currency ReportNetClrSupport_AllBrandsTotals(void) {
    auto* t = ua_tables();
    return t ? currency(t->browser_visits_all_brands) : 0;
}

LV2_API Lv2Currency ReportNetClrSupport_MsieTotals(void) {
    auto* t = ua_tables();
    return t ? currency(t->browser_visits_msie) : 0;
}

// ---- Search definitions ------------------------------------------------------------------------------

LV2_API int32_t SearchProviders_Add(const char* name, const char* home_page_url) {
    return guarded([&] {
        auto* tables = search_family().tables();
        return tables ? tables->add_provider(text_of(name), text_of(home_page_url)) : 0;
    });
}

LV2_API Lv2SearchEngineHandle* SearchEngines_Add(int32_t provider_number, const char* name,
                                                 const char* home_page_url, int32_t method,
                                                 int32_t path_part_index,
                                                 const char* path_prefix) {
    // guarded answers an int32_t, so an export that returns a handle needs its own catch.
    try {
        auto* tables = search_family().tables();
        if (tables == nullptr) return nullptr;
        // path_prefix goes on as the raw pointer because null means that no prefix was set. The
        // other texts have null turned into empty.
        SearchEngine* e = tables->add_engine(provider_number, text_of(name), text_of(home_page_url),
                                             method, path_part_index, path_prefix);
        // The handle is the address of the engine inside the run's tables, so it ends with them
        // and the caller must not free it.
        return reinterpret_cast<Lv2SearchEngineHandle*>(e);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A handle is checked against the run's engines, so a stale or foreign pointer is refused.
static SearchEngine* engine_of(Lv2SearchEngineHandle* handle) {
    auto* tables = search_family().tables();
    auto* e = reinterpret_cast<SearchEngine*>(handle);
    // owns compares addresses and does not read through the handle, so a pointer that is no longer
    // valid is not followed.
    return tables != nullptr && tables->owns(e) ? e : nullptr;
}

LV2_API int32_t SearchEngine_AddHostName(Lv2SearchEngineHandle* engine, const char* host_name) {
    return guarded([&] {
        SearchEngine* e = engine_of(engine);
        // A non-null e proves that the tables exist, so their pointer needs no test of its own
        // here. An empty host name gives 0.
        return e && search_family().tables()->add_host_name(e, text_of(host_name)) ? 1 : 0;
    });
}

LV2_API int32_t SearchEngine_AddVariableName(Lv2SearchEngineHandle* engine, const char* variable) {
    return guarded([&] {
        SearchEngine* e = engine_of(engine);
        // The order of these calls matters: the first variable with a non-empty value supplies the
        // phrase.
        return e && search_family().tables()->add_variable(e, text_of(variable)) ? 1 : 0;
    });
}

// ---- Search reports ----------------------------------------------------------------------------------

LV2_API int32_t ReportSearchPhrases_InitResults(void) {
    // The seven search reports share one preparation. The first of these calls sorts and rewinds
    // the lists for all of them, and later calls return at once without moving a cursor, so
    // calling another report's InitResults does not disturb one being read.
    return search_family().init_results();
}
LV2_API int32_t ReportSearchEngines_InitResults(void) {
    return search_family().init_results();
}
LV2_API int32_t ReportSearchProviders_InitResults(void) {
    return search_family().init_results();
}
LV2_API int32_t ReportSearchEnginesPerPhrase_InitResults(void) {
    return search_family().init_results();
}
LV2_API int32_t ReportSearchProvidersPerPhrase_InitResults(void) {
    return search_family().init_results();
}
LV2_API int32_t ReportSearchPhrasesPerEngine_InitResults(void) {
    return search_family().init_results();
}
LV2_API int32_t ReportSearchPhrasesPerProvider_InitResults(void) {
    return search_family().init_results();
}

LV2_API Lv2SearchPhraseRow* ReportSearchPhrases_NextResult(Lv2SearchPhraseRow* record,
                                                           int32_t* more) {
    if (record == nullptr) return record;
    // This list has its own cursor, apart from the lists of the two per-phrase reports, so they
    // can be read side by side.
    SearchPhrase* p = next_item(search_family().phrases_list, &SearchPhrase::hits);
    if (p == nullptr) return end_of_rows(record, more);
    *record = {bstr(p->text), currency(p->hits), 0};
    set_more(more);
    return record;
}

LV2_API Lv2SearchPhraseRow* ReportSearchPhrases_Totals(Lv2SearchPhraseRow* record) {
    if (record == nullptr) return record;
    *record = {nullptr, convert_in_place(search_family().phrases_list.total), 0};
    return record;
}

LV2_API Lv2SearchEngineRow* ReportSearchEngines_NextResult(Lv2SearchEngineRow* record,
                                                           int32_t* more) {
    if (record == nullptr) return record;
    SearchEngine* e = next_item(search_family().engines_list, &SearchEngine::hits);
    if (e == nullptr) return end_of_rows(record, more);
    *record = {bstr(e->name), bstr(e->home), currency(e->hits), currency(e->bad_referrer_hits)};
    set_more(more);
    return record;
}

LV2_API Lv2SearchEngineRow* ReportSearchEngines_Totals(Lv2SearchEngineRow* record) {
    if (record == nullptr) return record;
    *record = {nullptr, nullptr, convert_in_place(search_family().engines_list.total), 0};
    return record;
}

LV2_API Lv2SearchNamedRow* ReportSearchProviders_NextResult(Lv2SearchNamedRow* record,
                                                            int32_t* more) {
    if (record == nullptr) return record;
    SearchProvider* p = next_item(search_family().providers_list, &SearchProvider::hits);
    if (p == nullptr) return end_of_rows(record, more);
    *record = {bstr(p->name), provider_home(*p), currency(p->hits)};
    set_more(more);
    return record;
}

LV2_API Lv2SearchNamedRow* ReportSearchProviders_Totals(Lv2SearchNamedRow* record) {
    if (record == nullptr) return record;
    *record = {nullptr, nullptr, convert_in_place(search_family().providers_list.total)};
    return record;
}

// Outer step of a two-level report: each call moves to the next phrase and prepares the engines
// that NextEngine then reads. The caller should finish the inner rows first, because the next
// outer call replaces them.
LV2_API Lv2SearchPhraseOuterRow* ReportSearchEnginesPerPhrase_NextPhrase(
    Lv2SearchPhraseOuterRow* record, int32_t* more) {
    if (record == nullptr) return record;
    auto& f = search_family();
    SearchPhrase* p = next_item(f.engines_per_phrase, &SearchPhrase::hits);
    if (p == nullptr) {
        // Emptying the inner list makes NextEngine end as well, instead of repeating the engines
        // of the last phrase.
        f.engines_of_phrase = {};
        return end_of_rows(record, more);
    }
    build_sub_list(f.engines_of_phrase, p->engines);
    *record = {bstr(p->text), currency(p->hits), static_cast<int32_t>(p->engines.size())};
    set_more(more);
    return record;
}

LV2_API Lv2SearchNamedRow* ReportSearchEnginesPerPhrase_NextEngine(Lv2SearchNamedRow* record,
                                                                   int32_t* more) {
    if (record == nullptr) return record;
    // Before the first NextPhrase there is no current phrase, so the inner list prepared by
    // InitResults is empty and this ends at once.
    const auto* row = next_sub(search_family().engines_of_phrase);
    if (row == nullptr) return end_of_rows(record, more);
    *record = {bstr(row->first->name), bstr(row->first->home), currency(row->second)};
    set_more(more);
    return record;
}

LV2_API Lv2SearchPhraseOuterRow* ReportSearchEnginesPerPhrase_Totals(
    Lv2SearchPhraseOuterRow* record) {
    if (record == nullptr) return record;
    *record = {nullptr, convert_in_place(search_family().engines_per_phrase.total), 0};
    return record;
}

LV2_API Lv2SearchPhraseOuterRow* ReportSearchProvidersPerPhrase_NextPhrase(
    Lv2SearchPhraseOuterRow* record, int32_t* more) {
    if (record == nullptr) return record;
    auto& f = search_family();
    SearchPhrase* p = next_item(f.providers_per_phrase, &SearchPhrase::hits);
    if (p == nullptr) {
        f.providers_of_phrase = {};
        return end_of_rows(record, more);
    }
    // The list is built from the phrase's own provider counts, so engines of the same provider
    // appear here as one row.
    build_sub_list(f.providers_of_phrase, p->providers);
    *record = {bstr(p->text), currency(p->hits), static_cast<int32_t>(p->providers.size())};
    set_more(more);
    return record;
}

LV2_API Lv2SearchNamedRow* ReportSearchProvidersPerPhrase_NextProvider(Lv2SearchNamedRow* record,
                                                                       int32_t* more) {
    if (record == nullptr) return record;
    const auto* row = next_sub(search_family().providers_of_phrase);
    if (row == nullptr) return end_of_rows(record, more);
    *record = {bstr(row->first->name), provider_home(*row->first), currency(row->second)};
    // row->first is never stored as null, because the counts are keyed by the provider of a
    // matched engine.
    set_more(more);
    return record;
}

LV2_API Lv2SearchPhraseOuterRow* ReportSearchProvidersPerPhrase_Totals(
    Lv2SearchPhraseOuterRow* record) {
    if (record == nullptr) return record;
    *record = {nullptr, convert_in_place(search_family().providers_per_phrase.total), 0};
    return record;
}

// The reverse view of the engines-per-phrase report, walking engines outside and phrases inside.
// It uses counts kept on the engine, which have their own report switch.
LV2_API Lv2SearchNamedOuterRow* ReportSearchPhrasesPerEngine_NextEngine(
    Lv2SearchNamedOuterRow* record, int32_t* more) {
    if (record == nullptr) return record;
    auto& f = search_family();
    SearchEngine* e = next_item(f.phrases_per_engine, &SearchEngine::hits);
    if (e == nullptr) {
        f.phrases_of_engine = {};
        return end_of_rows(record, more);
    }
    // The inner rows come out with the highest count first and ties in order of the phrase text.
    build_sub_list(f.phrases_of_engine, e->phrases);
    *record = {bstr(e->name), bstr(e->home), currency(e->hits),
               static_cast<int32_t>(e->phrases.size())};
    set_more(more);
    return record;
}

LV2_API Lv2SearchPhraseRow* ReportSearchPhrasesPerEngine_NextPhrase(Lv2SearchPhraseRow* record,
                                                                    int32_t* more) {
    if (record == nullptr) return record;
    const auto* row = next_sub(search_family().phrases_of_engine);
    if (row == nullptr) return end_of_rows(record, more);
    *record = {bstr(row->first->text), currency(row->second), 0};
    set_more(more);
    return record;
}

LV2_API Lv2SearchNamedOuterRow* ReportSearchPhrasesPerEngine_Totals(Lv2SearchNamedOuterRow* record) {
    if (record == nullptr) return record;
    *record = {nullptr, nullptr, convert_in_place(search_family().phrases_per_engine.total), 0};
    return record;
}

LV2_API Lv2SearchNamedOuterRow* ReportSearchPhrasesPerProvider_NextProvider(
    Lv2SearchNamedOuterRow* record, int32_t* more) {
    if (record == nullptr) return record;
    auto& f = search_family();
    SearchProvider* p = next_item(f.phrases_per_provider, &SearchProvider::hits);
    if (p == nullptr) {
        // After the last provider, NextPhrase finds an empty list as well.
        f.phrases_of_provider = {};
        return end_of_rows(record, more);
    }
    build_sub_list(f.phrases_of_provider, p->phrases);
    *record = {bstr(p->name), provider_home(*p), currency(p->hits),
               static_cast<int32_t>(p->phrases.size())};
    set_more(more);
    return record;
}

LV2_API Lv2SearchPhraseRow* ReportSearchPhrasesPerProvider_NextPhrase(Lv2SearchPhraseRow* record,
                                                                      int32_t* more) {
    if (record == nullptr) return record;
    // Reads the list of the provider that NextProvider handed out last.
    const auto* row = next_sub(search_family().phrases_of_provider);
    if (row == nullptr) return end_of_rows(record, more);
    *record = {bstr(row->first->text), currency(row->second), 0};
    set_more(more);
    return record;
}

LV2_API Lv2SearchNamedOuterRow* ReportSearchPhrasesPerProvider_Totals(
    Lv2SearchNamedOuterRow* record) {
    if (record == nullptr) return record;
    *record = {nullptr, nullptr, convert_in_place(search_family().phrases_per_provider.total), 0};
    return record;
}

}  // extern "C"
