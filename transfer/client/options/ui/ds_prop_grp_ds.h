// The application options: the property sheet of the data-source tree's root group. Its pages
// edit the root group's transfer options in the clone, the client's per-user values and a few
// settings of the running program (master password, program folders, log, remote control).
#pragma once

#include <memory>

#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/dsprop/ui/ds_prop.h"

namespace tarvex {

class CDsPropGrpDsMain;
class CDsPropGrpDsBwt;
class CDsPropGrpDsUI;
class CDsPropGrpDsUICtrl;
class CDsPropGrpDsUIBrowse;
class CDsPropGrpDsUIEdit;
class CDsPropGrpDsReqMain;
class CDsPropGrpDsReqRes;
class CDsPropGrpDsReqPar;
class CDsPropGrpDsReqAdv;
class CDsPropGrpDsSecurity;
class CDsPropGrpDsOwnCert;
class CDsPropProxy;

class CDsPropGrpDs : public CDsProp {
    Q_OBJECT

public:
    explicit CDsPropGrpDs(const DsSheetArgs& args);
    ~CDsPropGrpDs() override;

    [[nodiscard]] CDsPropGrpDsMain* main_page() const { return main_.get(); }

private:
    std::unique_ptr<CDsPropGrpDsMain> main_;
    std::unique_ptr<CDsPropGrpDsBwt> bwt_;
    std::unique_ptr<CDsPropGrpDsUI> ui_;
    std::unique_ptr<CDsPropGrpDsUICtrl> ui_ctrl_;
    std::unique_ptr<CDsPropGrpDsUIBrowse> ui_browse_;
    std::unique_ptr<CDsPropGrpDsUIEdit> ui_edit_;
    std::unique_ptr<CDsPropGrpDsReqMain> req_main_;
    std::unique_ptr<CDsPropGrpDsReqRes> req_res_;
    std::unique_ptr<CDsPropGrpDsReqPar> req_par_;
    std::unique_ptr<CDsPropGrpDsReqAdv> req_adv_;
    std::unique_ptr<CDsPropGrpDsSecurity> security_;
    std::unique_ptr<CDsPropGrpDsOwnCert> own_cert_;
    std::unique_ptr<CDsPropProxy> proxy_;
};

// Makes the options sheet the sheet of the root group (EditDsProperties opens it from then on).
void RegisterOptionsSheet();

}  // namespace tarvex
