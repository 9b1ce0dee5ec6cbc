// ClsReportEntryExitPages: the pages on which visits began (Entry Pages) and ended (Exit Pages),
// each with its number of visits, from the engine's entry or exit accumulator. The Entry Pages file
// begins with the site's "saved from url" comment. The two reports differ only in a row of
// kPageKinds (cls_report_entry_exit_pages.cpp).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/reports/cls_report_frame.h"

class ClsReportEntryExitPages : public ClsReportFrame {
public:
    struct Kind {
        std::string_view id;
        std::string_view description;
        std::int32_t (IEngine::*init)();
        std::optional<EntryExitRow> (IEngine::*next)();
        EntryExitRow (IEngine::*totals)();
        bool marks_saved_from_url = false;
    };

    explicit ClsReportEntryExitPages(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
    [[nodiscard]] bool MarksSavedFromUrl() const override { return kind_.marks_saved_from_url; }
    [[nodiscard]] std::string_view ChartValueAttribute() const override { return "Visits"; }

private:
    ClsReportEntryExitPages(const ReportRow& row, const Kind& kind);

    const Kind& kind_;
};
