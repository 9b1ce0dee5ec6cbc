// ModalForm: the base of the program's modal dialogs. Result is 1 after OK, 2 after Cancel and 0
// before either; a dialog ends only through Finish (its OK and Cancel buttons), Escape counts as
// Cancel, and the close box is refused, so the caller always reads a deliberate answer.
//
// The standard buttons "OK" (the default button, ButOK), "Cancel" (ButCancel) and "&Help"
// (ButHelp, the help page of the active window) stand right-aligned in the row ButtonRow makes;
// a dialog calls it once, after making its own controls.
#pragma once

#include <QDialog>

#include <cstdint>

class QHBoxLayout;
class QPushButton;

class ModalForm : public QDialog {
    Q_OBJECT

public:
    explicit ModalForm(QWidget* parent = nullptr);

    [[nodiscard]] std::int32_t Result() const { return result_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }
    [[nodiscard]] QPushButton* ButHelp() const { return but_help_; }

    void reject() override;  // Escape: Cancel

protected:
    // Makes the three buttons and returns the row holding them, for the dialog's layout.
    [[nodiscard]] QHBoxLayout* ButtonRow();
    // What OK does: Finish(1). A dialog that validates or takes values first overrides it.
    virtual void AcceptOK() { Finish(1); }
    // Sets Result and hides the dialog (accepted for 1, rejected otherwise).
    void Finish(std::int32_t result);
    void closeEvent(QCloseEvent* event) override;

private:
    std::int32_t result_ = 0;
    bool closing_ = false;
    QPushButton* but_ok_ = nullptr;
    QPushButton* but_cancel_ = nullptr;
    QPushButton* but_help_ = nullptr;
};
