// KT_LogMan: the program log, the diagnostic record of one run of the library.
//
// Each run writes a new file "tarvex.log.N" in the log folder (the program-folder entry 3), N one
// above the largest number there, created readable by the owner only, kept open and flushed after
// every line. A line reads "<local date and time>.<ms>   [LEVEL] \t<text>"; the file ends lines
// with LF, the line handed to log targets with CR LF. A target added late first receives the tail
// of this run's file (at most 1 MiB, from a line start) as one replay, then every live line, in
// file order. Before a line is written, secrets in it are masked (mask_secrets).
//
// Any thread may log. Lines below the level set cost one comparison and take no lock. Targets run
// under the log's lock, which is not re-entrant: a target must never write to the program log and
// must not block for long. A sink (tests, and the platform's debug channel by default) sees every
// written line's level and text without time stamp.
#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_log_level.h"
#include "core/kt_string.h"

class KT_Informer;

enum KT_LOG_TARGET_TYPE : std::uint32_t {
    KT_LOG_TARGET_STD = 0,  // an informer of the client
    KT_LOG_TARGET_NET = 1,  // a remote-control session
};

class KT_API KT_LogTarget {
public:
    virtual ~KT_LogTarget() = default;
    // Whether the other target denotes the same receiver.
    virtual bool operator==(const KT_LogTarget* other) const = 0;
    // A line, or with `replay` a block of earlier lines.
    virtual bool process(bool replay, KT_LOG_LEVEL level, const KT_String& line) = 0;
    virtual std::unique_ptr<KT_LogTarget> clone() const = 0;
    virtual KT_LOG_TARGET_TYPE type() const = 0;
    bool operator<(const KT_LogTarget*) const { return false; }
};

// Hands each line to an informer as a KT_MsgLog.
class KT_API KT_LogTargetStd : public KT_LogTarget {
public:
    explicit KT_LogTargetStd(KT_Informer& informer) : informer_(&informer) {}
    bool operator==(const KT_LogTarget* other) const override;
    bool process(bool replay, KT_LOG_LEVEL level, const KT_String& line) override;
    std::unique_ptr<KT_LogTarget> clone() const override;
    KT_LOG_TARGET_TYPE type() const override { return KT_LOG_TARGET_STD; }

private:
    KT_Informer* informer_;
};

class KT_API KT_LogMan {
public:
    // Receives each written line: its level and its text (without time stamp or line end).
    using Sink = void (*)(void* context, KT_LOG_LEVEL level, const KT_String& line);
    // At most this much of the file is replayed to a new target.
    static constexpr long kReplayBytes = 1 << 20;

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
    // Deletes the earlier log files of the folder modified more than `days` days ago (never this
    // run's file, never a name other than "tarvex.log." and digits).
    void set_log_del(unsigned days);

    // Registers a copy of the target (an equal one is replaced) and replays this run's file to
    // it; false when the copy could not be stored.
    bool add_log_target(const KT_LogTarget& target);
    bool rm_log_target(const KT_LogTarget& target);

    // This run's log file; empty until the first line was written.
    KT_String file_name();

    // Installs the sink (null: the platform's debug channel); returns the previous one.
    void set_sink(Sink sink, void* context, Sink* old_sink = nullptr, void** old_context = nullptr);

    // The text with its secrets replaced by "***": the argument of an FTP PASS or ACCT command, the
    // values of Authorization and Proxy-Authorization headers and the password of a URI.
    static KT_String mask_secrets(const KT_String& text);

private:
    void write_line(KT_LOG_LEVEL level, const KT_String& text);
    bool open_file();
    KT_String replay_text();

    // Not re-entrant (a target or sink that logs would block for ever); a mutex rather than an
    // event-based lock, so that threads writing at once hand it over without sleeping.
    std::mutex lock_;
    std::atomic<KT_LOG_LEVEL> level_{KT_LOG_CORE};
    KT_String file_name_;
    std::FILE* file_ = nullptr;
    std::vector<std::unique_ptr<KT_LogTarget>> targets_;
    Sink sink_ = nullptr;
    void* context_ = nullptr;
};
