/*
 * Cuts a log file into lines and takes a client address and a time from those whose layout
 * provides them. NextLine gets a line from ReadRawLine and hands it to ParseLine. Header lines set
 * the layout, separator and column numbers, which stay in force for the lines after them; without
 * a header, GuessFormat sets them from a data line. ExtractFields then reads the fields by that
 * shared state, and ParseLine compares the time with the window. OpenLog resets all of it, so it
 * comes before the first NextLine.
 */
#include "analyser/logs/log_parser.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "analyser/common/i_engine.h"
#include "analyser/common/text_codec.h"

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kCrLfProbe = 512;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Calls visit(index, field) for the fields of the line split at every separator (two separators
// in a row give an empty field), until visit answers false.
template <typename Visit>
void ForEachField(std::string_view line, std::string_view separator, Visit visit) {
    int index = 0;
    for (;;) {
        const std::size_t next = line.find(separator);
        // At the last field next is npos, so substr yields the whole rest before the loop ends.
        if (!visit(index, line.substr(0, next)) || next == std::string_view::npos) return;
        line.remove_prefix(next + separator.size());
        ++index;
    }
}

// The field at a 0-based column; nullopt for column -1 or past the last field.
std::optional<std::string_view> FieldAt(std::string_view line, std::string_view separator,
                                        int column) {
    if (column < 0) return std::nullopt;
    std::optional<std::string_view> found;
    ForEachField(line, separator, [&](int index, std::string_view field) {
        if (index < column) return true;
        found = field;
        return false;
    });
    return found;
}

// One of the engine's date conversions.
using DateConversion = EngineTime (IEngine::*)(std::string_view text);

// The engine's conversion of "first second" (a blank between), built in place; 0 for a text too
// long to be a date.
std::int64_t ConvertJoined(IEngine& engine, DateConversion conversion, std::string_view first,
                           std::string_view second) {
    std::array<char, 64> bytes{};
    // The 2 covers the blank and one byte that stays zero after the text, so the two fields may
    // hold 62 bytes together.
    if (first.size() + second.size() + 2 > bytes.size()) return 0;
    char* end = std::copy(first.begin(), first.end(), bytes.begin());
    *end++ = ' ';
    end = std::copy(second.begin(), second.end(), end);
    return (engine.*conversion)(
        std::string_view(bytes.data(), static_cast<std::size_t>(end - bytes.data())));
}

// The column names of a header line, from `offset` on, split at `separator`; each name, lower
// case, goes to assign(position, name).
template <typename Assign>
void ReadColumnNames(std::string_view line, std::size_t offset, std::string_view separator,
                     Assign assign) {
    // A line with nothing after the offset assigns no columns; substr beyond the end would throw.
    if (line.size() <= offset) return;
    ForEachField(line.substr(offset), separator, [&](int index, std::string_view name) {
        assign(index, TextCodec::AsciiLower(name));
        return true;
    });
}

}  // namespace

LogParser::LogParser() : LogParser(Engine::Current()) {}

bool LogParser::OpenLog(const std::string& path, std::int64_t from_utc, std::int64_t to_utc) {
    CloseLog();
    layout_ = kUnknown;
    local_time_override_ = false;
    times_are_utc_ = true;
    from_ = from_utc;
    to_ = to_utc;
    ClearColumns();
    line_time_utc_ = -1;
    client_address_.clear();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    buffer_.resize(kBufferSize);
    // Both must be zero before the first FillBuffer, which adds the old buffer_len_ to
    // buffer_start_; a length left from an earlier file would shift every position.
    buffer_pos_ = buffer_len_ = 0;
    buffer_start_ = 0;
    at_end_ = false;
    (void)FillBuffer();
    // Only what the first read brought is probed, at most 512 bytes; an empty file gives byte
    // mode.
    const std::string_view head(buffer_.data(), std::min(buffer_len_, kCrLfProbe));
    crlf_mode_ = head.find("\r\n") != std::string_view::npos;
    return true;
}

void LogParser::CloseLog() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // line_ may point into spill_ or buffer_, so it is dropped together with the text.
    line_ = {};
    spill_.clear();
}

// Counts the bytes consumed, not those read ahead: with buffer_start_ 65536 and buffer_pos_ 100 it
// answers 65636.
std::int64_t LogParser::LogPosition() const {
    return fd_ < 0 ? 0 : buffer_start_ + static_cast<std::int64_t>(buffer_pos_);
}

