/*
 * Cuts the log files of several sets into lines and merges those lines by time into one stream for
 * the visit processing. Each LogSet walks through its own files and holds one pending line.
 * LogReader keeps reading the current set until its pending time passes the earliest one waiting
 * in another set, then changes sets. Every step reads and sorts one line, files it under a skip
 * reason or makes it pending, and hands on the pending line whose turn it is. With more than one
 * thread, a LinePipeline does the reading and parsing, and the sets here only replay its effects.
 */
#include "logs/log_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/report.h"

namespace lv2 {
// ---------------------------------------------------------------------------------------------
// LogSet

LogSet::LogSet() = default;

LogSet::~LogSet() {
    if (fd_ >= 0) ::close(fd_);
}

// Only an empty set changes state: a file added to a set being read just lengthens its list, and
// an exhausted set stays exhausted.
void LogSet::add_file(LogFileRecord record) {
    files_.push_back(std::move(record));
    if (state_ == LV2_SET_EMPTY) state_ = LV2_SET_ADDED;
}

void LogSet::close(std::int64_t* run_bytes) {
    // A set fed by the pipeline has no descriptor of its own; following_open_ says instead that a
    // file is open on the reading side. Both are cleared below, so a second close adds nothing.
    if (fd_ < 0 && !following_open_) return;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    following_open_ = false;
    const LogFileRecord* file = current_file();
    // A file left early counts as read to its recorded size: with size 1000 and 400 bytes read,
    // 600 are added. A file that has grown past its recorded size adds nothing.
    if (file != nullptr && file->size > file_pos_) {
        std::int64_t rest = file->size - file_pos_;
        bytes_read_ += rest;
        if (run_bytes != nullptr) *run_bytes += rest;
    }
    pos_ = end_ = 0;
    eof_ = true;
}

// False means either that no file is left or that this one could not be opened. The caller tells
// them apart by state_: after a failed open it is still LV2_SET_READING, and the next call moves
// on to the following file.
bool LogSet::open_next(RunStats* stats) {
    close(nullptr);
    if (state_ == LV2_SET_EXHAUSTED || state_ == LV2_SET_EMPTY) return false;
    ++current_;
    if (current_ >= static_cast<int>(files_.size())) {
        state_ = LV2_SET_EXHAUSTED;
        release_buffers(stats);
        return false;
    }
    state_ = LV2_SET_READING;
    fd_ = ::open(current_file()->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        if (stats != nullptr) ++stats->files_failed;
        return false;
    }
    if (stats != nullptr) ++stats->files_opened;
    pos_ = end_ = 0;
    file_pos_ = 0;
    eof_ = false;
    return true;
}

// Closing comes first because it still needs the current file and its position to count the unread
// rest, here in the run's total too. Files after the current one are not counted.
void LogSet::finish(RunStats* stats, std::int64_t* run_bytes) {
    close(run_bytes);
    state_ = LV2_SET_EXHAUSTED;
    release_buffers(stats);
}

void LogSet::size_buffer(RunStats* stats) {
    // The first refill of a set gets the small buffer, the second moves to kReadBuffer, and later
    // ones keep it. Replacing the buffer loses its contents, so this may run only once everything
    // in it has been consumed.
    const std::size_t wanted = buffer_size_ == 0 ? kFirstReadBuffer : kReadBuffer;
    if (wanted == buffer_size_) return;
    // Left uninitialised: read() fills it and nothing past what it read is ever looked at.
    buffer_ = std::make_unique_for_overwrite<char[]>(wanted);
    if (stats != nullptr) {
        stats->read_buffer_bytes += static_cast<std::int64_t>(wanted - buffer_size_);
        stats->read_buffer_bytes_peak =
            std::max(stats->read_buffer_bytes_peak, stats->read_buffer_bytes);
    }
    buffer_size_ = wanted;
}

void LogSet::release_buffers(RunStats* stats) {
    // In a set that follows the pipeline buffer_size_ is only a mirrored figure, yet it is
    // subtracted the same way. Once released it is 0, so releasing again changes no figure.
    if (stats != nullptr) stats->read_buffer_bytes -= static_cast<std::int64_t>(buffer_size_);
    buffer_.reset();
    buffer_size_ = 0;
    pos_ = end_ = 0;
    // Swapping with a fresh string gives the memory back, where clear() would keep the capacity.
    std::string().swap(line_);
    line_data_ = nullptr;
    line_size_ = 0;
    line_too_long_ = false;
    parsed.clear();
    read_ahead = nullptr;
    scratch = LineScratch{};
}

// Overwrites the buffer, so a caller must first have copied whatever it still needs from it. After
// end of file or an error eof_ stays set, and further calls fail without reading until another
// file is opened.
bool LogSet::refill(RunStats* stats, std::int64_t* run_bytes) {
    if (fd_ < 0 || eof_) return false;
    size_buffer(stats);
    for (;;) {
        ssize_t n = ::read(fd_, buffer_.get(), buffer_size_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The file went away or broke under us: what was read stands, the rest is lost.
            if (stats != nullptr) ++stats->read_errors;
            eof_ = true;
            return false;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        pos_ = 0;
        end_ = static_cast<std::size_t>(n);
        file_pos_ += n;
        bytes_read_ += n;
        if (run_bytes != nullptr) *run_bytes += n;
        return true;
    }
}

// Either '\r' or '\n' ends a line, and the line end is left unread for the next call to skip.
// Blank lines are therefore neither returned nor counted. The text stays valid only until the next
// read, as it may lie in the read buffer itself.
bool LogSet::read_line(RunStats* stats, std::int64_t* run_bytes) {
    line_.clear();
    line_too_long_ = false;
    for (;;) {
        if (pos_ >= end_) {
            if (refill(stats, run_bytes)) continue;
            // A file that fails to open is passed over by going round again; only a set without
            // files or at its end returns false.
            if (!open_next(stats)) {
                if (state_ == LV2_SET_EXHAUSTED || state_ == LV2_SET_EMPTY) return false;
            }
            continue;
        }
        const char* buf = buffer_.get();
        while (pos_ < end_ && (buf[pos_] == '\r' || buf[pos_] == '\n')) ++pos_;
        if (pos_ < end_) break;
    }
    {
        // Fast path: the whole line lies in the buffer; it is used where it is.
        char* p = buffer_.get() + pos_;
        std::size_t n = end_ - pos_;
        const void* nl = std::memchr(p, '\n', n);
        std::size_t len = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - p) : n;
        // The search for '\r' stops at the '\n' already found, so the earlier of the two wins:
        // "ab\r\n" gives length 2.
        const void* cr = std::memchr(p, '\r', len);
        if (cr) len = static_cast<std::size_t>(static_cast<const char*>(cr) - p);
        // Without a line end in sight the line may go on in the next buffer, and an overlong one
        // has to be cut, so both take the copying path below.
        if ((nl != nullptr || cr != nullptr) && len <= kMaxLineLength) {
            pos_ += len;
            line_data_ = p;
            line_size_ = len;
            if (stats != nullptr) ++stats->lines_read;
            return true;
        }
    }
    bool truncated = false;
    for (;;) {
        const char* p = buffer_.get() + pos_;
        std::size_t n = end_ - pos_;
        const void* nl = std::memchr(p, '\n', n);
        std::size_t len = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - p) : n;
        const void* cr = std::memchr(p, '\r', len);
        if (cr) len = static_cast<std::size_t>(static_cast<const char*>(cr) - p);
        // line_ never exceeds kMaxLineLength, so this cannot wrap. With 100 bytes of room and a
        // piece of 300, 100 are kept; later pieces find no room and are consumed without being
        // stored, up to the line end.
        std::size_t room = kMaxLineLength - line_.size();
        if (len > room) {
            line_.append(p, room);
            truncated = true;
        } else {
            line_.append(p, len);
        }
        pos_ += len;
        if (pos_ < end_) break;  // stands on the line end
        // At the end of the file the unterminated last line is returned as it stands; it never
        // runs on into the next file.
        if (!refill(stats, run_bytes)) break;
    }
    line_data_ = line_.data();
    line_size_ = line_.size();
    line_too_long_ = truncated;
    if (stats != nullptr) {
        ++stats->lines_read;
        if (truncated) ++stats->lines_truncated;
    }
    return true;
}

