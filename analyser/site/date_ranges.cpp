#include "analyser/site/date_ranges.h"

#include <array>

#include "analyser/site/cls_website.h"

namespace DateRanges {
namespace {

using LvDate::Date;
using LvDate::MakeDate;

constexpr std::array<const char*, 46> kPresetTexts = {"Custom",
                                                      "Today",
                                                      "Yesterday",
                                                      "Current week",
                                                      "Prior week",
                                                      "Prior 7 days",
                                                      "Current month",
                                                      "Prior month",
                                                      "----- Calendar year dates -----",
                                                      "Current quarter",
                                                      "Current half-year",
                                                      "Q1 (January to March)",
                                                      "Q2 (April to June)",
                                                      "Q3 (July to September)",
                                                      "Q4 (October to December)",
                                                      "H1 (January to June)",
                                                      "H2 (July to December)",
                                                      "Current year",
                                                      "Prior quarter",
                                                      "Prior half-year",
                                                      "Q1 prior (January to March)",
                                                      "Q2 prior (April to June)",
                                                      "Q3 prior (July to September)",
                                                      "Q4 prior (October to December)",
                                                      "H1 prior (January to June)",
                                                      "H2 prior (July to December)",
                                                      "Prior year",
                                                      "----- Fiscal year dates -----",
                                                      "Current quarter (fiscal)",
                                                      "Prior quarter (fiscal)",
                                                      "Current half-year (fiscal)",
                                                      "Prior half-year (fiscal)",
                                                      "Q1 (fiscal)",
                                                      "Q2 (fiscal)",
                                                      "Q3 (fiscal)",
                                                      "Q4 (fiscal)",
                                                      "Q1 prior (fiscal)",
                                                      "Q2 prior (fiscal)",
                                                      "Q3 prior (fiscal)",
                                                      "Q4 prior (fiscal)",
                                                      "H1 (fiscal)",
                                                      "H2 (fiscal)",
                                                      "H1 prior (fiscal)",
                                                      "H2 prior (fiscal)",
                                                      "Current year (fiscal)",
                                                      "Prior year (fiscal)"};

// The fiscal and calendar terms of one day, computed once per call.
struct Terms {
    Date today;
    int y;
    int m;
    int w;
    int f;
    Date fy;  // first day of the current fiscal year
    int c;    // current fiscal quarter
    [[nodiscard]] Date FQ(int q) const { return AddToDate(fy, 0, 3 * (q - 1), 0); }
    [[nodiscard]] Date QS() const { return MakeDate(y, ((m - 1) / 3) * 3 + 1, 1); }
    [[nodiscard]] Date HS() const { return MakeDate(y, m > 6 ? 7 : 1, 1); }
};

Date MinusOne(const Date& d) {
    return LvDate::AddDays(d, -1);
}
// The period of `months` months starting at first.
void Span(Date first, int months, Date& out_first, Date& out_last) {
    out_first = first;
    out_last = MinusOne(AddToDate(first, 0, months, 0));
}
void Days(Date first, Date last, Date& out_first, Date& out_last) {
    out_first = first;
    out_last = last;
}

}  // namespace

Date AddToDate(const Date& date, int years, int months, int days) {
    return MakeDate(LvDate::YearOf(date) + years, LvDate::MonthOf(date) + months,
                    LvDate::DayOf(date) + days);
}

short CurrentFiscalQuarter(int first_month, const Date& today, const ClsWebsite* site) {
    int f = first_month;
    if (f == -1) f = site != nullptr ? site->Q1Month() : 1;
    if (f < 1 || f > 12) f = 1;
    const int month = LvDate::MonthOf(today);
    const int offset = (month - f + 12) % 12;  // position of today's month in the fiscal year
    return static_cast<short>(offset / 3 + 1);
}

std::string PresetText(int id) {
    if (id < kFirstPreset || id > kLastPreset) return "Unknown";
    return kPresetTexts[static_cast<std::size_t>(id - 1)];
}

bool IsSeparator(int id) {
    return id == kCalendarSeparator || id == kFiscalSeparator;
}

void GetDateRange(int id, Date& first, Date& last, const Date& today, int q1_month) {
    Terms t{};
    t.today = today;
    t.y = LvDate::YearOf(today);
    t.m = LvDate::MonthOf(today);
    t.w = LvDate::WeekdayOf(today);
    t.f = (q1_month >= 1 && q1_month <= 12) ? q1_month : 1;
    t.fy = MakeDate(t.m < t.f ? t.y - 1 : t.y, t.f, 1);
    t.c = CurrentFiscalQuarter(t.f, today);
    const int y = t.y;
    const Date half_fiscal = t.c > 2 ? t.FQ(3) : t.fy;
    switch (id) {
        case 2:
            return Days(today, today, first, last);
        case 3:
            return Days(MinusOne(today), MinusOne(today), first, last);
        case 4: {
            const Date start = LvDate::AddDays(today, -(t.w - 1));
            return Days(start, LvDate::AddDays(start, 6), first, last);
        }
        case 5: {
            const Date start = LvDate::AddDays(today, -(t.w - 1) - 7);
            return Days(start, LvDate::AddDays(start, 6), first, last);
        }
        case 6:
            return Days(LvDate::AddDays(today, -7), MinusOne(today), first, last);
        case 7:
            return Span(MakeDate(y, t.m, 1), 1, first, last);
        case 8:
            return Span(MakeDate(y, t.m - 1, 1), 1, first, last);
        case 10:
            return Span(t.QS(), 3, first, last);
        case 11:
            return Span(t.HS(), 6, first, last);
        case 12:
            return Span(MakeDate(y, 1, 1), 3, first, last);
        case 13:
            return Span(MakeDate(y, 4, 1), 3, first, last);
        case 14:
            return Span(MakeDate(y, 7, 1), 3, first, last);
        case 15:
            return Span(MakeDate(y, 10, 1), 3, first, last);
        case 16:
            return Span(MakeDate(y, 1, 1), 6, first, last);
        case 17:
            return Span(MakeDate(y, 7, 1), 6, first, last);
        case 18:
            return Span(MakeDate(y, 1, 1), 12, first, last);
        case 19:
            return Span(AddToDate(t.QS(), 0, -3, 0), 3, first, last);
        case 20:
            return Span(AddToDate(t.HS(), 0, -6, 0), 6, first, last);
        case 21:
            return Span(MakeDate(y - 1, 1, 1), 3, first, last);
        case 22:
            return Span(MakeDate(y - 1, 4, 1), 3, first, last);
        case 23:
            return Span(MakeDate(y - 1, 7, 1), 3, first, last);
        case 24:
            return Span(MakeDate(y - 1, 10, 1), 3, first, last);
        case 25:
            return Span(MakeDate(y - 1, 1, 1), 6, first, last);
        case 26:
            return Span(MakeDate(y - 1, 7, 1), 6, first, last);
        case 27:
            return Span(MakeDate(y - 1, 1, 1), 12, first, last);
        case 29:
            return Span(t.FQ(t.c), 3, first, last);
        case 30:
            return Span(AddToDate(t.FQ(t.c), 0, -3, 0), 3, first, last);
        case 31:
            return Span(half_fiscal, 6, first, last);
        case 32:
            return Span(AddToDate(half_fiscal, 0, -6, 0), 6, first, last);
        case 33:
            return Span(t.fy, 3, first, last);
        case 34:
            return Span(t.FQ(2), 3, first, last);
        case 35:
            return Span(t.FQ(3), 3, first, last);
        case 36:
            return Span(t.FQ(4), 3, first, last);
        case 37:
            return Span(AddToDate(t.fy, -1, 0, 0), 3, first, last);
        case 38:
            return Span(AddToDate(t.FQ(2), -1, 0, 0), 3, first, last);
        case 39:
            return Span(AddToDate(t.FQ(3), -1, 0, 0), 3, first, last);
        case 40:
            return Span(AddToDate(t.FQ(4), -1, 0, 0), 3, first, last);
        case 41:
            return Span(t.fy, 6, first, last);
        case 42:
            return Span(t.FQ(3), 6, first, last);
        case 43:
            return Span(AddToDate(t.fy, -1, 0, 0), 6, first, last);
        case 44:
            return Span(AddToDate(t.FQ(3), -1, 0, 0), 6, first, last);
        case 45:
            return Span(t.fy, 12, first, last);
        case 46:
            return Span(AddToDate(t.fy, -1, 0, 0), 12, first, last);
        default:
            return;  // 1 Custom, the separators and unknown ids leave the dates alone
    }
}

void GetDateRange(int id, Date& first, Date& last, const ClsWebsite* site) {
    GetDateRange(id, first, last, LvDate::Today(), site != nullptr ? site->Q1Month() : 1);
}

}  // namespace DateRanges
