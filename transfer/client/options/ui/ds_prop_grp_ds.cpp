/*
 * Assembles the options sheet from its pages and registers a factory for it. The pages are built
 * on the same clone, so they edit one copy of the settings, and the sheet owns them through its
 * members while AddPage receives plain pointers. RegisterOptionsSheet has to run before the sheet
 * can be opened by its registered kind.
 */
#include "transfer/client/options/ui/ds_prop_grp_ds.h"

#include "transfer/client/dsprop/ui/ds_prop_proxy.h"
#include "transfer/client/dsprop/ui/ds_proto_sheet.h"

#include "transfer/client/options/ui/grp_ds_main_pages.h"
#include "transfer/client/options/ui/grp_ds_req_pages.h"
#include "transfer/client/options/ui/grp_ds_ui_pages.h"

namespace tarvex {

CDsPropGrpDs::CDsPropGrpDs(const DsSheetArgs& args)
    : CDsProp(args.clone, kDsOptionsSheet, args.parent),
      main_(std::make_unique<CDsPropGrpDsMain>(args.clone)),
      bwt_(std::make_unique<CDsPropGrpDsBwt>(args.clone)),
      ui_(std::make_unique<CDsPropGrpDsUI>(args.clone)),
      ui_ctrl_(std::make_unique<CDsPropGrpDsUICtrl>(args.clone)),
      ui_browse_(std::make_unique<CDsPropGrpDsUIBrowse>(args.clone)),
      ui_edit_(std::make_unique<CDsPropGrpDsUIEdit>(args.clone)),
      req_main_(std::make_unique<CDsPropGrpDsReqMain>(args.clone)),
      req_res_(std::make_unique<CDsPropGrpDsReqRes>(args.clone)),
      req_par_(std::make_unique<CDsPropGrpDsReqPar>(args.clone)),
      req_adv_(std::make_unique<CDsPropGrpDsReqAdv>(args.clone)),
      security_(std::make_unique<CDsPropGrpDsSecurity>(args.clone)),
      own_cert_(std::make_unique<CDsPropGrpDsOwnCert>(args.clone)),
      proxy_(std::make_unique<CDsPropProxy>(RootProxyAccess(), args.clone, nullptr, args.tree)) {
    SetTreeWidth(180);
    // Pages are added in the order of this list, with Main ahead of the page named beneath it. A
    // new page needs both a member and an entry here, otherwise it is built but not added.
    for (CTreePropPage* page : std::initializer_list<CTreePropPage*>{
             main_.get(), bwt_.get(), ui_.get(), ui_ctrl_.get(), ui_browse_.get(), ui_edit_.get(),
             req_main_.get(), req_res_.get(), req_par_.get(), req_adv_.get(), security_.get(),
             own_cert_.get(), proxy_.get()}) {
        AddPage(page);
    }
}

// The pages are members: they go before the sheet's widget tree would delete them.
CDsPropGrpDs::~CDsPropGrpDs() = default;

void RegisterOptionsSheet() {
    // The factory captures nothing and builds a new sheet, with new pages, for each call.
    RegisterDsSheet(kDsOptionsSheet, [](const DsSheetArgs& args) -> std::unique_ptr<CDsProp> {
        return std::make_unique<CDsPropGrpDs>(args);
    });
}

}  // namespace tarvex
