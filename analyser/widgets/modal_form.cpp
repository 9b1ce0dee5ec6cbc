#include "analyser/widgets/modal_form.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>

#include "analyser/common/lv_utils_help.h"

ModalForm::ModalForm(QWidget* parent) : QDialog(parent) {}

QHBoxLayout* ModalForm::ButtonRow() {
    // Made here, after the dialog's own controls, so that they come first in the tab order.
    but_ok_ = new QPushButton(tr("OK"), this);
    but_cancel_ = new QPushButton(tr("Cancel"), this);
    but_help_ = new QPushButton(tr("&Help"), this);
    but_ok_->setObjectName(QStringLiteral("ButOK"));
    but_cancel_->setObjectName(QStringLiteral("ButCancel"));
    but_help_->setObjectName(QStringLiteral("ButHelp"));
    but_ok_->setDefault(true);
    connect(but_ok_, &QPushButton::clicked, this, [this] { AcceptOK(); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(2); });
    connect(but_help_, &QPushButton::clicked, this, [] { LvUtils::ShowOnlineHelp(); });
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(but_ok_);
    row->addWidget(but_cancel_);
    row->addWidget(but_help_);
    return row;
}

void ModalForm::Finish(std::int32_t result) {
    result_ = result;
    closing_ = true;
    if (result == 1)
        QDialog::accept();
    else
        QDialog::reject();
    closing_ = false;
}

void ModalForm::reject() {
    Finish(2);
}

void ModalForm::closeEvent(QCloseEvent* event) {
    if (closing_) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
}
