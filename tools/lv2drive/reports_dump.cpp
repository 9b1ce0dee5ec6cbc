#include "reports_dump.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "lv2dll.h"
#include "platform/utf8.h"

using nlohmann::json;

namespace lv2drive {

namespace {


// Rows kept per report (every row is still read and counted) and the rows counted so far.
std::size_t g_keep = 0;
std::size_t g_counted = 0;

bool keep_row() {
    return g_counted++ < g_keep;
}

// The texts of a row that will not be kept are freed without building anything. Every row
// type read here has its overload; a type without one does not compile, so no text can leak.
template <class Row>
void discard(const Row&) = delete;
void free_texts(BSTR a, BSTR b = nullptr) {
    if (a != nullptr) Lv2_FreeBstr(a);
    if (b != nullptr) Lv2_FreeBstr(b);
}
void discard(const Lv2TopContentRow& r) { free_texts(r.url); }
void discard(const Lv2TopScriptsRow& r) { free_texts(r.url); }
void discard(const Lv2EntryExitRow& r) { free_texts(r.url); }
void discard(const Lv2ViewingTimeRow& r) { free_texts(r.url); }
void discard(const Lv2TotalsByDayRow&) {}
void discard(const Lv2VisitsPerDayRow&) {}
void discard(const Lv2BandwidthByDayRow&) {}
void discard(const Lv2BandwidthByContentTypeRow&) {}
void discard(const Lv2ReferrerRow& r) { free_texts(r.referrer); }
void discard(const Lv2ParasiteRow& r) { free_texts(r.referrer); }
void discard(const Lv2HostRow& r) { free_texts(r.name, r.address); }
void discard(const Lv2ReservedTextCountRow& r) { free_texts(r.text); }
void discard(const Lv2BadReferrerEngineRow& r) { free_texts(r.name, r.home); }
void discard(const Lv2ErrorCodeRow&) {}
void discard(const Lv2TextCountReservedRow& r) { free_texts(r.text); }
void discard(const Lv2UserAgentCategoryRow& r) { free_texts(r.singular, r.plural); }
void discard(const Lv2UserAgentRow& r) { free_texts(r.text); }
void discard(const Lv2BrowserBrandRow& r) { free_texts(r.name); }
void discard(const Lv2BrandVersionRow& r) { free_texts(r.text); }
void discard(const Lv2SearchPhraseRow& r) { free_texts(r.phrase); }
void discard(const Lv2SearchEngineRow& r) { free_texts(r.name, r.home); }
void discard(const Lv2SearchNamedRow& r) { free_texts(r.name, r.home); }
void discard(const Lv2SearchPhraseOuterRow& r) { free_texts(r.phrase); }
void discard(const Lv2SearchNamedOuterRow& r) { free_texts(r.name, r.home); }

// Reads one row with fill; a row past the limit is read (its texts freed) but not built.
template <class Row, class Fill>
void take_row(json& rows, const Row& r, Fill fill) {
    if (keep_row()) {
        rows.push_back(fill(r));
    } else {
        discard(r);
    }
}

// A count from Currency (whole counts only cross the interface).
long long n(Lv2Currency c) {
    return static_cast<long long>(c / 10000);
}

// Takes a BSTR's text and frees it; null stays null. The engine's texts are the log's bytes
// (a URL with a Latin-1 byte, a referrer cut inside a UTF-8 letter): they become text by the
// suite's rule, UTF-8 when valid, else Latin-1.
json s(BSTR text) {
    if (text == nullptr) return nullptr;
    std::uint32_t length = 0;  // a BSTR's byte count sits just before its text
    std::memcpy(&length, text - sizeof length, sizeof length);
    std::string out = platform::bytes_to_text(std::string_view(text, length));
    Lv2_FreeBstr(text);
    return out;
}

// Reads a sorted list to its end: Next until more is 0.
template <class Row, class Next, class Fill>
json read_rows(bool has_rows, Next next, Fill fill) {
    json rows = json::array();
    if (!has_rows) return rows;
    for (;;) {
        Row r{};
        int32_t more = 0;
        next(&r, &more);
        if (!more) break;
        take_row(rows, r, fill);
    }
    return rows;
}

// Reads a two-level list: after each outer row its inner rows to their end.
template <class Outer, class Inner, class NextOuter, class NextInner, class FillOuter,
          class FillInner>
json read_two_level(bool has_rows, NextOuter next_outer, NextInner next_inner, FillOuter fill_outer,
                    FillInner fill_inner, const char* inner_name) {
    json rows = json::array();
    if (!has_rows) return rows;
    for (;;) {
        Outer o{};
        int32_t more = 0;
        next_outer(&o, &more);
        if (!more) break;
        // The inner rows belong to the outer row: a row that is not kept is counted and its
        // texts freed, and its inner list is not read (totals come from the outer rows).
        if (!keep_row()) {
            discard(o);
            continue;
        }
        json row = fill_outer(o);
        json inner = json::array();
        for (;;) {
            Inner i{};
            int32_t inner_more = 0;
            next_inner(&i, &inner_more);
            if (!inner_more) break;
            inner.push_back(fill_inner(i));
        }
        row[inner_name] = std::move(inner);
        rows.push_back(std::move(row));
    }
    return rows;
}

json top_content_row(const Lv2TopContentRow& r) {
    return {{"url", s(r.url)},
            {"content_type", r.content_type},
            {"hits", n(r.hits)},
            {"visits", n(r.visits)},
            {"bytes", n(r.bytes)}};
}

json brand_version_row(const Lv2BrandVersionRow& r) {
    return {{"text", s(r.text)}, {"visits", n(r.visits)}, {"brand", r.brand}};
}

json named_row(const Lv2SearchNamedRow& r) {
    return {{"name", s(r.name)}, {"home", s(r.home)}, {"hits", n(r.hits)}};
}

json phrase_row(const Lv2SearchPhraseRow& r) {
    return {{"phrase", s(r.phrase)}, {"hits", n(r.hits)}};
}

json phrase_outer(const Lv2SearchPhraseOuterRow& r) {
    return {{"phrase", s(r.phrase)}, {"hits", n(r.hits)}, {"count", r.count}};
}

json named_outer(const Lv2SearchNamedOuterRow& r) {
    return {{"name", s(r.name)}, {"home", s(r.home)}, {"hits", n(r.hits)}, {"count", r.count}};
}

json host_row(const Lv2HostRow& r) {
    return {{"name", s(r.name)},
            {"address", s(r.address)},
            {"visits", n(r.visits)},
            {"hits", n(r.hits)}};
}

json read_report(int index) {
    g_counted = 0;
    json rows = json::array();
    json totals = json::object();
    switch (index) {
        case 0: {
            ReportSummaryData_Init();
            const char* names[] = {"",
                                   "visitors",
                                   "visitors_one_visit",
                                   "visitors_more_visits",
                                   "average_visit_seconds",
                                   "median_visit_seconds"};
            for (int i = 1; i <= 5; ++i) {
                int32_t ok = 0;
                totals[names[i]] = n(ReportSummaryData_GetResult(i, &ok));
            }
            break;
        }
        case 1:
        case 3: {
            const int count = index == 1 ? 7 : 24;
            for (int i = 0; i < count; ++i) {
                Lv2TimeTripleRow r{};
                if (index == 1) {
                    ReportTotalsByDayOfWeek_GetResult(&r, i);
                } else {
                    ReportTotalsByHour_GetResult(&r, i);
                }
                rows.push_back({{index == 1 ? "day" : "hour", i},
                                {"hits", n(r.hits)},
                                {"visits", n(r.visits)},
                                {"page_views", n(r.page_views)}});
            }
            Lv2TimeTripleRow t{};
            if (index == 1) {
                ReportTotalsByDayOfWeek_Totals(&t);
            } else {
                ReportTotalsByHour_Totals(&t);
            }
            totals = {
                {"hits", n(t.hits)}, {"visits", n(t.visits)}, {"page_views", n(t.page_views)}};
            break;
        }
        case 2: {
            rows = read_rows<Lv2TotalsByDayRow>(ReportTotalsByDay_InitResults() != 0,
                                                ReportTotalsByDay_NextResult,
                                                [](const Lv2TotalsByDayRow& r) -> json {
                                                    return {{"date", r.date},
                                                            {"hits", n(r.hits)},
                                                            {"visits", n(r.visits)},
                                                            {"page_views", n(r.page_views)}};
                                                });
            Lv2TotalsByDayRow t{};
            ReportTotalsByDay_Totals(&t);
            totals = {
                {"hits", n(t.hits)}, {"visits", n(t.visits)}, {"page_views", n(t.page_views)}};
            break;
        }
        case 9: {
            rows = read_rows<Lv2TopScriptsRow>(ReportTopScripts_InitResults() != 0,
                                               ReportTopScripts_NextResult,
                                               [](const Lv2TopScriptsRow& r) -> json {
                                                   return {{"url", s(r.url)},
                                                           {"hits", n(r.hits)},
                                                           {"good_hits", n(r.good_hits)},
                                                           {"bad_hits", n(r.bad_hits)},
                                                           {"bytes", n(r.bytes)}};
                                               });
            Lv2TopScriptsRow t{};
            ReportTopScripts_Totals(&t);
            totals = {{"hits", n(t.hits)},
                      {"good_hits", n(t.good_hits)},
                      {"bad_hits", n(t.bad_hits)},
                      {"bytes", n(t.bytes)}};
            break;
        }
        case 16:
        case 17: {
            const bool longest = index == 16;
            auto fill = [](const Lv2ViewingTimeRow& r) -> json {
                return {{"url", s(r.url)},
                        {"page_views", n(r.page_views)},
                        {"total_seconds", n(r.total_seconds)},
                        {"average_seconds", n(r.average_seconds)},
                        {"median_seconds", n(r.median_seconds)}};
            };
            Lv2ViewingTimeRow t{};
            if (longest) {
                rows = read_rows<Lv2ViewingTimeRow>(ReportPagesViewedLongest_InitResults() != 0,
                                                    ReportPagesViewedLongest_NextResult, fill);
                ReportPagesViewedLongest_Totals(&t);
            } else {
                rows = read_rows<Lv2ViewingTimeRow>(ReportPagesViewedShortest_InitResults() != 0,
                                                    ReportPagesViewedShortest_NextResult, fill);
                ReportPagesViewedShortest_Totals(&t);
            }
            totals = {{"page_views", n(t.page_views)}, {"total_seconds", n(t.total_seconds)}};
            break;
        }
        case 18:
        case 19: {
            auto fill = [](const Lv2EntryExitRow& r) -> json {
                return {{"url", s(r.url)}, {"visits", n(r.visits)}};
            };
            Lv2EntryExitRow t{};
            if (index == 18) {
                rows = read_rows<Lv2EntryExitRow>(ReportEntryPages_InitResults() != 0,
                                                  ReportEntryPages_NextResult, fill);
                ReportEntryPages_Totals(&t);
            } else {
                rows = read_rows<Lv2EntryExitRow>(ReportExitPages_InitResults() != 0,
                                                  ReportExitPages_NextResult, fill);
                ReportExitPages_Totals(&t);
            }
            totals = {{"visits", n(t.visits)}};
            break;
        }
        case 20: {
            ReportVisitsSummary_InitResults();
            const char* names[] = {"",
                                   "weekday_hits",
                                   "weekday_visits",
                                   "weekday_visitors",
                                   "weekend_hits",
                                   "weekend_visits",
                                   "weekend_visitors",
                                   "busiest_day",
                                   "slowest_day",
                                   "busiest_hour",
                                   "slowest_hour",
                                   "busiest_date",
                                   "busiest_date_visits",
                                   "slowest_date",
                                   "slowest_date_visits"};
            for (int i = 1; i <= 14; ++i) {
                int32_t ok = 0;
                totals[names[i]] = n(ReportVisitsSummary_GetResult(i, &ok));
            }
            for (int d = 0; d < 7; ++d) {
                Lv2Currency h = 0, v = 0, p = 0;
                ReportVisitsSummary_GetResultForDayIndex(d, &h, &v, &p);
                rows.push_back({{"day", d}, {"hits", n(h)}, {"visits", n(v)}, {"visitors", n(p)}});
            }
            break;
        }
        case 21: {
            rows = read_rows<Lv2VisitsPerDayRow>(ReportVisitsPerDay_InitResults() != 0,
                                                 ReportVisitsPerDay_NextResult,
                                                 [](const Lv2VisitsPerDayRow& r) -> json {
                                                     return {{"date", r.date},
                                                             {"visits", n(r.visits)},
                                                             {"visitors", n(r.visitors)},
                                                             {"total_seconds", n(r.total_seconds)}};
                                                 });
            Lv2VisitsPerDayRow t{};
            ReportVisitsPerDay_Totals(&t);
            totals = {{"visits", n(t.visits)}, {"visitors", n(t.visitors)}};
            break;
        }
        case 22: {
            for (int b = 0; b < 32; ++b) {
                Lv2Currency v = 0, p = 0;
                ReportVisitDurations_GetResult(b, &v, &p);
                rows.push_back({{"bucket", b}, {"visits", n(v)}, {"page_views", n(p)}});
            }
            Lv2Currency v = 0, p = 0;
            ReportVisitDurations_GetResult(-1, &v, &p);
            totals = {{"visits", n(v)}, {"page_views", n(p)}};
            break;
        }
        case 23: {
            if (ReportPathAnalysis_InitResults() != 0) {
                for (;;) {
                    Lv2PathRow r{};
                    int32_t more = 0;
                    ReportPathAnalysis_NextResult(&r, &more);
                    if (!more) break;
                    if (!keep_row()) continue;  // its pages are read only when it is kept
                    json pages = json::array();
                    for (;;) {
                        int32_t page_more = 0;
                        BSTR page = ReportPathAnalysis_NextVisitPage(&page_more);
                        if (!page_more) break;
                        pages.push_back(s(page));
                    }
                    rows.push_back({{"visits", n(r.visits)},
                                    {"page_count", r.page_count},
                                    {"pages", std::move(pages)}});
                }
            }
            Lv2PathRow t{};
            ReportPathAnalysis_Totals(&t);
            totals = {{"visits", n(t.visits)}};
            break;
        }
        case 24: {
            rows = read_rows<Lv2HostRow>(ReportVisitorDnsNames_InitResults() != 0,
                                         ReportVisitorDnsNames_NextResult, host_row);
            Lv2HostRow t{};
            ReportVisitorDnsNames_Totals(&t);
            totals = {{"visits", n(t.visits)}, {"hits", n(t.hits)}};
            break;
        }
        case 25:
        case 26:
        case 27: {
            rows =
                read_rows<Lv2HostRow>(ReportsDomains_InitResults(index) != 0,
                                      ReportsDomains_NextResult, [](const Lv2HostRow& r) -> json {
                                          json j = host_row(r);
                                          j.erase("address");
                                          return j;
                                      });
            Lv2HostRow t{};
            ReportsDomains_Totals(&t);
            totals = {{"visits", n(t.visits)}, {"hits", n(t.hits)}};
            break;
        }
        case 28: {
            rows = read_rows<Lv2ReferrerRow>(ReportReferrers_InitResults() != 0,
                                             ReportReferrers_NextResult,
                                             [](const Lv2ReferrerRow& r) -> json {
                                                 return {{"referrer", s(r.referrer)},
                                                         {"visits", n(r.count1)},
                                                         {"hits", n(r.count2)}};
                                             });
            Lv2ReferrerRow t{};
            ReportReferrers_Totals(&t);
            totals = {{"visits", n(t.count1)}, {"hits", n(t.count2)}};
            break;
        }
        case 29: {
            rows = read_rows<Lv2ReferrerRow>(
                ReportOriginatingReferrers_InitResults() != 0,
                ReportOriginatingReferrers_NextResult, [](const Lv2ReferrerRow& r) -> json {
                    return {{"referrer", s(r.referrer)}, {"originating_visits", n(r.count1)}};
                });
            Lv2ReferrerRow t{};
            ReportOriginatingReferrers_Totals(&t);
            totals = {{"originating_visits", n(t.count1)}};
            break;
        }
        case 30: {
            rows = read_rows<Lv2ParasiteRow>(
                ReportParasitePages_InitResults() != 0, ReportParasitePages_NextResult,
                [](const Lv2ParasiteRow& r) -> json {
                    return {
                        {"referrer", s(r.referrer)}, {"hits", n(r.hits)}, {"bytes", n(r.bytes)}};
                });
            Lv2ParasiteRow t{};
            ReportParasitePages_Totals(&t);
            totals = {{"hits", n(t.hits)}, {"bytes", n(t.bytes)}};
            break;
        }
        case 31: {
            rows = read_rows<Lv2SearchPhraseRow>(ReportSearchPhrases_InitResults() != 0,
                                                 ReportSearchPhrases_NextResult, phrase_row);
            Lv2SearchPhraseRow t{};
            ReportSearchPhrases_Totals(&t);
            totals = {{"hits", n(t.hits)}};
            break;
        }
        case 32: {
            rows = read_two_level<Lv2SearchPhraseOuterRow, Lv2SearchNamedRow>(
                ReportSearchEnginesPerPhrase_InitResults() != 0,
                ReportSearchEnginesPerPhrase_NextPhrase, ReportSearchEnginesPerPhrase_NextEngine,
                phrase_outer, named_row, "engines");
            Lv2SearchPhraseOuterRow t{};
            ReportSearchEnginesPerPhrase_Totals(&t);
            totals = {{"hits", n(t.hits)}};
            break;
        }
        case 33: {
            rows = read_two_level<Lv2SearchPhraseOuterRow, Lv2SearchNamedRow>(
                ReportSearchProvidersPerPhrase_InitResults() != 0,
                ReportSearchProvidersPerPhrase_NextPhrase,
                ReportSearchProvidersPerPhrase_NextProvider, phrase_outer, named_row, "providers");
            Lv2SearchPhraseOuterRow t{};
            ReportSearchProvidersPerPhrase_Totals(&t);
            totals = {{"hits", n(t.hits)}};
            break;
        }
        case 34: {
            rows = read_rows<Lv2SearchEngineRow>(
                ReportSearchEngines_InitResults() != 0, ReportSearchEngines_NextResult,
                [](const Lv2SearchEngineRow& r) -> json {
                    return {{"name", s(r.name)},
                            {"home", s(r.home)},
                            {"hits", n(r.hits)},
                            {"bad_referrer_hits", n(r.bad_referrer_hits)}};
                });
            Lv2SearchEngineRow t{};
            ReportSearchEngines_Totals(&t);
            totals = {{"hits", n(t.hits)}, {"bad_referrer_hits", n(t.bad_referrer_hits)}};
            break;
        }
        case 35: {
            rows = read_two_level<Lv2SearchNamedOuterRow, Lv2SearchPhraseRow>(
                ReportSearchPhrasesPerEngine_InitResults() != 0,
                ReportSearchPhrasesPerEngine_NextEngine, ReportSearchPhrasesPerEngine_NextPhrase,
                named_outer, phrase_row, "phrases");
            Lv2SearchNamedOuterRow t{};
            ReportSearchPhrasesPerEngine_Totals(&t);
            totals = {{"hits", n(t.hits)}};
            break;
        }
        case 36: {
            rows = read_rows<Lv2SearchNamedRow>(ReportSearchProviders_InitResults() != 0,
                                                ReportSearchProviders_NextResult, named_row);
            Lv2SearchNamedRow t{};
            ReportSearchProviders_Totals(&t);
            totals = {{"hits", n(t.hits)}};
            break;
        }
        case 37: {
            rows = read_two_level<Lv2SearchNamedOuterRow, Lv2SearchPhraseRow>(
                ReportSearchPhrasesPerProvider_InitResults() != 0,
                ReportSearchPhrasesPerProvider_NextProvider,
                ReportSearchPhrasesPerProvider_NextPhrase, named_outer, phrase_row, "phrases");
            Lv2SearchNamedOuterRow t{};
            ReportSearchPhrasesPerProvider_Totals(&t);
            totals = {{"hits", n(t.hits)}};
            break;
        }
        case 38: {
            rows = read_rows<Lv2BandwidthByContentTypeRow>(
                ReportBandwidthByContentType_InitResults() != 0,
                ReportBandwidthByContentType_NextResult,
                [](const Lv2BandwidthByContentTypeRow& r) -> json {
                    return {{"content_type", r.content_type},
                            {"bytes_received", n(r.bytes_received)},
                            {"bytes_sent", n(r.bytes_sent)}};
                });
            Lv2BandwidthByContentTypeRow t{};
            ReportBandwidthByContentType_Totals(&t);
            totals = {{"bytes_received", n(t.bytes_received)}, {"bytes_sent", n(t.bytes_sent)}};
            break;
        }
        case 39: {
            rows = read_rows<Lv2TopContentRow>(ReportBandwidthByFile_InitResults() != 0,
                                               ReportBandwidthByFile_NextResult, top_content_row);
            Lv2TopContentRow t{};
            ReportBandwidthByFile_Totals(&t);
            totals = {{"hits", n(t.hits)}, {"visits", n(t.visits)}, {"bytes", n(t.bytes)}};
            break;
        }
        case 40: {
            rows = read_rows<Lv2BandwidthByDayRow>(
                ReportBandwidthByDay_InitResults() != 0, ReportBandwidthByDay_NextResult,
                [](const Lv2BandwidthByDayRow& r) -> json {
                    return {{"date", r.date},
                            {"bytes_received", n(r.bytes_received)},
                            {"bytes_sent", n(r.bytes_sent)}};
                });
            Lv2BandwidthByDayRow t{};
            ReportBandwidthByDay_Totals(&t);
            totals = {{"bytes_received", n(t.bytes_received)}, {"bytes_sent", n(t.bytes_sent)}};
            break;
        }
        case 41: {
            for (int h = 0; h < 24; ++h) {
                Lv2Currency received = 0, sent = 0;
                ReportBandwidthByHour_GetResult(h, &received, &sent);
                rows.push_back(
                    {{"hour", h}, {"bytes_received", n(received)}, {"bytes_sent", n(sent)}});
            }
            Lv2Currency received = 0, sent = 0;
            ReportBandwidthByHour_Totals(&received, &sent);
            totals = {{"bytes_received", n(received)}, {"bytes_sent", n(sent)}};
            break;
        }
        case 42: {
            rows = read_rows<Lv2UserAgentCategoryRow>(ReportUserAgentCategories_InitResults() != 0,
                                                      ReportUserAgentCategories_NextResult,
                                                      [](const Lv2UserAgentCategoryRow& r) -> json {
                                                          return {{"singular", s(r.singular)},
                                                                  {"plural", s(r.plural)},
                                                                  {"category", r.category},
                                                                  {"visits", n(r.visits)}};
                                                      });
            totals = {{"visits", n(ReportsUserAgents_TotalVisits())}};
            break;
        }
        case 43:
        case 44: {
            auto fill = [](const Lv2UserAgentRow& r) -> json {
                return {{"text", s(r.text)},
                        {"category", r.category},
                        {"brand", r.brand},
                        {"visits", n(r.visits)}};
            };
            if (index == 43) {
                rows = read_rows<Lv2UserAgentRow>(ReportUserAgentDetail_InitResults() != 0,
                                                  ReportUserAgentDetail_NextResult, fill);
            } else {
                rows = read_rows<Lv2UserAgentRow>(ReportUnrecognizedUserAgents_InitResults() != 0,
                                                  ReportUnrecognizedUserAgents_NextResult, fill);
            }
            totals = {{"visits", n(ReportsUserAgents_TotalVisits())}};
            break;
        }
        case 45: {
            rows = read_rows<Lv2BrowserBrandRow>(
                ReportBrowsersByBrand_InitResults() != 0, ReportBrowsersByBrand_NextResult,
                [](const Lv2BrowserBrandRow& r) -> json {
                    return {{"name", s(r.name)}, {"brand", r.brand}, {"visits", n(r.visits)}};
                });
            totals = {{"visits", n(ReportBrowsersByBrand_Totals())}};
            break;
        }
        case 46:
        case 47:
        case 48:
        case 49:
        case 50:
        case 51:
        case 52:
        case 53:
        case 54:
        case 55: {
            const int kinds[] = {8, 2, 3, 4, 5, 6, 7, 9, 11, 10};
            rows = read_rows<Lv2BrandVersionRow>(
                ReportBrandVersions_InitResults(kinds[index - 46]) != 0,
                ReportBrandVersions_NextResult, brand_version_row);
            totals = {{"visits", n(ReportBrandVersions_Totals())}};
            if (index == 53) {
                totals["all_brands_visits"] = n(ReportNetClrSupport_AllBrandsTotals());
                totals["msie_visits"] = n(ReportNetClrSupport_MsieTotals());
            }
            break;
        }
        case 56: {
            rows = read_two_level<Lv2ReservedTextCountRow, Lv2ReservedTextCountRow>(
                ReportBadUrls_InitResults() != 0, ReportBadUrls_NextUrl, ReportBadUrls_NextReferrer,
                [](const Lv2ReservedTextCountRow& r) -> json {
                    return {{"url", s(r.text)}, {"hits", n(r.count)}};
                },
                [](const Lv2ReservedTextCountRow& r) -> json {
                    return {{"referrer", s(r.text)}, {"count", n(r.count)}};
                },
                "referrers");
            Lv2ReservedTextCountRow t{};
            ReportBadUrls_Totals(&t);
            totals = {{"hits", n(t.count)}};
            break;
        }
        case 57: {
            rows = read_two_level<Lv2BadReferrerEngineRow, Lv2ReservedTextCountRow>(
                ReportBadReferrers_InitResults() != 0, ReportBadReferrers_NextSearchEngine,
                ReportBadReferrers_NextReferrer,
                [](const Lv2BadReferrerEngineRow& r) -> json {
                    return {{"name", s(r.name)},
                            {"home", s(r.home)},
                            {"search_hits", n(r.search_hits)},
                            {"bad_referrer_hits", n(r.bad_referrer_hits)}};
                },
                [](const Lv2ReservedTextCountRow& r) -> json {
                    return {{"referrer", s(r.text)}, {"count", n(r.count)}};
                },
                "referrers");
            totals = {{"bad_referrer_hits", n(ReportBadReferrers_Totals())}};
            break;
        }
        case 58: {
            rows = read_two_level<Lv2ErrorCodeRow, Lv2TextCountReservedRow>(
                ReportErrors_InitResults() != 0, ReportErrors_NextCode, ReportErrors_NextUrl,
                [](const Lv2ErrorCodeRow& r) -> json {
                    return {{"status", r.status}, {"count", n(r.count)}};
                },
                [](const Lv2TextCountReservedRow& r) -> json {
                    return {{"url", s(r.text)}, {"count", n(r.count)}};
                },
                "urls");
            totals = {{"count", n(ReportErrors_Totals())}};
            break;
        }
        case 59: {
            rows = read_two_level<Lv2TextCountReservedRow, Lv2ScriptErrorDetailRow>(
                ReportScriptErrors_InitResults() != 0, ReportScriptErrors_NextUrl,
                ReportScriptErrors_NextQueryCodeHits,
                [](const Lv2TextCountReservedRow& r) -> json {
                    return {{"url", s(r.text)}, {"hits", n(r.count)}};
                },
                [](const Lv2ScriptErrorDetailRow& r) -> json {
                    return {{"query", s(r.query)}, {"status", r.status}, {"count", n(r.count)}};
                },
                "details");
            totals = {{"hits", n(ReportScriptErrors_Totals())}};
            break;
        }
        case 60:
            break;  // a fixed page of the analyser: nothing counted
        default: {  // top content 4 to 15 (9 above)
            rows = read_rows<Lv2TopContentRow>(
                Report_TopContent_InitResults(index) != 0,
                [index](Lv2TopContentRow* r, int32_t* more) {
                    Report_TopContent_NextResult(r, index, more);
                },
                top_content_row);
            Lv2TopContentRow t{};
            Report_TopContent_Totals(&t, index);
            totals = {{"hits", n(t.hits)}, {"visits", n(t.visits)}, {"bytes", n(t.bytes)}};
            break;
        }
    }
    json report = {{"index", index}, {"id", kLv2ReportIds[index]}};
    // Fixed tables fill their rows directly; lists count every row they read.
    report["row_count"] = g_counted != 0 ? g_counted : rows.size();
    if (rows.size() > g_keep)
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(g_keep), rows.end());
    report["totals"] = std::move(totals);
    report["rows"] = std::move(rows);
    return report;
}

}  // namespace

