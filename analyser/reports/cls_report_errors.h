// The error reports: the URLs answered 404 with the pages that referred to them (Bad URLs), the
// other failing status codes with their URLs (Errors), the scripts that failed with a server
// error with their queries and status codes (Script Errors), the search engines whose referrers
// led to failed requests (Bad Referrers from Search Engines), and the reference page of status
// codes (Error Codes). The first four read two-level lists: an inner list's rows are numbered
// from 1 again, rows without hits are left out at both levels, and the inner list of a row left
// out is never read. URLs, referrers and queries come from the logs and are written as CDATA.
// None draws a chart.
#pragma once

#include <vector>

#include "analyser/reports/cls_report_frame.h"

class ClsReportBadUrls : public ClsReportFrame {
public:
    explicit ClsReportBadUrls(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
};

class ClsReportErrors : public ClsReportFrame {
public:
    explicit ClsReportErrors(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
};

class ClsReportScriptErrors : public ClsReportFrame {
public:
    explicit ClsReportScriptErrors(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
};

class ClsReportBadReferrersFromSearchEngines : public ClsReportFrame {
public:
    explicit ClsReportBadReferrersFromSearchEngines(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
};

// Error Codes: the document holds the header alone (under a comment of its own) and its page,
// the whole of which is in its stylesheet, is rendered for HTML and Word whether or not the run
// found anything; never CSV. The report tree never offers it, so it stays selected.
class ClsReportErrorCodes : public ClsReportFrame {
public:
    explicit ClsReportErrorCodes(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] DocumentShape Shape() const override;
    [[nodiscard]] bool RendersFormat(const ClsReportFormat& format) const override;
    [[nodiscard]] bool RendersWithoutRows() const override { return true; }
};
