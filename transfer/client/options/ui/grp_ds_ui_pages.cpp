/*
 * Builds four settings pages that follow one cycle. The constructor copies stored values into
 * members, OnInitDialog creates the widgets, Load fills them from the members or from defaults,
 * and OnApply reads them back and writes the settings. Load therefore needs OnInitDialog to have
 * run, and a reset on the first three pages changes only what is shown until OnApply. The file
 * editing page differs: its handlers change a working copy of the rules at once, and OnApply saves
 * that copy.
 */
#include "transfer/client/options/ui/grp_ds_ui_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/kt_file_data.h"
#include "facade/kt_view_options.h"
#include "facade/kt_view_trans_opts.h"
#include "transfer/client/fileops/file_op_rules.h"
#include "transfer/client/options/app_options.h"
#include "transfer/client/options/edit_rules.h"
#include "transfer/client/options/ui/option_controls.h"
#include "transfer/client/options/ui/options_hooks.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {
// ---- User Interface ----------------------------------------------------------------------------

CDsPropGrpDsUI::CDsPropGrpDsUI(KT_DsTreeNode* node)
    : CDsPropPage(0, node, nullptr, nullptr, QStringLiteral("User Interface")),
      quick_tmp_(options::ReadUi(options::kQuickConnTmp) != 0),
      tips_(options::TipsShown(options::ReadUiOptional(options::kStartTips))),
      sounds_(options::ReadUi(options::kSounds) != 0) {}

// Creates and names the boxes but gives them no values, which is the task of Load. The base call
// stays last so that the base class finds the controls already in place.
void CDsPropGrpDsUI::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#uinterface"));
    quick_box_ = MakeCheck(this, kIdcQuickConnTmp,
                           tr("Preset the \"Temporary data source\" option  (Quick Connect)"));
    tips_box_ = MakeCheck(this, kIdcTips, tr("Show tips at startup"));
    sounds_box_ = MakeCheck(this, kIdcSounds, tr("Sound alerts"));
    auto* page = new QVBoxLayout(this);
    page->addWidget(quick_box_);
    page->addWidget(tips_box_);
    page->addWidget(sounds_box_);
    page->addStretch(1);
    page->addLayout(ResetRow(MakeResetButton()));
    CDsPropPage::OnInitDialog();
}

// A reset shows the defaults without touching the members. If sounds_ is false, a reset ticks the
// box, yet sounds_ remains false until OnApply reads the box.
void CDsPropGrpDsUI::Load() {
    quick_box_->setChecked(loading_defaults() ? false : quick_tmp_);
    tips_box_->setChecked(loading_defaults() ? true : tips_);
    sounds_box_->setChecked(loading_defaults() ? true : sounds_);
    CDsPropPage::Load();
}

bool CDsPropGrpDsUI::OnApply() {
    // Must come first: when a field is rejected, neither the members nor the stored settings have
    // changed yet.
    if (!CheckFields()) return false;
    quick_tmp_ = quick_box_->isChecked();
    tips_ = tips_box_->isChecked();
    sounds_ = sounds_box_->isChecked();
    (void)options::WriteUi(options::kQuickConnTmp.name, quick_tmp_ ? 1 : 0);
    (void)options::WriteUi(options::kSounds.name, sounds_ ? 1 : 0);
    // The decision uses the value stored now, not the one read in the constructor. An empty result
    // means the setting is left unwritten, while the two settings above are written on each apply.
    if (const std::optional<std::int32_t> tips =
            options::StartTipsToStore(tips_, options::ReadUiOptional(options::kStartTips))) {
        (void)options::WriteUi(options::kStartTips, *tips);
    }
    return CDsPropPage::OnApply();
}

// ---- Control Window ----------------------------------------------------------------------------

