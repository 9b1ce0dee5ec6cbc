// Reads arbitrary bytes as a log file with the pre-scan reader and checks what it promises of
// any file: every line within its mode's cap, the position only growing and ending at the file's
// size, and a client address only from the layouts that give one.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_temp.h"
#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/logs/log_parser.h"

namespace {

// The engine's conversions are fuzzed with the engine; here any text starting with a digit is a
// time inside the window, so both answers of a data line are reached.
class DigitDates : public IEngine {
public:
    EngineTime Lv2Date_UtcStringToUtc(std::string_view text) override { return Convert(text); }
    EngineTime Lv2Date_LocalStringToUtc(std::string_view text) override { return Convert(text); }
    EngineTime ClfStringToUtc(std::string_view text) override { return Convert(text); }

private:
    static EngineTime Convert(std::string_view text) {
        return !text.empty() && text[0] >= '0' && text[0] <= '9' ? text[0] - '0' + 1 : 0;
    }
};

// The file the inputs are written to, in the target's folder.
struct InputFile {
    InputFile() : path((fuzz_temp::folder("prescan-fuzz") / "input.log").string()) {
        Services::Replace(&Services::engine, std::make_shared<DigitDates>());
    }
    std::string path;
};

const std::string& FilePath() {
    static const InputFile file;
    return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = FilePath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    LogParser parser;
    if (!parser.OpenLog(path, 0, INT32_MAX)) std::abort();
    const std::size_t cap =
        parser.CrLfMode() ? LogParser::kCrLfModeLineCap : LogParser::kByteModeLineCap;
    std::int64_t position = 0;
    for (;;) {
        const std::int16_t result = parser.NextLine();
        if (result == LogParser::kEndOfFile) break;
        if (result != LogParser::kOtherLine && result != LogParser::kLineInWindow) std::abort();
        if (parser.CurrentLine().empty() || parser.CurrentLine().size() > cap) std::abort();
        if (parser.LogPosition() < position) std::abort();
        position = parser.LogPosition();
        const auto layout = parser.CurrentLayout();
        const bool gives_clients = layout == LogParser::kW3c || layout == LogParser::kWebstarW3c ||
                                   layout == LogParser::kNcsa;
        if (!parser.ClientAddress().empty() && !gives_clients) std::abort();
        if (result == LogParser::kLineInWindow && parser.LineTimeUtc() < 0) std::abort();
    }
    if (parser.LogPosition() != static_cast<std::int64_t>(size)) std::abort();
    return 0;
}
