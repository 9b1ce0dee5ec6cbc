/*
 * Builds the pages of the FTP sheets and moves their values between controls and the clone's
 * records. The server page works on the parameters of a data source, while the protocol, data
 * connection, port and advanced pages share one KT_FtpManOpts, so the same pages serve a data
 * source and a group. Each page creates its controls first and then calls the base's OnInitDialog,
 * which runs Load; Save does the reverse of Load. Several combo boxes store the index of the
 * chosen entry as the value, so the order of their texts is part of the stored data. The anonymous
 * password page belongs to groups and picks its node through Source.
 */
#include "transfer/client/dsprop/ui/ds_prop_ftp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "facade/kt_view_ds.h"
#include "transfer/client/dsprop/ds_ftp_rules.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {
namespace prop_ftp {

// These limits count seconds, as the page shows them. The welcome timeout and the keep-alive
// interval accept 0 as well; for the interval the page's label gives 0 as disabled.
constexpr DsFieldRange kTimeout{.min = 1, .max = 3600};
constexpr DsFieldRange kWelcomeTimeout{.min = 0, .max = 3600};
constexpr DsFieldRange kKeepAlive{.min = 0, .max = 9999};

// The box's half-ticked look stands for the third state. TriOf is the exact inverse, so loading
// and saving an untouched box keeps its state.
Qt::CheckState CheckOf(TriState state) {
    switch (state) {
        case TriState::Checked:
            return Qt::Checked;
        case TriState::Third:
            return Qt::PartiallyChecked;
        case TriState::Clear:
            break;
    }
    return Qt::Unchecked;
}

TriState TriOf(Qt::CheckState state) {
    switch (state) {
        case Qt::Checked:
            return TriState::Checked;
        case Qt::PartiallyChecked:
            return TriState::Third;
        case Qt::Unchecked:
            break;
    }
    return TriState::Clear;
}

QStringList ProxyKindTexts() {
    return {QStringLiteral("None"),
            QStringLiteral("HTTP"),
            QStringLiteral("SOCKS 4"),
            QStringLiteral("SOCKS 5"),
            QStringLiteral("FTP: SITE site"),
            QStringLiteral("FTP: OPEN site"),
            QStringLiteral("FTP: USER user@site:port"),
            QStringLiteral("FTP: USER user@site port")};
}

}  // namespace prop_ftp

// Gives access to the FTP record inside a group node. The dynamic_cast yields null for a null
// group or one of another kind, and so does this function.
template <>
KT_FtpManOpts* ProtoRecordOfGroup<KT_FtpManOpts>(KT_DsTreeNode* group) {
    auto* ftp = dynamic_cast<KT_DsTreeNodeGrpFtp*>(group);
    return ftp != nullptr ? &ftp->opts_ftp().ftp() : nullptr;
}

// ---- server page ---------------------------------------------------------------------------

