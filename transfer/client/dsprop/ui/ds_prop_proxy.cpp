#include "transfer/client/dsprop/ui/ds_prop_proxy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "facade/kt_view_ds.h"
#include "transfer/client/dsprop/proxy_env.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

namespace {

template <class P>
DsProxyValues ValuesOf(const P& proxy) {
    return {.kind = static_cast<std::uint32_t>(proxy.type()),
            .addr = proxy.addr(),
            .port = proxy.port(),
            .user = proxy.ldata().user(),
            .pass = proxy.ldata().pass()};
}

template <class P>
void Store(P& proxy, const DsProxyValues& values) {
    using K = decltype(proxy.type());
    proxy.set_type(static_cast<K>(values.kind));
    proxy.set_addr(values.addr);
    proxy.set_port(values.port);
    proxy.ldata().set_user(values.user);
    proxy.ldata().set_pass(values.pass);
}

// The record a group of the page's kind would inherit from `source` (a group of the same kind, or
// the root with its general proxy).
template <class Group, class P>
DsProxyValues InheritedOf(const KT_DsTreeNode* source) {
    P proxy;
    if (const auto* same = dynamic_cast<const Group*>(source)) {
        proxy = same->proxy();
    } else if (const auto* root = dynamic_cast<const KT_DsTreeNodeGrpDs*>(source)) {
        proxy.set_params(root->proxy(), KT_OPT_PROXY);
    }
    DsProxyValues values = ValuesOf(proxy);
    if constexpr (std::is_same_v<P, KT_ProxyOptsFtp>) values.pasv = proxy.pasv();
    return values;
}

QString Caption(CDsPropProxy::Kind kind) {
    return kind == CDsPropProxy::Kind::Root ? QStringLiteral("Firewall/Proxy")
                                            : QStringLiteral("Proxy");
}

}  // namespace

// ---- CDsPropProxy ------------------------------------------------------------------------------

CDsPropProxy::CDsPropProxy(Kind kind, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                           const KT_DsTree* tree)
    : CDsPropPage(KT_OPT_PROXY, node, kind == Kind::Root ? nullptr : tree_node, tree,
                  Caption(kind)),
      kind_(kind) {
    switch (kind_) {
        case Kind::Root:
            break;
        case Kind::Ftp:
            inherited_ = InheritedOf<KT_DsTreeNodeGrpFtp, KT_ProxyOptsFtp>(parent_grp());
            break;
        case Kind::Http:
            inherited_ = InheritedOf<KT_DsTreeNodeGrpHttp, KT_ProxyOptsHttp>(parent_grp());
            break;
        case Kind::Sftp:
            inherited_ = InheritedOf<KT_DsTreeNodeGrpSftp, KT_ProxyOptsSsh>(parent_grp());
            break;
    }
}

QStringList CDsPropProxy::KindTexts(Kind kind) {
    switch (kind) {
        case Kind::Http:
            return {QStringLiteral("None"), QStringLiteral("Standard (using HTTP header)"),
                    QStringLiteral("Tunnel (using  CONNECTcommand)"), QStringLiteral("SOCKS 4"),
                    QStringLiteral("SOCKS 5")};
        case Kind::Ftp:
            return {QStringLiteral("None"),
                    QStringLiteral("HTTP"),
                    QStringLiteral("SOCKS 4"),
                    QStringLiteral("SOCKS 5"),
                    QStringLiteral("FTP: SITE site"),
                    QStringLiteral("FTP: OPEN site"),
                    QStringLiteral("FTP: USER user@site:port"),
                    QStringLiteral("FTP: USER user@site port")};
        case Kind::Root:
        case Kind::Sftp:
            break;
    }
    return {QStringLiteral("None"), QStringLiteral("HTTP"), QStringLiteral("SOCKS 4"),
            QStringLiteral("SOCKS 5")};
}

