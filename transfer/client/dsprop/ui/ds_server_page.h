// What the FTP, HTTP and SFTP sheets share. Their server page: the server address with a login
// typed into it, the user and the password. A login typed into the address fills the user and
// password fields; an edit of the user (or of the password, when the address holds one) is
// written back into the address. Only the host with its port is stored. Their sheet: the shared
// pages around the server pages, the protocol's own after them, the start on the server page and
// the notice for a data source that requests use.
#pragma once

#include <QString>
#include <initializer_list>
#include <string_view>

#include "transfer/client/dsprop/ui/ds_prop.h"

class KT_FileManParams;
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
                      const KT_DsTree* tree);

    [[nodiscard]] bool IsDefaultPage() const override { return true; }
    // The address and the user while the server may change, the password once there is a user;
    // the other controls.
    [[nodiscard]] bool IsControlEnabled(std::string_view id) const override;

    [[nodiscard]] QLineEdit* address_edit() const { return address_; }
    [[nodiscard]] QLineEdit* user_edit() const { return user_; }
    [[nodiscard]] QLineEdit* password_edit() const { return password_; }

protected:
    // The address row (with a hint naming the default port of the node's protocol) into the
    // form.
    void MakeAddressRow(QFormLayout* form);
    // The user and password edits (the caller places them).
    void MakeLoginEdits();
    [[nodiscard]] bool server_editable() const { return server_editable_; }
    [[nodiscard]] bool HasUser() const;

    // Shows the record's stored address, user and password.
    void LoadServer(const KT_FileManParams& params);
    // Stores the user and the password of the fields into the record.
    void SaveLogin(KT_FileManParams& params) const;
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

class CDsPropServerSheet : public CDsProp {
    Q_OBJECT

protected:
    CDsPropServerSheet(const DsSheetArgs& args, const DsSheetForm& form);

    [[nodiscard]] const DsSheetArgs& args() const { return args_; }
    // What the server page's `server_editable` takes.
    [[nodiscard]] bool server_editable() const { return args_.editable || !args_.in_use; }
    // Adds the pages before the protocol pages: the data source, its layout, the server pages,
    // connections, transfers, overwrite rules, name conversions and ASCII mode.
    void AddSharedPages(std::initializer_list<CDsPropPage*> server_pages);
    // After the pages are added: the server page opens first when the caller asks for it, and a
    // data source that may not change because requests use it says so (unless switched off).
    void FinishPages(CDsPropPage* server);

private:
    DsSheetArgs args_;
};

}  // namespace tarvex
