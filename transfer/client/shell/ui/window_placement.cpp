#include "transfer/client/shell/ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/kt_storage.h"
#include "platform/registry.h"
#include "transfer/client/panes/layout_blob.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/shell/ui/inner_frm.h"

namespace tarvex {
namespace window_placement {

constexpr std::string_view kNames[] = {"X1", "Y1", "X2", "Y2"};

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
