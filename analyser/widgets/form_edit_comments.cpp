/*
 * Builds the one-field dialog and closes it through Finish, to which OK and Cancel pass their
 * result; Help leaves it open. The text lives in the line edit alone, so Cancel does not bring
 * back the earlier text, and a caller has to look at the result before using TheString.
 */
#include "analyser/widgets/form_edit_comments.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/help.h"

FormEditComments::FormEditComments(QWidget* parent)
    : ModalForm(parent),
      lab_main_(new QLabel(this)),
      edit_main_(new QLineEdit(this)),
      but_ok_(new QPushButton(tr("OK"), this)),
      but_cancel_(new QPushButton(tr("Cancel"), this)),
      but_help_(new QPushButton(tr("&Help"), this)) {
    setObjectName(QStringLiteral("FormEditComments"));
    setWindowTitle(tr("Comments"));
    lab_main_->setObjectName(QStringLiteral("LabMain"));
    // With the field as buddy, a letter marked by "&" in the prompt moves the focus there; a
    // literal "&" in a prompt must be doubled.
    lab_main_->setBuddy(edit_main_);
    edit_main_->setObjectName(QStringLiteral("EditMain"));
    but_ok_->setObjectName(QStringLiteral("ButOK"));
    but_cancel_->setObjectName(QStringLiteral("ButCancel"));
    but_help_->setObjectName(QStringLiteral("ButHelp"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lab_main_);
    layout->addWidget(edit_main_);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    setMinimumWidth(420);

    connect(but_ok_, &QPushButton::clicked, this, [this] { Finish(kOk); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

void FormEditComments::SetPrompt(const QString& prompt) {
    lab_main_->setText(prompt);
}
QString FormEditComments::TheString() const {
    return edit_main_->text();
}
void FormEditComments::SetTheString(const QString& text) {
    edit_main_->setText(text);
}
