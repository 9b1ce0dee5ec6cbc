/*
 * Builds a password dialog with two hidden fields and lets OK close it only while both hold the
 * same text; password() gives out the first field.
 */
#include "transfer/client/main/ui/dlg_pass_set.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include "transfer/client/shell/ui/lib_hooks.h"

namespace tarvex {

CDlgPassSet::CDlgPassSet(QWidget* parent)
    : CKTDialog(parent, Default::kAccept),
      first_(new QLineEdit(this)),
      second_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Tarvex"));
    first_->setEchoMode(QLineEdit::Password);
    second_->setEchoMode(QLineEdit::Password);
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    row->addWidget(icon);
    auto* text = new QLabel(
        QStringLiteral("Please enter password that you want to use to access your data sources:"),
        this);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    column->addLayout(row);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Password:"), first_);
    form->addRow(QStringLiteral("Confirm:"), second_);
    column->addLayout(form);
    AddOkCancel(column, QStringLiteral("&OK"));
}

QString CDlgPassSet::password() const {
    return first_->text();
}

// Compares the fields exactly, case and spaces included. On a mismatch it reports the error and
// returns without calling the base accept, so the dialog stays open with both texts in place. Two
// empty fields are equal and pass.
void CDlgPassSet::accept() {
    if (first_->text() != second_->text()) {
        ReportError(QStringLiteral("The passwords do not match."), this);
        return;
    }
    CKTDialog::accept();
}

}  // namespace tarvex
