// Reading ahead on other threads: one thread reads the log sets' files and splits them into
// lines, worker threads parse blocks of those lines, and the merge takes them in log order on
// the run's own thread, exactly as if it had read and parsed each line itself. A line carries
// what reading it did to the run's figures (lines read, files opened, bytes, read buffers) and
// where its set stood in its files; the merge replays both when it takes the line, so a set that
// ends early (past the analysis window) counts nothing of what was read beyond it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "logs/layout.h"
#include "logs/line_parser.h"
#include "run_stats.h"

namespace lv2 {

class LogSet;
struct LookupHints;

// The most threads a run reads with, and the number it takes when nobody says (the cores it may
// run on, at most kMaxReadThreads; the environment variable LV2_THREADS overrides it).
inline constexpr int kMaxReadThreads = 8;
[[nodiscard]] int default_read_threads();

// What reading one line changed in the run's figures.
struct ReadEffects {
    std::int64_t run_bytes = 0;     // bytes analysed
    std::int64_t buffer_bytes = 0;  // change of the read buffers the set holds
    std::int64_t buffer_rise = 0;   // the most they grew by on the way (the peak's concern)
    std::int64_t set_bytes = 0;     // the set's own count of bytes read, after the line
    std::int32_t lines_read = 0;
    std::int32_t lines_truncated = 0;
    std::int32_t files_opened = 0;
    std::int32_t files_failed = 0;
    std::int32_t read_errors = 0;
    std::int32_t state = 0;  // the set's state (LV2_SET_*), file and bytes read of that file
    std::int32_t file = -1;  // after the line
    std::int64_t file_pos = 0;
    bool file_open = false;
};

// What a line is, by the set's layout. Directives and the detection of a headerless set's layout
// change the layout for the lines after them.
enum class LineSort : std::uint8_t { kTooLong, kEmpty, kDirective, kUnknownLayout, kData };

// Cleans a line read by a set (see clean_line) and sorts it, following the set's layout: a
// directive sets it, and so does the first data line of a set without one. The caller compiles
// the layout again when it changed (see layout_changed).
[[nodiscard]] LineSort sort_line(char* data, std::size_t size, bool too_long, Layout& layout);
[[nodiscard]] inline bool layout_changed(LineSort sort, bool was_known) {
    return sort == LineSort::kDirective || (sort == LineSort::kData && !was_known);
}
// Whether a line of a set whose layout is known needs sort_line to tell what it is: it may be a
// directive, or become one when cleaned. Every other line is data.
[[nodiscard]] inline bool may_be_directive(char first) {
    const auto c = static_cast<unsigned char>(first);
    return c < 0x20 || c == ';' || c == '#' || c == '!' || c == 'f';
}

// One line read ahead: sorted on the reading thread, parsed by a worker.
struct ReadAheadLine {
    ReadEffects effects;
    LineSort sort = LineSort::kData;
    bool end = false;  // no line: the set has no file left
    ParseResult result = ParseResult::kOk;
    const Layout* layout = nullptr;          // the set's layout after this line, when it changed
    const CompiledLayout* fields = nullptr;  // what a data line is parsed by
    std::uint32_t offset = 0;                // the line's text in the block
    std::uint32_t size = 0;
    LogLine parsed;
    LineHashes hashes;  // of a parsed line, for the visit lookups
};

// Lines of one set read one after the other, with everything their views point into.
struct LineBlock {
    std::string text;
    // The block's lines are the first `count` of `lines`; the ones past it are kept from earlier
    // fillings and set again field by field (a line is large, mostly its parsed fields, which
    // only a worker's parse fills), so a refilled block writes no more than it reads.
    std::vector<ReadAheadLine> lines;
    std::size_t count = 0;
    std::deque<Layout> layouts;
    std::vector<std::shared_ptr<const CompiledLayout>> fields;
    std::string extra;    // parsed texts made from a line (a joined or trimmed URL)
    bool ahead = false;   // read before the merge asked for it
    bool parsed = false;  // under the pipeline's lock

    // A new line at the end, with the reading thread's fields at their fresh values.
    ReadAheadLine& add() {
        if (count == lines.size()) {
            ++count;
            return lines.emplace_back();
        }
        ReadAheadLine& line = lines[count++];
        line.sort = LineSort::kData;
        line.end = false;
        line.result = ParseResult::kOk;
        line.layout = nullptr;
        line.fields = nullptr;
        line.offset = 0;
        line.size = 0;
        return line;
    }
    // Empty again, keeping the buffers.
    void clear() {
        text.clear();
        count = 0;
        layouts.clear();
        fields.clear();
        extra.clear();
        ahead = false;
        parsed = false;
    }
};

class LinePipeline {
public:
    // Reads the sets' files (their file lists as they are now) with `threads` threads in all.
    // Parsed lines carry the records `hints` offers for them (see LookupHints); it must outlive
    // the pipeline.
    LinePipeline(const std::vector<std::unique_ptr<LogSet>>& sets, int threads,
                 const ParseOptions& parse, const LookupHints* hints = nullptr);
    ~LinePipeline();
    LinePipeline(const LinePipeline&) = delete;
    LinePipeline& operator=(const LinePipeline&) = delete;

    // The set's next line (waiting for it if need be); valid until the next call for that set.
    const ReadAheadLine& next(int set);
    // The set is read no further (it has ended, maybe early).
    void drop(int set);

private:
    struct Feed;
    void read_loop();
    void parse_loop();
    [[nodiscard]] Feed* choose_feed();
    void fill_block(Feed& feed, LineBlock& block);
    static void parse_block(LineBlock& block, const ParseOptions& options, LineScratch& scratch,
                            const LookupHints* hints);

    std::vector<std::unique_ptr<Feed>> feeds_;
    ParseOptions parse_;
    const LookupHints* hints_;
    std::vector<std::string> default_pages_;
    std::size_t depth_ = 0;           // blocks kept ahead of the merge per set it reads
    std::size_t prefetch_limit_ = 0;  // and over all sets

    std::mutex mutex_;
    std::condition_variable reader_wake_;
    std::condition_variable worker_wake_;
    std::condition_variable taker_wake_;
    std::deque<std::shared_ptr<LineBlock>> to_parse_;
    // Blocks the merge is done with, kept with their buffers for the reading thread to fill again.
    std::vector<std::shared_ptr<LineBlock>> spare_;
    std::size_t prefetched_ = 0;  // blocks read ahead and not taken, over all sets
    std::size_t next_feed_ = 0;   // where the reading thread's round over the sets starts
    bool stop_ = false;
    std::thread reader_;
    std::vector<std::thread> workers_;
};

}  // namespace lv2
