/*
 * Builds the pages that edit an SFTP data source or SFTP group, and supplies the group's record
 * and proxy row to the shared page code. On the server and protocol pages OnInitDialog makes the
 * controls, Load fills them from the record and Save writes them back. OnInitDialog has to come
 * first, because Load and Save use the control pointers without testing them. The server page
 * works on the login parameters of the node, while the protocol and advanced pages share one
 * KT_SftpManOpts, taken from either a data source or a group. OnApply in both page classes runs
 * its own checks before handing over to CDsPropPage.
 */
#include "transfer/client/dsprop/ui/ds_prop_sftp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "facade/kt_view_ds.h"
#include "transfer/client/dsprop/ds_ssh_ciphers.h"
#include "transfer/client/shell/ui/kt_file_dlg.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {
namespace prop_sftp {

// In seconds, as the advanced page's title says: one second up to one hour (3600 = 60 * 60). Zero
// lies outside the range, so it cannot stand for "no timeout" here.
constexpr DsFieldRange kTimeout{.min = 1, .max = 3600};

// Works because QComboBox creates a QStandardItemModel by default. With another kind of model the
// cast gives null, and the callers use the result untested, so the cipher combo must keep its
// default model.
QStandardItemModel* ModelOf(const QComboBox* combo) {
    return qobject_cast<QStandardItemModel*>(combo->model());
}

}  // namespace prop_sftp

// Gives a pointer into the group's own options, not a copy, so it is valid only as long as the
// group is. Any other node type, or a null node, yields null.
template <>
KT_SftpManOpts* ProtoRecordOfGroup<KT_SftpManOpts>(KT_DsTreeNode* group) {
    auto* sftp = dynamic_cast<KT_DsTreeNodeGrpSftp*>(group);
    return sftp != nullptr ? &sftp->opts_sftp().sftp() : nullptr;
}

// ---- server page ---------------------------------------------------------------------------

