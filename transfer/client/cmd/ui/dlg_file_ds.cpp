/*
 * Holds a table of form descriptions and the one dialog class that builds itself from a row of it.
 * The constructor creates just the controls that the row and the caller's arguments ask for, so
 * edits, "..." buttons and "Properties" may be null and later methods test them. Forms that follow
 * the selection refresh their buttons and the chosen entry through Selected; the others settle the
 * entry in OnOk. OnOk writes the paths back through the caller's pointers and applies the row's
 * closing rule.
 */
#include "transfer/client/cmd/ui/dlg_file_ds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"
#include "transfer/client/cmd/cmd_dlg_rules.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

namespace dlg_file_ds {

using Ok = DsForm::Ok;

// Fields left out keep their defaults: no label, and a "..." button that opens the open dialog
// rather than the save one.
constexpr DsFormEdit kMkdirPath{.name = CDlgFileBase::kPath,
                                .x = 16,
                                .y = 19,
                                .w = 205,
                                .browse = CDlgFileBase::kBrowsePath,
                                .browse_y = 19};

// A form laid out as another one: its number, caption and the places where it differs.
constexpr DsForm As(DsForm form, int dialog, const char* caption, int combo_x, int group_w) {
    // form is a copy, so the base row stays untouched and all else carries over: dialog 108, made
    // from kMkdir, keeps its path edit, its request options and the trimming of the path on OK.
    form.dialog = dialog;
    form.caption = caption;
    form.combo_x = combo_x;
    form.group_w = group_w;
    return form;
}

// props_y and options_x stay at -1 here, which leaves out both buttons. Captions are only marked
// for translation in the table; the constructor translates them with tr, so the context named in
// the marks must remain that of CDlgFileDs.
constexpr DsForm kBrowse{
    .dialog = 102,
    .caption = QT_TRANSLATE_NOOP("tarvex::CDlgFileDs", "Tarvex: Browse Data Source"),
    .width = 206,
    .height = 77,
    .group_w = 192,
    .group_h = 36,
    .combo_x = 16,
    .combo_y = 20,
    .combo_w = 174,
    .ok_y = 53};
// follows_selection matters for a form with a "..." button, because whether the button shows
// depends on the chosen data source being local.
constexpr DsForm kMkdir{
    .dialog = 104,
    .caption = QT_TRANSLATE_NOOP("tarvex::CDlgFileDs", "Tarvex: Directory Creation"),
    .width = 260,
    .height = 98,
    .group_w = 246,
    .group_h = 58,
    .combo_x = 16,
    .combo_y = 42,
    .combo_w = 172,
    .props_y = 42,
    .edits = {kMkdirPath, {}},
    .ok_y = 75,
    .options_x = 165,
    .follows_selection = true,
    .ok = Ok::kPathTrimmed};
// Without follows_selection the "Properties" button is set once in the constructor, and ds_.sel is
// written only on OK.
constexpr DsForm kReg{
    .dialog = 105,
    .caption = QT_TRANSLATE_NOOP("tarvex::CDlgFileDs", "Tarvex: Data Source Registration"),
    .width = 260,
    .height = 77,
    .group_w = 246,
    .group_h = 36,
    .combo_x = 15,
    .combo_y = 20,
    .combo_w = 172,
    .props_y = 20,
    .ok_y = 53};

// The dialog resources of the family (sizes and positions in dialog units).
const DsForm kForms[] = {
    kBrowse,
    As(kBrowse, 103, QT_TRANSLATE_NOOP("tarvex::CDlgFileDs", "Tarvex: Data Source Properties"), 16,
       192),
    kMkdir,
    kReg,
    {.dialog = 106,
     .caption = QT_TRANSLATE_NOOP("tarvex::CDlgFileDs", "Tarvex: Data Source Registration"),
     .width = 260,
     .height = 98,
     .group_w = 246,
     .group_h = 58,
     .combo_x = 15,
     .combo_y = 42,
     .combo_w = 172,
     .props_y = 42,
     .edits = {DsFormEdit{.name = CDlgFileBase::kPath, .x = 16, .y = 19, .w = 227}, {}},
     .ok_y = 75,
     .ok = Ok::kPathAsTyped},
    {.dialog = 107,
     .caption = QT_TRANSLATE_NOOP("tarvex::CDlgFileDs", "Tarvex: File Moving/Renaming"),
     .width = 260,
     .height = 142,
     .group_w = 246,
     .group_h = 99,
     .combo_x = 15,
     .combo_y = 83,
     .combo_w = 172,
     .props_y = 83,
     .edits = {DsFormEdit{.name = CDlgFileBase::kPath,
                          .x = 16,
                          .y = 30,
                          .w = 205,
                          .browse = CDlgFileBase::kBrowseSource,
                          .browse_y = 29,
                          .label = QT_TRANSLATE_NOOP("tarvex::CDlgFileDs", "Source File:"),
                          .label_y = 19},
               DsFormEdit{.name = CDlgFileBase::kPath2,
                          .x = 16,
                          .y = 60,
                          .w = 205,
                          .browse = CDlgFileBase::kBrowseDest,
                          .browse_y = 60,
                          .save = true,
                          .label = QT_TRANSLATE_NOOP("tarvex::CDlgFileDs", "Destination File:"),
                          .label_y = 49}},
     .ok_y = 116,
     .options_x = 165,
     .follows_selection = true,
     .ok = Ok::kAbsoluteNew},
    As(kMkdir, 108, QT_TRANSLATE_NOOP("tarvex::CDlgFileDs", "Tarvex: File Removal"), 15, 246),
    As(kReg, 110, QT_TRANSLATE_NOOP("tarvex::CDlgFileDs", "Tarvex: Data Source Removal"), 15, 245),
    {.dialog = 111,
     .caption = QT_TRANSLATE_NOOP("tarvex::CDlgFileDs", "Tarvex: Server Monitoring"),
     .width = 260,
     .height = 77,
     .group_w = 246,
     .group_h = 36,
     .combo_x = 15,
     .combo_y = 20,
     .combo_w = 172,
     .props_y = 21,
     .ok_y = 53,
     .options_x = 165,
     .follows_selection = true,
     .has_default = false},
};

}  // namespace dlg_file_ds

