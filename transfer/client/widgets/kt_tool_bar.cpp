/*
 * Cuts button images out of one picture strip, makes the mask colour transparent and measures a
 * fixed toolbar size from the buttons' size hints. LoadImages and CalcButtonsSize both walk the
 * actions the toolbar holds at that moment, so the actions have to be added first. Once measured,
 * the size overrides the toolbar's own in sizeHint.
 */
#include "transfer/client/widgets/kt_tool_bar.h"

#include <QAction>
#include <QBitmap>
#include <QIcon>

namespace tarvex {

QPixmap MaskedPixmap(const QImage& picture, const QColor& transparent) {
    if (picture.isNull()) return {};
    QPixmap pixmap = QPixmap::fromImage(picture);
    pixmap.setMask(
        QBitmap::fromImage(picture.createMaskFromColor(transparent.rgb(), Qt::MaskInColor)));
    return pixmap;
}

CKTToolBar::CKTToolBar(int image_width, int image_height, QWidget* parent)
    : QToolBar(parent), image_size_(image_width, image_height) {
    setIconSize(image_size_);
    setMovable(false);
}

bool CKTToolBar::LoadImages(const QImage& strip) {
    if (strip.isNull() || image_size_.width() <= 0) return false;
    // Separators use up no picture: with images 16 wide, the actions A, separator, B get the
    // pieces at x 0 and 16. Actions beyond the last whole piece keep the icon they had.
    int index = 0;
    for (QAction* action : actions()) {
        if (action->isSeparator()) continue;
        const int x = index++ * image_size_.width();
        if (x + image_size_.width() > strip.width()) break;
        const QImage image = strip.copy(x, 0, image_size_.width(), image_size_.height());
        action->setIcon(QIcon(MaskedPixmap(image, kToolBarMask)));
    }
    return true;
}

void CKTToolBar::CalcButtonsSize() {
    ensurePolished();
    int tallest = 0;
    int widths = 0;
    for (QAction* action : actions()) {
        const QWidget* button = widgetForAction(action);
        if (!button) continue;
        const QSize size = button->sizeHint();
        tallest = std::max(tallest, size.height());
        widths += size.width();
    }
    // Two buttons of 24 by 22 with a gap of 2 give 48 + 4 + 4 = 56 by 26.
    fixed_ = QSize(widths + 2 * button_gap + 4, tallest + 4);
    updateGeometry();
}

QSize CKTToolBar::sizeHint() const {
    QSize size = QToolBar::sizeHint();
    if (fixed_.width() > 0) size.setWidth(fixed_.width());
    if (fixed_.height() > 0) size.setHeight(fixed_.height());
    return size;
}

}  // namespace tarvex
