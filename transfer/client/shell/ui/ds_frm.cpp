/*
 * An empty, focusable pane with the palette's base colour, which the pane factory can create by
 * its class name.
 */
#include "transfer/client/shell/ui/ds_frm.h"

#include "transfer/client/panes/ui/pane_factory.h"

namespace tarvex {

CDsFrm::CDsFrm(QWidget* parent) : QWidget(parent) {
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void CDsFrm::RegisterPane() {
    // The static's initialiser runs once, so repeated calls register only once.
    static const bool registered = [] {
        PaneFactory::Register(QStringLiteral("tarvex::CDsFrm"),
                              [] { return static_cast<QWidget*>(new CDsFrm()); });
        return true;
    }();
    (void)registered;
}

}  // namespace tarvex
