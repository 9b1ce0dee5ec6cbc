/*
 * Fills a plain widget with the palette's button colour through Qt's automatic background.
 */
#include "transfer/client/widgets/empty_wnd.h"

namespace tarvex {

CEmptyWnd::CEmptyWnd(QWidget* parent) : QWidget(parent) {
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

}  // namespace tarvex