DsProxyValues CDsPropProxy::ReadOwn() const {
    DsProxyValues values;
    switch (kind_) {
        case Kind::Root:
            if (auto* root = dynamic_cast<KT_DsTreeNodeGrpDs*>(node()))
                values = ValuesOf(root->proxy());
            break;
        case Kind::Ftp:
            if (auto* group = dynamic_cast<KT_DsTreeNodeGrpFtp*>(node())) {
                values = ValuesOf(group->proxy());
                values.pasv = group->proxy().pasv();
            }
            break;
        case Kind::Http:
            if (auto* group = dynamic_cast<KT_DsTreeNodeGrpHttp*>(node()))
                values = ValuesOf(group->proxy());
            break;
        case Kind::Sftp:
            if (auto* group = dynamic_cast<KT_DsTreeNodeGrpSftp*>(node()))
                values = ValuesOf(group->proxy());
            break;
    }
    return values;
}

void CDsPropProxy::WriteOwn(const DsProxyValues& values) {
    switch (kind_) {
        case Kind::Root:
            if (auto* root = dynamic_cast<KT_DsTreeNodeGrpDs*>(node()))
                Store(root->proxy(), values);
            break;
        case Kind::Ftp:
            if (auto* group = dynamic_cast<KT_DsTreeNodeGrpFtp*>(node())) {
                Store(group->proxy(), values);
                group->proxy().set_pasv(values.pasv);
            }
            break;
        case Kind::Http:
            if (auto* group = dynamic_cast<KT_DsTreeNodeGrpHttp*>(node()))
                Store(group->proxy(), values);
            break;
        case Kind::Sftp:
            if (auto* group = dynamic_cast<KT_DsTreeNodeGrpSftp*>(node()))
                Store(group->proxy(), values);
            break;
    }
}

bool CDsPropProxy::IsControlEnabled(std::string_view id) const {
    if (!CDsPropPage::IsControlEnabled(id)) return false;
    const int kind = kind_box_ ? kind_box_->currentIndex() : 0;
    if (id == kIdcAddr || id == kIdcPort || id == kIdcUser || id == kIdcPass) return kind > 0;
    if (id == kIdcPasv) return kind > 1;
    return true;
}

void CDsPropProxy::OnInitDialog() {
    SetHelpTopic(QStringLiteral("html\\dspropproxy.htm"));
    auto* box = new QGroupBox(QStringLiteral("Proxy"), this);
    auto* form = new QFormLayout(box);
    kind_box_ = new QComboBox(box);
    kind_box_->addItems(KindTexts(kind_));
    SetControlName(kind_box_, kIdcKind);
    form->addRow(QStringLiteral("Type:"), kind_box_);
    addr_ = new QLineEdit(box);
    SetControlName(addr_, kIdcAddr);
    form->addRow(QStringLiteral("Server:"), addr_);
    form->addRow(QStringLiteral("Port:"),
                 MakeNumberEdit(kIdcPort, DsFieldRange{.min = 0, .max = 65535}));
    user_ = new QLineEdit(box);
    SetControlName(user_, kIdcUser);
    form->addRow(QStringLiteral("User:"), user_);
    pass_ = new QLineEdit(box);
    pass_->setEchoMode(QLineEdit::Password);
    SetControlName(pass_, kIdcPass);
    form->addRow(QStringLiteral("Password:"), pass_);
    if (kind_ == Kind::Ftp) {
        pasv_ = new QCheckBox(QStringLiteral("PASV"), box);
        SetControlName(pasv_, kIdcPasv);
        form->addRow(QString(), pasv_);
    }
    env_note_ = new QLabel(box);
    env_note_->setWordWrap(true);
    env_note_->setVisible(false);
    form->addRow(env_note_);
    auto* page = new QVBoxLayout(this);
    page->addWidget(box);
    page->addStretch(1);
    if (kind_ != Kind::Root) page->addWidget(MakeInheritBox());
    connect(kind_box_, &QComboBox::currentIndexChanged, this, [this] { OnKindChanged(); });
    CDsPropPage::OnInitDialog();
}

