// "Tarvex: Quick Connect": the address of a server, the login and whether the data source is
// temporary. The address box lists the history of earlier connections (alphabetically; each
// entry's data is its place in the history); choosing or typing a known address brings back its
// login, an address with a login in it fills the login fields. Connect checks the address and
// the login, records the connection in the history (the newest 50 kept) and saves it.
#pragma once

#include <QString>

#include <functional>

#include "core/kt_string.h"
#include "transfer/client/dstree/quick_conn.h"
#include "transfer/client/shell/ui/kt_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tarvex {

class CDlgQuickConn : public CKTDialog {
    Q_OBJECT

public:
    explicit CDlgQuickConn(QWidget* parent = nullptr);

    // The history in the UI key: read whole (a damaged value gives an empty history), written
    // only when every entry could be written. SaveHistory is false when nothing was written.
    void LoadHistory();
    bool SaveHistory() const;

    // Connect: checks, records in the history, saves it and accepts; false (the dialog stays,
    // the message reported and the focus on the field at fault) when refused.
    bool Connect();

    // Results after Connect: the trimmed address, the login as typed and the two flags.
    [[nodiscard]] const KT_String& server() const { return server_; }
    [[nodiscard]] const KT_String& user() const { return user_; }
    [[nodiscard]] const KT_String& pass() const { return pass_; }
    [[nodiscard]] bool anonymous() const { return anonymous_; }
    [[nodiscard]] bool temporary() const { return temporary_; }
    [[nodiscard]] const QuickConnHistory& history() const { return history_; }

    [[nodiscard]] QComboBox* address_box() const { return address_; }
    [[nodiscard]] QCheckBox* anonymous_box() const { return anonymous_box_; }
    [[nodiscard]] QLineEdit* user_edit() const { return user_edit_; }
    [[nodiscard]] QLineEdit* pass_edit() const { return pass_edit_; }
    [[nodiscard]] QCheckBox* temporary_box() const { return temporary_box_; }

    // Where refusals go; ReportError unless replaced.
    std::function<void(const QString& text)> report_error;

    // OK connects; refused when the entries make no connection.
    void accept() override;

private:
    void ReadControls();
    void FillControls(bool anonymous_possible);
    // The address against the history (its login and flags when known), then its own checks.
    void MatchHistory(const QString& text, bool full_update);
    void CheckAddress(const KT_String& address, bool full_update);
    // The user (or the password) was typed: a login in the address takes it.
    void OnLoginEdited(bool password);
    void RefillHistoryBox();

    QComboBox* address_;
    QCheckBox* anonymous_box_;
    QLineEdit* user_edit_;
    QLineEdit* pass_edit_;
    QCheckBox* temporary_box_;
    KT_String server_;
    KT_String user_;
    KT_String pass_;
    bool anonymous_ = true;
    bool temporary_ = false;
    bool filling_ = false;
    QuickConnHistory history_;
};

}  // namespace tarvex