// An unknown number falls back to the first row, dialog 102, so there is always a form to return.
// The rows live as long as the program, which lets a dialog keep the reference in form_.
const DsForm& CDlgFileDs::Form(int dialog) {
    for (const DsForm& form : dlg_file_ds::kForms)
        if (form.dialog == dialog) return form;
    return dlg_file_ds::kForms[0];
}

CDlgFileDs::CDlgFileDs(const CDlgFileEnv& env, const DsForm& form, DsChoice& ds, KT_String* path,
                       KT_String* path2, bool noerr, bool usenew, KT_FileReqTransParams* params)
    : CDlgFileBase(env, tr(form.caption), form.width, form.height,
                   form.has_default ? Default::kAccept : Default::kNone),
      form_(form),
      ds_(ds),
      paths_{path, path2},
      noerr_(noerr),
      params_(params) {
    AddGroup(tr("Data Source"), 7, 6, form.group_w, form.group_h);
    for (std::size_t i = 0; i < form.edits.size(); ++i) {
        const DsFormEdit& e = form.edits[i];
        // An edit needs both a name in the row and a path from the caller. Dialog 105 is given a
        // path but has no named edit, so no control appears and OnOk leaves that path alone.
        if (!e.name || !paths_[i]) continue;
        if (e.label) AddLabel(tr(e.label), 16, e.label_y);
        edits_[i] = AddEdit(e.name, e.x, e.y, e.w, 14);
        edits_[i]->setText(ToQString(*paths_[i]));
        // Saved at the laid-out size, since PlaceBrowse may later widen the edit and needs the
        // original rectangle to restore it.
        rects_[i] = edits_[i]->geometry();
        if (!e.browse) continue;
        browse_[i] = AddBrowse(e.browse, 228, e.browse_y);
        // The handler outlives this loop pass, so it captures the edit's pointer and a copy of the
        // save flag.
        QLineEdit* edit = edits_[i];
        connect(browse_[i], &QToolButton::clicked, this,
                [this, edit, save = e.save] { BrowseFile(edit, save); });
    }
    combo_ = AddCombo(kCombo, form.combo_x, form.combo_y, form.combo_w);
    if (form.props_y >= 0) {
        props_ = AddButton(tr("Properties"), kProperties, 194, form.props_y);
        connect(props_, &QPushButton::clicked, this,
                [this] { OpenProperties(Current(combo_, ds_.info)); });
    }
    AddOkCancel(form.ok_y);
    if (form.options_x >= 0) {
        QPushButton* options = AddRequestOptions(form.options_x, form.ok_y);
        connect(options, &QPushButton::clicked, this, [this] { RequestOptionsClicked(); });
    }

    // Filled before Selected is connected, so adding the items does not run it. Items and
    // candidates share their index, which the search below relies on.
    Fill(combo_, ds_.info);
    if (usenew) {
        // The data source the command would make, the last should there be several.
        int at = -1;
        for (std::size_t i = 0; i < ds_.info.list().size(); ++i)
            if (ds_.info.list()[i]->new_node()) at = static_cast<int>(i);
        // With new nodes at indexes 1 and 3, at ends as 3. With none it stays -1, which clears the
        // selection, and Current then returns null.
        combo_->setCurrentIndex(at);
    }
    if (props_) UpdateProperties(props_, Current(combo_, ds_.info));
    // The first call stores ds_.sel and places the "..." buttons for the initial entry, as no
    // change signal has reached the dialog yet.
    if (form.follows_selection) {
        Selected();
        connect(combo_, &QComboBox::currentIndexChanged, this, [this] { Selected(); });
    }
}

