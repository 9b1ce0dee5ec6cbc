/*
 * Implements four option pages that share one cycle. A constructor reads the stored values into
 * members, OnInitDialog builds the controls, Load copies members to controls, and OnApply checks
 * the input, takes it back into the members and stores it before calling the base class. Where
 * values are stored differs: MainOptions writes its own, the bandwidth limits go into the node's
 * transfer options, and the security pages set program-wide flags or paths and mirror the paths as
 * init texts. Prompts, file pickers and the running tree are reached through GetOptionsHooks,
 * whose entries may be unset and are tested before use.
 */
#include "transfer/client/options/ui/grp_ds_main_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/kt_file.h"
#include "core/kt_log.h"
#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"
#include "facade/kt_view_trans_opts.h"
#include "facade/kt_view_trust.h"
#include "transfer/client/options/option_ranges.h"
#include "transfer/client/options/own_cert.h"
#include "transfer/client/options/ui/cert_info_wnd.h"
#include "transfer/client/options/ui/dlg_trust.h"
#include "transfer/client/options/ui/option_controls.h"
#include "transfer/client/options/ui/options_hooks.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/start/app_settings.h"

namespace tarvex {
namespace {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// Not limited to file paths: the own-certificate page also keeps the key's passphrase in one of
// these slots, through this function and SetPath.
QString PathOf(KT_PATH_TYPE type) {
    return ToQString(KT_File::path(type, false));
}

bool SetPath(KT_PATH_TYPE type, const QString& value) {
    return KT_File::set_path(type, ToKtString(value));
}

// Without a hook or without a running tree the result is an empty password.
KT_String RunningPassword() {
    const KT_DsTree* tree = GetOptionsHooks().tree ? GetOptionsHooks().tree() : nullptr;
    return tree ? tree->pass() : KT_String();
}

}  // namespace

// ---- Main --------------------------------------------------------------------------------------

CDsPropGrpDsMain::CDsPropGrpDsMain(KT_DsTreeNode* node)
    : CDsPropPage(0, node, nullptr, nullptr, QStringLiteral("Main")),
      values_(options::MainOptions::Read()),
      before_(values_),
      password_(RunningPassword()) {}

// The address and the secret can be edited only while remote control is ticked; the null test
// covers calls made before OnInitDialog has created the box. The password box needs a running
// tree, since OnApply hands the password to that tree.
bool CDsPropGrpDsMain::IsControlEnabled(std::string_view id) const {
    if (id == kIdcRemoteAddr || id == kIdcRemoteSecret) return remote_ && remote_->isChecked();
    if (id == kIdcPassword) return GetOptionsHooks().tree && GetOptionsHooks().tree() != nullptr;
    return CDsPropPage::IsControlEnabled(id);
}

void CDsPropGrpDsMain::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#main"));
    auto_update_ = MakeCheck(this, kIdcAutoUpdate, tr("Automatically search for updates"));
    // The browser integration hooks into a web browser this desktop does not have: the stored
    // value is kept as it is, and the page does not offer it.
    browser_int_ = MakeCheck(this, kIdcBrowserInt, tr("Browser integration"));
    browser_int_->setVisible(false);
    protect_ = MakeCheck(this, kIdcPassword, tr("Protect all data sources with a password"));
    // clicked fires for the user's action only. With toggled, the setChecked calls in Load and
    // OnPasswordClicked would open the password prompts again.
    connect(protect_, &QCheckBox::clicked, this, &CDsPropGrpDsMain::OnPasswordClicked);