CDsPropGrpDsUICtrl::CDsPropGrpDsUICtrl(KT_DsTreeNode* node)
    : CDsPropPage(0, node, nullptr, nullptr, QStringLiteral("User Interface::Control Window")) {
    // Position i means the same switch in values_, boxes_, kIdcSwitches, the label texts and
    // options::kControlSwitches, so a switch must be moved in all of them together.
    for (std::size_t i = 0; i < values_.size(); ++i)
        values_[i] = options::ReadUi(options::kControlSwitches[i]);
    // Copies the pane layouts out of the group's options; for a node without such options panes_
    // keeps its default-constructed state.
    if (const KT_FileTransManOpts* opts = TransOptsOf(node)) panes_ = opts->pane_info();
}

// The layout button depends on a dialog supplied by the services record, so it is disabled while
// none is installed. Other names are left to the base class.
bool CDsPropGrpDsUICtrl::IsControlEnabled(std::string_view id) const {
    if (id == kIdcLayouts && !ClientServices::Current().edit_pane_layouts) return false;
    return CDsPropPage::IsControlEnabled(id);
}

void CDsPropGrpDsUICtrl::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#uinterface-ctrl"));
    const std::array<QString, 8> texts = {
        tr("Preserve window layout (position, size, ...)"),
        tr("Double clicking on a data source icon creates new instance(s)"),
        tr("Automatically select the active data source"),
        tr("Automatically close the request info window"),
        tr("Prompt when deleting data sources"),
        tr("Prompt when cancelling requests"),
        tr("Hide when minimized"),
        tr("Automatically minimize all browse windows"),
    };
    auto* page = new QVBoxLayout(this);
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        // Only the first two switches have a third state. On the others a stored 2 shows as
        // checked and is written back as 1 by the next OnApply.
        boxes_[i] = MakeCheck(this, kIdcSwitches[i], texts[i], i < 2);
        page->addWidget(boxes_[i]);
    }
    // Switching a prompt off is an expert choice: warn (the answer changes nothing).
    for (QCheckBox* prompt : {boxes_[4], boxes_[5]}) {
        // Connected to clicked, which Qt emits for user actions but not for setChecked, so Load
        // can show a prompt as off without raising the warning.
        connect(prompt, &QCheckBox::clicked, this, [this](bool on) {
            if (!on) (void)CDlgAppInfo::ShowBox(kExpertWarningBox, this);
        });
    }
    auto* layouts = new QPushButton(tr("Window Layout"), this);
    SetControlName(layouts, kIdcLayouts);
    connect(layouts, &QPushButton::clicked, this, [this] {
        // The dialog is looked up at each click and tested before the call. It receives this
        // page's panes_, not the group's record, which is updated in OnApply.
        if (const auto edit = ClientServices::Current().edit_pane_layouts) (void)edit(panes_, this);
    });
    page->addWidget(layouts, 0, Qt::AlignLeft);
    page->addStretch(1);
    page->addLayout(ResetRow(MakeResetButton()));
    CDsPropPage::OnInitDialog();
}

void CDsPropGrpDsUICtrl::Load() {
    // A reset leaves the pane layouts as they are.
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        SetTriState(boxes_[i],
                    loading_defaults() ? options::kControlSwitches[i].fallback : values_[i]);
    }
    CDsPropPage::Load();
}

bool CDsPropGrpDsUICtrl::OnApply() {
    if (!CheckFields()) return false;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        // The member is refreshed too, so that a later Load shows what was applied and not what
        // the constructor read.
        values_[i] = TriStateOf(boxes_[i]);
        (void)options::WriteUi(options::kControlSwitches[i].name, values_[i]);
    }
    // The pane layouts belong to the group's transfer options and not to the user-interface
    // settings, hence the separate write; it is skipped when the node has no such options.
    if (KT_FileTransManOpts* opts = TransOptsOf(node())) opts->set_pane_info(panes_);
    return CDsPropPage::OnApply();
}

// ---- Browse Windows ----------------------------------------------------------------------------

CDsPropGrpDsUIBrowse::CDsPropGrpDsUIBrowse(KT_DsTreeNode* node)
    : CDsPropPage(0, node, nullptr, nullptr, QStringLiteral("User Interface::Browse Windows")) {
    for (std::size_t i = 0; i < values_.size(); ++i)
        values_[i] = options::ReadUi(options::kBrowseSwitches[i]);
}

