/*
 * Runs a modal dialog whose every accepted way out passes through Finish, which stores the result
 * before the modal loop in ShowModal returns it.
 */
#include "analyser/widgets/modal_form.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>

ModalForm::ModalForm(QWidget* parent) : QDialog(parent) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

std::int32_t ModalForm::ShowModal() {
    exec();
    return result_;
}

void ModalForm::Finish(std::int32_t result) {
    result_ = result;
    // Lets closeEvent accept a close event that the base class may send while hiding the dialog.
    // The base versions are named explicitly because the overridden reject calls Finish again.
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

QHBoxLayout* ModalForm::ClosingButtons(QPushButton* ok, QPushButton* cancel, QPushButton* help) {
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    return row;
}
