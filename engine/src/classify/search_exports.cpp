// C exports of the search definitions and the seven search reports: thin shells over
// SearchFamily. Every InitResults prepares the lists of all seven once per run.
#include "classify/search.h"
#include "engine.h"
#include "lv2dll.h"
#include "reports/report_set.h"
#include "reports/rows.h"

using lv2::classify::SearchEngine;
using lv2::classify::SearchPhrase;
using lv2::classify::SearchProvider;
using lv2::classify::SearchSubList;
using lv2::reports::currency;
using lv2::reports::init_rows;
using lv2::reports::next_row;
using lv2::reports::RunningTotals;
using lv2::reports::text_bstr;
using lv2::reports::totals_row;

namespace {

// Each export reaches the family through this one accessor, so definitions, lists and cursors are
// state shared by every caller: two readers of the same report take rows from the same cursor.
lv2::classify::SearchFamily& search() {
    return lv2::Engine::instance().reports().search;
}

// A provider's home page; "-" when it has none.
BSTR provider_home(const SearchProvider& p) {
    return text_bstr(p.home, true);
}

// A handle is checked against the run's engines, so a stale or foreign pointer is refused.
SearchEngine* engine_of(Lv2SearchEngineHandle* handle) {
    // Null while the family holds no tables, so it is tested before `owns` is called on it.
    auto* tables = search().tables();
    // The cast only undoes the one in SearchEngines_Add; the pointer is not dereferenced here. A
    // null handle gives null whichever way the check below goes.
    auto* e = reinterpret_cast<SearchEngine*>(handle);
    return tables != nullptr && tables->owns(e) ? e : nullptr;
}

void fill_phrase(Lv2SearchPhraseRow& r, const SearchPhrase& p) {
    r = {text_bstr(p.text), currency(p.hits), 0};
}

// Here the hits are the engine's own total, and the hits of its failed result-page referrers go
// into a field of their own.
void fill_engine(Lv2SearchEngineRow& r, const SearchEngine& e) {
    r = {text_bstr(e.name), text_bstr(e.home), currency(e.hits), currency(e.bad_referrer_hits)};
}

void fill_provider(Lv2SearchNamedRow& r, const SearchProvider& p) {
    r = {text_bstr(p.name), provider_home(p), currency(p.hits)};
}

// The totals records carry only the hits of the rows read.
template <class Record>
void hits_totals(Record& r, RunningTotals<1>& totals) {
    // Index 0 is the single slot that `SearchList::next` adds each row's hits to. With rows of 5,
    // 3 and 2 hits, the total is 8 after two rows are read and 10 after the third.
    r.hits = totals.to_currency()[0];
}

// The count is passed in because one record type serves both per-phrase reports: one counts the
// phrase's engines, the other its providers.
void fill_phrase_outer(Lv2SearchPhraseOuterRow& r, const SearchPhrase& p, std::size_t count) {
    r = {text_bstr(p.text), currency(p.hits), static_cast<int32_t>(count)};
}

// The hits come from the pair, not from `row.first->hits`: an engine with 10 hits, 3 of them for
// the current phrase, is reported here with 3.
void fill_engine_of_phrase(Lv2SearchNamedRow& r, const SearchSubList<SearchEngine>::Row& row) {
    r = {text_bstr(row.first->name), text_bstr(row.first->home), currency(row.second)};
}

void fill_provider_of_phrase(Lv2SearchNamedRow& r, const SearchSubList<SearchProvider>::Row& row) {
    r = {text_bstr(row.first->name), provider_home(*row.first), currency(row.second)};
}

// Shares the record of the plain phrase report, but the hits are those under the current engine or
// provider, not the phrase's overall `p.hits`.
void fill_phrase_of_item(Lv2SearchPhraseRow& r, const SearchSubList<SearchPhrase>::Row& row) {
    r = {text_bstr(row.first->text), currency(row.second), 0};
}

}  // namespace