void CDsPropGrpDsUIBrowse::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#uinterface-browse"));
    const std::array<QString, 5> texts = {
        tr("Preserve window layout (position, size, ...)"),
        tr("Preserve file filter"),
        tr("Allow dynamic splitting of data source pairs."),
        tr("Automatically expand directories in the file tree (opt.: remote only)"),
        tr("Use small toolbar buttons"),
    };
    auto* page = new QVBoxLayout(this);
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        // Positions 0 and 3 get a third state. The test goes by position, so reordering the
        // switches means changing it as well.
        boxes_[i] = MakeCheck(this, kIdcSwitches[i], texts[i], i == 0 || i == 3);
        page->addWidget(boxes_[i]);
    }
    auto* format = new QGroupBox(tr("File list format"), this);
    time_format_ = new QComboBox(format);
    SetControlName(time_format_, kIdcTimeFormat);
    // Tries the format codes 0 to 31 and leaves out those without a description. The code is kept
    // as item data because rows and codes can drift apart: if code 1 had no text, code 2 would sit
    // in row 1.
    for (unsigned i = 0; i < 32; ++i) {
        const KT_String text = KT_FileData::tm_form_descr(i);
        if (!text.empty()) time_format_->addItem(ToQString(text), i);
    }
    // Created as a child of the page, the box moves under the group box once the form layout,
    // which belongs to that group, takes it in.
    in_bytes_ = MakeCheck(this, kIdcSizeInBytes, tr("in bytes"));
    auto* form = new QFormLayout(format);
    form->addRow(tr("Date/time:"), time_format_);
    form->addRow(tr("File sizes:"), in_bytes_);
    page->addWidget(format);
    page->addStretch(1);
    page->addLayout(ResetRow(MakeResetButton()));
    CDsPropPage::OnInitDialog();
}

void CDsPropGrpDsUIBrowse::Load() {
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        SetTriState(boxes_[i],
                    loading_defaults() ? options::kBrowseSwitches[i].fallback : values_[i]);
    }
    const KT_FileTransManOpts* opts = TransOptsOf(node());
    // Defaults are also shown when there is no options record to read. The first listed format is
    // chosen, or no selection (-1) if the list is empty.
    if (loading_defaults() || opts == nullptr) {
        in_bytes_->setChecked(false);
        time_format_->setCurrentIndex(time_format_->count() > 0 ? 0 : -1);
    } else {
        in_bytes_->setChecked(opts->sz_in_bytes());
        // A format that is not listed shows no selection and is kept on OK.
        time_format_->setCurrentIndex(time_format_->findData(opts->tm_form_sel()));
    }
    CDsPropPage::Load();
}

bool CDsPropGrpDsUIBrowse::OnApply() {
    if (!CheckFields()) return false;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        values_[i] = TriStateOf(boxes_[i]);
        (void)options::WriteUi(options::kBrowseSwitches[i].name, values_[i]);
    }
    if (KT_FileTransManOpts* opts = TransOptsOf(node())) {
        opts->set_sz_in_bytes(in_bytes_->isChecked());
        // Without a selection currentData() is invalid and toUInt() would give 0, which would
        // overwrite the unlisted format.
        if (time_format_->currentIndex() >= 0)
            opts->set_tm_form_sel(time_format_->currentData().toUInt());
    }
    return CDsPropPage::OnApply();
}

// ---- File Editing ------------------------------------------------------------------------------

CDsPropGrpDsUIEdit::CDsPropGrpDsUIEdit(KT_DsTreeNode* node)
    : CDsPropPage(0, node, nullptr, nullptr, QStringLiteral("User Interface::File Editing")),
      rules_(LoadFileEditRules()) {}

// Turns selected_ into an index that can be used on the list, or -1. With two rules, 0 and 1 pass
// while 2 gives -1, so callers need no range check of their own.
int CDsPropGrpDsUIEdit::Selected() const {
    return selected_ >= 0 && static_cast<unsigned>(selected_) < rules_.list().list_count()
               ? selected_
               : -1;
}

