/*
 * Turns the calendar widget into a picker for a range of days. An event filter on its inner table
 * handles left clicks and drags, while keyboard moves arrive through selectionChanged; both build
 * the range from anchor_, the day the selection started on, and the day last touched. SetRange and
 * OnSelectionChanged store the range, repaint and emit rangeChanged, whereas moving during a drag
 * only stores and repaints. Paint shows the range and the bold days as text formats of single
 * dates.
 */
#include "analyser/ui/run/calendar_range.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QTextCharFormat>

#include <algorithm>
#include <utility>

namespace {

// The days a month page can show: from a week before the first of the month to six weeks on.
constexpr int kDaysBeforePage = 7;
// Counts the 7 days before the first as well: for a page showing May, April 24 to June 11 are
// covered.
constexpr int kDaysOnPage = 49;

}  // namespace

CalendarRange::CalendarRange(QWidget* parent) : QCalendarWidget(parent) {
    setObjectName(QStringLiteral("CalMain"));
    // Week numbers would take the first column; without them every cell is a day.
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // The table is looked up by the object name Qt gives it. If it is not found, view_ stays null
    // and the mouse handling below is off; the calendar's own selection then still arrives through
    // OnSelectionChanged.
    view_ = findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (view_ != nullptr) {
        // Mouse events go to the viewport and key presses to the table itself, so the filter is
        // needed on both.
        view_->viewport()->installEventFilter(this);
        view_->installEventFilter(this);
    }
    connect(this, &QCalendarWidget::selectionChanged, this, &CalendarRange::OnSelectionChanged);
    // Formats are set only for the days around the shown page, so turning the page calls for a new
    // paint.
    connect(this, &QCalendarWidget::currentPageChanged, this, [this] { Paint(); });
}

std::optional<QDate> CalendarRange::DayAt(const QPoint& view_position) const {
    if (view_ == nullptr) return std::nullopt;
    const QModelIndex index = view_->indexAt(view_position);
    // Row 0 holds the names of the days.
    if (!index.isValid() || index.row() < 1) return std::nullopt;
    bool number = false;
    const int day = index.data(Qt::DisplayRole).toInt(&number);
    if (!number || day < 1) return std::nullopt;
    // A cell gives only the day's number, so the month follows from its row. With May shown, 28 in
    // row 1 is April 28, 3 in row 6 is June 3, and 3 in row 1 stays May 3.
    QDate month(yearShown(), monthShown(), 1);
    // The first two weeks can show the end of the month before, the last two the start of the
    // month after.
    if (index.row() <= 2 && day > 20)
        month = month.addMonths(-1);
    else if (index.row() >= 5 && day < 15)
        month = month.addMonths(1);
    const QDate date(month.year(), month.month(), day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

bool CalendarRange::eventFilter(QObject* watched, QEvent* event) {
    if (view_ != nullptr && watched == view_ && event->type() == QEvent::KeyPress)
        extend_by_key_ = (static_cast<QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier) != 0;
    if (view_ == nullptr || watched != view_->viewport())
        return QCalendarWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            const std::optional<QDate> day = DayAt(mouse->position().toPoint());
            if (!day || !isEnabled()) break;
            // Shift keeps the old anchor if there is a range to extend. With the anchor on May 10,
            // Shift and a click on May 6 give May 6 to 10; Shift and a click on May 14 then give
            // May 10 to 14.
            const bool extend = (mouse->modifiers() & Qt::ShiftModifier) != 0 && range_;
            if (!extend) anchor_ = *day;
            // The press is taken here, so the calendar does not take the focus by itself.
            view_->setFocus(Qt::MouseFocusReason);
            dragging_ = true;
            SetRange(Range{std::min(anchor_, *day), std::max(anchor_, *day)}, *day);
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!dragging_) break;
            if (const std::optional<QDate> day = DayAt(mouse->position().toPoint())) {
                // Set without SetRange on purpose: the calendar's own day stays put, so the page
                // does not turn under the pointer, and rangeChanged is not emitted for each move.
                range_ = Range{std::min(anchor_, *day), std::max(anchor_, *day)};
                Paint();
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!dragging_) break;
            auto* mouse = static_cast<QMouseEvent*>(event);
            dragging_ = false;
            const std::optional<QDate> day = DayAt(mouse->position().toPoint());
            if (day) SetRange(Range{std::min(anchor_, *day), std::max(anchor_, *day)}, *day);
            return true;
        }
        default:
            break;
    }
    return QCalendarWidget::eventFilter(watched, event);
}

