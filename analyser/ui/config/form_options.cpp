/*
 * Builds a tabbed modal dialog for program-wide settings, loads the stored values into its
 * controls and writes them back when the user accepts. Construction just makes and lays out the
 * controls; Init must run afterwards to fill them and to hand the search tab its working copy. OK
 * runs both checks first, then moves that copy into the program's search definitions, passes the
 * DNS and other fields to the settings object and closes. The cache buttons bypass that path and
 * act at once. Settings and singletons come from Globals and may be null, so the handlers test for
 * that first.
 */
#include "analyser/ui/config/form_options.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>
#include <vector>

#include "analyser/common/entry_rules.h"
#include "analyser/common/help.h"
#include "analyser/common/i_engine.h"
#include "analyser/common/shell_api.h"
#include "analyser/common/silenced_messages.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/utils.h"
#include "analyser/common/win_api.h"
#include "analyser/config/cls_search_objects.h"
#include "analyser/ui/config/config_ui_support.h"
#include "analyser/ui/config/uc_search_engines.h"
#include "analyser/logs/cls_dns_mgr.h"
#include "analyser/logs/tarvex.h"
#include "analyser/ui/reports/uc_chart_templates.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_singletons.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/uc_3d_line.h"
#include "analyser/widgets/utils_widgets.h"

namespace {

// Shared by both cache actions, which show it instead of asking for confirmation when the cache
// file is not there.
constexpr const char* kNoCacheFile =
    "There is no local DNS cache file at this point, so there is nothing to delete.";

// The field accepts any text, since no validator is set; the range is enforced later, when
// ValuesAreValid runs on OK. The object name is what a lookup by name would find, so it has to
// stay unique within the form.
QLineEdit* NumberEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaximumWidth(70);
    return edit;
}

QString Number(std::int32_t value) {
    return QString::number(value);
}

// The error_code overload keeps exists() from throwing on a file system error; such an error
// counts as "no file". An empty path, which OnClearDnsCache passes when there are no settings, is
// also answered with false.
bool FileExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

// Returns null while the singletons object is missing, so both cache handlers test the result
// before calling it.
ClsDnsMgr* DnsMgr() {
    ClsSingletons* singletons = Globals::Singletons();
    return singletons != nullptr ? singletons->DnsMgr() : nullptr;
}

}  // namespace

