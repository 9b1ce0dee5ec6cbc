// The common part of the FTP, HTTP and SFTP server pages: the server address with a login typed
// into it, the user and the password. A login typed into the address fills the user and password
// fields; an edit of the user (or of the password, when the address holds one) is written back
// into the address. Only the host with its port is stored.
#pragma once

#include <QString>
#include <string_view>

#include "transfer/client/dsprop/ui/ds_prop.h"

class QFormLayout;
class QLineEdit;

namespace tarvex {

// Qt's text as the model's UTF-16 view (valid while the QString lives), and back.
inline std::u16string_view U16ViewOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}
inline QString QStringOfU16(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

class CDsPropServerPage : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcAddress = "address";
    static constexpr std::string_view kIdcUser = "user";
    static constexpr std::string_view kIdcPassword = "password";

    // `server_editable`: the address and the user may change (the data source is editable or
    // no request uses it).
    CDsPropServerPage(bool server_editable, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                      const KT_DsTree* tree, const QString& caption);

    [[nodiscard]] bool IsDefaultPage() const override { return true; }

    [[nodiscard]] QLineEdit* address_edit() const { return address_; }
    [[nodiscard]] QLineEdit* user_edit() const { return user_; }
    [[nodiscard]] QLineEdit* password_edit() const { return password_; }

protected:
    // The address row (with a hint naming the protocol's default port) into the form.
    void MakeAddressRow(QFormLayout* form, int default_port);
    // The user and password edits (the caller places them).
    void MakeLoginEdits();
    [[nodiscard]] bool server_editable() const { return server_editable_; }

    // The host with its port, as it is stored.
    [[nodiscard]] KT_String StoredAddress() const;
    // The address check of OK; false (reported on the address) when it fails.
    bool CheckAddress();
    // The user check of OK: a user that is blank is reported on the user field.
    bool CheckUser();

    // A login typed into the address was taken into the fields (a page may react).
    virtual void OnLoginFromAddress(bool with_password) { (void)with_password; }

private:
    void OnAddressEdited();
    void OnUserEdited();
    void OnPasswordEdited();

    bool server_editable_;
    QLineEdit* address_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
};

}  // namespace tarvex