    auto* log_group = new QGroupBox(tr("Application log"), this);
    log_level_ = new QComboBox(log_group);
    SetControlName(log_level_, kIdcLogLevel);
    // The levels are added in numeric order because Load and Take convert by position: entry 0
    // stands for stored level 1, entry 1 for level 2. Adding or reordering entries here would
    // shift the stored meaning.
    for (int level = KT_LOG_OFF; level <= KT_LOG_DEBUG; ++level) {
        log_level_->addItem(
            QString::fromUtf16(KT_LogMan::log_level_str(static_cast<KT_LOG_LEVEL>(level))));
    }
    log_days_ = MakeNumberEdit(kIdcLogDays, options::kLogDelDaysRange);
    // Three digits at most can be typed; CheckFields is still run before the value is used.
    log_days_->setMaxLength(3);
    log_days_->setMaximumWidth(log_days_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) +
                               12);
    auto* days_row = new QHBoxLayout;
    days_row->addWidget(new QLabel(tr("Delete log files older than "), log_group));
    days_row->addWidget(log_days_);
    days_row->addWidget(new QLabel(tr("day(s)."), log_group));
    days_row->addStretch(1);
    auto* log_form = new QFormLayout(log_group);
    log_form->addRow(tr("Level:"), log_level_);
    log_form->addRow(days_row);

    auto* remote_group = new QGroupBox(tr("Remote control"), this);
    remote_ = MakeCheck(this, kIdcRemoteCtrl, tr("Allow remote control"));
    // Refreshes the address and secret fields, whose enabled state depends on this box.
    connect(remote_, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    remote_addr_ = new QLineEdit(remote_group);
    SetControlName(remote_addr_, kIdcRemoteAddr);
    remote_addr_->setPlaceholderText(tr("localhost:7302"));
    remote_secret_ = new QLineEdit(remote_group);
    SetControlName(remote_secret_, kIdcRemoteSecret);
    remote_secret_->setEchoMode(QLineEdit::Password);
    auto* remote_form = new QFormLayout(remote_group);
    remote_form->addRow(remote_);
    remote_form->addRow(tr("Bind to (e.g. localhost:7302):"), remote_addr_);
    remote_form->addRow(tr("Secret:"), remote_secret_);

    auto* page = new QVBoxLayout(this);
    page->addWidget(auto_update_);
    page->addWidget(protect_);
    page->addWidget(log_group);
    page->addWidget(remote_group);
    page->addStretch(1);
    auto* reset_row = new QHBoxLayout;
    reset_row->addStretch(1);
    reset_row->addWidget(MakeResetButton());
    page->addLayout(reset_row);
    // The base class is called last, when the controls it may work on exist.
    CDsPropPage::OnInitDialog();
}

void CDsPropGrpDsMain::Load() {
    // A reset changes this copy and the controls only. values_ keeps its contents until Take reads
    // the controls, so leaving without applying stores nothing.
    options::MainOptions shown = values_;
    if (loading_defaults()) {
        // The secret now in the field goes into the copy first, so that the reset starts from what
        // the user sees, not from the secret read earlier.
        shown.remote_secret = remote_secret_->text().toStdString();
        shown.ResetToDefaults();
    }
    auto_update_->setChecked(shown.auto_update);
    browser_int_->setChecked(shown.browser_int);
    // The password is no preference: a reset keeps the box and the pending password.
    protect_->setChecked(password_.checked());
    log_level_->setCurrentIndex(shown.log_level - 1);
    SetNumber(kIdcLogDays, shown.log_del_days);
    {
        // A toggle would run UpdateControls in the middle of loading, before the address and the
        // secret are filled in.
        const QSignalBlocker block(remote_);
        remote_->setChecked(shown.remote_ctrl);
    }
    remote_addr_->setText(FromStd(shown.remote_addr));
    remote_secret_->setText(FromStd(shown.remote_secret));
    CDsPropPage::Load();
}

// Reads every control back into values_. The hidden browser box is read too, which carries its
// stored value through unchanged. The address loses surrounding blanks, but the secret is taken
// exactly as typed, as blanks may belong to it.
void CDsPropGrpDsMain::Take() {
    values_.auto_update = auto_update_->isChecked();
    values_.browser_int = browser_int_->isChecked();
    values_.log_level = log_level_->currentIndex() + 1;
    values_.log_del_days = static_cast<std::int32_t>(NumberOf(kIdcLogDays));
    values_.remote_ctrl = remote_->isChecked();
    values_.remote_addr = TrimBlanks(remote_addr_->text().toStdString());
    values_.remote_secret = remote_secret_->text().toStdString();
}

