// DropTarget: makes a window, and every control in it, a target for the drop kinds it accepts
// (the tag of its drop timer: "Lv2Link Url Text Files"). A drop is never handled inside the drop
// event: it is read (OleDnd::ReadDrop) and recorded as the current drop, and the window's drop
// timer is started; the window applies the drop when the timer fires. Drops are refused while
// the main window takes none (IFilterViewsHost::DropsAllowed).
#pragma once

#include <QObject>
#include <QString>

#include "analyser/app/ole_dnd_state.h"

class QMimeData;
class QTimer;
class QWidget;

class DropTarget : public QObject {
    Q_OBJECT

public:
    // Watches window and all its child widgets; timer is the window's drop timer.
    DropTarget(QWidget* window, QString accepted_kinds, QTimer* timer);

    [[nodiscard]] const QString& AcceptedKinds() const { return accepted_kinds_; }

    // The drop's text, URLs and local files as the drop-and-drag module reads them.
    [[nodiscard]] static OleDnd::DropContents ContentsOf(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] bool Accepts(const OleDnd::DropReading& reading) const;

    QString accepted_kinds_;
    QTimer* timer_;
};
