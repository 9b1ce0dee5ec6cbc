// How the C interface hands out report rows: the one row iterator of every Next export, and the
// three exports of a list report generated from one row of its family's table of reports.
//
// Every report export runs through platform::c_call: an exception inside (memory running out
// while a list is built) is reported through the report hook and the export answers its failure
// value (0, or the record cleared and *more 0).
#pragma once

#include <cstdint>

#include "lv2dll.h"
#include "platform/c_call.h"

namespace lv2::reports {

// The one rule of every Next export (NextResult, and the outer and inner Next of the two-level
// reports):
//   - each call takes the next row: the cursor moves on whatever the record, so a null record
//     skips a row (the row still counts in the totals; no text is made for it);
//   - a record, when given, is cleared and then filled from the row; past the last row it stays
//     cleared;
//   - *more, when given, is 1 when a row was taken and 0 at the end or when the call failed.
// next() answers the next row (nullptr at the end) and moves the cursor; fill(record, row)
// writes the row into the record. Returns the record.
template <class Record, class Next, class Fill>
Record* take_row(Record* record, std::int32_t* more, Next&& next, Fill&& fill) {
    if (more != nullptr) *more = 0;
    if (record != nullptr) *record = Record{};
    const auto* row = next();
    if (record != nullptr && row != nullptr) fill(*record, *row);
    if (more != nullptr) *more = row != nullptr ? 1 : 0;
    return record;
}

// The same through the export boundary.
template <class Record, class Next, class Fill>
Record* next_row(const char* export_name, Record* record, std::int32_t* more, Next&& next,
                 Fill&& fill) noexcept {
    Record* answer = platform::c_call(export_name, static_cast<Record*>(nullptr),
                                      [&] { return take_row(record, more, next, fill); });
    if (answer == nullptr && record != nullptr) {
        *record = Record{};
        if (more != nullptr) *more = 0;
    }
    return record;
}

// A totals export that fills a record: the record cleared, then fill(record).
template <class Record, class Fill>
Record* totals_row(const char* export_name, Record* record, Fill&& fill) noexcept {
    if (record == nullptr) return record;
    *record = Record{};
    platform::c_call(export_name, [&] { fill(*record); });
    return record;
}

// An InitResults export: 1 when init() finds a row (or answers nonzero), 0 otherwise.
template <class Init>
std::int32_t init_rows(const char* export_name, Init&& init) noexcept {
    return platform::c_call(export_name, std::int32_t{LV2_FAILURE},
                            [&] { return static_cast<std::int32_t>(init()); });
}

}  // namespace lv2::reports

// The three exports of a list report, from one row of its family's table:
//   int32_t Stem_InitResults(void)                   init: builds the rows; 1 when there is one
//   Record* Stem_NextResult(Record*, int32_t* more)  the rows of list, by the one rule above,
//                                                    each written by fill(Record&, const Entry&)
//   Record* Stem_Totals(Record*)                     fill_totals(Record&, list.totals): the sums
//                                                    of the rows read, converted to Currency in
//                                                    place
#define LV2_LIST_REPORT_EXPORTS(Stem, Record, init, list, fill, fill_totals)               \
    LV2_API int32_t Stem##_InitResults(void) noexcept {                                    \
        return lv2::reports::init_rows(#Stem "_InitResults", [] { return init; });         \
    }                                                                                      \
    LV2_API Record* Stem##_NextResult(Record* record, int32_t* more) noexcept {            \
        return lv2::reports::next_row(                                                     \
            #Stem "_NextResult", record, more, [] { return (list).next(); }, fill);        \
    }                                                                                      \
    LV2_API Record* Stem##_Totals(Record* record) noexcept {                               \
        return lv2::reports::totals_row(#Stem "_Totals", record,                           \
                                        [](Record& r) { fill_totals(r, (list).totals); }); \
    }
