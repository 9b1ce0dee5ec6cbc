// ClsReportTopContent: the top-content lists, one engine list each (Report_TopContent_* with the
// report's Index: 4 every URL, 4 + content type for one type, 15 the directories): per URL its
// hits (page views for Top Page Views), visits and bytes, most hits first, with a bar chart of the
// leading URLs. The reports differ only in a row of kTopContentKinds (cls_report_top_content.cpp):
// description, the name of the first count, the width at which URLs are wrapped for display,
// whether the first rows are kept for the summary report, and the options text.
#pragma once

#include <string_view>
#include <vector>

#include "analyser/common/engine_rows.h"
#include "analyser/reports/cls_report_frame.h"

class ClsReportTopContent : public ClsReportFrame {
public:
    struct Kind {
        std::string_view id;
        std::string_view description;
        std::string_view first_count = "Hits";  // "PageViews" for Top Page Views
        int split_width = 50;                   // XMLUtils::WrapUrl width of Uri2/Split
        bool keeps_top_pages = false;           // hands its first rows to the summary report
        std::string_view options_text = "";     // OptionsStr after Init (only stored)
    };

    // The row's kind; a report id without a kind is a programming error (std::logic_error).
    explicit ClsReportTopContent(const ReportRow& row);

    // Selected = SelectedDefault, and the kind's options text.
    void Init() override;
    // Top Page Views: its first rows are the summary's top pages.
    [[nodiscard]] bool FeedsSummary() const override { return kind_.keeps_top_pages; }

    // The attributes and Uri2 of one row after its Index, as every top-content document and the
    // summary report's top pages hold them.
    static void WriteRow(XmlStreamWriter& out, std::string_view first_count, Currency first,
                         Currency visits, Currency bytes, std::string_view raw,
                         std::string_view split);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
    [[nodiscard]] std::string_view ChartValueAttribute() const override {
        return kind_.first_count;
    }

private:
    ClsReportTopContent(const ReportRow& row, const Kind& kind);

    const Kind& kind_;
};
