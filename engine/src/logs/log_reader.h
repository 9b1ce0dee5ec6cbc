// Log sets and the merged reader: every set is a list of files read as one time-ordered stream
// through its own buffer; the reader hands the lines of all sets on in time order across the
// sets, inside the analysis window, to visit processing.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logs/layout.h"
#include "logs/line_parser.h"
#include "logs/line_pipeline.h"
#include "run_stats.h"
#include "visits/visits.h"

namespace lv2 {

inline constexpr int kMaxLogSets = 1024;
// The longest path the kernel opens (PATH_MAX counts the terminating NUL).
inline constexpr std::size_t kMaxPathLength = PATH_MAX - 1;
// Lines are read whole up to this many bytes. A longer one has lost the columns past the cut (its
// status and bytes among them): it is skipped and counted as too long, never parsed.
inline constexpr std::size_t kMaxLineLength = 64 * 1024 - 1;
// A set reads its files through a buffer of this size. Its first read is smaller: every set
// reads its first line before the merge can order the sets, and a set that then waits for its
// turn (one set per day of logs, say) should hold little while it waits.
inline constexpr std::size_t kReadBuffer = 256 * 1024;
inline constexpr std::size_t kFirstReadBuffer = 16 * 1024;
// A set ends after this many data lines in a row dated past the analysis window's end. One late
// line does not end it: a wrong server clock stamps a single line years ahead, and a request is
// stamped when it starts but written when it ends, so lines a few seconds past the end are
// followed by lines still inside the window.
inline constexpr int kLinesPastWindowToEndSet = 1000;

struct LogFileRecord {
    std::string path;
    std::int64_t size = 0;
    // The span of the file's dated lines as the caller dated it (engine UTC times); kept with the
    // file, the reader goes by the lines themselves.
    std::int32_t first_time = 0;
    std::int32_t last_time = 0;
};

// Sees every line the reader hands on, with the index of its set (tests, tools).
class LineObserver {
public:
    virtual ~LineObserver() = default;
    virtual void on_line(int set_index, const LogLine& line) = 0;
};

// What the reader needs of the run while it hands lines on.
struct ReaderContext {
    LineObserver* observer = nullptr;
    ParseOptions parse;
    VisitOptions* visit = nullptr;
    Visits* visits = nullptr;
    RunStats* stats = nullptr;
    std::int64_t window_start = 0;
    std::int64_t window_end = 0;
};

class LogSet {
public:
    LogSet();
    ~LogSet();
    LogSet(const LogSet&) = delete;
    LogSet& operator=(const LogSet&) = delete;

    void add_file(LogFileRecord record);
    // Closes the current file and opens the next one; false when that failed or none is left
    // (then the set is exhausted).
    bool open_next(RunStats* stats);
    // Closes the open file; the unread rest of it counts as analysed.
    void close(std::int64_t* run_bytes);
    // Closes the open file and marks the set exhausted; its buffers are freed, since an
    // exhausted set never reads again.
    void finish(RunStats* stats, std::int64_t* run_bytes);
    // Reads the next physical line into line(); false when no file has one left.
    bool read_line(RunStats* stats, std::int64_t* run_bytes);

    [[nodiscard]] std::int32_t state() const { return state_; }
    [[nodiscard]] const std::vector<LogFileRecord>& files() const { return files_; }
    [[nodiscard]] const LogFileRecord* current_file() const {
        return current_ >= 0 && current_ < static_cast<int>(files_.size())
                   ? &files_[static_cast<std::size_t>(current_)]
                   : nullptr;
    }
    [[nodiscard]] std::int64_t bytes_read() const { return bytes_read_; }
    // Bytes of the read buffer the set holds now (0 before its first read and once exhausted).
    [[nodiscard]] std::size_t buffer_bytes() const { return buffer_size_; }
    // The line read last: inside the read buffer when it lay there whole, else assembled in a
    // buffer of its own. It stays valid until this set reads its next line, which only happens
    // after its pending line has been handed on.
    [[nodiscard]] char* line_data() const { return line_data_; }
    [[nodiscard]] std::size_t line_size() const { return line_size_; }
    [[nodiscard]] std::string_view line() const { return {line_data_, line_size_}; }
    // Whether the line read last was longer than kMaxLineLength (line() holds its start).
    [[nodiscard]] bool line_too_long() const { return line_too_long_; }
    // The file being read (an index into files()), the bytes read of it, and whether it is open.
    [[nodiscard]] int file_index() const { return current_; }
    [[nodiscard]] std::int64_t file_pos() const { return file_pos_; }
    [[nodiscard]] bool file_open() const { return fd_ >= 0 || following_open_; }
    // Takes on what reading a line ahead did (see LinePipeline): the run's figures change as if
    // this set had read the line itself, and the set stands where its reader stood.
    void follow(const ReadEffects& effects, RunStats* stats, std::int64_t* run_bytes);

