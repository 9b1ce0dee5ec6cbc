/*
 * Fills and searches one run's list of reports. Init empties the list and passes each Id of the
 * report table to AddByReportId, which has the factory build the object and hands it to Add. The
 * list owns its reports, so a pointer from Add or Item is good only until that report is removed
 * or Init runs again. TreeNodes turns the same list into rows for display.
 */
#include "analyser/reports/cls_reports.h"

#include <algorithm>

#include "analyser/common/text_codec.h"
#include "analyser/reports/report_categories.h"
#include "analyser/reports/report_factory.h"
#include "analyser/reports/report_table.h"

ClsReports::ClsReports() {
    Init();
}

void ClsReports::Init() {
    items_.clear();
    for (const ReportRow& row : ReportTable::Rows()) (void)AddByReportId(row.id);
}

IReport* ClsReports::AddByReportId(std::string_view id) {
    if (Item(id) != nullptr) return nullptr;
    return Add(EngineBinding::NewReport(id));
}

IReport* ClsReports::Add(std::unique_ptr<IReport> report) {
    // An Id that differs from a held one only in letter case counts as a duplicate and is refused.
    if (!report || Item(report->Id()) != nullptr) return nullptr;
    items_.push_back(std::move(report));
    return items_.back().get();
}

IReport* ClsReports::Item(std::string_view id) const {
    const std::string wanted = TextCodec::AsciiLower(id);
    for (const auto& report : items_)
        if (TextCodec::AsciiLower(report->Id()) == wanted) return report.get();
    return nullptr;
}

IReport* ClsReports::Item(std::int32_t position) const {
    if (position < 1 || position > Count()) return nullptr;
    return items_[static_cast<std::size_t>(position - 1)].get();
}

void ClsReports::Remove(std::string_view id) {
    const std::string wanted = TextCodec::AsciiLower(id);
    std::erase_if(items_, [&](const std::unique_ptr<IReport>& report) {
        return TextCodec::AsciiLower(report->Id()) == wanted;
    });
}

void ClsReports::Remove(std::int32_t position) {
    if (position < 1 || position > Count()) return;
    items_.erase(items_.begin() + (position - 1));
}

std::int32_t ClsReports::SelectedCount() const {
    return static_cast<std::int32_t>(std::count_if(
        items_.begin(), items_.end(), [](const auto& report) { return report->Selected(); }));
}

std::vector<ReportTreeNode> ClsReports::TreeNodes() const {
    std::vector<ReportTreeNode> nodes;
    // A heading is added whenever the category changes, so reports of one category must stand
    // together in the list. Categories 1, 1, 2 give heading, report, report, heading, report.
    int current_category = 0;
    for (const auto& report : items_) {
        // Skipped before the category is looked at, so a hidden report cannot bring a heading of
        // its own.
        if (ReportCategories::IsHiddenReport(report->Id())) continue;
        const int category = ReportCategories::ReportCategory(*report);
        if (category != current_category) {
            nodes.push_back({.text = ReportTable::CategoryName(category),
                             .key = {},
                             .tag = {},
                             .checked = true});
            current_category = category;
        }
        nodes.push_back({.text = report->Title(),
                         .key = "n" + std::to_string(report->Index()),
                         .tag = report->Id(),
                         .checked = report->Selected()});
    }
    return nodes;
}
