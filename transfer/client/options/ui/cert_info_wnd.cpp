/*
 * Decodes certificates from a file or from memory and shows their text in a read-only window. Both
 * constructors get their text through DetailsOfBytes, where an empty result means that nothing
 * could be decoded; each route then puts its own message in place of the details. Build does the
 * rest for both.
 */
#include "transfer/client/options/ui/cert_info_wnd.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QSslCertificate>
#include <QVBoxLayout>

namespace tarvex {
namespace {

// Certificate files are small; a larger file is no certificate.
constexpr qint64 kMaxCertBytes = 1 << 20;

}  // namespace

QString CCertInfoWnd::DetailsOf(const QString& path) {
    QFile file(path);
    // A missing file has size 0 and passes the size test, but then fails to open, so both cases
    // end in the same message. A file of exactly 1048576 bytes is still read.
    if (QFileInfo(path).size() > kMaxCertBytes || !file.open(QIODevice::ReadOnly))
        return QObject::tr("The file \"%1\" cannot be read.").arg(path);
    const QString details = DetailsOfBytes(file.read(kMaxCertBytes));
    if (details.isEmpty()) return QObject::tr("The file \"%1\" holds no certificate.").arg(path);
    return details;
}

QString CCertInfoWnd::DetailsOfBytes(const QByteArray& bytes) {
    // DER is tried only when the bytes hold no PEM certificate. Joining no parts gives the empty
    // string the callers test for.
    QList<QSslCertificate> certs = QSslCertificate::fromData(bytes, QSsl::Pem);
    if (certs.isEmpty()) certs = QSslCertificate::fromData(bytes, QSsl::Der);
    QStringList parts;
    for (const QSslCertificate& cert : certs) parts << cert.toText();
    return parts.join(QStringLiteral("\n"));
}

CCertInfoWnd::CCertInfoWnd(const QString& path, QWidget* parent)
    : QDialog(parent), text_(new QPlainTextEdit(this)) {
    Build(tr("Certificate - %1").arg(QFileInfo(path).fileName()), DetailsOf(path));
}

CCertInfoWnd::CCertInfoWnd(const QString& title, const QByteArray& bytes, QWidget* parent)
    : QDialog(parent), text_(new QPlainTextEdit(this)) {
    const QString details = DetailsOfBytes(bytes);
    Build(tr("Certificate - %1").arg(title),
          details.isEmpty() ? tr("The entry holds no readable certificate.") : details);
}

void CCertInfoWnd::Build(const QString& title, const QString& details) {
    setWindowTitle(title);
    text_->setReadOnly(true);
    // Unwrapped lines in a fixed font keep the indentation of the certificate text readable.
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setPlainText(details);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(buttons);
    resize(640, 480);
}

}  // namespace tarvex
