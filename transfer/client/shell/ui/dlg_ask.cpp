/*
 * Builds the question dialog from a table of forms and reports which button ended it. The kind
 * picks a form number, and the form's row decides between login fields and a painted question with
 * hand-placed buttons. Buttons are created first and afterwards found again by object name, so
 * creation has to come before placing them or choosing the default. Each answering button goes
 * through Answer, which fills the caller's login record where there is one and then accepts the
 * dialog. Since No is accepted as well, callers must read answer() and not the dialog's result
 * code.
 */
#include "transfer/client/shell/ui/dlg_ask.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace tarvex {
namespace dlg_ask {

// One button of a form: the id gives its object name, the answer is what a click reports. The two
// are separate from the caption, so &OK and &Yes can share an id.
struct ButtonRow {
    int id;
    const char* text;
    AskAnswer answer;
};

// Unused places in the fixed array hold kNone, and loops over the buttons must skip id 0, for
// which button() returns null.
struct FormRow {
    int dialog;
    std::array<ButtonRow, 5> buttons;  // id 0: none
    bool login;
};

constexpr ButtonRow kNone{.id = 0, .text = "", .answer = AskAnswer::None};
constexpr ButtonRow kYes{.id = CDlgAsk::kYes, .text = "&Yes", .answer = AskAnswer::Yes};
constexpr ButtonRow kNo{.id = CDlgAsk::kNo, .text = "&No", .answer = AskAnswer::No};
constexpr ButtonRow kYesAll{
    .id = CDlgAsk::kYesToAll, .text = "Y&es to all", .answer = AskAnswer::YesToAll};
constexpr ButtonRow kNoAll{
    .id = CDlgAsk::kNoToAll, .text = "N&o to all", .answer = AskAnswer::NoToAll};
// Takes the id and answer of "Yes to all" under its own caption. It is therefore found as
// "yesToAll", and a default answer of YesToAll selects it.
constexpr ButtonRow kTrust{
    .id = CDlgAsk::kYesToAll, .text = "&Always trust this server", .answer = AskAnswer::YesToAll};
// The answer here is not used: BuildButtons connects this button to help_requested and never to
// Answer.
constexpr ButtonRow kHelp{.id = CDlgAsk::kHelp, .text = "?", .answer = AskAnswer::None};
constexpr ButtonRow kOk{.id = CDlgAsk::kYes, .text = "&OK", .answer = AskAnswer::Yes};
constexpr ButtonRow kCancel{.id = CDlgAsk::kNo, .text = "&Cancel", .answer = AskAnswer::No};

// The forms, in the order the buttons are laid out.
constexpr FormRow kForms[] = {
    {.dialog = 91, .buttons = {kYes, kNo, kNone, kNone, kNone}, .login = false},
    {.dialog = 92, .buttons = {kYes, kYesAll, kNo, kNoAll, kNone}, .login = false},
    {.dialog = 93, .buttons = {kYes, kYesAll, kNo, kNoAll, kHelp}, .login = false},
    {.dialog = 94, .buttons = {kOk, kCancel, kNone, kNone, kNone}, .login = true},
    {.dialog = 95, .buttons = {kOk, kCancel, kNone, kNone, kNone}, .login = true},
    {.dialog = 96, .buttons = {kYes, kNo, kTrust, kNone, kNone}, .login = false},
};

// The fallback is the plain yes/no form. Each number DialogOfKind returns has a row, so the dialog
// itself does not reach it.
const FormRow& FormOf(int dialog) {
    for (const FormRow& form : kForms)
        if (form.dialog == dialog) return form;
    return kForms[0];
}

// Geometry of the question forms (pixels of the client area).
constexpr int kWidth = 460;
constexpr int kTextTop = 30;
constexpr int kTextLeft = 80;
constexpr int kTextRightMargin = 25;
constexpr int kButtonGap = 20;  // from the text's bottom to the buttons
// Covers the gap, the button and a bottom margin: 20 + 25 + 15 = 60. A change to kButtonGap or
// kButtonHeight eats into that margin unless this is changed too.
constexpr int kBelowText = 60;  // client height below the text's bottom
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 25;
constexpr int kButtonSpacing = 8;
// The buttons start under the text, right of the icon.
constexpr int kFirstButtonX = kTextLeft;
constexpr int kIconLeft = 24;

}  // namespace dlg_ask

