/*
 * A dialog that says why an address could not be opened and offers the address for copying. The
 * constructor does all the work: it creates the widgets, words the message by the kind of address,
 * arranges the layouts and connects the two buttons. The widgets belong to the dialog through Qt's
 * parent ownership.
 */
#include "qtshared/form_open_failed.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A button with its object name.
QPushButton* NamedButton(QWidget* parent, const char* object_name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(object_name));
    return button;
}

// The message: plain text (it carries the opener's words and the address), wrapped, selectable.
QLabel* MessageLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("LabMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

FormOpenFailed::FormOpenFailed(const QString& address, const QString& reason, QWidget* parent,
                               const QString& title, const QString& program)
    : QDialog(parent),
      lab_message_(MessageLabel(this)),
      edit_address_(new QLineEdit(this)),
      but_copy_(NamedButton(this, "ButCopy", tr("&Copy Address"))),
      but_ok_(NamedButton(this, "ButOK", tr("OK"))) {
    setObjectName(QStringLiteral("FormOpenFailed"));
    setWindowTitle(title);
    // Closing destroys the dialog, so it must be created with new, and a plain pointer to it must
    // not be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    // A local file or folder goes as its path; a page (a web address, or a local .htm or .html
    // file such as a report set's index) is for the browser.
    const bool local = address.startsWith(QLatin1Char('/'));
    // Anything without a leading slash counts as a page; of the paths, "/logs/index.HTML" does and
    // "/logs/index.txt" does not.
    const bool page = !local || address.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive) ||
                      address.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive);
    const QString what =
        page ? tr("%1 could not show this page in your web browser.").arg(program)
             : tr("%1 could not open this file or folder on your desktop.").arg(program);
    // Both texts go in with one arg call, so a "%2" inside the program name stays as it is; with
    // two chained calls the second would replace it with the reason.
    lab_message_->setText(
        tr("%1\n\n%2\n\nYou can copy the address below and open it yourself:").arg(what, reason));
    edit_address_->setObjectName(QStringLiteral("EditAddress"));
    edit_address_->setReadOnly(true);
    edit_address_->setText(address);
    edit_address_->setCursorPosition(0);
    edit_address_->selectAll();
    edit_address_->setMinimumWidth(440);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("LabIcon"));
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size));
    icon->setAlignment(Qt::AlignTop);

    // This layout, body and buttons start without a parent. addLayout hands each to the layout
    // that takes it, and the outermost one belongs to the dialog.
    auto* text = new QVBoxLayout;
    text->addWidget(lab_message_);
    text->addWidget(edit_address_);
    auto* body = new QHBoxLayout;
    body->addWidget(icon);
    body->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(but_copy_);
    buttons->addWidget(but_ok_);
    // Enter pressed in the address field activates OK.
    but_ok_->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);

    // Copies the whole field whatever part is selected, and leaves the dialog open.
    connect(but_copy_, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(edit_address_->text()); });
    connect(but_ok_, &QPushButton::clicked, this, &QDialog::accept);
}