// Replays one line's reading on the merge's copy of the set. Run figures are shared by the sets
// and so arrive as differences; the set's own position and state arrive as values and are
// assigned.
void LogSet::follow(const ReadEffects& e, RunStats* stats, std::int64_t* run_bytes) {
    if (stats != nullptr) {
        stats->lines_read += e.lines_read;
        stats->lines_truncated += e.lines_truncated;
        stats->files_opened += e.files_opened;
        stats->files_failed += e.files_failed;
        stats->read_errors += e.read_errors;
        // The peak has to be taken before the change is applied. With 100 bytes held, a rise of 50
        // and a net change of -20, the peak is 150 and 80 remain; the other order would give 130.
        stats->read_buffer_bytes_peak =
            std::max(stats->read_buffer_bytes_peak, stats->read_buffer_bytes + e.buffer_rise);
        stats->read_buffer_bytes += e.buffer_bytes;
    }
    if (run_bytes != nullptr) *run_bytes += e.run_bytes;
    buffer_size_ =
        static_cast<std::size_t>(static_cast<std::int64_t>(buffer_size_) + e.buffer_bytes);
    bytes_read_ = e.set_bytes;
    state_ = e.state;
    current_ = e.file;
    file_pos_ = e.file_pos;
    following_open_ = e.file_open;
}

