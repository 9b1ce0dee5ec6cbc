/*
 * Edits one file-type rule: extension, content type, script flag and description. Init loads the
 * controls from FileType and OnOk writes them back, so FileType must be set before Init. In
 * between, the event filter notes whether the mouse or the keyboard was last used on the type
 * list, and that decides when choosing the script type ticks the box: OnChoice does it for the
 * mouse, the filter itself for the keyboard.
 */
#include "analyser/ui/config/form_file_type.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/config/cls_file_types.h"
#include "analyser/ui/config/config_ui_support.h"

namespace {

// Content type number of "Script". List entry k is type k + 2, so this is the entry at index 3.
constexpr std::int32_t kScript = 5;

}  // namespace

FormFileType::FormFileType(QWidget* parent)
    : ModalForm(parent),
      edit_ext_(new QLineEdit(this)),
      list_types_(new QListWidget(this)),
      check_script_(new QCheckBox(tr("A file of this type can be executed as a &script"), this)),
      edit_desc_(new QLineEdit(this)),
      but_ok_(ConfigUi::Button(this, "ButOK", tr("OK"))),
      but_cancel_(ConfigUi::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(ConfigUi::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QStringLiteral("FormFileType"));
    setWindowTitle(tr("File Type"));
    edit_ext_->setObjectName(QStringLiteral("EditExt"));
    list_types_->setObjectName(QStringLiteral("ListTypes"));
    check_script_->setObjectName(QStringLiteral("CheckScript"));
    edit_desc_->setObjectName(QStringLiteral("EditDesc"));
    // Mouse presses arrive at the list's viewport, key presses and focus changes at the list
    // itself, so the filter has to watch both.
    list_types_->viewport()->installEventFilter(this);
    list_types_->installEventFilter(this);

    QLabel* lab_ext = ConfigUi::CaptionLabel(this, "Label2", tr("&Files with this extension..."));
    lab_ext->setBuddy(edit_ext_);
    QLabel* lab_types = ConfigUi::CaptionLabel(
        this, "Label3", tr("...should be considered to be of this content &type:"));
    lab_types->setBuddy(list_types_);
    QLabel* lab_desc = ConfigUi::CaptionLabel(this, "Label4", tr("&Description:"));
    lab_desc->setBuddy(edit_desc_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ConfigUi::CaptionLabel(
        this, "Label1",
        tr("Use this window to specify how Logvane should categorize a file based upon its file "
           "extension.")));
    layout->addSpacing(6);
    layout->addWidget(lab_ext);
    layout->addWidget(edit_ext_);
    layout->addWidget(lab_types);
    layout->addWidget(list_types_);
    layout->addWidget(check_script_);
    layout->addSpacing(6);
    layout->addWidget(lab_desc);
    layout->addWidget(edit_desc_);
    layout->addSpacing(6);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    layout->addStretch(1);
    resize(380, 0);

    connect(list_types_, &QListWidget::itemSelectionChanged, this, [this] { OnChoice(); });
    connect(but_ok_, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

void FormFileType::Init() {
    ConfigUi::FillContentTypes(list_types_);
    if (FileType != nullptr) {
        edit_ext_->setText(ConfigUi::Q(FileType->Ext()));
        ConfigUi::SelectContentType(list_types_, FileType->ContentType());
        check_script_->setChecked(FileType->CanBeScript());
        edit_desc_->setText(ConfigUi::Q(FileType->BestDescription()));
    }
    // Nothing counts as chosen by the user yet, so a focus change before any click or key in the
    // list leaves the loaded script flag alone.
    chosen_with_ = ChosenWith::Nothing;
    ConfigUi::FitHeightToContents(this);
}

// A filter sees an event before the widget does, so chosen_with_ is already set when the press
// changes the selection and OnChoice runs. Keyboard choices wait for the focus to leave because
// arrow keys pass through entries: moving from type 4 to type 6 crosses 5 and would otherwise tick
// the box. The events are still handed on, so the list works as usual.
bool FormFileType::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (watched == list_types_->viewport()) chosen_with_ = ChosenWith::Mouse;
            break;
        case QEvent::KeyPress:
            if (watched == list_types_) chosen_with_ = ChosenWith::Keyboard;
            break;
        case QEvent::FocusOut:
            if (watched == list_types_ && chosen_with_ == ChosenWith::Keyboard && ScriptChosen())
                check_script_->setChecked(true);
            break;
        default:
            break;
    }
    return ModalForm::eventFilter(watched, event);
}

bool FormFileType::ScriptChosen() const {
    return ConfigUi::SelectedContentType(list_types_) == kScript;
}

void FormFileType::OnChoice() {
    if (chosen_with_ == ChosenWith::Mouse && ScriptChosen()) check_script_->setChecked(true);
}

void FormFileType::OnOk() {
    const std::int32_t type = ConfigUi::SelectedContentType(list_types_);
    if (type == 0) return;
    if (!ConfigUi::RefuseControlCharacters(
            {{edit_ext_, "Files with this extension"}, {edit_desc_, "Description"}}))
        return;
    // Covers a script type chosen by keyboard when the list has not lost the focus, and also
    // overrides a box the user cleared by hand. It must come before isChecked() is read below.
    if (type == kScript) check_script_->setChecked(true);
    if (FileType != nullptr) {
        FileType->SetExt(ConfigUi::Trimmed(edit_ext_));
        FileType->SetContentType(type);
        FileType->SetCanBeScript(check_script_->isChecked());
        FileType->SetDescription(ConfigUi::Trimmed(edit_desc_));
    }
    Finish(kOk);
}
