#include "logs/line_pipeline.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "logs/log_reader.h"
#include "platform/cpu_count.h"
#include "visits/lookup_hints.h"

namespace lv2 {
namespace {

// A set's first block is small: every set reads its first line before the merge can order the
// sets, and a set that then waits for its turn should hold little while it waits. Later blocks
// are large enough that handing them between threads costs little per line, and small enough
// that a block is still in the caches when the merge takes it (blocks of 4,096 lines were slower).
constexpr std::size_t kFirstBlockLines = 64;
constexpr std::size_t kFirstBlockBytes = 16 * 1024;
constexpr std::size_t kBlockLines = 1024;
constexpr std::size_t kBlockBytes = 256 * 1024;
// A set the merge has taken this many lines of is being read, not just primed: blocks are read
// ahead for it.
constexpr std::size_t kLinesToReadAhead = 16;

// The figures reading a line may change.
struct ReadCounts {
    std::int64_t lines_read, lines_truncated, files_opened, files_failed, read_errors;
    std::int64_t buffer_bytes, run_bytes;
    static ReadCounts of(const RunStats& s, std::int64_t run_bytes) {
        return {s.lines_read,  s.lines_truncated,   s.files_opened, s.files_failed,
                s.read_errors, s.read_buffer_bytes, run_bytes};
    }
};

void count_into(ReadEffects& e, const ReadCounts& before, const RunStats& after,
                std::int64_t run_bytes) {
    e.lines_read = static_cast<std::int32_t>(after.lines_read - before.lines_read);
    e.lines_truncated = static_cast<std::int32_t>(after.lines_truncated - before.lines_truncated);
    e.files_opened = static_cast<std::int32_t>(after.files_opened - before.files_opened);
    e.files_failed = static_cast<std::int32_t>(after.files_failed - before.files_failed);
    e.read_errors = static_cast<std::int32_t>(after.read_errors - before.read_errors);
    e.buffer_bytes = after.read_buffer_bytes - before.buffer_bytes;
    e.buffer_rise = after.read_buffer_bytes_peak - before.buffer_bytes;
    e.run_bytes = run_bytes - before.run_bytes;
}

// Points a parsed text that lies in the worker's scratch buffers at its copy in the block.
struct Moved {
    std::size_t line;
    std::size_t offset;
    std::size_t size;
};

bool lies_in(std::string_view text, const std::string& buffer) {
    return !text.empty() && text.data() >= buffer.data() &&
           text.data() + text.size() <= buffer.data() + buffer.size();
}

}  // namespace

int default_read_threads() {
    if (const char* text = std::getenv("LV2_THREADS"); text != nullptr && *text != '\0') {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != nullptr && *end == '\0' && n >= 1)
            return static_cast<int>(std::min<long>(n, kMaxReadThreads));
    }
    return std::clamp(platform::UsableCpus(), 1, kMaxReadThreads);
}

LineSort sort_line(char* data, std::size_t size, bool too_long, Layout& layout) {
    if (too_long) return LineSort::kTooLong;
    clean_line(data, size);
    if (size == 0) return LineSort::kEmpty;
    const std::string_view text(data, size);
    bool directive = true;
    if (text[0] == ';') {
        // comment
    } else if (text[0] == '#') {
        parse_webstar_directive(text, layout);
        parse_w3c_directive(text, layout);
    } else if (text.starts_with("!!")) {
        parse_webstar_directive(text, layout);
    } else if (text.starts_with("format=")) {
        parse_netscape_header(text, layout);
    } else {
        directive = false;
    }
    if (directive) return LineSort::kDirective;
    if (!layout.known && !detect_by_delimiters(text, layout)) return LineSort::kUnknownLayout;
    return LineSort::kData;
}

// ---------------------------------------------------------------------------------------------
// LinePipeline

struct LinePipeline::Feed {
    // The reading thread's: the set's files, read by a set of its own, and its layout.
    std::unique_ptr<LogSet> source;
    Layout layout;
    std::shared_ptr<const CompiledLayout> fields = std::make_shared<CompiledLayout>();
    RunStats stats;
    std::int64_t run_bytes = 0;
    bool first_block = true;
    // Under the lock.
    std::deque<std::shared_ptr<LineBlock>> blocks;  // read and not taken yet
    bool need = false;                              // the merge waits for a block of it
    bool active = false;                            // the merge reads it: blocks are read ahead
    bool ended = false;                             // its last block (with the end) has been read
    bool dropped = false;                           // no longer read
    bool reading = false;                           // the reading thread fills a block of it now
    // The merge's.
    std::shared_ptr<LineBlock> current;
    std::shared_ptr<LineBlock> previous;  // what the set's pending line may still point into
    std::size_t index = 0;
};