CDsPropFtpMain::CDsPropFtpMain(bool server_editable, KT_DsTreeNodeFtp* node,
                               const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
    : CDsPropServerPage(server_editable, node, tree_node, tree), ftp_node_(node) {}

bool CDsPropFtpMain::IsControlEnabled(std::string_view id) const {
    // The box does not exist until OnInitDialog has made it; until then the login counts as not
    // anonymous.
    const bool anonymous = anonymous_ != nullptr && anonymous_->isChecked();
    // An anonymous login needs neither user nor account. The password field is not named here and
    // follows the rule of the server page base.
    if (id == kIdcUser || id == kIdcAccount) return server_editable() && !anonymous;
    if (id == kIdcAnonymous || id == kIdcSecurity) return server_editable();
    return CDsPropServerPage::IsControlEnabled(id);
}

void CDsPropFtpMain::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#main_ds"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    MakeAddressRow(form);
    // The position in the list is the stored number: "Implicit SSL" is entry 1 and is saved as 1.
    // Reordering or inserting texts would change the meaning of stored values.
    security_ = MakeComboBox(
        *this, kIdcSecurity,
        {QStringLiteral("None"), QStringLiteral("Implicit SSL"),
         QStringLiteral("Explicit ( AUTH SSL)"), QStringLiteral("Explicit ( AUTH TLS)")});
    form->addRow(QStringLiteral("Security:"), security_);
    // Position and stored number match here too: "Unix" is entry 2.
    type_ = MakeComboBox(*this, kIdcServerType,
                         {QStringLiteral("AUTODETECT"), QStringLiteral("Generic"),
                          QStringLiteral("Unix"), QStringLiteral("Netware"), QStringLiteral("VM"),
                          QStringLiteral("VMS"), QStringLiteral("Windows NT")});
    form->addRow(QStringLiteral("Type:"), type_);
    layout->addLayout(form);

    auto* login = new QGroupBox(QStringLiteral("Login"), this);
    auto* login_form = new QFormLayout(login);
    MakeLoginEdits();
    account_ = new QLineEdit(this);
    SetControlName(account_, kIdcAccount);
    anonymous_ = MakeCheckBox(*this, kIdcAnonymous, QStringLiteral("Anonymous login"));
    // clicked fires for the user's clicks only. When Load sets the box, the enabling is refreshed
    // by the base's Load instead.
    connect(anonymous_, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    login_form->addRow(QStringLiteral("User:"), user_edit());
    login_form->addRow(QStringLiteral("Password:"), password_edit());
    login_form->addRow(QStringLiteral("Account:"), account_);
    login_form->addRow(QString(), anonymous_);
    layout->addWidget(login);
    layout->addStretch(1);
    // Runs Load, which uses each control made above without a null check, so it must follow all of
    // them.
    CDsPropPage::OnInitDialog();
    address_edit()->setFocus();
}

void CDsPropFtpMain::Load() {
    const KT_FileManParamsFtp& params = ftp_node_->params_ftp();
    LoadServer(params);
    // A number beyond the list selects nothing and leaves the index at -1, which Save takes as a
    // sign to keep the stored value.
    security_->setCurrentIndex(static_cast<int>(params.security()));
    type_->setCurrentIndex(static_cast<int>(params.srv_type()));
    anonymous_->setChecked(params.anonymous());
    account_->setText(ToQString(params.ldata_ftp().acct()));
    // Last, since the enabling it refreshes depends on the anonymous box set above.
    CDsPropPage::Load();
}

void CDsPropFtpMain::Save() {
    CDsPropPage::Save();
    KT_FileManParamsFtp& params = ftp_node_->params_ftp();
    // A stored value the lists do not know (none shown) is kept.
    if (security_->currentIndex() >= 0) {
        params.set_security(static_cast<std::uint32_t>(security_->currentIndex()));
    }
    if (type_->currentIndex() >= 0) {
        params.set_srv_type(static_cast<std::uint32_t>(type_->currentIndex()));
    }
    params.set_addr_dst(StoredAddress());
    params.set_anonymous(anonymous_->isChecked());
    SaveLogin(params);
    params.ldata_ftp().set_acct(ToKtString(account_->text()));
}

bool CDsPropFtpMain::OnApply() {
    // The checks run before the base's OnApply, which calls Save: a bad address or user leaves the
    // parameters unchanged. The user is not checked for an anonymous login.
    if (!CheckAddress()) return false;
    if (!anonymous_->isChecked() && !CheckUser()) return false;
    return CDsPropPage::OnApply();
}

void CDsPropFtpMain::OnLoginFromAddress(bool /*with_password*/) {
    // A login given with the address rules out an anonymous one, with or without a password, so
    // the argument is not looked at.
    anonymous_->setChecked(false);
}

// ---- protocol page ---------------------------------------------------------------------------

CDsPropFtpDet::CDsPropFtpDet(KT_FtpManOpts* own, KT_DsTreeNode* node,
                             const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
    : CDsPropRecPage(KT_OPT_PROTOCOL, own, node, tree_node, tree, QStringLiteral("FTP Protocol")) {}

// Finds only boxes made through add_box. Load and Save use the result without a null check, so
// each id they ask for must have been added in OnInitDialog.
QCheckBox* CDsPropFtpDet::Box(std::string_view id) const {
    for (const auto& [box_id, box] : boxes_) {
        if (box_id == id) return box;
    }
    return nullptr;
}

void CDsPropFtpDet::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#protocol"));
    auto* layout = new QVBoxLayout(this);
    // Creates the box and enters it in boxes_ for later lookup by id; placing it in a layout is
    // left to the caller.
    auto add_box = [this](std::string_view id, const QString& text, bool tristate = false) {
        QCheckBox* box = MakeCheckBox(*this, id, text, tristate);
        boxes_.emplace_back(id, box);
        return box;
    };

    auto* keep = new QGroupBox(QStringLiteral("Keep-alive"), this);
    auto* keep_form = new QFormLayout(keep);
    keep_form->addRow(QStringLiteral("Interval (in seconds, 0 = disabled):"),
                      MakeNumberEdit(kIdcKeepAliveInt, prop_ftp::kKeepAlive));
    // Entry 0 is NOOP and entry 1 is PWD, the numbers that Load and Save exchange with the record.
    keep_alive_cmd_ = MakeComboBox(
        *this, kIdcKeepAliveCmd, {QStringLiteral("Command: NOOP"), QStringLiteral("Command: PWD")});
    keep_form->addRow(QString(), keep_alive_cmd_);
    layout->addWidget(keep);

    auto* resume = new QGroupBox(QStringLiteral("Resume broken uploads using:"), this);
    auto* resume_row = new QHBoxLayout(resume);
    resume_row->addWidget(add_box(kIdcRestart, QStringLiteral("RESTORE")));
    resume_row->addWidget(add_box(kIdcAppend, QStringLiteral("APPEND")));
    layout->addWidget(resume);

    auto* list = new QGroupBox(QStringLiteral("LIST"), this);
    auto* list_row = new QHBoxLayout(list);
    // Both LIST boxes have three states, so that they can show each state ListBoxesOfFlags
    // returns.
    list_row->addWidget(add_box(kIdcListAll, QStringLiteral("All files (-a)"), true));
    list_row->addWidget(add_box(kIdcListLinks, QStringLiteral("Resolve links (-L)"), true));
    layout->addWidget(list);

    QCheckBox* unrel = add_box(kIdcSizeUnrel, QStringLiteral("Unreliable file sizes"));
    // Hooked to clicked so that the notice appears when the user ticks the box, not when Load
    // ticks it for a stored setting.
    connect(unrel, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked) CDlgAppInfo::ShowBox(260, this);
    });
    layout->addWidget(unrel);
    auto* form = new QFormLayout;
    // The entry's position, 0 to 2, is the value kept in the record.
    ssl_init_ = MakeComboBox(*this, kIdcSslInit,
                             {QStringLiteral("USER/ PBSZ/PROT"), QStringLiteral("PBSZ/USER/PROT"),
                              QStringLiteral("PBSZ/PROT/USER")});
    form->addRow(QStringLiteral("SSL session:"), ssl_init_);
    layout->addLayout(form);
    layout->addWidget(add_box(kIdcAbsPaths, QStringLiteral("Use absolute paths rather than CWD")));
    layout->addWidget(add_box(kIdcUtf8, QStringLiteral("Use Unicode (UTF8)  encoding")));
    layout->addWidget(add_box(kIdcPret, QStringLiteral("Use the PRET command")));
    layout->addWidget(add_box(kIdcResLinks, QStringLiteral("Resolve symbolic links")));
    FinishProtoPage(*this, layout);
    // Comes after the last add_box, because it runs Load, which looks up all the boxes.
    CDsPropPage::OnInitDialog();
}

