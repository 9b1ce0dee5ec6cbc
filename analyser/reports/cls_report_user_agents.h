// The user-agent reports: every user-agent text seen (User Agent Detail), those no user-agent
// rule recognised (Unrecognized User Agents), the visits per user-agent category and the browser
// visits per brand. User-agent texts come from the logs as they were sent and are written as
// CDATA, which reads back unchanged ("]]>" included).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/reports/cls_report_frame.h"

// User Agent Detail and Unrecognized User Agents: one row per text, with its category and brand;
// Totals/Visits is the engine's total of all visits with a user agent in both. No chart.
class ClsReportUserAgentTexts : public ClsReportFrame {
public:
    struct Kind {
        std::string_view id;
        std::int32_t (IEngine::*init)();
        std::optional<UserAgentRow> (IEngine::*next)();
    };

    explicit ClsReportUserAgentTexts(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }

private:
    ClsReportUserAgentTexts(const ReportRow& row, const Kind& kind);

    const Kind& kind_;
};

// User Agent Categories: one row per category with its singular and plural names; the chart
// shows the categories alone, labelled with their plural names.
class ClsReportUserAgentCategories : public ClsReportFrame {
public:
    explicit ClsReportUserAgentCategories(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
    [[nodiscard]] std::string_view ChartValueAttribute() const override { return "Visits"; }
    [[nodiscard]] ChartPointValue ChartPoint(xmlNode* result) const override;
    [[nodiscard]] bool ChartDropsBlankPoint() const override { return true; }
};

// Browsers By Brand: one row per browser brand, the brand's name as its text; the chart shows
// the brands alone.
class ClsReportBrowsersByBrand : public ClsReportFrame {
public:
    explicit ClsReportBrowsersByBrand(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
    [[nodiscard]] std::string_view ChartValueAttribute() const override { return "Visits"; }
    [[nodiscard]] bool ChartDropsBlankPoint() const override { return true; }
};
