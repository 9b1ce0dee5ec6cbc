// Turns one cleaned data line into a LogLine by the set's layout: client, times, URL, status,
// bytes, referrer, agent, user, query, method and cookie. Texts are views into the set's own
// line buffer or its scratch buffers, so parsing allocates nothing once the buffers have grown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logs/layout.h"
#include "time_zone.h"

namespace lv2 {

// The engine's numbers of request methods; unknown or overlong methods give fallback.
[[nodiscard]] std::int32_t method_id(std::string_view method,
                                     std::int32_t fallback = LV2_METHOD_GET);

enum class UrlSource : std::uint8_t { kNone, kStem, kWhole };

struct LogLine {
    std::string_view ip_or_host;
    BrokenDownTime local_time;  // the date and time fields as the log wrote them
    std::int64_t time = 0;
    std::string_view url;
    std::int32_t status = 0;
    std::uint64_t bytes = 0;  // at most kMaxBytesField
    std::string_view referrer;
    std::string_view user_agent;
    std::string_view server_address;
    std::string_view user_name;
    std::string_view query;  // empty when the line has none
    std::int32_t method = LV2_METHOD_GET;
    std::string_view cookie;
    bool bad_bytes = false;  // the bytes column was past kMaxBytesField and is read as 0

    // Back to a fresh line's values, field by field (every line does this; assigning a whole
    // new LogLine compiles to "rep stos", which is slow to start). A new field goes here too.
    void clear() {
        ip_or_host = {};
        local_time = BrokenDownTime{};
        local_time.isdst = -1;
        time = 0;
        url = {};
        status = 0;
        bytes = 0;
        referrer = {};
        user_agent = {};
        server_address = {};
        user_name = {};
        query = {};
        method = LV2_METHOD_GET;
        cookie = {};
        bad_bytes = false;
    }
};

struct UrlEntry;
struct ReferrerEntry;

// The hashes of a line's URL, referrer and visitor key, worked out where the line was parsed
// (see Visits::hash_line), and the URL and referrer records found there (see LookupHints);
// nullptr when they are to be looked up.
struct LineHashes {
    std::size_t url = 0;
    std::size_t referrer = 0;
    std::size_t visitor = 0;
    UrlEntry* url_entry = nullptr;
    ReferrerEntry* referrer_entry = nullptr;
};

enum class ParseResult : std::uint8_t {
    kOk,
    kNoUrl,         // the layout has no URL column or the line ended before it
    kNoDate,        // the layout has no date column or the line ended before it
    kBadDate,       // the date column does not read as a date, or an impossible one
    kWrongService,  // a W3SVC column of another service (FTP, SMTP)
};
inline constexpr int kParseResultCount = 5;

// What the default page names allow at a slash, made once per run: a slash can start a name
// that begins with "/" only when the letters after it are those of such a name. Names of three
// bytes or more give their second and third letters (a 256-bit set of a hash of the two), names
// of two bytes their second letter (a 256-bit set); a name "/" alone allows every slash. The
// sets may let through a slash that starts no name, never hold back one that does.
struct DefaultPageFilter {
    std::uint64_t second[4] = {0, 0, 0, 0};
    std::uint64_t pairs[4] = {0, 0, 0, 0};
    bool any_slash_name = false;
    bool short_name = false;
    bool every_name_slashed = true;  // no name without the leading "/" (those start anywhere)
    bool ready = false;              // made by of(); parse_line makes its own when not
    [[nodiscard]] static DefaultPageFilter of(const std::vector<std::string>& names);
    // The bit of a name's second and third letters (lower case) in pairs.
    [[nodiscard]] static unsigned pair_bit(unsigned char second, unsigned char third) {
        return (second * 7U + third * 131U) & 255U;
    }
};

struct ParseOptions {
    bool join_query = false;         // option 4
    bool trim_default_pages = true;  // option 14
    const std::vector<std::string>* default_pages = nullptr;
    DefaultPageFilter default_page_filter;  // of *default_pages
    ZoneCursor* local_zone = nullptr;       // for dates the log writes in local time
};

// What the last common-format date column read gave, so that the next line of the same day
// (nearly every line) compares its date and zone with these bytes and reads only its time.
struct ClfDayCache {
    char day[12] = {};   // "dd/Mon/yyyy:" as the column wrote it
    char zone[6] = {};   // " +hhmm" after the time
    bool valid = false;  // the bytes above were read in the usual form
    std::int32_t mday = 0, mon = 0, year = 0;
    std::int32_t seconds_behind = 0;
};

// The seconds of the last day a line's date fields named (as fields_to_seconds reads them at
// midnight): lines come in time order, so most share the day of the line before.
struct DaySecondsCache {
    bool valid = false;
    std::int32_t mday = 0, mon = 0, year = 0;
    std::int64_t seconds = 0;
};

// Buffers a set keeps from line to line (its pending line points into them), and what the last
// line's date gave.
struct LineScratch {
    std::string joined;
    std::string trimmed;
    ClfDayCache clf_day;
    DaySecondsCache day_seconds;
};

// Cleans a raw line in place: control bytes (and NUL) become "!", TAB/CR/LF stay, and "]]>" is
// broken up as "}}>" so that no text can end a CDATA section of the report XML.
void clean_line(char* line, std::size_t length);

struct ParseState;
class Tokenizer;
// What one column means: fills the line's fields from the column; false when the line must be
// skipped as a request of another service.
using FieldHandler = bool (*)(std::string_view column, ParseState& state);

// A layout compiled once into the handlers of its columns, so that reading a line runs one
// handler per column instead of deciding per line what each field letter means.
class CompiledLayout {
public:
    CompiledLayout() = default;
    explicit CompiledLayout(const Layout& layout);

