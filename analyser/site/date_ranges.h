// DateRanges: the named date ranges a user can pick for a report set ("Today", "Prior month",
// "Q3 (fiscal)", ...) turned into a first and a last date. Calendar presets depend on today only;
// fiscal presets also on the month the web site's fiscal year begins. Weeks run Sunday to
// Saturday. "Today" is a parameter (the overloads without it use LvDate::Today()).
#pragma once

#include <string>

#include "analyser/common/lv_date.h"

class ClsWebsite;

namespace DateRanges {

inline constexpr int kFirstPreset = 1;
inline constexpr int kLastPreset = 46;
inline constexpr int kCustom = 1;
inline constexpr int kCalendarSeparator = 9;
inline constexpr int kFiscalSeparator = 28;

// Sets both dates for the presets 2-8, 10-27 and 29-46; leaves them for 1, 9, 28 and any other
// number. q1_month: the first month of the fiscal year (1 to 12; anything else counts as 1).
void GetDateRange(int id, LvDate::Date& first, LvDate::Date& last, const LvDate::Date& today,
                  int q1_month);
// The same for the open web site (nullptr: no site open, the fiscal year starts in January).
void GetDateRange(int id, LvDate::Date& first, LvDate::Date& last, const ClsWebsite* site);

// The list text of a preset; "Unknown" for any other number.
[[nodiscard]] std::string PresetText(int id);
[[nodiscard]] bool IsSeparator(int id);
// The date with years, months and days added and overflow carried (31 Jan + 1 month = 3 Mar).
[[nodiscard]] LvDate::Date AddToDate(const LvDate::Date& date, int years, int months, int days);
// The current fiscal quarter (1 to 4) for a fiscal year starting in first_month; with -1 the
// month of the open site, or January when site is nullptr.
[[nodiscard]] short CurrentFiscalQuarter(int first_month, const LvDate::Date& today,
                                         const ClsWebsite* site = nullptr);

}  // namespace DateRanges
