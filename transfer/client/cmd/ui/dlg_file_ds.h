// The command-line dialogs over one data source: BROWSE, DSEDIT, MKDIR, REG, REN, RM, UNREG and
// WATCH. Each is one form of a table (its resource layout, which buttons it has, how OK writes
// the command back); CDlgFileDs builds any of them, and the named classes give each form the
// command's variables it works on.
#pragma once

#include <array>

#include "transfer/client/cmd/cmd_host_gui.h"
#include "transfer/client/cmd/ui/dlg_file_base.h"

namespace tarvex {

// One path edit of a form (null name: none), in dialog units, and its "..." button (null: none).
struct DsFormEdit {
    const char* name = nullptr;
    int x = 0;
    int y = 0;
    int w = 0;
    const char* browse = nullptr;
    int browse_y = 0;
    bool save = false;  // the "..." button opens the save form
    const char* label = nullptr;
    int label_y = 0;
};

struct DsForm {
    enum class Ok {
        kEntry,        // the selected entry
        kPathTrimmed,  // and the path, trimmed
        kPathAsTyped,  // and the path as typed
        kAbsoluteNew,  // and both paths trimmed; the new path must be absolute
    };
    int dialog = 0;
    const char* caption = "";
    int width = 0;
    int height = 0;
    int group_w = 0;
    int group_h = 0;
    int combo_x = 0;
    int combo_y = 0;
    int combo_w = 0;
    int props_y = -1;  // -1: no "Properties"
    std::array<DsFormEdit, 2> edits{};
    int ok_y = 0;
    int options_x = -1;  // -1: no "&Request Options"
    // The selection change updates "Properties" and the "..." buttons (else "Properties"
    // stays as it started).
    bool follows_selection = false;
    Ok ok = Ok::kEntry;
    bool has_default = true;  // OK is the answer without a user
};

class CDlgFileDs : public CDlgFileBase {
    Q_OBJECT

public:
    // The forms by dialog number.
    static const DsForm& Form(int dialog);

    // `path` and `path2` may be null for forms without them; `usenew` preselects the new entry;
    // `params`: the request's parameter record that "&Request Options" edits (null: none).
    CDlgFileDs(const CDlgFileEnv& env, const DsForm& form, DsChoice& ds, KT_String* path,
               KT_String* path2, bool noerr, bool usenew, KT_FileReqTransParams* params = nullptr);

protected:
    bool OnOk() override;

private:
    void Selected();
    // The request sheet of the form over the command's record and the chosen data source.
    void RequestOptionsClicked();

    const DsForm& form_;
    DsChoice& ds_;
    std::array<KT_String*, 2> paths_;
    bool noerr_;
    QComboBox* combo_ = nullptr;
    QPushButton* props_ = nullptr;
    std::array<QLineEdit*, 2> edits_{};
    std::array<QToolButton*, 2> browse_{};
    std::array<QRect, 2> rects_{};
    KT_FileReqTransParams* params_;
};

class CDlgFileBrowse : public CDlgFileDs {
public:
    CDlgFileBrowse(const CDlgFileEnv& env, DsChoice& ds)
        : CDlgFileDs(env, Form(102), ds, nullptr, nullptr, false, false) {}
};

class CDlgFileDsEdit : public CDlgFileDs {
public:
    CDlgFileDsEdit(const CDlgFileEnv& env, DsChoice& ds)
        : CDlgFileDs(env, Form(103), ds, nullptr, nullptr, false, false) {}
};

class CDlgFileMkdir : public CDlgFileDs {
public:
    CDlgFileMkdir(const CDlgFileEnv& env, DsChoice& ds, KT_String& path,
                  KT_FileReqTransParams* params = nullptr)
        : CDlgFileDs(env, Form(104), ds, &path, nullptr, false, false, params) {}
};

// Dialog 106 with the command's path when it is not blank, else 105.
class CDlgFileReg : public CDlgFileDs {
public:
    CDlgFileReg(const CDlgFileEnv& env, DsChoice& ds, KT_String& path, bool usenew)
        : CDlgFileDs(env, Form(path.trim().empty() ? 105 : 106), ds, &path, nullptr, false,
                     usenew) {}
};

class CDlgFileRen : public CDlgFileDs {
public:
    CDlgFileRen(const CDlgFileEnv& env, DsChoice& ds, KT_String& path, KT_String& new_path,
                bool noerr, KT_FileReqTransParams* params = nullptr)
        : CDlgFileDs(env, Form(107), ds, &path, &new_path, noerr, false, params) {}
};

class CDlgFileRm : public CDlgFileDs {
public:
    CDlgFileRm(const CDlgFileEnv& env, DsChoice& ds, KT_String& path,
               KT_FileReqTransParams* params = nullptr)
        : CDlgFileDs(env, Form(108), ds, &path, nullptr, false, false, params) {}
};

class CDlgFileUnreg : public CDlgFileDs {
public:
    CDlgFileUnreg(const CDlgFileEnv& env, DsChoice& ds)
        : CDlgFileDs(env, Form(110), ds, nullptr, nullptr, false, false) {}
};

// No default command: without a user it ends as cancelled.
class CDlgFileWatch : public CDlgFileDs {
public:
    CDlgFileWatch(const CDlgFileEnv& env, DsChoice& ds, KT_FileReqTransParams* params = nullptr)
        : CDlgFileDs(env, Form(111), ds, nullptr, nullptr, false, false, params) {}
};

}  // namespace tarvex
