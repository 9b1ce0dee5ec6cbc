// FormInternalReferrerProperties ("Internal Referrer Settings"): edits a web site's internal
// referrer. The caller sets InternalReferrer to a copy of the site's referrer, calls Init, shows
// the dialog modally and reads Result (1 OK, 2 Cancel, 0 before either); after OK the copy holds
// the values entered. The two fields can be edited only while "Automatically calculate" is off.
// OK takes the host name trimmed and in lower case (the engine compares lower-cased hosts) and
// the path trimmed; nothing is derived again. The dialog closes only through OK or Cancel
// (Escape counts as Cancel); the close box is refused.
#pragma once

#include "analyser/widgets/modal_form.h"

class ClsInternalReferrer;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class FormInternalReferrerProperties : public ModalForm {
    Q_OBJECT

public:
    explicit FormInternalReferrerProperties(QWidget* parent = nullptr);

    // The copy the dialog edits; the caller owns it and clears the pointer afterwards.
    ClsInternalReferrer* InternalReferrer = nullptr;

    // Fills the controls from InternalReferrer and applies the enabling rule.
    void Init();

    [[nodiscard]] QCheckBox* CheckAutoCalc() const { return check_auto_calc_; }
    [[nodiscard]] QLineEdit* EditHostName() const { return edit_host_name_; }
    [[nodiscard]] QLineEdit* EditUri() const { return edit_uri_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }
    [[nodiscard]] QPushButton* ButHelp() const { return but_help_; }

private:
    void UpdateEnabled();
    // Takes the values (host name trimmed and lower-cased, path trimmed), then finishes with OK.
    void TakeValues();

    QCheckBox* check_auto_calc_;
    QLineEdit* edit_host_name_;
    QLineEdit* edit_uri_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};
