/*
 * Turns a preset number into the first and last day of a period, in calendar or fiscal terms.
 * GetDateRange finds the preset's row in one table, works out the terms of the given day once, and
 * hands them to the row's rule, which builds the range with small helpers such as Span and Week.
 * The rules count on MakeDate carrying months outside 1 to 12 into the neighbouring year.
 */
#include "analyser/site/date_ranges.h"

#include <array>

#include "analyser/site/cls_website.h"

namespace DateRanges {
namespace {

using LvDate::Date;
using LvDate::MakeDate;

// The fiscal and calendar terms of one day, computed once per call.
struct Terms {
    Date today;
    int y;
    int m;
    // Weekday counted from Sunday as 1, which is what Week subtracts from.
    int w;
    // First month of the fiscal year, already forced into 1 to 12.
    int f;
    Date fy;  // first day of the current fiscal year
    int c;    // current fiscal quarter
    // First day of fiscal quarter q. With fy at 1 April 2024, FQ(4) adds 9 months and gives 1
    // January 2025.
    [[nodiscard]] Date FQ(int q) const { return AddToDate(fy, 0, 3 * (q - 1), 0); }
    // Integer division drops the months within the quarter: for August, (8 - 1) / 3 is 2, and 2 *
    // 3 + 1 gives July.
    [[nodiscard]] Date QS() const { return MakeDate(y, ((m - 1) / 3) * 3 + 1, 1); }
    [[nodiscard]] Date HS() const { return MakeDate(y, m > 6 ? 7 : 1, 1); }
    // First day of the current fiscal half-year.
    [[nodiscard]] Date FH() const { return c > 2 ? FQ(3) : fy; }
};

// Both ends belong to the period, so a single day has first equal to last.
struct Range {
    Date first;
    Date last;
};

Date MinusOne(const Date& d) {
    return LvDate::AddDays(d, -1);
}
Range Days(const Date& first, const Date& last) {
    return {.first = first, .last = last};
}
// The period of `months` months starting at first.
Range Span(const Date& first, int months) {
    // The end is the day before the next period starts, so month lengths and leap years need no
    // table: 1 February 2024 plus one month is 1 March, less a day 29 February. The rules pass
    // only first days of a month.
    return {.first = first, .last = MinusOne(AddToDate(first, 0, months, 0))};
}
// The week (Sunday to Saturday) `weeks_back` weeks before today's.
Range Week(const Terms& t, int weeks_back) {
    // On Wednesday 15 May 2024 w is 4. One week back means 3 + 7 = 10 days earlier, Sunday 5 May,
    // and the week ends on Saturday 11 May.
    const Date start = LvDate::AddDays(t.today, -(t.w - 1) - 7 * weeks_back);
    return {.first = start, .last = LvDate::AddDays(start, 6)};
}
Date YearsBack(const Date& d, int years) {
    // The rules use this only on quarter or year starts, so 29 February never has to be moved to a
    // year without one.
    return AddToDate(d, -years, 0, 0);
}

// One preset of the list: its number, its list text, and how it turns a day into its dates
// (nullptr for Custom and the separators, which leave the dates alone).
struct Preset {
    int id;
    const char* text;
    Range (*rule)(const Terms& t);
};

// A row's place must match its number, as the assertions below enforce. "Current" periods run to
// their natural end, so the last day may lie after today, while "Prior 7 days" stops at yesterday:
// on 15 May it gives 8 to 14 May. "Prior month" in January asks MakeDate for month 0, meaning
// December of the year before.
constexpr std::array<Preset, 46> kPresets = {{
    {.id = 1, .text = "Custom", .rule = nullptr},
    {.id = 2, .text = "Today", .rule = [](const Terms& t) { return Days(t.today, t.today); }},
    {.id = 3,
     .text = "Yesterday",
     .rule = [](const Terms& t) { return Days(MinusOne(t.today), MinusOne(t.today)); }},
    {.id = 4, .text = "Current week", .rule = [](const Terms& t) { return Week(t, 0); }},
    {.id = 5, .text = "Prior week", .rule = [](const Terms& t) { return Week(t, 1); }},
    {.id = 6,
     .text = "Prior 7 days",
     .rule = [](const Terms& t) { return Days(LvDate::AddDays(t.today, -7), MinusOne(t.today)); }},
    {.id = 7,
     .text = "Current month",
     .rule = [](const Terms& t) { return Span(MakeDate(t.y, t.m, 1), 1); }},
    {.id = 8,
     .text = "Prior month",
     .rule = [](const Terms& t) { return Span(MakeDate(t.y, t.m - 1, 1), 1); }},
    {.id = 9, .text = "----- Calendar year dates -----", .rule = nullptr},
    {.id = 10, .text = "Current quarter", .rule = [](const Terms& t) { return Span(t.QS(), 3); }},
    {.id = 11, .text = "Current half-year", .rule = [](const Terms& t) { return Span(t.HS(), 6); }},
    {.id = 12,
     .text = "Q1 (January to March)",
     .rule = [](const Terms& t) { return Span(MakeDate(t.y, 1, 1), 3); }},
    {.id = 13,
     .text = "Q2 (April to June)",
     .rule = [](const Terms& t) { return Span(MakeDate(t.y, 4, 1), 3); }},
    {.id = 14,
     .text = "Q3 (July to September)",
     .rule = [](const Terms& t) { return Span(MakeDate(t.y, 7, 1), 3); }},
    {.id = 15,
     .text = "Q4 (October to December)",
     .rule = [](const Terms& t) { return Span(MakeDate(t.y, 10, 1), 3); }},
    {.id = 16,
     .text = "H1 (January to June)",
     .rule = [](const Terms& t) { return Span(MakeDate(t.y, 1, 1), 6); }},
    {.id = 17,
     .text = "H2 (July to December)",
     .rule = [](const Terms& t) { return Span(MakeDate(t.y, 7, 1), 6); }},
    {.id = 18,
     .text = "Current year",
     .rule = [](const Terms& t) { return Span(MakeDate(t.y, 1, 1), 12); }},
    {.id = 19,
     .text = "Prior quarter",
     .rule = [](const Terms& t) { return Span(AddToDate(t.QS(), 0, -3, 0), 3); }},
    {.id = 20,
     .text = "Prior half-year",
     .rule = [](const Terms& t) { return Span(AddToDate(t.HS(), 0, -6, 0), 6); }},
    {.id = 21,
     .text = "Q1 prior (January to March)",
     .rule = [](const Terms& t) { return Span(MakeDate(t.y - 1, 1, 1), 3); }},
    {.id = 22,
     .text = "Q2 prior (April to June)",
     .rule = [](const Terms& t) { return Span(MakeDate(t.y - 1, 4, 1), 3); }},
    {.id = 23,
     .text = "Q3 prior (July to September)",
     .rule = [](const Terms& t) { return Span(MakeDate(t.y - 1, 7, 1), 3); }},
    {.id = 24,
     .text = "Q4 prior (October to December)",
     .rule = [](const Terms& t) { return Span(MakeDate(t.y - 1, 10, 1), 3); }},
    {.id = 25,
     .text = "H1 prior (January to June)",
     .rule = [](const Terms& t) { return Span(MakeDate(t.y - 1, 1, 1), 6); }},
    {.id = 26,
     .text = "H2 prior (July to December)",
     .rule = [](const Terms& t) { return Span(MakeDate(t.y - 1, 7, 1), 6); }},
    {.id = 27,
     .text = "Prior year",
     .rule = [](const Terms& t) { return Span(MakeDate(t.y - 1, 1, 1), 12); }},
    {.id = 28, .text = "----- Fiscal year dates -----", .rule = nullptr},
    {.id = 29,
     .text = "Current quarter (fiscal)",
     .rule = [](const Terms& t) { return Span(t.FQ(t.c), 3); }},
    {.id = 30,
     .text = "Prior quarter (fiscal)",
     .rule = [](const Terms& t) { return Span(AddToDate(t.FQ(t.c), 0, -3, 0), 3); }},
    {.id = 31,
     .text = "Current half-year (fiscal)",
     .rule = [](const Terms& t) { return Span(t.FH(), 6); }},
    {.id = 32,
     .text = "Prior half-year (fiscal)",
     .rule = [](const Terms& t) { return Span(AddToDate(t.FH(), 0, -6, 0), 6); }},
    {.id = 33, .text = "Q1 (fiscal)", .rule = [](const Terms& t) { return Span(t.fy, 3); }},
    {.id = 34, .text = "Q2 (fiscal)", .rule = [](const Terms& t) { return Span(t.FQ(2), 3); }},
    {.id = 35, .text = "Q3 (fiscal)", .rule = [](const Terms& t) { return Span(t.FQ(3), 3); }},
    {.id = 36, .text = "Q4 (fiscal)", .rule = [](const Terms& t) { return Span(t.FQ(4), 3); }},
    {.id = 37,
     .text = "Q1 prior (fiscal)",
     .rule = [](const Terms& t) { return Span(YearsBack(t.fy, 1), 3); }},
    {.id = 38,
     .text = "Q2 prior (fiscal)",
     .rule = [](const Terms& t) { return Span(YearsBack(t.FQ(2), 1), 3); }},
    {.id = 39,
     .text = "Q3 prior (fiscal)",
     .rule = [](const Terms& t) { return Span(YearsBack(t.FQ(3), 1), 3); }},
    {.id = 40,
     .text = "Q4 prior (fiscal)",
     .rule = [](const Terms& t) { return Span(YearsBack(t.FQ(4), 1), 3); }},
    {.id = 41, .text = "H1 (fiscal)", .rule = [](const Terms& t) { return Span(t.fy, 6); }},
    {.id = 42, .text = "H2 (fiscal)", .rule = [](const Terms& t) { return Span(t.FQ(3), 6); }},
    {.id = 43,
     .text = "H1 prior (fiscal)",
     .rule = [](const Terms& t) { return Span(YearsBack(t.fy, 1), 6); }},
    {.id = 44,
     .text = "H2 prior (fiscal)",
     .rule = [](const Terms& t) { return Span(YearsBack(t.FQ(3), 1), 6); }},
    {.id = 45,
     .text = "Current year (fiscal)",
     .rule = [](const Terms& t) { return Span(t.fy, 12); }},
    {.id = 46,
     .text = "Prior year (fiscal)",
     .rule = [](const Terms& t) { return Span(YearsBack(t.fy, 1), 12); }},
}};

// The row of a preset number; nullptr for any other number.
const Preset* FindPreset(int id) {
    // This check keeps the index below inside the table, since the assertions tie the first and
    // last numbers to its first and last rows.
    if (id < kFirstPreset || id > kLastPreset) return nullptr;
    return &kPresets[static_cast<std::size_t>(id - kFirstPreset)];
}

// The table is in number order, so a preset's row is found by its number.
constexpr bool InNumberOrder() {
    for (std::size_t i = 0; i < kPresets.size(); ++i)
        if (kPresets[i].id != kFirstPreset + static_cast<int>(i)) return false;
    // Catches a last number that was changed without adding or removing a row.
    return kPresets.back().id == kLastPreset;
}
static_assert(InNumberOrder());
// The named constants have to point at rows without a rule; otherwise choosing Custom or a
// separator would overwrite the user's dates.
static_assert(kPresets[kCustom - 1].rule == nullptr &&
              kPresets[kCalendarSeparator - 1].rule == nullptr &&
              kPresets[kFiscalSeparator - 1].rule == nullptr);

}  // namespace

Date AddToDate(const Date& date, int years, int months, int days) {
    // The parts are added separately and MakeDate does the carrying: 1 November 2024 plus 3 months
    // is month 14, which becomes 1 February 2025.
    return MakeDate(LvDate::YearOf(date) + years, LvDate::MonthOf(date) + months,
                    LvDate::DayOf(date) + days);
}

short CurrentFiscalQuarter(int first_month, const Date& today, const ClsWebsite* site) {
    int f = first_month;
    // -1 asks for the site's own first month, with January when there is no site.
    if (f == -1) f = site != nullptr ? site->Q1Month() : 1;
    if (f < 1 || f > 12) f = 1;
    const int month = LvDate::MonthOf(today);
    // Adding 12 keeps the left side of % from going negative. With a fiscal year from October,
    // February gives (2 - 10 + 12) % 12 = 4, and 4 / 3 + 1 puts it in quarter 2.
    const int offset = (month - f + 12) % 12;  // position of today's month in the fiscal year
    return static_cast<short>(offset / 3 + 1);
}

std::string PresetText(int id) {
    const Preset* preset = FindPreset(id);
    return preset != nullptr ? preset->text : "Unknown";
}

bool IsSeparator(int id) {
    // Custom is not a separator, although it has no rule either.
    return id == kCalendarSeparator || id == kFiscalSeparator;
}

void GetDateRange(int id, Date& first, Date& last, const Date& today, int q1_month) {
    const Preset* preset = FindPreset(id);
    // For an unknown number, Custom or a separator, first and last keep what the caller put in
    // them, so they should hold valid dates before the call.
    if (preset == nullptr || preset->rule == nullptr) return;
    Terms t{};
    t.today = today;
    t.y = LvDate::YearOf(today);
    t.m = LvDate::MonthOf(today);
    t.w = LvDate::WeekdayOf(today);
    // A month outside 1 to 12 counts as January, making fiscal and calendar years the same. This
    // has to be settled before fy and c, which are both derived from it.
    t.f = (q1_month >= 1 && q1_month <= 12) ? q1_month : 1;
    // Before the starting month, the fiscal year began in the previous calendar year. With f = 4,
    // a day in February 2024 gives 1 April 2023 and one in May 2024 gives 1 April 2024.
    t.fy = MakeDate(t.m < t.f ? t.y - 1 : t.y, t.f, 1);
    t.c = CurrentFiscalQuarter(t.f, today);
    // The rule works on copies held in t, and the outputs are written only afterwards, so a caller
    // may pass the same variable as today and as first or last.
    const Range range = preset->rule(t);
    first = range.first;
    last = range.last;
}

void GetDateRange(int id, Date& first, Date& last, const ClsWebsite* site) {
    // Takes today from the clock; the overload above, given a fixed day, always returns the same
    // range.
    GetDateRange(id, first, last, LvDate::Today(), site != nullptr ? site->Q1Month() : 1);
}

}  // namespace DateRanges
