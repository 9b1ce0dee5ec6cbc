/*
 * Keeps the address, the login fields and the connection history in step while the user types. The
 * members user_, pass_, anonymous_ and temporary_ are the working copy: ReadControls takes them
 * from the widgets and FillControls puts them back. A changed address runs through MatchHistory,
 * CheckAddress and FillControls in that order, and a typed login is first written into the address
 * and then takes the same path. The filling_ flag marks changes made by the code, so that the
 * handlers do not answer them. Accepting the dialog goes through Connect, which checks the entries
 * and records the connection.
 */
#include "transfer/client/dstree/ui/dlg_quick_conn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/registry.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/start/program_folders.h"

namespace tarvex {
namespace dlg_quick_conn {

constexpr const char* kTemporaryValue = "QuickConnTmp";

// A missing value and one that yields no number both count as false.
bool UiFlag(const char* name) {
    const std::optional<platform::RegValue> value =
        platform::Registry::read(platform::Hive::CurrentUser, kProfileUiKey, name);
    const std::optional<std::uint32_t> number = value ? value->as_dword() : std::nullopt;
    return number.value_or(0) != 0;
}

}  // namespace dlg_quick_conn

CDlgQuickConn::CDlgQuickConn(QWidget* parent)
    : CKTDialog(parent, Default::kAccept),
      address_(new QComboBox(this)),
      anonymous_box_(new QCheckBox(QStringLiteral("Anonymous"), this)),
      user_edit_(new QLineEdit(this)),
      pass_edit_(new QLineEdit(this)),
      temporary_box_(new QCheckBox(QStringLiteral("Temporary data source"), this)) {
    setWindowTitle(QStringLiteral("Tarvex: Quick Connect"));
    setProperty("helpTopic", QStringLiteral("html/quickconn.htm"));
    setObjectName(QStringLiteral("dlgQuickConn"));
    report_error = [this](const QString& text) { ReportError(text, this); };
    temporary_ = dlg_quick_conn::UiFlag(dlg_quick_conn::kTemporaryValue);

    address_->setEditable(true);
    address_->setInsertPolicy(QComboBox::NoInsert);
    address_->setMinimumContentsLength(32);
    pass_edit_->setEchoMode(QLineEdit::Password);

    auto* server_group = new QGroupBox(QStringLiteral("Server address"), this);
    auto* server_column = new QVBoxLayout(server_group);
    server_column->addWidget(address_);
    auto* hint = new QLabel(
        QStringLiteral("FTP is assumed when the address names no protocol. A port may follow "
                       "the host after a colon, for example ftp.example.org:2121."),
        server_group);
    hint->setWordWrap(true);
    server_column->addWidget(hint);

    auto* login_group = new QGroupBox(QStringLiteral("Login parameters"), this);
    auto* login_form = new QFormLayout(login_group);
    login_form->addRow(anonymous_box_);
    login_form->addRow(QStringLiteral("User:"), user_edit_);
    login_form->addRow(QStringLiteral("Password:"), pass_edit_);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Connect"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->addWidget(server_group);
    column->addWidget(login_group);
    column->addWidget(temporary_box_);
    column->addWidget(buttons);

    // This runs before the signals below are connected, so no matching takes place yet. The first
    // FillControls shows anonymous_ with its initial true, which disables user and password, and
    // temporary_ as read from the registry.
    LoadHistory();
    RefillHistoryBox();
    // The first item added to an empty combo box becomes the current one and its text enters the
    // edit field; clearing it lets the dialog open without an address.
    address_->setEditText(QString());
    FillControls(true);

    // clicked comes from the user only, so setChecked in FillControls does not lead back here. The
    // controls are read first, otherwise FillControls would overwrite typed text with older
    // values.
    connect(anonymous_box_, &QCheckBox::clicked, this, [this] {
        ReadControls();
        FillControls(
            QuickConnAddress::Split(ToKtString(address_->currentText())).AnonymousPossible());
    });
    // Needed beside editTextChanged: choosing the entry already shown leaves the text unchanged,
    // yet should bring its stored login back over later edits.
    connect(address_, &QComboBox::textActivated, this,
            [this](const QString& text) { MatchHistory(text, true); });
    connect(address_, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!filling_) MatchHistory(text, true);
    });
    // textEdited is not emitted for setText, so only typing reaches OnLoginEdited.
    connect(user_edit_, &QLineEdit::textEdited, this, [this] { OnLoginEdited(false); });
    connect(pass_edit_, &QLineEdit::textEdited, this, [this] { OnLoginEdited(true); });
}

void CDlgQuickConn::LoadHistory() {
    const std::optional<platform::RegValue> value = platform::Registry::read(
        platform::Hive::CurrentUser, kProfileUiKey, QuickConnHistory::kValueName);
    if (!value || value->type != platform::RegType::Binary || !history_.Load(value->data))
        history_ = QuickConnHistory();
}

