// The rules every window of both programs keeps at its first size, checked on a shown window:
// it lies inside the screen's available area, it is at least as large as its layout needs, and no
// label, button or column header is narrower than its text or runs past what the window shows.
// Each breach is one line naming the window and the control, so a failing test says what a user
// would see cut.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace window_rules {

inline QString Plain(QString text) {
    // "&&" is a literal ampersand, a single '&' marks the mnemonic.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

inline std::string Name(const QWidget* widget) {
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) name += QLatin1Char('#') + widget->objectName();
    return name.toStdString();
}

// Whether the control shows only part of itself by design: inside a scrolled area's viewport,
// where the user scrolls to the rest.
inline bool InScrolledArea(const QWidget* widget, const QWidget* window) {
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        if (up->objectName() == QLatin1String("qt_scrollarea_viewport") &&
            !up->parentWidget()->inherits("QAbstractItemView"))
            return true;
    return false;
}

// The part of a stretch [left, left + size) of an item view's viewport the user sees, or, when
// the view scrolls sideways and the stretch lies wholly out of view, all of it (it is scrolled to).
inline int ShownWidth(int left, int size, int visible, bool scrolls) {
    const int right = left + size;
    if (scrolls && (left >= visible || right <= 0)) return size;
    return std::max(0, std::min(right, visible) - std::max(left, 0));
}

// Whether the tooltip a user gets by resting the mouse on the cell holds its whole text.
inline bool TipShowsWhole(const QAbstractItemView& view, const QRect& cell, const QString& text) {
    if (!view.viewport()->rect().contains(cell.center())) return false;
    QWidget* viewport = view.viewport();
    QHelpEvent help(QEvent::ToolTip, cell.center(), viewport->mapToGlobal(cell.center()));
    QApplication::sendEvent(viewport, &help);
    const bool whole = QToolTip::isVisible() && QToolTip::text().contains(text);
    QToolTip::hideText();
    return whole;
}

// The cells of an item view's rows in view whose text is cut or elided: narrower than what their
// delegate asks for ("277,7…", "Name Conver…"), unless their tooltip shows the whole text. Rows
// below the view are scrolled to and are checked the same way as the ones on show.
inline void CutCells(const QAbstractItemView& view, const std::function<void(const std::string&)>& add) {
    const QAbstractItemModel* model = view.model();
    if (!model || view.textElideMode() == Qt::ElideNone) return;
    const bool scrolls = view.horizontalScrollBar()->isVisible();
    const int visible = view.viewport()->width();
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.font = view.font();
    option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(16, 16);
    option.features = QStyleOptionViewItem::HasDisplay;
    const int kMaxRows = 200;
    std::function<void(const QModelIndex&, int&)> walk = [&](const QModelIndex& parent, int& rows) {
        for (int row = 0; row < model->rowCount(parent) && rows < kMaxRows; ++row, ++rows) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                const QRect rect = view.visualRect(index);
                if (rect.isEmpty()) continue;
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty()) continue;
                QAbstractItemDelegate* delegate = view.itemDelegateForIndex(index);
                if (!delegate) continue;
                const int need = delegate->sizeHint(option, index).width();
                const int shown = ShownWidth(rect.left(), rect.width(), visible, scrolls);
                if (shown < need && !TipShowsWhole(view, rect, text))
                    add("cell \"" + text.toStdString() + "\" " + std::to_string(shown) +
                        (shown < rect.width() ? " shown" : " wide") + " for " +
                        std::to_string(need));
            }
            const QModelIndex first = model->index(row, 0, parent);
            if (model->hasChildren(first)) walk(first, rows);
        }
    };
    int rows = 0;
    walk(QModelIndex(), rows);
}