// Several kinds share a form: 2 and 3 both give 96, and 4 to 6 give 93. Kind 0 and unlisted or
// negative kinds fall to the yes/no form 91.
int CDlgAsk::DialogOfKind(int kind) {
    switch (kind) {
        case 1:
            return 92;
        case 2:
        case 3:
            return 96;
        case 4:
        case 5:
        case 6:
            return 93;
        case 7:
            return 94;
        case 8:
            return 95;
        default:
            return 91;
    }
}

// The login pointer is kept, not owned, and is written when the user answers, so the record must
// outlive the dialog.
CDlgAsk::CDlgAsk(const QString& text, AskAnswer default_answer, int kind, AskLogin* login,
                 QWidget* parent)
    : CKTDialog(parent, Default::kNone),
      text_(text),
      default_answer_(default_answer),
      kind_(kind),
      dialog_(DialogOfKind(kind)),
      login_(login) {
    setWindowTitle(QStringLiteral("Tarvex"));
    if (dlg_ask::FormOf(dialog_).login) {
        BuildLoginFields();
    } else {
        BuildButtons();
        PlaceQuestion();
    }
    const int ids[] = {kYes, kYesToAll, kNo, kNoToAll};
    // AskAnswer counts from 1 in the same order as ids, hence the index wanted - 1: No is 3 and
    // picks ids[2]. None picks nothing, and neither does an answer whose button the form lacks,
    // such as NoToAll on form 96.
    const int wanted = static_cast<int>(default_answer_);
    if (wanted >= 1 && wanted <= 4)
        if (QPushButton* chosen = button(ids[wanted - 1])) chosen->setDefault(true);
}

QString CDlgAsk::ButtonName(int id) {
    switch (id) {
        case kYes:
            return QStringLiteral("yes");
        case kYesToAll:
            return QStringLiteral("yesToAll");
        case kNo:
            return QStringLiteral("no");
        case kNoToAll:
            return QStringLiteral("noToAll");
        case kHelp:
            return QStringLiteral("help");
        default:
            return {};
    }
}

// Searches the dialog's children by name, so it returns null until BuildButtons has run, and also
// for an id that ButtonName does not know.
QPushButton* CDlgAsk::button(int id) const {
    const QString name = ButtonName(id);
    return name.isEmpty() ? nullptr : findChild<QPushButton*>(name);
}

void CDlgAsk::BuildButtons() {
    for (const dlg_ask::ButtonRow& row : dlg_ask::FormOf(dialog_).buttons) {
        if (row.id == 0) continue;
        auto* push = new QPushButton(QString::fromLatin1(row.text), this);
        push->setObjectName(ButtonName(row.id));
        // Push buttons inside a dialog are auto-default in Qt, which lets Enter follow the focus.
        // Turning that off leaves the default to the constructor's choice.
        push->setAutoDefault(false);
        if (row.id == kHelp) {
            push->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
            push->setText(QString());
            connect(push, &QPushButton::clicked, this, [this] {
                if (help_requested) help_requested();
            });
            // Help leaves the dialog open: skipping the connection below means a click neither
            // sets an answer nor closes anything.
            continue;
        }
        const AskAnswer answer = row.answer;
        connect(push, &QPushButton::clicked, this, [this, answer] { Answer(answer); });
    }
}

// Works in two passes, because the buttons' widths fix the width of the text and the wrapped
// text's height then fixes where the buttons go. The first pass sets x and size with y at 0, the
// second only moves them down.
void CDlgAsk::PlaceQuestion() {
    using namespace dlg_ask;
    const FormRow& form = FormOf(dialog_);
    int x = kFirstButtonX;
    for (const ButtonRow& row : form.buttons) {
        if (row.id == 0) continue;
        QPushButton* push = button(row.id);
        // A text longer than the usual button ("Always trust this server") widens its own.
        const int width =
            row.id == kHelp ? kButtonHeight : std::max(kButtonWidth, push->sizeHint().width());
        push->resize(width, kButtonHeight);
        push->move(x, 0);
        x += width + kButtonSpacing;
    }
    // The text spans the "to all" buttons when both exist, else a fixed band.
    QPushButton* first = button(kYes);
    QPushButton* last = button(kNoToAll);
    // x has already stepped past the last button by one spacing, which is taken off again. Four
    // buttons of 96 give x = 80 + 4 * 104 = 496 and a width of 496 + 25 - 8 = 513; two give 288,
    // so the minimum of 460 holds.
    const int width = std::max(kWidth, x + kTextRightMargin - kButtonSpacing);
    int left = kTextLeft;
    int right = width - kTextRightMargin;
    // This matters on form 93, where the help button widens the dialog: the text still ends under
    // "No to all" and does not run on above the help button.
    if (button(kYesToAll) && last) {
        left = first->x();
        right = last->x() + last->width();
    }
    const QRect measured =
        fontMetrics().boundingRect(QRect(left, kTextTop, right - left, 0), Qt::TextWordWrap, text_);
    // A QRect built from two points includes both corners, hence the - 1 here and the + 1 after
    // bottom() below. A text 16 high covers y 30 to 45, the buttons start at 46 + 20 = 66 and the
    // client height is 46 + 60 = 106.
    text_rect_ = QRect(QPoint(left, kTextTop), QPoint(right - 1, kTextTop + measured.height() - 1));
    const int buttons_y = text_rect_.bottom() + 1 + kButtonGap;
    for (const ButtonRow& row : form.buttons)
        if (row.id != 0) button(row.id)->move(button(row.id)->x(), buttons_y);
    setFixedSize(width, text_rect_.bottom() + 1 + kBelowText);
}

