/*
 * Draws one line of status text, keeping both the text as given and its parsed form. SetKeptText
 * parses once, and painting and the size hints then work from the result.
 */
#include "transfer/client/browse/ui/status_message_pane.h"

#include <QPainter>

#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

StatusMessagePane::StatusMessagePane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("statusMessage"));
    // This promises Qt that every pixel gets painted, which paintEvent keeps by filling the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StatusMessagePane::SetKeptText(const KT_String& kept) {
    kept_ = kept;
    const StatusPaneLine line = ParseStatusPaneText(kept);
    shown_ = ToQString(line.text);
    error_ = line.error;
    update();
}

QSize StatusMessagePane::sizeHint() const {
    return {fontMetrics().horizontalAdvance(shown_) + 2, fontMetrics().height() + 1};
}

QSize StatusMessagePane::minimumSizeHint() const {
    // The zero width lets a long message be cut off instead of forcing the window wider.
    return {0, fontMetrics().height() + 1};
}

void StatusMessagePane::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(error_ ? QColor(255, 0, 0) : palette().color(QPalette::ButtonText));
    // The text keeps one pixel from the left edge and one from the bottom.
    const QRect text = rect().adjusted(1, 0, 0, -1);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, shown_);
}

}  // namespace tarvex
