#include "qtshared/message_boxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <utility>
#include <vector>

#include "qtshared/window_fit.h"

namespace QtShared {
namespace {

QString BoxText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

struct ButtonRow {
    QMessageBox::StandardButton button;
    MsgAnswer answer;
};

// The buttons of each set, in the order shown, and the answer each gives.
std::vector<ButtonRow> ButtonsOf(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::OkCancel:
            return {{QMessageBox::Ok, MsgAnswer::Ok}, {QMessageBox::Cancel, MsgAnswer::Cancel}};
        case MsgButtons::YesNoCancel:
            return {{QMessageBox::Yes, MsgAnswer::Yes},
                    {QMessageBox::No, MsgAnswer::No},
                    {QMessageBox::Cancel, MsgAnswer::Cancel}};
        case MsgButtons::YesNo:
            return {{QMessageBox::Yes, MsgAnswer::Yes}, {QMessageBox::No, MsgAnswer::No}};
        case MsgButtons::Ok:
            break;
    }
    return {{QMessageBox::Ok, MsgAnswer::Ok}};
}

QMessageBox::Icon IconOf(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Critical:
            return QMessageBox::Critical;
        case MsgIcon::Question:
            return QMessageBox::Question;
        case MsgIcon::Exclamation:
            return QMessageBox::Warning;
        case MsgIcon::Information:
            return QMessageBox::Information;
        case MsgIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// The window of the innermost BoxOwner.
QPointer<QWidget>& ScopedOwner() {
    static QPointer<QWidget> owner;
    return owner;
}

// The window a box belongs over: the modal window in front, else the active window, else the
// window holding the keyboard focus.
QWidget* OwnerOfBox() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    if (QWidget* focus = QApplication::focusWidget()) return focus->window();
    return nullptr;
}

// A message box that opens centred over its owner window (and on that window's monitor) once its
// final size is known, whatever the window manager does with unplaced dialogs.
class PlacedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    // The window to open over while the box has no parent.
    void set_over(QWidget* window) { over_ = window; }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // sizes the box
        // Once shown the box itself is the modal window in front: its parent names its owner.
        raise();
        activateWindow();
        const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window()
                               : over_ != nullptr        ? over_.data()
                                                         : OwnerOfBox();
        if (owner == nullptr || owner == this || !owner->isVisible()) return;
        CentreFormOver(owner, this);
    }

private:
    QPointer<QWidget> over_;
};

}  // namespace

BoxOwner::BoxOwner(QWidget* window) : outer_(std::exchange(ScopedOwner(), window)) {}

BoxOwner::~BoxOwner() {
    ScopedOwner() = outer_;
}

MsgAnswer ShowBox(std::string_view prompt, MsgButtonSet buttons, MsgIcon icon,
                  std::string_view title, bool* never_again, QWidget* owner) {
    QWidget* active = QApplication::activeWindow();
    if (owner == nullptr) owner = ScopedOwner();
    // A hidden window (one in the tray) cannot hold the box; the active window then does.
    QWidget* parent = owner != nullptr && owner->window()->isVisible() ? owner->window() : active;
    // A window manager raises a modal box's parent together with the box: a box for a window
    // the user is not in (the main window, while a question of a copy another program asked for
    // is answered) opens over that window without being its child, so that the window stays
    // where it is and does not cover the one the user looks at.
    const bool detached = parent != active;
    PlacedMessageBox box(IconOf(icon), BoxText(title), BoxText(prompt), QMessageBox::NoButton,
                         detached ? nullptr : parent);
    box.setTextFormat(Qt::PlainText);  // prompts carry values from logs and files
    if (detached) box.set_over(parent);
    // None of this program's windows is active: the user looks at another program's window (one
    // whose command made the box). A window manager puts a new window of a program without the
    // focus behind the focused one; the box must come up over it to be answered.
    if (active == nullptr) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const std::vector<ButtonRow> rows = ButtonsOf(buttons.buttons);
    for (const ButtonRow& row : rows) box.addButton(row.button);
    const bool second = buttons.default_button == MsgDefault::Second && rows.size() > 1;
    box.setDefaultButton(rows[second ? 1 : 0].button);
    QCheckBox* check = nullptr;
    if (never_again != nullptr) {
        check = new QCheckBox(QStringLiteral("Don't show this message again"));
        box.setCheckBox(check);  // owned by the box
    }
    box.exec();

    MsgAnswer answer = MsgEscapeAnswer(buttons.buttons);
    const auto clicked = box.standardButton(box.clickedButton());
    for (const ButtonRow& row : rows)
        if (row.button == clicked) answer = row.answer;
    if (never_again != nullptr) *never_again = check->isChecked();
    return answer;
}

}  // namespace QtShared
