// RunLogs: the log files one run reads, chosen from the web site's log sets by one date rule: a
// plain log or an archive entry is read when the span of its dated lines meets the run's window
// (its last line not before the window's start, its first line before the window's end). An
// archive entry is read through its copy in the unzipped-log cache, never through the archive; a
// path is listed once, so no file is read twice even when two sets hold it.
//
// Before the run the logs the dates cover as the sets stand give the figures of the memory check;
// the run then chooses its logs again once the log sets have been re-scanned (ChooseAgain), and
// the extraction of the archive entries, the reverse-DNS pre-pass and the hand-over to the engine
// all read this one list. Its entries point into the log sets (the reverse-DNS pre-pass writes the
// scan stamps of the files and entries it read): the list is valid until the sets are next updated.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class ClsLocalFso;
class ClsLogSets;
class ClsZipEntry;

struct RunLog {
    std::int32_t set_index = 0;    // the log set's position from 0: the engine's set number
    std::string path;              // the plain log, or the entry's copy in the unzipped-log cache
    std::int64_t size = 0;         // bytes at the sets' last scan (expanded bytes for an entry)
    std::int64_t first_time = 0;   // engine UTC time of the first dated line (0: none)
    std::int64_t last_time = 0;    // engine UTC time of the last dated line
    ClsLocalFso* file = nullptr;   // the plain log, or the archive holding the entry
    ClsZipEntry* entry = nullptr;  // the archive entry; nullptr for a plain log

    [[nodiscard]] bool IsArchiveEntry() const { return entry != nullptr; }
};

class RunLogs {
public:
    // The logs of the sets that meet the window from window_start up to (not including)
    // window_after, engine UTC times; grouped by set in the sets' order, each set's in its own
    // order (an archive's entries in the archive's order, where the archive stands).
    [[nodiscard]] static RunLogs Choose(const ClsLogSets& sets, std::int64_t window_start,
                                        std::int64_t window_after);

    [[nodiscard]] auto begin() const { return logs_.begin(); }
    [[nodiscard]] auto end() const { return logs_.end(); }
    [[nodiscard]] bool Empty() const { return logs_.empty(); }
    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(logs_.size()); }
    // The sum of the sizes.
    [[nodiscard]] std::int64_t Bytes() const;
    // The logs of one set (empty for a set with none in the window).
    [[nodiscard]] std::span<const RunLog> OfSet(std::int32_t set_index) const;
    // Leaves the entry out of the run (its copy could not be made); nothing when it is not here.
    void RemoveEntry(const ClsZipEntry* entry);

    // A plain log of the first choice, with its size then.
    struct StartedLog {
        std::string path;
        std::int64_t size = 0;
    };
    // Chooses the logs again from the sets as they stand now (after their re-scan), in place of
    // these, which the re-scan left pointing at what may be gone; the plain logs of the first
    // choice are kept with their sizes then (StartedPlainLogs), so that the run can name those
    // that vanish or shrink before the analysis reads them.
    void ChooseAgain(const ClsLogSets& sets, std::int64_t window_start, std::int64_t window_after);
    // The plain logs of the choice before ChooseAgain, in its order (empty before it).
    [[nodiscard]] const std::vector<StartedLog>& StartedPlainLogs() const { return started_; }

private:
    std::vector<RunLog> logs_;
    std::vector<StartedLog> started_;
};
