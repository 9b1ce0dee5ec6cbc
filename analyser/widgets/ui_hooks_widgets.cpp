#include "analyser/widgets/ui_hooks_widgets.h"

#include <QApplication>
#include <QMessageBox>
#include <QTabWidget>
#include <QWidget>

#include "analyser/widgets/win_api_widgets.h"

namespace UiHooks {

namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A message box that cannot be silenced (no key): no check box, nothing stored.
int PlainBox(std::string_view prompt, int buttons, int icon, std::string_view title) {
    QMessageBox::Icon shape = QMessageBox::NoIcon;
    switch (icon) {
        case 16:
            shape = QMessageBox::Critical;
            break;
        case 32:
            shape = QMessageBox::Question;
            break;
        case 48:
            shape = QMessageBox::Warning;
            break;
        case 64:
            shape = QMessageBox::Information;
            break;
        default:
            break;
    }
    QMessageBox box(shape, Q(title.empty() ? WinApi::kDefaultTitle : title), Q(prompt),
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);  // prompts carry values from logs and files
    switch (buttons) {
        case WinApi::vbOKCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case WinApi::vbYesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Ok:
            return WinApi::vbOK;
        case QMessageBox::Yes:
            return WinApi::vbYes;
        case QMessageBox::No:
            return WinApi::vbNo;
        default:
            return buttons == WinApi::vbOKOnly ? WinApi::vbOK : WinApi::vbCancel;
    }
}

}  // namespace

std::optional<ActiveWindowInfo> DescribeWindow(const QWidget* window) {
    if (window == nullptr) return std::nullopt;
    ActiveWindowInfo info;
    info.name = window->objectName().toStdString();
    if (const auto* tabs = window->findChild<const QTabWidget*>(QStringLiteral("TabMain")))
        info.tab = tabs->currentIndex();
    return info;
}

void InstallWidgetUiHooks() {
    SetMessageBox([](std::string_view prompt, int buttons, int icon, std::string_view key,
                     std::string_view title) {
        if (key.empty()) return PlainBox(prompt, buttons, icon, title);
        return WinApi::MsgBoxMaybe(prompt, buttons, icon, key, title);
    });
    SetOpenUrl([](std::string_view url) { WinApi::ShellOpen(url); });
    SetActiveWindow([] { return DescribeWindow(QApplication::activeWindow()); });
}

}  // namespace UiHooks