// Overwrites the whole buffer, so a caller in the middle of a line must first save its piece in
// spill_. A read error ends the file just as a real end does, and at_end_ keeps later calls from
// reading again.
bool LogParser::FillBuffer() {
    if (at_end_ || fd_ < 0) return false;
    buffer_start_ += static_cast<std::int64_t>(buffer_len_);
    buffer_pos_ = buffer_len_ = 0;
    ssize_t got = 0;
    do {
        // A read interrupted by a signal is repeated rather than taken for the end.
        got = ::read(fd_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        at_end_ = true;
        return false;
    }
    buffer_len_ = static_cast<std::size_t>(got);
    return true;
}

// Leaves in line_ a view of the buffer when the line lies in it whole, else of spill_, where the
// pieces are joined. Either view holds only until the next read.
bool LogParser::ReadRawLine() {
    spill_.clear();
    line_ = {};
    if (buffer_pos_ >= buffer_len_ && !FillBuffer()) return false;
    // Line ends before the line are skipped; only line ends left make an empty last line.
    for (;;) {
        while (buffer_pos_ < buffer_len_ && IsLineEnd(buffer_[buffer_pos_])) ++buffer_pos_;
        if (buffer_pos_ < buffer_len_) break;
        if (!FillBuffer()) return true;
    }
    const std::size_t cap = crlf_mode_ ? kCrLfModeLineCap : kByteModeLineCap;
    bool spilling = false;
    for (;;) {
        const std::size_t start = buffer_pos_;
        // spill_ never exceeds cap, because a piece is limited to the room left; the subtraction
        // cannot wrap.
        const std::size_t room = cap - spill_.size();
        const std::size_t limit = std::min(buffer_len_, start + room);
        std::size_t p = start;
        while (p < limit && !IsLineEnd(buffer_[p])) ++p;
        buffer_pos_ = p;
        const std::string_view piece(buffer_.data() + start, p - start);
        // The scan stopped at a line end or used up the room. Otherwise it reached the end of the
        // buffer and the line may go on in the next one. In byte mode a 10,000-byte line comes out
        // as 4096, 4096 and 1808 bytes.
        const bool complete = p < limit || piece.size() == room;
        if (complete && !spilling) {
            line_ = piece;
            return true;
        }
        spill_.append(piece);
        spilling = true;
        // At the end of the file, a last line without a line end is still returned.
        if (complete || !FillBuffer()) {
            line_ = spill_;
            return true;
        }
    }
}

std::int16_t LogParser::NextLine() {
    for (;;) {
        if (!ReadRawLine()) return kEndOfFile;
        // An empty line here means that only line ends were left; the next ReadRawLine then
        // answers false.
        if (!line_.empty()) return ParseLine(line_);
    }
}

std::int16_t LogParser::ParseLine(std::string_view line) {
    // Reset for each line, so a header or an undated line never shows the time or address of the
    // line before it.
    line_time_utc_ = -1;
    client_address_.clear();
    if (line.empty()) return kOtherLine;
    switch (line.front()) {
        case ';':
            return kOtherLine;
        case '#':
            ParseW3cHeader(line);
            return kOtherLine;
        case '!':
            ParseLogFormatHeader(line);
            return kOtherLine;
        default:
            break;
    }
    if (line.starts_with("format=")) {
        ParseFormatLine(line);
        return kOtherLine;
    }
    // Tried on each data line until one fits; after that the layout changes only by a header.
    if (layout_ == kUnknown) GuessFormat(line);
    if (layout_ == kUnknown) return kOtherLine;
    // Must run before the window test, since it sets line_time_utc_. A line without date and time
    // fields keeps -1, and a W3C pair of the wrong length gives 0; a window starting above 0
    // excludes both.
    const bool extracted = ExtractFields(line);
    const bool in_window = from_ <= line_time_utc_ && line_time_utc_ <= to_;
    return extracted && in_window ? kLineInWindow : kOtherLine;
}

void LogParser::SetLayout(Layout layout, std::string_view separator, bool times_are_utc) {
    layout_ = layout;
    separator_ = separator;
    times_are_utc_ = times_are_utc;
}

void LogParser::ParseW3cHeader(std::string_view line) {
    if (line.starts_with("#Software: Microsoft Internet") ||
        line.starts_with("#Software: Dolphin Speedstar")) {
        SetLayout(kW3c, " ", true);
    } else if (line.starts_with("#Software: H-Sphere log plugin")) {
        SetLayout(kW3c, " ", false);
        // Stays set until the next OpenLog, so a later software line that selects UTC does not
        // turn local times off.
        local_time_override_ = true;
    } else if (line.starts_with("#Software: WebSTAR")) {
        SetLayout(kWebstarW3c, "\t", true);
    } else if (line.starts_with("#Fields:") && (layout_ == kW3c || layout_ == kWebstarW3c)) {
        ClearColumns();
        const std::string_view names_separator = layout_ == kWebstarW3c ? "\t" : " ";
        // Offset 9 skips "#Fields:" and the blank, so "#Fields: date time c-ip" gives columns 0, 1
        // and 2.
        ReadColumnNames(line, 9, names_separator, [&](int index, const std::string& name) {
            if (name == "date" || name == "%sysdate%")
                date_column_ = index;
            else if (name == "time")
                time_column_ = index;
            else if (name == "cs-ip" || name == "c-ip" || name == "c-dns" ||
                     name == "%ses->client.ip%")
                client_column_ = index;
        });
    }
}

void LogParser::ParseLogFormatHeader(std::string_view line) {
    // Tested before the general prefix below, which this line matches too.
    if (line.starts_with("!!LOG_FORMAT COMMON_LOG_FORMAT")) {
        SetLayout(kNcsa, " ", false);
        client_column_ = 0;
        date_column_ = 3;
        time_column_ = 4;
        return;
    }
    if (!line.starts_with("!!LOG_FORMAT ")) return;
    ClearColumns();
    SetLayout(kWebstarLog, "\t", false);
    // The names are split at blanks, although the data lines of this layout are split at tabs.
    ReadColumnNames(line, 13, " ", [&](int index, const std::string& name) {
        if (name == "date")
            date_column_ = index;
        else if (name == "time")
            time_column_ = index;
        else if (name == "cs-ip" || name == "c-ip")
            client_column_ = index;
    });
}

void LogParser::ParseFormatLine(std::string_view line) {
    SetLayout(kNetscape, " ", false);
    ClearColumns();
    ReadColumnNames(line, 7, " ", [&](int index, const std::string& name) {
        if (name == "%ses->client.ip%") {
            client_column_ = index;
        } else if (name == "[%sysdate%]") {
            date_column_ = index;
            time_column_ = index + 1;
        }
    });
}

void LogParser::GuessFormat(std::string_view line) {
    const auto commas = std::count(line.begin(), line.end(), ',');
    const auto blanks = std::count(line.begin(), line.end(), ' ');
    const auto tabs = std::count(line.begin(), line.end(), '\t');
    // Commas come first: a line separated by ", " also has enough blanks to pass for NCSA. The tab
    // counts must match exactly, and a line that fits nothing leaves the layout unknown.
    if (commas >= 15) {
        SetLayout(kCommaDelimited, ", ", false);
    } else if (tabs == 12 || tabs == 5) {
        SetLayout(tabs == 12 ? kTwelveTab : kFiveTab, " ", false);
        ClearColumns();
    } else if (blanks >= 6) {
        SetLayout(kNcsa, " ", false);
        // In "host - - [dd/Mon/yyyy:hh:mm:ss +zzzz]", split at blanks, field 0 is the client, 3
        // the date and 4 the zone.
        client_column_ = 0;
        date_column_ = 3;
        time_column_ = 4;
    }
}

bool LogParser::ExtractFields(std::string_view line) {
    const auto date = FieldAt(line, separator_, date_column_);
    const auto time = FieldAt(line, separator_, time_column_);
    switch (layout_) {
        case kW3c:
        case kWebstarW3c: {
            if (date && time) {
                // "yyyy-mm-dd" and "hh:mm:ss" with a blank between: 10 + 1 + 8.
                constexpr std::size_t kDateTimeLength = 19;
                const bool utc = times_are_utc_ && !local_time_override_;
                line_time_utc_ = date->size() + 1 + time->size() != kDateTimeLength
                                     ? 0
                                     : ConvertJoined(engine_,
                                                     utc ? &IEngine::Lv2Date_UtcStringToUtc
                                                         : &IEngine::Lv2Date_LocalStringToUtc,
                                                     *date, *time);
            }
            break;
        }
        case kNcsa: {
            // "[dd/Mon/yyyy:hh:mm:ss" has 21 characters, with the colon before the seconds at
            // index 18. The brackets are cut off before the conversion.
            constexpr std::size_t kDateLength = 21;
            if (date && time && date->size() == kDateLength && date->front() == '[' &&
                (*date)[18] == ':' && (time->size() == 5 || time->size() == 6) &&
                time->back() == ']') {
                line_time_utc_ = ConvertJoined(engine_, &IEngine::ClfStringToUtc, date->substr(1),
                                               time->substr(0, time->size() - 1));
            }
            break;
        }
        case kNetscape:
        case kWebstarLog:
            return true;
        default:
            return false;
    }
    // Runs even when the date did not convert, so the address is there for undated lines too.
    if (auto client = FieldAt(line, separator_, client_column_)) client_address_ = *client;
    return true;
}
