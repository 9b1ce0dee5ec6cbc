/*
 * Writes the search reports from the run's engine. The flat lists stream one row per phrase,
 * engine or provider; the cross reports run one row loop inside another, so that an outer element
 * holds its inner rows. Constant tables hold the texts, element names and engine calls in which an
 * engine report differs from its provider twin, and the report's id selects the entry. Control
 * runs the same way throughout: initialise the engine's list, pull rows until it returns nothing,
 * then read the total hits.
 */
#include "analyser/reports/cls_report_search.h"

#include <array>
#include <string>

namespace {

// Shared by Search Phrases and both per-phrase reports, so an edit here changes the description of
// all three.
constexpr std::string_view kPhrasesDescription =
    "This report shows the most common phrases used at search engines to find your site during "
    "the days analyzed.";

// next and total_hits are plain functions taking the engine, not member pointers as init is,
// because the two reports' engine calls do not return the same row type. The lambdas capture
// nothing, which is what lets them convert to function pointers.
const std::array<ClsReportSearchSites::Kind, 2> kSiteKinds = {{
    {.id = "SearchEngines",
     .description = "This report shows the most common engines used at search engines to find "
                    "your site during the days analyzed.",
     .init = &IEngine::ReportSearchEngines_InitResults,
     .next = [](IEngine& engine) -> std::optional<SearchNamedRow> {
         auto row = engine.ReportSearchEngines_NextResult();
         if (!row) return std::nullopt;
         // Copies the engine row's fields into the row type providers use, so one WriteResults can
         // serve both reports. The strings are moved out, as the source row is not used again.
         return SearchNamedRow{
             .name = std::move(row->name), .home = std::move(row->home), .hits = row->hits};
     },
     .total_hits = [](IEngine& engine) { return engine.ReportSearchEngines_Totals().hits; }},
    {.id = "SearchProviders",
     .description = "This report shows the most common providers used at search providers to "
                    "find your site during the days analyzed.",
     .init = &IEngine::ReportSearchProviders_InitResults,
     .next = [](IEngine& engine) { return engine.ReportSearchProviders_NextResult(); },
     .total_hits = [](IEngine& engine) { return engine.ReportSearchProviders_Totals().hits; }},
}};

// inner_element and count_attribute become names in the XML, so changing one changes the document
// that its readers select from.
const std::array<ClsReportSitesPerPhrase::Kind, 2> kSitesPerPhraseKinds = {{
    {.id = "SearchEnginesPerPhrase",
     .description = kPhrasesDescription,
     .inner_element = "Engine",
     .count_attribute = "EnginesCount",
     .init = &IEngine::ReportSearchEnginesPerPhrase_InitResults,
     .next_phrase = &IEngine::ReportSearchEnginesPerPhrase_NextPhrase,
     .next_site = &IEngine::ReportSearchEnginesPerPhrase_NextEngine,
     .totals = &IEngine::ReportSearchEnginesPerPhrase_Totals},
    {.id = "SearchProvidersPerPhrase",
     .description = kPhrasesDescription,
     .inner_element = "Provider",
     .count_attribute = "ProvidersCount",
     .init = &IEngine::ReportSearchProvidersPerPhrase_InitResults,
     .next_phrase = &IEngine::ReportSearchProvidersPerPhrase_NextPhrase,
     .next_site = &IEngine::ReportSearchProvidersPerPhrase_NextProvider,
     .totals = &IEngine::ReportSearchProvidersPerPhrase_Totals},
}};

// The outer and inner calls are swapped against the table above: next_site drives the outer loop
// here and next_phrase the inner one.
const std::array<ClsReportPhrasesPerSite::Kind, 2> kPhrasesPerSiteKinds = {{
    {.id = "SearchPhrasesPerEngine",
     .description = "This report shows the most common engines used at search phrases to find "
                    "your site during the days analyzed.",
     .outer_element = "Engine",
     .init = &IEngine::ReportSearchPhrasesPerEngine_InitResults,
     .next_site = &IEngine::ReportSearchPhrasesPerEngine_NextEngine,
     .next_phrase = &IEngine::ReportSearchPhrasesPerEngine_NextPhrase,
     .totals = &IEngine::ReportSearchPhrasesPerEngine_Totals},
    {.id = "SearchPhrasesPerProvider",
     .description = "This report shows the most common providers used at search phrases to find "
                    "your site during the days analyzed.",
     .outer_element = "Provider",
     .init = &IEngine::ReportSearchPhrasesPerProvider_InitResults,
     .next_site = &IEngine::ReportSearchPhrasesPerProvider_NextProvider,
     .next_phrase = &IEngine::ReportSearchPhrasesPerProvider_NextPhrase,
     .totals = &IEngine::ReportSearchPhrasesPerProvider_Totals},
}};

// Name and HomePageUrl of an engine or provider, as the engine hands them over.
void WriteSite(XmlStreamWriter& out, const std::string& name, const std::string& home) {
    // Both are attributes, so a caller has to use this before it writes text or a child element
    // into the same element.
    out.Attribute("Name", name);
    out.Attribute("HomePageUrl", home);
}

}  // namespace