void CDsPropFtpDet::Load() {
    const KT_FtpManOpts& r = *rec();
    SetNumber(kIdcKeepAliveInt, r.keep_alive_int());
    // A stored value other than 1 shows as NOOP, and the next Save then writes 0.
    keep_alive_cmd_->setCurrentIndex(r.keep_alive_cmd() == 1 ? 1 : 0);
    Box(kIdcRestart)->setChecked(r.use_restart());
    Box(kIdcAppend)->setChecked(r.use_append());
    // One flags value feeds two boxes; Save puts it together again from both with
    // ListFlagsOfBoxes.
    const ListBoxes list = ListBoxesOfFlags(r.list_flags());
    Box(kIdcListAll)->setCheckState(prop_ftp::CheckOf(list.all));
    Box(kIdcListLinks)->setCheckState(prop_ftp::CheckOf(list.links));
    Box(kIdcSizeUnrel)->setChecked(r.sz_unrel());
    // The list has three entries, so a larger stored number falls back to entry 0 instead of
    // leaving the box empty.
    ssl_init_->setCurrentIndex(r.expl_ssl_init() <= 2 ? r.expl_ssl_init() : 0);
    // The box says the opposite of the record: ticked means that CWD is not used. Save turns it
    // round again.
    Box(kIdcAbsPaths)->setChecked(!r.use_cwd());
    Box(kIdcUtf8)->setChecked(r.use_utf8());
    Box(kIdcPret)->setChecked(r.use_pret());
    Box(kIdcResLinks)->setChecked(r.res_lnks());
    CDsPropPage::Load();
}

