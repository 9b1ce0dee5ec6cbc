// The reports on the names of the visitors' hosts: the names themselves (Visitor DNS Names) and
// their top-level, primary and secondary domains. A visitor's name is what the engine's
// reverse-DNS cache holds for its address ("-" for an address known to have no name, the address
// itself for one the cache does not know); whoever owns an address chose its name, so every name
// is written as data only (escaped attribute text, looked up in a map, never run or queried).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "analyser/reports/cls_report_frame.h"

// Visitor DNS Names: one row per name with its visits and hits and the address the row was made
// with. No chart.
class ClsReportVisitorDnsNames : public ClsReportFrame {
public:
    explicit ClsReportVisitorDnsNames(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
};

// Top Level Domains, Primary Domains and Secondary Domains: one row per domain at the report's
// level. A top-level domain's row has the description of the program's "Domains.XML" as its
// text ("Unknown" without one; a file that cannot be read gives "Unknown" rows and one message).
// The chart labels a row by its domain, "-" as "Unknown".
class ClsReportDomains : public ClsReportFrame {
public:
    struct Kind {
        std::string_view id;
        std::string_view description;
        bool describes = false;  // the top-level domains: descriptions from Domains.XML
    };

    explicit ClsReportDomains(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
    [[nodiscard]] std::string_view ChartValueAttribute() const override { return "Visits"; }
    [[nodiscard]] ChartPointValue ChartPoint(xmlNode* result) const override;

private:
    ClsReportDomains(const ReportRow& row, const Kind& kind);

    const Kind& kind_;
};
