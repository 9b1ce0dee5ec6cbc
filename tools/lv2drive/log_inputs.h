// The driver's log sets: which files the engine reads as one stream, in which order. A plain
// file is one log; a compressed file stands for the logs inside it (archive_input.h). Within a
// set the logs are read oldest first, by the time of their first request, as the analyser
// orders a site's files: a rotated set (access.log.14 ... access.log.1, access.log) given in
// name order would otherwise run backwards at every file boundary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive_input.h"

namespace lv2drive {

struct LogInput {
    std::string path;  // the file as given
    std::string name;  // for messages: the path, or "path:entry" inside an archive
    std::optional<ArchiveMember> member;  // set for a log inside a compressed file
    std::int64_t size = 0;                // bytes as the engine will read them, 0 when unknown
    std::int64_t first_time = 0;          // 0 when not dated or no dated line
    std::int64_t last_time = 0;
    bool readable = true;  // false when dating could not open or decompress it
};

using LogSets = std::vector<std::vector<LogInput>>;

// The logs a given file stands for: itself, or the logs inside it. A compressed file that cannot
// be read stands for none, with a message naming it in `warnings`.
void expand_file(const std::string& path, std::vector<LogInput>& out,
                 std::vector<std::string>& warnings);

// Why a plain log cannot be read ("No such file or directory", "is a directory"); nullopt when it
// can be opened for reading. A log inside a compressed file is checked when it is decompressed.
[[nodiscard]] std::optional<std::string> open_problem(const LogInput& log);

// Dates each log (first request, and the last one when want_last is set) as the engine dates a
// file; a log that cannot be read gets a message in `warnings`.
void date_logs(std::vector<LogInput>& logs, bool want_last, std::vector<std::string>& warnings);

// Puts the set's logs oldest first by their first request; logs without a dated line (a pipe, a
// stray file that is no log) follow in their given order. A set keeps the layout it found in
// its first data line for the files after it, so a stray file must not come first. Stable, so
// logs of equal first times keep the given order.
void order_by_first_request(std::vector<LogInput>& set);

}  // namespace lv2drive
