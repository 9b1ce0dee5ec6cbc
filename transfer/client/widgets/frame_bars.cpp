/*
 * Keeps a frame's own two scroll bars in step with the switched-off bars of an attached view. A
 * change in the view's bars runs the owner's callback at once and again from a zero-interval
 * timer; the copying itself happens when SyncHorz, SyncVert or LayOut is called. In the other
 * direction, moving a frame bar sets the view's bar directly. Without an attached view a sync
 * hides both bars.
 */
#include "transfer/client/widgets/frame_bars.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPalette>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace tarvex {

CFrameBars::CFrameBars(QWidget* frame)
    : QObject(frame),
      frame_(frame),
      hbar_(new QScrollBar(Qt::Horizontal, frame)),
      vbar_(new QScrollBar(Qt::Vertical, frame)),
      size_box_(new QWidget(frame)),
      later_(new QTimer(this)) {
    hbar_->hide();
    vbar_->hide();
    size_box_->hide();
    later_->setSingleShot(true);
    later_->setInterval(0);
    connect(later_, &QTimer::timeout, this, [this] {
        // The view may have been destroyed while the timer was pending; view_ is then null and the
        // callback is not run.
        if (changed_ && view_) changed_();
    });
}

CFrameBars::~CFrameBars() {
    Detach();
}

void CFrameBars::Attach(QAbstractScrollArea* view, std::function<void()> changed) {
    Detach();
    view_ = view;
    // The copies describe the previous view, and a match with them could let Sync leave the bars
    // as they are.
    Forget();
    if (view == nullptr) return;
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    changed_ = std::move(changed);
    const auto notify = [this] {
        if (changed_) changed_();
        SyncLater();
    };
    for (QScrollBar* bar : {view->horizontalScrollBar(), view->verticalScrollBar()}) {
        connect(bar, &QScrollBar::rangeChanged, this, notify);
        connect(bar, &QScrollBar::valueChanged, this, notify);
    }
    // The view is the context object, so the connection ends with it and the captured pointer is
    // not used afterwards; it also lets Detach remove the connection by its receiver.
    connect(hbar_, &QScrollBar::valueChanged, view,
            [view](int value) { view->horizontalScrollBar()->setValue(value); });
    connect(vbar_, &QScrollBar::valueChanged, view,
            [view](int value) { view->verticalScrollBar()->setValue(value); });
}

void CFrameBars::SyncLater() {
    if (view_ && changed_) later_->start();
}

void CFrameBars::FollowView() {
    if (changed_ && view_) changed_();
}

void CFrameBars::LayOut(bool allowed, const std::function<void(bool horz, bool vert)>& place) {
    constexpr int kMaxPasses = 3;
    bool horz = SyncHorz(allowed);
    bool vert = SyncVert(allowed);
    // If the first sync gives (false, true) and placing the view turns the answer into (true,
    // true), place runs again with (true, true); an equal answer ends the loop. After the third
    // pass it ends even if the answers still differ.
    for (int pass = 1;; ++pass) {
        place(horz, vert);
        const bool now_horz = SyncHorz(allowed);
        const bool now_vert = SyncVert(allowed);
        if ((now_horz == horz && now_vert == vert) || pass == kMaxPasses) return;
        horz = now_horz;
        vert = now_vert;
    }
}

void CFrameBars::Detach() {
    later_->stop();
    changed_ = nullptr;
    // The timer and the callback are dropped before this test, so that also happens when the view
    // is already gone; Qt has then removed its connections itself.
    if (!view_) return;
    for (QScrollBar* bar : {view_->horizontalScrollBar(), view_->verticalScrollBar()})
        disconnect(bar, nullptr, this, nullptr);
    disconnect(hbar_, nullptr, view_, nullptr);
    disconnect(vbar_, nullptr, view_, nullptr);
    view_ = nullptr;
}

bool CFrameBars::Sync(QScrollBar& own, const QScrollBar* view_bar, State& last, bool allowed) {
    if (!allowed || view_bar == nullptr) {
        own.hide();
        return false;
    }
    const State now{.minimum = view_bar->minimum(),
                    .maximum = view_bar->maximum(),
                    .page = view_bar->pageStep(),
                    .value = view_bar->value()};
    // A range of 0 to 40 with a page of 100 needs a bar; a range of 0 to 0, or a page of 0, does
    // not.
    const bool needed = now.page > 0 && now.maximum > now.minimum;
    // Visibility is compared too: a bar hidden by `allowed` false leaves `last` unchanged and has
    // to show again although no number differs. isVisibleTo disregards whether the frame itself is
    // shown.
    if (now == last && own.isVisibleTo(frame_) == needed) return needed;
    last = now;
    // Without the blocker, setRange or setValue could emit valueChanged, and the connection made
    // in Attach would send that value back to the view in the middle of the copy.
    const QSignalBlocker quiet(&own);
    own.setRange(now.minimum, now.maximum);
    own.setPageStep(now.page);
    own.setSingleStep(view_bar->singleStep());
    own.setValue(now.value);
    own.setVisible(needed);
    return needed;
}

bool CFrameBars::SyncHorz(bool allowed) {
    return Sync(*hbar_, view_ ? view_->horizontalScrollBar() : nullptr, horz_, allowed);
}

bool CFrameBars::SyncVert(bool allowed) {
    return Sync(*vbar_, view_ ? view_->verticalScrollBar() : nullptr, vert_, allowed);
}

void CFrameBars::Forget() {
    horz_ = {};
    vert_ = {};
}

int CFrameBars::Extent() const {
    return frame_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void CFrameBars::Place(QWidget& tabs, int tabs_width, bool horz, bool vert) {
    const int extent = Extent();
    const int width = frame_->width();
    const int height = frame_->height();
    // In a frame of 400 by 300 with an extent of 16, tabs 120 wide and both bars showing, line is
    // 284: the horizontal bar gets x 120 and width 264, the vertical bar x 384 and height 284, and
    // the size box the corner at (384, 284).
    const int line = height - extent;
    tabs.setGeometry(0, line, horz ? tabs_width : width, extent);
    vbar_->setGeometry(width - extent, 0, extent, line);
    hbar_->setGeometry(tabs_width, line, width - tabs_width - (vert ? extent : 0), extent);
    size_box_->setGeometry(width - extent, line, extent, extent);
    size_box_->setVisible(horz && vert);
    tabs.raise();
    hbar_->raise();
    vbar_->raise();
    tabs.update();
}

void CFrameBars::SetGround(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
    widget.update();
}

}  // namespace tarvex
