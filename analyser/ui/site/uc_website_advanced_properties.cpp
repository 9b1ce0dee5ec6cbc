/*
 * Lets the user edit how HTTP methods, tracking cookies, the session timeout and spam referrers
 * are handled for one site. Init fills the controls from Website, OkToOk checks the session
 * minutes, and SaveValues writes the controls back with the cookie names normalised. The Common
 * Values button opens a picker whose names go into the two cookie fields only, so they reach the
 * site with the next SaveValues like typed ones. Website has to be set before Init; Init and
 * SaveValues do nothing without it.
 */
#include "analyser/ui/site/uc_website_advanced_properties.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/ui/config/config_ui_support.h"
#include "analyser/ui/config/form_tech_trackers.h"
#include "analyser/site/cls_website.h"
#include "analyser/ui/site/site_ui_support.h"
#include "analyser/site/website_entries.h"

using ConfigUi::Button;
using ConfigUi::CaptionLabel;
using ConfigUi::Q;
using ConfigUi::Trimmed;

namespace {

// Creates and names a box in one expression, so the constructor can use it in its initialiser
// list.
QCheckBox* Check(QWidget* parent, const char* object_name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(object_name));
    return box;
}

// The picker's names after the present ones, or in their place, as one normalised set.
QString MergedNames(const QLineEdit* edit, const std::string& picked, bool replace) {
    // The blank keeps the last present name and the first picked one apart: "ASPSESSION" and
    // "JSESSIONID=" give "ASPSESSION JSESSIONID=", not one run-together name. With replace set,
    // the present text is not read at all.
    const std::string names = replace ? picked : Trimmed(edit) + " " + picked;
    return Q(WebsiteEntries::NormalisedNames(names));
}

}  // namespace

// The controls are made in the initialiser list and then placed in three layouts without a parent.
// SiteUi::Frame puts each into a group box, which becomes the parent of the widgets in it. Values
// stay at Qt's defaults until Init.
UcWebsiteAdvancedProperties::UcWebsiteAdvancedProperties(QWidget* parent)
    : QWidget(parent),
      check_post_as_script_(Check(this, "CheckPostAsScript",
                                  tr("Always count &POST requests as scripts (recommended)"))),
      check_ignore_head_(Check(this, "CheckIgnoreHead",
                               tr("Ignore &HEAD requests (not recommended in most cases)"))),
      check_ignore_extended_(Check(this, "CheckIgnoreExtended",
                                   tr("Ignore requests with &extended methods (WebDAV, etc) (not "
                                      "recommended in most cases)"))),
      check_enable_trackers_(
          Check(this, "CheckEnableTrackers", tr("Enable user &and session tracking"))),
      edit_user_trackers_(SiteUi::Edit(this, "EditUserTrackers")),
      edit_session_trackers_(SiteUi::Edit(this, "EditSessionTrackers")),
      but_defaults_(Button(this, "ButDefaults", tr("&Common Values..."))),
      edit_session_minutes_(SiteUi::Edit(this, "EditSessionMinutes")),
      check_ignore_spam_referrers_(
          Check(this, "CheckIgnoreSpamReferrers", tr("&Ignore spam referrers"))) {
    setObjectName(QStringLiteral("UcWebsiteAdvancedProperties"));
    edit_session_minutes_->setMaximumWidth(80);

    auto* methods = new QVBoxLayout;
    methods->addWidget(CaptionLabel(
        this, "LabMethods",
        tr("If the HTTP method is logged, it will be evaluated before any comparisons to special "
           "paths or file types. If the logs do not contain the HTTP method, then each hit will "
           "be assumed to be a GET request.")));
    methods->addWidget(check_post_as_script_);
    methods->addWidget(check_ignore_head_);
    methods->addWidget(check_ignore_extended_);

    QLabel* lab_user = SiteUi::FieldLabel(this, "LabUserTrackers", tr("&User tracking cookies:"));
    // The mnemonics of the captions work through their buddies; without one, Alt+U would not reach
    // the edit.
    lab_user->setBuddy(edit_user_trackers_);
    QLabel* lab_session =
        SiteUi::FieldLabel(this, "LabSessionTrackers", tr("&Session tracking cookies:"));
    lab_session->setBuddy(edit_session_trackers_);
    QLabel* lab_minutes =
        SiteUi::FieldLabel(this, "LabSessionMinutes", tr("Sessions timeo&ut after:"));
    lab_minutes->setBuddy(edit_session_minutes_);
    auto* minutes = new QHBoxLayout;
    minutes->addWidget(lab_minutes);
    minutes->addWidget(edit_session_minutes_);
    minutes->addWidget(SiteUi::FieldLabel(this, "LabMinutes", tr("(minutes)")));
    minutes->addStretch(1);
    // Three columns: caption, edit and example. The rows of running text and the tracking box span
    // all three, so they do not widen the caption column.
    auto* tracking = new QGridLayout;
    tracking->addWidget(check_enable_trackers_, 0, 0, 1, 3);
    tracking->addWidget(
        CaptionLabel(this, "LabTrackers",
                     tr("Specify any cookie variable names used for tracking users or sessions. "
                        "User tracking cookies take precendence over session tracking cookies.")),
        1, 0, 1, 3);
    tracking->addWidget(lab_user, 2, 0);
    tracking->addWidget(edit_user_trackers_, 2, 1);
    tracking->addWidget(
        SiteUi::FieldLabel(this, "LabUserExample", tr("Example: ASPSESSION,JSESSIONID=")), 2, 2);
    tracking->addWidget(lab_session, 3, 0);
    tracking->addWidget(edit_session_trackers_, 3, 1);
    tracking->addWidget(SiteUi::FieldLabel(this, "LabSessionExample", tr("Example: OASISID=")), 3,
                        2);
    tracking->addWidget(
        CaptionLabel(this, "LabTrackersHint",
                     tr("To match an entire cookie name, follow the name with an equal sign; "
                        "otherwise, just the leading characters will be matched. You can list "
                        "several possible variable names in each field; separate values with a "
                        "space or comma. Names are not case-sensitive.")),
        4, 0, 1, 3);
    tracking->addWidget(but_defaults_, 5, 0);
    tracking->addLayout(minutes, 6, 0, 1, 3);
    // Spare width goes to the edits in the middle column, while captions and examples keep theirs.
    tracking->setColumnStretch(1, 1);

    auto* spam = new QVBoxLayout;
    spam->addWidget(check_ignore_spam_referrers_);
    spam->addWidget(CaptionLabel(this, "LabSpam",
                                 tr("Logvane can automatically ignore all requests from any "
                                    "visit that sends a referrer field containing a spam URL.")));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SiteUi::Frame(this, tr("Handling of HTTP methods"), methods));
    layout->addWidget(SiteUi::Frame(this, tr("User and session tracking"), tracking));
    layout->addWidget(SiteUi::Frame(this, tr("Spam referrers"), spam));
    layout->addStretch(1);

    connect(but_defaults_, &QPushButton::clicked, this, [this] { OnDefaults(); });
}

