/*
 * Splits a binary stream into lines one character at a time and passes each to a callback, then
 * reports progress if the rounded percent differs from the last one.
 */
#include "analyser/logs/cache_file_lines.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace CacheFileLines {

namespace {

bool ReadLine(std::istream& in, std::string& line) {
    line.clear();
    char c = 0;
    bool any = false;
    while (in.get(c)) {
        any = true;
        if (c == '\n') return true;
        if (c == '\r') {
            // Takes the LF of a CR LF pair, which would otherwise come back as an extra empty
            // line.
            if (in.peek() == '\n') in.get(c);
            return true;
        }
        line.push_back(c);
    }
    // True for a last line without a line ending: "a\nb" gives two lines, "a\n" one.
    return any;
}

}  // namespace

bool Read(const std::string& path, const std::function<void(std::string_view line)>& on_line,
          const std::function<void(int percent)>& on_percent) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::error_code ec;
    const auto length = static_cast<double>(std::filesystem::file_size(path, ec));
    int shown = -1;
    std::string line;
    while (ReadLine(file, line)) {
        on_line(line);
        const auto position = static_cast<double>(file.tellg());
        // At 50 of 400 bytes, 12.5 rounds to 13. A position of -1, at the end of the file, counts
        // as 100.
        const int percent =
            length > 0 && position >= 0
                ? std::min(100, static_cast<int>(std::lround(position / length * 100)))
                : 100;
        if (percent == shown) continue;
        shown = percent;
        if (on_percent) on_percent(percent);
    }
    return true;
}

}  // namespace CacheFileLines