CDsPropSftpMain::CDsPropSftpMain(bool server_editable, KT_DsTreeNodeSftp* node,
                                 const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
    : CDsPropServerPage(server_editable, node, tree_node, tree), sftp_node_(node) {}

// The password field needs a user and the password radio; the three key controls need a user and
// the key radio. Thus at most one of the two sets is enabled at a time. The null tests answer
// "disabled" if the question comes before OnInitDialog has made the radios. Other ids go to the
// server page.
bool CDsPropSftpMain::IsControlEnabled(std::string_view id) const {
    if (id == kIdcPassword) {
        return HasUser() && auth_password_ != nullptr && auth_password_->isChecked();
    }
    if (id == kIdcKeyFile || id == kIdcKeyBrowse || id == kIdcKeyPass) {
        return HasUser() && auth_key_ != nullptr && auth_key_->isChecked();
    }
    return CDsPropServerPage::IsControlEnabled(id);
}

void CDsPropSftpMain::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#main"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    MakeAddressRow(form);
    layout->addLayout(form);

    auto* auth = new QGroupBox(QStringLiteral("Authentication"), this);
    auto* grid = new QGridLayout(auth);
    // Has to run before user_edit() and password_edit() are placed in the grid below.
    MakeLoginEdits();
    auth_password_ = new QRadioButton(QStringLiteral("Password:"), auth);
    SetControlName(auth_password_, kIdcAuthPassword);
    auth_key_ = new QRadioButton(QStringLiteral("Private key:"), auth);
    SetControlName(auth_key_, kIdcAuthKey);
    // Both radios have the group box as parent, so Qt makes them exclusive without a QButtonGroup.
    // The clicked signal comes from the user's action and not from setChecked, so Load does not
    // reach UpdateControls through this connection.
    for (QRadioButton* radio : {auth_password_, auth_key_}) {
        connect(radio, &QRadioButton::clicked, this, [this] { UpdateControls(); });
    }
    key_file_ = new QLineEdit(auth);
    SetControlName(key_file_, kIdcKeyFile);
    auto* browse = new QPushButton(QStringLiteral("..."), auth);
    SetControlName(browse, kIdcKeyBrowse);
    connect(browse, &QPushButton::clicked, this, [this] { BrowseKey(); });
    key_pass_ = new QLineEdit(auth);
    key_pass_->setEchoMode(QLineEdit::Password);
    SetControlName(key_pass_, kIdcKeyPass);
    grid->addWidget(new QLabel(QStringLiteral("User:"), auth), 0, 0);
    grid->addWidget(user_edit(), 0, 1, 1, 2);
    grid->addWidget(auth_password_, 1, 0);
    grid->addWidget(password_edit(), 1, 1, 1, 2);
    grid->addWidget(auth_key_, 2, 0);
    grid->addWidget(key_file_, 2, 1);
    grid->addWidget(browse, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Private key password:"), auth), 3, 0);
    grid->addWidget(key_pass_, 3, 1, 1, 2);
    layout->addWidget(auth);
    layout->addStretch(1);
    CDsPropPage::OnInitDialog();
    address_edit()->setFocus();
}

// Only KT_SSH_AUTH_PASSWORD selects the password radio; any other stored method shows as private
// key, and Save would then store it as KT_SSH_AUTH_PUBLIC_KEY.
void CDsPropSftpMain::Load() {
    const KT_FileManParamsSftp& params = sftp_node_->params_sftp();
    const KT_SshLoginData& login = params.ldata_sftp();
    LoadServer(params);
    (login.auth() == KT_SSH_AUTH_PASSWORD ? auth_password_ : auth_key_)->setChecked(true);
    key_file_->setText(ToQString(login.pk_fname()));
    key_pass_->setText(ToQString(login.pk_pass()));
    CDsPropPage::Load();
}

// The key file and its password are stored whichever radio is checked, so a user who switches to
// password login and later back finds the key settings again.
void CDsPropSftpMain::Save() {
    CDsPropPage::Save();
    KT_FileManParamsSftp& params = sftp_node_->params_sftp();
    KT_SshLoginData& login = params.ldata_sftp();
    params.set_addr_dst(StoredAddress());
    login.set_auth(auth_key_->isChecked() ? KT_SSH_AUTH_PUBLIC_KEY : KT_SSH_AUTH_PASSWORD);
    SaveLogin(params);
    login.set_pk_fname(ToKtString(key_file_->text()));
    login.set_pk_pass(ToKtString(key_pass_->text()));
}

// The checks stop at the first failure: with a bad address the user is not checked, and
// CDsPropPage::OnApply is not reached.
bool CDsPropSftpMain::OnApply() {
    if (!CheckAddress() || !CheckUser()) return false;
    return CDsPropPage::OnApply();
}

// A password taken from the address would land in a field that the key radio keeps disabled, so
// the page switches to password login. A login without a password leaves the chosen method alone.
void CDsPropSftpMain::OnLoginFromAddress(bool with_password) {
    if (with_password && auth_key_->isChecked()) auth_password_->setChecked(true);
}

// Starts from the path now in the field. Cancelling or an empty selection leaves that path as it
// is, and a choice changes only the field; the record follows in Save.
void CDsPropSftpMain::BrowseKey() {
    CKTFileDlg dialog("Private key Files (*.privkey)|*.privkey|All Files (*.*)|*.*||",
                      key_file_->text().toStdString(), this);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        key_file_->setText(dialog.selectedFiles().front());
    }
}

// ---- protocol page -----------------------------------------------------------------------

