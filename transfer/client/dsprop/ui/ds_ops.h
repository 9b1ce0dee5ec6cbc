// The data-source operation of the application that the sheets serve: editing a node in the
// property sheet of its kind (the browse windows open data sources, the data-source window's
// actions file new ones). The sheets register by kind: the protocol sheets and the application
// options live in other folders and register theirs at start-up; the local and group sheets are
// built in.
#pragma once

#include <functional>
#include <memory>

#include "transfer/client/dsprop/ds_prop_rules.h"

class KT_DsTree;
class KT_DsTreeNode;
class KT_Tvx;
class QWidget;

namespace tarvex {

class CDsProp;

// What a sheet is built from.
struct DsSheetArgs {
    QWidget* parent = nullptr;
    // The clone the sheet edits (owned by the caller of the sheet).
    KT_DsTreeNode* clone = nullptr;
    // The original in the live tree (the supplying groups are found from it); null for none.
    const KT_DsTreeNode* tree_node = nullptr;
    const KT_DsTree* tree = nullptr;
    // The tree does not report the node as read-only.
    bool editable = true;
    // Requests use the data source.
    bool in_use = false;
    // Passed unchanged to the FTP, SFTP and HTTP sheets.
    bool sheet_flag = false;
};

using DsSheetFactory = std::function<std::unique_ptr<CDsProp>(const DsSheetArgs&)>;
// Replaces the sheet of a kind (null restores the built-in one, or none).
void RegisterDsSheet(DsSheetKind kind, DsSheetFactory factory);
// The sheet of the clone's kind; null when there is none.
[[nodiscard]] std::unique_ptr<CDsProp> MakeDsSheet(const DsSheetArgs& args);

// Adds the protocol pages of a group sheet (FTP, SFTP or HTTP group) after its shared pages and
// before its proxy page; registered by the protocol sheets' folder.
using DsGroupPagesFactory = std::function<void(CDsProp& sheet, const DsSheetArgs& args)>;
void RegisterDsGroupPages(DsSheetKind group_kind, DsGroupPagesFactory factory);
void AddDsGroupPages(DsSheetKind group_kind, CDsProp& sheet, const DsSheetArgs& args);

// How a sheet is run: DoModal by default; tests answer the sheet themselves through the services
// record (ClientServices::ds_sheet_runner).
using DsSheetRunner = std::function<int(CDsProp& sheet)>;

// Edits the node (or, when given, the detached copy `target` of it) in the sheet of its kind on
// a clone. OK on a tree node: the clone is applied with KT_Tvx::update_ds (false when that
// fails); OK with a target: the target takes over the clone and the tree is not touched. Cancel:
// true, nothing changes. False without a node, without a facade, or for a node without a sheet.
// `tvx` null: the application's facade.
bool EditDsProperties(KT_DsTreeNode* node, KT_DsTreeNode* target, QWidget* parent,
                      bool sheet_flag = false, KT_Tvx* tvx = nullptr);

}  // namespace tarvex
