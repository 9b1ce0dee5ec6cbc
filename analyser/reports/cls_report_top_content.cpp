/*
 * Writes the reports that list the most requested content of one sort, such as pages, images or
 * directories. One class serves them all: the report's id selects its texts and widths from a
 * constant table, and its index selects the engine's list. Rows stream straight into the results,
 * and the page-view report also copies its first rows into the run's shared summary, from which
 * the summary page repeats them.
 */
#include "analyser/reports/cls_report_top_content.h"

#include <array>
#include <string>

#include "analyser/common/i_engine.h"
#include "analyser/common/xml_utils.h"
#include "analyser/engine/engine_calls.h"
#include "analyser/reports/date_text.h"
#include "analyser/reports/summary_hand_over.h"

namespace {

// A field an entry leaves out takes the default given in Kind. The ids must match those of the
// report rows, since the constructor finds its entry by them.
constexpr std::array<ClsReportTopContent::Kind, 11> kTopContentKinds = {{
    {.id = "TopUrls",
     .description = "This report shows the most-requested pages for the days analyzed.",
     .split_width = 40},
    {.id = "TopPageViews",
     .description = "This report shows the most-requested pages for the days analyzed.",
     .first_count = "PageViews",
     .split_width = 40,
     .keeps_top_pages = true},
    {.id = "TopImages",
     .description = "This report shows the most-requested images for the days analyzed."},
    {.id = "TopDownloads",
     .description = "This report shows the most-requested downloads for the days analyzed."},
    {.id = "TopMediaFiles",
     .description = "This report shows the most-requested media files for the days analyzed."},
    {.id = "TopSupportFiles",
     .description = "This report shows the most-requested support files for the days analyzed."},
    {.id = "TopPrivateFiles",
     .description = "This report shows the most-requested private files for the days analyzed."},
    {.id = "TopWebServices",
     .description = "This report shows the most-requested web services for the days analyzed."},
    {.id = "TopOtherFiles",
     .description = "This report shows the most-requested other files for the days analyzed."},
    {.id = "TopAttacks",
     .description = "This report shows the most common attacks for the days analyzed.",
     .split_width = 25},
    // Its rows are the directory prefixes at the run's TopDirectoriesDepth, which the engine
    // applies.
    {.id = "TopDirectories",
     .description =
         "This report shows the most-requested top-level directories for the days analyzed.",
     .split_width = 25,
     .options_text = "1"},
}};

}  // namespace

ClsReportTopContent::ClsReportTopContent(const ReportRow& row)
    : ClsReportTopContent(row, KindFor(kTopContentKinds, row.id)) {}

// Init is called here and not left to the base constructor, which runs before kind_ is bound and
// cannot reach this class's Init.
ClsReportTopContent::ClsReportTopContent(const ReportRow& row, const Kind& kind)
    : ClsReportFrame(row, std::string(kind.description)), kind_(kind) {
    Init();
}

void ClsReportTopContent::Init() {
    // The base part runs first, so that the kind's own options text is set on top of it. Kinds
    // without such a text keep what the base leaves.
    ClsReportFrame::Init();
    if (!kind_.options_text.empty()) SetOptionsStr(kind_.options_text);
}

// Also called by the summary report for its top pages, so a change to these names or their order
// shows in both documents. The counts are attributes and must come before the URL, which is a
// child element.
void ClsReportTopContent::WriteRow(XmlStreamWriter& out, std::string_view first_count,
                                   Currency first, Currency visits, Currency bytes,
                                   std::string_view raw, std::string_view split) {
    out.CurrencyAttribute(first_count, first);
    out.CurrencyAttribute("Visits", visits);
    out.CurrencyAttribute("Bytes", bytes);
    out.UrlElement("Uri2", raw, split);
}

std::vector<TotalsItem> ClsReportTopContent::WriteResults(XmlStreamWriter& results) {
    // Index() tells the engine which of its content lists to open; Any, Next and Totals below all
    // work on that list.
    EngineCalls::ContentRows list(SavedWith().engine, Index());
    std::vector<SummaryTopPages::KeptTopPage> kept;
    const std::int64_t rows = WriteListRows(
        results, list.Any(), [&] { return list.Next(); },
        [](const TopContentRow& row) { return row.hits; },
        [&](XmlStreamWriter& out, const TopContentRow& row, std::int64_t n) {
            const std::string split = out.SplitUrl(row.url, kind_.split_width);
            WriteRow(out, kind_.first_count, row.hits, row.visits, row.bytes, row.url, split);
            // Keeps the leading rows in list order until the limit is reached. n is stored with
            // each, so the summary shows the same Index the row has here.
            if (kind_.keeps_top_pages && kept.size() < SummaryTopPages::kKeptTopPages)
                kept.push_back({.index = n,
                                .page_views = row.hits,
                                .visits = row.visits,
                                .bytes = row.bytes,
                                .url = row.url,
                                .split = split});
        });
    const TopContentRow totals = list.Totals();
    // Handed over even when no row was kept. kept is moved from and not used afterwards.
    if (kind_.keeps_top_pages) SavedWith().summary.KeepTopPages(std::move(kept));
    // The first total takes the same name as the rows' first attribute, for instance PageViews in
    // the page-view report.
    return ListTotals(rows, {{std::string(kind_.first_count), CurrencyText(totals.hits)},
                             {"Visits", CurrencyText(totals.visits)},
                             {"Bytes", CurrencyText(totals.bytes)}});
}