void CalendarRange::OnSelectionChanged() {
    // SetRange moves the calendar's day itself and emits its own signal. Without this test,
    // selecting May 3 to 9 would move the day to May 3 and shrink the range to that one day.
    if (in_code_) return;
    // The keyboard moved the calendar's day.
    const QDate day = selectedDate();
    if (!extend_by_key_ || !range_) anchor_ = day;
    // The Shift state serves one change only, so it cannot extend a later change that no key press
    // caused.
    extend_by_key_ = false;
    range_ = Range{std::min(anchor_, day), std::max(anchor_, day)};
    Paint();
    emit rangeChanged();
}

// An empty range leaves the calendar's own day where it is but still repaints and emits
// rangeChanged.
void CalendarRange::SetRange(std::optional<Range> range, const QDate& current) {
    range_ = std::move(range);
    if (range_) {
        // The calendar's own day follows the day last touched (its page shows it).
        in_code_ = true;
        setSelectedDate(current.isValid() ? current : range_->first);
        in_code_ = false;
    }
    Paint();
    emit rangeChanged();
}

void CalendarRange::SelectDay(const QDate& day) {
    SelectRange(day, day);
}

// The two days may come in either order; an invalid one leaves the selection as it was. The empty
// date passed on makes the first day of the range the calendar's own day.
void CalendarRange::SelectRange(const QDate& first, const QDate& last) {
    if (!first.isValid() || !last.isValid()) return;
    anchor_ = std::min(first, last);
    SetRange(Range{std::min(first, last), std::max(first, last)}, {});
}

void CalendarRange::ClearSelection() {
    SetRange(std::nullopt, {});
}

// Turns the page to the first day of the range without changing the range or emitting
// rangeChanged.
void CalendarRange::ShowSelection() {
    if (range_) setCurrentPage(range_->first.year(), range_->first.month());
    Paint();
}

// The function is kept and asked about 49 days at each paint, so it should answer quickly. When
// its answers change, Redraw brings the page up to date; an empty function turns bold days off.
void CalendarRange::SetBoldDays(std::function<bool(const QDate&)> bold_days) {
    bold_days_ = std::move(bold_days);
    Paint();
}

void CalendarRange::Redraw() {
    Paint();
}

void CalendarRange::Paint() {
    // A null date clears the formats of all dates; without this, days of the previous range would
    // stay coloured.
    setDateTextFormat(QDate(), QTextCharFormat());
    const QDate page_start = QDate(yearShown(), monthShown(), 1).addDays(-kDaysBeforePage);
    QColor band = palette().color(QPalette::Highlight);
    band.setAlpha(70);
    for (int offset = 0; offset < kDaysOnPage; ++offset) {
        const QDate day = page_start.addDays(offset);
        QTextCharFormat format;
        bool changed = false;
        if (bold_days_ && bold_days_(day)) {
            format.setFontWeight(QFont::Bold);
            changed = true;
        }
        // Both ends belong to the range, so a single day has first equal to last. A day can be
        // bold and coloured at once.
        if (range_ && day >= range_->first && day <= range_->last) {
            format.setBackground(band);
            changed = true;
        }
        if (changed) setDateTextFormat(day, format);
    }
    if (view_ != nullptr) view_->viewport()->update();
}