void CDsPropFtpDet::Save() {
    CDsPropPage::Save();
    KT_FtpManOpts& r = *rec();
    // The field's range ends at 9999, so the value fits into 16 bits.
    r.set_keep_alive_int(static_cast<std::uint16_t>(NumberOf(kIdcKeepAliveInt)));
    // An empty selection has index -1, which would turn into 255 in the cast; max makes it 0.
    r.set_keep_alive_cmd(static_cast<std::uint8_t>(std::max(0, keep_alive_cmd_->currentIndex())));
    r.set_use_restart(Box(kIdcRestart)->isChecked());
    r.set_use_append(Box(kIdcAppend)->isChecked());
    r.set_list_flags(
        ListFlagsOfBoxes({.all = prop_ftp::TriOf(Box(kIdcListAll)->checkState()),
                          .links = prop_ftp::TriOf(Box(kIdcListLinks)->checkState())}));
    r.set_sz_unrel(Box(kIdcSizeUnrel)->isChecked());
    r.set_expl_ssl_init(static_cast<std::uint8_t>(std::max(0, ssl_init_->currentIndex())));
    r.set_use_cwd(!Box(kIdcAbsPaths)->isChecked());
    r.set_use_utf8(Box(kIdcUtf8)->isChecked());
    r.set_use_pret(Box(kIdcPret)->isChecked());
    r.set_res_lnks(Box(kIdcResLinks)->isChecked());
}

// ---- data connection ---------------------------------------------------------------------

CDsPropFtpData::CDsPropFtpData(KT_FtpManOpts* own, KT_DsTreeNode* node,
                               const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
    : CDsPropRecPage(KT_OPT_FTP_DATA, own, node, tree_node, tree,
                     QStringLiteral("FTP Protocol::Data Connection")) {}

void CDsPropFtpData::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#dataconn"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Data connection establishment"), this);
    auto* row = new QHBoxLayout(group);
    // The order sets the button numbers that ConnModeButton and ConnModeOfButton work with: 0
    // automatic, 1 passive, 2 normal.
    const std::pair<std::string_view, QString> buttons[] = {
        {kIdcAutomatic, QStringLiteral("Automatic")},
        {kIdcPassive, QStringLiteral("Passive\n(PASV command)")},
        {kIdcNormal, QStringLiteral("Normal\n(PORT command)")},
    };
    for (const auto& [id, text] : buttons) {
        // Radio buttons with the same parent exclude each other, so checking one in Load clears
        // the others.
        auto* button = new QRadioButton(text, group);
        SetControlName(button, id);
        connect(button, &QRadioButton::clicked, this, [this] { UpdateControls(); });
        modes_.push_back(button);
        row->addWidget(button);
    }
    layout->addWidget(group);
    // Three states, of which the half-ticked one allows direct transfers locally only, as the text
    // says.
    direct_ = MakeCheckBox(
        *this, kIdcDirect,
        QStringLiteral("Allow direct server-to-server (FXP) transfers (third state: locally only)"),
        true);
    layout->addWidget(direct_);
    no_ack_ = MakeCheckBox(
        *this, kIdcNoAck,
        QStringLiteral("Do not strictly require transfer acknowledgments for uploads"));
    layout->addWidget(no_ack_);
    FinishProtoPage(*this, layout);
    CDsPropPage::OnInitDialog();
}

