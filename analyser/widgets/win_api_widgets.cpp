#include "analyser/widgets/win_api_widgets.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

#include <optional>

#include "analyser/common/reg_util.h"
#include "qtshared/message_boxes.h"

namespace WinApi {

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
    return QtShared::ShowBox(prompt, buttons, icon, title.empty() ? kDefaultTitle : title,
                             never_again);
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

void SetWindowOpacity(QWidget* window, int percent) {
    if (window != nullptr) window->setWindowOpacity(OpacityAlpha(percent) / 255.0);
}

bool ModifierKeyDown() {
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return (held & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0;
}

}  // namespace WinApi
