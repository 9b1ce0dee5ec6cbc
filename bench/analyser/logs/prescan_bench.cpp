// The pre-scan reader over a generated log of 1,000,000 lines (NCSA combined, and W3C extended
// with CR LF line ends), every line inside the window, so each is split, dated by the engine and
// its client taken: bytes per second of log read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "analyser/logs/log_parser.h"
#include "tests/analyser/logs/linked_engine.h"

namespace {

// Both benchmarks go through ReadWholeLog, which writes one temporary log and then, in each
// iteration, opens it with a fresh LogParser and calls NextLine until the end of the file. The w3c
// flag changes the line layout only: clients, URLs, times and sizes follow the same sequence in
// both logs. Lines in the window are counted over all iterations and checked after the loop, so
// skipped lines give an error.
constexpr int kLines = 1'000'000;

// A generated log in the temporary folder, removed at the end.
class GeneratedLog {
public:
    explicit GeneratedLog(bool w3c) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "prescan-bench-XXXXXX").string();
        // mkstemp replaces the X characters in place and creates the file, so pattern holds the
        // real name afterwards. The descriptor is closed at once because the stream opens the file
        // again by name.
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) ::close(fd);
        path_ = pattern;
        std::ofstream out(path_, std::ios::binary);
        if (w3c)
            out << "#Software: Microsoft Internet Information Services 6.0\r\n"
                   "#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes "
                   "cs(User-Agent)\r\n";
        std::string line;
        for (int i = 0; i < kLines; ++i) {
            const int second = i % 86400;
            char time[16];
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", second / 3600, second / 60 % 60,
                          second % 60);
            const std::string client = "10." + std::to_string(i % 200) + "." +
                                       std::to_string(i / 200 % 250) + "." +
                                       std::to_string(i % 7 + 1);
            const std::string url = "/dir" + std::to_string(i % 40) + "/page" +
                                    std::to_string(i % 997) + ".htm";
            if (w3c)
                out << "2006-11-02 " << time << ' ' << client << " GET " << url << " 200 "
                    << 1000 + i % 5000 << " Mozilla/4.0+(compatible;+MSIE+6.0)\r\n";
            else
                out << client << " - - [02/Nov/2006:" << time << " +0000] \"GET " << url
                    << " HTTP/1.1\" 200 " << 1000 + i % 5000
                    << " \"http://www.example.com/\" \"Mozilla/4.0 (compatible; MSIE 6.0)\"\n";
        }
    }
    ~GeneratedLog() { std::filesystem::remove(path_); }
    // The destructor removes the file, so a copy would delete the log while the other object still
    // names it.
    GeneratedLog(const GeneratedLog&) = delete;
    GeneratedLog& operator=(const GeneratedLog&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
};

void ReadWholeLog(benchmark::State& state, bool w3c) {
    logs_test::BindLinkedEngine();
    const GeneratedLog log(w3c);
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(log.path()));
    std::int64_t in_window = 0;
    for (auto _ : state) {
        LogParser parser;
        if (!parser.OpenLog(log.path(), 0, INT32_MAX)) {
            state.SkipWithError("cannot open the generated log");
            return;
        }
        for (std::int16_t r = parser.NextLine(); r != LogParser::kEndOfFile; r = parser.NextLine())
            in_window += r == LogParser::kLineInWindow ? 1 : 0;
        benchmark::DoNotOptimize(parser.ClientAddress());
    }
    // Three iterations must give 3,000,000. The W3C header lines are not in kLines, so they must
    // not be counted either.
    if (in_window != kLines * static_cast<std::int64_t>(state.iterations()))
        state.SkipWithError("not every line was read as a dated line in the window");
    state.SetBytesProcessed(size * static_cast<std::int64_t>(state.iterations()));
    state.counters["lines/s"] = benchmark::Counter(
        static_cast<double>(kLines) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

void PreScanNcsa(benchmark::State& state) {
    ReadWholeLog(state, false);
}
void PreScanW3c(benchmark::State& state) {
    ReadWholeLog(state, true);
}

BENCHMARK(PreScanNcsa)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PreScanW3c)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
