/*
 * Paints a tiled picture behind a tree's items, shifted by the scroll position so that it moves
 * with the rows.
 */
#include "transfer/client/widgets/tree_view_ex.h"

#include <QPainter>
#include <QScrollBar>

namespace tarvex {

CTreeViewEx::CTreeViewEx(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
}

bool CTreeViewEx::SetBackground(const QString& path) {
    background_ = QPixmap();
    QPixmap picture;
    const bool loaded = picture.load(path);
    if (loaded) background_ = picture;
    QPalette colours = viewport()->palette();
    // The base class paints after the picture, so its Base brush must be transparent or it would
    // cover the tiles; a failed load puts the normal brush back.
    colours.setBrush(QPalette::Base, loaded ? QBrush(Qt::transparent) : palette().base());
    viewport()->setPalette(colours);
    viewport()->update();
    return loaded;
}

QPoint CTreeViewEx::TileOffset() const {
    if (background_.isNull()) return {};
    const int row_height = topLevelItemCount() > 0 ? rowHeight(indexFromItem(topLevelItem(0))) : 1;
    // The scroll value is taken as a count of rows: 3 rows of 20 pixels give 60, which in a tile
    // 50 high is offset 10.
    const int y = verticalScrollBar()->value() * std::max(row_height, 1);
    const int x = horizontalScrollBar()->value();
    return {x % background_.width(), y % background_.height()};
}

void CTreeViewEx::paintEvent(QPaintEvent* event) {
    if (!background_.isNull()) {
        QPainter painter(viewport());
        painter.drawTiledPixmap(viewport()->rect(), background_, TileOffset());
    }
    QTreeWidget::paintEvent(event);
}

void CTreeViewEx::scrollContentsBy(int dx, int dy) {
    QTreeWidget::scrollContentsBy(dx, dy);
    if (!background_.isNull()) viewport()->update();
}

void CTreeViewEx::updateGeometries() {
    QTreeWidget::updateGeometries();
    emit geometriesUpdated();
}

}  // namespace tarvex
