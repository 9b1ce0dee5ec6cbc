// The filler strip of frames: an empty child window painted in the button-face colour.
#pragma once

#include <QWidget>

namespace tarvex {

class CEmptyWnd : public QWidget {
    Q_OBJECT

public:
    explicit CEmptyWnd(QWidget* parent = nullptr);
};

}  // namespace tarvex
