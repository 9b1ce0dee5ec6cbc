// ClsReports: the report objects of one run in their fixed order, keyed by Id (looked up without
// regard to letter case), and the report tree of the New Report Set view. A new list holds the 61
// reports of the report table, all selected. Every run has its own list, so report objects are
// never shared between runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/reports/i_report.h"

// One node of the report tree: a group (a report category) or a report under the group before it.
struct ReportTreeNode {
    std::string text;  // the category name, or the report's Title
    std::string key;   // "" for a group; "n" + the report's Index ("n4" for TopUrls)
    std::string tag;   // "" for a group; the report's Id
    bool checked = true;
    [[nodiscard]] bool IsGroup() const { return key.empty(); }
};

class ClsReports {
public:
    ClsReports();  // runs Init
    ClsReports(const ClsReports&) = delete;
    ClsReports& operator=(const ClsReports&) = delete;

    // A new list of the table's 61 reports in table order.
    void Init();
    // Appends the factory's object for id (exact case) and returns it; nullptr and no change for
    // an id the factory does not know or one the list holds already.
    IReport* AddByReportId(std::string_view id);
    // Appends a report object made elsewhere (a test's own report) and returns it; nullptr and no
    // change for nullptr or an Id the list holds already.
    IReport* Add(std::unique_ptr<IReport> report);
    // By Id, letter case ignored, or by position from 1; nullptr when there is none.
    [[nodiscard]] IReport* Item(std::string_view id) const;
    [[nodiscard]] IReport* Item(std::int32_t position) const;
    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    void Remove(std::string_view id);
    void Remove(std::int32_t position);
    // The number of selected reports, the hidden one included (the save and create passes use
    // one each for their progress totals).
    [[nodiscard]] std::int32_t SelectedCount() const;

    // The tree in display order: each category (in list order) followed by its reports, all but
    // the hidden report ErrorCodes. Groups start checked whatever their reports' marks; every
    // group is expanded and the first node is the tree's selected node.
    [[nodiscard]] std::vector<ReportTreeNode> TreeNodes() const;

    [[nodiscard]] auto begin() const { return items_.begin(); }
    [[nodiscard]] auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<IReport>> items_;
};
