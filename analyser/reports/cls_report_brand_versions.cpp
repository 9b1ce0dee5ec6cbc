/*
 * Turns one engine list, picked by a kind number, into a report's rows and totals. The browser and
 * operating-system classes look up their Kind by the report row's id, while .NET CLR Support uses
 * a fixed number. WriteResults prepares the list with HasRows, lets WriteListRows pull rows
 * through the NextRowOf callback, and asks for the totals last. Neither the next-row call nor
 * ReportBrandVersions_Totals names a kind, so the engine must remember the prepared one: finish
 * one list before preparing another.
 */
#include "analyser/reports/cls_report_brand_versions.h"

#include <array>
#include <optional>
#include <string>

#include "analyser/common/i_engine.h"
#include "analyser/reports/cls_run_settings.h"

namespace {

constexpr std::int32_t kNetClrKind = 9;

// Reports keep a reference to their entry, so the table must outlive them. The id decides the
// list: FirefoxVersions reads engine kind 3, and its rows carry no Brand because writes_brand
// stays false.
const std::array<ClsReportBrowserVersions::Kind, 7> kVersionKinds = {{
    {.id = "AllBrowserVersions", .engine_kind = 8, .writes_brand = true},
    {.id = "InternetExplorerVersions", .engine_kind = 2},
    {.id = "FirefoxVersions", .engine_kind = 3},
    {.id = "MozillaVersions", .engine_kind = 4},
    {.id = "GeckoVersions", .engine_kind = 5},
    {.id = "KhtmlVersions", .engine_kind = 6},
    {.id = "OperaVersions", .engine_kind = 7},
}};

// name_attribute is used twice: WriteResults writes the name under it and ChartPoint takes the
// label from it. OperatingSystemsDetail thus reads kind 10, writes and labels by OperatingSystem,
// and keeps the blank point by default.
const std::array<ClsReportOperatingSystems::Kind, 2> kSystemKinds = {{
    {.id = "OperatingSystemFamilies",
     .description = "This report shows the operating-system families of the browsers seen "
                    "during the days analyzed.",
     .engine_kind = 11,
     .name_attribute = "Family",
     .drops_blank_point = true},
    {.id = "OperatingSystemsDetail",
     .description = "This report shows the operating systems of the browsers seen during the "
                    "days analyzed.",
     .engine_kind = 10,
     .name_attribute = "OperatingSystem"},
}};

// The rows of one kind of the family: prepared, then read until the engine has no more.
bool HasRows(IEngine& engine, std::int32_t engine_kind) {
    // More than a test: the call also selects the list that the next-row and totals calls work on,
    // so it has to come before both.
    return engine.ReportBrandVersions_InitResults(engine_kind) != 0;
}

// The next row of the kind HasRows prepared.
auto NextRowOf(IEngine& engine) {
    // Nothing is read until the callback is invoked, so it can be built in the same argument list
    // as HasRows whichever is evaluated first. It captures the engine by reference and must not
    // outlive it.
    return [&engine] { return engine.ReportBrandVersions_NextResult(); };
}

Currency RowVisits(const BrandVersionRow& row) {
    return row.visits;
}

}  // namespace

// ---- Browser versions ---------------------------------------------------------------------------

ClsReportBrowserVersions::ClsReportBrowserVersions(const ReportRow& row)
    : ClsReportBrowserVersions(row, KindFor(kVersionKinds, row.id)) {}

ClsReportBrowserVersions::ClsReportBrowserVersions(const ReportRow& row, const Kind& kind)
    : ClsReportFrame(row, "This report shows the most seen user agents during the days analyzed."),
      kind_(kind) {}

std::vector<TotalsItem> ClsReportBrowserVersions::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const std::int64_t rows = WriteListRows(
        results, HasRows(engine, kind_.engine_kind), NextRowOf(engine), RowVisits,
        [this](XmlStreamWriter& out, const BrandVersionRow& row, std::int64_t /*index*/) {
            // The list of all brands mixes them, so its rows need the number; a single-brand
            // report leaves it out.
            if (kind_.writes_brand) out.Attribute("Brand", std::int64_t{row.brand});
            out.CurrencyAttribute("Visits", row.visits);
            out.Text(row.text);
        });
    return ListTotals(rows, {{"Visits", CurrencyText(engine.ReportBrandVersions_Totals())}});
}

// ---- Operating systems --------------------------------------------------------------------------

ClsReportOperatingSystems::ClsReportOperatingSystems(const ReportRow& row)
    : ClsReportOperatingSystems(row, KindFor(kSystemKinds, row.id)) {}

ClsReportOperatingSystems::ClsReportOperatingSystems(const ReportRow& row, const Kind& kind)
    : ClsReportFrame(row, std::string(kind.description)), kind_(kind) {}

std::vector<TotalsItem> ClsReportOperatingSystems::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const std::int64_t rows = WriteListRows(
        results, HasRows(engine, kind_.engine_kind), NextRowOf(engine), RowVisits,
        [this](XmlStreamWriter& out, const BrandVersionRow& row, std::int64_t /*index*/) {
            out.CurrencyAttribute("BrowsersCount", row.visits);
            out.Attribute(kind_.name_attribute, row.text);
        });
    return ListTotals(rows, {{"BrowsersCount", CurrencyText(engine.ReportBrandVersions_Totals())}});
}

// Reads back the attributes that WriteResults wrote, so a renamed attribute must change in both.
// Where BrowsersCount gives no number, the point gets the value 0.
ClsReportFrame::ChartPointValue ClsReportOperatingSystems::ChartPoint(xmlNode* result) const {
    return {.value = AttributeNumber(result, "BrowsersCount").value_or(0),
            .label = XMLUtils::GetAttribute(result, kind_.name_attribute, false)};
}

// ---- .NET CLR Support ---------------------------------------------------------------------------

ClsReportNetClrSupport::ClsReportNetClrSupport(const ReportRow& row)
    : ClsReportFrame(row,
                     "This report shows the .NET CLR versions named by the browsers seen "
                     "during the days analyzed.") {}

std::vector<TotalsItem> ClsReportNetClrSupport::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const std::int64_t rows =
        WriteListRows(results, HasRows(engine, kNetClrKind), NextRowOf(engine), RowVisits,
                      [](XmlStreamWriter& out, const BrandVersionRow& row, std::int64_t /*index*/) {
                          out.CurrencyAttribute("BrowsersCount", row.visits);
                          out.Attribute("Brand", row.text);
                      });
    // This total belongs to the kind just read; the other two come from separate calls. With
    // NetClrAllBrands off, 100 browser visits of which 40 are Internet Explorer's give
    // BrowsersCount 40, AllBrandsCount 100 and MsieCount 40.
    const Currency examined = engine.ReportBrandVersions_Totals();
    const Currency all_brands = engine.ReportNetClrSupport_AllBrandsTotals();
    return ListTotals(rows, {{"BrowsersCount", CurrencyText(examined)},
                             {"AllBrandsCount", CurrencyText(all_brands)},
                             {"MsieCount", CurrencyText(engine.ReportNetClrSupport_MsieTotals())}});
}

DocumentShape ClsReportNetClrSupport::Shape() const {
    // The run's own option, so the document tells how its figures were counted even when the
    // option is changed afterwards.
    const bool all_brands = RunSettings() != nullptr && RunSettings()->RunOptions().NetClrAllBrands;
    // Without a run the null test short-circuits and AllBrands says False.
    return {.before_totals = {{.name = "Settings",
                               .text = {},
                               .children = {{"AllBrands", all_brands ? "True" : "False"}}}}};
}
