// The details of a certificate file (PEM or DER) as text, in a window of the client: what the
// own-certificate page's "Certificate info" shows. Nothing is handed to the desktop.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace tarvex {

class CCertInfoWnd : public QDialog {
    Q_OBJECT

public:
    CCertInfoWnd(const QString& path, QWidget* parent = nullptr);
    // A certificate held in memory (PEM or DER), under its own title.
    CCertInfoWnd(const QString& title, const QByteArray& bytes, QWidget* parent);

    // The text shown for the file: each certificate's details, or why none could be read.
    [[nodiscard]] static QString DetailsOf(const QString& path);
    // The details of the certificates in the bytes; empty when they hold none.
    [[nodiscard]] static QString DetailsOfBytes(const QByteArray& bytes);
    [[nodiscard]] QPlainTextEdit* text() const { return text_; }

private:
    void Build(const QString& title, const QString& details);

    QPlainTextEdit* text_;
};

}  // namespace tarvex
