/*
 * Shows and edits the proxy settings of a node through a DsProxyAccess, a set of functions that
 * read, write and describe the settings, so one page serves different kinds of node. Load takes
 * either the inherited values or the node's own and, if the node has none, offers those of the
 * environment. Save goes the opposite way: while inheriting it changes only the page's copy,
 * otherwise it hands the values to the access's write function. The chosen proxy type decides
 * which of the other fields are open.
 */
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

QString Caption(const DsProxyAccess& access) {
    return access.inherits ? QStringLiteral("Proxy") : QStringLiteral("Firewall/Proxy");
}

// The root group has nothing above it to inherit from, so both the flag and the function that
// fetches inherited values are cleared.
DsProxyAccess MakeRootAccess() {
    DsProxyAccess access = ProxyAccessOf<KT_DsTreeNodeGrpDs>(PlainProxyKindTexts, false);
    access.inherits = false;
    access.inherited = nullptr;
    return access;
}

}  // namespace

// Only a KT_DsTreeNodeGrpDs yields a proxy; a null source or a node of another type gives null.
// The caller does not own the result.
const KT_ProxyOptsStd* GeneralProxyOf(const KT_DsTreeNode* source) {
    const auto* root = dynamic_cast<const KT_DsTreeNodeGrpDs*>(source);
    return root ? &root->proxy() : nullptr;
}

// The position is the stored kind: 0 is none, 1 HTTP, 2 SOCKS 4 and 3 SOCKS 5. Load, Save and
// IsControlEnabled rely on this order.
QStringList PlainProxyKindTexts() {
    return {QStringLiteral("None"), QStringLiteral("HTTP"), QStringLiteral("SOCKS 4"),
            QStringLiteral("SOCKS 5")};
}

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const DsProxyAccess& RootProxyAccess() {
    static const DsProxyAccess access = MakeRootAccess();
    return access;
}

// ---- CDsPropProxy ------------------------------------------------------------------------------

CDsPropProxy::CDsPropProxy(const DsProxyAccess& access, KT_DsTreeNode* node,
                           const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
    : CDsPropPage(KT_OPT_PROXY, node, access.inherits ? tree_node : nullptr, tree, Caption(access)),
      access_(access) {
    // The inherited values are fetched once, at construction. Load shows this copy and does not
    // ask the group again.
    if (access_.inherits && access_.inherited) inherited_ = access_.inherited(parent_grp());
}

// Without a read function the result is a default DsProxyValues, which Load then treats like any
// other values.
DsProxyValues CDsPropProxy::ReadOwn() const {
    DsProxyValues values;
    if (access_.read) access_.read(node(), values);
    return values;
}

void CDsPropProxy::WriteOwn(const DsProxyValues& values) {
    if (access_.write) access_.write(node(), values);
}

// Any proxy needs a server and login, so kind 0 closes those fields. PASV needs a kind above 1:
// with the plain list, HTTP (1) keeps it closed and SOCKS 4 (2) opens it. Before the combo box
// exists the kind counts as 0.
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
    kind_box_->addItems(access_.kind_texts ? access_.kind_texts() : PlainProxyKindTexts());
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
    // pasv_ stays null where the access does not offer the option, and the later methods test for
    // that.
    if (access_.pasv) {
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
    if (access_.inherits) page->addWidget(MakeInheritBox());
    connect(kind_box_, &QComboBox::currentIndexChanged, this, [this] { OnKindChanged(); });
    CDsPropPage::OnInitDialog();
}

// Switching from HTTP to another type leaves the tick in place and only opens the box for changes.
void CDsPropProxy::OnKindChanged() {
    // An FTP data connection through an HTTP proxy is passive.
    if (pasv_ != nullptr && kind_box_->currentIndex() == 1) pasv_->setChecked(true);
    UpdateControls();
}

void CDsPropProxy::Load() {
    DsProxyValues values = IsInheriting() ? inherited_ : ReadOwn();
    // Only a node's own settings with no type and no address count as blank. Inherited values are
    // shown as they are, and the environment is not consulted for them.
    const bool blank = !IsInheriting() && values.kind == 0 && values.addr.empty();
    const std::optional<EnvProxy> env =
        blank ? ProxyFromEnvironment(access_.http_environment) : std::nullopt;
    // The type is not taken over and stays at 0, so the filled-in fields are closed until the user
    // picks one, as the note says.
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
        // OnKindChanged is meant for a choice by the user; the block keeps it from running while
        // the stored values are loaded.
        const QSignalBlocker block(kind_box_);
        const int index = static_cast<int>(values.kind);
        // A kind past the end of the list, such as 4 when there are four texts, is shown as the
        // first entry.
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
    // Spaces around the address are dropped, but the user name and password are taken as typed.
    // With no type selected the index is -1 and is stored as 0.
    DsProxyValues values{
        .kind = static_cast<std::uint32_t>(std::max(0, kind_box_->currentIndex())),
        .addr = ToKtString(addr_->text().trimmed()),
        .port = static_cast<std::uint16_t>(NumberOf(kIdcPort)),
        .user = ToKtString(user_->text()),
        .pass = ToKtString(pass_->text()),
        .pasv = pasv_ != nullptr && pasv_->isChecked(),
    };
    if (IsInheriting()) {
        // The node is not written while it inherits; the edits stay in the page, where the next
        // Load finds them.
        inherited_ = values;
    } else {
        WriteOwn(values);
    }
}

}  // namespace tarvex
