// The data-source operation of the application that the sheets serve: editing a node in its
// sheet (the browse windows open data sources, the data-source window's actions file new ones).
// A node's sheet is its protocol's (ds_proto_sheet.h) or, for the root group, the application
// options. Sheets register by their form: the servers' data-source sheets and their groups'
// protocol pages at start-up (RegisterDsProtoSheets), the options by their folder; the local
// computer's sheet and the group sheets are built in.
#pragma once

#include <functional>
#include <memory>

#include "transfer/client/dsprop/ui/ds_prop.h"

class KT_DsTree;
class KT_DsTreeNode;
class KT_Tvx;
class QWidget;

namespace tarvex {

using DsSheetFactory = std::function<std::unique_ptr<CDsProp>(const DsSheetArgs&)>;
// Replaces the sheet of that form (null restores the built-in one, or none).
void RegisterDsSheet(const DsSheetForm& sheet, DsSheetFactory factory);
// The sheet of the clone; null when there is none.
[[nodiscard]] std::unique_ptr<CDsProp> MakeDsSheet(const DsSheetArgs& args);

// Adds the protocol pages of a protocol's group sheet (its form) after its shared pages and
// before its own and proxy pages.
using DsGroupPagesFactory = std::function<void(CDsProp& sheet, const DsSheetArgs& args)>;
void RegisterDsGroupPages(const DsSheetForm& group_sheet, DsGroupPagesFactory factory);

// Registers the data-source sheets of the servers' protocols and the protocol pages of their
// group sheets, from the protocols' rows; with false, takes them out of the registry again.
void RegisterDsProtoSheets(bool on = true);

// How a sheet is run: DoModal by default; tests answer the sheet themselves through the services
// record (ClientServices::ds_sheet_runner).
using DsSheetRunner = std::function<int(CDsProp& sheet)>;

// Edits the node (or, when given, the detached copy `target` of it) in its sheet on a clone. OK
// on a tree node: the clone is applied with KT_Tvx::update_ds (false when that fails); OK with a
// target: the target takes over the clone and the tree is not touched. Cancel: true, nothing
// changes. False without a node, without a facade, or for a node without a sheet. `tvx` null: the
// application's facade.
bool EditDsProperties(KT_DsTreeNode* node, KT_DsTreeNode* target, QWidget* parent,
                      bool sheet_flag = false, KT_Tvx* tvx = nullptr);

}  // namespace tarvex
