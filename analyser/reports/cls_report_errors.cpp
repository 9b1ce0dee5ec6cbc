#include "analyser/reports/cls_report_errors.h"

#include <string>

#include "analyser/common/i_engine.h"
#include "analyser/reports/cls_report_format.h"

namespace {

constexpr int kBadUrlSplitWidth = 50;
constexpr int kErrorUrlSplitWidth = 60;
constexpr int kScriptSplitWidth = 40;
constexpr int kBadReferrerSplitWidth = 70;

Currency TextCount(const TextCountRow& row) {
    return row.count;
}

std::vector<TotalsItem> HitsTotal(Currency hits) {
    return {{"Hits", CurrencyText(hits)}};
}

}  // namespace

// ---- Bad URLs -----------------------------------------------------------------------------------

ClsReportBadUrls::ClsReportBadUrls(const ReportRow& row)
    : ClsReportFrame(row,
                     "This report shows the requested URLs that were not found and the pages "
                     "that referred to them for the days analyzed.") {}

std::vector<TotalsItem> ClsReportBadUrls::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const std::int64_t rows = WriteListRows(
        results, engine.ReportBadUrls_InitResults() != 0,
        [&] { return engine.ReportBadUrls_NextUrl(); }, TextCount,
        [&](XmlStreamWriter& out, const TextCountRow& url, std::int64_t /*index*/) {
            out.CurrencyAttribute("Hits", url.count);
            out.WrappedUrlElement("Uri2", url.text, kBadUrlSplitWidth);
            const auto referrers =
                ReadRows([&] { return engine.ReportBadUrls_NextReferrer(); }, TextCount);
            out.StartElement("Referrers");
            out.Attribute("Count", static_cast<std::int64_t>(referrers.size()));
            WriteEach(out, "Referrer", referrers,
                      [](XmlStreamWriter& inner, const TextCountRow& referrer) {
                          inner.CurrencyAttribute("Hits", referrer.count);
                          inner.WrappedUrlElement("Uri2", referrer.text, kBadUrlSplitWidth);
                      });
            out.EndElement();
        });
    return ListTotals(rows, HitsTotal(engine.ReportBadUrls_Totals().count));
}

// ---- Errors -------------------------------------------------------------------------------------

ClsReportErrors::ClsReportErrors(const ReportRow& row)
    : ClsReportFrame(row,
                     "This report shows the status codes of the failed requests and the URLs "
                     "that received them for the days analyzed.") {}

std::vector<TotalsItem> ClsReportErrors::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const std::int64_t rows = WriteListRows(
        results, engine.ReportErrors_InitResults() != 0,
        [&] { return engine.ReportErrors_NextCode(); },
        [](const ErrorCodeRow& row) { return row.count; },
        [&](XmlStreamWriter& out, const ErrorCodeRow& code, std::int64_t /*index*/) {
            out.Attribute("Code", std::int64_t{code.status});
            out.CurrencyAttribute("Hits", code.count);
            (void)WriteRows(
                out, "URL", [&] { return engine.ReportErrors_NextUrl(); }, TextCount,
                [](XmlStreamWriter& inner, const TextCountRow& url, std::int64_t) {
                    inner.CurrencyAttribute("Hits", url.count);
                    inner.WrappedUrlElement("Uri2", url.text, kErrorUrlSplitWidth);
                },
                false);
        });
    return ListTotals(rows, HitsTotal(engine.ReportErrors_Totals()));
}

// ---- Script Errors ------------------------------------------------------------------------------

ClsReportScriptErrors::ClsReportScriptErrors(const ReportRow& row)
    : ClsReportFrame(row,
                     "This report shows the scripts that failed with a server error, with "
                     "their queries and status codes, for the days analyzed.") {}

std::vector<TotalsItem> ClsReportScriptErrors::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const std::int64_t rows = WriteListRows(
        results, engine.ReportScriptErrors_InitResults() != 0,
        [&] { return engine.ReportScriptErrors_NextUrl(); }, TextCount,
        [&](XmlStreamWriter& out, const TextCountRow& url, std::int64_t /*index*/) {
            out.CurrencyAttribute("Hits", url.count);
            out.WrappedUrlElement("Uri2", url.text, kScriptSplitWidth);
            const auto details =
                ReadRows([&] { return engine.ReportScriptErrors_NextQueryCodeHits(); },
                         [](const ScriptErrorDetailRow& row) { return row.count; });
            out.StartElement("Details");
            out.Attribute("Count", static_cast<std::int64_t>(details.size()));
            WriteEach(out, "Detail", details,
                      [](XmlStreamWriter& inner, const ScriptErrorDetailRow& detail) {
                          inner.CurrencyAttribute("Hits", detail.count);
                          inner.Attribute("Code", std::int64_t{detail.status});
                          inner.WrappedUrlElement("Query", detail.query, kScriptSplitWidth);
                      });
            out.EndElement();
        });
    return ListTotals(rows, HitsTotal(engine.ReportScriptErrors_Totals()));
}

// ---- Bad Referrers from Search Engines ----------------------------------------------------------

ClsReportBadReferrersFromSearchEngines::ClsReportBadReferrersFromSearchEngines(const ReportRow& row)
    : ClsReportFrame(row,
                     "This report shows the referring pages for all hits requested on the "
                     "days analyzed.") {}

std::vector<TotalsItem> ClsReportBadReferrersFromSearchEngines::WriteResults(
    XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const std::int64_t rows = WriteListRows(
        results, engine.ReportBadReferrers_InitResults() != 0,
        [&] { return engine.ReportBadReferrers_NextSearchEngine(); },
        [](const BadReferrerEngineRow& row) { return row.bad_referrer_hits; },
        [&](XmlStreamWriter& out, const BadReferrerEngineRow& search_engine, std::int64_t) {
            out.Attribute("Name", search_engine.name);
            out.Attribute("HomePageUrl", search_engine.home);
            out.CurrencyAttribute("Hits", search_engine.bad_referrer_hits);
            const auto referrers =
                ReadRows([&] { return engine.ReportBadReferrers_NextReferrer(); }, TextCount);
            out.Attribute("ReferrersCount", static_cast<std::int64_t>(referrers.size()));
            WriteEach(out, "Referrer", referrers,
                      [](XmlStreamWriter& inner, const TextCountRow& referrer) {
                          inner.CurrencyAttribute("Hits", referrer.count);
                          inner.WrappedUrlElement("Uri2", referrer.text, kBadReferrerSplitWidth);
                      });
        });
    return ListTotals(rows, HitsTotal(engine.ReportBadReferrers_Totals()));
}

// ---- Error Codes --------------------------------------------------------------------------------

ClsReportErrorCodes::ClsReportErrorCodes(const ReportRow& row)
    : ClsReportFrame(row, "This report provides a list of web client and server error codes.") {}

std::vector<TotalsItem> ClsReportErrorCodes::WriteResults(XmlStreamWriter& /*results*/) {
    return {};
}

DocumentShape ClsReportErrorCodes::Shape() const {
    return {.comment = "Generated by Logvane 2, do not edit by hand!", .header_only = true};
}

bool ClsReportErrorCodes::RendersFormat(const ClsReportFormat& format) const {
    return format.Id() != ClsReportFormat::kCsv;
}
