/*
 * Writes the entry and the exit report with one body of code. The row's id picks a Kind whose
 * three member pointers name the engine calls; WriteResults runs them in the order init, next
 * until the rows end, then totals.
 */
#include "analyser/reports/cls_report_entry_exit_pages.h"

#include <array>
#include <string>

namespace {

constexpr int kEntryExitSplitWidth = 50;

// For ExitPages the same code calls ReportExitPages_InitResults, and marks_saved_from_url stays
// false. Each entry needs all three pointers, as they are called without a null test.
const std::array<ClsReportEntryExitPages::Kind, 2> kPageKinds = {{
    {.id = "EntryPages",
     .description = "This report shows which pages were requested most first for the days "
                    "analyzed.",
     .init = &IEngine::ReportEntryPages_InitResults,
     .next = &IEngine::ReportEntryPages_NextResult,
     .totals = &IEngine::ReportEntryPages_Totals,
     .marks_saved_from_url = true},
    {.id = "ExitPages",
     .description = "This report shows which pages were requested most last for the days "
                    "analyzed.",
     .init = &IEngine::ReportExitPages_InitResults,
     .next = &IEngine::ReportExitPages_NextResult,
     .totals = &IEngine::ReportExitPages_Totals},
}};

}  // namespace

ClsReportEntryExitPages::ClsReportEntryExitPages(const ReportRow& row)
    : ClsReportEntryExitPages(row, KindFor(kPageKinds, row.id)) {}

ClsReportEntryExitPages::ClsReportEntryExitPages(const ReportRow& row, const Kind& kind)
    : ClsReportFrame(row, std::string(kind.description)), kind_(kind) {}

std::vector<TotalsItem> ClsReportEntryExitPages::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    // The parentheses around engine.*kind_.init are required: a call binds tighter than the .*
    // operator.
    const std::int64_t rows = WriteListRows(
        results, (engine.*kind_.init)() != 0, [&] { return (engine.*kind_.next)(); },
        [](const EntryExitRow& row) { return row.visits; },
        [](XmlStreamWriter& out, const EntryExitRow& row, std::int64_t /*n*/) {
            out.CurrencyAttribute("Visits", row.visits);
            out.WrappedUrlElement("Uri2", row.url, kEntryExitSplitWidth);
        });
    const EntryExitRow totals = (engine.*kind_.totals)();
    return ListTotals(rows, {{"Visits", CurrencyText(totals.visits)}});
}
