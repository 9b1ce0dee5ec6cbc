#include "transfer/client/dsprop/ui/ds_ops.h"

#include <QDialog>

#include <map>

#include "facade/kt_tvx.h"
#include "facade/kt_view_ds.h"
#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/dsprop/ui/ds_sheets.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace tarvex {

namespace {

std::map<DsSheetKind, DsSheetFactory>& Sheets() {
    static std::map<DsSheetKind, DsSheetFactory> sheets;
    return sheets;
}

std::map<DsSheetKind, DsGroupPagesFactory>& GroupPages() {
    static std::map<DsSheetKind, DsGroupPagesFactory> pages;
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

void RegisterDsSheet(DsSheetKind kind, DsSheetFactory factory) {
    if (factory) {
        Sheets()[kind] = std::move(factory);
    } else {
        Sheets().erase(kind);
    }
}

std::unique_ptr<CDsProp> MakeDsSheet(const DsSheetArgs& args) {
    const DsSheetKind kind = SheetKindOf(args.clone);
    if (kind == DsSheetKind::None) return nullptr;
    if (const auto found = Sheets().find(kind); found != Sheets().end()) return found->second(args);
    return MakeBuiltInDsSheet(kind, args);
}

void RegisterDsGroupPages(DsSheetKind group_kind, DsGroupPagesFactory factory) {
    if (factory) {
        GroupPages()[group_kind] = std::move(factory);
    } else {
        GroupPages().erase(group_kind);
    }
}

void AddDsGroupPages(DsSheetKind group_kind, CDsProp& sheet, const DsSheetArgs& args) {
    if (const auto found = GroupPages().find(group_kind); found != GroupPages().end()) {
        found->second(sheet, args);
    }
}

bool EditDsProperties(KT_DsTreeNode* node, KT_DsTreeNode* target, QWidget* parent, bool sheet_flag,
                      KT_Tvx* tvx) {
    if (node == nullptr) return false;
    tvx = FacadeOr(tvx);
    if (tvx == nullptr) return false;
    KT_DsTree& tree = tvx->tree();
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
    sheet.reset();
    if (answer != QDialog::Accepted) return true;
    if (target != nullptr) return target->assign(clone.get());
    return tvx->update_ds(node, clone.get(), 0, nullptr);
}

}  // namespace tarvex
