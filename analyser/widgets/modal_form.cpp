#include "analyser/widgets/modal_form.h"

#include <QCloseEvent>

ModalForm::ModalForm(QWidget* parent) : QDialog(parent) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

std::int32_t ModalForm::ShowModal() {
    exec();
    return result_;
}

void ModalForm::Finish(std::int32_t result) {
    result_ = result;
    closing_ = true;
    if (result == kOk)
        QDialog::accept();
    else
        QDialog::reject();
    closing_ = false;
}

void ModalForm::reject() {
    Finish(kCancel);
}

void ModalForm::closeEvent(QCloseEvent* event) {
    if (closing_) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
}
