/*
 * Writes the referrer reports by pulling rows one at a time from the run's engine and streaming
 * them as XML, then returning the totals that go with them. Two of the reports share one class and
 * differ only in a table entry of engine calls. The third sets the row without a referrer aside
 * while it streams, and corrects its totals with that row afterwards. In both methods the engine
 * is initialised first, then read row by row, then asked for its totals.
 */
#include "analyser/reports/cls_report_referrers.h"

#include <array>
#include <string>

namespace {

constexpr int kReferrerSplitWidth = 75;
constexpr int kParasiteSplitWidth = 50;

// The report's id picks the entry, and the member pointers in it pick the engine calls.
// OriginatingReferrers leaves writes_hits at false, so neither its rows nor its totals carry Hits.
const std::array<ClsReportReferrers::Kind, 2> kReferrerKinds = {{
    {.id = "Referrers",
     .description = "This report shows the referring pages for all hits requested on the days "
                    "analyzed.",
     .init = &IEngine::ReportReferrers_InitResults,
     .next = &IEngine::ReportReferrers_NextResult,
     .totals = &IEngine::ReportReferrers_Totals,
     .writes_hits = true},
    {.id = "OriginatingReferrers",
     .description = "This report shows the referring pages for all hits requested on the days "
                    "analyzed.",
     .init = &IEngine::ReportOriginatingReferrers_InitResults,
     .next = &IEngine::ReportOriginatingReferrers_NextResult,
     .totals = &IEngine::ReportOriginatingReferrers_Totals},
}};

}  // namespace

ClsReportReferrers::ClsReportReferrers(const ReportRow& row)
    : ClsReportReferrers(row, KindFor(kReferrerKinds, row.id)) {}

// kind_ is a reference, so kind has to outlive the report; the entries of kReferrerKinds do, being
// constants of static lifetime.
ClsReportReferrers::ClsReportReferrers(const ReportRow& row, const Kind& kind)
    : ClsReportFrame(row, std::string(kind.description)), kind_(kind) {}

std::vector<TotalsItem> ClsReportReferrers::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    // The init call is an argument here, so it has run before WriteListRows can ask for a first
    // row.
    const std::int64_t rows = WriteListRows(
        results, (engine.*kind_.init)() != 0, [&] { return (engine.*kind_.next)(); },
        [](const ReferrerRow& row) { return row.count1; },
        [this](XmlStreamWriter& out, const ReferrerRow& row, std::int64_t /*index*/) {
            out.CurrencyAttribute("Visits", row.count1);
            if (kind_.writes_hits) out.CurrencyAttribute("Hits", row.count2);
            out.WrappedUrlElement("Uri2", row.referrer, kReferrerSplitWidth);
        });
    const ReferrerRow totals = (engine.*kind_.totals)();
    std::vector<TotalsItem> items = {{"Visits", CurrencyText(totals.count1)}};
    if (kind_.writes_hits) items.push_back({"Hits", CurrencyText(totals.count2)});
    return ListTotals(rows, std::move(items));
}

ClsReportParasitePages::ClsReportParasitePages(const ReportRow& row)
    : ClsReportFrame(row,
                     "This report shows referring pages other than the first request in a "
                     "visit for the days analyzed.") {}

std::vector<TotalsItem> ClsReportParasitePages::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    ParasiteRow no_referrer;
    // The row of the hits without a referrer is taken aside, never listed.
    const auto next = [&]() -> std::optional<ParasiteRow> {
        while (auto row = engine.ReportParasitePages_NextResult()) {
            // Only a "-" row with hits is set aside; a "-" row with zero hits is handed on like
            // the others.
            if (row->hits <= 0 || row->referrer != "-") return row;
            no_referrer = std::move(*row);
        }
        return std::nullopt;
    };
    const std::int64_t rows = WriteListRows(
        results, engine.ReportParasitePages_InitResults() != 0, next,
        [](const ParasiteRow& row) { return row.hits; },
        [](XmlStreamWriter& out, const ParasiteRow& row, std::int64_t /*index*/) {
            out.CurrencyAttribute("Hits", row.hits);
            out.CurrencyAttribute("Bytes", row.bytes);
            out.WrappedUrlElement("Uri2", row.referrer, kParasiteSplitWidth);
        });
    const ParasiteRow totals = engine.ReportParasitePages_Totals();
    // no_referrer is filled while the rows stream, so this has to follow WriteListRows. With
    // engine totals of 100 hits and 40 of them without a referrer, Hits becomes 60 and
    // WithNoReferrer/Hits 40.
    return ListTotals(rows, {{"Hits", CurrencyText(totals.hits - no_referrer.hits)},
                             {"Bytes", CurrencyText(totals.bytes - no_referrer.bytes)},
                             {.name = "WithNoReferrer",
                              .text = {},
                              .children = {{"Hits", CurrencyText(no_referrer.hits)},
                                           {"Bytes", CurrencyText(no_referrer.bytes)}}}});
}
