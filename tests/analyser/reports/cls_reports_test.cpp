// The report table, the report factory and the report list with its tree.
#include "analyser/reports/cls_reports.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "analyser/common/xml_utils.h"
#include "analyser/reports/cls_report_base.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/reports/report_categories.h"
#include "analyser/reports/report_table.h"
#include "lv2dll.h"

namespace {

// A row carries two numbers that must not be mixed up: position counts from 1 in list order, while
// index is the report's slot in the engine and counts from 0.
TEST(ReportTable, AgreesWithTheEngineAndTheTemplateLibrary) {
    const auto& rows = ReportTable::Rows();
    std::set<int> indexes;
    int csv = 0;
    int charts = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ReportRow& row = rows[i];
        EXPECT_EQ(row.position, static_cast<int>(i) + 1) << row.id;
        // These two are ASSERTs because the index is used to read the engine's array of ids just
        // below.
        ASSERT_GE(row.index, 0);
        ASSERT_LT(row.index, LV2_REPORT_COUNT);
        // The engine names its report slots; the table must give each id its slot.
        EXPECT_EQ(row.id, kLv2ReportIds[row.index]) << row.position;
        indexes.insert(row.index);
        csv += row.csv_stylesheet ? 1 : 0;
        charts += row.chart_template ? 1 : 0;
        EXPECT_EQ(row.has_options, row.id == "TopDirectories" || row.id == "PathAnalysis");
    }
    // The set drops duplicates, so 61 different values prove that no two reports share an engine
    // slot.
    EXPECT_EQ(indexes.size(), 61u);
    // The stylesheet and template columns may be null: 3 of the 61 reports have no CSV form and 16
    // have no chart.
    EXPECT_EQ(csv, 58);
    EXPECT_EQ(charts, 45);
}

// The list must follow the table row by row, since callers address reports by position.
TEST(ClsReports, NewListHoldsTheTableInOrderAllSelected) {
    const ClsReports reports;
    ASSERT_EQ(reports.Count(), 61);
    EXPECT_EQ(reports.SelectedCount(), 61);
    // The count is asked for twice to show that counting does not alter the list or add up from
    // call to call.
    EXPECT_EQ(reports.SelectedCount(), 61);
    int position = 1;
    for (const auto& report : reports) {
        // List positions count from 1 and the table's vector from 0, hence the subtraction.
        const ReportRow& row = ReportTable::Rows()[static_cast<std::size_t>(position - 1)];
        EXPECT_EQ(report->Id(), row.id);
        EXPECT_EQ(report->Title(), row.title);
        EXPECT_EQ(report->Index(), row.index);
        EXPECT_TRUE(report->SelectedDefault());
        ++position;
    }
    EXPECT_EQ(reports.Item(1)->Id(), "SummaryData");
    EXPECT_EQ(reports.Item(61)->Id(), "ErrorCodes");
    EXPECT_EQ(reports.Item(14)->Id(), "TopOtherFiles");
    // Position 14 has engine slot 5, an example of the two numberings differing.
    EXPECT_EQ(reports.Item(14)->Index(), 5);
    EXPECT_EQ(reports.Item(14)->Title(), "Top Other Files");
    EXPECT_TRUE(reports.Item("TopDirectories")->HasOptions());
    EXPECT_FALSE(reports.Item("TopUrls")->HasOptions());
}

// The factory matches an id letter by letter and does not trim blanks. Lookup in the list ignores
// case. Both answer an unknown id with null, so callers have to check.
TEST(ClsReports, FactoryIsExactAboutNamesTheListIsNot) {
    EXPECT_EQ(EngineBinding::NewReport("topurls"), nullptr);
    EXPECT_EQ(EngineBinding::NewReport(""), nullptr);
    EXPECT_EQ(EngineBinding::NewReport("TopUrls "), nullptr);
    const auto made = EngineBinding::NewReport("TopUrls");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->Selected());
    // Both objects are alive during the comparison, so different addresses really mean different
    // objects.
    EXPECT_NE(EngineBinding::NewReport("TopUrls").get(), made.get()) << "a fresh object per call";

    ClsReports reports;
    ASSERT_NE(reports.Item("topurls"), nullptr);
    EXPECT_EQ(reports.Item("topurls")->Id(), "TopUrls");
    EXPECT_NE(reports.Item("ErrorCodes"), nullptr);
    EXPECT_EQ(reports.Item("NoSuchReport"), nullptr);
    // Valid positions run from 1 to Count, so 0 and 62 lie just outside on either side.
    EXPECT_EQ(reports.Item(0), nullptr);
    EXPECT_EQ(reports.Item(62), nullptr);

    // Null covers two refusals, an unknown id and a report already present; neither changes the
    // list.
    EXPECT_EQ(reports.AddByReportId("NoSuchReport"), nullptr);
    EXPECT_EQ(reports.AddByReportId("TopUrls"), nullptr) << "already in the list";
    EXPECT_EQ(reports.Count(), 61);
    // Removal works by id in either case or by position. Later reports move up, so position 1 now
    // holds another report. A report added again goes to the end and not to its old place, and
    // Init brings back the full table.
    reports.Remove("TOPURLS");
    reports.Remove(1);
    EXPECT_EQ(reports.Count(), 59);
    EXPECT_EQ(reports.Item(1)->Id(), "TotalsByDayOfWeek");
    ASSERT_NE(reports.AddByReportId("TopUrls"), nullptr);
    EXPECT_EQ(reports.Item(reports.Count())->Id(), "TopUrls");
    reports.Init();
    EXPECT_EQ(reports.Count(), 61);
}

