// FormSpamReferrer ("Edit Spam Referrer"): one entry of the referrer-spam list, its server name
// and path pattern. The caller sets HostPattern and PathPattern, calls Init, shows the dialog
// modally and reads Result (1 OK, 2 Cancel); after OK both hold the entries trimmed and in lower
// case. OK refuses an empty server name; the path may be empty (the whole host is spam).
#pragma once

#include <string>

#include "analyser/widgets/modal_form.h"

class QLineEdit;
class QPushButton;

class FormSpamReferrer : public ModalForm {
    Q_OBJECT

public:
    explicit FormSpamReferrer(QWidget* parent = nullptr);

    std::string HostPattern;
    std::string PathPattern;

    // Shows both patterns, trimmed.
    void Init();

    [[nodiscard]] QLineEdit* EditServerPattern() const { return edit_server_pattern_; }
    [[nodiscard]] QLineEdit* EditPathPattern() const { return edit_path_pattern_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }

private:
    [[nodiscard]] bool Validate();
    void SaveValues();
    void OnOk();

    QLineEdit* edit_server_pattern_;
    QLineEdit* edit_path_pattern_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};