// ---------------------------------------------------------------------------------------------
// LogReader

void LogReader::reset() {
    // Joins the pipeline's threads and frees its blocks. The sets' read_ahead pointers lead into
    // those blocks, so the sets must not be used after this.
    pipeline_.reset();
    started_ = false;
    sets_.clear();
    current_ = 0;
    switch_limit_ = -1;
    bytes_analyzed_ = 0;
    finished_ = false;
}

bool LogReader::set_count(int count) {
    // A count out of range leaves the present sets and any running pipeline untouched.
    if (count < 1 || count > kMaxLogSets) return false;
    pipeline_.reset();
    started_ = false;
    sets_.clear();
    for (int i = 0; i < count; ++i) sets_.push_back(std::make_unique<LogSet>());
    current_ = 0;
    // Below any pending time from 0 up, so the first step selects a set before it reads.
    switch_limit_ = -1;
    finished_ = false;
    return true;
}

bool LogReader::add_log(int index, std::string_view path, std::int64_t size,
                        std::int32_t first_time, std::int32_t last_time) {
    LogSet* s = set(index);
    if (s == nullptr || path.empty() || path.size() > kMaxPathLength) return false;
    // The path is opened as a C string, which would end at an embedded NUL and name another file.
    if (path.find('\0') != std::string_view::npos) return false;
    s->add_file({.path = std::string(path),
                 .size = size < 0 ? 0 : size,
                 .first_time = first_time,
                 .last_time = last_time});
    finished_ = false;
    return true;
}

// Picks the set with the smallest pending time, the lowest index on a tie, and sets switch_limit_
// to the smallest among the others. Pending times 100, 130 and 120 select the first set with a
// limit of 120. On failure current_ is -1.
bool LogReader::select_earliest() {
    auto reading = [](const LogSet& s) {
        return s.state() == LV2_SET_ADDED || s.state() == LV2_SET_READING;
    };
    int best = -1;
    for (int i = 0; i < count(); ++i) {
        const LogSet& s = *set(i);
        if (!reading(s)) continue;
        if (best < 0 || s.pending_time < set(best)->pending_time) best = i;
    }
    current_ = best;
    if (best < 0) return false;
    // Stays at the maximum when no other set is being read, so the last set is never switched away
    // from.
    switch_limit_ = INT64_MAX;
    for (int i = 0; i < count(); ++i) {
        const LogSet& s = *set(i);
        if (i == best || !reading(s)) continue;
        if (s.pending_time < switch_limit_) switch_limit_ = s.pending_time;
    }
    return true;
}

