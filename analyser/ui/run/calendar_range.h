// CalendarRange: the date picker of the New Report Set view: a month calendar on which the user
// selects one block of days. A click selects one day; Shift with a click, or dragging with the
// mouse, extends the block from the day clicked first; Shift with the arrow keys extends it from
// the keyboard. The calendar itself knows one selected day only, so the block is painted through
// its date text formats, and so are the days it is told to draw in bold (days that hold logs).
// The selection can also be empty (nothing is painted then).
#pragma once

#include <QCalendarWidget>
#include <QDate>

#include <functional>
#include <optional>

class QTableView;

class CalendarRange : public QCalendarWidget {
    Q_OBJECT

public:
    struct Range {
        QDate first;
        QDate last;
    };

    explicit CalendarRange(QWidget* parent = nullptr);

    // The block of days selected; nullopt when the selection is empty.
    [[nodiscard]] std::optional<Range> Selection() const { return range_; }
    // One day, or the days from first to last (either order). Announced by rangeChanged.
    void SelectDay(const QDate& day);
    void SelectRange(const QDate& first, const QDate& last);
    void ClearSelection();
    // Brings the first selected day into view and repaints.
    void ShowSelection();
    // Which days are drawn in bold (checked again at every repaint).
    void SetBoldDays(std::function<bool(const QDate&)> bold_days);
    // Paints the visible months again (the bold days may have changed).
    void Redraw();

    // The day drawn at a point of the calendar's table (nullopt for the day names' row and
    // outside the days).
    [[nodiscard]] std::optional<QDate> DayAt(const QPoint& view_position) const;
    [[nodiscard]] QTableView* View() const { return view_; }

signals:
    // The selected block changed (also when changed from code).
    void rangeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // current: the day the calendar itself selects (invalid: the first of the block).
    void SetRange(std::optional<Range> range, const QDate& current);
    void OnSelectionChanged();
    void Paint();

    QTableView* view_ = nullptr;
    std::optional<Range> range_;
    QDate anchor_;
    bool dragging_ = false;
    bool extend_by_key_ = false;
    bool in_code_ = false;
    std::function<bool(const QDate&)> bold_days_;
};