CDsPropSftpDet::CDsPropSftpDet(KT_SftpManOpts* own, KT_DsTreeNode* node,
                               const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
    : CDsPropRecPage(KT_OPT_PROTOCOL, own, node, tree_node, tree,
                     QStringLiteral("SSH/SFTP Protocol")) {}

void CDsPropSftpDet::OnInitDialog() {
    SetHelpAnchor(QStringLiteral("#protocol"));
    auto* layout = new QVBoxLayout(this);
    auto* aggressive = new QGroupBox(QStringLiteral("Aggressive transfer"), this);
    auto* aggr_row = new QHBoxLayout(aggressive);
    aggr_read_ = MakeCheckBox(*this, kIdcAggrRead, QStringLiteral("incoming"));
    aggr_write_ = MakeCheckBox(*this, kIdcAggrWrite, QStringLiteral("outgoing"));
    aggr_row->addWidget(aggr_read_);
    aggr_row->addWidget(aggr_write_);
    layout->addWidget(aggressive);

    auto* crypto = new QGroupBox(QStringLiteral("Ciphers / Compression"), this);
    auto* crypto_layout = new QVBoxLayout(crypto);
    // Made empty on purpose: the rows depend on the record, so Load adds them.
    ciphers_ = MakeComboBox(*this, kIdcCiphers, {});
    crypto_layout->addWidget(ciphers_);
    compress_ = MakeCheckBox(*this, kIdcCompress, QStringLiteral("Compress (zlib)"));
    crypto_layout->addWidget(compress_);
    layout->addWidget(crypto);

    preserve_tm_ =
        MakeCheckBox(*this, kIdcPreserveTm, QStringLiteral("Preserve file update times"));
    res_lnks_ = MakeCheckBox(*this, kIdcResLinks, QStringLiteral("Resolve symbolic links"));
    utf8_ = MakeCheckBox(*this, kIdcUtf8, QStringLiteral("Use Unicode (UTF8)  encoding"));
    for (QCheckBox* box : {preserve_tm_, res_lnks_, utf8_}) layout->addWidget(box);
    FinishProtoPage(*this, layout);
    CDsPropPage::OnInitDialog();
}

void CDsPropSftpDet::Load() {
    const KT_SftpManOpts& r = *rec();
    aggr_read_->setChecked(r.aggressive_read());
    aggr_write_->setChecked(r.aggressive_write());
    compress_->setChecked(r.compress());
    preserve_tm_->setChecked(r.preserve_tm());
    res_lnks_->setChecked(r.res_lnks());
    utf8_->setChecked(r.use_utf8());
    // Without this a second Load would append the cipher rows again below the old ones, and Save
    // would then collect each cipher twice.
    ciphers_->clear();
    QStandardItemModel* model = prop_sftp::ModelOf(ciphers_);
    for (const CipherItem& item : CipherItemsOf(r.ciphers().view())) {
        auto* row = new QStandardItem(QStringOfU16(item.name));
        // Leaving out Qt::ItemIsSelectable makes a row something to tick rather than to pick as
        // the combo's current item. Save therefore reads the check states and ignores the current
        // index.
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        row->setCheckState(item.checked ? Qt::Checked : Qt::Unchecked);
        model->appendRow(row);
    }
    CDsPropPage::Load();
}

void CDsPropSftpDet::Save() {
    CDsPropPage::Save();
    KT_SftpManOpts& r = *rec();
    r.set_aggressive_read(aggr_read_->isChecked());
    r.set_aggressive_write(aggr_write_->isChecked());
    r.set_compress(compress_->isChecked());
    r.set_preserve_tm(preserve_tm_->isChecked());
    r.set_res_lnks(res_lnks_->isChecked());
    r.set_use_utf8(utf8_->isChecked());
    // Rebuilds the list from the rows, unchecked ones included, in row order. DisabledCiphersOf
    // needs both states to make the stored string that Load expands again through CipherItemsOf.
    std::vector<CipherItem> items;
    const QStandardItemModel* model = prop_sftp::ModelOf(ciphers_);
    for (int i = 0; i < model->rowCount(); ++i) {
        const QStandardItem* row = model->item(i);
        items.push_back({.name = std::u16string(U16ViewOf(row->text())),
                         .checked = row->checkState() == Qt::Checked});
    }
    r.set_ciphers(KT_String(DisabledCiphersOf(items)));
}

bool CDsPropSftpDet::OnApply() {
    const QStandardItemModel* model = prop_sftp::ModelOf(ciphers_);
    // The loop ends at the first ticked row: with the second of five rows ticked it looks at two.
    // An empty list leaves `any` false and is refused like a list with nothing ticked.
    bool any = false;
    for (int i = 0; i < model->rowCount() && !any; ++i) {
        any = model->item(i)->checkState() == Qt::Checked;
    }
    // While inheriting, the group's ciphers are shown and the node keeps its own.
    if (!any && !IsInheriting()) {
        ReportFieldError(kIdcCiphers, this, QStringOfU16(kMsgNoCipher));
        return false;
    }
    return CDsPropPage::OnApply();
}

// ---- advanced ----------------------------------------------------------------------------

namespace prop_sftp {

// Each row ties a label and control id to a range, a getter and a setter, and CDsPropAdvanced
// receives the table through the constructor below. A further timeout needs a row here and an id
// in the class.
constexpr CDsPropSftpLowL::Timeout kTimeouts[] = {
    {"SFTP message response:", CDsPropSftpLowL::kIdcMsgResp, kTimeout,
     [](const KT_SftpManOpts& r) { return r.tmout_msg_resp_s(); },
     &KT_SftpManOpts::set_tmout_msg_resp},
};

}  // namespace prop_sftp

CDsPropSftpLowL::CDsPropSftpLowL(KT_SftpManOpts* own, KT_DsTreeNode* node,
                                 const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
    : CDsPropAdvanced(own, node, tree_node, tree, QStringLiteral("SSH/SFTP Protocol::Advanced"),
                      QStringLiteral("Timeout settings (secs.)"), prop_sftp::kTimeouts) {}

// ---- the sheet ---------------------------------------------------------------------------

void AddSftpGroupPages(CDsProp& sheet, const DsSheetArgs& args) {
    // The cast is unchecked, so args.clone must be an SFTP group. The pages get a pointer into the
    // clone's record, which means the clone has to outlive them.
    auto* group = static_cast<KT_DsTreeNodeGrpSftp*>(args.clone);
    AddSftpProtocolPages(sheet, &group->opts_sftp().sftp(), args.clone, args.tree_node, args.tree);
}

const DsProxyAccess& SftpProxyAccess() {
    // Static storage matters because CDsPropProxy keeps a reference to its row. The false argument
    // selects `all_proxy` as the environment's proxy, and `inherits` keeps its default of true.
    static constexpr DsProxyAccess access =
        ProxyAccessOf<KT_DsTreeNodeGrpSftp>(PlainProxyKindTexts, false);
    return access;
}

void AddSftpProtocolPages(CDsProp& sheet, KT_SftpManOpts* own, KT_DsTreeNode* node,
                          const KT_DsTreeNode* tree_node, const KT_DsTree* tree) {
    // Both pages can share `own`: CDsPropSftpDet::Save does not touch the message timeout, which
    // belongs to the advanced page.
    sheet.AddPage(new CDsPropSftpDet(own, node, tree_node, tree));
    sheet.AddPage(new CDsPropSftpLowL(own, node, tree_node, tree));
}

CDsPropSftp::CDsPropSftp(const DsSheetArgs& args) : CDsPropServerSheet(args, kSftpSheet) {
    // Unchecked as well: this sheet is only for a clone that is a KT_DsTreeNodeSftp. The server
    // page and the protocol pages all edit that one clone.
    auto* node = static_cast<KT_DsTreeNodeSftp*>(args.clone);
    server_ = new CDsPropSftpMain(server_editable(), node, args.tree_node, args.tree);
    AddSharedPages({server_});
    AddSftpProtocolPages(*this, &node->params_sftp().opts_sftp().sftp(), node, args.tree_node,
                         args.tree);
    FinishPages(server_);
}

}  // namespace tarvex