// The set must still be the current one, since the pipeline is told by current_ which set to drop;
// select the next set only afterwards.
void LogReader::exhaust(LogSet& s, RunStats* stats) {
    s.finish(stats, &bytes_analyzed_);
    if (pipeline_ != nullptr && current_ >= 0) pipeline_->drop(current_);
}

bool LogReader::next_line(LogSet& s, ReaderContext& ctx, LineKind& kind) {
    if (pipeline_ == nullptr) {
        if (!s.read_line(ctx.stats, &bytes_analyzed_)) return false;
        const bool was_known = s.layout.known;
        LineSort sort = LineSort::kData;
        if (!s.line_too_long() && s.line_size() > 0 && was_known &&
            !may_be_directive(s.line_data()[0])) {
            // A data line of a set whose layout is known: what sort_line would make of it.
            clean_line(s.line_data(), s.line_size());
        } else {
            sort = sort_line(s.line_data(), s.line_size(), s.line_too_long(), s.layout);
        }
        // Must come before parsing: the first data line of a headerless set fixes the layout and
        // is itself parsed by it.
        if (layout_changed(sort, was_known)) s.fields = CompiledLayout(s.layout);
        const ParseResult r =
            sort == LineSort::kData
                ? parse_line(s.line_data(), s.line_size(), s.fields, ctx.parse, s.scratch, s.parsed)
                : ParseResult::kOk;
        kind = classify(s, sort, r, ctx);
        return true;
    }
    const ReadAheadLine& line = pipeline_->next(current_);
    // Comes before the test for the end, because the end entry has effects too, such as released
    // buffers, files that failed to open and the exhausted state.
    s.follow(line.effects, ctx.stats, &bytes_analyzed_);
    if (line.end) return false;
    if (line.layout != nullptr) s.layout = *line.layout;
    // The pointer stays good while other sets are read, as a line lives until the next call for
    // its own set. It is set before classify, which fetches the line through data_line().
    if (line.sort == LineSort::kData && line.result == ParseResult::kOk) s.read_ahead = &line;
    kind = classify(s, line.sort, line.result, ctx);
    return true;
}

LogReader::LineKind LogReader::classify(LogSet& s, LineSort sort, ParseResult r,
                                        ReaderContext& ctx) {
    RunStats& stats = *ctx.stats;
    switch (sort) {
        case LineSort::kTooLong:
            // Almost always an attack probe; its cut-off status and bytes must not make a hit.
            ++stats.skipped[LV2_SKIP_TOO_LONG];
            // Time 0 keeps the set's turn, so its next line is read at once instead of after the
            // other sets' lines.
            s.pending_time = 0;
            s.pending = LogSet::Pending::kNone;
            return LineKind::kDropped;
        case LineSort::kEmpty:
            ++stats.skipped[LV2_SKIP_EMPTY];
            return LineKind::kDropped;
        case LineSort::kDirective:
            ++stats.skipped[LV2_SKIP_DIRECTIVE];
            s.pending = LogSet::Pending::kDirective;
            return LineKind::kDirective;
        case LineSort::kUnknownLayout:
            ++stats.skipped[LV2_SKIP_UNKNOWN_LAYOUT];
            return LineKind::kDropped;
        case LineSort::kData:
            break;
    }
    if (r != ParseResult::kOk) {
        // Indexed by the value of ParseResult, so the entries have to keep that enum's order.
        static constexpr std::size_t kReasons[kParseResultCount] = {
            LV2_SKIP_EMPTY, LV2_SKIP_NO_URL, LV2_SKIP_NO_DATE, LV2_SKIP_BAD_DATE,
            LV2_SKIP_WRONG_SERVICE};
        ++stats.skipped[kReasons[static_cast<std::size_t>(r)]];
        s.pending_time = 0;
        s.pending = LogSet::Pending::kNone;
        return LineKind::kDropped;
    }
    ++stats.lines_by_layout[static_cast<std::size_t>(s.layout.kind)];
    const LogLine& parsed = s.data_line();
    if (parsed.bad_bytes) ++stats.bad_bytes;
    // The window includes both its ends: a line exactly at window_end is kept here, as hand_on
    // keeps one exactly at window_start.
    if (parsed.time > ctx.window_end) {
        // Skipped here, before the merge orders it: its late time must not hold the rest of
        // the set back behind the other sets.
        ++stats.skipped[LV2_SKIP_AFTER_WINDOW];
        ++s.lines_past_window;
        s.pending_time = 0;
        s.pending = LogSet::Pending::kNone;
        return LineKind::kPastWindow;
    }
    // Dropped lines leave this count alone, but one parsed line not past the window starts it
    // again, so a few stray late times do not end a set.
    s.lines_past_window = 0;
    s.pending_time = parsed.time;
    s.pending = LogSet::Pending::kData;
    s.pending_handed = false;
    return LineKind::kData;
}

