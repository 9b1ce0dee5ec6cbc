#include "transfer/client/dsprop/ui/ds_proto_sheet.h"

#include <memory>

#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"
#include "transfer/client/dsprop/ui/ds_prop_ftp.h"
#include "transfer/client/dsprop/ui/ds_prop_http.h"
#include "transfer/client/dsprop/ui/ds_prop_layout.h"
#include "transfer/client/dsprop/ui/ds_prop_main.h"
#include "transfer/client/dsprop/ui/ds_prop_pages.h"
#include "transfer/client/dsprop/ui/ds_prop_sftp.h"
#include "transfer/client/shell/ui/dlg_app_info.h"

namespace tarvex {

void AddProtoSheetPages(CDsProp& sheet, const DsSheetArgs& args,
                        std::initializer_list<CDsPropPage*> server_pages) {
    KT_DsTreeNode* node = args.clone;
    const KT_DsTreeNode* original = args.tree_node;
    sheet.AddPage(
        new CDsPropMain(CDsPropMain::Kind::Network, args.editable, node, original, args.tree));
    sheet.AddPage(new CDsPropLayout(node, original, args.tree));
    for (CDsPropPage* page : server_pages) sheet.AddPage(page);
    sheet.AddPage(new CDsPropConn(node, original, args.tree));
    sheet.AddPage(new CDsPropTrans(node, original, args.tree));
    sheet.AddPage(new CDsPropTransRules(node, original, args.tree));
    sheet.AddPage(new CDsPropTransConvName(node, original, args.tree));
    sheet.AddPage(new CDsPropAMode(false, node, original, args.tree));
}

void FinishProtoSheet(CDsProp& sheet, const DsSheetArgs& args, CDsPropPage* server) {
    if (args.sheet_flag) sheet.SetStartPage(server);
    // String 256: the data source is involved in requests, some properties stay as they are.
    if (!args.editable && args.in_use) CDlgAppInfo::ShowBox(256, args.parent);
}

namespace {

void AddFtpGroupPages(CDsProp& sheet, const DsSheetArgs& args) {
    sheet.AddPage(new CDsPropGrpFtpAPass(args.clone, args.tree_node, args.tree));
}

constexpr DsGroupSheetRow kGroupSheets[] = {
    {.kind = DsSheetKind::GrpFtp, .proxy = FtpProxyAccess, .add_pages = AddFtpGroupPages},
    {.kind = DsSheetKind::GrpHttp, .proxy = HttpProxyAccess},
    {.kind = DsSheetKind::GrpSftp, .proxy = SftpProxyAccess},
};

}  // namespace

const DsGroupSheetRow* DsGroupSheetOf(DsSheetKind kind) {
    for (const DsGroupSheetRow& row : kGroupSheets) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

void RegisterDsProtoSheets(bool on) {
    if (!on) {
        for (const DsSheetKind kind : {DsSheetKind::Ftp, DsSheetKind::Http, DsSheetKind::Sftp}) {
            RegisterDsSheet(kind, nullptr);
        }
        for (const DsSheetKind kind :
             {DsSheetKind::GrpFtp, DsSheetKind::GrpHttp, DsSheetKind::GrpSftp}) {
            RegisterDsGroupPages(kind, nullptr);
        }
        return;
    }
    RegisterDsSheet(DsSheetKind::Ftp, [](const DsSheetArgs& args) -> std::unique_ptr<CDsProp> {
        return std::make_unique<CDsPropFtp>(args);
    });
    RegisterDsSheet(DsSheetKind::Http, [](const DsSheetArgs& args) -> std::unique_ptr<CDsProp> {
        return std::make_unique<CDsPropHttp>(args);
    });
    RegisterDsSheet(DsSheetKind::Sftp, [](const DsSheetArgs& args) -> std::unique_ptr<CDsProp> {
        return std::make_unique<CDsPropSftp>(args);
    });
    RegisterDsGroupPages(DsSheetKind::GrpFtp, [](CDsProp& sheet, const DsSheetArgs& args) {
        auto* group = static_cast<KT_DsTreeNodeGrpFtp*>(args.clone);
        AddFtpProtocolPages(sheet, &group->opts_ftp().ftp(), args.clone, args.tree_node, args.tree);
    });
    RegisterDsGroupPages(DsSheetKind::GrpHttp, [](CDsProp& sheet, const DsSheetArgs& args) {
        auto* group = static_cast<KT_DsTreeNodeGrpHttp*>(args.clone);
        AddHttpProtocolPages(sheet, &group->opts_http(), args.clone, args.tree_node, args.tree);
    });
    RegisterDsGroupPages(DsSheetKind::GrpSftp, [](CDsProp& sheet, const DsSheetArgs& args) {
        auto* group = static_cast<KT_DsTreeNodeGrpSftp*>(args.clone);
        AddSftpProtocolPages(sheet, &group->opts_sftp().sftp(), args.clone, args.tree_node,
                             args.tree);
    });
}

}  // namespace tarvex
