#include "transfer/client/dsprop/ui/ds_sheets.h"

#include "facade/kt_view_ds.h"
#include "transfer/client/dsprop/ui/ds_prop_layout.h"
#include "transfer/client/dsprop/ui/ds_prop_main.h"
#include "transfer/client/dsprop/ui/ds_prop_pages.h"
#include "transfer/client/dsprop/ui/ds_prop_proxy.h"
#include "transfer/client/dsprop/ui/ds_proto_sheet.h"

namespace tarvex {

namespace {

QString KeyOf(DsSheetKind kind) {
    return QString::fromUtf8(PageKeyOf(kind));
}
QString TopicOf(DsSheetKind kind) {
    return QString::fromUtf8(HelpTopicOf(kind));
}

}  // namespace

// ---- sheets ------------------------------------------------------------------------------------

CDsPropOwned::~CDsPropOwned() = default;

CDsPropStd::CDsPropStd(const DsSheetArgs& args)
    : CDsPropOwned(args.clone, KeyOf(DsSheetKind::Std), args.parent) {
    SetHelpTopic(TopicOf(DsSheetKind::Std));
    KT_DsTreeNode* node = args.clone;
    // Local data sources belong to no group: no page has a supplying group.
    Add<CDsPropMain>(CDsPropMain::Kind::Local, args.editable, node, nullptr, args.tree);
    Add<CDsPropLayout>(node, nullptr, args.tree);
    Add<CDsPropStdMain>(node, args.tree);
    Add<CDsPropTransRules>(node, nullptr, args.tree);
    Add<CDsPropTransConvName>(node, nullptr, args.tree);
    Add<CDsPropAMode>(true, node, nullptr, args.tree);
}

CDsPropGrp::CDsPropGrp(DsSheetKind kind, const DsSheetArgs& args)
    : CDsPropOwned(args.clone, KeyOf(kind), args.parent) {
    SetHelpTopic(TopicOf(kind));
    KT_DsTreeNode* node = args.clone;
    const KT_DsTreeNode* original = args.tree_node;
    Add<CDsPropMain>(CDsPropMain::Kind::Group, args.editable, node, original, args.tree);
    Add<CDsPropLayout>(node, original, args.tree);
    Add<CDsPropConn>(node, original, args.tree);
    Add<CDsPropTrans>(node, original, args.tree);
    Add<CDsPropTransRules>(node, original, args.tree);
    Add<CDsPropTransConvName>(node, original, args.tree);
    Add<CDsPropAMode>(false, node, original, args.tree);
    AddDsGroupPages(kind, *this, args);
    if (const DsGroupSheetRow* row = DsGroupSheetOf(kind)) {
        if (row->add_pages) row->add_pages(*this, args);
        Add<CDsPropProxy>(row->proxy(), node, original, args.tree);
    }
}

std::unique_ptr<CDsProp> MakeBuiltInDsSheet(DsSheetKind kind, const DsSheetArgs& args) {
    if (kind == DsSheetKind::Std) return std::make_unique<CDsPropStd>(args);
    if (DsGroupSheetOf(kind) != nullptr) return std::make_unique<CDsPropGrp>(kind, args);
    return nullptr;
}

}  // namespace tarvex
