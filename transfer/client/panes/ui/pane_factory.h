// Pane ids and the pane factory. A pane is named by its class name (the Qt meta-object class
// name, as stored in layouts) and a side (0 none, 1 left, 2 right side of a browse window). The
// factory creates panes by that name; a frame class also registers its catalogue, so a splitter
// can tell which frames lead to a pane without creating them.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace tarvex {

struct PaneId {
    QString class_name;
    int side = 0;
};

// One catalogue entry of a splitter: the class created, the side it serves (0: every side) and
// the size along the split given to a new pane; negative: a fixed pane of that absolute size.
struct PaneInfo {
    QString class_name;
    int side = 0;
    int size = 0;
};

// True when the widget's class is the named one or derives from it.
[[nodiscard]] bool PaneMatches(const QWidget* pane, const QString& class_name);

class PaneFactory {
public:
    using Creator = std::function<QWidget*()>;

    // Registers a pane class; a frame class passes the catalogue its splitter is built with.
    static void Register(const QString& class_name, Creator creator,
                         std::vector<PaneInfo> frame_catalogue = {});
    // A new pane of the class (without parent), or nullptr for an unknown name.
    [[nodiscard]] static QWidget* Create(const QString& class_name);
    [[nodiscard]] static bool IsFrame(const QString& class_name);
    [[nodiscard]] static const std::vector<PaneInfo>& Catalogue(const QString& class_name);
};

}  // namespace tarvex