// ---- Search Phrases -----------------------------------------------------------------------------

ClsReportSearchPhrases::ClsReportSearchPhrases(const ReportRow& row)
    : ClsReportFrame(row, std::string(kPhrasesDescription)) {}

// The phrase list has no kind table, as only one report uses it; the engine calls are named
// directly.
std::vector<TotalsItem> ClsReportSearchPhrases::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const std::int64_t rows = WriteListRows(
        results, engine.ReportSearchPhrases_InitResults() != 0,
        [&] { return engine.ReportSearchPhrases_NextResult(); },
        [](const SearchPhraseRow& row) { return row.hits; },
        [](XmlStreamWriter& out, const SearchPhraseRow& row, std::int64_t /*index*/) {
            // The attribute has to come before the phrase: once text is written, the element's
            // start tag is closed and takes no more attributes.
            out.CurrencyAttribute("Hits", row.hits);
            out.CData(row.phrase);
        });
    return ListTotals(rows, {{"Hits", CurrencyText(engine.ReportSearchPhrases_Totals().hits)}});
}

// ---- Search Engines, Search Providers -----------------------------------------------------------

ClsReportSearchSites::ClsReportSearchSites(const ReportRow& row)
    : ClsReportSearchSites(row, KindFor(kSiteKinds, row.id)) {}

// Keeps a reference to the table entry, not a copy, so kind must have static lifetime, as the
// entries of kSiteKinds do.
ClsReportSearchSites::ClsReportSearchSites(const ReportRow& row, const Kind& kind)
    : ClsReportFrame(row, std::string(kind.description)), kind_(kind) {}

std::vector<TotalsItem> ClsReportSearchSites::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    // init is called while the arguments are evaluated, so the engine's list is ready before
    // kind_.next is first used.
    const std::int64_t rows = WriteListRows(
        results, (engine.*kind_.init)() != 0, [&] { return kind_.next(engine); },
        [](const SearchNamedRow& row) { return row.hits; },
        [](XmlStreamWriter& out, const SearchNamedRow& row, std::int64_t /*index*/) {
            out.CurrencyAttribute("Hits", row.hits);
            WriteSite(out, row.name, row.home);
        });
    // The total is the engine's own figure, not a sum of the rows written above.
    return ListTotals(rows, {{"Hits", CurrencyText(kind_.total_hits(engine))}});
}

// Reads back what WriteResults wrote: Hits as the value and Name as the label. Renaming either
// attribute there means renaming it here too. A Hits that is missing or does not read plots as 0.
ClsReportFrame::ChartPointValue ClsReportSearchSites::ChartPoint(xmlNode* result) const {
    return {.value = AttributeNumber(result, "Hits").value_or(0),
            .label = XMLUtils::GetAttribute(result, "Name", false)};
}

// ---- Engines or providers per phrase ------------------------------------------------------------

ClsReportSitesPerPhrase::ClsReportSitesPerPhrase(const ReportRow& row)
    : ClsReportSitesPerPhrase(row, KindFor(kSitesPerPhraseKinds, row.id)) {}

ClsReportSitesPerPhrase::ClsReportSitesPerPhrase(const ReportRow& row, const Kind& kind)
    : ClsReportFrame(row, std::string(kind.description)), kind_(kind) {}

