/*
 * Flattens the log sets into one list of the logs that meet the run's window, which the other
 * methods query or trim. Choose fills logs_ set by set, so the logs of a set stand together; OfSet
 * depends on that grouping and RemoveEntry keeps it. ChooseAgain replaces the list and saves the
 * plain logs of the former one.
 */
#include "analyser/run/run_logs.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "analyser/logs/cls_log_sets.h"
#include "analyser/logs/zip_utils.h"

RunLogs RunLogs::Choose(const ClsLogSets& sets, std::int64_t window_start,
                        std::int64_t window_after) {
    RunLogs chosen;
    std::unordered_set<std::string> listed;
    const auto add = [&](RunLog log) {
        // insert refuses a path already listed, so the first set that holds it keeps it and Bytes
        // counts it once. An empty path is dropped.
        if (log.path.empty() || !listed.insert(log.path).second) return;
        chosen.logs_.push_back(std::move(log));
    };
    std::int32_t set_index = 0;
    for (const auto& set : sets) {
        for (const auto& file : *set) {
            if (!file->InRange_t(window_start, window_after)) continue;
            if (file->FileType() != ZipUtils::kFileArchive || file->ZipEntries() == nullptr) {
                add({.set_index = set_index,
                     .path = file->FullPath(),
                     .size = file->Size,
                     .first_time = file->FirstDateTime_t,
                     .last_time = file->LastDateTime_t,
                     .file = file.get(),
                     .entry = nullptr});
                continue;
            }
            // An archive in range can still hold entries outside the window, so each entry is
            // tested by itself.
            for (const auto& entry : *file->ZipEntries())
                if (entry->InRange_t(window_start, window_after))
                    add({.set_index = set_index,
                         .path = entry->UnzippedFullPath(),
                         .size = entry->SizeExpanded,
                         .first_time = entry->FirstDateTime_t,
                         .last_time = entry->LastDateTime_t,
                         .file = file.get(),
                         .entry = entry.get()});
        }
        // Advances for a set that gave no logs too, so the number stays the set's position.
        ++set_index;
    }
    return chosen;
}

std::int64_t RunLogs::Bytes() const {
    std::int64_t bytes = 0;
    for (const RunLog& log : logs_) bytes += log.size;
    return bytes;
}

std::span<const RunLog> RunLogs::OfSet(std::int32_t set_index) const {
    // With set numbers 0, 0, 2 in the list, set 0 gives the first two logs; for set 1 both
    // searches reach the end and the span is empty.
    const auto first = std::find_if(logs_.begin(), logs_.end(),
                                    [&](const RunLog& log) { return log.set_index == set_index; });
    const auto last = std::find_if(first, logs_.end(),
                                   [&](const RunLog& log) { return log.set_index != set_index; });
    return {first, last};
}

void RunLogs::ChooseAgain(const ClsLogSets& sets, std::int64_t window_start,
                          std::int64_t window_after) {
    // Gathered before the assignment below, which replaces logs_ and leaves started_ empty.
    std::vector<StartedLog> started;
    for (const RunLog& log : logs_)
        if (!log.IsArchiveEntry()) started.push_back({.path = log.path, .size = log.size});
    *this = Choose(sets, window_start, window_after);
    started_ = std::move(started);
}

void RunLogs::RemoveEntry(const ClsZipEntry* entry) {
    // Plain logs carry a null entry, so without this test a null argument would remove all of
    // them.
    if (entry == nullptr) return;
    std::erase_if(logs_, [&](const RunLog& log) { return log.entry == entry; });
}
