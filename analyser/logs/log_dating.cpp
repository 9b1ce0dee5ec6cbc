/*
 * Asks the engine for a log's first and last times and puts them in ascending order.
 */
#include "analyser/logs/log_dating.h"

#include <utility>

#include "analyser/common/i_engine.h"
#include "analyser/common/text_codec.h"

namespace LogDating {

LogFileDateRange Ordered(LogFileDateRange range) {
    // Zero means a time was not found; swapping would move the gap to the other end.
    if (range.first > 0 && range.last > 0 && range.last < range.first)
        std::swap(range.first, range.last);
    return range;
}

LogFileDateRange DateFile(IEngine& engine, const std::string& path, std::int64_t size,
                          const std::string& zone) {
    return Ordered(engine.GetLogFileDateRange2(TextCodec::TextToEngineBytes(path), size, zone));
}

}  // namespace LogDating
