// CCmdUiDialogs: the user's side of the command processor in the program: the request dialogs
// of the command line over the main window, the help topic and the main window's close. What
// the client does not have yet (browse windows, data-source sheets, its own clipboard format)
// is reached through hooks that stay empty until then; an empty hook answers "not done".
// "&Request Options" of the request dialogs opens the request's parameter sheet.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "transfer/client/cmd/cmd_host_gui.h"
#include "transfer/client/cmd/ui/dlg_file_base.h"

class KT_DsTree;

namespace tarvex {

class CCmdUiDialogs : public CCmdUi {
public:
    // `main`: the main window, parent of every dialog (may be null); `errors`: the library's
    // main informer's error sink, where "Absolute path expected." goes.
    CCmdUiDialogs(QWidget* main, KT_ErrHandler* errors);

    // Shows a help topic; empty: no help.
    std::function<bool(const char* topic)> show_help;
    // Closes the main window (force: without asking about running requests); empty: closes the
    // main window given to the constructor, asking as usual.
    std::function<void(bool force)> close_main;
    std::function<bool(KT_DsTreeNode* ds, const KT_String& path, const KT_String& path2)>
        open_browse;
    // The browse window in its picking form (OpenPick).
    std::function<PickEnd(KT_DsTreeNode* ds, const KT_String& path, PickDone done)> open_pick;
    // The property sheet of a data source, editing `edit` (null: the data source itself).
    std::function<void(KT_DsTreeNode* ds, KT_DsTreeNode* edit, QWidget* parent)> edit_properties;
    std::function<bool(const KT_String& folder, bool dd, bool move)> drop_clipboard;
    // The data-source tree of the request sheets ("&Request Options"); may stay null.
    KT_DsTree* tree = nullptr;

    bool ShowHelp(const char* topic) override;
    bool CloseMain(bool force) override;
    bool AskBrowse(DsChoice& ds, bool noerr) override;
    bool AskCp(CpChoice& cp) override;
    bool AskDsEdit(DsChoice& ds, const KT_String& path, bool noerr) override;
    bool AskMkdir(KT_FileReqTransParamsMkdir& params, DsChoice& ds, KT_String& path,
                  bool noerr) override;
    bool AskReg(DsChoice& ds, KT_String& path, bool noerr, bool rdonly, bool usenew) override;
    bool AskRen(KT_FileReqTransParamsRen& params, DsChoice& ds, KT_String& path,
                KT_String& new_path, bool noerr) override;
    bool AskRm(KT_FileReqTransParamsRm& params, DsChoice& ds, KT_String& path, bool noerr) override;
    bool AskUnreg(DsChoice& ds, bool noerr) override;
    bool AskWatch(KT_FileReqTransParamsWatch& params, DsChoice& ds, bool noerr) override;
    bool OpenBrowse(KT_DsTreeNode* ds, const KT_String& path, const KT_String& path2) override;
    PickEnd OpenPick(KT_DsTreeNode* ds, const KT_String& path, PickDone done) override;
    void EditDsProperties(KT_DsTreeNode* ds) override;
    bool DropClipboard(const KT_String& folder, bool dd, bool move) override;

private:
    [[nodiscard]] CDlgFileEnv Env() const;

    QPointer<QWidget> main_;
    KT_ErrHandler* errors_;
};

}  // namespace tarvex
