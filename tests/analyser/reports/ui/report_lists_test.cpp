// The report tree and the format list of the New Report Set view.
#include "analyser/ui/reports/report_lists.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTreeWidget>

#include "analyser/reports/cls_report_formats.h"
#include "analyser/reports/cls_reports.h"
#include "tests/analyser/widgets/qt_app.h"

namespace {

// Fills the tree and the list from their collections, changes some check boxes and reads the state
// back into the collections. The recursive count takes an item together with all its descendants,
// so summing it over the top level gives groups plus reports: 7 + 60 = 67.
int CountNodes(const QTreeWidgetItem* item) {
    int count = 1;
    for (int i = 0; i < item->childCount(); ++i) count += CountNodes(item->child(i));
    return count;
}

TEST(ReportLists, TheTreeHoldsSevenGroupsAndSixtyReports) {
    qt_test::App();
    ClsReports reports;
    QTreeWidget tree;
    // The tree owns this item through its parent. Filling must clear it away, or there would be
    // eight top-level items.
    new QTreeWidgetItem(&tree, {QStringLiteral("left over")});
    ReportLists::TreeView_Fill(reports, &tree);
    ASSERT_EQ(tree.topLevelItemCount(), 7);
    int nodes = 0;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = tree.topLevelItem(i);
        nodes += CountNodes(group);
        EXPECT_TRUE(group->isExpanded());
        EXPECT_EQ(group->checkState(0), Qt::Checked);
        // An empty key marks a group; reports carry one, such as "n4".
        EXPECT_TRUE(group->data(0, ReportLists::kKeyRole).toString().isEmpty());
    }
    EXPECT_EQ(nodes, 67);
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Summary reports"));
    const QTreeWidgetItem* top_urls = tree.topLevelItem(1)->child(0);
    EXPECT_EQ(top_urls->text(0), QStringLiteral("Top URLs"));
    EXPECT_EQ(top_urls->data(0, ReportLists::kKeyRole).toString(), QStringLiteral("n4"));

    QTreeWidgetItem* errors = tree.topLevelItem(6)->child(2);
    ASSERT_EQ(errors->data(0, ReportLists::kTagRole).toString(), QStringLiteral("Errors"));
    errors->setCheckState(0, Qt::Unchecked);
    tree.topLevelItem(0)->setCheckState(0, Qt::Unchecked);  // a group: no report of its own
    ReportLists::TreeView_GetCheckboxes(reports, &tree);
    EXPECT_FALSE(reports.Item("Errors")->Selected());
    EXPECT_TRUE(reports.Item("ErrorCodes")->Selected());
    // The tree shows 60 reports and Errors is now off, yet 60 remain selected: the collection also
    // holds a selected report that the tree does not show.
    EXPECT_EQ(reports.SelectedCount(), 60);
}

TEST(ReportLists, TheFormatListAppendsAndReadsBack) {
    qt_test::App();
    ClsReportFormats formats;
    QListWidget list;
    list.addItem(QStringLiteral("already there"));
    ReportLists::ListBox_Fill(formats, &list);
    // Unlike the tree, the list keeps what it had: one old row plus three formats, so format 1
    // sits at row 1.
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(list.item(1)->text(), QStringLiteral("HTML (.htm)"));
    EXPECT_EQ(list.item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(list.item(3)->text(), QStringLiteral("Microsoft Excel (.csv)"));
    list.item(1)->setCheckState(Qt::Unchecked);
    list.item(3)->setCheckState(Qt::Checked);
    ReportLists::ListBox_GetCheckboxes(formats, &list);
    // Format 1 was switched off, 3 switched on, and 2 was off from the start. The number is framed
    // by spaces.
    EXPECT_EQ(formats.SelectionsText(), " 3 ");
}

}  // namespace