// Streams phrases in the outer loop and, within each phrase's element, the engines or providers it
// was searched at. A phrase with 5 hits from two engines, 3 and 2, gives a Phrase element with
// Hits 5 and EnginesCount 2 that holds two Engine elements with Hits 3 and 2.
std::vector<TotalsItem> ClsReportSitesPerPhrase::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    // Generic, because the outer and inner rows are different types that both have a hits member.
    const auto hits = [](const auto& row) { return row.hits; };
    std::int64_t rows = 0;
    // When init returns 0 no row is asked for and rows stays 0, but the totals are still read and
    // returned.
    if ((engine.*kind_.init)() != 0)
        rows = WriteRows(
            results, "Phrase", [&] { return (engine.*kind_.next_phrase)(); }, hits,
            [&](XmlStreamWriter& out, const SearchPhraseOuterRow& phrase, std::int64_t) {
                out.CurrencyAttribute("Hits", phrase.hits);
                // The count comes from the engine with the phrase, since it has to be written
                // before the inner rows have been read.
                out.Attribute(kind_.count_attribute, std::int64_t{phrase.count});
                // The order is fixed: attributes first, then the phrase as the element's text,
                // then the inner elements.
                out.CData(phrase.phrase);
                (void)WriteRows(
                    out, kind_.inner_element, [&] { return (engine.*kind_.next_site)(); }, hits,
                    [](XmlStreamWriter& inner, const SearchNamedRow& site, std::int64_t) {
                        // next_site takes no phrase argument: the engine's current position ties
                        // the sites to the phrase last returned. The inner loop therefore has to
                        // run inside this callback, before the next phrase is asked for.
                        inner.CurrencyAttribute("Hits", site.hits);
                        WriteSite(inner, site.name, site.home);
                    },
                    false);
            },
            true);
    return ListTotals(rows, {{"Hits", CurrencyText((engine.*kind_.totals)().hits)}});
}

// ---- Phrases per engine or provider -------------------------------------------------------------

ClsReportPhrasesPerSite::ClsReportPhrasesPerSite(const ReportRow& row)
    : ClsReportPhrasesPerSite(row, KindFor(kPhrasesPerSiteKinds, row.id)) {}

ClsReportPhrasesPerSite::ClsReportPhrasesPerSite(const ReportRow& row, const Kind& kind)
    : ClsReportFrame(row, std::string(kind.description)), kind_(kind) {}

// The mirror image of the per-phrase report: the outer row is an engine or provider and the inner
// rows are its phrases. The inner loop again relies on the engine's current outer row, so it must
// finish before next_site is called again.
std::vector<TotalsItem> ClsReportPhrasesPerSite::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const auto hits = [](const auto& row) { return row.hits; };
    std::int64_t rows = 0;
    if ((engine.*kind_.init)() != 0)
        rows = WriteRows(
            results, kind_.outer_element, [&] { return (engine.*kind_.next_site)(); }, hits,
            [&](XmlStreamWriter& out, const SearchNamedOuterRow& site, std::int64_t) {
                // The outer element has no text of its own here, so its name goes in attributes,
                // all written before the first Phrase child opens.
                WriteSite(out, site.name, site.home);
                out.CurrencyAttribute("Hits", site.hits);
                // The braces convert the count to a 64-bit value and would refuse to compile if
                // that could lose digits.
                out.Attribute("PhrasesCount", std::int64_t{site.count});
                (void)WriteRows(
                    out, "Phrase", [&] { return (engine.*kind_.next_phrase)(); }, hits,
                    [](XmlStreamWriter& inner, const SearchPhraseRow& phrase, std::int64_t) {
                        inner.CurrencyAttribute("Hits", phrase.hits);
                        // The phrase is the text of the inner element here, where the per-phrase
                        // reports have it as the text of the outer one.
                        inner.CData(phrase.phrase);
                    },
                    false);
            },
            true);
    // Read once the nested loops are done; with no rows at all it still supplies the Hits total.
    return ListTotals(rows, {{"Hits", CurrencyText((engine.*kind_.totals)().hits)}});
}