extern "C" {

// ---- Search definitions ------------------------------------------------------------------------

LV2_API int32_t SearchProviders_Add(const char* name, const char* home_page_url) noexcept {
    // An exception that left this noexcept function would end the process, so the body runs inside
    // `c_call`. The 0 passed along is the same value the body gives when there are no tables.
    return platform::c_call(__func__, int32_t{0}, [&] {
        auto* tables = search().tables();
        // Provider numbers are 1-based, so 0 can't be mistaken for one. The first provider gets 1,
        // and SearchEngines_Add expects that number, which means a provider has to be added before
        // its engines.
        return tables
                   ? tables->add_provider(platform::c_text(name), platform::c_text(home_page_url))
                   : 0;
    });
}

LV2_API Lv2SearchEngineHandle* SearchEngines_Add(int32_t provider_number, const char* name,
                                                 const char* home_page_url, int32_t method,
                                                 int32_t path_part_index,
                                                 const char* path_prefix) noexcept {
    // The return type is spelled out because the body returns both `nullptr` and a handle pointer,
    // from which a lambda can't deduce one type.
    return platform::c_call(
        __func__, static_cast<Lv2SearchEngineHandle*>(nullptr), [&]() -> Lv2SearchEngineHandle* {
            auto* tables = search().tables();
            if (tables == nullptr) return nullptr;
            // `path_prefix` goes through as the raw pointer, without `c_text`, so the tables can
            // still tell a null prefix from an empty one; the engine stores it as an optional.
            SearchEngine* e = tables->add_engine(provider_number, platform::c_text(name),
                                                 platform::c_text(home_page_url), method,
                                                 path_part_index, path_prefix);
            // The handle is the engine's address and the tables keep ownership. Engines live in a
            // deque, where appending doesn't move existing elements, so earlier handles stay
            // usable as more are added.
            return reinterpret_cast<Lv2SearchEngineHandle*>(e);
        });
}

LV2_API int32_t SearchEngine_AddHostName(Lv2SearchEngineHandle* engine,
                                         const char* host_name) noexcept {
    return platform::c_call(__func__, int32_t{0}, [&] {
        SearchEngine* e = engine_of(engine);
        // A non-null `e` already proves that the tables exist, so they need no second test. The
        // caller gets 0 both for a refused handle and for a host name that was not added.
        return e && search().tables()->add_host_name(e, platform::c_text(host_name)) ? 1 : 0;
    });
}

LV2_API int32_t SearchEngine_AddVariableName(Lv2SearchEngineHandle* engine,
                                             const char* variable) noexcept {
    return platform::c_call(__func__, int32_t{0}, [&] {
        SearchEngine* e = engine_of(engine);
        return e && search().tables()->add_variable(e, platform::c_text(variable)) ? 1 : 0;
    });
}

// ---- Search reports ----------------------------------------------------------------------------

// One row per list report of the family: export stem, record, InitResults, the rows, how a row
// and the totals fill the record.
#define SEARCH_LIST_REPORTS(X)                                                                    \
    X(ReportSearchPhrases, Lv2SearchPhraseRow, search().init_results(), search().phrases_list,    \
      fill_phrase, hits_totals)                                                                   \
    X(ReportSearchEngines, Lv2SearchEngineRow, search().init_results(), search().engines_list,    \
      fill_engine, hits_totals)                                                                   \
    X(ReportSearchProviders, Lv2SearchNamedRow, search().init_results(), search().providers_list, \
      fill_provider, hits_totals)
// The arguments are pasted in as expressions, so `search()` is evaluated when an export runs.
// `hits_totals` is a template and fits all three records because each has a `hits` field.
SEARCH_LIST_REPORTS(LV2_LIST_REPORT_EXPORTS)

// The two-level reports: after each phrase its engines or providers, after each engine or
// provider its phrases.

LV2_API int32_t ReportSearchEnginesPerPhrase_InitResults(void) noexcept {
    // Call order: this first, then NextPhrase, then NextEngine for that phrase's engines, then
    // NextPhrase again.
    return init_rows(__func__, [] { return search().init_results(); });
}

LV2_API Lv2SearchPhraseOuterRow* ReportSearchEnginesPerPhrase_NextPhrase(
    Lv2SearchPhraseOuterRow* record, int32_t* more) noexcept {
    // Fetching a phrase also replaces the inner list, so engines of the previous phrase left
    // unread are gone after this call.
    return next_row(
        __func__, record, more, [] { return search().next_phrase_of_engines(); },
        [](Lv2SearchPhraseOuterRow& r, const SearchPhrase& p) {
            // Number of distinct engines, not hits: a phrase met 10 times through 3 engines gives
            // hits 10 and count 3.
            fill_phrase_outer(r, p, p.engines.size());
        });
}

LV2_API Lv2SearchNamedRow* ReportSearchEnginesPerPhrase_NextEngine(Lv2SearchNamedRow* record,
                                                                   int32_t* more) noexcept {
    // No phrase is passed in: the rows belong to whichever phrase NextPhrase delivered last. After
    // the last phrase the inner list is empty, so this finds no row.
    return next_row(
        __func__, record, more, [] { return search().engines_of_phrase.next(); },
        fill_engine_of_phrase);
}

LV2_API Lv2SearchPhraseOuterRow* ReportSearchEnginesPerPhrase_Totals(
    Lv2SearchPhraseOuterRow* record) noexcept {
    return totals_row(__func__, record, [](Lv2SearchPhraseOuterRow& r) {
        // Only outer rows add to the total, as the inner lists keep none. A phrase with 7 hits
        // split 4 and 3 over two engines adds 7 once, whether or not its engines are read.
        hits_totals(r, search().engines_per_phrase.totals);
    });
}

LV2_API int32_t ReportSearchProvidersPerPhrase_InitResults(void) noexcept {
    return init_rows(__func__, [] { return search().init_results(); });
}

LV2_API Lv2SearchPhraseOuterRow* ReportSearchProvidersPerPhrase_NextPhrase(
    Lv2SearchPhraseOuterRow* record, int32_t* more) noexcept {
    // This report has its own outer and inner lists, so reading it does not move the cursors of
    // the engines-per-phrase report.
    return next_row(
        __func__, record, more, [] { return search().next_phrase_of_providers(); },
        [](Lv2SearchPhraseOuterRow& r, const SearchPhrase& p) {
            // The map is keyed by provider, so a provider counts once however many of its engines
            // brought the phrase.
            fill_phrase_outer(r, p, p.providers.size());
        });
}

LV2_API Lv2SearchNamedRow* ReportSearchProvidersPerPhrase_NextProvider(Lv2SearchNamedRow* record,
                                                                       int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return search().providers_of_phrase.next(); },
        fill_provider_of_phrase);
}

