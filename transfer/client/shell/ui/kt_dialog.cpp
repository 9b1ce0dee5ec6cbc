/*
 * Ends dialogs for a user or, in an unattended run, by themselves, and filters the links in their
 * texts. Showing a dialog unattended queues one call that gives the default answer and cancels
 * whatever is still open. Clicked links must pass a web-address test before the desktop gets them.
 */
#include "transfer/client/shell/ui/kt_dialog.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBrowser>
#include <QUrl>

#include "core/kt_informer.h"
#include "qtshared/desktop_open.h"
#include "transfer/client/shell/url_shortcut.h"

namespace tarvex {

CKTDialog::CKTDialog(QWidget* parent, Default answer) : QDialog(parent), default_answer_(answer) {}

void CKTDialog::PostAccept() {
    // The dialog is the context of the queued call, so Qt drops it if the dialog is destroyed
    // first.
    QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
}

void CKTDialog::AddOkCancel(QBoxLayout* layout, const QString& ok_text) {
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(ok_text, QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CKTDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (answered_ || KT_Informer::interactive()) return;
    // The ends-by-itself mark counts only without a default answer; kAccept or kReject is still
    // given.
    if (default_answer_ == Default::kNone && ends_by_itself_) return;
    // Posted, so the dialog's own initialisation has run before it answers.
    answered_ = true;
    QMetaObject::invokeMethod(this, &CKTDialog::AnswerUnattended, Qt::QueuedConnection);
}

void CKTDialog::AnswerUnattended() {
    // accept() is virtual, so a derived dialog's checks run here and may leave it visible.
    if (default_answer_ == Default::kAccept) accept();
    if (default_answer_ == Default::kReject) reject();
    // Nobody could correct what made the dialog refuse its answer.
    if (isVisible()) reject();
}

void CKTDialog::HandleLinks(QTextBrowser* text) {
    // With both switches off, a click changes no page and only emits anchorClicked.
    text->setOpenLinks(false);
    text->setOpenExternalLinks(false);
    QObject::connect(text, &QTextBrowser::anchorClicked, text,
                     [](const QUrl& url) { OpenLink(url.toString()); });
}

bool CKTDialog::OpenLink(const QString& link) {
    const QByteArray text = link.trimmed().toUtf8();
    if (!IsWebLink(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))))
        return false;
    QtShared::ShellOpen(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                        "Tarvex", "Tarvex");
    return true;
}

}  // namespace tarvex