// Passes on the current set's pending data line at most once. True also covers having nothing to
// pass on or a line before the window; false means no set is selected.
bool LogReader::hand_on(ReaderContext& ctx) {
    LogSet* cur = set(current_);
    if (cur == nullptr) return false;
    if (cur->pending != LogSet::Pending::kData || cur->pending_handed) return true;
    cur->pending_handed = true;
    const LogLine& line = cur->data_line();
    if (line.time < ctx.window_start) {
        ++ctx.stats->skipped[LV2_SKIP_BEFORE_WINDOW];
        return true;
    }
    if (ctx.observer != nullptr) ctx.observer->on_line(current_, line);
    ctx.visits->process_line(line, *ctx.visit,
                             cur->read_ahead != nullptr ? &cur->read_ahead->hashes : nullptr);
    return true;
}

// Reads at most one line and hands on at most one, not necessarily the same. False means the sets
// are exhausted or none could be selected.
bool LogReader::step(ReaderContext& ctx) {
    if (finished_) return false;
    LogSet* cur = set(current_);
    if (cur == nullptr || cur->pending_time > switch_limit_) {
        if (!select_earliest()) {
            platform::report_failure("_ReadNextLineFromAnyLogSet", "No more logsets to select");
            return false;
        }
        cur = set(current_);
    }
    LineKind kind = LineKind::kDropped;
    if (!next_line(*cur, ctx, kind)) {
        exhaust(*cur, ctx.stats);
        if (!select_earliest()) {
            finished_ = true;
            return false;
        }
        return hand_on(ctx);
    }
    // The line just read stays pending in its set while an earlier one goes first. With a limit of
    // 120, a line at 125 waits, the set holding 120 takes over, and 125 becomes its limit if no
    // other set is earlier.
    if (cur->pending_time > switch_limit_ && !select_earliest()) {
        platform::report_failure("SuperLog2_ProcessOneLine",
                                 "SuperLog2_SelectYoungestLineFromAnyLogSet returned 0");
        return false;
    }
    if (kind == LineKind::kDropped) return true;
    if (kind == LineKind::kPastWindow) {
        // The set is given up only after kLinesPastWindowToEndSet such lines; until then reading
        // goes on with it, since its pending time is 0.
        if (cur->lines_past_window < kLinesPastWindowToEndSet) return true;
        // The set has left the window for good. The set that takes the turn may hold a parsed
        // line that has not been handed on yet; it goes on now rather than being lost.
        exhaust(*cur, ctx.stats);
        if (!select_earliest()) {
            finished_ = true;
            return false;
        }
    }
    return hand_on(ctx);
}

// Returns 1 when all n steps ran and there may be more, 0 at the end, on a failure or for n below
// 1. Steps are counted, not hits, so a dropped line uses one up.
int LogReader::process_some_lines(int n, ReaderContext& ctx) {
    if (n <= 0) return 0;
    if (!started_) {
        started_ = true;
        // The sets' files and the parse options are taken now; a run adds its logs and sets its
        // options before it reads.
        if (threads_ > 1 && !sets_.empty())
            pipeline_ = std::make_unique<LinePipeline>(
                sets_, threads_, ctx.parse,
                ctx.visits != nullptr ? ctx.visits->lookup_hints() : nullptr);
    }
    for (int i = 0; i < n; ++i)
        if (!step(ctx)) return 0;
    return 1;
}

}  // namespace lv2
