#include "analyser/reports/cls_report_path_analysis.h"

#include "analyser/common/i_engine.h"
#include "analyser/common/xml_utils.h"

namespace {

constexpr int kPathSplitWidth = 60;

// The pages of the path just read, numbered from 1 in the order of the visit. A page the engine
// has no URL for is left out; the numbering goes on past it.
void WriteVisitPath(XmlStreamWriter& out, IEngine& engine, std::int32_t page_count) {
    out.StartElement("VisitPath");
    out.Attribute("VisitPagesCount", std::int64_t{page_count});
    for (std::int32_t page = 1; page <= page_count; ++page) {
        const std::optional<std::string> url = engine.ReportPathAnalysis_NextVisitPage();
        if (!url) continue;
        out.StartElement("VisitPage");
        out.Attribute("Index", std::int64_t{page});
        out.WrappedUrlElement("Uri2", *url, kPathSplitWidth);
        out.EndElement();
    }
    out.EndElement();
}

}  // namespace

ClsReportPathAnalysis::ClsReportPathAnalysis(const ReportRow& row)
    : ClsReportFrame(
          row, "This report shows the most common paths through your site for the days analyzed.") {
}

std::vector<TotalsItem> ClsReportPathAnalysis::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const std::int64_t rows = WriteListRows(
        results, engine.ReportPathAnalysis_InitResults() != 0,
        [&] { return engine.ReportPathAnalysis_NextResult(); },
        // A path of one page is no path: it counts only in the engine's total.
        [](const PathRow& row) { return row.page_count >= 2 ? row.visits : 0; },
        [&](XmlStreamWriter& out, const PathRow& row, std::int64_t /*n*/) {
            out.CurrencyAttribute("Visits", row.visits);
            WriteVisitPath(out, engine, row.page_count);
        });
    const PathRow totals = engine.ReportPathAnalysis_Totals();
    return ListTotals(rows, {{"Visits", CurrencyText(totals.visits)}});
}