    Layout layout;
    CompiledLayout fields;  // of layout, compiled again whenever a header or detection sets it
    LineScratch scratch;
    LogLine parsed;
    // The last data line taken from blocks read ahead (see LinePipeline), in place of parsed;
    // its block outlives it until the line has been handed on.
    const ReadAheadLine* read_ahead = nullptr;
    [[nodiscard]] const LogLine& data_line() const {
        return read_ahead != nullptr ? read_ahead->parsed : parsed;
    }
    std::int64_t pending_time = 0;
    enum class Pending : std::uint8_t { kNone, kDirective, kData } pending = Pending::kNone;
    bool pending_handed = false;
    // Data lines read in a row dated past the window's end (see kLinesPastWindowToEndSet).
    int lines_past_window = 0;

private:
    bool refill(RunStats* stats, std::int64_t* run_bytes);
    // Gives the read buffer the size of the next read (see kFirstReadBuffer); only called when
    // nothing in the buffer is still needed.
    void size_buffer(RunStats* stats);
    void release_buffers(RunStats* stats);

    std::int32_t state_ = LV2_SET_EMPTY;
    std::vector<LogFileRecord> files_;
    int current_ = -1;
    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    std::size_t buffer_size_ = 0;
    std::size_t pos_ = 0, end_ = 0;
    std::int64_t file_pos_ = 0;
    bool eof_ = true;
    std::int64_t bytes_read_ = 0;
    bool following_open_ = false;  // a file is open in the set that reads ahead for this one
    std::string line_;
    char* line_data_ = nullptr;
    std::size_t line_size_ = 0;
    bool line_too_long_ = false;
};

class LogReader {
public:
    // Drops every set and resets the reader.
    void reset();
    [[nodiscard]] bool set_count(int count);
    [[nodiscard]] bool add_log(int index, std::string_view path, std::int64_t size,
                               std::int32_t first_time, std::int32_t last_time);
    // Up to n merge steps; 1 when all succeeded, 0 when no line is left or a step failed.
    [[nodiscard]] int process_some_lines(int n, ReaderContext& ctx);
    // Threads the sets are read with (see LinePipeline); 1 reads on the caller's thread. Taken
    // when the first lines are read.
    void set_threads(int threads) { threads_ = threads; }

    [[nodiscard]] std::int64_t bytes_analyzed() const { return bytes_analyzed_; }
    [[nodiscard]] int current_index() const { return current_; }
    [[nodiscard]] int count() const { return static_cast<int>(sets_.size()); }
    [[nodiscard]] LogSet* set(int index) {
        return index >= 0 && index < count() ? sets_[static_cast<std::size_t>(index)].get()
                                             : nullptr;
    }
    std::int64_t* bytes_counter() { return &bytes_analyzed_; }

private:
    bool step(ReaderContext& ctx);
    bool select_earliest();
    void exhaust(LogSet& set, RunStats* stats);
    enum class LineKind { kDropped, kDirective, kData, kPastWindow };
    // Reads the current set's next line and classifies it; false when the set has none left.
    bool next_line(LogSet& set, ReaderContext& ctx, LineKind& kind);
    // The set's line as its sort and parse found it: the run's figures and the set's pending line.
    LineKind classify(LogSet& set, LineSort sort, ParseResult parsed, ReaderContext& ctx);
    // Hands the current set's pending line on; false when the step must end with 0.
    bool hand_on(ReaderContext& ctx);

    std::vector<std::unique_ptr<LogSet>> sets_;
    std::unique_ptr<LinePipeline> pipeline_;
    int threads_ = 1;
    bool started_ = false;  // lines have been read
    int current_ = 0;
    std::int64_t switch_limit_ = -1;
    std::int64_t bytes_analyzed_ = 0;
    bool finished_ = false;
};

}  // namespace lv2
