/*
 * Builds the tab and moves values between its fields and Website. Init copies the site into the
 * fields, OkToOk checks the fields without changing the site, and SaveValues copies them back. Two
 * paths write to the site earlier: OnHomePageEdited, run on each change of the address field, and
 * TakePickedHomePage. Because a text set by code raises the same change signal as typing, Init
 * sets loading_ while it fills the fields, so that loading does not count as an edit. Most methods
 * tolerate a null Website by doing nothing.
 */
#include "analyser/ui/site/uc_website_general_properties.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/ui/config/config_ui_support.h"
#include "analyser/site/cls_website.h"
#include "analyser/ui/site/site_ui_support.h"
#include "analyser/site/website_entries.h"
#include "analyser/widgets/shell_api_widgets.h"

using ConfigUi::Button;
using ConfigUi::CaptionLabel;
using ConfigUi::Q;
using ConfigUi::S;
using ConfigUi::Trimmed;

// The fields and buttons are created in the initialiser list, so the layout code below can use
// them in any order. They are children of the tab, which deletes them.
UcWebsiteGeneralProperties::UcWebsiteGeneralProperties(QWidget* parent)
    : QWidget(parent),
      edit_name_(new QLineEdit(this)),
      lab_name_display_sample_(SiteUi::NameSampleLabel(this, "LabNameDisplaySample", 12)),
      edit_home_page_url_(new QLineEdit(this)),
      but_browse_home_page_url_(Button(this, "ButBrowseHomePageUrl", tr("Pic&k with Browser..."))),
      edit_reports_folder_(new QLineEdit(this)),
      but_browse_reports_folder_(Button(this, "ButBrowseReportsFolder", tr("&Browse..."))),
      but_auto_select_(Button(this, "ButAutoSelect", tr("&Auto-select"))),
      list_months_(new QComboBox(this)) {
    setObjectName(QStringLiteral("UcWebsiteGeneralProperties"));
    edit_name_->setObjectName(QStringLiteral("EditName"));
    edit_home_page_url_->setObjectName(QStringLiteral("EditHomePageUrl"));
    edit_reports_folder_->setObjectName(QStringLiteral("EditReportsFolder"));
    list_months_->setObjectName(QStringLiteral("ListMonths"));
    ShellApi::EnableAutoComplete(edit_home_page_url_, ShellApi::kAutoCompleteUrls);
    ShellApi::EnableAutoComplete(edit_reports_folder_, ShellApi::kAutoCompleteFolders);

    QLabel* lab_name = SiteUi::FieldLabel(this, "LabName", tr("Web site &name:"));
    // A buddy lets the label's mnemonic (the letter after "&") move the focus to the field. The
    // other setBuddy calls serve the same end, so each letter has to stay unique on the tab.
    lab_name->setBuddy(edit_name_);
    auto* name = new QGridLayout;
    name->addWidget(lab_name, 0, 0);
    name->addWidget(edit_name_, 0, 1);
    name->addWidget(CaptionLabel(this, "LabSample",
                                 tr("This is how your web site name will appear at the top of "
                                    "Logvane reports:")),
                    1, 0, 1, 2);
    name->addWidget(lab_name_display_sample_, 2, 0, 1, 2);
    name->addWidget(
        CaptionLabel(this, "LabFits", tr("Make sure the name fits within the space provided.")), 3,
        0, 1, 2);
    name->setColumnStretch(1, 1);

    QLabel* lab_home = CaptionLabel(this, "LabHomePageUrl",
                                    tr("Please specify the &home page URL of your web site:"));
    lab_home->setBuddy(edit_home_page_url_);
    auto* home = new QGridLayout;
    home->addWidget(lab_home, 0, 0, 1, 2);
    home->addWidget(edit_home_page_url_, 1, 0, 1, 2);
    home->addWidget(CaptionLabel(this, "LabPick",
                                 tr("Click this button to select the correct value via a pop-up "
                                    "browser:")),
                    2, 0);
    home->addWidget(but_browse_home_page_url_, 2, 1);
    home->addWidget(CaptionLabel(this, "LabSlash",
                                 tr("Be sure that the URL ends with a slash, not a file name.")),
                    3, 0, 1, 2);
    home->addWidget(
        CaptionLabel(this, "LabValid", tr("Valid example:  http://www.example.com/mysite/")), 4, 0,
        1, 2);
    home->addWidget(CaptionLabel(this, "LabInvalid",
                                 tr("Invalid example:  http://www.example.com/mysite/index.html")),
                    5, 0, 1, 2);
    home->setColumnStretch(0, 1);

    QLabel* lab_folder = SiteUi::FieldLabel(this, "LabReportsFolder", tr("&Folder:"));
    lab_folder->setBuddy(edit_reports_folder_);
    auto* folder = new QGridLayout;
    folder->addWidget(
        CaptionLabel(this, "LabWhere", tr("Where should Logvane save reports for this web site?")),
        0, 0, 1, 4);
    folder->addWidget(lab_folder, 1, 0);
    folder->addWidget(edit_reports_folder_, 1, 1);
    folder->addWidget(but_browse_reports_folder_, 1, 2);
    folder->addWidget(but_auto_select_, 1, 3);
    folder->addWidget(CaptionLabel(this, "LabNetwork",
                                   tr("Note:  Be sure to specify a network location if you want "
                                      "other users to be able to directly view the reports.")),
                      2, 0, 1, 4);
    folder->setColumnStretch(1, 1);

    QLabel* lab_months =
        SiteUi::FieldLabel(this, "LabMonths", tr("What is the first month of the fiscal &year?"));
    lab_months->setBuddy(list_months_);
    auto* calendar = new QHBoxLayout;
    calendar->addWidget(lab_months);
    calendar->addWidget(list_months_);
    calendar->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SiteUi::Frame(this, tr("Web site name"), name));
    layout->addWidget(SiteUi::Frame(this, tr("Home page URL"), home));
    layout->addWidget(SiteUi::Frame(this, tr("Reports folder"), folder));
    layout->addWidget(SiteUi::Frame(this, tr("Calendar"), calendar));
    layout->addStretch(1);

    // The sample label takes the text untrimmed, on typing and on setText alike. As the connection
    // exists before Init runs, the loaded title reaches the sample with no further call.
    connect(edit_name_, &QLineEdit::textChanged, lab_name_display_sample_, &QLabel::setText);
    // textChanged, unlike textEdited, also fires when code sets the text. A picked page therefore
    // passes through OnHomePageEdited too, and Init has to hold it off with loading_.
    connect(edit_home_page_url_, &QLineEdit::textChanged, this, [this] { OnHomePageEdited(); });
    connect(but_browse_home_page_url_, &QPushButton::clicked, this, [this] { OnPickHomePage(); });
    connect(but_auto_select_, &QPushButton::clicked, this, [this] { OnAutoSelect(); });
    connect(but_browse_reports_folder_, &QPushButton::clicked, this,
            [this] { OnBrowseReportsFolder(); });
}