void CDsPropFtpData::Load() {
    const KT_FtpManOpts& r = *rec();
    // The button number is used as an index unchecked, so ConnModeButton has to return 0 to 2 for
    // whatever mode is stored.
    modes_[static_cast<std::size_t>(ConnModeButton(r.conn_mode()))]->setChecked(true);
    // The record keeps the number of the TriState; a value above 2 names no state and is shown as
    // state 0.
    direct_->setCheckState(
        prop_ftp::CheckOf(static_cast<TriState>(r.dtrans() <= 2 ? r.dtrans() : 0)));
    // Reversed against the record: a tick means that acknowledgments are not required.
    no_ack_->setChecked(!r.ack_upload());
    CDsPropPage::Load();
}

void CDsPropFtpData::Save() {
    CDsPropPage::Save();
    KT_FtpManOpts& r = *rec();
    for (std::size_t i = 0; i < modes_.size(); ++i) {
        // If no button is checked, the stored mode stays as it is.
        if (modes_[i]->isChecked()) r.set_conn_mode(ConnModeOfButton(static_cast<int>(i)));
    }
    r.set_dtrans(static_cast<int>(prop_ftp::TriOf(direct_->checkState())));
    r.set_ack_upload(!no_ack_->isChecked());
}

// ---- port ranges -------------------------------------------------------------------------

CDsPropFtpPorts::CDsPropFtpPorts(KT_FtpManOpts* own, KT_DsTreeNode* node,
                                 const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
    : CDsPropRecPage(KT_OPT_FTP_PORTS, own, node, tree_node, tree,
                     QStringLiteral("FTP Protocol::Data Connection::Port Ranges")) {}

// Reads the ranges back from the texts in the list, which is the only place that holds them
// between Load and Save. A row "5000", "5010" becomes first 5000, last 5010. The casts to 16 bits
// rely on Load and Add putting only port numbers into the rows.
std::vector<KT_PortInt> CDsPropFtpPorts::Listed() const {
    std::vector<KT_PortInt> rows;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        rows.push_back(KT_PortInt{.first = static_cast<std::uint16_t>(item->text(0).toUInt()),
                                  .last = static_cast<std::uint16_t>(item->text(1).toUInt())});
    }
    return rows;
}

bool CDsPropFtpPorts::CanAdd() const {
    const std::optional<unsigned> first = ParsePort(U16ViewOf(new_min_->text()));
    const std::optional<unsigned> last = ParsePort(U16ViewOf(new_max_->text()));
    // Both texts must parse before the values are used; then CanAddPortRange judges the new range
    // against those already listed.
    return first && last && CanAddPortRange(Listed(), *first, *last);
}

bool CDsPropFtpPorts::IsControlEnabled(std::string_view id) const {
    // The base comes first: while the page inherits, the port controls stay disabled whatever the
    // limit box says.
    if (!CDsPropPage::IsControlEnabled(id)) return false;
    const bool limit = limit_ != nullptr && limit_->isChecked();
    if (id == kIdcList || id == kIdcNewMin || id == kIdcNewMax) return limit;
    // CanAdd reads both edits without a null check. That works because the Add button is created
    // after them, so it is not asked about earlier.
    if (id == kIdcAdd) return limit && CanAdd();
    // Depends on the selection alone, so a range can be removed even while the limit box is not
    // ticked.
    if (id == kIdcRemove) return list_ != nullptr && !list_->selectedItems().isEmpty();
    return true;
}

