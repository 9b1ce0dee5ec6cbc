/*
 * Keeps the address, user and password fields of a server page in step while the user types, and
 * assembles the sheet around such a page. An edit of the address pushes its login into the other
 * two fields; an edit of either of those rewrites the address when the helper returns a new one.
 * The handlers hang on textEdited, which Qt emits for typing but not for setText, so these updates
 * cannot set each other off in a loop. MakeAddressRow and MakeLoginEdits must have created the
 * edits before the page loads, checks or saves them.
 */
#include "transfer/client/dsprop/ui/ds_server_page.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "facade/kt_view_ds.h"
#include "transfer/client/dsprop/ds_server_addr.h"
#include "transfer/client/dsprop/ui/ds_prop_layout.h"
#include "transfer/client/dsprop/ui/ds_prop_main.h"
#include "transfer/client/dsprop/ui/ds_prop_pages.h"
#include "transfer/client/shell/ui/dlg_app_info.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

// ---- the server page ---------------------------------------------------------------------------

CDsPropServerPage::CDsPropServerPage(bool server_editable, KT_DsTreeNode* node,
                                     const KT_DsTreeNode* tree_node, const KT_DsTree* tree)
    : CDsPropPage(0, node, tree_node, tree, QStringLiteral("Server")),
      server_editable_(server_editable) {}

// The password does not depend on server_editable_: with the server locked it can still be
// changed, as long as the user field has text. Ids not named here are enabled.
bool CDsPropServerPage::IsControlEnabled(std::string_view id) const {
    if (id == kIdcAddress || id == kIdcUser) return server_editable_;
    if (id == kIdcPassword) return HasUser();
    return true;
}

// False until MakeLoginEdits has run, so it may be asked while the page is still being built.
// Blanks count as a user here, while CheckUser refuses them.
bool CDsPropServerPage::HasUser() const {
    return user_ != nullptr && !user_->text().isEmpty();
}

void CDsPropServerPage::MakeAddressRow(QFormLayout* form) {
    const KT_Protocol* protocol = KT_Protocols::find(node()->type());
    // A node type without a protocol gives port 0 in the hint.
    const int default_port = protocol != nullptr ? protocol->plain.port : 0;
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

// Showing stored values does not run the edit handlers, so the three fields appear as the record
// holds them, with no login taken out of the address.
void CDsPropServerPage::LoadServer(const KT_FileManParams& params) {
    const KT_LoginData login = params.ldata();
    address_->setText(ToQString(params.addr()));
    user_->setText(ToQString(login.user()));
    password_->setText(ToQString(login.pass()));
}

void CDsPropServerPage::SaveLogin(KT_FileManParams& params) const {
    params.set_ldata(KT_LoginData(ToKtString(user_->text()), ToKtString(password_->text())), true);
}

KT_String CDsPropServerPage::StoredAddress() const {
    // The view points into the temporary QString from text(), which lives to the end of this
    // statement. Keeping the view in a variable of its own would leave it dangling.
    return KT_String(StoredServerAddress(U16ViewOf(address_->text())));
}

bool CDsPropServerPage::CheckAddress() {
    const char16_t* message = CheckServerAddress(U16ViewOf(address_->text()));
    // A null message means the address passed.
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
    // Both fields are replaced together: a login without a password empties the password field and
    // passes false to OnLoginFromAddress. An address without a login leaves both fields alone.
    if (login.present) {
        user_->setText(QStringOfU16(login.user));
        password_->setText(QStringOfU16(login.password));
        OnLoginFromAddress(!login.password.empty());
    }
    UpdateControls();
}

void CDsPropServerPage::OnUserEdited() {
    // The address is replaced only when a new one comes back; otherwise it keeps exactly what was
    // typed.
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

// ---- the sheet
// -----------------------------------------------------------------------------------

CDsPropServerSheet::CDsPropServerSheet(const DsSheetArgs& args, const DsSheetForm& form)
    : CDsProp(args.clone, form, args.parent), args_(args) {}

// Each page gets the clone as the node it edits and the tree's own node, const, beside it. The
// pages are added in a fixed order, with the server pages in the order the caller lists them.
void CDsPropServerSheet::AddSharedPages(std::initializer_list<CDsPropPage*> server_pages) {
    KT_DsTreeNode* node = args_.clone;
    const KT_DsTreeNode* original = args_.tree_node;
    AddPage(
        new CDsPropMain(CDsPropMain::Kind::Network, args_.editable, node, original, args_.tree));
    AddPage(new CDsPropLayout(node, original, args_.tree));
    for (CDsPropPage* page : server_pages) AddPage(page);
    AddPage(new CDsPropConn(node, original, args_.tree));
    AddPage(new CDsPropTrans(node, original, args_.tree));
    AddPage(new CDsPropTransRules(node, original, args_.tree));
    AddPage(new CDsPropTransConvName(node, original, args_.tree));
    AddPage(new CDsPropAMode(false, node, original, args_.tree));
}

// The notice has exactly the opposite condition of server_editable(): it is due when `editable` is
// false and `in_use` is true, the case in which the address and the user are locked.
void CDsPropServerSheet::FinishPages(CDsPropPage* server) {
    if (args_.sheet_flag) SetStartPage(server);
    // String 256: the data source is involved in requests, some properties stay as they are.
    if (!args_.editable && args_.in_use) CDlgAppInfo::ShowBox(256, args_.parent);
}

}  // namespace tarvex