TEST(ClsReports, TreeHasSevenGroupsAndNoErrorCodes) {
    ClsReports reports;
    reports.Item("Errors")->SetSelected(false);
    const std::vector<ReportTreeNode> nodes = reports.TreeNodes();
    // 61 reports less the hidden ErrorCodes, plus 7 group nodes, make 67.
    ASSERT_EQ(nodes.size(), 67u);
    EXPECT_EQ(nodes[0].text, "Summary reports");
    EXPECT_TRUE(nodes[0].IsGroup());
    // A report's node carries its id in the tag. A group has no report behind it, so its tag is
    // empty.
    EXPECT_TRUE(nodes[0].tag.empty());
    std::vector<std::string> groups;
    for (const ReportTreeNode& node : nodes) {
        EXPECT_NE(node.key, "n60");
        EXPECT_NE(node.tag, "ErrorCodes");
        if (node.IsGroup()) {
            groups.push_back(node.text);
            // A group stays checked even when a report has been deselected, as Errors was above.
            EXPECT_TRUE(node.checked);
        }
        if (node.tag == "TopUrls") {
            EXPECT_EQ(node.key, "n4");
            EXPECT_EQ(node.text, "Top URLs");
        }
        if (node.tag == "Errors") {
            EXPECT_FALSE(node.checked);
        }
    }
    EXPECT_EQ(groups, (std::vector<std::string>{
                          "Summary reports", "Content reports", "Visit reports", "Referrer reports",
                          "Bandwidth reports", "Platform reports", "Error reports"}));
    // Only Errors was deselected, so 61 - 1 = 60. ErrorCodes is not in the tree but still counts
    // as selected.
    EXPECT_EQ(reports.SelectedCount(), 60) << "the hidden report keeps its mark";
}

TEST(ReportCategories, ComeFromTheTable) {
    EXPECT_EQ(ReportCategories::AllReportIds().front(), "SummaryData");
    // The vector counts from 0, so index 13 is list position 14. Categories count from 1, so 7 is
    // the last group of the tree.
    EXPECT_EQ(ReportCategories::AllReportIds()[13], "TopOtherFiles");
    EXPECT_EQ(ReportCategories::ReportCategory("TopOtherFiles"), 2);
    EXPECT_EQ(ReportCategories::ReportCategoryName(7), "Error reports");
}

// The report keeps a pointer to the run and not a copy, so the run has to outlive it. Here the run
// is declared first and is therefore destroyed last.
TEST(ClsReportBase, KeepsTheRunAndTheXmlPath) {
    const auto doc = XMLUtils::ParseXml(
        "<RunSettings RunId='42'><FirstDate>2006-07-01</FirstDate><LastDate>2006-07-31</LastDate>"
        "<AfterDate>2006-08-01</AfterDate><CreateDate>2006-08-01</CreateDate>"
        "<RunRootFolderWithSlash>/srv/reports/42/</RunRootFolderWithSlash></RunSettings>");
    ClsRunSettings run;
    ASSERT_TRUE(run.XmlToObject(xmlDocGetRootElement(doc.get())));
    ClsReportBase report(*ReportTable::FindExact("TopImages"));
    EXPECT_EQ(report.RunSettings(), nullptr);
    EXPECT_EQ(report.XmlFilePath(), "");
    report.SetOptionsStr("depth=3");
    EXPECT_EQ(report.OptionsStr(), "depth=3");
    report.SetSelected(false);
    // Init selects the report again after it was deselected.
    report.Init();
    EXPECT_TRUE(report.Selected());
    report.InitRun(run);
    EXPECT_EQ(report.RunSettings(), &run);
    // The path is the run's root folder, which already ends in a slash, then XML/, the report id
    // and .xml. Until InitRun is called there is no run and the path is empty.
    EXPECT_EQ(report.XmlFilePath(), "/srv/reports/42/XML/TopImages.xml");
}

}  // namespace
