/*
 * Edits one path pattern and the content type that requests matching it should count as. Init
 * copies the caller's object into the controls and OnOk copies them back, so the object stays
 * unchanged until OK has passed its checks. PathType must be set before Init and stay alive until
 * the dialog closes, because the form neither owns nor clones it.
 */
#include "analyser/ui/config/form_path_type.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/config/cls_path_types.h"
#include "analyser/ui/config/config_ui_support.h"

// Creates and arranges the controls without reading PathType; the type list stays empty until Init
// fills it.
FormPathType::FormPathType(QWidget* parent)
    : ModalForm(parent),
      edit_path_(new QLineEdit(this)),
      list_types_(new QListWidget(this)),
      but_ok_(ConfigUi::Button(this, "ButOK", tr("OK"))),
      but_cancel_(ConfigUi::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(ConfigUi::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QStringLiteral("FormPathType"));
    setWindowTitle(tr("Special Path Properties"));
    edit_path_->setObjectName(QStringLiteral("EditPath"));
    list_types_->setObjectName(QStringLiteral("ListTypes"));

    QLabel* lab_path = ConfigUi::CaptionLabel(this, "Label4", tr("&Path:"));
    lab_path->setBuddy(edit_path_);
    QLabel* lab_types =
        ConfigUi::CaptionLabel(this, "Label5", tr("Treat requests to this path as content &type:"));
    lab_types->setBuddy(list_types_);

    auto* wildcards = new QGroupBox(tr("Wildcards"), this);
    wildcards->setObjectName(QStringLiteral("Frame1"));
    auto* wildcards_layout = new QVBoxLayout(wildcards);
    wildcards_layout->addWidget(ConfigUi::CaptionLabel(
        wildcards, "Label6",
        tr("Use * to match any characters.\nUse ? to match exactly one character.\nUse \\? to "
           "match the question mark.")));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ConfigUi::CaptionLabel(
        this, "Label1",
        tr("You can identify special request paths and tell Logvane what type of content they "
           "represent. This can be useful if you have special or unusual URLs within your "
           "site.")));
    layout->addWidget(ConfigUi::CaptionLabel(
        this, "Label2",
        tr("For example, if you defined files with an extension of \".exe\" to be counted as a "
           "'Download' then you could define a certain .exe script file as a 'Script'.")));
    layout->addWidget(ConfigUi::CaptionLabel(
        this, "Label3",
        tr("As another example, you could specify that a page which is dynamically-generated "
           "with a script as type 'Page' so that it is not counted as a 'Script'.")));
    layout->addSpacing(6);
    layout->addWidget(lab_path);
    layout->addWidget(edit_path_);
    layout->addWidget(lab_types);
    layout->addWidget(list_types_);
    layout->addWidget(wildcards);
    layout->addSpacing(6);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    layout->addStretch(1);
    // Only the width matters here: the height of 0 is a placeholder that Init replaces by fitting
    // the form to its contents.
    resize(460, 0);

    connect(but_ok_, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

void FormPathType::Init() {
    // The list has to be filled before SelectContentType can find the entry for the stored type.
    ConfigUi::FillContentTypes(list_types_);
    if (PathType != nullptr) {
        edit_path_->setText(ConfigUi::Q(PathType->Path));
        ConfigUi::SelectContentType(list_types_, PathType->ContentType);
    }
    // Covers a missing PathType as well as a blank stored path. Text of spaces alone counts as
    // blank, because the test is made on the trimmed value.
    if (ConfigUi::Trimmed(edit_path_).empty()) edit_path_->setText(QStringLiteral("/"));
    ConfigUi::FitHeightToContents(this);
}

// Type 0 stands for no selection. Each refused check returns before PathType is touched and leaves
// the dialog open for correction.
void FormPathType::OnOk() {
    const std::int32_t type = ConfigUi::SelectedContentType(list_types_);
    const std::string path = ConfigUi::Trimmed(edit_path_);
    if (type == 0 || path.empty()) return;
    if (!ConfigUi::RefuseControlCharacters({{edit_path_, "Path"}})) return;
    // Without an object there is nothing to write to, yet the dialog still closes with OK.
    if (PathType != nullptr) {
        PathType->Path = path;
        PathType->ContentType = type;
    }
    Finish(kOk);
}
