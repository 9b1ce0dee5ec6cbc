// LogParser: the pre-scan reader of the reverse-DNS pass. It reads one log file line by line
// ahead of the analysis, only to find each hit's client address and time, and recognises the
// layout itself (from header lines, else from the first data line) without the engine's reader.
// Only the W3C extended layouts and NCSA common give addresses and times; the other layouts it
// recognises (Netscape flexible, WebSTAR log format, comma-delimited, twelve-tab, five-tab) are
// read through without giving anything.
//
// Lines end at CR or LF; empty lines are skipped. A line is at most 4,096 bytes, or 65,535 bytes
// when the first 512 bytes of the file hold a CR LF; the rest of a longer line is read as the
// next line. The file is read through a buffer.
//
// Dates go through the conversions of the engine the reader was made with (the run's, in the
// reverse-DNS pass): W3C "date time" as UTC (local time for H-Sphere logs) and the common-log date
// with its zone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class IEngine;

class LogParser {
public:
    // Layout codes (6 is not used).
    enum Layout : std::int32_t {
        kUnknown = 0,
        kW3c = 1,
        kWebstarW3c = 2,
        kNcsa = 3,
        kNetscape = 4,
        kWebstarLog = 5,
        kCommaDelimited = 7,
        kTwelveTab = 8,
        kFiveTab = 9,
    };
    // NextLine answers.
    static constexpr std::int16_t kEndOfFile = 0;
    static constexpr std::int16_t kOtherLine = 1;
    static constexpr std::int16_t kLineInWindow = 2;

    static constexpr std::size_t kByteModeLineCap = 4096;
    static constexpr std::size_t kCrLfModeLineCap = 64 * 1024 - 1;

    // A reader whose dates go through the engine given (a run's); it must outlive the reader.
    explicit LogParser(IEngine& engine) : engine_(engine) {}
    // A reader outside a run (tests, tools): the program's engine (Engine::Current) as it is made.
    LogParser();
    ~LogParser() { CloseLog(); }
    LogParser(const LogParser&) = delete;
    LogParser& operator=(const LogParser&) = delete;

    // Opens the file (closing one still open) and resets the state; the window is inclusive at
    // both ends. False when the file cannot be opened.
    [[nodiscard]] bool OpenLog(const std::string& path, std::int64_t from_utc, std::int64_t to_utc);
    // Reads the next non-empty line and parses it: kEndOfFile when nothing is left; kLineInWindow
    // for a data line dated inside the window; kOtherLine for anything else. After a line of a
    // W3C or NCSA file ClientAddress holds the line's client column (also outside the window).
    [[nodiscard]] std::int16_t NextLine();
    [[nodiscard]] const std::string& ClientAddress() const { return client_address_; }
    // Bytes read so far (0 when no file is open).
    [[nodiscard]] std::int64_t LogPosition() const;
    void CloseLog();

    // The state after the last line, for tests and the fuzzer.
    [[nodiscard]] Layout CurrentLayout() const { return layout_; }
    [[nodiscard]] std::int64_t LineTimeUtc() const { return line_time_utc_; }
    [[nodiscard]] std::string_view CurrentLine() const { return line_; }
    [[nodiscard]] bool CrLfMode() const { return crlf_mode_; }

    // Parses one line as NextLine does after reading it (the fuzzer feeds lines directly).
    std::int16_t ParseLine(std::string_view line);

private:
    [[nodiscard]] bool FillBuffer();
    [[nodiscard]] bool ReadRawLine();
    void ParseW3cHeader(std::string_view line);
    void ParseLogFormatHeader(std::string_view line);
    void ParseFormatLine(std::string_view line);
    void GuessFormat(std::string_view line);
    [[nodiscard]] bool ExtractFields(std::string_view line);
    void ClearColumns() { date_column_ = time_column_ = client_column_ = -1; }
    void SetLayout(Layout layout, std::string_view separator, bool times_are_utc);

    IEngine& engine_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t buffer_pos_ = 0;
    std::size_t buffer_len_ = 0;
    std::int64_t buffer_start_ = 0;  // file offset of buffer_[0]
    bool at_end_ = false;
    bool crlf_mode_ = false;
    std::string spill_;  // a line that crosses the buffer's end
    std::string_view line_;

    Layout layout_ = kUnknown;
    std::string separator_ = " ";
    bool times_are_utc_ = true;
    bool local_time_override_ = false;
    int date_column_ = -1;
    int time_column_ = -1;
    int client_column_ = -1;
    std::int64_t from_ = 0;
    std::int64_t to_ = 0;
    std::int64_t line_time_utc_ = -1;
    std::string client_address_;
};
