// The message pane of the browse window's status bar, drawn by the window itself: it keeps the
// text the window gives it and draws it on the button face, left-aligned at the top; a kept error
// (CR LF, a nonzero count and CR LF before the message) is drawn in red without that prefix.
#pragma once

#include <QWidget>

#include "core/kt_string.h"

namespace tarvex {

class StatusMessagePane : public QWidget {
    Q_OBJECT

public:
    explicit StatusMessagePane(QWidget* parent = nullptr);

    // The text as the window keeps it (browse_rules' StatusPaneText).
    void SetKeptText(const KT_String& kept);
    [[nodiscard]] const KT_String& kept_text() const { return kept_; }
    // What the pane draws, and whether in red.
    [[nodiscard]] QString ShownText() const { return shown_; }
    [[nodiscard]] bool ShowsError() const { return error_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KT_String kept_;
    QString shown_;
    bool error_ = false;
};

}  // namespace tarvex
