// A tree view that can show a tiled background picture behind its items; the picture moves
// with the items when the tree is scrolled.
#pragma once

#include <QPixmap>
#include <QTreeWidget>

namespace tarvex {

class CTreeViewEx : public QTreeWidget {
    Q_OBJECT

public:
    explicit CTreeViewEx(QWidget* parent = nullptr);

    // Loads the picture; false (and no picture) when the file cannot be read.
    bool SetBackground(const QString& path);
    [[nodiscard]] bool has_background() const { return !background_.isNull(); }
    // Where the picture's tiling starts for the current scroll position.
    [[nodiscard]] QPoint TileOffset() const;

signals:
    // The view has laid itself out: its scroll bars hold their new range and page.
    void geometriesUpdated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    QPixmap background_;
};

}  // namespace tarvex
