// The filter list shared by the current-filter list (UcFilters) and the Filter Library view
// (UcFilterLibrary): a two-column grid ("Name", "Last Used") with an "Include filters" and an
// "Exclude filters" heading in bold above the filters of each action (a heading at every change
// of action), and a row per filter whose Last Used cell carries the filter's 1-based position in
// its list. Also how both views open the filter editor.
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "analyser/common/lv_date.h"

class ClsFilter;
class ClsFilters;
class QTreeWidget;
class QWidget;

namespace FilterGrid {

using DateText = std::function<QString(const LvDate::DateTime&)>;

// Sets up the grid's columns and look.
void Prepare(QTreeWidget* grid);
// Refills the grid from the list (nothing for nullptr).
void Fill(QTreeWidget* grid, const ClsFilters* filters, const DateText& date_text);
// The position stored in the selected filter row; nullopt when no filter row is selected (none,
// or a heading).
[[nodiscard]] std::optional<int> SelectedPosition(const QTreeWidget* grid);
// The row index counted over the whole grid (headings included) of the selected row, -1 none;
// and selecting the row at such an index (nothing past the end).
[[nodiscard]] int SelectedFlatIndex(const QTreeWidget* grid);
void SelectFlatIndex(QTreeWidget* grid, int index);

// The platform's general date form: the short date and the time with seconds, the time left out
// at exactly midnight.
[[nodiscard]] QString GeneralDateText(const LvDate::DateTime& when);
// "YYYY-MM-DD  HH:MM:SS AM" (two blanks, a 12-hour clock).
[[nodiscard]] QString LibraryDateText(const LvDate::DateTime& when);

// Opens the filter editor on filter (the object itself is edited), placed over owner's window;
// tells loaded the window before showing it (the host may place it elsewhere); applies the current
// drop at once when take_drop is set, and answers 1 when the user confirmed the editor, else 2.
int EditFilter(QWidget* owner, ClsFilter& filter, bool take_drop,
               const std::function<void(QWidget*)>& loaded);

}  // namespace FilterGrid
