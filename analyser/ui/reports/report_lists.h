// The report tree and the format list of the New Report Set view, filled from and read back into
// a run's ClsReports and ClsReportFormats. Tree nodes keep their key ("n4") and tag (the report's
// Id; empty for a group) as item data; list entries keep their format's Id.
#pragma once

#include <Qt>

class ClsReportFormats;
class ClsReports;
class QListWidget;
class QTreeWidget;

namespace ReportLists {

inline constexpr int kKeyRole = Qt::UserRole;
inline constexpr int kTagRole = Qt::UserRole + 1;

// Replaces the tree's nodes by the report tree (ClsReports::TreeNodes): check-box nodes, groups
// expanded, the first group current.
void TreeView_Fill(const ClsReports& reports, QTreeWidget* tree);
// Every report node's check mark into its report's Selected; groups and the hidden report keep
// their values.
void TreeView_GetCheckboxes(ClsReports& reports, const QTreeWidget* tree);
// Appends one check-box entry per format (Title, Selected, Id); the first entry becomes current.
void ListBox_Fill(const ClsReportFormats& formats, QListWidget* list);
// Every entry's check mark into the Selected of the format with the entry's Id.
void ListBox_GetCheckboxes(ClsReportFormats& formats, const QListWidget* list);

}  // namespace ReportLists
