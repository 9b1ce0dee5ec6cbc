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

    // The text shown for the file: each certificate's details, or why none could be read.
    [[nodiscard]] static QString DetailsOf(const QString& path);
    [[nodiscard]] QPlainTextEdit* text() const { return text_; }

private:
    QPlainTextEdit* text_;
};

}  // namespace tarvex
