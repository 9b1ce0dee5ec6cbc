/*
 * Asks for a search text and a case option, starting from the values the caller passes in. The two
 * input widgets hold the state themselves: the accessors read them directly, so the caller can
 * fetch the result after the dialog has closed, as long as the object exists. The find button
 * follows the text field and is enabled only while that is not empty.
 */
#include "transfer/client/shell/ui/dlg_find.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvex {

CDlgFind::CDlgFind(const QString& text, bool case_sensitive, QWidget* parent)
    : CKTDialog(parent, Default::kNone),
      text_(new QLineEdit(text, this)),
      case_(new QCheckBox(QStringLiteral("Match &case"), this)) {
    setWindowTitle(QStringLiteral("Find Text"));
    case_->setChecked(case_sensitive);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout();
    fields->addRow(QStringLiteral("Find &what:"), text_);
    layout->addLayout(fields);
    layout->addWidget(case_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the caption changes; the button keeps its Ok role and so still triggers accepted.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Find"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Tests for an empty text without trimming, so a single blank can be searched for.
    auto enable = [this, buttons] {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!text_->text().isEmpty());
    };
    connect(text_, &QLineEdit::textChanged, this, enable);
    // The initial text was set before the connection existed, so the button's first state has to
    // be worked out by hand.
    enable();
    // With the old text selected, typing replaces it at once.
    text_->selectAll();
}

QString CDlgFind::text() const {
    return text_->text();
}

bool CDlgFind::case_sensitive() const {
    return case_->isChecked();
}

}  // namespace tarvex
