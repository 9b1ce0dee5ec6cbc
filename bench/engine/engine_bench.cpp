// Micro-benchmarks of the engine's hot path: cleaning and parsing one line, classifying a URL,
// matching a pattern, and filing hits into visits; reading many one-day log sets, and reading a
// large log to visits with 1 to 8 threads.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine.h"
#include "logs/line_parser.h"
#include "site_lists.h"
#include "visits/visits.h"
#include "wildcard.h"

namespace {

// Times the engine at two levels. The smaller benchmarks call one function repeatedly on input
// prepared before the loop, and kLine is the sample for cleaning and parsing. The two at the end
// write logs to the temporary folder and take the shared Engine::instance() through a complete run
// in each iteration: init_run, options, set_count, add_log, process_some_lines until it stops
// returning 1, expire_all and uninit_run. Because they share that instance, each iteration must
// close its run before the next one opens another.
const std::string kLine =
    "10.120.114.128 - - [01/Mar/2024:00:00:00 +0000] \"GET /travel/silver-171.html?x=1 HTTP/1.1\" "
    "200 9550 "
    "\"http://www.coffeereview.example.org/report/0.html\" \"Mozilla/5.0 (X11; Linux x86_64) "
    "AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36\"";

void BM_CleanLine(benchmark::State& state) {
    // clean_line takes a writable buffer, so it works on a copy of the constant. The copy is made
    // once, outside the measured loop, and each later pass gets the buffer as the previous pass
    // left it.
    std::string line = kLine;
    for (auto _ : state) {
        lv2::clean_line(line.data(), line.size());
        benchmark::DoNotOptimize(line.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_CleanLine);

void BM_ParseCombinedLine(benchmark::State& state) {
    lv2::Layout layout;
    layout.known = true;
    layout.format = "Shmw1qrcfaz";
    layout.kind = lv2::LayoutKind::kNcsa;
    std::vector<std::string> pages{"/index.htm", "/index.html", "/default.htm", "/default.asp"};
    lv2::ParseOptions opts;
    // The options hold a pointer to the list, not the list itself, so pages must stay alive as
    // long as opts is used.
    opts.default_pages = &pages;
    lv2::LineScratch scratch;
    lv2::LogLine out;
    std::string line;
    const lv2::CompiledLayout fields(layout);  // as a log set holds it
    for (auto _ : state) {
        // parse_line gets a writable pointer, so every pass starts from a fresh copy of the text.
        // The copying is part of the measured time, but the string keeps its capacity between
        // passes.
        line = kLine;
        benchmark::DoNotOptimize(
            lv2::parse_line(line.data(), line.size(), fields, opts, scratch, out));
    }
}
BENCHMARK(BM_ParseCombinedLine);

void BM_ContentType(benchmark::State& state) {
    lv2::SiteLists site;
    for (const char* ext :
         {".asp", ".htm", ".html", ".php", ".gif", ".jpg", ".png", ".css", ".js", ".zip"})
        site.file_types.push_back({ext, 2, false});
    site.special_paths.push_back({"/cgi-bin/*", 5});
    lv2::ClassifyOptions opts;
    for (auto _ : state)
        benchmark::DoNotOptimize(site.content_type("/images/garden-66.jpg", 2, opts));
}
BENCHMARK(BM_ContentType);

void BM_WildcardMatch(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(lv2::pattern_match(
            "*(google|bing).*/search*", "https://www.google.com/search?q=x", false, true));
}
BENCHMARK(BM_WildcardMatch);

// Files hits of 2000 visitors, one second apart: most hits open a visit and close an older one.
void BM_FileHits(benchmark::State& state) {
    // The site lists and the statistics are declared before visits, which is built from them, so
    // they are destroyed after it.
    lv2::SiteLists site;
    site.file_types.push_back({".html", 2, false});
    lv2::RunStats stats;
    lv2::Visits visits(site, stats, lv2::Engine::instance());
    lv2::VisitOptions opts;
    std::vector<std::string> ips, urls;
    for (int i = 0; i < 2000; ++i)
        ips.push_back("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256));
    for (int i = 0; i < 500; ++i) urls.push_back("/page-" + std::to_string(i) + ".html");
    std::int64_t t = 1700000000;
    std::size_t n = 0;
    lv2::LogLine line;
    line.user_agent =
        "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0";
    line.referrer = "-";
    line.status = 200;
    for (auto _ : state) {
        // 7919 shares no factor with 2000, so each visitor comes up once in every 2000 hits, in
        // scattered order: hit 1 takes index 1919, which is 10.0.7.127. A visitor therefore
        // returns after 2000 seconds. In the same way 104729 steps through all 500 URLs, and hit 1
        // asks for /page-229.html.
        line.ip_or_host = ips[(n * 7919) % ips.size()];
        line.url = urls[(n * 104729) % urls.size()];
        line.time = t + static_cast<std::int64_t>(n);
        visits.process_line(line, opts);
        ++n;
    }
    // Visits still open after the last hit are closed here, outside the measured loop, so that the
    // counter includes them.
    visits.expire_all(opts);
    state.counters["visits"] = static_cast<double>(stats.visits_closed);
}
BENCHMARK(BM_FileHits);

}  // namespace

// Reads one small log per set, one set per day, as a folder of daily logs becomes: the time
// and the most bytes the sets' read buffers held at once (every set reads its first line before
// the merge can order them; an exhausted set gives its buffers back).
void BM_OneSetPerDay(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    // The process number keeps two benchmark processes running at the same time out of each
    // other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lv2bench-days-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    for (int d = 0; d < days; ++d) {
        std::string content;
        for (int i = 0; i < 200; ++i) {
            // The 200 lines are 400 seconds apart, so the last one falls 79,600 seconds into its
            // day, at 22:06:40. Each log thus stays within one day and ends before the next one
            // starts.
            const std::time_t when = 315532800 + static_cast<std::time_t>(d) * 86400 + i * 400;
            std::tm tm{};
            ::gmtime_r(&when, &tm);
            char date[64];
            std::strftime(date, sizeof date, "%d/%b/%Y:%H:%M:%S +0000", &tm);
            content += "10.0.0." + std::to_string(i % 50) + " - - [" + date + "] \"GET /page-" +
                       std::to_string(i % 30) + ".html HTTP/1.1\" 200 512 \"-\" \"Mozilla/5.0\"\n";
        }
        paths.push_back((dir / (std::to_string(d) + ".log")).string());
        std::ofstream(paths.back(), std::ios::binary) << content;
    }
    lv2::Engine& engine = lv2::Engine::instance();
    std::int64_t peak = 0;
    for (auto _ : state) {
        // The options, the set count and the logs belong to the run, so they are given again after
        // each init_run. The count comes before add_log, whose first argument is the number of the
        // set.
        engine.init_run();
        (void)engine.set_option64(LV2_OPT_WINDOW_START, lv2::kNoWindowStart);
        (void)engine.set_option64(LV2_OPT_WINDOW_END, lv2::kNoWindowEnd);
        (void)engine.run().reader.set_count(days);
        for (int d = 0; d < days; ++d) (void)engine.run().reader.add_log(d, paths[d], 0, 0, 0);
        // The body is empty because the condition does the work: each call handles up to another
        // 10,000 lines, and any result other than 1 ends the loop.
        while (engine.process_some_lines(10000) == 1) {
        }
        engine.expire_all();
        // The figure is taken while the run is still open. Each iteration overwrites it, so the
        // counter shows the last iteration, which read the same logs as the others.
        peak = engine.run().stats.read_buffer_bytes_peak;
        engine.uninit_run();
    }
    state.counters["read_buffers_peak_kib"] = static_cast<double>(peak / 1024);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OneSetPerDay)->Arg(31)->Arg(500)->Unit(benchmark::kMillisecond);

// Reads 400,000 combined lines (80 visitors, 120 URLs and 40 referrers over 40 days) to visits,
// no reports, with the given number of threads: the lines per second, and the time the caller's
// own thread spent (the rest is reading and parsing ahead on the other threads).
void BM_ReadToVisits(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("lv2bench-read-" + std::to_string(::getpid()) + ".log");
    constexpr int kLines = 400000;
    {
        // The enclosing block closes the stream, which writes out the rest of the file, and frees
        // the text before the engine opens the log.
        std::ofstream out(path, std::ios::binary);
        std::string content;
        for (int i = 0; i < kLines; ++i) {
            // Eight seconds between lines makes 10,800 lines a day. With 80 addresses in turn,
            // each one returns after 640 seconds.
            const std::time_t when = 1709251200 + static_cast<std::time_t>(i) * 8;
            std::tm tm{};
            ::gmtime_r(&when, &tm);
            char date[64];
            std::strftime(date, sizeof date, "%d/%b/%Y:%H:%M:%S +0000", &tm);
            content += "10.0." + std::to_string(i % 80) + ".1 - - [" + date + "] \"GET /dir-" +
                       std::to_string(i % 12) + "/page-" + std::to_string(i % 120) +
                       ".html HTTP/1.1\" 200 " + std::to_string(500 + i % 9000) +
                       " \"http://www.example.org/from-" + std::to_string(i % 40) +
                       ".html\" \"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, "
                       "like Gecko) Chrome/120.0.0.0 Safari/537.36 v" +
                       std::to_string(i % 7) + "\"\n";
        }
        out << content;
    }
    lv2::Engine& engine = lv2::Engine::instance();
    double caller_seconds = 0;
    for (auto _ : state) {
        engine.init_run();
        (void)engine.set_option(LV2_OPT_THREADS, threads);
        (void)engine.set_option64(LV2_OPT_WINDOW_START, lv2::kNoWindowStart);
        (void)engine.set_option64(LV2_OPT_WINDOW_END, lv2::kNoWindowEnd);
        (void)engine.run().reader.set_count(1);
        (void)engine.run().reader.add_log(0, path.string(), 0, 0, 0);
        // This clock counts the processor time of the calling thread alone. It starts after the
        // set-up calls, which the benchmark's own time does include.
        timespec start{}, end{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        while (engine.process_some_lines(10000) == 1) {
        }
        engine.expire_all();
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        // The nanosecond difference may be negative, and the sum corrects it: from 1.9 s to 3.1 s
        // gives 2 - 0.8 = 1.2 s.
        caller_seconds += static_cast<double>(end.tv_sec - start.tv_sec) +
                          static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
        engine.uninit_run();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    // kAvgIterations divides the total by the number of iterations, so the counter is milliseconds
    // for one pass over the log.
    state.counters["caller_cpu_ms"] =
        benchmark::Counter(caller_seconds * 1000, benchmark::Counter::kAvgIterations);
    std::filesystem::remove(path);
}
// Real time is needed here: the default is the main thread's processor time, which leaves out the
// work of the other threads and would overstate the lines per second.
BENCHMARK(BM_ReadToVisits)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
