/*
 * Builds a modal dialog with a check list of technologies on the left and, on the right, a
 * two-column view derived from the ticks. A derived class supplies the captions through Texts and
 * the view's rows through FillView. Init fills the technologies and has to run before the dialog
 * is shown; from then on a changed item leads to RebuildView. OK stores the state of the delete
 * box and calls Collect before the dialog closes.
 */
#include "analyser/ui/config/tech_picker_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/ui/config/config_ui_support.h"

// The constructor only builds and connects widgets: FillView is pure virtual and the derived part
// does not exist yet, so the first filling has to wait for Init.
TechPickerForm::TechPickerForm(const Texts& texts, QWidget* parent)
    : ModalForm(parent),
      kind_(texts.kind),
      list_technologies_(new QListWidget(this)),
      list_view_(new QTreeWidget(this)),
      check_delete_existing_(new QCheckBox(texts.delete_caption, this)),
      but_ok_(ConfigUi::Button(this, "ButOK", tr("OK"))),
      but_cancel_(ConfigUi::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(ConfigUi::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QString::fromLatin1(texts.object_name));
    setWindowTitle(texts.caption);
    list_technologies_->setObjectName(QStringLiteral("ListTechnologies"));
    list_view_->setObjectName(QString::fromLatin1(texts.list_view_name));
    list_view_->setColumnCount(2);
    list_view_->setHeaderLabels({texts.first_column, texts.second_column});
    list_view_->setRootIsDecorated(false);
    list_view_->setUniformRowHeights(true);
    list_view_->header()->setStretchLastSection(true);
    list_view_->setColumnWidth(0, 130);
    check_delete_existing_->setObjectName(QStringLiteral("CheckDeleteExisting"));

    QLabel* lab_technologies = ConfigUi::CaptionLabel(this, "Label2", tr("&List of technologies:"));
    lab_technologies->setBuddy(list_technologies_);
    QLabel* lab_view = ConfigUi::CaptionLabel(this, "Label3", texts.list_view_label);
    lab_view->setBuddy(list_view_);

    auto* lists = new QGridLayout;
    lists->addWidget(lab_technologies, 0, 0);
    lists->addWidget(list_technologies_, 1, 0);
    lists->addWidget(lab_view, 0, 1);
    lists->addWidget(list_view_, 1, 1);
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ConfigUi::CaptionLabel(this, "Label1", texts.introduction));
    layout->addSpacing(6);
    layout->addLayout(lists, 1);
    layout->addWidget(ConfigUi::CaptionLabel(this, "Label4", texts.note));
    layout->addWidget(check_delete_existing_);
    layout->addSpacing(6);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    resize(800, 440);

    // itemChanged reports a change of any item data, not only of a tick; RebuildView starts from
    // an empty view, so an extra call repeats work without doubling rows.
    connect(list_technologies_, &QListWidget::itemChanged, this, [this] { RebuildView(); });
    connect(but_ok_, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

void TechPickerForm::Init() {
    ConfigUi::FillTechnologies(list_technologies_, defaults_, TechDefaultsPath, kind_);
    // The explicit rebuild is needed because emptying the technology list raises no itemChanged,
    // so rows from an earlier Init could otherwise stay in the view.
    RebuildView();
}

bool TechPickerForm::SetTicked(std::int32_t index, bool ticked) {
    return ConfigUi::SetTechnologyTicked(list_technologies_, index, ticked);
}

std::vector<std::int32_t> TechPickerForm::TickedIndices() const {
    return ConfigUi::TickedTechnologies(list_technologies_);
}

void TechPickerForm::RebuildView() {
    list_view_->clear();
    FillView(TickedIndices());
}

void TechPickerForm::OnOk() {
    delete_existing_ = check_delete_existing_->isChecked();
    // Collect runs before Finish, so the derived results are ready when the caller's ShowModal
    // returns.
    Collect();
    Finish(kOk);
}