void CDsPropGrpDsMain::OnPasswordClicked() {
    const OptionsHooks& hooks = GetOptionsHooks();
    // The box has already flipped when this runs, so its new state tells the flow what the user
    // wants. The flow receives the two prompts as callbacks and decides which to call; an unset
    // hook answers with no value.
    const auto outcome = password_.Clicked(
        protect_->isChecked(),
        [this, &hooks] {
            return hooks.ask_current_password ? hooks.ask_current_password(this)
                                              : std::optional<KT_String>();
        },
        [this, &hooks] {
            return hooks.ask_new_password ? hooks.ask_new_password(this)
                                          : std::optional<KT_String>();
        });
    if (outcome == options::MasterPassFlow::Outcome::WrongPassword)
        ReportError(tr("The password is not correct."), this);
    // The flow has the last word: when it did not accept the change, this puts the tick back to
    // where it was.
    protect_->setChecked(password_.checked());
}

bool CDsPropGrpDsMain::CheckRemote() {
    // RemoteCtrlError judges values_, so the controls are read first.
    Take();
    const std::optional<std::string> error = options::RemoteCtrlError(values_);
    if (!error) return true;
    // The error comes as text only, so the field to point at is worked out here: an address that
    // cannot be classified is at fault itself, and in the other cases the secret is.
    const std::string_view id =
        options::ClassifyBindAddress(values_.remote_addr) == options::BindScope::Invalid
            ? kIdcRemoteAddr
            : kIdcRemoteSecret;
    ReportFieldError(id, this, FromStd(*error));
    return false;
}

bool CDsPropGrpDsMain::OnKillActive() {
    return CheckFields() && CheckRemote();
}

bool CDsPropGrpDsMain::OnApply() {
    // Repeats the checks of OnKillActive, because Apply can come while this page is still active.
    // CheckRemote also fills values_, on which all the following steps depend.
    if (!CheckFields() || !CheckRemote()) return false;
    // The warning appears only when the remote control settings differ from those last applied,
    // not on each Apply.
    if (options::RemoteCtrlChanged(before_, values_)) {
        if (const std::optional<std::string> warning = options::RemoteCtrlWarning(values_)) {
            if (GetOptionsHooks().inform) GetOptionsHooks().inform(FromStd(*warning), this);
        }
    }
    // A failed write is reported, and the new values are still put to use in the running program.
    if (!values_.Write()) ReportError(tr("The options could not be stored."), this);
    // The password goes to the tree and is not part of values_.
    if (KT_DsTree* tree = GetOptionsHooks().tree ? GetOptionsHooks().tree() : nullptr)
        tree->set_pass(password_.pending());
    (void)ApplyBrowserIntegration(values_.browser_int);
    // These calls take no values, so they come after Write has stored the new ones.
    ApplyLogDelDays();
    ApplyLogLevel();
    // This comparison needs the old before_, so before_ is updated only afterwards. From then on,
    // a second Apply without changes neither warns nor calls the hook again.
    if (options::RemoteCtrlChanged(before_, values_) && GetOptionsHooks().apply_remote_ctrl)
        GetOptionsHooks().apply_remote_ctrl();
    before_ = values_;
    return CDsPropPage::OnApply();
}

// ---- Bandwidth throttle ------------------------------------------------------------------------