    [[nodiscard]] char first_delimiter() const { return first_delimiter_; }
    [[nodiscard]] bool local_w3c_dates() const { return local_w3c_dates_; }
    [[nodiscard]] bool url_encoded_agents() const { return url_encoded_agents_; }
    // Runs the column handlers over the line's columns until the line or the layout ends; false
    // when a handler refuses the line.
    [[nodiscard]] bool run_columns(Tokenizer& tok, ParseState& st) const;

private:
    // A column handler, or a change of the column splitter (handler null).
    struct Step {
        FieldHandler handle = nullptr;
        char delimiter = 'S';
    };

    // The NCSA layout's handlers in one function, or null for the steps.
    bool (*run_fixed_)(Tokenizer&, ParseState&) = nullptr;
    char first_delimiter_ = 'S';  // the splitter of the line's first column
    std::vector<Step> steps_;
    bool local_w3c_dates_ = false;     // W3C dates ("3") are local time (H-Sphere)
    bool url_encoded_agents_ = false;  // W3C (IIS) writes agents URL-encoded
};

// Parses the line (mutable: some columns are decoded or trimmed in place).
[[nodiscard]] ParseResult parse_line(char* line, std::size_t length, const CompiledLayout& fields,
                                     const ParseOptions& options, LineScratch& scratch,
                                     LogLine& out);
// The same for a layout compiled for this one line (tests and tools).
[[nodiscard]] ParseResult parse_line(char* line, std::size_t length, const Layout& layout,
                                     const ParseOptions& options, LineScratch& scratch,
                                     LogLine& out);

// Removes the first default page name found in the URL (see the trimming rules); the result may
// live in scratch.
[[nodiscard]] std::string_view trim_default_page(std::string_view url,
                                                 const std::vector<std::string>& names,
                                                 LineScratch& scratch);
[[nodiscard]] std::string_view trim_default_page(std::string_view url,
                                                 const std::vector<std::string>& names,
                                                 const DefaultPageFilter& filter,
                                                 LineScratch& scratch);

// Date grammars shared with the file dating.
struct DateFields {
    BrokenDownTime tm;
    bool date = false;
    bool time = false;
};
// Numeric date by the date-order rule; returns the position after the third separator.
std::size_t read_numeric_date(std::string_view col, BrokenDownTime& tm);
bool read_w3c_date(std::string_view col, BrokenDownTime& tm);
bool read_named_date(std::string_view col, BrokenDownTime& tm);  // "Sat, 17 Jun 2006"
bool read_time_of_day(std::string_view col, BrokenDownTime& tm);

}  // namespace lv2