// The breaches of the rules by a shown top-level window.
inline std::vector<std::string> Breaches(QWidget& window) {
    std::vector<std::string> found;
    const std::string title = window.windowTitle().toStdString() + " (" + Name(&window) + ")";
    auto add = [&](const std::string& what) { found.push_back(title + ": " + what); };
    if (!window.isVisible()) {
        add("not on screen (closed itself?)");
        return found;
    }

    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const QRect outer = window.frameGeometry();
    if (!area.contains(outer))
        add("outside the screen's available area: " + std::to_string(outer.x()) + "," +
            std::to_string(outer.y()) + " " + std::to_string(outer.width()) + "x" +
            std::to_string(outer.height()));
    if (const QLayout* layout = window.layout()) {
        const QSize need = layout->totalMinimumSize();
        if (window.width() < need.width() || window.height() < need.height())
            add("smaller than its content: " + std::to_string(window.width()) + "x" +
                std::to_string(window.height()) + " for " + std::to_string(need.width()) + "x" +
                std::to_string(need.height()));
    }

    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (!child->isVisible() || child->window() != &window || InScrolledArea(child, &window))
            continue;
        if (auto* label = qobject_cast<QLabel*>(child)) {
            if (label->text().isEmpty() || label->textFormat() == Qt::RichText ||
                Qt::mightBeRichText(label->text()))
                continue;
            const QRect room = label->contentsRect();
            if (label->wordWrap()) {
                if (room.height() < label->heightForWidth(label->width()) - 1)
                    add("label \"" + label->text().toStdString() + "\" cut at the bottom");
            } else {
                const int need =
                    label->fontMetrics().horizontalAdvance(Plain(label->text().split('\n').first()));
                if (room.width() < need)
                    add("label \"" + label->text().toStdString() + "\" " +
                        std::to_string(room.width()) + " wide for " + std::to_string(need));
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            if (button->text().isEmpty()) continue;
            int need = 0;
            if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
                need = button->sizeHint().width();
            } else if (qobject_cast<QPushButton*>(button)) {
                need = button->fontMetrics().horizontalAdvance(Plain(button->text())) +
                       (button->icon().isNull() ? 0 : button->iconSize().width() + 4) +
                       2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr,
                                                        button);
            } else {
                continue;
            }
            if (button->width() < need)
                add("button \"" + button->text().toStdString() + "\" " +
                    std::to_string(button->width()) + " wide for " + std::to_string(need));
        } else if (auto* view = qobject_cast<QAbstractItemView*>(child);
                   view && !qobject_cast<QHeaderView*>(child)) {
            CutCells(*view, add);
        } else if (auto* header = qobject_cast<QHeaderView*>(child)) {
            if (header->orientation() != Qt::Horizontal || !header->model()) continue;
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            // Without a horizontal scroll bar, what lies past the header's right edge is never seen.
            const auto* view = qobject_cast<const QAbstractScrollArea*>(header->parentWidget());
            const bool scrolls = view && view->horizontalScrollBar()->isVisible();
            const int visible = header->viewport()->width();
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i)) continue;
                const QString text =
                    header->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
                if (text.isEmpty()) continue;
                const int need = header->fontMetrics().horizontalAdvance(text) + 2 * margin;
                const int size = header->sectionSize(i);
                const int shown =
                    ShownWidth(header->sectionViewportPosition(i), size, visible, scrolls);
                if (shown < need)
                    add("column \"" + text.toStdString() + "\" " + std::to_string(shown) +
                        (shown < size ? " shown" : " wide") + " for " +
                        std::to_string(need));
            }
        }
    }
    return found;
}

// Shows the window, lets the event loop lay it out, and returns the breaches.
inline std::vector<std::string> ShowAndCheck(QWidget& window) {
    window.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    return Breaches(window);
}

// The commands of a tool bar that do not show whole: folded behind the bar's extension button or
// past its edge; `shown` counts the visible commands.
inline std::vector<std::string> HiddenCommands(const QToolBar& bar, int& shown) {
    std::vector<std::string> found;
    const auto* folded = bar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    if (folded && folded->isVisible()) found.push_back(Name(&bar) + ": commands folded behind \"»\"");
    for (QAction* action : bar.actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        ++shown;
        const QWidget* button = bar.widgetForAction(action);
        if (!button || !button->isVisible() || !bar.rect().contains(button->geometry()))
            found.push_back(Name(&bar) + ": \"" + action->iconText().toStdString() +
                            "\" not shown whole");
    }
    return found;
}

// A message box or question opens over its own window: the centre of its frame lies inside the
// frame of the window it belongs to.
inline std::vector<std::string> NotOver(const QWidget& box, const QWidget& owner) {
    const QRect frame = box.frameGeometry();
    const QRect over = owner.frameGeometry();
    if (over.contains(frame.center())) return {};
    auto text = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height());
    };
    return {box.windowTitle().toStdString() + " (" + Name(&box) + "): opens at " + text(frame) +
            ", not over its window \"" + owner.windowTitle().toStdString() + "\" at " +
            text(over)};
}

// Closes a window as its Cancel or Escape would (a dialog that ignores its close box included).
inline void Dismiss(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
    if (window->isVisible()) window->close();
}

// Runs act on the next modal window to open (not the one in front now) once it is shown, within
// five seconds; act gets nullptr when none opened and must close the window it gets.
inline void OnNextBox(std::function<void(QWidget*)> act) {
    QWidget* before = QApplication::activeModalWidget();
    auto* poll = new QTimer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    QObject::connect(poll, &QTimer::timeout, [poll, before, act, deadline] {
        QWidget* now = QApplication::activeModalWidget();
        const bool shown = now != nullptr && now != before && now->isVisible();
        if (!shown && std::chrono::steady_clock::now() < deadline) return;
        poll->stop();
        poll->deleteLater();
        // One more turn of the event loop: the box places itself as it is shown.
        QApplication::processEvents();
        act(shown ? now : nullptr);
    });
    poll->start(10);
}

inline std::string Lines(const std::vector<std::string>& breaches) {
    std::string text;
    for (const std::string& line : breaches) text += line + "\n";
    return text;
}

}  // namespace window_rules
