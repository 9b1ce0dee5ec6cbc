#include "transfer/client/shell/ui/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "core/kt_storage.h"
#include "platform/registry.h"
#include "qtshared/window_fit.h"
#include "transfer/client/panes/layout_blob.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/shell/ui/inner_frm.h"

namespace tarvex {
namespace window_placement {

constexpr std::string_view kNames[] = {"X1", "Y1", "X2", "Y2"};

// Time a window manager takes to report the frame it added to a window just mapped.
constexpr int kFrameKnownMs = 200;

// Before a window is first shown its frame is unknown (its frame is its own rectangle), so a
// placement counts the window alone: one stored partly off screen came back with its title bar
// and borders past the screen's edge. The window manager adds them once the window is mapped; the
// frame is put back inside the screen then, and once more when a window manager reports it late.
class FrameInsideOnShow : public QObject {
public:
    static constexpr const char* kName = "frameInsideOnShow";
    explicit FrameInsideOnShow(QWidget* window) : QObject(window) {
        setObjectName(QString::fromLatin1(kName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || watched != parent()) return false;
        auto* window = static_cast<QWidget*>(watched);
        window->removeEventFilter(this);
        QtShared::MoveFormOntoMonitor(window, window);
        QTimer::singleShot(kFrameKnownMs, window,
                           [window] { QtShared::MoveFormOntoMonitor(window, window); });
        deleteLater();
        return false;
    }
};

}  // namespace window_placement

bool SaveWindowPlacement(const QWidget* window, std::string_view key) {
    const QRect normal = window->isMaximized() || window->isMinimized() ? window->normalGeometry()
                                                                        : window->geometry();
    // Right and bottom are exclusive, as the stored rectangles of windows are.
    const int values[] = {normal.left(), normal.top(), normal.left() + normal.width(),
                          normal.top() + normal.height()};
    for (int i = 0; i < 4; ++i)
        if (!platform::Registry::write(
                platform::Hive::CurrentUser, key, window_placement::kNames[i],
                platform::RegValue::dword(static_cast<std::uint32_t>(values[i]))))
            return false;
    return true;
}

std::optional<WinRect> ReadWindowPlacement(std::string_view key, int width, int height) {
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const auto value =
            platform::Registry::read(platform::Hive::CurrentUser, key, window_placement::kNames[i]);
        const auto number = value ? value->as_dword() : std::nullopt;
        if (!number) return std::nullopt;
        values[i] = static_cast<int>(*number);
    }
    return FitToScreen(
        {.left = values[0], .top = values[1], .right = values[2], .bottom = values[3]}, width,
        height);
}

bool RestoreWindowPlacement(QWidget* window, std::string_view key) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1024, 768);
    auto rect = ReadWindowPlacement(key, size.width(), size.height());
    if (!rect) return false;
    // A screen that shrank since (or a stored size larger than it): the window comes back
    // wholly inside the available area, its frame (once known) included.
    const QRect desk = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    const QRect room = desk.adjusted(inner.left() - outer.left(), inner.top() - outer.top(),
                                     outer.right() - inner.right(), outer.bottom() - inner.bottom());
    rect = InsideArea(*rect, {.left = room.left(),
                              .top = room.top(),
                              .right = room.left() + room.width(),
                              .bottom = room.top() + room.height()});
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->setGeometry(rect->left, rect->top, std::max(1, width - 1), std::max(1, height - 1));
    window->setGeometry(rect->left, rect->top, width, height);
    using window_placement::FrameInsideOnShow;
    if (window->isVisible())
        QtShared::MoveFormOntoMonitor(window, window);
    else if (!window->findChild<QObject*>(QString::fromLatin1(FrameInsideOnShow::kName),
                                          Qt::FindDirectChildrenOnly))
        new FrameInsideOnShow(window);
    return true;
}

std::optional<std::string> FrameLayoutBytes(const CInnerFrm& frame, const QWidget* tool_bar,
                                            const QWidget* status_bar,
                                            const std::vector<PaneRecord>* pending) {
    LayoutBlob blob;
    blob.toolbar_visible = !tool_bar || !tool_bar->isHidden();
    blob.status_bar_visible = !status_bar || !status_bar->isHidden();
    KT_Stream record;
    if (!frame.WriteLayout(record) || !ReadFrameRecord(record, blob.frame)) return std::nullopt;
    if (pending) {
        blob.panes = *pending;
    } else {
        const auto panes = frame.splitter().SaveLayoutBytes(0);
        const auto records = panes ? ReadPaneRecords(*panes) : std::nullopt;
        if (!records) return std::nullopt;
        blob.panes = *records;
    }
    return WriteLayoutBlob(blob);
}

}  // namespace tarvex
