/*
 * Finds the property sheet for a data-source node and runs it on a clone of that node. Two
 * registries, both keyed by the address of a sheet form, hold the sheet factories and the protocol
 * pages of group sheets; MakeDsSheet asks them before it turns to the built-in sheets.
 * EditDsProperties makes the clone, collects the arguments, runs the sheet and, after OK, hands
 * the clone to the target or to the facade.
 */
#include "transfer/client/dsprop/ui/ds_ops.h"

#include <QDialog>

#include <map>

#include "facade/kt_tvx.h"
#include "facade/kt_view_ds.h"
#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/dsprop/ui/ds_proto_sheet.h"
#include "transfer/client/dsprop/ui/ds_sheets.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace tarvex {

namespace {

// A function-local static is built at first use, so registration works however early it is called.
// The key is the form's address: an equal copy of a form would not be found.
std::map<const DsSheetForm*, DsSheetFactory>& Sheets() {
    static std::map<const DsSheetForm*, DsSheetFactory> sheets;
    return sheets;
}

std::map<const DsSheetForm*, DsGroupPagesFactory>& GroupPages() {
    static std::map<const DsSheetForm*, DsGroupPagesFactory> pages;
    return pages;
}

// The services record's runner (a copy: a runner may install another record).
DsSheetRunner Runner() {
    return ClientServices::Current().ds_sheet_runner;
}

KT_Tvx* FacadeOr(KT_Tvx* tvx) {
    return tvx ? tvx : CTarvexApp::Get().facade;
}

}  // namespace

void RegisterDsSheet(const DsSheetForm& sheet, DsSheetFactory factory) {
    if (factory) {
        Sheets()[&sheet] = std::move(factory);
    } else {
        Sheets().erase(&sheet);
    }
}

void RegisterDsGroupPages(const DsSheetForm& group_sheet, DsGroupPagesFactory factory) {
    if (factory) {
        GroupPages()[&group_sheet] = std::move(factory);
    } else {
        GroupPages().erase(&group_sheet);
    }
}

void RegisterDsProtoSheets(bool on) {
    for (const DsProtoSheet& row : DsProtoSheets()) {
        // Rows without the server capability are skipped in both directions, because MakeDsSheet
        // builds their sheets itself.
        if (!KT_Protocols::can(row.type, KT_PROTO_CAP_SERVER)) continue;
        RegisterDsSheet(*row.source, on ? DsSheetFactory(row.make_source) : nullptr);
        if (row.group != nullptr && row.add_protocol_pages != nullptr) {
            RegisterDsGroupPages(*row.group,
                                 on ? DsGroupPagesFactory(row.add_protocol_pages) : nullptr);
        }
    }
}

std::unique_ptr<CDsProp> MakeDsSheet(const DsSheetArgs& args) {
    const DsSheetForm* sheet = DsSheetOf(args.clone);
    if (sheet == nullptr) return nullptr;
    // A registered factory wins over everything built in, group sheets included.
    if (const auto found = Sheets().find(sheet); found != Sheets().end())
        return found->second(args);
    bool group = false;
    const DsProtoSheet* row = DsProtoSheetOfNode(args.clone, &group);
    if (row == nullptr) return nullptr;
    if (group) {
        const auto pages = GroupPages().find(sheet);
        // Without registered protocol pages the group sheet gets an empty factory and is still
        // built.
        return std::make_unique<CDsPropGrp>(
            *row, args, pages != GroupPages().end() ? pages->second : DsGroupPagesFactory());
    }
    // A server's sheet is registered; the local computer's is built in.
    if (KT_Protocols::can(row->type, KT_PROTO_CAP_SERVER)) return nullptr;
    return row->make_source(args);
}

bool EditDsProperties(KT_DsTreeNode* node, KT_DsTreeNode* target, QWidget* parent, bool sheet_flag,
                      KT_Tvx* tvx) {
    if (node == nullptr) return false;
    tvx = FacadeOr(tvx);
    if (tvx == nullptr) return false;
    KT_DsTree& tree = tvx->tree();
    // With a target, the sheet starts from the target's values, while the read-only and in-use
    // states below still come from the node.
    const std::unique_ptr<KT_DsTreeNode> clone = tree.clone(target ? target : node, false);
    if (clone == nullptr) return false;

    const DsSheetArgs args{
        .parent = parent,
        .clone = clone.get(),
        .tree_node = node,
        .tree = &tree,
        .editable = tree.rdonly(node->id(), KT_DS_RDONLY_NO) == KT_DS_RDONLY_NO,
        .in_use = tvx->ds_in_use(node->id()),
        .sheet_flag = sheet_flag,
    };
    std::unique_ptr<CDsProp> sheet = MakeDsSheet(args);
    if (sheet == nullptr) return false;
    const DsSheetRunner runner = Runner();
    const int answer = runner ? runner(*sheet) : sheet->DoModal();
    // The sheet and its pages hold plain pointers into the clone, so they go first. Their end also
    // stores the last page and clears the application's open-sheet pointer before the clone is
    // applied.
    sheet.reset();
    if (answer != QDialog::Accepted) return true;
    if (target != nullptr) return target->assign(clone.get());
    return tvx->update_ds(node, clone.get(), 0, nullptr);
}

}  // namespace tarvex
