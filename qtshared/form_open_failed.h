// FormOpenFailed: tells the user that a page, document or folder could not be handed to the
// desktop (the opener is missing or reported a failure), why, and shows the address in a
// read-only field from which it can be selected or copied to open it by hand. Shown without
// blocking (the opener's failure arrives while the program goes on); it deletes itself when closed.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class FormOpenFailed : public QDialog {
    Q_OBJECT

public:
    // address: what was to be opened, as the user would type it (a path for a local file).
    // reason: one sentence saying what went wrong. title and program: the window's title and
    // the name the message gives the program that asked.
    FormOpenFailed(const QString& address, const QString& reason, QWidget* parent = nullptr,
                   const QString& title = QStringLiteral("Logvane 2006"),
                   const QString& program = QStringLiteral("Logvane"));

    [[nodiscard]] QLabel* LabMessage() const { return lab_message_; }
    [[nodiscard]] QLineEdit* EditAddress() const { return edit_address_; }
    [[nodiscard]] QPushButton* ButCopy() const { return but_copy_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }

private:
    QLabel* lab_message_;
    QLineEdit* edit_address_;
    QPushButton* but_copy_;
    QPushButton* but_ok_;
};
