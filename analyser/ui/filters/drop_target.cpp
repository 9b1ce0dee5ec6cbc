/*
 * Turns drag events on a window into a recorded drop and a started timer. One event filter serves
 * the window and its controls; it reads the mime data afresh at each drag move and again at the
 * drop, and the same check of host and kind decides both times.
 */
#include "analyser/ui/filters/drop_target.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "analyser/ui/filters/filter_views_host.h"

DropTarget::DropTarget(QWidget* window, QString accepted_kinds, QTimer* timer)
    : QObject(window), accepted_kinds_(std::move(accepted_kinds)), timer_(timer) {
    // Children created after this point are not watched, so the window must build its controls
    // first.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        widget->setAcceptDrops(true);
        widget->installEventFilter(this);
    }
}

OleDnd::DropContents DropTarget::ContentsOf(const QMimeData* data) {
    OleDnd::DropContents contents;
    if (data == nullptr) return contents;
    if (data->hasText()) contents.text = data->text().toStdString();
    for (const QUrl& url : data->urls()) {
        contents.urls.push_back(url.toString().toStdString());
        if (url.isLocalFile()) contents.files.push_back(url.toLocalFile().toStdString());
    }
    return contents;
}

bool DropTarget::Accepts(const OleDnd::DropReading& reading) const {
    return FilterViewsHost::Current().DropsAllowed() &&
           OleDnd::KindAccepted(accepted_kinds_.toStdString(), reading.kind);
}

bool DropTarget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (Accepts(OleDnd::ReadDrop(ContentsOf(drag->mimeData()))))
                drag->acceptProposedAction();
            else
                drag->ignore();
            // True keeps the event from the control; a line edit would otherwise handle the drag
            // itself.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const OleDnd::DropReading reading = OleDnd::ReadDrop(ContentsOf(drop->mimeData()));
            if (!Accepts(reading)) {
                drop->ignore();
                return true;
            }
            // Recorded before the timer starts, since the timer's handler works on the recorded
            // drop.
            OleDnd::RecordDrop(reading);
            drop->acceptProposedAction();
            timer_->start();
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}