CDsPropGrpDsBwt::CDsPropGrpDsBwt(KT_DsTreeNode* node)
    : CDsPropPage(0, node, nullptr, nullptr, QStringLiteral("Main::Bandwidth throttle")),
      in_(0),
      out_(0) {
    // A node without transfer options leaves both limits at 0 and the windows empty.
    if (const KT_FileTransManOpts* opts = TransOptsOf(node)) {
        // Clamping comes before rounding so that a huge stored value cannot overflow the integer:
        // 40000.0 becomes 32767, while 12.5 is rounded to 13.
        in_ = std::llround(std::clamp(opts->bwt_speed_in(), 0.0, 32767.0));
        out_ = std::llround(std::clamp(opts->bwt_speed_out(), 0.0, 32767.0));
        windows_ = ToQString(opts->bwt_tm());
    }
}

void CDsPropGrpDsBwt::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#bwt"));
    auto* intro = new QLabel(
        tr("The volumes of uploaded and downloaded data per second on all opened connections "
           "will stay under these limits (0 = no limit)."),
        this);
    intro->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(tr("Download (KB/s):"), MakeNumberEdit(kIdcDownload, kBandwidthRange));
    form->addRow(tr("Upload (KB/s):"), MakeNumberEdit(kIdcUpload, kBandwidthRange));
    auto* windows_label = new QLabel(
        tr("Optionally, you can specify time intervals when the transfer speed should be "
           "reduced (example: 10:30-12:00,01:00-08:00):"),
        this);
    windows_label->setWordWrap(true);
    windows_edit_ = new QPlainTextEdit(this);
    SetControlName(windows_edit_, kIdcWindows);
    auto* page = new QVBoxLayout(this);
    page->addWidget(intro);
    page->addLayout(form);
    page->addWidget(windows_label);
    page->addWidget(windows_edit_, 1);
    auto* reset_row = new QHBoxLayout;
    reset_row->addStretch(1);
    reset_row->addWidget(MakeResetButton());
    page->addLayout(reset_row);
    // Filled here rather than in Load, because Load also runs for a reset and would replace
    // intervals the user has typed but not applied.
    windows_edit_->setPlainText(windows_);
    CDsPropPage::OnInitDialog();
}

void CDsPropGrpDsBwt::Load() {
    // A reset sets both limits to none and leaves the windows as they are.
    SetNumber(kIdcDownload, loading_defaults() ? 0 : in_);
    SetNumber(kIdcUpload, loading_defaults() ? 0 : out_);
    CDsPropPage::Load();
}

bool CDsPropGrpDsBwt::CheckWindows() {
    // Checks the text as it stands in the field, before anything is stored.
    if (options::ValidBandwidthWindows(windows_edit_->toPlainText().toStdString())) return true;
    ReportFieldError(kIdcWindows, this, QString::fromLatin1(options::kBandwidthWindowsError));
    return false;
}

bool CDsPropGrpDsBwt::OnKillActive() {
    return CheckFields() && CheckWindows();
}

bool CDsPropGrpDsBwt::OnApply() {
    if (!CheckFields() || !CheckWindows()) return false;
    KT_FileTransManOpts* opts = TransOptsOf(node());
    // Without transfer options there is nothing to store into, and the base class is still
    // applied. Otherwise the members are updated along with the options, so that a later Load
    // shows the applied values.
    if (opts != nullptr) {
        in_ = NumberOf(kIdcDownload);
        out_ = NumberOf(kIdcUpload);
        windows_ = windows_edit_->toPlainText().trimmed();
        opts->set_bwt_speed_in(static_cast<double>(in_));
        opts->set_bwt_speed_out(static_cast<double>(out_));
        (void)opts->set_bwt_tm(ToKtString(windows_));
    }
    return CDsPropPage::OnApply();
}

// ---- Security ----------------------------------------------------------------------------------

CDsPropGrpDsSecurity::CDsPropGrpDsSecurity(KT_DsTreeNode* node)
    : CDsPropPage(0, node, nullptr, nullptr, QStringLiteral("Security (SSL/SSH)")),
      ca_file_(PathOf(KT_PATH_CA_FILE)),
      trust_ftps_(KT_FileTransManOpts::trexpl_ftps()),
      trust_https_(KT_FileTransManOpts::trexpl_https()),
      ciphers_(PathOf(KT_PATH_CIPHERS)) {}

