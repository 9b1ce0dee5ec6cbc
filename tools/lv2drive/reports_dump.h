// Every report of the engine, read once: enabling the 61 slots before the run, and after the
// last visit closed, one pass over every result family to its end (some families can be read
// only once per run), kept as JSON: per report its index, identifier, row count, totals and
// rows.
#pragma once

#include <nlohmann/json.hpp>

namespace lv2drive {

// Enables all 61 report slots; call after Lv2_InitRun and before the first line is read.
void enable_all_reports();

// Reads every report once, every list to its end (after Visitors_ExpireAll, before
// Lv2_UnInitRun). The result is an array of {"index", "id", "row_count", "totals", "rows"}
// holding at most keep_rows rows per report (0: all); row_count counts them all.
[[nodiscard]] nlohmann::json read_all_reports(std::size_t keep_rows);

// Prints per report its row count, totals and first rows as text.
void print_reports_text(const nlohmann::json& reports, std::size_t top_rows);

}  // namespace lv2drive
