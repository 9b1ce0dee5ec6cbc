/*
 * Puts the command processor's questions to the user as modal dialogs and passes the remaining
 * work to optional hooks. Each Ask method builds one dialog on the stack with a fresh Env() and
 * returns the answer of its Run(); the choices travel back through the references the caller
 * handed in. Hooks are tested before they are called, since calling an empty std::function throws.
 */
#include "transfer/client/cmd/ui/cmd_ui_dialogs.h"

#include <utility>

#include "facade/kt_view_ds.h"
#include "model/kt_req_params.h"
#include "transfer/client/cmd/ui/dlg_file_cp.h"
#include "transfer/client/cmd/ui/dlg_file_ds.h"

namespace tarvex {

CCmdUiDialogs::CCmdUiDialogs(QWidget* main, KT_ErrHandler* errors) : main_(main), errors_(errors) {}

// Built anew for each dialog, so that hooks or a tree assigned after construction are picked up,
// and a main window destroyed meanwhile gives a null parent through the QPointer.
CDlgFileEnv CCmdUiDialogs::Env() const {
    CDlgFileEnv env;
    env.parent = main_.data();
    env.errors = errors_;
    env.tree = tree;
    // Wrapped only when the hook is set: the dialogs enable their properties button by testing
    // `properties`, and a wrapper around an empty hook would pass that test.
    if (edit_properties) {
        env.properties = [this](KT_DsTreeNodeInfo& entry, QWidget* parent) {
            edit_properties(entry.orig(), entry.clone(), parent);
        };
    }
    return env;
}

bool CCmdUiDialogs::ShowHelp(const char* topic) {
    return show_help && show_help(topic);
}

bool CCmdUiDialogs::CloseMain(bool force) {
    // The hook reports no outcome, so true means that closing was requested, not that the window
    // has closed.
    if (close_main) {
        close_main(force);
        return true;
    }
    if (!main_) return false;
    // Closed once the command has returned, by the window's own close sequence.
    QMetaObject::invokeMethod(main_.data(), &QWidget::close, Qt::QueuedConnection);
    return true;
}

bool CCmdUiDialogs::AskBrowse(DsChoice& ds, bool /*noerr*/) {
    return CDlgFileBrowse(Env(), ds).Run();
}

bool CCmdUiDialogs::AskCp(CpChoice& cp) {
    return CDlgFileCp(Env(), cp).Run();
}

bool CCmdUiDialogs::AskDsEdit(DsChoice& ds, const KT_String& /*path*/, bool /*noerr*/) {
    return CDlgFileDsEdit(Env(), ds).Run();
}

bool CCmdUiDialogs::AskMkdir(KT_FileReqTransParamsMkdir& params, DsChoice& ds, KT_String& path,
                             bool /*noerr*/) {
    return CDlgFileMkdir(Env(), ds, path, &params).Run();
}

bool CCmdUiDialogs::AskReg(DsChoice& ds, KT_String& path, bool /*noerr*/, bool /*rdonly*/,
                           bool usenew) {
    return CDlgFileReg(Env(), ds, path, usenew).Run();
}

bool CCmdUiDialogs::AskRen(KT_FileReqTransParamsRen& params, DsChoice& ds, KT_String& path,
                           KT_String& new_path, bool noerr) {
    return CDlgFileRen(Env(), ds, path, new_path, noerr, &params).Run();
}

bool CCmdUiDialogs::AskRm(KT_FileReqTransParamsRm& params, DsChoice& ds, KT_String& path,
                          bool /*noerr*/) {
    return CDlgFileRm(Env(), ds, path, &params).Run();
}

bool CCmdUiDialogs::AskUnreg(DsChoice& ds, bool /*noerr*/) {
    return CDlgFileUnreg(Env(), ds).Run();
}

bool CCmdUiDialogs::AskWatch(KT_FileReqTransParamsWatch& params, DsChoice& ds, bool /*noerr*/) {
    return CDlgFileWatch(Env(), ds, &params).Run();
}

bool CCmdUiDialogs::OpenBrowse(KT_DsTreeNode* ds, const KT_String& path, const KT_String& path2) {
    return open_browse && open_browse(ds, path, path2);
}

PickEnd CCmdUiDialogs::OpenPick(KT_DsTreeNode* ds, const KT_String& path, PickDone done) {
    // An empty PickEnd tells the caller that no window was opened and that `done` will not be
    // called.
    return open_pick ? open_pick(ds, path, std::move(done)) : PickEnd();
}

void CCmdUiDialogs::EditDsProperties(KT_DsTreeNode* ds) {
    if (edit_properties) edit_properties(ds, nullptr, main_.data());
}

bool CCmdUiDialogs::DropClipboard(const KT_String& folder, bool dd, bool move) {
    return drop_clipboard && drop_clipboard(folder, dd, move);
}

}  // namespace tarvex