LinePipeline::LinePipeline(const std::vector<std::unique_ptr<LogSet>>& sets, int threads,
                           const ParseOptions& parse, const LookupHints* hints)
    : parse_(parse), hints_(hints) {
    if (parse.default_pages != nullptr) default_pages_ = *parse.default_pages;
    parse_.default_pages = &default_pages_;
    parse_.local_zone = nullptr;  // each worker follows the zone with a cursor of its own
    const int workers = std::max(1, std::min(threads, kMaxReadThreads) - 1);
    depth_ = static_cast<std::size_t>(workers + 3);
    prefetch_limit_ = std::max<std::size_t>(depth_, static_cast<std::size_t>(4 * workers));
    for (const auto& set : sets) {
        auto feed = std::make_unique<Feed>();
        feed->source = std::make_unique<LogSet>();
        for (const LogFileRecord& file : set->files()) feed->source->add_file(file);
        // Every set reads its first lines at once: the merge takes one of each to order them.
        feed->need = set->state() == LV2_SET_ADDED || set->state() == LV2_SET_READING;
        feeds_.push_back(std::move(feed));
    }
    std::shared_ptr<const Zone> zone =
        parse.local_zone != nullptr ? parse.local_zone->shared() : Zone::utc();
    reader_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "lv2-read");
        read_loop();
    });
    for (int i = 0; i < workers; ++i)
        workers_.emplace_back([this, zone] {
            pthread_setname_np(pthread_self(), "lv2-parse");
            ZoneCursor cursor(zone);
            ParseOptions options = parse_;
            options.local_zone = &cursor;
            LineScratch scratch;
            for (;;) {
                std::shared_ptr<LineBlock> block;
                {
                    std::unique_lock lock(mutex_);
                    worker_wake_.wait(lock, [this] { return stop_ || !to_parse_.empty(); });
                    if (stop_) return;
                    block = std::move(to_parse_.front());
                    to_parse_.pop_front();
                }
                parse_block(*block, options, scratch, hints_);
                {
                    std::lock_guard lock(mutex_);
                    block->parsed = true;
                }
                taker_wake_.notify_all();
            }
        });
}

LinePipeline::~LinePipeline() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    reader_wake_.notify_all();
    worker_wake_.notify_all();
    reader_.join();
    for (std::thread& t : workers_) t.join();
}

LinePipeline::Feed* LinePipeline::choose_feed() {
    for (auto& f : feeds_)
        if (f->need && !f->ended && !f->dropped && !f->reading) return f.get();
    if (prefetched_ >= prefetch_limit_) return nullptr;
    Feed* best = nullptr;
    const std::size_t n = feeds_.size();
    for (std::size_t k = 0; k < n; ++k) {
        Feed& f = *feeds_[(next_feed_ + k) % n];
        if (!f.active || f.ended || f.dropped || f.reading || f.blocks.size() >= depth_) continue;
        if (best == nullptr || f.blocks.size() < best->blocks.size()) best = &f;
    }
    if (best != nullptr) next_feed_ = (next_feed_ + 1) % n;
    return best;
}