void CDsPropFtpPorts::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#ports"));
    auto* layout = new QVBoxLayout(this);
    limit_ = MakeCheckBox(
        *this, kIdcLimit,
        QStringLiteral("Limit ports used by the PORT command to the following intervals:"));
    connect(limit_, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    layout->addWidget(limit_);
    list_ = new QTreeWidget(this);
    SetControlName(list_, kIdcList);
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("Min"), QStringLiteral("Max")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->header()->setSectionResizeMode(QHeaderView::Stretch);
    // Selecting a row or losing the selection decides whether Remove is enabled.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
    layout->addWidget(list_, 1);

    auto* group = new QGroupBox(QStringLiteral("New range"), this);
    auto* row = new QHBoxLayout(group);
    new_min_ = new QLineEdit(group);
    SetControlName(new_min_, kIdcNewMin);
    new_max_ = new QLineEdit(group);
    SetControlName(new_max_, kIdcNewMax);
    for (QLineEdit* edit : {new_min_, new_max_}) {
        // Each change of either text decides anew whether Add is possible.
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    }
    auto* add = new QPushButton(QStringLiteral("&Add"), group);
    SetControlName(add, kIdcAdd);
    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    auto* remove = new QPushButton(QStringLiteral("&Remove"), group);
    SetControlName(remove, kIdcRemove);
    connect(remove, &QPushButton::clicked, this, [this] { Remove(); });
    row->addWidget(new QLabel(QStringLiteral("Min:"), group));
    row->addWidget(new_min_);
    row->addWidget(new QLabel(QStringLiteral("Max:"), group));
    row->addWidget(new_max_);
    row->addWidget(add);
    row->addWidget(remove);
    layout->addWidget(group);
    FinishProtoPage(*this, layout);
    CDsPropPage::OnInitDialog();
}

void CDsPropFtpPorts::Add() {
    // Ensures that both texts parse, since the lines below use the results of ParsePort without
    // testing them.
    if (!CanAdd()) return;
    // Giving the list as parent appends the row to it.
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, QString::number(*ParsePort(U16ViewOf(new_min_->text()))));
    item->setText(1, QString::number(*ParsePort(U16ViewOf(new_max_->text()))));
    // The list that CanAdd compares with has grown, so the same two numbers have to be judged
    // again.
    UpdateControls();
}

void CDsPropFtpPorts::Remove() {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    // Deleting the item also takes it out of the tree. Just the first selected row goes.
    delete selected.front();
    // With the last range gone there is nothing to limit to, so the box is cleared. setChecked
    // does not emit clicked, hence the explicit UpdateControls that follows.
    if (list_->topLevelItemCount() == 0) limit_->setChecked(false);
    UpdateControls();
}

void CDsPropFtpPorts::Load() {
    const KT_FtpManOpts& r = *rec();
    limit_->setChecked(r.limit_ports());
    // Load runs again after the inherit box changes or the defaults are called up, so the old rows
    // must go first.
    list_->clear();
    for (const KT_PortInt& range : r.list_port_ranges()) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::number(range.first));
        item->setText(1, QString::number(range.last));
    }
    CDsPropPage::Load();
}

void CDsPropFtpPorts::Save() {
    CDsPropPage::Save();
    KT_FtpManOpts& r = *rec();
    // The box and the ranges are stored separately: unticking the limit keeps the listed ranges in
    // the record.
    r.set_limit_ports(limit_->isChecked());
    // Ranges that do not read back are dropped by the record; none are made here.
    (void)r.set_port_ranges(KT_String(PortRangesText(Listed())));
}

