/*
 * Turns received bytes into a response head and decoded body bytes, keeping its place between
 * calls so input may be split anywhere. While the header is read, feed gathers bytes into line_
 * and passes each full line to header_line. The blank line leads to end_of_header, which works out
 * the framing and hands the head to the sink before any body byte. From then on feed routes bytes
 * to body or chunked, which share left_ as the count still due. A failure sets a final state that
 * stops feed until reset is called.
 */
#include "http/kt_http_resp.h"
#include "http/kt_http_chars.h"

#include <algorithm>
#include <cctype>

namespace {

// Calls `each` for every comma-separated element of a list field (RFC 9110 section 5.6.1).
template <class F>
void for_each_item(std::string_view value, F each) {
    // "a, b" gives "a" and "b", and "a,,b" also passes an empty element between them. An empty
    // value, or the nothing after a trailing comma, makes no call.
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        each(kt_http_trim(value.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a decimal number of at most 18 digits; false when there is none or it is too long.
bool read_decimal(std::string_view& s, std::int64_t& out) {
    std::size_t n = 0;
    std::int64_t v = 0;
    while (n < s.size() && is_digit(s[n])) {
        // Eighteen digits give at most 10^18 - 1, which fits in 64 signed bits, so the
        // multiplication cannot overflow. Leading zeros count as digits too.
        if (n >= 18) return false;
        v = v * 10 + (s[n] - '0');
        ++n;
    }
    if (n == 0) return false;
    s.remove_prefix(n);
    out = v;
    return true;
}

}  // namespace

// The pointer refers into the fields vector, so it is valid only until a field is added or the
// head is cleared.
const std::string* KT_HttpRespHead::field(std::string_view name) const {
    for (const KT_HttpField& f : fields) {
        if (kt_http_ieq(f.name, name)) return &f.value;
    }
    return nullptr;
}

std::vector<std::string> KT_HttpRespHead::fields_of(std::string_view name) const {
    std::vector<std::string> out;
    for (const KT_HttpField& f : fields) {
        if (kt_http_ieq(f.name, name)) out.push_back(f.value);
    }
    return out;
}

void KT_HttpRespHead::clear() {
    *this = KT_HttpRespHead();
}

void KT_HttpResp::reset(bool head_request) {
    state_ = State::status;
    chunk_ = Chunk::size;
    head_request_ = head_request;
    no_body_ = false;
    until_close_ = false;
    interim_ = 0;
    header_bytes_ = 0;
    left_ = 0;
    body_bytes_ = 0;
    line_.clear();
    error_.clear();
    head_.clear();
}

// Returns false in every case, so callers can set the state and leave with one return statement.
bool KT_HttpResp::fail(std::string text) {
    state_ = State::failed;
    error_ = std::move(text);
    return false;
}

// A body that ran to the close used up the connection, so finishing normally is not enough here.
bool KT_HttpResp::reusable() const {
    return state_ == State::done && !head_.close && !until_close_;
}

// The shortest line accepted is 12 characters, such as "HTTP/1.1 200", which leaves the reason
// empty. The numbers are stored as they are read, so head may be partly filled when this returns
// false.
bool KT_HttpResp::parse_status(std::string_view line, KT_HttpRespHead& head) {
    if (line.size() < 12 || line.substr(0, 5) != "HTTP/") return false;
    line.remove_prefix(5);
    if (!is_digit(line[0]) || line[1] != '.' || !is_digit(line[2]) || line[3] != ' ') return false;
    head.major = static_cast<std::uint32_t>(line[0] - '0');
    head.minor = static_cast<std::uint32_t>(line[2] - '0');
    line.remove_prefix(4);
    if (line.size() < 3 || !is_digit(line[0]) || !is_digit(line[1]) || !is_digit(line[2]))
        return false;
    head.status =
        static_cast<std::uint32_t>((line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'));
    if (head.status < 100) return false;
    line.remove_prefix(3);
    // The code must be exactly three digits: "2000" is refused here because a digit follows where
    // a blank is needed.
    if (!line.empty() && line[0] != ' ') return false;
    head.reason = std::string(kt_http_trim(line));
    return true;
}

std::int64_t KT_HttpResp::parse_length(std::string_view value) {
    value = kt_http_trim(value);
    std::int64_t v = -1;
    // The number must fill the whole trimmed value, so "12 34", "+5" and "5x" all give -1.
    if (!read_decimal(value, v) || !value.empty()) return -1;
    return v > (std::int64_t{1} << 62) ? -1 : v;
}

bool KT_HttpResp::parse_content_range(std::string_view value, KT_HttpRespHead& head) {
    value = kt_http_trim(value);
    if (value.size() < 6 || !kt_http_ieq(value.substr(0, 6), "bytes ")) return false;
    value.remove_prefix(6);
    value = kt_http_trim(value);
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t total = -1;
    if (!read_decimal(value, first) || value.empty() || value[0] != '-') return false;
    value.remove_prefix(1);
    if (!read_decimal(value, last) || value.empty() || value[0] != '/' || last < first)
        return false;
    value.remove_prefix(1);
    if (value == "*") {
        // Positions count from zero, so a known total must be greater than last: 500 is the
        // smallest total that goes with last 499.
        total = -1;
    } else if (!read_decimal(value, total) || !value.empty() || total <= last) {
        return false;
    }
    head.range_first = first;
    head.range_last = last;
    head.range_total = total;
    return true;
}

// Collects bytes into line_ up to LF (CR before it dropped). False on a NUL byte or a line over
// the limit.
bool KT_HttpResp::take_line(const unsigned char* bytes, std::size_t count, std::size_t& used,
                            bool& complete) {
    complete = false;
    while (used < count) {
        const unsigned char c = bytes[used++];
        // The count covers line ends as well and is not reset after an interim reply, so all
        // header blocks of one response share the limit.
        if (++header_bytes_ > kMaxHeader) return fail("The response header is too large.");
        if (c == '\n') {
            // A line cut by the end of the input stays in line_ and is continued by the next call.
            // The CR is therefore dropped only when the LF arrives, even if the two come in
            // different calls.
            if (!line_.empty() && line_.back() == '\r') line_.pop_back();
            complete = true;
            return true;
        }
        if (c == 0) return fail("The response header holds a NUL byte.");
        line_.push_back(static_cast<char>(c));
        if (line_.size() > kMaxLine) return fail("A response header line is too long.");
    }
    return true;
}

bool KT_HttpResp::add_field() {
    const std::size_t colon = line_.find(':');
    if (colon == std::string::npos) return true;  // not a field: ignored
    if (head_.fields.size() >= kMaxFields) return fail("The response has too many header fields.");
    head_.fields.push_back({std::string(kt_http_trim(std::string_view(line_).substr(0, colon))),
                            std::string(kt_http_trim(std::string_view(line_).substr(colon + 1)))});
    return true;
}

bool KT_HttpResp::header_line(KT_HttpRespSink& sink) {
    if (state_ == State::status) {
        if (line_.empty()) return true;  // blank lines before a status line are skipped
        // The quoted text is cut at 80 characters because the line may be up to kMaxLine long.
        if (!parse_status(line_, head_))
            return fail("Malformed status line: " + line_.substr(0, 80));
        state_ = State::fields;
        return true;
    }
    if (line_.empty()) return end_of_header(sink);
    // An obsolete line folding continues the previous field, joined with a blank (RFC 9112
    // section 5.2).
    if ((line_[0] == ' ' || line_[0] == '\t') && !head_.fields.empty()) {
        std::string& v = head_.fields.back().value;
        v += ' ';
        v += kt_http_trim(line_);
        return v.size() <= kMaxLine || fail("A response header line is too long.");
    }
    return add_field();
}

bool KT_HttpResp::end_of_header(KT_HttpRespSink& sink) {
    if (head_.status < 200) {
        if (head_.status == 101) return fail("The server switched protocols unasked.");
        // The counter rises first, so 32 interim replies pass and the 33rd fails.
        if (++interim_ > kMaxInterim) return fail("Too many interim responses.");
        sink.on_interim(head_);
        // The head must be emptied before the next status line, or the interim fields would mix
        // with the final ones. A sink that needs interim values has to copy them in on_interim.
        head_.clear();
        state_ = State::status;
        return true;
    }
    std::int64_t length = -1;
    bool length_ok = true;
    for (const std::string& v : head_.fields_of("Content-Length")) {
        for_each_item(v, [&](std::string_view item) {
            const std::int64_t n = parse_length(item);
            // Repeats must agree, whether in one field or several: "5, 5" counts as 5, while "5,
            // 6" fails. Once false, length_ok stays false, whatever later items hold.
            if (n < 0 || (length >= 0 && n != length)) length_ok = false;
            length = n;
        });
    }
    if (!length_ok) return fail("Invalid content-length responded by the server.");
    head_.content_length = length;
    head_.length_estimated = sizes_unreliable_ && length > 0;
    bool coded = false;
    for (const std::string& v : head_.fields_of("Transfer-Encoding")) {
        for_each_item(v, [&](std::string_view item) {
            coded = true;
            // The last coding decides: "gzip, chunked" sets the flag, while "chunked, gzip" clears
            // it again and leaves only coded set.
            head_.chunked = kt_http_ieq(item, "chunked");
        });
    }
    bool keep_alive = false;
    for (const std::string& v : head_.fields_of("Connection")) {
        for_each_item(v, [&](std::string_view item) {
            if (kt_http_ieq(item, "close")) head_.close = true;
            if (kt_http_ieq(item, "keep-alive")) keep_alive = true;
        });
    }
    // "close" wins when both options are sent, since keep-alive only prevents this HTTP/1.0
    // default.
    if (head_.major == 1 && head_.minor == 0 && !keep_alive) head_.close = true;
    if (const std::string* cr = head_.field("Content-Range")) (void)parse_content_range(*cr, head_);

    no_body_ = head_request_ || head_.status == 204 || head_.status == 304;
    // The sink sees the head before the framing below is chosen, so close may still turn true
    // after this call.
    if (!sink.on_head(head_, no_body_)) return fail(error_.empty() ? "Response refused." : error_);
    if (no_body_) {
        state_ = State::done;
        return true;
    }
    state_ = State::body;
    if (head_.chunked) {
        // A length beside a chunked coding is ignored, and the connection is not reused
        // (RFC 9112 section 6.3).
        if (length >= 0) head_.close = true;
        return true;
    }
    if (coded) {
        until_close_ = true;  // a coding that does not end in chunked runs to the close
        head_.close = true;
        return true;
    }
    if (length > 0 && sizes_unreliable_) {
        // The length is only an estimate: the body ends with the connection.
        until_close_ = true;
        head_.close = true;
        return true;
    }
    if (length >= 0) {
        left_ = length;
        // An empty body must finish here, because feed reaches the body code only when more bytes
        // arrive.
        if (left_ == 0) state_ = State::done;
        return true;
    }
    until_close_ = true;
    head_.close = true;
    return true;
}

bool KT_HttpResp::deliver(const unsigned char* bytes, std::size_t count, KT_HttpRespSink& sink) {
    if (count == 0) return true;
    // Counted before the sink is called, so a refused piece is included in body_bytes.
    body_bytes_ += count;
    if (!sink.on_body(bytes, count)) return fail(error_.empty() ? "Body refused." : error_);
    return true;
}

std::size_t KT_HttpResp::body(const unsigned char* bytes, std::size_t count,
                              KT_HttpRespSink& sink) {
    if (head_.chunked) return chunked(bytes, count, sink);
    std::size_t n = count;
    // The smaller value is taken in 64 bits and never exceeds count, so a length larger than
    // size_t is not cut by the cast. With 5 bytes left and 8 received, 5 are used and 3 stay with
    // the caller.
    if (!until_close_)
        n = static_cast<std::size_t>(
            std::min<std::int64_t>(left_, static_cast<std::int64_t>(count)));
    if (!deliver(bytes, n, sink)) return n;
    if (!until_close_) {
        left_ -= static_cast<std::int64_t>(n);
        if (left_ == 0) state_ = State::done;
    }
    return n;
}

// The chunk-size line: hexadecimal digits, then optional blanks and extensions after ';'.
bool KT_HttpResp::chunk_size_line() {
    std::string_view s = kt_http_trim(line_);
    std::size_t n = 0;
    std::int64_t size = 0;
    while (n < s.size() && std::isxdigit(static_cast<unsigned char>(s[n]))) {
        // Tested before each multiplication: a size of at most 2^58 becomes at most 2^62 + 15,
        // which still fits. For example, "1a" gives 1, then 1 * 16 + 10 = 26.
        if (size > (std::int64_t{1} << 58)) return fail("A chunk size overflows.");
        const char c = s[n];
        const int v =
            is_digit(c) ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        size = size * 16 + v;
        ++n;
    }
    if (n == 0) return fail("Malformed chunk size line.");
    s.remove_prefix(n);
    s = kt_http_trim(s);
    if (!s.empty() && s[0] != ';') return fail("Malformed chunk size line.");
    left_ = size;
    // A zero size marks the last chunk, so what follows is read as trailer lines up to a blank
    // one.
    chunk_ = size == 0 ? Chunk::trailer : Chunk::data;
    return true;
}

// Cycles through size line, data and the line end after the data until a zero size leads to the
// trailer. It stops as soon as the state leaves body, so bytes of a following response stay
// unused.
std::size_t KT_HttpResp::chunked(const unsigned char* bytes, std::size_t count,
                                 KT_HttpRespSink& sink) {
    std::size_t used = 0;
    while (used < count && state_ == State::body) {
        if (chunk_ == Chunk::data) {
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::int64_t>(left_, static_cast<std::int64_t>(count - used)));
            if (!deliver(bytes + used, n, sink)) return used + n;
            used += n;
            left_ -= static_cast<std::int64_t>(n);
            if (left_ == 0) chunk_ = Chunk::data_end;
            continue;
        }
        bool complete = false;
        // Chunk lines count against the header limits only per line: reset the total so a
        // long body of small chunks is not refused.
        header_bytes_ = 0;
        if (!take_line(bytes, count, used, complete)) return used;
        if (!complete) break;
        if (chunk_ == Chunk::size) {
            if (!chunk_size_line()) return used;
        } else if (chunk_ == Chunk::data_end) {
            // The line end after the data must come at once, so the line read here has to be
            // empty. Any other byte means the data did not match its announced size.
            if (!line_.empty()) return (void)fail("Chunk data longer than its size."), used;
            chunk_ = Chunk::size;
        } else if (line_.empty()) {
            state_ = State::done;  // trailer fields are read and dropped
        }
        // Reached only after a complete line was handled; a partial one leaves the loop earlier
        // and keeps its bytes in line_.
        line_.clear();
    }
    return used;
}

std::size_t KT_HttpResp::feed(const unsigned char* bytes, std::size_t count,
                              KT_HttpRespSink& sink) {
    std::size_t used = 0;
    while (used < count &&
           (state_ == State::status || state_ == State::fields || state_ == State::body)) {
        if (state_ == State::body) {
            used += body(bytes + used, count - used, sink);
            continue;
        }
        bool complete = false;
        if (!take_line(bytes, count, used, complete)) break;
        if (!complete) break;
        if (!header_line(sink)) break;
        // Cleared after header_line, which reads line_. This also lets a chunked body start with
        // an empty buffer.
        line_.clear();
    }
    return used;
}

bool KT_HttpResp::closed(KT_HttpRespSink&) {
    if (state_ == State::body && until_close_) state_ = State::done;
    if (state_ == State::done) return true;
    // An earlier failure keeps its own message. A close before any byte of the response arrived
    // counts as incomplete too.
    if (state_ != State::failed) fail("The connection closed before the response was complete.");
    return false;
}
