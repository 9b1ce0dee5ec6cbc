// FormEditComments: a small dialog that edits one text (a report set's comments). Set Prompt and
// TheString, show it modally, then read Result (1 OK, 2 Cancel, 0 before either) and TheString.
// It closes only through OK or Cancel (Escape counts as Cancel); the close box is refused.
#pragma once

#include "analyser/widgets/modal_form.h"

class QLabel;
class QLineEdit;

class FormEditComments : public ModalForm {
    Q_OBJECT

public:
    explicit FormEditComments(QWidget* parent = nullptr);

    void SetPrompt(const QString& prompt);
    [[nodiscard]] QString TheString() const;
    void SetTheString(const QString& text);
    [[nodiscard]] QLineEdit* EditMain() const { return edit_main_; }

private:
    QLabel* lab_main_;
    QLineEdit* edit_main_;
};