// ---- advanced ----------------------------------------------------------------------------

namespace prop_ftp {

// Taking the getter as a template argument makes each use a plain function that fits into the
// table below. The division drops fractions: 30500 milliseconds show as 30 seconds.
template <unsigned (KT_FtpManOpts::*kMillis)() const>
std::uint32_t Seconds(const KT_FtpManOpts& r) {
    return (r.*kMillis)() / 1000;
}

// Each row gives the label, the control's name, the allowed seconds, the getter and the setter.
// Only the welcome message accepts 0. A new timeout needs just another row here.
constexpr CDsPropFtpLowL::Timeout kTimeouts[] = {
    {"Command response:", CDsPropFtpLowL::kIdcCmdResp, kTimeout,
     Seconds<&KT_FtpManOpts::tmout_cmd_resp>, &KT_FtpManOpts::set_tmout_cmd_resp},
    {"Transfer begin:", CDsPropFtpLowL::kIdcTransBeg, kTimeout,
     Seconds<&KT_FtpManOpts::tmout_trans_beg>, &KT_FtpManOpts::set_tmout_trans_beg},
    {"Welcome message:", CDsPropFtpLowL::kIdcWelcome, kWelcomeTimeout,
     Seconds<&KT_FtpManOpts::tmout_welcome>, &KT_FtpManOpts::set_tmout_welcome},
    {"Transfer ack.:", CDsPropFtpLowL::kIdcTransAck, kTimeout,
     Seconds<&KT_FtpManOpts::tmout_trans_ack>, &KT_FtpManOpts::set_tmout_trans_ack},
};

}  // namespace prop_ftp

