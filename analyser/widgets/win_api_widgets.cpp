#include "analyser/widgets/win_api_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/widgets/form_open_failed.h"

namespace WinApi {
namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The desktop's opener of documents and addresses, found on PATH.
constexpr const char* kOpener = "xdg-open";

// What the opener's exit codes mean (xdg-utils), for the user.
struct OpenerExit {
    int code;
    const char* reason;
};
constexpr OpenerExit kOpenerExits[] = {
    {.code = 1, .reason = "refused the request"},
    {.code = 2, .reason = "found no such file"},
    {.code = 3, .reason = "found no program on this computer to open it with"},
    {.code = 4, .reason = "started a program to open it, which failed"},
};

QString StartReason(const QString& error) {
    return QStringLiteral("The program \"%1\" could not be started (%2).")
        .arg(QString::fromLatin1(kOpener), error);
}

QString ExitReason(QProcess::ExitStatus status, int code) {
    const QString opener = QString::fromLatin1(kOpener);
    if (status != QProcess::NormalExit)
        return QStringLiteral("The program \"%1\" stopped abnormally.").arg(opener);
    for (const OpenerExit& known : kOpenerExits)
        if (known.code == code)
            return QStringLiteral("The program \"%1\" %2 (exit code %3).")
                .arg(opener, QString::fromLatin1(known.reason))
                .arg(code);
    return QStringLiteral("The program \"%1\" ended with exit code %2 without opening it.")
        .arg(opener)
        .arg(code);
}

// The window a failure is shown over: the one that asked to open, while it is still shown (the
// failure comes later, when the program may no longer be the active one); else the active window;
// else the program's first shown window.
QWidget* FailureOwner(const QPointer<QWidget>& asked) {
    if (asked && asked->isVisible()) return asked->window();
    if (QWidget* active = QApplication::activeWindow(); active != nullptr && active->isVisible())
        return active;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isWindow() &&
            qobject_cast<FormOpenFailed*>(window) == nullptr && window->windowType() == Qt::Window)
            return window;
    return nullptr;
}

// Shows why the address could not be opened, centred over the window that asked, without waiting.
void TellOpenFailed(const QString& address, const QString& reason, const QPointer<QWidget>& asked) {
    QWidget* owner = FailureOwner(asked);
    auto* form = new FormOpenFailed(address, reason, owner);
    form->setWindowModality(Qt::ApplicationModal);
    form->adjustSize();
    CentreFormOver(owner, form);
    form->show();
    form->raise();
    form->activateWindow();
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

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // sizes the box
        // Once shown the box itself is the modal window in front: its parent names its owner.
        const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : OwnerOfBox();
        if (owner == nullptr || owner == this || !owner->isVisible()) return;
        CentreFormOver(owner, this);
    }
};

}  // namespace

MsgAnswer MsgBoxMaybe(std::string_view prompt, MsgButtonSet buttons, MsgIcon icon,
                      std::string_view key, std::string_view title) {
    const bool silenced = IsBoxSilenced(key);
    if (!silenced) Beep();
    std::optional<MsgAnswer> silenced_answer = MsgSilencedAnswer(buttons.buttons);
    if (!silenced_answer) {
        QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("MsgBoxMaybe"),
                             QStringLiteral("Error! Invalid Buttons value!"));
        silenced_answer = MsgAnswer::Cancel;
    }
    if (silenced) return *silenced_answer;

    bool never_again = false;
    const MsgAnswer answer = ShowBox(prompt, buttons, icon, title, &never_again);
    if (never_again && answer != MsgAnswer::Cancel)
        RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, kSilencedBoxesKey, key, "no");
    return answer;
}

MsgAnswer ShowBox(std::string_view prompt, MsgButtonSet buttons, MsgIcon icon,
                  std::string_view title, bool* never_again) {
    const std::string_view caption = title.empty() ? kDefaultTitle : title;
    PlacedMessageBox box(IconOf(icon), Q(caption), Q(prompt), QMessageBox::NoButton,
                         QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);  // prompts carry values from logs and files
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

bool Beep() {
    if (QApplication::instance() == nullptr) return false;
    QApplication::beep();
    return true;
}

void FitRectToMonitor(Rect& rect, const QScreen* screen) {
    if (screen == nullptr) return;
    const QRect work = screen->availableGeometry();
    FitRectToMonitor(rect, Rect{.left = work.left(),
                                .top = work.top(),
                                .right = work.left() + work.width(),
                                .bottom = work.top() + work.height()});
}

void CentreFormOver(const QWidget* owner, QWidget* form) {
    if (owner == nullptr || form == nullptr) return;
    QRect frame = form->frameGeometry();
    frame.moveCenter(owner->window()->frameGeometry().center());
    form->move(frame.topLeft());
    MoveFormOntoMonitor(owner, form);
}

void MoveFormOntoMonitor(const QWidget* reference, QWidget* form) {
    if (form == nullptr) return;
    const QWidget* anchor = reference != nullptr ? reference : form;
    const QScreen* screen = QGuiApplication::screenAt(anchor->frameGeometry().center());
    if (screen == nullptr) screen = anchor->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const QRect frame = form->frameGeometry();
    Rect rect{.left = frame.left(),
              .top = frame.top(),
              .right = frame.left() + frame.width(),
              .bottom = frame.top() + frame.height()};
    FitRectToMonitor(rect, screen);
    if (rect.left != frame.left() || rect.top != frame.top()) form->move(rect.left, rect.top);
    // A window larger than the screen's free area (stored on a larger screen) shrinks to it.
    const QRect work = screen->availableGeometry();
    const int excess_width = std::max(0, frame.width() - work.width());
    const int excess_height = std::max(0, frame.height() - work.height());
    if (excess_width > 0 || excess_height > 0)
        form->resize(std::max(1, form->width() - excess_width),
                     std::max(1, form->height() - excess_height));
}

void SetWindowOpacity(QWidget* window, int percent) {
    if (window != nullptr) window->setWindowOpacity(OpacityAlpha(percent) / 255.0);
}

void ShellOpen(std::string_view target) {
    const std::string_view t = TextCodec::TrimSpace(target);
    if (t.empty()) return;
    const QUrl url = QUrl::fromUserInput(Q(t));
    // A local file goes as its path, which every opener takes; an address as its encoded form.
    // Either starts with "/" or a scheme, so the opener never reads it as an option.
    const QString address =
        url.isLocalFile() ? url.toLocalFile() : QString::fromUtf8(url.toEncoded());
    const QPointer<QWidget> asked = QApplication::activeWindow();
    auto* opener = new QProcess(qApp);
    opener->setProgram(QString::fromLatin1(kOpener));
    opener->setArguments({address});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, address, asked](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         TellOpenFailed(address, StartReason(opener->errorString()), asked);
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, address, asked](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0)
                             TellOpenFailed(address, ExitReason(status, code), asked);
                         opener->deleteLater();
                     });
    opener->start();
}

bool ModifierKeyDown() {
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return (held & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0;
}

}  // namespace WinApi