void CDlgFileDs::Selected() {
    ds_.sel = Current(combo_, ds_.info);
    if (props_) UpdateProperties(props_, ds_.sel);
    const bool local = DsEntryLocal(ds_.sel);
    for (std::size_t i = 0; i < edits_.size(); ++i)
        if (edits_[i] && browse_[i]) PlaceBrowse(edits_[i], browse_[i], rects_[i], local);
}

void CDlgFileDs::RequestOptionsClicked() {
    const KT_DsTreeNodeInfo* entry = Current(combo_, ds_.info);
    // Forms built without a parameter record have nothing to edit, and the sheet needs the id and
    // type of an original node.
    if (!params_ || !entry || !entry->orig()) return;
    const KT_DsTreeNode* node = entry->orig();
    // Rename (not name conversion) and the other kinds by the record; a watch of an HTTP data
    // source cannot be scheduled.
    RequestSheetInput input;
    input.id_src = node->id();
    const KT_Protocol* protocol = KT_Protocols::find(node->type());
    // Only dialog 111 depends on the protocol: it loses scheduling when a known protocol lacks the
    // capability. For dialog 104 the first test already gives true.
    input.schedule_allowed =
        form_.dialog != 111 || !protocol || protocol->can(KT_PROTO_CAP_SCHEDULED_WATCH);
    RequestOptions(*params_, input);
}

bool CDlgFileDs::OnOk() {
    // Read again because forms that don't follow the selection have not stored it before.
    ds_.sel = Current(combo_, ds_.info);
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        if (!edits_[i]) continue;
        const KT_String text = ToKtString(edits_[i]->text());
        *paths_[i] = form_.ok == DsForm::Ok::kPathAsTyped ? text : text.trim();
    }
    // The other forms close without checking anything, even when no entry is selected and ds_.sel
    // is null.
    if (form_.ok != DsForm::Ok::kAbsoluteNew) return true;
    // The new name of a rename must be absolute by the data source's rules.
    const KT_FileManOpts* opts = DsEntryNodeOpts(ds_.sel);
    if (!opts || !paths_[1]) return false;
    // The path was trimmed in the loop above, so leading blanks cannot affect the test.
    if (opts->man_path().is_abs(*paths_[1])) return true;
    if (!noerr_) {
        Report(KT_String(u"Absolute path expected."));
        if (edits_[1]) edits_[1]->setFocus();
    }
    return false;
}

}  // namespace tarvex
