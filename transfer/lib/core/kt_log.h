// KT_LogMan: the program log (interim form).
//
// This first form keeps the levels, the level test and the formatting of the full program log and
// hands each line to one sink; the numbered log files and the log targets arrive with the rest of
// the log. The default sink is the platform's debug channel (platform::report_debug), shown when
// debug output is enabled. A sink runs under the log's lock, which is not re-entrant: a sink must
// never write to the program log itself.
#pragma once

#include <atomic>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_string.h"

// A line of level L is written when the level set is at least L; CORE lines always are.
enum KT_LOG_LEVEL {
    KT_LOG_CORE = 0,
    KT_LOG_OFF = 1,
    KT_LOG_ERROR = 2,
    KT_LOG_INFO = 3,
    KT_LOG_WARN = 4,
    KT_LOG_DEBUG = 5,
};

class KT_API KT_LogMan {
public:
    // Receives each written line: its level and its text (without time stamp or line end).
    using Sink = void (*)(void* context, KT_LOG_LEVEL level, const KT_String& line);

    static KT_LogMan& singleton();

    KT_LogMan();
    virtual ~KT_LogMan();
    KT_LogMan(const KT_LogMan&) = delete;
    KT_LogMan& operator=(const KT_LogMan&) = delete;

    // Whether lines of this level are written now.
    bool log(KT_LOG_LEVEL level) const;
    void log(KT_LOG_LEVEL level, const char16_t* text);
    template <class... A>
    void log_format(KT_LOG_LEVEL level, const char16_t* format, const A&... args) {
        if (!log(level)) return;
        write_line(level, KT_String::format_impl(format, args...));
    }

    // The level word ("CORE" .. "DEBUG"), null outside 0 to 5.
    static const char16_t* log_level_str(KT_LOG_LEVEL level);
    KT_LOG_LEVEL log_level() const { return level_.load(std::memory_order_relaxed); }
    // Stores the level and, unless it moved from CORE to OFF, records the change at level CORE.
    void set_log_level(KT_LOG_LEVEL level);

    // Installs the sink (null: the default debug channel); returns the previous one.
    void set_sink(Sink sink, void* context, Sink* old_sink = nullptr, void** old_context = nullptr);

private:
    void write_line(KT_LOG_LEVEL level, const KT_String& text);

    KT_Lock lock_;
    std::atomic<KT_LOG_LEVEL> level_{KT_LOG_CORE};
    Sink sink_ = nullptr;
    void* context_ = nullptr;
};
