// The data-source pane of the main window. It stays an empty pane until the data-source tree
// is built into it; the main window lays it out, saves and restores it like its other panes.
#pragma once

#include <QWidget>

namespace tarvex {

class CDsFrm : public QWidget {
    Q_OBJECT

public:
    explicit CDsFrm(QWidget* parent = nullptr);
    // Registers the pane with the pane factory.
    static void RegisterPane();
};

}  // namespace tarvex