// The table describes the timeout fields, so this class adds only the one check box in the three
// methods below.
CDsPropFtpLowL::CDsPropFtpLowL(KT_FtpManOpts* own, KT_DsTreeNode* node,
                               const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
    : CDsPropAdvanced(own, node, tree_node, tree, QStringLiteral("FTP Protocol::Advanced"),
                      QStringLiteral("Timeout settings (in secs.)"), prop_ftp::kTimeouts) {}

// Creates the box that LoadRows and SaveRows use without a null check, so it has to run before
// them.
void CDsPropFtpLowL::AddRows(QVBoxLayout* layout) {
    no_delay_ = MakeCheckBox(*this, kIdcNoDelay, QStringLiteral("No delay (control conn. only)"));
    layout->addWidget(no_delay_);
}

void CDsPropFtpLowL::LoadRows(const KT_FtpManOpts& record) {
    no_delay_->setChecked(record.no_delay());
}

void CDsPropFtpLowL::SaveRows(KT_FtpManOpts& record) {
    record.set_no_delay(no_delay_->isChecked());
}

// ---- the sheet ---------------------------------------------------------------------------

void AddFtpProtocolPages(CDsProp& sheet, KT_FtpManOpts* own, KT_DsTreeNode* node,
                         const KT_DsTreeNode* tree_node, const KT_DsTree* tree) {
    // Parents are added before their children: the captions place the later pages under "FTP
    // Protocol", and the port ranges under "Data Connection". All four edit the same record, each
    // its own part of it.
    sheet.AddPage(new CDsPropFtpDet(own, node, tree_node, tree));
    sheet.AddPage(new CDsPropFtpData(own, node, tree_node, tree));
    sheet.AddPage(new CDsPropFtpPorts(own, node, tree_node, tree));
    sheet.AddPage(new CDsPropFtpLowL(own, node, tree_node, tree));
}

void AddFtpGroupPages(CDsProp& sheet, const DsSheetArgs& args) {
    // The cast is not checked at run time, so the clone must be an FTP group. The pages get the
    // address of the record inside the clone, which therefore has to outlive them.
    auto* group = static_cast<KT_DsTreeNodeGrpFtp*>(args.clone);
    AddFtpProtocolPages(sheet, &group->opts_ftp().ftp(), args.clone, args.tree_node, args.tree);
}

// Takes the whole node rather than the protocol record, because the anonymous password is kept in
// the group itself.
void AddFtpAnonymousPage(CDsProp& sheet, const DsSheetArgs& args) {
    sheet.AddPage(new CDsPropGrpFtpAPass(args.clone, args.tree_node, args.tree));
}

const DsProxyAccess& FtpProxyAccess() {
    // Static, so the returned reference stays valid for the whole run.
    static constexpr DsProxyAccess access =
        ProxyAccessOf<KT_DsTreeNodeGrpFtp>(prop_ftp::ProxyKindTexts, false);
    return access;
}

CDsPropFtp::CDsPropFtp(const DsSheetArgs& args) : CDsPropServerSheet(args, kFtpSheet) {
    // Unchecked like the cast for groups: this sheet is only for clones that are FTP data sources.
    auto* node = static_cast<KT_DsTreeNodeFtp*>(args.clone);
    server_ = new CDsPropFtpMain(server_editable(), node, args.tree_node, args.tree);
    // The server page goes in with the shared pages, ahead of the protocol pages, and is named
    // again to FinishPages once the rest are there.
    AddSharedPages({server_});
    AddFtpProtocolPages(*this, &node->params_ftp().opts_ftp().ftp(), node, args.tree_node,
                        args.tree);
    FinishPages(server_);
}

// ---- CDsPropGrpFtpAPass ------------------------------------------------------------------------

CDsPropGrpFtpAPass::CDsPropGrpFtpAPass(KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                                       const KT_DsTree* tree)
    : CDsPropPage(KT_OPT_ANON_PASS, node, tree_node, tree,
                  QStringLiteral("FTP Protocol::Anonymous login")) {}

// Picks the node whose password is shown and saved: the page's copy of the supplying group while
// inheriting, otherwise the edited clone. A supplying group that is not an FTP group has no such
// password, and then the clone is used as well.
KT_DsTreeNode* CDsPropGrpFtpAPass::Source() const {
    if (IsInheriting() && dynamic_cast<KT_DsTreeNodeGrpFtp*>(parent_grp()) != nullptr) {
        return parent_grp();
    }
    return node();
}

bool CDsPropGrpFtpAPass::IsControlEnabled(std::string_view id) const {
    // An inherited password can be seen but not changed here.
    if (id == kIdcPass) return !IsInheriting();
    return CDsPropPage::IsControlEnabled(id);
}

void CDsPropGrpFtpAPass::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#alogin"));
    auto* page = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    pass_ = new QLineEdit(this);
    SetControlName(pass_, kIdcPass);
    form->addRow(QStringLiteral("Password:"), pass_);
    page->addLayout(form);
    // The label gets no control name, so UpdateControls leaves it enabled while the page inherits.
    auto* note = new QLabel(QStringLiteral("This password will be used for anonymous logins by all "
                                           "data sources stored in this folder."),
                            this);
    note->setWordWrap(true);
    page->addWidget(note);
    page->addStretch(1);
    // Made before the base's OnInitDialog, which ticks the box, puts the group's name into it or
    // hides it.
    page->addWidget(MakeInheritBox());
    CDsPropPage::OnInitDialog();
}

void CDsPropGrpFtpAPass::Load() {
    // If the node is not an FTP group, the field is left as it is.
    if (const auto* group = dynamic_cast<const KT_DsTreeNodeGrpFtp*>(Source())) {
        pass_->setText(ToQString(group->anonymous_pass()));
    }
    CDsPropPage::Load();
}

void CDsPropGrpFtpAPass::Save() {
    CDsPropPage::Save();
    // Source still follows the old inherit state when OnInherit calls this, so the text goes to
    // the node it was loaded from. While inheriting that is the private copy, and the group in the
    // tree is not touched.
    if (auto* group = dynamic_cast<KT_DsTreeNodeGrpFtp*>(Source())) {
        group->set_anonymous_pass(ToKtString(pass_->text()));
    }
}

}  // namespace tarvex
