/*
 * Loads two text fields from the caller's provider and writes them back on OK. Init copies
 * Provider into the fields, the picker changes the fields alone, and OnOk is the one place that
 * writes to Provider, so Cancel leaves the caller's object as it was. Provider is a plain pointer:
 * set it before Init and keep the object alive until the dialog has closed.
 */
#include "analyser/ui/config/form_search_provider.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/config/cls_search_providers.h"
#include "analyser/ui/config/config_ui_support.h"
#include "analyser/widgets/shell_api_widgets.h"

FormSearchProvider::FormSearchProvider(QWidget* parent)
    : ModalForm(parent),
      edit_name_(new QLineEdit(this)),
      edit_home_page_url_(new QLineEdit(this)),
      but_browse_url_(ConfigUi::Button(this, "ButBrowseUrl", tr("Pic&k with Browser..."))),
      but_ok_(ConfigUi::Button(this, "ButOK", tr("OK"))),
      but_cancel_(ConfigUi::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(ConfigUi::Button(this, "Command4", tr("&Help"))) {
    setObjectName(QStringLiteral("FormSearchProvider"));
    setWindowTitle(tr("Search Provider"));
    edit_name_->setObjectName(QStringLiteral("EditName"));
    edit_home_page_url_->setObjectName(QStringLiteral("EditHomePageUrl"));
    // An auto-default button can be the one that Enter presses, so this keeps Enter in a field
    // from opening the picker.
    but_browse_url_->setAutoDefault(false);
    (void)ShellApi::EnableAutoComplete(edit_home_page_url_, ShellApi::kAutoCompleteUrls);

    QLabel* lab_name = ConfigUi::CaptionLabel(this, "Label1", tr("&Name:"));
    // The buddy makes the label's mnemonic work: Alt+N moves the focus to the name field.
    lab_name->setBuddy(edit_name_);
    QLabel* lab_url = ConfigUi::CaptionLabel(this, "Label2", tr("Home &page URL:"));
    lab_url->setBuddy(edit_home_page_url_);

    auto* fields = new QGridLayout;
    fields->addWidget(lab_name, 0, 0);
    // The name spans columns 1 and 2, so it ends level with the browse button in the row below.
    fields->addWidget(edit_name_, 0, 1, 1, 2);
    fields->addWidget(lab_url, 1, 0);
    fields->addWidget(edit_home_page_url_, 1, 1);
    fields->addWidget(but_browse_url_, 1, 2);
    fields->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    resize(520, 140);

    connect(but_browse_url_, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(but_ok_, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

void FormSearchProvider::Init() {
    // Without a provider both fields are emptied, which also clears text left from an earlier use
    // of the form.
    edit_name_->setText(Provider != nullptr ? ConfigUi::Q(Provider->ProviderName) : QString());
    edit_home_page_url_->setText(Provider != nullptr ? ConfigUi::Q(Provider->HomePageUrl)
                                                     : QString());
}

void FormSearchProvider::OnBrowse() {
    const auto picked =
        ConfigUi::PickUrl(this, but_browse_url_, ConfigUi::Trimmed(edit_home_page_url_));
    // No picked page leaves both fields untouched.
    if (!picked) return;
    edit_home_page_url_->setText(ConfigUi::Q(picked->url.FullUrl()));
    // A name of blanks alone counts as empty and is replaced by the page title; any other name
    // stays.
    if (ConfigUi::Trimmed(edit_name_).empty()) edit_name_->setText(ConfigUi::Q(picked->title));
}

void FormSearchProvider::OnOk() {
    // The check comes before any write, so a refused entry leaves Provider unchanged and the
    // dialog open.
    if (!ConfigUi::RefuseControlCharacters(
            {{edit_name_, "Name"}, {edit_home_page_url_, "Home page URL"}}))
        return;
    if (Provider != nullptr) {
        Provider->ProviderName = ConfigUi::Trimmed(edit_name_);
        Provider->HomePageUrl = ConfigUi::Trimmed(edit_home_page_url_);
    }
    Finish(kOk);
}
