/*
 * Builds the two-level filter list and converts between its rows and two kinds of number. A
 * position counts filters, a flat index counts grid rows with the headings. For the filters
 * include A, include B, exclude C the positions are 1, 2, 3 and the flat indexes 1, 2, 4, with
 * headings at 0 and 3. The file also formats the dates the rows show and runs the editor on a
 * filter.
 */
#include "analyser/ui/filters/filter_grid.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "analyser/filters/cls_filters.h"
#include "analyser/ui/filters/filter_ui_support.h"
#include "analyser/ui/filters/form_filter.h"
#include "analyser/widgets/utils_widgets.h"

namespace FilterGrid {

namespace {

constexpr int kPositionRole = Qt::UserRole;

struct Broken {
    int year, month, day, hour, minute, second;
};

// Splits a time into calendar fields by counting the seconds since its own midnight: 3725 seconds
// give hour 1, minute 62 % 60 = 2 and second 5.
Broken BreakDown(const LvDate::DateTime& when) {
    const LvDate::Date date = LvDate::DateOf(when);
    const auto seconds = (when - LvDate::AtMidnight(date)).count();
    return {.year = LvDate::YearOf(date),
            .month = LvDate::MonthOf(date),
            .day = LvDate::DayOf(date),
            .hour = static_cast<int>(seconds / 3600),
            .minute = static_cast<int>(seconds / 60 % 60),
            .second = static_cast<int>(seconds % 60)};
}

}  // namespace

void Prepare(QTreeWidget* grid) {
    grid->setHeaderLabels({QObject::tr("Name"), QObject::tr("Last Used")});
    grid->setRootIsDecorated(false);
    grid->setItemsExpandable(false);
    grid->setIndentation(12);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->header()->setStretchLastSection(false);
    grid->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
}

void Fill(QTreeWidget* grid, const ClsFilters* filters, const DateText& date_text) {
    grid->clear();
    if (filters == nullptr) return;
    std::int32_t previous_action = -2;
    QTreeWidgetItem* heading = nullptr;
    int position = 0;
    for (const auto& filter : *filters) {
        // The null test opens a heading for the first filter whatever its action is, even one
        // equal to the starting value.
        if (heading == nullptr || filter->Action() != previous_action) {
            // An action other than kInclude is listed as Exclude; two different ones in a row
            // still get a heading each.
            const bool include = filter->Action() == ClsFilter::kInclude;
            heading = new QTreeWidgetItem(
                grid, {include ? QObject::tr("Include filters") : QObject::tr("Exclude filters")});
            QFont bold = heading->font(0);
            bold.setBold(true);
            heading->setFont(0, bold);
            // 0 lies below the first position, so SelectedPosition can never take a heading for a
            // filter.
            heading->setData(1, kPositionRole, 0);
            previous_action = filter->Action();
        }
        ++position;
        auto* row = new QTreeWidgetItem(
            heading, {FilterUi::Q(filter->Name()), date_text(filter->LastUsedDateTime())});
        row->setData(1, kPositionRole, position);
    }
    grid->expandAll();
}

std::optional<int> SelectedPosition(const QTreeWidget* grid) {
    const QTreeWidgetItem* item = grid->currentItem();
    // An item can stay current after its selection is cleared, so both states are asked for.
    if (item == nullptr || !item->isSelected() || item->parent() == nullptr) return std::nullopt;
    const int position = item->data(1, kPositionRole).toInt();
    if (position < 1) return std::nullopt;
    return position;
}

int SelectedFlatIndex(const QTreeWidget* grid) {
    const QTreeWidgetItem* current = grid->currentItem();
    if (current == nullptr || !current->isSelected()) return -1;
    int index = 0;
    // The iterator takes a non-const widget; the grid is only read here.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(grid)); *it != nullptr; ++it, ++index)
        if (*it == current) return index;
    return -1;
}

void SelectFlatIndex(QTreeWidget* grid, int index) {
    if (index < 0) return;
    int at = 0;
    for (QTreeWidgetItemIterator it(grid); *it != nullptr; ++it, ++at) {
        if (at != index) continue;
        grid->setCurrentItem(*it);
        (*it)->setSelected(true);
        return;
    }
}

QString GeneralDateText(const LvDate::DateTime& when) {
    const Broken b = BreakDown(when);
    const QDate date(b.year, b.month, b.day);
    const QLocale locale = QLocale::system();
    QString text = locale.toString(date, QLocale::ShortFormat);
    if (b.hour == 0 && b.minute == 0 && b.second == 0) return text;
    // The date follows the system's locale, while the time keeps a fixed 12-hour pattern.
    return text + QLatin1Char(' ') +
           locale.toString(QTime(b.hour, b.minute, b.second), QStringLiteral("h:mm:ss AP"));
}

QString LibraryDateText(const LvDate::DateTime& when) {
    const Broken b = BreakDown(when);
    // Hours 0 and 12 both show as 12, and 15 shows as 3; AM or PM is taken from the 24-hour value.
    const int hour12 = b.hour % 12 == 0 ? 12 : b.hour % 12;
    return QStringLiteral("%1-%2-%3  %4:%5:%6 %7")
        .arg(b.year, 4, 10, QLatin1Char('0'))
        .arg(b.month, 2, 10, QLatin1Char('0'))
        .arg(b.day, 2, 10, QLatin1Char('0'))
        .arg(hour12, 2, 10, QLatin1Char('0'))
        .arg(b.minute, 2, 10, QLatin1Char('0'))
        .arg(b.second, 2, 10, QLatin1Char('0'))
        .arg(b.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

int EditFilter(QWidget* owner, ClsFilter& filter, bool take_drop,
               const std::function<void(QWidget*)>& loaded) {
    FormFilter editor(owner != nullptr ? owner->window() : nullptr);
    editor.SetFilter(&filter);
    // Placed before loaded runs, so that a position set by the host is the one that stays.
    if (owner != nullptr) Utils::OffsetFormFromOwner(owner->window(), &editor);
    if (loaded) loaded(&editor);
    editor.UpdateUi(true);
    // Must come before ShowModal, because the editor looks at its pending drop when it is shown.
    editor.SetDropPending(take_drop);
    return editor.ShowModal() == ModalForm::kOk ? 1 : 2;
}

}  // namespace FilterGrid
