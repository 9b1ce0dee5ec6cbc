#include "analyser/widgets/form_edit_comments.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

FormEditComments::FormEditComments(QWidget* parent)
    : ModalForm(parent), lab_main_(new QLabel(this)), edit_main_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("FormEditComments"));
    setWindowTitle(tr("Comments"));
    lab_main_->setObjectName(QStringLiteral("LabMain"));
    lab_main_->setBuddy(edit_main_);
    edit_main_->setObjectName(QStringLiteral("EditMain"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lab_main_);
    layout->addWidget(edit_main_);
    layout->addLayout(ButtonRow());
    setMinimumWidth(420);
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
