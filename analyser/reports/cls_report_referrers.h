// The referrer reports, read from the engine's one referrer tally: the external pages that
// referred visits and hits (Referrers), those from which visits started (Originating Referrers)
// and the pages of other sites that embed the site's images, media and support files (Parasite
// Pages). A run's Referrers.xml is also read back by the spam-referrer import, which takes every
// Result's Hits and Uri2/Raw; so the Referrers rows keep Hits though the pages do not show it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/reports/cls_report_frame.h"

// Referrers and Originating Referrers: one row per referrer text with visits ("-" for none),
// rows without a visit left out; they differ only in a row of kReferrerKinds.
class ClsReportReferrers : public ClsReportFrame {
public:
    struct Kind {
        std::string_view id;
        std::string_view description;
        std::int32_t (IEngine::*init)();
        std::optional<ReferrerRow> (IEngine::*next)();
        ReferrerRow (IEngine::*totals)();
        bool writes_hits = false;  // the row's second count, Hits
    };

    explicit ClsReportReferrers(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
    [[nodiscard]] std::string_view ChartValueAttribute() const override { return "Visits"; }

private:
    ClsReportReferrers(const ReportRow& row, const Kind& kind);

    const Kind& kind_;
};

// Parasite Pages: one row per referrer with parasite hits and their bytes. The hits without a
// referrer ("-") are no parasite page: they are not listed but given apart, in
// Totals/WithNoReferrer, and taken out of Totals/Hits and Totals/Bytes. No chart: the template
// library has no template for it, and its pages show none.
class ClsReportParasitePages : public ClsReportFrame {
public:
    explicit ClsReportParasitePages(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
};
