// The dialog in which the user answers the library's questions: yes/no (kind 0 and any unknown
// kind), entries of a request with "to all" answers (1, 4-6, the last three with a help button),
// trust of a server (2, 3), the login of a data source (7) and the master password (8).
#pragma once

#include <QString>

#include <functional>

#include "transfer/client/shell/ui/kt_dialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tarvex {

// The answers, as the library numbers them; None when the dialog was closed without a button.
enum class AskAnswer { None = 0, Yes = 1, YesToAll = 2, No = 3, NoToAll = 4 };

// The login record of kinds 7 and 8: filled from the fields when the user answers Yes/OK.
struct AskLogin {
    QString user;
    QString password;
    bool store_password = false;
    // False while a request uses the data source: the user name cannot be changed then.
    bool user_editable = true;
};

class CDlgAsk : public CKTDialog {
    Q_OBJECT

public:
    // The buttons; each answers through its own handler and is found by its object name
    // ("yes", "yesToAll", "no", "noToAll", "help").
    enum Button : int { kYes = 1, kYesToAll, kNo, kNoToAll, kHelp };

    // kind: the question kind; login: the record of kinds 7 and 8 (may be null).
    CDlgAsk(const QString& text, AskAnswer default_answer, int kind, AskLogin* login,
            QWidget* parent = nullptr);

    [[nodiscard]] AskAnswer answer() const { return answer_; }
    // The dialog's form for the kind (91-96).
    [[nodiscard]] static int DialogOfKind(int kind);
    // The dialog's button (null: the form has none).
    [[nodiscard]] QPushButton* button(int id) const;
    [[nodiscard]] static QString ButtonName(int id);
    [[nodiscard]] QRect text_rect() const { return text_rect_; }

    // Called with the login record after Yes/OK (stores the login in the data source).
    std::function<void(const AskLogin&)> login_entered;
    // Called by the help button of kinds 4-6 (asks the library for the request's parameters).
    std::function<void()> help_requested;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildButtons();
    void BuildLoginFields();
    void PlaceQuestion();
    void Answer(AskAnswer answer);

    QString text_;
    AskAnswer default_answer_;
    int kind_;
    int dialog_;
    AskLogin* login_;
    AskAnswer answer_ = AskAnswer::None;
    QRect text_rect_;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* store_ = nullptr;
};

}  // namespace tarvex