bool CDlgQuickConn::SaveHistory() const {
    const std::optional<std::string> bytes = history_.Save();
    if (!bytes) return false;
    return platform::Registry::write(platform::Hive::CurrentUser, kProfileUiKey,
                                     QuickConnHistory::kValueName,
                                     platform::RegValue::binary(*bytes));
}

void CDlgQuickConn::RefillHistoryBox() {
    const QSignalBlocker block(address_);
    address_->clear();
    std::vector<std::pair<QString, int>> rows;
    const auto& items = history_.items();
    for (std::size_t i = 0; i < items.size(); ++i)
        rows.emplace_back(ToQString(items[i].address), static_cast<int>(i));
    // The rows are sorted for display while each keeps its history index. A history of b.org,
    // A.org gives the rows A.org with data 1 and b.org with data 0.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& [text, index] : rows) address_->addItem(text, index);
}

void CDlgQuickConn::ReadControls() {
    anonymous_ = anonymous_box_->isChecked();
    user_ = ToKtString(user_edit_->text());
    pass_ = ToKtString(pass_edit_->text());
    temporary_ = temporary_box_->isChecked();
}

// Leaves filling_ false whatever it was before, so a caller cannot keep the flag set across this
// call.
void CDlgQuickConn::FillControls(bool anonymous_possible) {
    filling_ = true;
    anonymous_box_->setChecked(anonymous_);
    anonymous_box_->setVisible(anonymous_possible);
    // setText moves the cursor to the end, so equal text is left alone; otherwise typing in the
    // middle of a field would be disturbed.
    if (user_edit_->text() != ToQString(user_)) user_edit_->setText(ToQString(user_));
    if (pass_edit_->text() != ToQString(pass_)) pass_edit_->setText(ToQString(pass_));
    user_edit_->setEnabled(!anonymous_);
    pass_edit_->setEnabled(!anonymous_);
    temporary_box_->setChecked(temporary_);
    filling_ = false;
}

// An address not found in the history leaves the current login and flags as they are. CheckAddress
// comes second, so on a full update a login inside the address wins over the stored one.
void CDlgQuickConn::MatchHistory(const QString& text, bool full_update) {
    const int found = history_.Find(ToKtString(text));
    if (found >= 0) {
        const QuickConnItem& item = history_.items()[static_cast<std::size_t>(found)];
        user_ = item.user;
        pass_ = item.pass;
        anonymous_ = item.anonymous;
        temporary_ = item.temporary;
    }
    CheckAddress(ToKtString(text), full_update);
}

void CDlgQuickConn::CheckAddress(const KT_String& address, bool full_update) {
    const QuickConnAddress split = QuickConnAddress::Split(address);
    const bool possible = split.AnonymousPossible();
    // The flag is not restored later: changing the address back to one that allows anonymous login
    // shows the box again, but unchecked, unless a history entry sets it.
    if (!possible) anonymous_ = false;
    // Without full_update the login in the address is not read back, because the caller has just
    // written it there from the fields.
    if (full_update && split.has_login) {
        anonymous_ = false;
        user_ = split.user;
        pass_ = split.pass;
    }
    FillControls(possible);
}

void CDlgQuickConn::OnLoginEdited(bool password) {
    if (filling_) return;
    ReadControls();
    QuickConnAddress split = QuickConnAddress::Split(ToKtString(address_->currentText()));
    // A login in the address follows the fields: the user always, the password only when the
    // address carries one.
    if (!split.has_login || (password && split.pass.empty())) return;
    (password ? split.pass : split.user) = password ? pass_ : user_;
    // When the user changes joe to joes, split.user is already joes here and the address is built
    // anew around it.
    const QString rebuilt = ToQString(split.Build());
    // Without the flag, setEditText would run MatchHistory with a full update and load the login
    // from the address again; the call below does the matching without that.
    filling_ = true;
    address_->setEditText(rebuilt);
    filling_ = false;
    MatchHistory(rebuilt, false);
}

bool CDlgQuickConn::Connect() {
    ReadControls();
    const KT_String address = ToKtString(address_->currentText()).trim();
    if (const auto error = CheckQuickConnect(address, user_, pass_, anonymous_)) {
        report_error(QString::fromUtf16(QuickConnMessage(*error)));
        if (*error == QuickConnError::BadAddress)
            address_->setFocus();
        else
            user_edit_->setFocus();
        return false;
    }
    // Set only after the check has passed, so a refused attempt leaves the earlier result in
    // place.
    server_ = address;
    QuickConnItem item;
    item.address = address;
    // Only the history entry gets the trimmed login; user_ and pass_ stay as typed for the caller.
    item.user = user_.trim();
    item.pass = pass_.trim();
    item.anonymous = anonymous_;
    item.temporary = temporary_;
    // Add places the entry by its time, so the stamp must be set before the call.
    item.last_use.now();
    history_.Add(std::move(item));
    // A history that cannot be saved does not stop the connection.
    (void)SaveHistory();
    return true;
}

void CDlgQuickConn::accept() {
    if (Connect()) CKTDialog::accept();
}

}  // namespace tarvex