// Adding depends on the typed text, and the null test covers a query made before OnInitDialog has
// created types_. Removing or editing needs an existing rule to be selected.
bool CDsPropGrpDsUIEdit::IsControlEnabled(std::string_view id) const {
    if (id == kIdcAdd) {
        return types_ && options::CanAddEditRule(rules_, types_->currentText().toStdU16String());
    }
    if (id == kIdcRemove || id == kIdcEditor || id == kIdcEditorBrowse || id == kIdcAutoResume) {
        return Selected() >= 0;
    }
    return CDsPropPage::IsControlEnabled(id);
}

void CDsPropGrpDsUIEdit::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#uinterface-edit"));
    auto* group = new QGroupBox(tr("Editing rules"), this);
    types_ = new QComboBox(group);
    types_->setEditable(true);
    // Keeps the combo box from adding typed text as a row when Enter is pressed. Row i must stand
    // for rule i, and such a row would have no rule behind it.
    types_->setInsertPolicy(QComboBox::NoInsert);
    SetControlName(types_, kIdcTypes);
    auto* add = new QPushButton(tr("Add"), group);
    SetControlName(add, kIdcAdd);
    auto* remove = new QPushButton(tr("Remove"), group);
    SetControlName(remove, kIdcRemove);
    auto* editor_group =
        new QGroupBox(tr("Editor associated with the selected file type(s)"), group);
    editor_ = new QLineEdit(editor_group);
    SetControlName(editor_, kIdcEditor);
    QPushButton* browse = MakeBrowseButton(this, kIdcEditorBrowse);
    auto_resume_ = MakeCheck(this, kIdcAutoResume, tr("Automatically resume remote edit requests"));

    connect(add, &QPushButton::clicked, this, &CDsPropGrpDsUIEdit::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CDsPropGrpDsUIEdit::OnRemove);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so ShowRule
    // does not trigger itself; the row number is used directly as the rule index.
    connect(types_, &QComboBox::activated, this, [this](int index) { ShowRule(index); });
    connect(types_->lineEdit(), &QLineEdit::textEdited, this, &CDsPropGrpDsUIEdit::OnTextEdited);
    connect(editor_, &QLineEdit::textEdited, this, &CDsPropGrpDsUIEdit::UpdateRule);
    connect(auto_resume_, &QCheckBox::clicked, this, &CDsPropGrpDsUIEdit::UpdateRule);
    connect(browse, &QPushButton::clicked, this, [this] {
        if (!GetOptionsHooks().pick_file) return;
        const QString picked = GetOptionsHooks().pick_file(
            this, "Executable Files (*.exe)|*.exe|All Files (*.*)|*.*||", editor_->text());
        if (picked.isEmpty()) return;
        editor_->setText(picked);
        // setText does not emit textEdited, so the picked path would not reach the rule without
        // this call.
        UpdateRule();
    });

    auto* types_row = new QHBoxLayout;
    types_row->addWidget(types_, 1);
    types_row->addWidget(add);
    types_row->addWidget(remove);
    auto* editor_row = new QHBoxLayout(editor_group);
    editor_row->addWidget(editor_, 1);
    editor_row->addWidget(browse);
    auto* group_layout = new QVBoxLayout(group);
    group_layout->addWidget(new QLabel(tr("File types (e.g. \"*.txt,*.doc\")"), group));
    group_layout->addLayout(types_row);
    group_layout->addWidget(editor_group);
    group_layout->addWidget(auto_resume_);
    auto* page = new QVBoxLayout(this);
    page->addWidget(group);
    page->addStretch(1);
    page->addLayout(ResetRow(MakeResetButton()));
    CDsPropPage::OnInitDialog();
}

// Rebuilds the list from rules_ and leaves nothing selected. OnAdd and OnRemove call it too, to
// bring rows and rules back into step.
void CDsPropGrpDsUIEdit::Load() {
    // Here a reset empties the working copy itself and not just the display; the saved rules are
    // replaced only when OnApply runs.
    if (loading_defaults()) rules_.clear();
    showing_ = true;
    auto_resume_->setChecked(false);
    editor_->clear();
    types_->clear();
    for (unsigned i = 0; i < rules_.list().list_count(); ++i)
        types_->addItem(ToQString(rules_.list().at(i).file_type()));
    // Qt selects the first item added to an empty combo box, so the selection and its text have to
    // be cleared explicitly.
    types_->setCurrentIndex(-1);
    types_->setEditText(QString());
    selected_ = -1;
    showing_ = false;
    CDsPropPage::Load();
}