void CDsPropGrpDsSecurity::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#security"));
    auto* ca_group = new QGroupBox(tr("Trusted certification authorities"), this);
    ca_edit_ = new QLineEdit(ca_group);
    SetControlName(ca_edit_, kIdcCaFile);
    QPushButton* browse = MakeBrowseButton(this, kIdcCaBrowse);
    connect(browse, &QPushButton::clicked, this, [this] {
        if (!GetOptionsHooks().pick_file) return;
        // The filter is a row of label and pattern pairs split by bars and closed by two bars. A
        // cancelled picker returns an empty string, which leaves the field alone.
        const QString picked = GetOptionsHooks().pick_file(
            this, "PEM Files (*.pem)|*.pem|All Files (*.*)|*.*||", ca_edit_->text());
        if (!picked.isEmpty()) ca_edit_->setText(picked);
    });
    auto* ca_row = new QHBoxLayout(ca_group);
    ca_row->addWidget(ca_edit_, 1);
    ca_row->addWidget(browse);

    ftps_ = MakeCheck(this, kIdcTrustFtps, tr("FTPS: trust only if listed in the database"));
    https_ = MakeCheck(this, kIdcTrustHttps, tr("HTTPS: trust only if listed in the database"));
    auto* certs = new QPushButton(tr("Trusted certificates"), this);
    SetControlName(certs, kIdcTrustedCerts);
    // The trust dialogs work on their stores directly: what is removed there on OK is gone whether
    // or not this page is applied.
    connect(certs, &QPushButton::clicked, this, [this] { CDlgTrust::ShowCertificates(this); });
    auto* keys = new QPushButton(tr("Trusted public keys"), this);
    SetControlName(keys, kIdcTrustedKeys);
    connect(keys, &QPushButton::clicked, this, [this] { CDlgTrust::ShowPublicKeys(this); });

    auto* page = new QVBoxLayout(this);
    page->addWidget(ca_group);
    page->addWidget(ftps_);
    page->addWidget(https_);
    page->addWidget(certs, 0, Qt::AlignLeft);
    page->addWidget(new QLabel(tr("SFTP (SSH) trusted server public keys:"), this));
    page->addWidget(keys, 0, Qt::AlignLeft);
    page->addStretch(1);
    CDsPropPage::OnInitDialog();
}

// There is no reset button on this page, so no case for default values is needed.
void CDsPropGrpDsSecurity::Load() {
    ca_edit_->setText(ca_file_);
    ftps_->setChecked(trust_ftps_);
    https_->setChecked(trust_https_);
    CDsPropPage::Load();
}

bool CDsPropGrpDsSecurity::OnApply() {
    if (!CheckFields()) return false;
    trust_ftps_ = ftps_->isChecked();
    trust_https_ = https_->isChecked();
    // Both setters are static, so the flags hold for the whole program and not just for the edited
    // node.
    KT_FileTransManOpts::set_trexpl_ftps(trust_ftps_);
    KT_FileTransManOpts::set_trexpl_https(trust_https_);
    const QString ca = ca_edit_->text().trimmed();
    // An empty or nonexistent path is reported and not stored. ca_file_ then keeps the last
    // accepted path, and the rest of the page is applied all the same.
    if (!ca.isEmpty() && KT_File::exists(ToKtString(ca))) {
        ca_file_ = ca;
        (void)SetPath(KT_PATH_CA_FILE, ca);
        (void)options::WriteInitText("SSLCas", ca.toStdString());
    } else {
        ReportError(FromStd(options::InvalidPathMessage(ca.toStdString())), this);
    }
    (void)SetPath(KT_PATH_CIPHERS, ciphers_);
    (void)options::WriteInitText("SSLCiphers", ciphers_.toStdString());
    // The cipher path has no control on this page; it has just been written back as the
    // constructor read it.
    return CDsPropPage::OnApply();
}