LV2_API Lv2SearchPhraseOuterRow* ReportSearchProvidersPerPhrase_Totals(
    Lv2SearchPhraseOuterRow* record) noexcept {
    return totals_row(__func__, record, [](Lv2SearchPhraseOuterRow& r) {
        hits_totals(r, search().providers_per_phrase.totals);
    });
}

LV2_API int32_t ReportSearchPhrasesPerEngine_InitResults(void) noexcept {
    return init_rows(__func__, [] { return search().init_results(); });
}

LV2_API Lv2SearchNamedOuterRow* ReportSearchPhrasesPerEngine_NextEngine(
    Lv2SearchNamedOuterRow* record, int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return search().next_engine_of_phrases(); },
        [](Lv2SearchNamedOuterRow& r, const SearchEngine& e) {
            // The last field is the number of distinct phrases under the engine. Unlike
            // `fill_engine`, this record carries no bad-referrer hits.
            r = {text_bstr(e.name), text_bstr(e.home), currency(e.hits),
                 static_cast<int32_t>(e.phrases.size())};
        });
}

LV2_API Lv2SearchPhraseRow* ReportSearchPhrasesPerEngine_NextPhrase(Lv2SearchPhraseRow* record,
                                                                    int32_t* more) noexcept {
    // Rows come from the engine delivered last by NextEngine, which has to be called first.
    return next_row(
        __func__, record, more, [] { return search().phrases_of_engine.next(); },
        fill_phrase_of_item);
}

LV2_API Lv2SearchNamedOuterRow* ReportSearchPhrasesPerEngine_Totals(
    Lv2SearchNamedOuterRow* record) noexcept {
    return totals_row(__func__, record, [](Lv2SearchNamedOuterRow& r) {
        hits_totals(r, search().phrases_per_engine.totals);
    });
}

LV2_API int32_t ReportSearchPhrasesPerProvider_InitResults(void) noexcept {
    return init_rows(__func__, [] { return search().init_results(); });
}

LV2_API Lv2SearchNamedOuterRow* ReportSearchPhrasesPerProvider_NextProvider(
    Lv2SearchNamedOuterRow* record, int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return search().next_provider_of_phrases(); },
        [](Lv2SearchNamedOuterRow& r, const SearchProvider& p) {
            // The home page goes through `provider_home`, as in the plain provider report, so a
            // provider without one reads the same in both.
            r = {text_bstr(p.name), provider_home(p), currency(p.hits),
                 static_cast<int32_t>(p.phrases.size())};
        });
}

LV2_API Lv2SearchPhraseRow* ReportSearchPhrasesPerProvider_NextPhrase(Lv2SearchPhraseRow* record,
                                                                      int32_t* more) noexcept {
    // Reads the list set by NextProvider, separate from the one behind the per-engine report,
    // though both share the same filler.
    return next_row(
        __func__, record, more, [] { return search().phrases_of_provider.next(); },
        fill_phrase_of_item);
}

LV2_API Lv2SearchNamedOuterRow* ReportSearchPhrasesPerProvider_Totals(
    Lv2SearchNamedOuterRow* record) noexcept {
    return totals_row(__func__, record, [](Lv2SearchNamedOuterRow& r) {
        // Sums the hits of the providers delivered so far, so the figure is complete only once
        // NextProvider has reached the end.
        hits_totals(r, search().phrases_per_provider.totals);
    });
}

}  // extern "C"
