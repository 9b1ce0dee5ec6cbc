#include "transfer/client/dsprop/ui/ds_sheets.h"

#include "transfer/client/dsprop/ui/ds_prop_main.h"

namespace tarvex {

namespace {

QString KeyOf(DsSheetKind kind) {
    return QString::fromUtf8(PageKeyOf(kind));
}

}  // namespace

CDsPropStd::CDsPropStd(const DsSheetArgs& args)
    : CDsProp(args.clone, KeyOf(DsSheetKind::Std), args.parent),
      main_(std::make_unique<CDsPropMain>(CDsPropMain::Kind::Local, args.editable, args.clone,
                                          args.tree_node, args.tree)) {
    SetHelpTopic(QString::fromUtf8(HelpTopicOf(DsSheetKind::Std)));
    AddPage(main_.get());
}

CDsPropStd::~CDsPropStd() = default;

std::unique_ptr<CDsProp> MakeBuiltInDsSheet(DsSheetKind kind, const DsSheetArgs& args) {
    switch (kind) {
        case DsSheetKind::Std:
            return std::make_unique<CDsPropStd>(args);
        default:
            return nullptr;
    }
}

}  // namespace tarvex
