/*
 * Writes the visitors' host names and their domains at three levels, with visits and hits for
 * each. The domain reports share one class and one set of engine calls; the report's Index() picks
 * the level, and kDomainKinds gives the description and says whether domain names are looked up.
 * For the top level the names file is loaded before the first row is written, because the row
 * writer looks up each domain as it goes. The chart is built afterwards from the Domain and Visits
 * attributes of the written rows.
 */
#include "analyser/reports/cls_report_visitor_hosts.h"

#include <array>
#include <string>

#include "analyser/common/i_engine.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/reports/domain_names.h"

namespace {

// Only the top level sets describes; the other two keep the default false and never open the names
// file.
const std::array<ClsReportDomains::Kind, 3> kDomainKinds = {{
    {.id = "TopLevelDomains",
     .description = "This report shows the top-level domains of the visitors' host names during "
                    "the days analyzed.",
     .describes = true},
    {.id = "PrimaryDomains",
     .description = "This report shows the primary domains of the visitors' host names during "
                    "the days analyzed."},
    {.id = "SecondaryDomains",
     .description = "This report shows the secondary domains of the visitors' host names during "
                    "the days analyzed."},
}};

// Visits and hits of a row or of the totals, in this order.
std::vector<TotalsItem> HostTotals(const HostRow& totals) {
    return {{"Visits", CurrencyText(totals.visits)}, {"Hits", CurrencyText(totals.hits)}};
}

// The domain names file of the program's roaming folder (the run's); a file that cannot be read
// is told once (the report is saved once per run) and every row reads "Unknown".
DomainNames LoadDomainNames(const std::string& folder) {
    // The file name is appended without a separator, so the folder must end with one. An empty
    // folder gives an empty path, not a bare file name that would be looked for in the current
    // directory.
    const std::string path = folder.empty() ? std::string() : folder + "Domains.XML";
    DomainNames names = DomainNames::Load(path);
    if (!names.Loaded())
        (void)UiHooks::MessageBox(
            "The domain names file could not be read:\n\n\t" + path + "\n\n" + names.Error() +
                "\n\nThe Top Level Domains report shows \"Unknown\" for every domain.",
            MsgButtons::Ok, MsgIcon::Exclamation);
    // Returned even when loading failed, so the report goes on after the message and is written in
    // full.
    return names;
}

}  // namespace

// ---- Visitor DNS Names --------------------------------------------------------------------------

ClsReportVisitorDnsNames::ClsReportVisitorDnsNames(const ReportRow& row)
    : ClsReportFrame(row,
                     "This report shows the host names of the visitors' addresses during the "
                     "days analyzed.") {}

// Rows and totals are both HostRow, which is why HostTotals can serve this report and the domain
// reports alike. The address is written per row but has no place in the totals.
std::vector<TotalsItem> ClsReportVisitorDnsNames::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const std::int64_t rows = WriteListRows(
        results, engine.ReportVisitorDnsNames_InitResults() != 0,
        [&] { return engine.ReportVisitorDnsNames_NextResult(); },
        [](const HostRow& row) { return row.visits; },
        [](XmlStreamWriter& out, const HostRow& row, std::int64_t /*index*/) {
            out.CurrencyAttribute("Visits", row.visits);
            out.CurrencyAttribute("Hits", row.hits);
            out.Attribute("DnsName", row.name);
            out.Attribute("IpAddress", row.address);
        });
    return ListTotals(rows, HostTotals(engine.ReportVisitorDnsNames_Totals()));
}

// ---- Domains ------------------------------------------------------------------------------------

ClsReportDomains::ClsReportDomains(const ReportRow& row)
    : ClsReportDomains(row, KindFor(kDomainKinds, row.id)) {}

// kind_ refers to a row of kDomainKinds, which has static storage and so outlives the report.
ClsReportDomains::ClsReportDomains(const ReportRow& row, const Kind& kind)
    : ClsReportFrame(row, std::string(kind.description)), kind_(kind) {}

std::vector<TotalsItem> ClsReportDomains::WriteResults(XmlStreamWriter& results) {
    // A default DomainNames stands in for the lower levels: no file is read, and so no message can
    // appear for them.
    const DomainNames names =
        kind_.describes ? LoadDomainNames(SavedWith().render.roaming_folder) : DomainNames();
    IEngine& engine = SavedWith().engine;
    // Index() goes to the init call alone. Neither the next call nor the totals call names a
    // level, so both must follow this report's own init.
    const std::int64_t rows = WriteListRows(
        results, engine.ReportsDomains_InitResults(Index()) != 0,
        [&] { return engine.ReportsDomains_NextResult(); },
        [](const HostRow& row) { return row.visits; },
        [&](XmlStreamWriter& out, const HostRow& row, std::int64_t /*index*/) {
            out.CurrencyAttribute("Visits", row.visits);
            out.CurrencyAttribute("Hits", row.hits);
            // Written as the engine gives it, "-" included; the chart changes that name for its
            // label, not the document.
            out.Attribute("Domain", row.name);
            // The engine's description field, always empty below the top level.
            out.Text(kind_.describes ? names.Describe(row.name) : row.address);
        });
    return ListTotals(rows, HostTotals(engine.ReportsDomains_Totals()));
}

// A missing or unreadable Visits counts as 0, so the domain still gets its point.
ClsReportFrame::ChartPointValue ClsReportDomains::ChartPoint(xmlNode* result) const {
    std::string domain = XMLUtils::GetAttribute(result, "Domain", false);
    // Uses the constant of DomainNames, so the chart's word for a nameless host is the one that
    // class defines.
    if (domain == "-") domain = DomainNames::kUnknown;
    return {.value = AttributeNumber(result, "Visits").value_or(0), .label = std::move(domain)};
}
