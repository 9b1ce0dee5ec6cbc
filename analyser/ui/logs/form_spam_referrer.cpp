/*
 * Edits one pair of host and path patterns through two public strings that serve as both input and
 * output. Init copies them into the line edits; a click on OK runs the check, the write-back and
 * the closing, in that order. A refused check stops the chain before the strings are touched, and
 * Cancel closes without writing, so the caller's values change on an accepted OK alone.
 */
#include "analyser/ui/logs/form_spam_referrer.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/widgets/form_parts.h"

using FormParts::Button;
using FormParts::CaptionLabel;
using FormParts::Q;
using FormParts::S;

namespace {

// Turns " Example.COM " into "example.com". It trims as Validate does, so a server field of blanks
// cannot pass the check and then be stored empty.
std::string TrimmedLower(const QLineEdit* edit) {
    return TextCodec::AsciiLower(TextCodec::TrimBlanks(S(edit->text())));
}

}  // namespace

FormSpamReferrer::FormSpamReferrer(QWidget* parent)
    : ModalForm(parent),
      edit_server_pattern_(new QLineEdit(this)),
      edit_path_pattern_(new QLineEdit(this)),
      but_ok_(Button(this, "ButOK", tr("OK"))),
      but_cancel_(Button(this, "ButCancel", tr("Cancel"))),
      but_help_(Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QStringLiteral("FormSpamReferrer"));
    setWindowTitle(tr("Edit Spam Referrer"));
    edit_server_pattern_->setObjectName(QStringLiteral("EditServerPattern"));
    edit_path_pattern_->setObjectName(QStringLiteral("EditPathPattern"));

    // The "&" shortcut in a label moves the focus to the label's buddy, so both labels are tied to
    // their edits.
    QLabel* lab_server = CaptionLabel(this, "Label2", tr("&Server name:"));
    lab_server->setBuddy(edit_server_pattern_);
    QLabel* lab_path = CaptionLabel(this, "Label3", tr("&Path pattern:"));
    lab_path->setBuddy(edit_path_pattern_);
    auto* fields = new QGridLayout;
    fields->addWidget(lab_server, 0, 0);
    fields->addWidget(edit_server_pattern_, 0, 1);
    fields->addWidget(lab_path, 1, 0);
    fields->addWidget(edit_path_pattern_, 1, 1);
    fields->addWidget(
        CaptionLabel(this, "Label4", tr("You can use * or ? as wildcards in the Path.")), 2, 1);
    fields->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CaptionLabel(
        this, "Label1",
        tr("Please specify the server name used by the web site. You can omit any leading "
           "\"www.\" or any other leading sub-domain name.")));
    layout->addSpacing(6);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    resize(460, 210);

    connect(but_ok_, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

// Has to run after the caller has set both strings. SaveValues reads the edits, so a string set
// later would be overwritten on OK by what the edits hold. Upper case is still shown here and is
// lowered on OK.
void FormSpamReferrer::Init() {
    edit_server_pattern_->setText(Q(TextCodec::TrimBlanks(HostPattern)));
    edit_path_pattern_->setText(Q(TextCodec::TrimBlanks(PathPattern)));
}

// Only the server name is tested, after trimming. On a refusal the dialog stays open with the
// focus back in that field.
bool FormSpamReferrer::Validate() {
    if (!TextCodec::TrimBlanks(S(edit_server_pattern_->text())).empty()) return true;
    (void)UiHooks::MessageBox("Please specify a web server name.", MsgButtons::Ok,
                              MsgIcon::Exclamation);
    edit_server_pattern_->setFocus();
    return false;
}

void FormSpamReferrer::SaveValues() {
    HostPattern = TrimmedLower(edit_server_pattern_);
    PathPattern = TrimmedLower(edit_path_pattern_);
}

void FormSpamReferrer::OnOk() {
    if (!Validate()) return;
    SaveValues();
    Finish(kOk);
}
