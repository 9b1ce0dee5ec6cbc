// A pane frame's own scroll bars: a horizontal bar on the bottom line right of the frame's tab
// strip, a vertical bar at the right edge above that line, and a size box in the corner while both
// show. They mirror the bars of a view that shows none of its own: the view's range, page and
// position are copied when they change, again as soon as the view has laid itself out (a view
// sets its page after its range: FollowView), and once more when the events of a change are done;
// unchanged values are not set again; moving a frame's bar scrolls the view.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractScrollArea;
class QColor;
class QScrollBar;
class QTimer;

namespace tarvex {

class CFrameBars : public QObject {
    Q_OBJECT

public:
    // The bars and the size box are made hidden, as children of `frame`.
    explicit CFrameBars(QWidget* frame);
    ~CFrameBars() override;

    // Mirrors the view's bars and switches its own off; `changed` runs whenever the view's range
    // or position changes (the frame syncs and lays out again). Replaces an earlier view.
    void Attach(QAbstractScrollArea* view, std::function<void()> changed);
    void Detach();
    // Runs `changed` once more after the pending events (several changes make one run).
    void SyncLater();
    // The view has laid itself out (its range and page are both set): runs `changed` now.
    void FollowView();

    // Copies the view's state to the frame's bar and shows it when it is needed (a page and more
    // to scroll than one page); `allowed` false hides it. Whether the bar shows.
    bool SyncHorz(bool allowed = true);
    bool SyncVert(bool allowed = true);
    // Forgets the copies: the next sync sets the bars again.
    void Forget();

    // The height of the bottom line and the width of the vertical bar.
    [[nodiscard]] int Extent() const;
    // Syncs both bars (`allowed` as for SyncHorz) and lays the frame out with `place`, given
    // whether each bar shows, until placing the view no longer changes which bars it needs: a
    // view that is resized sets a new page at once, which the copies then take (at most three
    // passes, so that bars that make each other needed cannot loop).
    void LayOut(bool allowed, const std::function<void(bool horz, bool vert)>& place);

    // Lays out the bottom line and the right edge of the frame: the tab strip at the left of the
    // bottom line (as wide as its tabs while the horizontal bar shows, else the frame's width),
    // the horizontal bar after it, the vertical bar above the bottom line, the size box in the
    // corner while both bars show. The frame places its other children in what is left.
    void Place(QWidget& tabs, int tabs_width, bool horz, bool vert);

    [[nodiscard]] QScrollBar& hbar() const { return *hbar_; }
    [[nodiscard]] QScrollBar& vbar() const { return *vbar_; }
    [[nodiscard]] QWidget& size_box() const { return *size_box_; }

    // A filler strip painted in a solid colour.
    static void SetGround(QWidget& widget, const QColor& colour);

private:
    struct State {
        int minimum = 0;
        int maximum = 0;
        int page = 0;
        int value = 0;
        friend bool operator==(const State&, const State&) = default;
    };
    bool Sync(QScrollBar& own, const QScrollBar* view_bar, State& last, bool allowed);

    QWidget* frame_;
    QScrollBar* hbar_;
    QScrollBar* vbar_;
    QWidget* size_box_;
    QPointer<QAbstractScrollArea> view_;
    std::function<void()> changed_;
    QTimer* later_;
    State horz_;
    State vert_;
};

}  // namespace tarvex