// ---- Own Certificate ---------------------------------------------------------------------------

CDsPropGrpDsOwnCert::CDsPropGrpDsOwnCert(KT_DsTreeNode* node)
    : CDsPropPage(0, node, nullptr, nullptr, QStringLiteral("Security (SSL/SSH)::Own Certificate")),
      cert_(PathOf(KT_PATH_CERT_FILE)),
      key_(PathOf(KT_PATH_KEY_FILE)),
      pass_(PathOf(KT_PATH_KEY_PASS)) {}

// The certificate button needs a path that is both filled in and acceptable, and the passphrase
// field needs a key path. The null tests cover calls made before OnInitDialog has created the
// edits.
bool CDsPropGrpDsOwnCert::IsControlEnabled(std::string_view id) const {
    if (id == kIdcCertInfo) {
        const QString cert = cert_edit_ ? cert_edit_->text().trimmed() : QString();
        return !cert.isEmpty() && options::OwnFileAcceptable(cert.toStdString());
    }
    if (id == kIdcPass) return key_edit_ && !key_edit_->text().trimmed().isEmpty();
    return CDsPropPage::IsControlEnabled(id);
}

void CDsPropGrpDsOwnCert::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#owncert"));
    cert_edit_ = new QLineEdit(this);
    SetControlName(cert_edit_, kIdcCert);
    key_edit_ = new QLineEdit(this);
    SetControlName(key_edit_, kIdcKey);
    pass_edit_ = new QLineEdit(this);
    SetControlName(pass_edit_, kIdcPass);
    pass_edit_->setEchoMode(QLineEdit::Password);
    // Shared by both browse buttons. The handlers outlive this function, so they hold a copy of
    // the lambda, which itself captures only the page.
    const auto picker = [this](QLineEdit* edit, std::string_view filter) {
        if (!GetOptionsHooks().pick_file) return;
        const QString picked = GetOptionsHooks().pick_file(this, filter, edit->text());
        if (!picked.isEmpty()) edit->setText(picked);
    };
    QPushButton* cert_browse = MakeBrowseButton(this, kIdcCertBrowse);
    connect(cert_browse, &QPushButton::clicked, this, [this, picker] {
        picker(cert_edit_, "Certificate Files (*.crt)|*.crt|All Files (*.*)|*.*||");
    });
    QPushButton* key_browse = MakeBrowseButton(this, kIdcKeyBrowse);
    connect(key_browse, &QPushButton::clicked, this, [this, picker] {
        picker(key_edit_, "Private key Files (*.privkey)|*.privkey|All Files (*.*)|*.*||");
    });
    // textChanged also fires for setText, so the button and the passphrase field follow a picked
    // file, a Load and a new certificate as well as typing.
    connect(cert_edit_, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(key_edit_, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    auto* info = new QPushButton(tr("Certificate info"), this);
    SetControlName(info, kIdcCertInfo);
    connect(info, &QPushButton::clicked, this, &CDsPropGrpDsOwnCert::OnCertificateInfo);
    auto* create = new QPushButton(tr("New certificate"), this);
    SetControlName(create, kIdcNewCert);
    connect(create, &QPushButton::clicked, this, &CDsPropGrpDsOwnCert::OnNewCertificate);

    auto* form = new QFormLayout;
    auto* cert_row = new QHBoxLayout;
    cert_row->addWidget(cert_edit_, 1);
    cert_row->addWidget(cert_browse);
    auto* key_row = new QHBoxLayout;
    key_row->addWidget(key_edit_, 1);
    key_row->addWidget(key_browse);
    form->addRow(tr("Certificate"), cert_row);
    form->addRow(tr("Private key"), key_row);
    form->addRow(tr("Private key passphrase:"), pass_edit_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(info);
    buttons->addWidget(create);
    buttons->addStretch(1);
    auto* page = new QVBoxLayout(this);
    page->addLayout(form);
    page->addLayout(buttons);
    page->addStretch(1);
    CDsPropPage::OnInitDialog();
}

void CDsPropGrpDsOwnCert::Load() {
    cert_edit_->setText(cert_);
    key_edit_->setText(key_);
    pass_edit_->setText(pass_);
    CDsPropPage::Load();
}

void CDsPropGrpDsOwnCert::OnCertificateInfo() {
    // Shows the file named in the field at this moment, applied or not.
    CCertInfoWnd window(cert_edit_->text().trimmed(), this);
    window.exec();
}

void CDsPropGrpDsOwnCert::OnNewCertificate() {
    KT_CertInfo info;
    bool use_as_default = true;
    // The wizard hook fills info and the flag; without a hook, or when the wizard is cancelled,
    // nothing is created.
    if (!GetOptionsHooks().cert_wizard ||
        !GetOptionsHooks().cert_wizard(info, use_as_default, this)) {
        return;
    }
    const KT_String folder = KT_File::path(KT_PATH_USER_DATA, true);
    // The paths are derived from the same folder and name that create receives, so the fields
    // below name the files just made.
    const options::OwnCertFiles files =
        options::FilesOf(KT_File::native(folder), KT_File::native(info.fname));
    if (!KT_SSLCertManImpl::create(info, folder)) {
        ReportError(tr("The certificate could not be created in \"%1\".").arg(ToQString(folder)),
                    this);
        return;
    }
    // The files exist from here on, even if the sheet is cancelled later. Declining the default
    // leaves the fields as they were.
    if (!use_as_default) return;
    // Only the fields change; OnApply makes the new certificate the stored one.
    cert_edit_->setText(FromStd(files.cert));
    key_edit_->setText(FromStd(files.key));
    pass_edit_->setText(ToQString(info.pass));
}

bool CDsPropGrpDsOwnCert::CheckPassphrase() {
    // Key path and passphrase are judged together and trimmed just as OnApply trims them, so the
    // check sees what would be stored.
    const std::optional<std::string> error = options::KeyPassphraseError(
        key_edit_->text().trimmed().toStdString(), pass_edit_->text().trimmed().toStdString());
    if (!error) return true;
    ReportFieldError(kIdcPass, this, FromStd(*error));
    return false;
}

bool CDsPropGrpDsOwnCert::OnKillActive() {
    return CheckFields() && CheckPassphrase();
}

bool CDsPropGrpDsOwnCert::OnApply() {
    if (!CheckFields() || !CheckPassphrase()) return false;
    const QString cert = cert_edit_->text().trimmed();
    // Certificate and key are handled independently: a rejected path is reported and its old value
    // kept, while the other is still stored.
    if (options::OwnFileAcceptable(cert.toStdString())) {
        cert_ = cert;
        (void)SetPath(KT_PATH_CERT_FILE, cert);
        (void)options::WriteInitText("SSLCert", cert.toStdString());
    } else {
        ReportError(FromStd(options::InvalidPathMessage(cert.toStdString())), this);
    }
    const QString key = key_edit_->text().trimmed();
    if (options::OwnFileAcceptable(key.toStdString())) {
        key_ = key;
        (void)SetPath(KT_PATH_KEY_FILE, key);
        (void)options::WriteInitText("SSLPrivKey", key.toStdString());
    } else {
        ReportError(FromStd(options::InvalidPathMessage(key.toStdString())), this);
    }
    // The path slot receives the passphrase as entered here, whereas the init text receives the
    // form StoredPassphrase makes of it.
    pass_ = pass_edit_->text().trimmed();
    (void)SetPath(KT_PATH_KEY_PASS, pass_);
    (void)options::WriteInitText("SSLPrivKeyPass", options::StoredPassphrase(pass_.toStdString()));
    return CDsPropPage::OnApply();
}

}  // namespace tarvex
