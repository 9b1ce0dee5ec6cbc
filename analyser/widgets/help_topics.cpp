/*
 * Works out which help page fits the spot the user is at, and makes F1 open it. Describe climbs
 * from the focused widget to its window and at each step looks down through the pages shown there;
 * if none is named, it falls back to the window's object name and tab index. Topic flattens that
 * into one text, which the application-wide key filter uses when the active window has no usable
 * Help button.
 */
#include "analyser/widgets/help_topics.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

#include "analyser/common/help.h"

namespace HelpTopics {

namespace {

// The page a widget that holds pages shows: the current tab or view, a main window's central
// widget, or a widget's own "TabMain" tab control; nullptr for any other widget.
const QWidget* ShownPage(const QWidget* widget) {
    if (const auto* tabs = qobject_cast<const QTabWidget*>(widget)) return tabs->currentWidget();
    if (const auto* stack = qobject_cast<const QStackedWidget*>(widget))
        return stack->currentWidget();
    if (const auto* main = qobject_cast<const QMainWindow*>(widget)) return main->centralWidget();
    // Direct children only, so a widget does not answer for a tab control nested deeper inside it.
    return widget->findChild<const QTabWidget*>(QStringLiteral("TabMain"),
                                                Qt::FindDirectChildrenOnly);
}

// The page of the widget: the deepest page named along the pages it shows, else its own.
std::string PageWithin(const QWidget* widget) {
    std::string page = PageOf(widget);
    // Each deeper name replaces the one above: a view named "A" whose shown tab is named "B" gives
    // "B", while an unnamed tab leaves "A". An empty tab control or stack yields nullptr, which
    // ends the walk.
    for (const QWidget* shown = ShownPage(widget); shown != nullptr; shown = ShownPage(shown))
        if (std::string inner = PageOf(shown); !inner.empty()) page = std::move(inner);
    return page;
}

class HelpKeyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
        QWidget* window = QApplication::activeWindow();
        if (window == nullptr || qobject_cast<QMessageBox*>(window) != nullptr) return false;
        auto* help = window->findChild<QPushButton*>(QStringLiteral("ButHelp"));
        // The search reaches into child dialogs too, so the button must also belong to this very
        // window.
        if (help != nullptr && help->isVisible() && help->isEnabled() && help->window() == window)
            help->click();
        else
            Help::ShowOnlineHelp(Topic(window));
        return true;
    }
};

}  // namespace

void SetPage(QWidget* widget, std::string_view page) {
    widget->setProperty(kPageProperty,
                        QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size())));
}

std::string PageOf(const QWidget* widget) {
    return widget->property(kPageProperty).toString().toStdString();
}

std::optional<UiHooks::ActiveWindowInfo> Describe(const QWidget* window) {
    if (window == nullptr) return std::nullopt;
    const QWidget* focus = window->focusWidget();
    if (focus == nullptr || focus->window() != window) focus = window;
    for (const QWidget* widget = focus; widget != nullptr; widget = widget->parentWidget()) {
        if (std::string page = PageWithin(widget); !page.empty())
            return UiHooks::ActiveWindowInfo{.name = std::move(page), .tab = std::nullopt};
        // A dialog's parent can be a widget of the window that opened it; stopping here keeps that
        // window's page from answering for the dialog.
        if (widget == window) break;
    }
    UiHooks::ActiveWindowInfo info{.name = window->objectName().toStdString(), .tab = {}};
    if (const auto* tabs = window->findChild<const QTabWidget*>(QStringLiteral("TabMain")))
        info.tab = tabs->currentIndex();
    return info;
}

std::string Topic(const QWidget* window) {
    const auto info = Describe(window);
    if (!info) return {};
    return info->tab ? info->name + std::to_string(*info->tab) : info->name;
}

void InstallHelpKey() {
    // One filter per application object; it goes with the application.
    static QPointer<HelpKeyFilter> filter;
    // The pointer turns null when the application object deletes its filter, so a later
    // application object gets a new one.
    if (filter != nullptr || qApp == nullptr) return;
    filter = new HelpKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace HelpTopics
