// FormEditComments: a small dialog that edits one text (a report set's comments). Set Prompt and
// TheString, show it modally, then read Result (1 OK, 2 Cancel, 0 before either) and TheString.
// It closes only through OK or Cancel (Escape counts as Cancel); the close box is refused.
#pragma once

#include "analyser/widgets/modal_form.h"

class QLabel;
class QLineEdit;
class QPushButton;

class FormEditComments : public ModalForm {
    Q_OBJECT

public:
    explicit FormEditComments(QWidget* parent = nullptr);

    void SetPrompt(const QString& prompt);
    [[nodiscard]] QString TheString() const;
    void SetTheString(const QString& text);

    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }
    [[nodiscard]] QPushButton* ButHelp() const { return but_help_; }
    [[nodiscard]] QLineEdit* EditMain() const { return edit_main_; }

private:
    QLabel* lab_main_;
    QLineEdit* edit_main_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};