// Can be called again: the month list is emptied first, so it does not grow to 24 entries. The
// months are filled in even without a site; the other fields then stay as they are.
void UcWebsiteGeneralProperties::Init() {
    list_months_->clear();
    const QLocale locale;
    // The loop puts month m at index m - 1, which the conversions in Init and SaveValues rely on.
    // In an English locale the first entry reads "1 - January". Sorting the list or adding a blank
    // entry would break that link.
    for (int month = 1; month <= 12; ++month)
        list_months_->addItem(QString::number(month) + QStringLiteral(" - ") +
                              locale.standaloneMonthName(month, QLocale::LongFormat));
    if (Website == nullptr) return;
    // Must be set before the address is put in its field: otherwise OnHomePageEdited would rewrite
    // the site's stored internal referrer merely because the tab was opened.
    loading_ = true;
    edit_name_->setText(Q(Website->Title));
    edit_home_page_url_->setText(Q(Website->HomePageUrl.FullUrl()));
    edit_reports_folder_->setText(Q(Website->ReportsFolder));
    // Months count from 1 and list entries from 0: a fiscal year starting in April is month 4 and
    // selects index 3; SaveValues adds the 1 again.
    list_months_->setCurrentIndex(Website->Q1Month() - 1);
    loading_ = false;
}

// The order matters: the host is told first, so it can bring the tab forward before the message
// appears, and the field gets the focus after the message is closed. The constant answer lets
// OkToOk refuse in one return statement.
bool UcWebsiteGeneralProperties::Refuse(const std::string& message, QWidget* field) {
    emit focusRequested();
    (void)UiHooks::MessageBox(message, MsgButtons::Ok, MsgIcon::Exclamation);
    field->setFocus();
    return false;
}