// Makes the rule at index the edited one and shows its values. An index outside the list fills
// nothing in, but the controls are still updated, which disables those that need a rule.
void CDsPropGrpDsUIEdit::ShowRule(int index) {
    selected_ = index;
    if (Selected() >= 0) {
        const KT_FileEditElem& rule = rules_.list().at(static_cast<unsigned>(index));
        showing_ = true;
        auto_resume_->setChecked(rule.auto_resume());
        editor_->setText(ToQString(rule.path_ed()));
        // Replacing the text moves the caret, which would disturb someone still typing, so it is
        // saved here and restored below, limited to the new length: a caret at 7 with a
        // five-character type ends at 5.
        const int caret = types_->lineEdit()->cursorPosition();
        types_->setCurrentIndex(index);
        types_->setEditText(ToQString(rule.file_type()));
        types_->lineEdit()->setCursorPosition(
            std::min(caret, static_cast<int>(types_->currentText().size())));
        showing_ = false;
    }
    UpdateControls();
}

// Follows each keystroke. Text that matches a rule switches to that rule; other text is treated as
// the start of a new one, with an empty editor path.
void CDsPropGrpDsUIEdit::OnTextEdited(const QString& text) {
    const int index = options::FindEditRule(rules_, text.toStdU16String());
    if (index >= 0) {
        ShowRule(index);
        return;
    }
    const int caret = types_->lineEdit()->cursorPosition();
    // Deselecting comes before the fields are cleared, so UpdateRule cannot write the blank values
    // into the rule shown until now.
    selected_ = -1;
    showing_ = true;
    auto_resume_->setChecked(true);  // the default of a new rule
    editor_->clear();
    types_->lineEdit()->setText(text);
    types_->lineEdit()->setCursorPosition(caret);
    showing_ = false;
    UpdateControls();
}

// Carries the editor path and the resume flag into the selected rule as soon as they change, so
// OnApply need not read the widgets. It edits a copy and passes it to update(); the file type
// stays as it was.
void CDsPropGrpDsUIEdit::UpdateRule() {
    if (showing_ || Selected() < 0) return;
    KT_FileEditElem rule = rules_.list().at(static_cast<unsigned>(selected_));
    rule.set_path_ed(ToKtString(editor_->text()));
    rule.set_auto_resume(auto_resume_->isChecked());
    (void)rules_.update(static_cast<unsigned>(selected_), rule);
}

// Typing an unknown type such as "*.log" clears the path and ticks the resume box, so the rule
// starts with those values. Selecting it afterwards lets the editor be entered, and UpdateRule
// stores it.
void CDsPropGrpDsUIEdit::OnAdd() {
    const QString text = types_->currentText();
    if (!options::CanAddEditRule(rules_, text.toStdU16String())) return;
    KT_FileEditElem rule;
    rule.set_file_type(ToKtString(text));
    rule.set_path_ed(ToKtString(editor_->text()));
    rule.set_auto_resume(auto_resume_->isChecked());
    if (!rules_.add(rule)) return;
    Load();
    // Load has just dropped the selection. Index 0 relies on add() putting the new rule at the
    // front of the list.
    ShowRule(0);
}

void CDsPropGrpDsUIEdit::OnRemove() {
    const int index = Selected();
    if (index < 0) return;
    (void)rules_.remove(static_cast<unsigned>(index));
    // The rows are rebuilt because they must carry the same indices as the remaining rules; this
    // also ends the editing of the removed one.
    Load();
}

// The only place where rules_ goes to storage; until then additions, removals and edits exist just
// in this page.
bool CDsPropGrpDsUIEdit::OnApply() {
    if (!CheckFields()) return false;
    (void)SaveFileEditRules(rules_);
    return CDsPropPage::OnApply();
}

}  // namespace tarvex
