// ModalForm: the base of the analyser's modal dialogs. The caller shows the dialog modally and
// then reads Result: 1 after OK, 2 after Cancel, 0 before either. The dialog ends only through
// Finish (its OK and Cancel buttons); the close box and the window menu are refused, and Escape
// counts as Cancel unless the subclass takes it for something else (an in-place edit).
#pragma once

#include <QDialog>

#include <cstdint>

class QHBoxLayout;
class QPushButton;

class ModalForm : public QDialog {
    Q_OBJECT

public:
    static constexpr std::int32_t kOk = 1;
    static constexpr std::int32_t kCancel = 2;

    explicit ModalForm(QWidget* parent = nullptr);

    [[nodiscard]] std::int32_t Result() const { return result_; }
    // Shows the dialog modally and answers Result.
    std::int32_t ShowModal();

    void reject() override;  // Escape: Cancel

    // The row of a dialog's closing buttons, right-aligned; ok becomes the default button.
    [[nodiscard]] static QHBoxLayout* ClosingButtons(QPushButton* ok, QPushButton* cancel,
                                                     QPushButton* help);

protected:
    // Stores the result and hides the dialog, ending the modal display.
    void Finish(std::int32_t result);
    void closeEvent(QCloseEvent* event) override;

private:
    std::int32_t result_ = 0;
    bool closing_ = false;
};
