/*
 * Lets the user edit how redirected requests are counted, which default page names are trimmed,
 * and the internal referrer of one site. The constructor builds three framed groups; Init copies
 * the site's values into the controls, OkToOk checks them and SaveValues writes them back, all
 * through the Website pointer the host sets. The redirect choice is kept in redirect_logic_, which
 * follows clicks on the radio buttons, while the other values are read from their controls when
 * needed. SaveValues does not check anything itself, so OkToOk has to be asked first.
 */
#include "analyser/ui/site/uc_web_server_properties.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/config/cls_internal_referrer.h"
#include "analyser/ui/config/config_ui_support.h"
#include "analyser/ui/config/form_internal_referrer_properties.h"
#include "analyser/site/cls_website.h"
#include "analyser/ui/site/site_ui_support.h"

using ConfigUi::Button;
using ConfigUi::CaptionLabel;
using ConfigUi::Q;
using ConfigUi::Trimmed;

namespace {

struct RedirectOption {
    // Serves both as the button's id in the group and as the value stored in the site, so changing
    // a number here changes what saved settings mean.
    std::int32_t logic;
    const char* object_name;
    // Plain source text; the constructor passes it through tr when it creates the button, since a
    // constexpr table cannot hold a translated QString.
    const char* caption;
};
constexpr RedirectOption kRedirectOptions[] = {
    {.logic = 1,
     .object_name = "OptRedirectLogic1",
     .caption = "&Smart detection: exclude original requests if a matching subsequent request is "
                "found (recommended)"},
    {.logic = 2,
     .object_name = "OptRedirectLogic2",
     .caption = "Always &include original requests"},
    {.logic = 3,
     .object_name = "OptRedirectLogic3",
     .caption = "Always &exclude original requests"},
};

}  // namespace

// Widgets start out as children of the tab and the three inner layouts have no parent.
// SiteUi::Frame then gives each layout to a group box, which takes over the widgets in it. The
// button group is not a widget: it just keeps the radio buttons exclusive and maps them to their
// ids.
UcWebServerProperties::UcWebServerProperties(QWidget* parent)
    : QWidget(parent),
      opt_redirect_logic_(new QButtonGroup(this)),
      check_trim_default_pages_(
          new QCheckBox(tr("&Trim any default page name listed below (recommended)"), this)),
      edit_default_page_names_(new QLineEdit(this)),
      but_internal_referrer_(
          Button(this, "ButInternalReferrer", tr("Internal &Referrer Settings..."))) {
    setObjectName(QStringLiteral("UcWebServerProperties"));
    check_trim_default_pages_->setObjectName(QStringLiteral("CheckTrimDefaultPages"));
    edit_default_page_names_->setObjectName(QStringLiteral("EditDefaultPageNames"));

    auto* redirection = new QVBoxLayout;
    redirection->addWidget(CaptionLabel(
        this, "LabRedirect1",
        tr("A web server may answer a request with a redirect (HTTP return code 301 or 302) to "
           "a more accurate URL, for example from a folder without its trailing slash to the "
           "folder, or from a folder to its default page. The browser then requests that URL, "
           "and both requests stand in the log.")));
    redirection->addWidget(
        CaptionLabel(this, "LabRedirect2",
                     tr("Counting both requests can double the hits of a folder's default page.")));
    QLabel* lab_question = CaptionLabel(this, "LabRedirectQuestion",
                                        tr("How should Logvane &analyze requests which returned "
                                           "a \"redirect\" response?"));
    redirection->addWidget(lab_question);
    for (const RedirectOption& option : kRedirectOptions) {
        auto* button = new QRadioButton(tr(option.caption), this);
        button->setObjectName(QString::fromLatin1(option.object_name));
        // Passing the logic as id lets idClicked deliver the value to store directly: a click on
        // the third option sends 3, with no translation from a position.
        opt_redirect_logic_->addButton(button, option.logic);
        redirection->addWidget(button);
        // A label's Alt key works only through a buddy, so the question's mnemonic leads to the
        // first option.
        if (option.logic == 1) lab_question->setBuddy(button);
    }
    redirection->addWidget(
        CaptionLabel(this, "LabRedirectHelp", tr("Click Help for more information")));

    QLabel* lab_names =
        CaptionLabel(this, "LabDefaultPageNames", tr("&List of default page names:"));
    lab_names->setBuddy(edit_default_page_names_);
    auto* pages = new QVBoxLayout;
    pages->addWidget(CaptionLabel(
        this, "LabDefaultPages",
        tr("A request for a folder's default page (such as /shop/index.htm) can be counted as "
           "a request for the folder itself (/shop/), so both appear as one line in the "
           "reports.")));
    pages->addWidget(check_trim_default_pages_);
    pages->addWidget(lab_names);
    pages->addWidget(edit_default_page_names_);
    pages->addWidget(CaptionLabel(this, "LabNamesHint",
                                  tr("Names are not case-sensitive. Separate multiple names with "
                                     "spaces (for example: default.asp index.htm)")));

    auto* referrers = new QGridLayout;
    referrers->addWidget(
        CaptionLabel(this, "LabInternalReferrer",
                     tr("If your web site uses non-standard file naming conventions, click this "
                        "button to manually configure how Logvane detects internal referrers:")),
        0, 0);
    referrers->addWidget(but_internal_referrer_, 0, 1, Qt::AlignTop);
    // The explanation takes the spare width and wraps in it; the button keeps its own size.
    referrers->setColumnStretch(0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SiteUi::Frame(this, tr("Redirection"), redirection));
    layout->addWidget(SiteUi::Frame(this, tr("Default pages"), pages));
    layout->addWidget(SiteUi::Frame(this, tr("Internal referrers"), referrers));
    layout->addStretch(1);

    // idClicked reports clicks by the user and not setChecked calls, so Init has to set
    // redirect_logic_ itself.
    connect(opt_redirect_logic_, &QButtonGroup::idClicked, this,
            [this](int logic) { redirect_logic_ = logic; });
    connect(but_internal_referrer_, &QPushButton::clicked, this, [this] { OnInternalReferrer(); });
}

