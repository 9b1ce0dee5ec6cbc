/*
 * Lets the user edit a web site's properties on tabbed pages, working on a copy so that Cancel
 * leaves the site as it was. EditWebsiteProperties clones the site, gives the clone to the form,
 * calls Init to hand it on to the pages, and shows the form modally. On OK the pages with checks
 * must agree before values are saved into the clone, which the site then absorbs and saves.
 * Website and TechDefaultsPath must be set before Init, since the pages receive them there.
 */
#include "analyser/ui/site/form_website_properties.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/ui/config/config_ui_support.h"
#include "analyser/ui/config/uc_file_types.h"
#include "analyser/ui/config/uc_path_types.h"
#include "analyser/ui/reports/uc_xsl_templates.h"
#include "analyser/site/cls_website.h"
#include "analyser/ui/site/uc_web_server_properties.h"
#include "analyser/ui/site/uc_website_advanced_properties.h"
#include "analyser/ui/site/uc_website_general_properties.h"
#include "analyser/widgets/utils_widgets.h"

FormWebsiteProperties::FormWebsiteProperties(QWidget* parent)
    : ModalForm(parent),
      tab_main_(new QTabWidget(this)),
      general_(new UcWebsiteGeneralProperties),
      file_types_(new UcFileTypes),
      path_types_(new UcPathTypes),
      web_server_(new UcWebServerProperties),
      xsl_templates_(new UcXslTemplates),
      advanced_(new UcWebsiteAdvancedProperties),
      but_ok_(ConfigUi::Button(this, "ButOK", tr("OK"))),
      but_cancel_(ConfigUi::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(ConfigUi::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QStringLiteral("FormWebsiteProperties"));
    setWindowTitle(tr("Web Site Properties"));
    tab_main_->setObjectName(QStringLiteral("TabMain"));
    general_->setObjectName(QStringLiteral("WebsiteGeneralPropertiesMain"));
    file_types_->setObjectName(QStringLiteral("FileTypesMain"));
    path_types_->setObjectName(QStringLiteral("PathTypesMain"));
    web_server_->setObjectName(QStringLiteral("WebServerPropertiesMain"));
    xsl_templates_->setObjectName(QStringLiteral("XslTemplatesMain"));
    advanced_->setObjectName(QStringLiteral("WebsiteAdvancedPropsMain"));
    // The pages are created without a parent; addTab makes the tab widget own them, so they are
    // deleted with the form.
    tab_main_->addTab(general_, tr("General"));
    tab_main_->addTab(file_types_, tr("File Types"));
    tab_main_->addTab(path_types_, tr("Special Paths"));
    tab_main_->addTab(web_server_, tr("Web Server"));
    tab_main_->addTab(xsl_templates_, tr("XSL Templates"));
    tab_main_->addTab(advanced_, tr("Advanced"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tab_main_, 1);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    resize(660, 640);

    const auto place = [this](QDialog* dialog) { Utils::OffsetFormFromOwner(this, dialog); };
    connect(file_types_, &UcFileTypes::dialogAboutToShow, this, place);
    connect(path_types_, &UcPathTypes::dialogAboutToShow, this, place);
    connect(web_server_, &UcWebServerProperties::dialogAboutToShow, this, place);
    connect(advanced_, &UcWebsiteAdvancedProperties::dialogAboutToShow, this, place);
    // A page can ask for focus while another tab is in front, for instance when its check fails on
    // OK, so its tab is brought forward.
    connect(general_, &UcWebsiteGeneralProperties::focusRequested, this,
            [this] { tab_main_->setCurrentIndex(kTabGeneral); });
    connect(web_server_, &UcWebServerProperties::focusRequested, this,
            [this] { tab_main_->setCurrentIndex(kTabWebServer); });
    connect(advanced_, &UcWebsiteAdvancedProperties::focusRequested, this,
            [this] { tab_main_->setCurrentIndex(kTabAdvanced); });
    // The server page hears of a changed home page address at once, before anything is saved.
    connect(general_, &UcWebsiteGeneralProperties::homePageUrlChanged, web_server_,
            &UcWebServerProperties::WebsiteChanged);
    connect(but_ok_, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { reject(); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

void FormWebsiteProperties::Init() {
    general_->Website = Website;
    general_->Init();
    // These two pages get pointers to lists inside the site, not the site itself, hence the null
    // test before taking the addresses.
    file_types_->FileTypes = Website != nullptr ? &Website->FileTypes : nullptr;
    file_types_->TechDefaultsPath = TechDefaultsPath;
    file_types_->Init();
    path_types_->PathTypes = Website != nullptr ? &Website->PathTypes : nullptr;
    path_types_->Init();
    xsl_templates_->Website = Website;
    xsl_templates_->Init();
    advanced_->Website = Website;
    advanced_->TechDefaultsPath = TechDefaultsPath;
    advanced_->Init();
    web_server_->Website = Website;
    web_server_->Init();
}

void FormWebsiteProperties::OnOk() {
    // Every check comes before the first save, so a refusal leaves the form open with none of the
    // three pages saved. The first page to refuse stops the later checks.
    if (!general_->OkToOk() || !web_server_->OkToOk() || !advanced_->OkToOk()) return;
    general_->SaveValues();
    advanced_->SaveValues();
    web_server_->SaveValues();
    // Detaching must follow the saves, which need the pages' site pointers.
    Detach();
    Finish(kOk);
}

void FormWebsiteProperties::reject() {
    Detach();
    ModalForm::reject();
}

void FormWebsiteProperties::Detach() {
    general_->Website = nullptr;
    advanced_->Website = nullptr;
    web_server_->Website = nullptr;
}

// Returns false on Cancel, with the site untouched because the form only ever held the clone. True
// means OK was chosen, even when writing the site failed.
bool EditWebsiteProperties(QWidget* parent, ClsWebsite& site) {
    const std::unique_ptr<ClsWebsite> copy = site.Clone();
    {
        // The inner block destroys the form before the clone is absorbed, so no page still points
        // into it by then.
        FormWebsiteProperties form(parent);
        Utils::OffsetFormFromOwner(parent, &form);
        form.Website = copy.get();
        form.Init();
        if (form.ShowModal() != FormWebsiteProperties::kOk) return false;
    }
    site.Absorb(*copy);
    (void)site.Save();  // Save tells the user what could not be written
    return true;
}