void CDsPropProxy::OnKindChanged() {
    // An FTP data connection through an HTTP proxy is passive.
    if (pasv_ != nullptr && kind_box_->currentIndex() == 1) pasv_->setChecked(true);
    UpdateControls();
}

void CDsPropProxy::Load() {
    DsProxyValues values = IsInheriting() ? inherited_ : ReadOwn();
    const bool blank = !IsInheriting() && values.kind == 0 && values.addr.empty();
    const std::optional<EnvProxy> env =
        blank ? ProxyFromEnvironment(kind_ == Kind::Http) : std::nullopt;
    if (env) {
        values.addr = ToKtString(QString::fromStdString(env->host));
        values.port = env->port;
        values.user = ToKtString(QString::fromStdString(env->user));
        values.pass = ToKtString(QString::fromStdString(env->pass));
        env_note_->setText(
            QStringLiteral("Server and port come from the environment's proxy "
                           "setting; choose a type to use them."));
    }
    env_note_->setVisible(env.has_value());
    {
        const QSignalBlocker block(kind_box_);
        const int index = static_cast<int>(values.kind);
        kind_box_->setCurrentIndex(index < kind_box_->count() ? index : 0);
    }
    addr_->setText(ToQString(values.addr));
    SetNumber(kIdcPort, values.port);
    user_->setText(ToQString(values.user));
    pass_->setText(ToQString(values.pass));
    if (pasv_ != nullptr) pasv_->setChecked(values.pasv);
    CDsPropPage::Load();
}

void CDsPropProxy::Save() {
    CDsPropPage::Save();
    DsProxyValues values{
        .kind = static_cast<std::uint32_t>(std::max(0, kind_box_->currentIndex())),
        .addr = ToKtString(addr_->text().trimmed()),
        .port = static_cast<std::uint16_t>(NumberOf(kIdcPort)),
        .user = ToKtString(user_->text()),
        .pass = ToKtString(pass_->text()),
        .pasv = pasv_ != nullptr && pasv_->isChecked(),
    };
    if (IsInheriting()) {
        inherited_ = values;
    } else {
        WriteOwn(values);
    }
}

// ---- CDsPropGrpFtpAPass ------------------------------------------------------------------------

CDsPropGrpFtpAPass::CDsPropGrpFtpAPass(KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                                       const KT_DsTree* tree)
    : CDsPropPage(KT_OPT_ANON_PASS, node, tree_node, tree,
                  QStringLiteral("FTP Protocol::Anonymous login")) {}

KT_DsTreeNode* CDsPropGrpFtpAPass::Source() const {
    if (IsInheriting() && dynamic_cast<KT_DsTreeNodeGrpFtp*>(parent_grp()) != nullptr) {
        return parent_grp();
    }
    return node();
}

bool CDsPropGrpFtpAPass::IsControlEnabled(std::string_view id) const {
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
    auto* note = new QLabel(QStringLiteral("This password will be used for anonymous logins by all "
                                           "data sources stored in this folder."),
                            this);
    note->setWordWrap(true);
    page->addWidget(note);
    page->addStretch(1);
    page->addWidget(MakeInheritBox());
    CDsPropPage::OnInitDialog();
}

void CDsPropGrpFtpAPass::Load() {
    if (const auto* group = dynamic_cast<const KT_DsTreeNodeGrpFtp*>(Source())) {
        pass_->setText(ToQString(group->anonymous_pass()));
    }
    CDsPropPage::Load();
}

void CDsPropGrpFtpAPass::Save() {
    CDsPropPage::Save();
    if (auto* group = dynamic_cast<KT_DsTreeNodeGrpFtp*>(Source())) {
        group->set_anonymous_pass(ToKtString(pass_->text()));
    }
}

}  // namespace tarvex