// Copies the site into the controls, replacing anything entered since the last call. The minutes
// are a number in the site and text here, so OkToOk and SaveValues have to parse them again.
void UcWebsiteAdvancedProperties::Init() {
    if (Website == nullptr) return;
    check_post_as_script_->setChecked(Website->PostForcesScript);
    check_ignore_head_->setChecked(Website->IgnoreHead);
    check_ignore_extended_->setChecked(Website->IgnoreExtended);
    check_ignore_spam_referrers_->setChecked(Website->IgnoreSpamReferrers);
    check_enable_trackers_->setChecked(Website->UseTrackers);
    edit_user_trackers_->setText(Q(Website->UserTrackers));
    edit_session_trackers_->setText(Q(Website->SessionTrackers));
    edit_session_minutes_->setText(QString::number(Website->SessionMinutes()));
}

// The minutes are the one entry that can be refused. They go through the same SessionMinutesFrom
// as in SaveValues, so an entry accepted here is also one that gets stored. The check applies even
// when tracking is switched off.
bool UcWebsiteAdvancedProperties::OkToOk() {
    if (WebsiteEntries::SessionMinutesFrom(Trimmed(edit_session_minutes_))) return true;
    // The host hears of the problem before the message opens, so it can show this tab first; the
    // field gets the focus once the message is closed.
    emit focusRequested();
    (void)UiHooks::MessageBox(
        "Please specify the duration (in minutes) after which a user's session expires. If you "
        "are unsure of what value to use, try using a common value such as 30.",
        MsgButtons::Ok, MsgIcon::Exclamation);
    edit_session_minutes_->setFocus();
    return false;
}

// Writes straight into the site and does not repeat OkToOk's message; the host asks OkToOk first.
void UcWebsiteAdvancedProperties::SaveValues() {
    if (Website == nullptr) return;
    Website->PostForcesScript = check_post_as_script_->isChecked();
    Website->IgnoreHead = check_ignore_head_->isChecked();
    Website->IgnoreExtended = check_ignore_extended_->isChecked();
    Website->IgnoreSpamReferrers = check_ignore_spam_referrers_->isChecked();
    Website->UseTrackers = check_enable_trackers_->isChecked();
    // An entry that gives no minutes leaves the site's present value as it is, rather than storing
    // zero.
    if (const auto minutes = WebsiteEntries::SessionMinutesFrom(Trimmed(edit_session_minutes_)))
        Website->SetSessionMinutes(*minutes);
    // Normalised on the way into the site; the field itself keeps the text as typed until the next
    // Init.
    Website->UserTrackers = WebsiteEntries::NormalisedNames(Trimmed(edit_user_trackers_));
    Website->SessionTrackers = WebsiteEntries::NormalisedNames(Trimmed(edit_session_trackers_));
}

void UcWebsiteAdvancedProperties::OnDefaults() {
    // Lives on the stack for this call only, so its answers have to be read before the method
    // returns. Its parent does not delete it as well, because a destroyed child takes itself off
    // the parent's list.
    FormTechTrackers picker(this);
    // Sent before ShowModal, while the host can still move the picker.
    emit dialogAboutToShow(&picker);
    picker.TechDefaultsPath = TechDefaultsPath;
    picker.Init();
    // Any result other than kOk leaves both cookie fields untouched.
    if (picker.ShowModal() != FormTechTrackers::kOk) return;
    // One answer governs both fields. When replacing, a kind for which nothing was picked loses
    // its present names too; when adding, an empty pick keeps them.
    const bool replace = picker.DeleteExisting();
    edit_user_trackers_->setText(MergedNames(edit_user_trackers_, picker.UserIds(), replace));
    edit_session_trackers_->setText(
        MergedNames(edit_session_trackers_, picker.SessionIds(), replace));
}
