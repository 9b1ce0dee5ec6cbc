#include "transfer/client/dsprop/ui/ds_server_page.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "transfer/client/dsprop/ds_server_addr.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

CDsPropServerPage::CDsPropServerPage(bool server_editable, KT_DsTreeNode* node,
                                     const KT_DsTreeNode* tree_node, const KT_DsTree* tree,
                                     const QString& caption)
    : CDsPropPage(0, node, tree_node, tree, caption), server_editable_(server_editable) {}

void CDsPropServerPage::MakeAddressRow(QFormLayout* form, int default_port) {
    address_ = new QLineEdit(this);
    SetControlName(address_, kIdcAddress);
    connect(address_, &QLineEdit::textEdited, this, [this] { OnAddressEdited(); });
    form->addRow(QStringLiteral("Server address:"), address_);
    auto* hint = new QLabel(
        QStringLiteral("A port may follow the host after a colon (for example server.com:%1).")
            .arg(default_port),
        this);
    hint->setWordWrap(true);
    SetControlName(hint, kIdcStatic);
    form->addRow(QString(), hint);
}

void CDsPropServerPage::MakeLoginEdits() {
    user_ = new QLineEdit(this);
    SetControlName(user_, kIdcUser);
    connect(user_, &QLineEdit::textEdited, this, [this] { OnUserEdited(); });
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    SetControlName(password_, kIdcPassword);
    connect(password_, &QLineEdit::textEdited, this, [this] { OnPasswordEdited(); });
}

KT_String CDsPropServerPage::StoredAddress() const {
    return KT_String(StoredServerAddress(U16ViewOf(address_->text())));
}

bool CDsPropServerPage::CheckAddress() {
    const char16_t* message = CheckServerAddress(U16ViewOf(address_->text()));
    if (message == nullptr) return true;
    ReportFieldError(kIdcAddress, this, QStringOfU16(message));
    return false;
}

bool CDsPropServerPage::CheckUser() {
    if (!user_->text().trimmed().isEmpty()) return true;
    ReportFieldError(kIdcUser, this, QStringOfU16(kMsgMissingLogin));
    return false;
}

void CDsPropServerPage::OnAddressEdited() {
    const AddressLogin login = LoginOfAddress(U16ViewOf(address_->text()));
    if (login.present) {
        user_->setText(QStringOfU16(login.user));
        password_->setText(QStringOfU16(login.password));
        OnLoginFromAddress(!login.password.empty());
    }
    UpdateControls();
}

void CDsPropServerPage::OnUserEdited() {
    if (const std::optional<std::u16string> address =
            AddressWithUser(U16ViewOf(address_->text()), U16ViewOf(user_->text()))) {
        address_->setText(QStringOfU16(*address));
    }
    UpdateControls();
}

void CDsPropServerPage::OnPasswordEdited() {
    if (const std::optional<std::u16string> address =
            AddressWithPassword(U16ViewOf(address_->text()), U16ViewOf(password_->text()))) {
        address_->setText(QStringOfU16(*address));
    }
    UpdateControls();
}

}  // namespace tarvex
