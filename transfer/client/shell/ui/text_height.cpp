/*
 * Measures wrapped text in a zero-height rectangle, since the bounding rectangle may grow past it.
 */
#include "transfer/client/shell/ui/text_height.h"

#include <QFontMetrics>

namespace tarvex {

int MeasureTextHeight(const QFont& font, const QString& text, int width) {
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap, text).height();
}

}  // namespace tarvex
