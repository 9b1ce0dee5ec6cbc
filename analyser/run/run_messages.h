// The texts the run controller shows, built from their parts. Paragraphs are separated by two
// line breaks, lists have one item per line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/engine_rows.h"

namespace RunMessages {

inline constexpr std::string_view kParagraph = "\n\n";

// The site has no log folder.
[[nodiscard]] std::string NoLogFolder();
// No log data for the chosen dates.
[[nodiscard]] std::string NoLogData();

// The figures of the memory warnings, as Currency (bytes x 10000).
struct MemoryFigures {
    std::int64_t selected = 0;
    std::int64_t needed = 0;
    std::int64_t available_physical = 0;
    std::int64_t available_virtual = 0;
};
// The selected data needs more than the physical memory but fits the virtual memory.
[[nodiscard]] std::string NeedsVirtualMemory(const MemoryFigures& figures);
// The selected data needs more than the virtual memory.
[[nodiscard]] std::string NeedsMoreThanVirtualMemory(const MemoryFigures& figures);

// The run folder could not be made in the reports folder.
[[nodiscard]] std::string CommitFailed(std::string_view reports_folder);
// Archive entries that could not be extracted ("archive: entry" each).
[[nodiscard]] std::string EntriesNotExtracted(const std::vector<std::string>& entries);
// Log files that vanished or shrank after the run chose them.
[[nodiscard]] std::string LogFilesChanged(const std::vector<std::string>& files);

// A log folder or file the run could not read, and why (the system's words).
struct UnreadableLog {
    std::string path;
    std::string reason;
};
// What a run left out of the logs of its dates: log folders that could not be listed, files of
// its dates that could not be opened, and files of its log sets that could never be read, so
// that their dates are unknown and they may hold the run's days; each one named. nothing_read: no
// log could be read, so no report set was made.
struct LeftOutLogs {
    std::vector<UnreadableLog> folders;
    std::vector<UnreadableLog> files;
    std::vector<UnreadableLog> undated;
    [[nodiscard]] bool Empty() const { return folders.empty() && files.empty() && undated.empty(); }
};
[[nodiscard]] std::string LogsLeftOut(const LeftOutLogs& left_out, bool nothing_read);

// "Performing DNS lookups (n lookups pending)".
[[nodiscard]] std::string LookupsPending(int pending);
// "Waiting for DNS lookups to finish (35 seconds / 3 lookups pending)", singular for 1.
[[nodiscard]] std::string WaitingForLookups(int seconds_left, int pending);

// The engine stopped reading the logs with an error status.
[[nodiscard]] std::string EngineStatus(std::int32_t status);
// The run read lines but counted no hit from them: how many lines were passed over for each
// reason, and the logs read (the first few named). "" when a hit was counted or no data line was
// passed over (logs of directives or empty lines only, requests for ignored paths only).
[[nodiscard]] std::string NoHitsCounted(const RunLineFigures& figures,
                                        const std::vector<std::string>& logs);
// The search providers, engines, host names and query variables the engine refused.
[[nodiscard]] std::string SearchDefinitionsRefused(const std::vector<std::string>& errors);
// The reports that failed in the save or create pass, one line each.
[[nodiscard]] std::string ReportsFailed(const std::vector<std::string>& failures);

// The report set was made but could not be recorded in the report library.
[[nodiscard]] std::string LibraryNotSaved(std::string_view run_folder, std::string_view library);
[[nodiscard]] std::string FilterLibraryNotSaved(std::string_view library);

}  // namespace RunMessages