// Null when no button has that id, that is, for a logic outside 1 to 3.
QRadioButton* UcWebServerProperties::OptRedirectLogic(int logic) const {
    return qobject_cast<QRadioButton*>(opt_redirect_logic_->button(logic));
}

// Overwrites whatever is in the controls, so calling it again drops unsaved entries. Without a
// site it leaves them alone.
void UcWebServerProperties::Init() {
    if (Website == nullptr) return;
    redirect_logic_ = Website->RedirectLogic();
    // A stored value without a button changes no selection but stays in redirect_logic_, so
    // SaveValues writes the same value back unless the user clicks an option.
    if (QAbstractButton* button = opt_redirect_logic_->button(redirect_logic_))
        button->setChecked(true);
    check_trim_default_pages_->setChecked(Website->TrimDefaultPages);
    edit_default_page_names_->setText(Q(Website->DefaultPageNames()));
}

void UcWebServerProperties::WebsiteChanged() {
    // Only the names are reloaded: the redirect choice and the trim box keep what the user has set
    // since Init. Names typed but not yet saved are replaced.
    if (Website != nullptr) edit_default_page_names_->setText(Q(Website->DefaultPageNames()));
}

// The names matter only while trimming is on: an empty field passes with the box cleared. The
// entry is trimmed first, so a field holding nothing but blanks counts as empty.
bool UcWebServerProperties::OkToOk() {
    if (!check_trim_default_pages_->isChecked() || !Trimmed(edit_default_page_names_).empty())
        return true;
    // Sent before the message and the setFocus below, so that a host can bring this tab to the
    // front first.
    emit focusRequested();
    (void)UiHooks::MessageBox(
        "You have checked the checkbox to have Logvane trim any default page file name that it "
        "finds at the end of any request, but you have not defined any default page names.\n\n"
        "Please either clear the checkbox, or enter the names of the default pages used by your "
        "web site.",
        MsgButtons::Ok, MsgIcon::Exclamation);
    edit_default_page_names_->setFocus();
    return false;
}

void UcWebServerProperties::SaveValues() {
    if (Website == nullptr) return;
    // Comes from the remembered value and not from the buttons, so it is valid even when no button
    // is checked.
    Website->SetRedirectLogic(redirect_logic_);
    Website->TrimDefaultPages = check_trim_default_pages_->isChecked();
    Website->SetDefaultPageNames(Trimmed(edit_default_page_names_));
}

void UcWebServerProperties::OnInternalReferrer() {
    // Checked before the site is dereferenced for its internal referrer. The lambda passes the
    // dialog on to the host through dialogAboutToShow.
    if (Website == nullptr) return;
    (void)ConfigUi::EditInDialog(this, Website->InternalReferrer(),
                                 &FormInternalReferrerProperties::InternalReferrer,
                                 [this](QDialog* dialog) { emit dialogAboutToShow(dialog); });
}
