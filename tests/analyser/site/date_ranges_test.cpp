/*
 * Verifies how DateRanges turns a preset id into a first and a last date, both inclusive. The
 * large table supplies today's date and the first month of the fiscal year with every row, so its
 * results do not depend on the clock or on a website object. Smaller tests cover ids that have no
 * dates, the preset texts, the carrying of overflowing months and days, and the fiscal quarter
 * number. The last test takes the other route, where the start month comes from a ClsWebsite and
 * today from a fixed date that must be released again afterwards.
 */
#include "analyser/site/date_ranges.h"

#include <gtest/gtest.h>

#include "analyser/site/cls_website.h"

namespace {

// Keeps the table rows short. Month and day go to MakeDate unchecked, and months outside 1 to 12
// roll into the neighbouring year, which the overflow test relies on.
LvDate::Date D(int y, int m, int d) {
    return LvDate::MakeDate(y, m, d);
}

// One row of the table: the inputs of a preset and the range it must give. Ids 2 to 8 are days,
// weeks and months around today, 10 to 27 are calendar quarters, halves and years, and 29 to 46
// are their fiscal counterparts. Weeks run from Sunday to Saturday: for Thursday 2007-02-15, id 4
// gives 11 to 17 February and id 5 gives 4 to 10 February.
struct PresetCase {
    // The three days sit on edges. 2006-01-01 is a Sunday, so the current week starts on that very
    // day and the previous week, 25 to 31 December, equals the last seven days of id 6. 2008-02-23
    // is a Saturday, so the current week ends on it and the previous week, 10 to 16 February,
    // differs from id 6, which gives 16 to 22 February.
    LvDate::Date today;
    // First month of the fiscal year, 1 to 12. It moves only the fiscal presets: id 12 is January
    // to March of today's year for all three start months, while id 33 starts in April, January or
    // October.
    int q1;
    // Ids 1, 9 and 28 have no rows because they stand for no dates; they are covered by a test of
    // their own below.
    int id;
    // A fiscal range can begin in an earlier calendar year. On 2007-02-15 with a start in April,
    // February comes before April, so the current fiscal year (id 45) began on 2006-04-01 and the
    // prior one (id 46) on 2005-04-01.
    LvDate::Date first;
    // The last day belongs to the range. Month ends follow the calendar, so id 7 ends on 28
    // February in 2007 and on 29 February in 2008. Id 6 ends yesterday and leaves today out.
    LvDate::Date last;
};

// Every preset with dates on three days: a Thursday with the fiscal year from April (the
// documented example), New Year's Day (a Sunday, January start) and a leap-year Saturday with the
// fiscal year from October.
const PresetCase kPresetCases[] = {
    // 2007-02-15 (Thursday), fiscal year from month 4
    {.today = D(2007, 2, 15), .q1 = 4, .id = 2, .first = D(2007, 2, 15), .last = D(2007, 2, 15)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 3, .first = D(2007, 2, 14), .last = D(2007, 2, 14)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 4, .first = D(2007, 2, 11), .last = D(2007, 2, 17)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 5, .first = D(2007, 2, 4), .last = D(2007, 2, 10)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 6, .first = D(2007, 2, 8), .last = D(2007, 2, 14)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 7, .first = D(2007, 2, 1), .last = D(2007, 2, 28)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 8, .first = D(2007, 1, 1), .last = D(2007, 1, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 10, .first = D(2007, 1, 1), .last = D(2007, 3, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 11, .first = D(2007, 1, 1), .last = D(2007, 6, 30)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 12, .first = D(2007, 1, 1), .last = D(2007, 3, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 13, .first = D(2007, 4, 1), .last = D(2007, 6, 30)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 14, .first = D(2007, 7, 1), .last = D(2007, 9, 30)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 15, .first = D(2007, 10, 1), .last = D(2007, 12, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 16, .first = D(2007, 1, 1), .last = D(2007, 6, 30)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 17, .first = D(2007, 7, 1), .last = D(2007, 12, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 18, .first = D(2007, 1, 1), .last = D(2007, 12, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 19, .first = D(2006, 10, 1), .last = D(2006, 12, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 20, .first = D(2006, 7, 1), .last = D(2006, 12, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 21, .first = D(2006, 1, 1), .last = D(2006, 3, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 22, .first = D(2006, 4, 1), .last = D(2006, 6, 30)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 23, .first = D(2006, 7, 1), .last = D(2006, 9, 30)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 24, .first = D(2006, 10, 1), .last = D(2006, 12, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 25, .first = D(2006, 1, 1), .last = D(2006, 6, 30)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 26, .first = D(2006, 7, 1), .last = D(2006, 12, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 27, .first = D(2006, 1, 1), .last = D(2006, 12, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 29, .first = D(2007, 1, 1), .last = D(2007, 3, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 30, .first = D(2006, 10, 1), .last = D(2006, 12, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 31, .first = D(2006, 10, 1), .last = D(2007, 3, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 32, .first = D(2006, 4, 1), .last = D(2006, 9, 30)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 33, .first = D(2006, 4, 1), .last = D(2006, 6, 30)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 34, .first = D(2006, 7, 1), .last = D(2006, 9, 30)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 35, .first = D(2006, 10, 1), .last = D(2006, 12, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 36, .first = D(2007, 1, 1), .last = D(2007, 3, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 37, .first = D(2005, 4, 1), .last = D(2005, 6, 30)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 38, .first = D(2005, 7, 1), .last = D(2005, 9, 30)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 39, .first = D(2005, 10, 1), .last = D(2005, 12, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 40, .first = D(2006, 1, 1), .last = D(2006, 3, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 41, .first = D(2006, 4, 1), .last = D(2006, 9, 30)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 42, .first = D(2006, 10, 1), .last = D(2007, 3, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 43, .first = D(2005, 4, 1), .last = D(2005, 9, 30)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 44, .first = D(2005, 10, 1), .last = D(2006, 3, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 45, .first = D(2006, 4, 1), .last = D(2007, 3, 31)},
    {.today = D(2007, 2, 15), .q1 = 4, .id = 46, .first = D(2005, 4, 1), .last = D(2006, 3, 31)},
    // 2006-01-01 (Sunday), fiscal year from month 1
    {.today = D(2006, 1, 1), .q1 = 1, .id = 2, .first = D(2006, 1, 1), .last = D(2006, 1, 1)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 3, .first = D(2005, 12, 31), .last = D(2005, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 4, .first = D(2006, 1, 1), .last = D(2006, 1, 7)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 5, .first = D(2005, 12, 25), .last = D(2005, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 6, .first = D(2005, 12, 25), .last = D(2005, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 7, .first = D(2006, 1, 1), .last = D(2006, 1, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 8, .first = D(2005, 12, 1), .last = D(2005, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 10, .first = D(2006, 1, 1), .last = D(2006, 3, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 11, .first = D(2006, 1, 1), .last = D(2006, 6, 30)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 12, .first = D(2006, 1, 1), .last = D(2006, 3, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 13, .first = D(2006, 4, 1), .last = D(2006, 6, 30)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 14, .first = D(2006, 7, 1), .last = D(2006, 9, 30)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 15, .first = D(2006, 10, 1), .last = D(2006, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 16, .first = D(2006, 1, 1), .last = D(2006, 6, 30)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 17, .first = D(2006, 7, 1), .last = D(2006, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 18, .first = D(2006, 1, 1), .last = D(2006, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 19, .first = D(2005, 10, 1), .last = D(2005, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 20, .first = D(2005, 7, 1), .last = D(2005, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 21, .first = D(2005, 1, 1), .last = D(2005, 3, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 22, .first = D(2005, 4, 1), .last = D(2005, 6, 30)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 23, .first = D(2005, 7, 1), .last = D(2005, 9, 30)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 24, .first = D(2005, 10, 1), .last = D(2005, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 25, .first = D(2005, 1, 1), .last = D(2005, 6, 30)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 26, .first = D(2005, 7, 1), .last = D(2005, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 27, .first = D(2005, 1, 1), .last = D(2005, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 29, .first = D(2006, 1, 1), .last = D(2006, 3, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 30, .first = D(2005, 10, 1), .last = D(2005, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 31, .first = D(2006, 1, 1), .last = D(2006, 6, 30)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 32, .first = D(2005, 7, 1), .last = D(2005, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 33, .first = D(2006, 1, 1), .last = D(2006, 3, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 34, .first = D(2006, 4, 1), .last = D(2006, 6, 30)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 35, .first = D(2006, 7, 1), .last = D(2006, 9, 30)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 36, .first = D(2006, 10, 1), .last = D(2006, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 37, .first = D(2005, 1, 1), .last = D(2005, 3, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 38, .first = D(2005, 4, 1), .last = D(2005, 6, 30)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 39, .first = D(2005, 7, 1), .last = D(2005, 9, 30)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 40, .first = D(2005, 10, 1), .last = D(2005, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 41, .first = D(2006, 1, 1), .last = D(2006, 6, 30)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 42, .first = D(2006, 7, 1), .last = D(2006, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 43, .first = D(2005, 1, 1), .last = D(2005, 6, 30)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 44, .first = D(2005, 7, 1), .last = D(2005, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 45, .first = D(2006, 1, 1), .last = D(2006, 12, 31)},
    {.today = D(2006, 1, 1), .q1 = 1, .id = 46, .first = D(2005, 1, 1), .last = D(2005, 12, 31)},
    // 2008-02-23 (Saturday), fiscal year from month 10
    {.today = D(2008, 2, 23), .q1 = 10, .id = 2, .first = D(2008, 2, 23), .last = D(2008, 2, 23)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 3, .first = D(2008, 2, 22), .last = D(2008, 2, 22)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 4, .first = D(2008, 2, 17), .last = D(2008, 2, 23)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 5, .first = D(2008, 2, 10), .last = D(2008, 2, 16)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 6, .first = D(2008, 2, 16), .last = D(2008, 2, 22)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 7, .first = D(2008, 2, 1), .last = D(2008, 2, 29)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 8, .first = D(2008, 1, 1), .last = D(2008, 1, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 10, .first = D(2008, 1, 1), .last = D(2008, 3, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 11, .first = D(2008, 1, 1), .last = D(2008, 6, 30)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 12, .first = D(2008, 1, 1), .last = D(2008, 3, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 13, .first = D(2008, 4, 1), .last = D(2008, 6, 30)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 14, .first = D(2008, 7, 1), .last = D(2008, 9, 30)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 15, .first = D(2008, 10, 1), .last = D(2008, 12, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 16, .first = D(2008, 1, 1), .last = D(2008, 6, 30)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 17, .first = D(2008, 7, 1), .last = D(2008, 12, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 18, .first = D(2008, 1, 1), .last = D(2008, 12, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 19, .first = D(2007, 10, 1), .last = D(2007, 12, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 20, .first = D(2007, 7, 1), .last = D(2007, 12, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 21, .first = D(2007, 1, 1), .last = D(2007, 3, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 22, .first = D(2007, 4, 1), .last = D(2007, 6, 30)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 23, .first = D(2007, 7, 1), .last = D(2007, 9, 30)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 24, .first = D(2007, 10, 1), .last = D(2007, 12, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 25, .first = D(2007, 1, 1), .last = D(2007, 6, 30)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 26, .first = D(2007, 7, 1), .last = D(2007, 12, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 27, .first = D(2007, 1, 1), .last = D(2007, 12, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 29, .first = D(2008, 1, 1), .last = D(2008, 3, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 30, .first = D(2007, 10, 1), .last = D(2007, 12, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 31, .first = D(2007, 10, 1), .last = D(2008, 3, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 32, .first = D(2007, 4, 1), .last = D(2007, 9, 30)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 33, .first = D(2007, 10, 1), .last = D(2007, 12, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 34, .first = D(2008, 1, 1), .last = D(2008, 3, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 35, .first = D(2008, 4, 1), .last = D(2008, 6, 30)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 36, .first = D(2008, 7, 1), .last = D(2008, 9, 30)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 37, .first = D(2006, 10, 1), .last = D(2006, 12, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 38, .first = D(2007, 1, 1), .last = D(2007, 3, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 39, .first = D(2007, 4, 1), .last = D(2007, 6, 30)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 40, .first = D(2007, 7, 1), .last = D(2007, 9, 30)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 41, .first = D(2007, 10, 1), .last = D(2008, 3, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 42, .first = D(2008, 4, 1), .last = D(2008, 9, 30)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 43, .first = D(2006, 10, 1), .last = D(2007, 3, 31)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 44, .first = D(2007, 4, 1), .last = D(2007, 9, 30)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 45, .first = D(2007, 10, 1), .last = D(2008, 9, 30)},
    {.today = D(2008, 2, 23), .q1 = 10, .id = 46, .first = D(2006, 10, 1), .last = D(2007, 9, 30)},
};

TEST(DateRanges, EveryPresetOnFixedDays) {
    for (const PresetCase& c : kPresetCases) {
        // GetDateRange changes the two dates in place. These start values occur in no row, so a
        // preset that left them alone would fail instead of passing by chance.
        LvDate::Date first = D(1990, 1, 1);
        LvDate::Date last = D(1990, 1, 2);
        DateRanges::GetDateRange(c.id, first, last, c.today, c.q1);
        // The same id appears once for each of the three days, so the message needs both the id
        // and the day to point at one row.
        EXPECT_EQ(first, c.first) << "id " << c.id << " on " << LvDate::FormatIsoDate(c.today);
        EXPECT_EQ(last, c.last) << "id " << c.id << " on " << LvDate::FormatIsoDate(c.today);
    }
}

TEST(DateRanges, CustomSeparatorsAndUnknownIdsLeaveTheDates) {
    // Id 1 is the custom range, 9 and 28 are the separator headings, and 0, 47 and -3 lie outside
    // the valid ids 1 to 46. For all of them the function keeps what the caller passed in, so a
    // caller must have set both dates before the call.
    for (int id : {1, 9, 28, 0, 47, -3}) {
        // Declared inside the loop so that every id starts from the same dates and a change made
        // by one cannot hide behind another.
        LvDate::Date first = D(2001, 2, 3);
        LvDate::Date last = D(2001, 3, 4);
        DateRanges::GetDateRange(id, first, last, D(2007, 2, 15), 4);
        EXPECT_EQ(first, D(2001, 2, 3)) << id;
        EXPECT_EQ(last, D(2001, 3, 4)) << id;
    }
}

TEST(DateRanges, TextsAndSeparators) {
    EXPECT_EQ(DateRanges::PresetText(1), "Custom");
    EXPECT_EQ(DateRanges::PresetText(9), "----- Calendar year dates -----");
    // The fiscal quarters of the current year are ids 33 to 36, which makes 35 the third. The text
    // stays the same whatever month the fiscal year starts in.
    EXPECT_EQ(DateRanges::PresetText(35), "Q3 (fiscal)");
    EXPECT_EQ(DateRanges::PresetText(46), "Prior year (fiscal)");
    // 0 and 47 are the nearest ids outside the list and get a fixed text instead of failing.
    EXPECT_EQ(DateRanges::PresetText(0), "Unknown");
    EXPECT_EQ(DateRanges::PresetText(47), "Unknown");
    EXPECT_TRUE(DateRanges::IsSeparator(9));
    // Only the two headings count as separators; 10, the first real preset after heading 9, does
    // not.
    EXPECT_TRUE(DateRanges::IsSeparator(28));
    EXPECT_FALSE(DateRanges::IsSeparator(10));
}

TEST(DateRanges, AddToDateCarriesOverflow) {
    // One month after 31 January is 31 February. February 2007 has 28 days, so the 3 days left
    // over carry into March and give 3 March. The day is not cut back to the end of the month.
    EXPECT_EQ(DateRanges::AddToDate(D(2007, 1, 31), 0, 1, 0), D(2007, 3, 3));
    // In a leap year February has 29 days, so only 2 days carry over and the result is 2 March.
    EXPECT_EQ(DateRanges::AddToDate(D(2008, 1, 31), 0, 1, 0), D(2008, 3, 2));
    // Month 1 minus 1 is month 0, which counts as December of the year before.
    EXPECT_EQ(DateRanges::AddToDate(D(2007, 1, 1), 0, -1, 0), D(2006, 12, 1));
    // Stepping back one day from the first of a month gives the last day of the month before,
    // whatever its length. Adding months to a 31st would not, as the first two checks show.
    EXPECT_EQ(DateRanges::AddToDate(D(2007, 3, 1), 0, 0, -1), D(2007, 2, 28));
    // MakeDate carries in the same way without AddToDate: month 13 is January of the next year and
    // month 0 is December of the previous one.
    EXPECT_EQ(D(2007, 13, 1), D(2008, 1, 1));
    EXPECT_EQ(D(2007, 0, 1), D(2006, 12, 1));
}

TEST(DateRanges, CurrentFiscalQuarter) {
    // February lies 10 months after the April start; 10 / 3 is 3 whole quarters, so this is
    // quarter 4. April itself is 0 months in and gives quarter 1.
    EXPECT_EQ(DateRanges::CurrentFiscalQuarter(4, D(2007, 2, 15)), 4);
    EXPECT_EQ(DateRanges::CurrentFiscalQuarter(4, D(2007, 4, 10)), 1);
    // With a January start, August is 7 months in: 2 whole quarters have passed, so it falls in
    // the third.
    EXPECT_EQ(DateRanges::CurrentFiscalQuarter(1, D(2007, 8, 1)), 3);
    EXPECT_EQ(DateRanges::CurrentFiscalQuarter(-1, D(2007, 8, 1)), 3);  // no site: January
    ClsWebsite site;
    // A start month of -1 means that the site decides. Its fiscal year begins in July, August is 1
    // month in, and the answer is quarter 1 where the call without a site gave 3.
    site.SetQ1Month(7);
    EXPECT_EQ(DateRanges::CurrentFiscalQuarter(-1, D(2007, 8, 1), &site), 1);
}

TEST(DateRanges, TodayCanBeFixedForTheSiteOverload) {
    // This overload has no parameter for today, so the date is fixed from outside. The setting
    // outlives the call and holds for everything below until it is cleared.
    LvDate::SetTodayForTesting(D(2007, 2, 15));
    ClsWebsite site;
    site.SetQ1Month(4);
    LvDate::Date first{};
    LvDate::Date last{};
    // Same case as the April row for id 45 in the table, but with the start month taken from the
    // site, so both ways in must agree.
    DateRanges::GetDateRange(45, first, last, &site);
    EXPECT_EQ(first, D(2006, 4, 1));
    EXPECT_EQ(last, D(2007, 3, 31));
    // Without a site the fiscal year starts in January, so the same preset now begins on
    // 2007-01-01.
    DateRanges::GetDateRange(45, first, last, nullptr);
    EXPECT_EQ(first, D(2007, 1, 1));
    // Called without a date, Q1Date also uses the fixed today, so this check has to come before
    // the reset.
    EXPECT_EQ(site.Q1Date(), D(2006, 4, 1));
    // Gives the real date back; otherwise later tests in the same process would still see February
    // 2007. The checks above are EXPECT and not ASSERT, so a failed one does not leave the test
    // before this line.
    LvDate::SetTodayForTesting(std::nullopt);
}

}  // namespace
