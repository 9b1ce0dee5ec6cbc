// The HTTP response reader (RFC 9112): the status line, the header fields and the framing of the
// body (chunked, by Content-Length, or up to the close of the connection). It is a pure state
// machine over received bytes, so the session, the tests and the fuzz target drive it the same
// way: feed() takes what arrived and hands the completed header block and the decoded body bytes
// to a sink.
//
// Outside input is bounded: a header line of more than kMaxLine bytes, more than kMaxFields
// fields or kMaxHeader bytes of header block, a chunk-size line that does not scan or overflows,
// a Content-Length that is not a plain decimal number, negative, beyond 2^62, or given twice with
// different values all fail the response; the caller then closes the connection and stores
// nothing more. Interim replies (1xx) are read and skipped; a status line without reason phrase
// is accepted (RFC 9112 section 4: the reason may be empty).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_export.h"

// One header field as received (name as sent, value trimmed of blanks).
struct KT_HttpField {
    std::string name;
    std::string value;
};

// What the header block says, read once when it is complete.
struct KT_API KT_HttpRespHead {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t status = 0;
    std::string reason;
    std::vector<KT_HttpField> fields;
    // -1: no Content-Length.
    std::int64_t content_length = -1;
    // The server's sizes are not to be trusted (KT_HttpResp::set_sizes_unreliable): the
    // Content-Length is only an estimate and does not end the body.
    bool length_estimated = false;
    bool chunked = false;
    // "Connection: close" (or an HTTP/1.0 reply without keep-alive): the connection ends with
    // this response.
    bool close = false;
    // Content-Range of a 206: first byte, last byte, total (-1 when "*"); first is -1 without
    // a usable Content-Range.
    std::int64_t range_first = -1;
    std::int64_t range_last = -1;
    std::int64_t range_total = -1;

    // The value of the first field of that name (case ignored), or null.
    const std::string* field(std::string_view name) const;
    // Every value of that name, in order.
    std::vector<std::string> fields_of(std::string_view name) const;
    void clear();
};

// Receives what the reader decodes. Returning false stops the response (an error).
class KT_API KT_HttpRespSink {
public:
    virtual ~KT_HttpRespSink() = default;
    // The final header block is complete; `no_body` may be raised (a HEAD request, a 304).
    virtual bool on_head(const KT_HttpRespHead& head, bool& no_body) = 0;
    virtual bool on_body(const unsigned char* bytes, std::size_t count) = 0;
    // An interim reply (1xx other than 101) was read; the final one is still to come.
    virtual void on_interim(const KT_HttpRespHead& head) { (void)head; }
};

class KT_API KT_HttpResp {
public:
    static constexpr std::size_t kMaxLine = 64 * 1024;
    static constexpr std::size_t kMaxHeader = 256 * 1024;
    static constexpr std::size_t kMaxFields = 256;
    static constexpr unsigned kMaxInterim = 32;

    enum class State { status, fields, body, done, failed };

    // Starts a new response; `head_request`: the reply carries no body whatever it says.
    void reset(bool head_request);
    // For servers whose sizes are wrong: a body with a non-zero Content-Length runs to the close
    // of the connection instead of being cut at that length. Kept across reset().
    void set_sizes_unreliable(bool on) { sizes_unreliable_ = on; }
    // Takes received bytes; returns how many were used (the rest belongs to the next response
    // or, once failed, to nobody). Stops at the end of the response.
    std::size_t feed(const unsigned char* bytes, std::size_t count, KT_HttpRespSink& sink);
    // The connection closed: a body that runs to the close ends normally; anything else
    // unfinished fails (a cut response). True when the response is complete.
    bool closed(KT_HttpRespSink& sink);

    State state() const { return state_; }
    bool done() const { return state_ == State::done; }
    bool failed() const { return state_ == State::failed; }
    const std::string& error() const { return error_; }
    const KT_HttpRespHead& head() const { return head_; }
    // Whether the connection may carry another request after this response.
    bool reusable() const;
    // Body bytes handed to the sink so far.
    std::uint64_t body_bytes() const { return body_bytes_; }

    // Parses one status line ("HTTP/1.1 200 OK"); false when it is none.
    static bool parse_status(std::string_view line, KT_HttpRespHead& head);
    // A Content-Length value: plain decimal digits, at most 2^62; -1 when it is none.
    static std::int64_t parse_length(std::string_view value);
    // "bytes first-last/total" into the head's range fields; false when it does not scan.
    static bool parse_content_range(std::string_view value, KT_HttpRespHead& head);

private:
    enum class Chunk { size, data, data_end, trailer };

    bool fail(std::string text);
    bool take_line(const unsigned char* bytes, std::size_t count, std::size_t& used,
                   bool& complete);
    bool header_line(KT_HttpRespSink& sink);
    bool add_field();
    bool end_of_header(KT_HttpRespSink& sink);
    std::size_t body(const unsigned char* bytes, std::size_t count, KT_HttpRespSink& sink);
    std::size_t chunked(const unsigned char* bytes, std::size_t count, KT_HttpRespSink& sink);
    bool chunk_size_line();
    bool deliver(const unsigned char* bytes, std::size_t count, KT_HttpRespSink& sink);

    State state_ = State::status;
    Chunk chunk_ = Chunk::size;
    bool head_request_ = false;
    bool no_body_ = false;
    bool until_close_ = false;
    bool sizes_unreliable_ = false;
    unsigned interim_ = 0;
    std::size_t header_bytes_ = 0;
    std::int64_t left_ = 0;
    std::uint64_t body_bytes_ = 0;
    std::string line_;
    std::string error_;
    KT_HttpRespHead head_;
};
