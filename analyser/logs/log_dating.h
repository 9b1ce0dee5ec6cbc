// LogDating: the span of one log file's dated lines, as the log sets and the archive entries keep
// it (FirstDateTime_t, LastDateTime_t) to list the files and to choose a run's logs.
#pragma once

#include <cstdint>
#include <string>

#include "analyser/common/engine_rows.h"

class IEngine;

namespace LogDating {

// The engine dates a log from its head and its tail only: the times of its first and of its last
// dated line. A log whose lines are not in time order (an H-Sphere log, a server that writes
// finished requests late) can end earlier than it begins; such a span meets no window that holds
// only one of its ends, and a log whose last line is earliest meets none of its own days. Its
// span runs from the earlier of the two times to the later. A range with a time not found (0) is
// left as it is.
[[nodiscard]] LogFileDateRange Ordered(LogFileDateRange range);

// The engine's dating of the file at path (size bytes; zone the name handed to the engine), its
// span ordered. result is 0 when the file could not be opened. The engine is the scan's (a run's
// re-scan hands its own).
[[nodiscard]] LogFileDateRange DateFile(IEngine& engine, const std::string& path,
                                        std::int64_t size, const std::string& zone);

}  // namespace LogDating