void enable_all_reports() {
    for (int32_t i = 0; i < 61; ++i) Reports_InitReport(i, i, 1);
}

json read_all_reports(std::size_t keep_rows) {
    g_keep = keep_rows == 0 ? SIZE_MAX : keep_rows;
    json reports = json::array();
    // A report that cannot be read whole (no memory) is named with the reason; the others are
    // still read and printed.
    for (int i = 0; i < 61; ++i) {
        try {
            reports.push_back(read_report(i));
        } catch (const std::exception& e) {
            reports.push_back({{"index", i},
                               {"id", kLv2ReportIds[i]},
                               {"row_count", 0},
                               {"error", platform::bytes_to_text(e.what())},
                               {"totals", json::object()},
                               {"rows", json::array()}});
        }
    }
    return reports;
}

void print_reports_text(const json& reports, std::size_t top_rows) {
    auto text = [](const json& j) {
        return j.dump(-1, ' ', false, json::error_handler_t::replace);
    };
    for (const json& r : reports) {
        std::printf("\n[%d] %s: %zu rows\n", r["index"].get<int>(),
                    r["id"].get<std::string>().c_str(), r["row_count"].get<std::size_t>());
        if (r.contains("error"))
            std::printf("  not read: %s\n", r["error"].get<std::string>().c_str());
        if (!r["totals"].empty()) std::printf("  totals: %s\n", text(r["totals"]).c_str());
        std::size_t shown = 0;
        for (const json& row : r["rows"]) {
            if (shown++ >= top_rows) break;
            std::printf("  %s\n", text(row).c_str());
        }
    }
}

}  // namespace lv2drive
