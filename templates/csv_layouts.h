// The records of the template library's CSV stylesheets, field by field, as the generator
// (gen/generate.py) writes them from the same table as the stylesheets (xsl/reports.py). The
// analyser's native CSV writer reads them to write a stylesheet's output without running it; each
// layout carries the rows-apart digest of its stylesheet, so the writer serves a stylesheet file
// only when it is exactly the generated one. No libxml2 here: plain data.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace lv2res {

// What a field writes; the named ones are the CSV named templates of the same name
// (xsl/named-csv.xsl), the others the in-place fields N, S, P, B, L/R/E of xsl/reports.py.
enum class CsvFieldKind : std::uint8_t {
    kLiteral,           // arg, as it stands
    kNumber,            // arg's text when it is a number, else 0
    kText,              // arg's text quoted (CsvText)
    kPercent,           // arg's share of Totals/<total> (Pct)
    kBytes,             // arg as a quoted size (QuotedBytes)
    kSecondsToHhmmss,
    kQuotedDayName,
    kHourOfDay,
    kContentType,
    kQuotedErrorCode,
    kAvgVisitSeconds,
    kAvgVisitDisplay,
};

// arg is a path from the row: steps "name" (child element), "@name" (attribute), "." and ".."
// separated by "/"; its text is the first node's it selects, in document order.
struct CsvField {
    CsvFieldKind kind = CsvFieldKind::kLiteral;
    std::string_view arg;
    std::string_view total;  // kPercent: the Totals element it divides by
};

// The rows a level writes a record for: an absolute path for the outer level, a path from the
// outer row for the inner one; within_rows_count keeps only rows whose Index is below
// $RowsCount + 1.
struct CsvLevel {
    std::string_view select;
    bool within_rows_count = false;
    std::span<const CsvField> fields;
};

struct CsvLayout {
    std::string_view report_id;
    std::uint64_t digest = 0;  // the stylesheet's rows-apart digest
    std::string_view header;   // without its CR LF
    CsvLevel outer;
    CsvLevel inner;  // no select: no inner records
};

// Every CSV stylesheet's layout (generated, csv_layouts.cpp).
[[nodiscard]] std::span<const CsvLayout> csv_layouts();
// The layout of the stylesheet with that rows-apart digest, or nullptr.
[[nodiscard]] const CsvLayout* find_csv_layout(std::uint64_t digest);

}  // namespace lv2res