// Form 94 has user, password and the store box, form 95 only the password; user_ and store_ stay
// null there, and later code tests them for that reason. text_rect_ stays null on both, which
// keeps paintEvent from drawing the question over the fields.
void CDlgAsk::BuildLoginFields() {
    auto* outer = new QVBoxLayout(this);
    // Why the login is asked for again (the server's refusal), above the fields.
    if (!text_.isEmpty()) {
        auto* why = new QLabel(text_, this);
        why->setObjectName(QStringLiteral("question"));
        why->setWordWrap(true);
        outer->addWidget(why);
    }
    if (dialog_ == 95)
        outer->addWidget(new QLabel(
            QStringLiteral("You are accessing encrypted data sources. Please enter your password "
                           "to continue."),
            this));
    auto* fields = new QFormLayout();
    if (dialog_ == 94) {
        user_ = new QLineEdit(this);
        user_->setObjectName(QStringLiteral("user"));
        fields->addRow(QStringLiteral("User:"), user_);
    }
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    fields->addRow(QStringLiteral("Password:"), password_);
    outer->addLayout(fields);
    if (dialog_ == 94) {
        store_ = new QCheckBox(QStringLiteral("Store the password"), this);
        store_->setObjectName(QStringLiteral("store"));
        outer->addWidget(store_);
    }
    auto* row = new QHBoxLayout();
    row->addStretch();
    outer->addLayout(row);
    // The buttons are made as children of the dialog and only then put into the row, after the
    // stretch, which pushes them to the right.
    BuildButtons();
    row->addWidget(button(kYes));
    row->addWidget(button(kNo));
    // Only the form with a user field is prefilled; the master password field starts empty even
    // when a record is given.
    if (login_ && user_) {
        user_->setText(login_->user);
        password_->setText(login_->password);
        user_->setEnabled(login_->user_editable);
    }
    // Focus goes to the first thing still to be typed: the password when there is no user field or
    // the name is already known, otherwise the user name.
    if (!user_ || !user_->text().isEmpty()) {
        password_->setFocus();
    } else {
        user_->setFocus();
    }
}

void CDlgAsk::Answer(AskAnswer answer) {
    answer_ = answer;
    // password_ is null on the question forms, so a Yes there leaves the record alone. On form 95
    // the user becomes empty and store_password false.
    if (answer == AskAnswer::Yes && login_ && password_) {
        login_->user = user_ ? user_->text() : QString();
        login_->password = password_->text();
        login_->store_password = store_ && store_->isChecked();
        // Runs before accept(), so the login has been handed over by the time the dialog closes.
        if (login_entered) login_entered(*login_);
    }
    accept();
}

void CDlgAsk::paintEvent(QPaintEvent* event) {
    CKTDialog::paintEvent(event);
    // A null rectangle marks a login form, which shows its text in a label.
    if (text_rect_.isNull()) return;
    QPainter painter(this);
    style()
        ->standardIcon(QStyle::SP_MessageBoxQuestion)
        .paint(&painter, dlg_ask::kIconLeft, dlg_ask::kTextTop, 32, 32);
    painter.setPen(palette().color(QPalette::WindowText));
    // Must use the same wrap flag as the measurement in PlaceQuestion, otherwise the lines could
    // break differently and run into the buttons.
    painter.drawText(text_rect_, Qt::TextWordWrap, text_);
}

void CDlgAsk::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape reports None and not No, so a caller can tell a dismissed question from a refused
        // one.
        answer_ = AskAnswer::None;
        reject();
        return;
    }
    CKTDialog::keyPressEvent(event);
}

}  // namespace tarvex