// The controls are created in the initializer list because BuildDnsPage and BuildOtherPage, called
// from the body, place them on their pages. Index 0 of opt_resolver_ is Auto-detect and index 1 is
// the manual server; Init, the checks and OnOk rely on that order. No setting is read here.
FormOptions::FormOptions(QWidget* parent)
    : ModalForm(parent),
      tab_main_(new QTabWidget(this)),
      search_engines_main_(new UcSearchEngines(this)),
      chart_templates_main_(new UcChartTemplates(this)),
      opt_resolver_{new QRadioButton(tr("&Auto-detect"), this),
                    new QRadioButton(tr("&Use this server:"), this)},
      lab_auto_name_or_ip_(ConfigUi::ValueLabel(this, "LabAutoNameOrIp")),
      edit_resolving_host_(new QLineEdit(this)),
      edit_dns_max_lookups_(NumberEdit(this, "EditDnsMaxLookups")),
      edit_dns_days_(NumberEdit(this, "EditDnsDays")),
      but_clear_dns_cache_(
          ConfigUi::Button(this, "ButClearDnsCache", tr("Clear &Entire DNS Cache"))),
      but_purge_dashes_(
          ConfigUi::Button(this, "ButPurgeDashes", tr("Clear &Only Unresolved IP Addresses"))),
      check_use_tarvex_(new QCheckBox(tr("Use &Tarvex for downloading log files"), this)),
      lab_tarvex_is_installed_(ConfigUi::CaptionLabel(this, "LabTarvexIsInstalled",
                                                      tr("Note: Tarvex is not installed"))),
      but_restore_messages_(ConfigUi::Button(this, "ButRestoreMessages", tr("&Restore Messages"))),
      check_wise_update_enabled_(new QCheckBox(
          tr("&Launch the Update Logvane Program Wizard a few seconds after starting Logvane"),
          this)),
      edit_wise_update_days_(NumberEdit(this, "EditWiseUpdateDays")),
      check_highlight_valid_dates_(new QCheckBox(
          tr("&Display dates in bold if they contain log data (may slow calendar selection "
             "speed)"),
          this)),
      but_ok_(ConfigUi::Button(this, "ButOK", tr("OK"))),
      but_cancel_(ConfigUi::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(ConfigUi::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QStringLiteral("FormOptions"));
    setWindowTitle(tr("Options"));
    tab_main_->setObjectName(QStringLiteral("TabMain"));
    search_engines_main_->setObjectName(QStringLiteral("SearchEnginesMain"));
    chart_templates_main_->setObjectName(QStringLiteral("ChartTemplatesMain"));
    opt_resolver_[0]->setObjectName(QStringLiteral("OptResolver0"));
    opt_resolver_[1]->setObjectName(QStringLiteral("OptResolver1"));
    edit_resolving_host_->setObjectName(QStringLiteral("EditResolvingHost"));
    check_use_tarvex_->setObjectName(QStringLiteral("CheckUseTarvex"));
    check_wise_update_enabled_->setObjectName(QStringLiteral("CheckWiseUpdateEnabled"));
    check_highlight_valid_dates_->setObjectName(QStringLiteral("CheckHighlightValidDates"));
    // In a Qt dialog an auto-default button can be pressed by the Enter key. These three act at
    // once on the cache or the silenced messages, so they are taken out of that role.
    for (QPushButton* button : {but_clear_dns_cache_, but_purge_dashes_, but_restore_messages_})
        button->setAutoDefault(false);

    // The order of these four calls has to match the kTab constants in the header. ValuesAreValid
    // and DnsServerIsValid use them as tab indexes: kTabDnsLookup is 2, the third page added here.
    // A page inserted before it without changing the constants would bring the wrong tab to the
    // front.
    tab_main_->addTab(search_engines_main_, tr("Search Engines"));
    tab_main_->addTab(chart_templates_main_, tr("Chart Templates"));
    tab_main_->addTab(BuildDnsPage(), tr("DNS Lookup"));
    tab_main_->addTab(BuildOtherPage(), tr("Other Options"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tab_main_, 1);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    resize(660, 580);

    // Dialogs opened from the search tab are placed relative to this whole form, which the tab
    // itself leaves to its host by announcing them through the signal.
    connect(search_engines_main_, &UcSearchEngines::dialogAboutToShow, this,
            [this](QDialog* dialog) { Utils::OffsetFormFromOwner(this, dialog); });
    // Connected before Init fills the field, which is why Init has to raise initializing_fields_
    // around its setText call.
    connect(edit_resolving_host_, &QLineEdit::textChanged, this,
            [this] { OnResolvingHostChanged(); });
    connect(but_clear_dns_cache_, &QPushButton::clicked, this, [this] { OnClearDnsCache(); });
    connect(but_purge_dashes_, &QPushButton::clicked, this, [this] { OnPurgeDashes(); });
    connect(but_restore_messages_, &QPushButton::clicked, this,
            [] { SilencedMessages::ResetMessageBoxes(); });
    connect(but_ok_, &QPushButton::clicked, this, [this] { OnOk(); });
    // Cancel touches no setting. The edits to the search definitions were made on search_objects_,
    // so they are lost together with the form.
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

// Defined here and not in the header because destroying the unique_ptr needs the complete
// ClsSearchObjects type, and the header only declares that class.
FormOptions::~FormOptions() = default;

// Lays out the resolver choice, the two number fields and the two cache buttons. The controls were
// created with the form as parent; installing the layouts on the frame moves them under it. Both
// radio buttons end up with the same parent, which is what makes them exclude each other without a
// button group.
QWidget* FormOptions::BuildDnsPage() {
    auto* page = new QWidget(this);
    auto* frame = new QGroupBox(tr("DNS lookup"), page);
    frame->setObjectName(QStringLiteral("Frame1"));

    QLabel* lab_lookups =
        ConfigUi::CaptionLabel(frame, "Label11", tr("&Maximum number of simultaneous lookups:"));
    // The & shortcut in a label's text works only through its buddy, so each caption with a
    // shortcut is tied to the control that should get the focus.
    lab_lookups->setBuddy(edit_dns_max_lookups_);
    QLabel* lab_days = ConfigUi::CaptionLabel(frame, "Label7", tr("&Keep each lookup result for"));
    lab_days->setBuddy(edit_dns_days_);
    lab_lookups->setWordWrap(false);
    lab_days->setWordWrap(false);
    QLabel* lab_question = ConfigUi::CaptionLabel(
        frame, "Label2", tr("&Which server should be used to convert IP addresses to DNS names?"));
    lab_question->setBuddy(opt_resolver_[0]);
    QLabel* lab_days_hint =
        ConfigUi::CaptionLabel(frame, "Label8", tr(" days (recommended minimum = 60)"));
    lab_days_hint->setWordWrap(false);

    auto* server = new QGridLayout;
    server->addWidget(opt_resolver_[0], 0, 0);
    server->addWidget(lab_auto_name_or_ip_, 0, 1);
    server->addWidget(opt_resolver_[1], 1, 0);
    server->addWidget(edit_resolving_host_, 1, 1);
    // Column 1 takes the spare width, so the server address field grows with the window while the
    // radio buttons keep their size.
    server->setColumnStretch(1, 1);

    auto* numbers = new QGridLayout;
    numbers->addWidget(lab_lookups, 0, 0);
    numbers->addWidget(edit_dns_max_lookups_, 0, 1);
    numbers->addWidget(ConfigUi::CaptionLabel(frame, "Label12", tr("(Recommended / maximum: 128)")),
                       0, 2);
    numbers->addWidget(lab_days, 1, 0);
    numbers->addWidget(edit_dns_days_, 1, 1);
    numbers->addWidget(lab_days_hint, 1, 2);
    numbers->setColumnStretch(2, 1);

    auto* clear = new QGridLayout;
    clear->addWidget(
        ConfigUi::CaptionLabel(frame, "Label1",
                               tr("Click this button to clear the existing DNS lookup cache. All "
                                  "subsequent lookups will be performed anew:")),
        0, 0);
    clear->addWidget(but_clear_dns_cache_, 0, 1, Qt::AlignTop);
    clear->addWidget(
        ConfigUi::CaptionLabel(
            frame, "Label10",
            tr("Click this button to clear only IP addresses which did not resolve to DNS names "
               "the last time they were looked up. Logvane will try to convert these IP "
               "addresses to DNS names the next a report is run with DNS lookups enabled.")),
        1, 0);
    clear->addWidget(but_purge_dashes_, 1, 1, Qt::AlignTop);
    clear->setColumnStretch(0, 1);

    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->addWidget(lab_question);
    frame_layout->addLayout(server);
    frame_layout->addWidget(new Uc3dLine(frame));
    frame_layout->addLayout(numbers);
    frame_layout->addWidget(new Uc3dLine(frame));
    frame_layout->addWidget(ConfigUi::CaptionLabel(
        frame, "Label9",
        tr("At any time you may choose to delete either the entire DNS cache or just those "
           "entries which could not resolve to a DNS name.")));
    frame_layout->addLayout(clear);
    frame_layout->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(frame);
    return page;
}

// Places the remaining controls in four group boxes. As on the DNS page, the members already exist
// and the layouts move them under their boxes; the captions have no member because nothing changes
// them later.
QWidget* FormOptions::BuildOtherPage() {
    auto* page = new QWidget(this);

    auto* tarvex = new QGroupBox(tr("Tarvex"), page);
    auto* tarvex_layout = new QVBoxLayout(tarvex);
    tarvex_layout->addWidget(ConfigUi::CaptionLabel(
        tarvex, "Label4",
        tr("Logvane includes a copy of the File Transfer Program (FTP) utility \"Tarvex\". If you "
           "would rather use a different FTP program, clear the check box below.")));
    tarvex_layout->addWidget(check_use_tarvex_);
    tarvex_layout->addWidget(lab_tarvex_is_installed_);

    auto* messages = new QGroupBox(tr("Message display"), page);
    auto* messages_layout = new QVBoxLayout(messages);
    messages_layout->addWidget(ConfigUi::CaptionLabel(
        messages, "Label3",
        tr("Sometimes Logvane will display a message which includes a check box you can select "
           "in order not to see copies of the message in the future. If you've checked this "
           "option on some messages but wish to start seeing them again, click this button:")));
    messages_layout->addWidget(but_restore_messages_, 0, Qt::AlignLeft);

    auto* update = new QGroupBox(tr("Update Logvane Program Wizard"), page);
    QLabel* lab_every = ConfigUi::CaptionLabel(
        update, "Label5", tr("The Wizard should contact the Brindle Software web site &every"));
    lab_every->setBuddy(edit_wise_update_days_);
    lab_every->setWordWrap(false);
    auto* days_row = new QHBoxLayout;
    days_row->addWidget(lab_every);
    days_row->addWidget(edit_wise_update_days_);
    QLabel* lab_check = ConfigUi::CaptionLabel(update, "Label6", tr("days to check for updates."));
    lab_check->setWordWrap(false);
    days_row->addWidget(lab_check);
    days_row->addStretch(1);
    auto* update_layout = new QVBoxLayout(update);
    update_layout->addWidget(check_wise_update_enabled_);
    update_layout->addLayout(days_row);
    update_layout->addWidget(ConfigUi::CaptionLabel(
        update, "LabPackageManager",
        tr("On this system Logvane is updated with the package manager, so the wizard is never "
           "started; these two settings are kept.")));

    auto* calendar = new QGroupBox(tr("Calendar"), page);
    auto* calendar_layout = new QVBoxLayout(calendar);
    calendar_layout->addWidget(check_highlight_valid_dates_);

    auto* layout = new QVBoxLayout(page);
    // The list order is the order from top to bottom; the stretch after it keeps the boxes
    // together at the top when the page is taller than they need.
    for (QGroupBox* frame : {tarvex, messages, update, calendar}) layout->addWidget(frame);
    layout->addStretch(1);
    return page;
}

// Has to be called before the form is shown. The search tab gets its data even when there are no
// settings, in which case it starts from an empty set and the remaining fields stay as
// constructed.
void FormOptions::Init() {
    ClsSettings* settings = Globals::Settings();
    // The clone is what makes Cancel possible: the tab edits this copy, and the program's own
    // definitions stay unchanged until OnOk absorbs it.
    search_objects_ = settings != nullptr ? settings->SearchObjects().Clone()
                                          : std::make_unique<ClsSearchObjects>();
    // The tab receives a plain pointer while search_objects_ keeps the ownership, so the copy must
    // not be replaced without setting this pointer again. It is set before the tab's own Init,
    // which can then work from it.
    search_engines_main_->SearchObjects = search_objects_.get();
    search_engines_main_->Init();
    chart_templates_main_->Init();

    // The label shows which server Auto-detect would use. A blank answer after trimming means none
    // was found, and the text then points the user to the manual field.
    const std::string server(TextCodec::TrimBlanks(Engine::Current().Dns2_GetDnsServerAddr(1)));
    lab_auto_name_or_ip_->setText(
        server.empty() ? tr("(None currently available; please manually specify a server below)")
                       : tr("(Currently using %1)").arg(ConfigUi::Q(server)));
    if (settings == nullptr) return;
    // Without the flag, setText would reach OnResolvingHostChanged, which would treat the stored
    // host as typing by the user, lower its case and select the manual option. The flag is cleared
    // straight afterwards so that real edits count.
    initializing_fields_ = true;
    edit_resolving_host_->setText(ConfigUi::Q(settings->DnsManualHost()));
    initializing_fields_ = false;
    // Done after the host is loaded, so the stored choice has the last word. DnsManual() false
    // gives index 0, Auto-detect; true gives index 1.
    opt_resolver_[settings->DnsManual() ? 1 : 0]->setChecked(true);
    edit_dns_max_lookups_->setText(Number(settings->DnsMaxLookups()));
    edit_dns_days_->setText(Number(settings->DnsDays()));
    check_highlight_valid_dates_->setChecked(settings->HighlightValidDates());
    check_use_tarvex_->setChecked(settings->UseTarvex());
    check_wise_update_enabled_->setChecked(settings->WiseUpdateEnabled());
    edit_wise_update_days_->setText(Number(settings->WiseUpdateDays()));
    lab_tarvex_is_installed_->setVisible(!Tarvex::IsClientInstalled());
}

// Runs on each change of the host field. It keeps the text in lower case and, because typing a
// server implies wanting to use it, selects "Use this server". Emptying the field selects it too,
// and OK then puts the empty text through the DNS server rule.
void FormOptions::OnResolvingHostChanged() {
    if (initializing_fields_) return;
    const QString text = edit_resolving_host_->text();
    const QString lower = text.toLower();
    if (lower != text) {
        // setText moves the caret to the end, so its position is saved and put back. Typing A in
        // front of "bc" gives "Abc" with the caret at 1; after the change to "abc" it would stand
        // at 3 and the next letter would land in the wrong place.
        const int caret = edit_resolving_host_->cursorPosition();
        // Blocks textChanged until the end of this block, so that the correction does not call
        // this method again from inside itself.
        const QSignalBlocker quiet(edit_resolving_host_);
        edit_resolving_host_->setText(lower);
        edit_resolving_host_->setCursorPosition(caret);
    }
    opt_resolver_[1]->setChecked(true);
}

bool FormOptions::ValuesAreValid() {
    // One row per number field: the accepted range with both ends included, the tab that holds the
    // field, and the message for a wrong value. A new number field needs a row here, or OnOk would
    // store it unchecked.
    struct NumberField {
        QLineEdit* edit;
        std::int32_t low;
        std::int32_t high;
        int tab;
        const char* message;
    };
    const NumberField fields[] = {
        {.edit = edit_dns_max_lookups_,
         .low = 1,
         .high = 128,
         .tab = kTabDnsLookup,
         .message = "Please enter a number between 1 and 128 in the \"Maximum number of "
                    "simultaneous lookups\" field."},
        {.edit = edit_dns_days_,
         .low = 1,
         .high = 365,
         .tab = kTabDnsLookup,
         .message = "Please enter a number between 1 and 365 in the \"Keep each lookup result "
                    "for X days\" field."},
        {.edit = edit_wise_update_days_,
         .low = 1,
         .high = 999,
         .tab = kTabOtherOptions,
         .message = "Please enter a number between 1 and 999 in the \"The Wizard should contact "
                    "the Brindle Software web site every X days to check for updates\" field."},
    };
    for (const NumberField& field : fields) {
        const std::int32_t value = Utils::LeadingNumber(ConfigUi::S(field.edit->text()));
        // Both limits are allowed: 128 passes for the lookups and 129 does not. With 400 in the
        // days field, the lookups row is tested first and passes, then 400 exceeds 365, so the DNS
        // tab comes to the front and the update field is not looked at.
        if (value >= field.low && value <= field.high) continue;
        tab_main_->setCurrentIndex(field.tab);
        (void)UiHooks::MessageBox(field.message, MsgButtons::Ok, MsgIcon::Exclamation);
        // Focus is set after the message box has closed, and after the tab switch has made the
        // field visible.
        field.edit->setFocus();
        return false;
    }
    return true;
}

bool FormOptions::DnsServerIsValid() {
    // An empty field means the system's server when Auto-detect is chosen.
    const std::string server = ConfigUi::Trimmed(edit_resolving_host_);
    // Text left in the field is checked even with Auto-detect chosen, because OnOk stores the host
    // whichever option is selected.
    if (server.empty() && !opt_resolver_[1]->isChecked()) return true;
    const EntryRules::Problem problem = EntryRules::DnsServer("Use this server", server);
    if (!problem) return true;
    tab_main_->setCurrentIndex(kTabDnsLookup);
    (void)UiHooks::MessageBox(*problem, MsgButtons::Ok, MsgIcon::Exclamation);
    edit_resolving_host_->setFocus();
    return false;
}

// Both checks come before the first change, so a refused value leaves the settings and the search
// definitions as they were. The second check is skipped when the first fails, so the user sees one
// message at a time.
void FormOptions::OnOk() {
    if (!ValuesAreValid() || !DnsServerIsValid()) return;
    ClsSettings* settings = Globals::Settings();
    if (settings == nullptr) {
        Finish(kOk);
        return;
    }
    ClsSearchObjects& search = settings->SearchObjects();
    // The running program takes the definitions over before the file is written. A failed write
    // therefore does not undo them, which is what the message tells the user, and the rest of the
    // settings are still stored.
    search.Absorb(*search_objects_);
    if (!search.SaveTo(settings->Path_SearchObjectsFile()))
        (void)UiHooks::MessageBox("The search engines and providers could not be saved to\n\n" +
                                      settings->Path_SearchObjectsFile() +
                                      "\n\nThe changes apply until Logvane is closed.",
                                  MsgButtons::Ok, MsgIcon::Exclamation);

    settings->SetDnsManual(opt_resolver_[1]->isChecked());
    // Stored for Auto-detect as well, so Init can show the host again next time. Lower case is
    // applied here once more because a host loaded by Init and never edited has not been through
    // OnResolvingHostChanged.
    settings->SetDnsManualHost(TextCodec::AsciiLower(ConfigUi::Trimmed(edit_resolving_host_)));
    settings->SetDnsDays(Utils::LeadingNumber(ConfigUi::S(edit_dns_days_->text())));
    // Collects the names of settings whose setter reports failure, so that one message lists them
    // together. The values themselves have already passed ValuesAreValid.
    std::vector<std::string> not_stored;
    if (!settings->SetDnsMaxLookups(
            Utils::LeadingNumber(ConfigUi::S(edit_dns_max_lookups_->text()))))
        not_stored.emplace_back("Maximum number of simultaneous lookups");
    settings->SetHighlightValidDates(check_highlight_valid_dates_->isChecked());
    settings->SetUseTarvex(check_use_tarvex_->isChecked());
    settings->SetWiseUpdateEnabled(check_wise_update_enabled_->isChecked());
    if (!settings->SetWiseUpdateDays(
            Utils::LeadingNumber(ConfigUi::S(edit_wise_update_days_->text()))))
        not_stored.emplace_back("Days between checks for updates");
    if (!not_stored.empty()) {
        std::string text =
            "These settings could not be saved and apply only until Logvane is "
            "closed:\n";
        for (const std::string& name : not_stored) text += "\n    " + name;
        (void)UiHooks::MessageBox(text, MsgButtons::Ok, MsgIcon::Exclamation);
    }
    // The form closes with OK even after a failed save, since the user has been told that the
    // values hold for this session.
    Finish(kOk);
}

// Works in a fixed order: the file must exist, the user must confirm, the file goes to the trash,
// and only then is the manager's cache emptied. A failure at an earlier step leaves the cache in
// memory untouched.
void FormOptions::OnClearDnsCache() {
    const ClsSettings* settings = Globals::Settings();
    const std::string path = settings != nullptr ? settings->Path_DnsCacheFile() : std::string();
    if (!FileExists(path)) {
        (void)UiHooks::MessageBox(kNoCacheFile, MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    if (UiHooks::MessageBox("Are you sure that you want to clear the entire local DNS cache?",
                            MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    // A reported success is not enough; the file must also be gone, otherwise the user would be
    // told of a deletion that did not happen.
    if (ShellApi::DeleteToRecycleBin(path, false) != ShellApi::kDeleteDone || FileExists(path)) {
        (void)UiHooks::MessageBox(
            "The DNS cache file could not be sent to the trash, so the DNS cache was not "
            "cleared:\n\n" +
                path,
            MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    if (ClsDnsMgr* dns = DnsMgr()) dns->ClearCache();
    (void)UiHooks::MessageBox("The DNS cache has been deleted.  (It was sent to the Recycle Bin.)",
                              MsgButtons::Ok, MsgIcon::Information);
}

// Uses the file only to tell whether there is a cache to purge. The removal itself is left to the
// DNS manager, and nothing is sent to the trash here, unlike in OnClearDnsCache.
void FormOptions::OnPurgeDashes() {
    const ClsSettings* settings = Globals::Settings();
    if (settings == nullptr || !FileExists(settings->Path_DnsCacheFile())) {
        (void)UiHooks::MessageBox(kNoCacheFile, MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    if (UiHooks::MessageBox(
            "Are you sure that you want to clear unresolved IP addresses from the local DNS "
            "cache?",
            MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    if (ClsDnsMgr* dns = DnsMgr()) dns->PurgeDashes();
    (void)UiHooks::MessageBox("The DNS cache has been purged of unresolved IP addresses.",
                              MsgButtons::Ok, MsgIcon::Information);
}