// Checks home page, name and folder in that order and stops at the first problem, so the user sees
// one message at a time. The texts are trimmed just as SaveValues trims them, so what is checked
// is what gets stored.
bool UcWebsiteGeneralProperties::OkToOk() {
    const std::string home_page = Trimmed(edit_home_page_url_);
    if (const EntryRules::Problem problem = SiteUi::HomePageProblem(home_page))
        return Refuse(*problem, edit_home_page_url_);
    // back() needs a non-empty text, so this test has to stay behind the HomePageProblem check. An
    // address ending in "/mysite/index.html" is refused here, one ending in "/mysite/" passes.
    if (home_page.back() != '/')
        return Refuse(
            "The home page for your web site must end with a slash.  Do not include any default "
            "file name or query string at the end of the path.",
            edit_home_page_url_);
    // The site's own id goes along so that keeping its present name is not reported as a
    // duplicate.
    if (const EntryRules::Problem problem = SiteUi::SiteNameProblem(Trimmed(edit_name_), SiteId()))
        return Refuse(*problem, edit_name_);
    const std::string folder = Trimmed(edit_reports_folder_);
    if (const EntryRules::Problem problem = SiteUi::ReportsFolderProblem(folder))
        return Refuse(*problem, edit_reports_folder_);
    if (!WebsiteEntries::FolderUsable(folder))
        return Refuse(
            "Please specify the full path to a valid folder. The folder will be created if it "
            "does not exist.\n\nThe folder that you have currently specified cannot be "
            "created:\n\n" +
                folder,
            edit_reports_folder_);
    return true;
}

// Checks nothing itself, so OkToOk has to have answered true. Init must have run as well: an empty
// month list has index -1, which would be stored as month 0.
void UcWebsiteGeneralProperties::SaveValues() {
    if (Website == nullptr) return;
    Website->Title = Trimmed(edit_name_);
    Website->HomePageUrl.SetFullUrl(Trimmed(edit_home_page_url_));
    Website->ReportsFolder = Trimmed(edit_reports_folder_);
    Website->SetQ1Month(list_months_->currentIndex() + 1);
}

void UcWebsiteGeneralProperties::OnHomePageEdited() {
    if (loading_ || Website == nullptr) return;
    // Only a web address moves the internal referrer: a half-typed or mistyped text would make
    // its host one.
    const std::string home_page = Trimmed(edit_home_page_url_);
    // A Problem that holds a message means the text is not acceptable yet; the referrer then keeps
    // the value from the last acceptable text.
    if (SiteUi::HomePageProblem(home_page)) return;
    Website->InternalReferrer().ExtractHostAndUri(home_page);
}

std::string UcWebsiteGeneralProperties::SiteId() const {
    return Website != nullptr ? Website->Id() : std::string();
}

// Works on a copy of the picked address and cuts its query string before the site sees it. The
// signal comes last, when both the site and the fields hold the new values.
void UcWebsiteGeneralProperties::TakePickedHomePage(const ConfigUi::PickedPage& page) {
    if (Website == nullptr) return;
    ClsUrl url = page.url;
    url.TrimQueryString();
    Website->SetHomePageUrl(url.FullUrl());
    // The field is filled from the site, not from the picked address, because SetHomePageUrl may
    // store a different one (the page's folder). Setting the text also runs OnHomePageEdited, so
    // the internal referrer follows the picked page.
    edit_home_page_url_->setText(Q(Website->HomePageUrl.FullUrl()));
    // A name already typed wins over the page's title; blanks alone count as no name.
    if (Trimmed(edit_name_).empty()) edit_name_->setText(Q(page.title));
    emit homePageUrlChanged();
}

// Without a picked page nothing changes. Either way the focus returns to the button that opened
// the picker.
void UcWebsiteGeneralProperties::OnPickHomePage() {
    const auto picked =
        ConfigUi::PickUrl(window(), but_browse_home_page_url_, Trimmed(edit_home_page_url_));
    if (picked) TakePickedHomePage(*picked);
    but_browse_home_page_url_->setFocus();
}

// The suggestion depends on the name as typed now, not on the stored title. Without a suggestion
// the folder field keeps its text.
void UcWebsiteGeneralProperties::OnAutoSelect() {
    if (const auto folder = SiteUi::AutoSelectReportsFolder(Trimmed(edit_name_), SiteId()))
        edit_reports_folder_->setText(Q(*folder));
}

// The present text is handed over to the dialog, and the answer goes into the field unchecked;
// OkToOk judges it later.
void UcWebsiteGeneralProperties::OnBrowseReportsFolder() {
    edit_reports_folder_->setText(Q(ShellApi::BrowseForFolder(Trimmed(edit_reports_folder_), this,
                                                              SiteUi::kReportsFolderPrompt)));
}
