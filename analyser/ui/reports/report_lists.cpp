/*
 * Fills the report tree and the format list with check boxes and reads the marks back into the
 * run's objects. Each item carries an id as item data, and reading back looks the report or format
 * up by that id instead of by position; an id that matches nothing is skipped. Marks changed on
 * screen stay in the widget until the matching GetCheckboxes function is called.
 */
#include "analyser/ui/reports/report_lists.h"

#include <QListWidget>
#include <QTreeWidget>

#include "analyser/reports/cls_report_formats.h"
#include "analyser/reports/cls_reports.h"

namespace ReportLists {

namespace {

Qt::CheckState Mark(bool checked) {
    return checked ? Qt::Checked : Qt::Unchecked;
}

// Walks the tree from the item downwards. A group has an empty tag and is passed over itself, but
// its children are still visited.
void CheckTree(ClsReports& reports, const QTreeWidgetItem* item) {
    const QString tag = item->data(0, kTagRole).toString();
    if (!tag.isEmpty())
        if (IReport* report = reports.Item(tag.toStdString()))
            report->SetSelected(item->checkState(0) == Qt::Checked);
    for (int i = 0; i < item->childCount(); ++i) CheckTree(reports, item->child(i));
}

}  // namespace

void TreeView_Fill(const ClsReports& reports, QTreeWidget* tree) {
    tree->clear();
    // The group last seen is the parent of the reports that follow, so the order of TreeNodes
    // matters: G1, a, b, G2, c puts a and b under G1 and c under G2.
    QTreeWidgetItem* group = nullptr;
    for (const ReportTreeNode& node : reports.TreeNodes()) {
        auto* item = node.IsGroup() ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(group);
        item->setText(0, QString::fromStdString(node.text));
        item->setData(0, kKeyRole, QString::fromStdString(node.key));
        item->setData(0, kTagRole, QString::fromStdString(node.tag));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Mark(node.checked));
        if (node.IsGroup()) {
            group = item;
            item->setExpanded(true);
        }
    }
    if (tree->topLevelItemCount() > 0) tree->setCurrentItem(tree->topLevelItem(0));
}

void TreeView_GetCheckboxes(ClsReports& reports, const QTreeWidget* tree) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) CheckTree(reports, tree->topLevelItem(i));
}

void ListBox_Fill(const ClsReportFormats& formats, QListWidget* list) {
    for (const ClsReportFormat& format : formats) {
        auto* item = new QListWidgetItem(QString::fromStdString(format.Title()), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Mark(format.Selected));
        item->setData(Qt::UserRole, format.Id());
    }
    if (list->count() > 0) list->setCurrentRow(0);
}

void ListBox_GetCheckboxes(ClsReportFormats& formats, const QListWidget* list) {
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        if (ClsReportFormat* format = formats.ItemById(item->data(Qt::UserRole).toInt()))
            format->Selected = item->checkState() == Qt::Checked;
    }
}

}  // namespace ReportLists