void LinePipeline::read_loop() {
    for (;;) {
        Feed* feed = nullptr;
        bool ahead = false;
        std::shared_ptr<LineBlock> block;
        {
            std::unique_lock lock(mutex_);
            reader_wake_.wait(lock, [&] { return stop_ || (feed = choose_feed()) != nullptr; });
            if (stop_) return;
            feed->reading = true;
            ahead = !feed->need;
            feed->need = false;
            if (!spare_.empty()) {
                block = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (block == nullptr) block = std::make_shared<LineBlock>();
        block->ahead = ahead;
        fill_block(*feed, *block);
        const bool end = block->count != 0 && block->lines[block->count - 1].end;
        bool done = end;
        {
            std::lock_guard lock(mutex_);
            feed->reading = false;
            if (end) feed->ended = true;
            done = done || feed->dropped;
            if (!feed->dropped) {
                feed->blocks.push_back(block);
                feed->need = false;
                if (ahead) ++prefetched_;
                to_parse_.push_back(std::move(block));
            }
        }
        worker_wake_.notify_one();
        if (done) feed->source.reset();
    }
}

void LinePipeline::fill_block(Feed& feed, LineBlock& block) {
    LogSet& source = *feed.source;
    const std::size_t max_lines = feed.first_block ? kFirstBlockLines : kBlockLines;
    const std::size_t max_bytes = feed.first_block ? kFirstBlockBytes : kBlockBytes;
    feed.first_block = false;
    block.lines.reserve(max_lines);
    block.text.reserve(max_bytes + 1024);
    block.fields.push_back(feed.fields);
    while (block.count < max_lines && block.text.size() < max_bytes) {
        // The peak then tells how far the buffers grew while this line was read.
        feed.stats.read_buffer_bytes_peak = feed.stats.read_buffer_bytes;
        const ReadCounts before = ReadCounts::of(feed.stats, feed.run_bytes);
        const bool got = source.read_line(&feed.stats, &feed.run_bytes);
        ReadAheadLine& line = block.add();
        ReadEffects& e = line.effects;
        count_into(e, before, feed.stats, feed.run_bytes);
        e.set_bytes = source.bytes_read();
        e.state = source.state();
        e.file = source.file_index();
        e.file_pos = source.file_pos();
        e.file_open = source.file_open();
        if (!got) {
            line.end = true;
            return;
        }
        line.offset = static_cast<std::uint32_t>(block.text.size());
        line.size = static_cast<std::uint32_t>(source.line_size());
        block.text.append(source.line_data(), source.line_size());
        char* data = block.text.data() + line.offset;
        const bool was_known = feed.layout.known;
        if (!source.line_too_long() && line.size > 0 && was_known && !may_be_directive(data[0])) {
            line.sort = LineSort::kData;
        } else {
            line.sort = sort_line(data, line.size, source.line_too_long(), feed.layout);
            if (layout_changed(line.sort, was_known)) {
                feed.fields = std::make_shared<const CompiledLayout>(feed.layout);
                block.fields.push_back(feed.fields);
                line.layout = &block.layouts.emplace_back(feed.layout);
            }
        }
        if (line.sort == LineSort::kData) line.fields = block.fields.back().get();
    }
}

void LinePipeline::parse_block(LineBlock& block, const ParseOptions& options,
                               LineScratch& scratch, const LookupHints* hints) {
    std::vector<Moved> moved;
    for (std::size_t i = 0; i < block.count; ++i) {
        ReadAheadLine& line = block.lines[i];
        if (line.end || line.sort != LineSort::kData) continue;
        char* data = block.text.data() + line.offset;
        clean_line(data, line.size);
        line.result = parse_line(data, line.size, *line.fields, options, scratch, line.parsed);
        if (line.result != ParseResult::kOk) continue;
        line.hashes = Visits::hash_line(line.parsed);
        if (hints != nullptr) hints->resolve(line.parsed, line.hashes);
        const std::string_view url = line.parsed.url;
        if (lies_in(url, scratch.joined) || lies_in(url, scratch.trimmed)) {
            moved.push_back({i, block.extra.size(), url.size()});
            block.extra.append(url);
        }
    }
    for (const Moved& m : moved)
        block.lines[m.line].parsed.url = std::string_view(block.extra.data() + m.offset, m.size);
}

namespace {
constexpr std::size_t kLinesAhead = 4;
}

const ReadAheadLine& LinePipeline::next(int set) {
    Feed& f = *feeds_[static_cast<std::size_t>(set)];
    if (f.current != nullptr && f.index < f.current->count) {
        // The lines were written on other cores (read there, parsed on a worker): asking for
        // a line a few ahead overlaps its transfer with taking this one.
        if (f.index + kLinesAhead < f.current->count) {
            const char* ahead =
                reinterpret_cast<const char*>(&f.current->lines[f.index + kLinesAhead]);
            for (std::size_t b = 0; b < sizeof(ReadAheadLine); b += 64)
                __builtin_prefetch(ahead + b);
        }
        const ReadAheadLine& line = f.current->lines[f.index++];
        if (f.index == kLinesToReadAhead && !f.active) {
            {
                std::lock_guard lock(mutex_);
                f.active = true;
            }
            reader_wake_.notify_one();
        }
        return line;
    }
    std::unique_lock lock(mutex_);
    if (f.current != nullptr) f.active = true;
    if (f.blocks.empty() && !f.ended) {
        f.need = true;
        reader_wake_.notify_one();
    }
    taker_wake_.wait(lock, [&] {
        return (!f.blocks.empty() && f.blocks.front()->parsed) ||
               (f.blocks.empty() && f.ended && !f.reading);
    });
    if (f.blocks.empty()) {
        // Past the set's end: it has no line, as a set read to its end has none.
        static const ReadAheadLine kEnd = [] {
            ReadAheadLine end;
            end.end = true;
            return end;
        }();
        return kEnd;
    }
    if (f.previous != nullptr && f.previous.use_count() == 1 && spare_.size() < 2 * depth_) {
        f.previous->clear();
        spare_.push_back(std::move(f.previous));
    }
    f.previous = std::move(f.current);
    f.current = std::move(f.blocks.front());
    f.blocks.pop_front();
    if (f.current->ahead) --prefetched_;
    f.index = 0;
    // The reading thread fills a set's blocks up to the depth and sleeps; it is woken once half
    // of them are taken, so that it reads several blocks a wake-up.
    const bool wake = f.blocks.size() <= depth_ / 2;
    lock.unlock();
    if (wake) reader_wake_.notify_one();
    return f.current->lines[f.index++];
}

void LinePipeline::drop(int set) {
    Feed& f = *feeds_[static_cast<std::size_t>(set)];
    std::lock_guard lock(mutex_);
    f.dropped = true;
    for (const auto& block : f.blocks)
        if (block->ahead) --prefetched_;
    f.blocks.clear();
}

}  // namespace lv2
