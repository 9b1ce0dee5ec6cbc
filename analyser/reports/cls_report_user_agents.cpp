/*
 * Writes four reports on user agents, all counted in visits: two lists of user-agent texts, the
 * categories and the browser brands. Each WriteResults starts its engine list, lets WriteListRows
 * pull the rows one by one, and then asks the engine for the total. The two text lists share a
 * class and differ in the pair of engine calls held in kTextKinds. Charts are made later from the
 * written XML, so the names of attributes and elements written here are also what the chart code
 * looks for.
 */
#include "analyser/reports/cls_report_user_agents.h"

#include <array>
#include <string>

namespace {

// init and next of one row must belong to the same engine list, since next continues what init
// started. The total is not part of the kind because both reports use the same one.
const std::array<ClsReportUserAgentTexts::Kind, 2> kTextKinds = {{
    {.id = "UserAgentDetail",
     .init = &IEngine::ReportUserAgentDetail_InitResults,
     .next = &IEngine::ReportUserAgentDetail_NextResult},
    {.id = "UnrecognizedUserAgents",
     .init = &IEngine::ReportUnrecognizedUserAgents_InitResults,
     .next = &IEngine::ReportUnrecognizedUserAgents_NextResult},
}};

}  // namespace

// ---- User Agent Detail, Unrecognized User Agents ------------------------------------------------

ClsReportUserAgentTexts::ClsReportUserAgentTexts(const ReportRow& row)
    : ClsReportUserAgentTexts(row, KindFor(kTextKinds, row.id)) {}

// The description is the same for both kinds, so it stands here and not in the table. kind_ refers
// into kTextKinds, which lives as long as the program.
ClsReportUserAgentTexts::ClsReportUserAgentTexts(const ReportRow& row, const Kind& kind)
    : ClsReportFrame(row, "This report shows the most seen user agents during the days analyzed."),
      kind_(kind) {}

// Both engine calls go through the kind's member pointers; the init call is evaluated as an
// argument and so comes before the first next.
std::vector<TotalsItem> ClsReportUserAgentTexts::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const std::int64_t rows = WriteListRows(
        results, (engine.*kind_.init)() != 0, [&] { return (engine.*kind_.next)(); },
        [](const UserAgentRow& row) { return row.visits; },
        [](XmlStreamWriter& out, const UserAgentRow& row, std::int64_t /*index*/) {
            out.CurrencyAttribute("Visits", row.visits);
            // Category and Brand belong to the UserAgent element, not to the row, and must be
            // written before its text, while the start tag is still open.
            out.StartElement("UserAgent");
            out.Attribute("Category", std::int64_t{row.category});
            out.Attribute("Brand", std::int64_t{row.brand});
            out.CData(row.text);
            out.EndElement();
        });
    // This total covers more than the rows of Unrecognized User Agents: with 100 visits in all and
    // 3 of them unrecognised, the rows add up to 3 and the total still says 100.
    return ListTotals(rows, {{"Visits", CurrencyText(engine.ReportsUserAgents_TotalVisits())}});
}

// ---- User Agent Categories ----------------------------------------------------------------------

ClsReportUserAgentCategories::ClsReportUserAgentCategories(const ReportRow& row)
    : ClsReportFrame(row,
                     "This report shows the categories of most seen user agents during the "
                     "days analyzed.") {}

// The same engine total as in the two text reports closes this list, so the three can be compared.
std::vector<TotalsItem> ClsReportUserAgentCategories::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const std::int64_t rows = WriteListRows(
        results, engine.ReportUserAgentCategories_InitResults() != 0,
        [&] { return engine.ReportUserAgentCategories_NextResult(); },
        [](const UserAgentCategoryRow& row) { return row.visits; },
        [](XmlStreamWriter& out, const UserAgentCategoryRow& row, std::int64_t /*index*/) {
            out.Attribute("Category", std::int64_t{row.category});
            out.CurrencyAttribute("Visits", row.visits);
            // Both names are written because the chart reads Plural back from the row; renaming
            // that element would leave the chart without labels.
            out.TextElement("Singular", row.singular);
            out.TextElement("Plural", row.plural);
        });
    return ListTotals(rows, {{"Visits", CurrencyText(engine.ReportsUserAgents_TotalVisits())}});
}

// Works on a row that WriteResults has written. Visits that do not read count as 0, so the
// category keeps its place and label in the chart.
ClsReportFrame::ChartPointValue ClsReportUserAgentCategories::ChartPoint(xmlNode* result) const {
    return {.value = AttributeNumber(result, "Visits").value_or(0),
            .label = XMLUtils::GetNodeText(result, "Plural")};
}

// ---- Browsers By Brand --------------------------------------------------------------------------

ClsReportBrowsersByBrand::ClsReportBrowsersByBrand(const ReportRow& row)
    : ClsReportFrame(row,
                     "This report shows the brand of browsers most seen during the days "
                     "analyzed.") {}

// Brands have a total of their own, ReportBrowsersByBrand_Totals, which is not the user-agent
// total of the other reports here.
std::vector<TotalsItem> ClsReportBrowsersByBrand::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const std::int64_t rows = WriteListRows(
        results, engine.ReportBrowsersByBrand_InitResults() != 0,
        [&] { return engine.ReportBrowsersByBrand_NextResult(); },
        [](const BrowserBrandRow& row) { return row.visits; },
        [](XmlStreamWriter& out, const BrowserBrandRow& row, std::int64_t /*index*/) {
            out.Attribute("Brand", std::int64_t{row.brand});
            out.CurrencyAttribute("Visits", row.visits);
            // The name is the row's own text, not a child element, so it comes after both
            // attributes.
            out.Text(row.name);
        });
    return ListTotals(rows, {{"Visits", CurrencyText(engine.ReportBrowsersByBrand_Totals())}});
}
