// The response reader: status lines, header fields, the three framings and the hostile replies
// (endless lines, overflowing chunk sizes, bad lengths), each fed whole and byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/kt_http_resp.h"

namespace http_resp_test {

// Feeds literal server replies to the response reader and checks what reaches a recording sink. A
// case goes through feed, which resets the reader, hands it the text in pieces and may then report
// the close of the connection; afterwards the test reads the reader's done, failed and reusable
// states and the sink's status and body. The big table covers framings and faults, and the later
// tests take limits, HEAD replies, unreliable sizes and the two line parsers one by one.
class Collect : public KT_HttpRespSink {
public:
    bool on_head(const KT_HttpRespHead& head, bool&) override {
        ++heads;
        status = head.status;
        return true;
    }
    bool on_body(const unsigned char* bytes, std::size_t count) override {
        body.append(reinterpret_cast<const char*>(bytes), count);
        return true;
    }
    // Stays 0 when the header is refused, which is how the limit tests show that nothing was
    // passed on.
    int heads = 0;
    std::uint32_t status = 0;
    std::string body;
};

struct Fed {
    KT_HttpResp resp;
    Collect sink;
    // Sum of the bytes the reader says it took; less than the text when the response ends early.
    std::size_t used = 0;
};

// Feeds the text whole (step 0) or in pieces of `step` bytes; `close` ends with the connection.
void feed(Fed& f, const std::string& text, std::size_t step, bool close, bool head = false) {
    // Puts the reader at the start of a response and tells it whether the request was a HEAD,
    // which it cannot learn from the reply.
    f.resp.reset(head);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    // A step of 0 becomes the whole text; left at 0 the loop would never advance.
    if (step == 0) step = text.size();
    for (std::size_t at = 0; at < text.size() && !f.resp.done() && !f.resp.failed();) {
        const std::size_t n = std::min(step, text.size() - at);
        const std::size_t used = f.resp.feed(p + at, n, f.sink);
        f.used += used;
        at += n;
        // Taking fewer bytes than offered means the reader has stopped inside this piece, so the
        // rest must not be offered again. As the loop ends here, moving on by n instead of used
        // loses nothing.
        if (used < n) break;
    }
    // The close is reported just when the response is still open. It can complete a body that runs
    // to the close or turn a cut one into an error; the result is dropped because done and failed
    // tell the same.
    if (close && !f.resp.done() && !f.resp.failed()) (void)f.resp.closed(f.sink);
}

struct Case {
    const char* what;
    std::string reply;
    // True when the connection ends after the text, which completes a body without length and
    // breaks one that is shorter than announced.
    bool close;
    bool ok;
    // 0 in rows whose header is refused, since the sink is then never called; a failing row with
    // 200 breaks later, in the body.
    std::uint32_t status;
    std::string body;
    // Expected to be true just when the reply succeeded, its end was known without a close, and
    // neither HTTP/1.0 nor a "close" option rules out another request.
    bool reusable;
};

// The chunked row announces 1a, which is 26 in decimal, for the alphabet and then 3 for the
// digits, so the body has 29 bytes; extension and trailer leave no trace in it. A 204 is complete
// after its header in spite of a length of 10. In "chunk longer than its size" the two announced
// bytes "ab" are delivered before the "c", found where the line end belongs, makes the reply fail.
const std::vector<Case> kCases = {
    {.what = "length framing",
     .reply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
     .close = false,
     .ok = true,
     .status = 200,
     .body = "hello",
     .reusable = true},
    {.what = "no reason phrase",
     .reply = "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok",
     .close = false,
     .ok = true,
     .status = 200,
     .body = "ok",
     .reusable = true},
    {.what = "empty reason phrase",
     .reply = "HTTP/1.1 200 \r\nContent-Length: 0\r\n\r\n",
     .close = false,
     .ok = true,
     .status = 200,
     .body = "",
     .reusable = true},
    {.what = "bare LF line ends",
     .reply = "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc",
     .close = false,
     .ok = true,
     .status = 200,
     .body = "abc",
     .reusable = true},
    {.what = "interim replies skipped",
     .reply = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: 1\r\n\r\nHTTP/1.1 201 "
              "Created\r\nContent-Length: 1\r\n\r\nx",
     .close = false,
     .ok = true,
     .status = 201,
     .body = "x",
     .reusable = true},
    {.what = "chunked with extension and trailer",
     .reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, "
              "chunked\r\n\r\n1a;name=v\r\nabcdefghijklmnopqrstuvwxyz\r\n3\r\n123\r\n0\r\nTrailer: "
              "x\r\n\r\n",
     .close = false,
     .ok = true,
     .status = 200,
     .body = "abcdefghijklmnopqrstuvwxyz123",
     .reusable = true},
    {.what = "until close",
     .reply = "HTTP/1.1 200 OK\r\n\r\nall of it",
     .close = true,
     .ok = true,
     .status = 200,
     .body = "all of it",
     .reusable = false},
    {.what = "connection close counted",
     .reply = "HTTP/1.1 200 OK\r\nConnection: keep-alive, close\r\nContent-Length: 0\r\n\r\n",
     .close = false,
     .ok = true,
     .status = 200,
     .body = "",
     .reusable = false},
    {.what = "HTTP/1.0 closes",
     .reply = "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nz",
     .close = false,
     .ok = true,
     .status = 200,
     .body = "z",
     .reusable = false},
    {.what = "204 has no body",
     .reply = "HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n",
     .close = false,
     .ok = true,
     .status = 204,
     .body = "",
     .reusable = true},
    {.what = "same length twice",
     .reply = "HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\n\r\nab",
     .close = false,
     .ok = true,
     .status = 200,
     .body = "ab",
     .reusable = true},
    {.what = "folded field joined",
     .reply = "HTTP/1.1 200 OK\r\nX-A: one\r\n two\r\nContent-Length: 0\r\n\r\n",
     .close = false,
     .ok = true,
     .status = 200,
     .body = "",
     .reusable = true},
    // Faults: an error, nothing more stored.
    {.what = "negative length",
     .reply = "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nxx",
     .close = false,
     .ok = false,
     .status = 0,
     .body = "",
     .reusable = false},
    {.what = "huge length",
     .reply = "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n",
     .close = false,
     .ok = false,
     .status = 0,
     .body = "",
     .reusable = false},
    {.what = "two lengths",
     .reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nab",
     .close = false,
     .ok = false,
     .status = 0,
     .body = "",
     .reusable = false},
    {.what = "length with sign",
     .reply = "HTTP/1.1 200 OK\r\nContent-Length: +2\r\n\r\nab",
     .close = false,
     .ok = false,
     .status = 0,
     .body = "",
     .reusable = false},
    {.what = "chunk size overflow",
     .reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\n",
     .close = false,
     .ok = false,
     .status = 200,
     .body = "",
     .reusable = false},
    {.what = "chunk size not hex",
     .reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
     .close = false,
     .ok = false,
     .status = 200,
     .body = "",
     .reusable = false},
    {.what = "chunk longer than its size",
     .reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n",
     .close = false,
     .ok = false,
     .status = 200,
     .body = "ab",
     .reusable = false},
    {.what = "cut body",
     .reply = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc",
     .close = true,
     .ok = false,
     .status = 200,
     .body = "abc",
     .reusable = false},
    {.what = "cut header",
     .reply = "HTTP/1.1 200 OK\r\nContent-Le",
     .close = true,
     .ok = false,
     .status = 0,
     .body = "",
     .reusable = false},
    {.what = "not HTTP",
     .reply = "SSH-2.0-OpenSSH\r\n\r\n",
     .close = false,
     .ok = false,
     .status = 0,
     .body = "",
     .reusable = false},
    {.what = "status below 100",
     .reply = "HTTP/1.1 099 Odd\r\n\r\n",
     .close = false,
     .ok = false,
     .status = 0,
     .body = "",
     .reusable = false},
    {.what = "switching protocols",
     .reply = "HTTP/1.1 101 Switching\r\n\r\n",
     .close = false,
     .ok = false,
     .status = 0,
     .body = "",
     .reusable = false},
    {.what = "NUL in header",
     .reply = std::string("HTTP/1.1 200 OK\r\nX: a\0b\r\n\r\n", 27),
     .close = false,
     .ok = false,
     .status = 0,
     .body = "",
     .reusable = false},
};

TEST(HttpRespTest, Table) {
    for (const Case& c : kCases) {
        // Single bytes split every line end, number and chunk header, and pieces of 7 cut at
        // changing places; the result has to be the same as for the whole text, so the reader must
        // keep its state between calls.
        for (std::size_t step : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
            Fed f;
            feed(f, c.reply, step, c.close);
            SCOPED_TRACE(std::string(c.what) + " step " + std::to_string(step));
            EXPECT_EQ(f.resp.done(), c.ok) << f.resp.error();
            // Together with the line above, this rules out a reader that is still waiting for more
            // after the row's last byte.
            EXPECT_EQ(f.resp.failed(), !c.ok);
            EXPECT_EQ(f.sink.status, c.status);
            EXPECT_EQ(f.sink.body, c.body);
            EXPECT_EQ(f.resp.reusable(), c.reusable);
        }
    }
}

TEST(HttpRespTest, EndlessHeaderLineFails) {
    Fed f;
    // No line end follows the value, so the reader has to give up on the length alone instead of
    // storing bytes without bound.
    std::string reply = "HTTP/1.1 200 OK\r\nX: " + std::string(KT_HttpResp::kMaxLine + 10, 'a');
    feed(f, reply, 4096, false);
    EXPECT_TRUE(f.resp.failed());
    EXPECT_EQ(f.sink.heads, 0);
}

TEST(HttpRespTest, EndlessHeaderBlockFails) {
    Fed f;
    std::string reply = "HTTP/1.1 200 OK\r\n";
    // Each line is just 21 bytes and well formed; it is the block that grows, to about 420,000
    // bytes, and it must be refused although the empty line never comes.
    for (int i = 0; i < 20000; ++i) reply += "X-Field: some value\r\n";
    feed(f, reply, 0, false);
    EXPECT_TRUE(f.resp.failed());
    EXPECT_EQ(f.sink.heads, 0);
}

TEST(HttpRespTest, EndlessInterimRepliesFail) {
    Fed f;
    std::string reply;
    // Each interim reply is valid by itself and the table accepts two in a row, so there has to be
    // a cap on their number below or at 100.
    for (int i = 0; i < 100; ++i) reply += "HTTP/1.1 100 Continue\r\n\r\n";
    feed(f, reply, 0, false);
    EXPECT_TRUE(f.resp.failed());
}

TEST(HttpRespTest, HeadReplyHasNoBodyWhateverItSays) {
    Fed f;
    // The last argument marks the reply as one to a HEAD: it is done at the empty line, and the
    // connection stays usable. The length of 1000 is still reported, as it tells the size a GET
    // would have.
    feed(f, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", 0, false, true);
    EXPECT_TRUE(f.resp.done());
    EXPECT_TRUE(f.resp.reusable());
    EXPECT_EQ(f.resp.head().content_length, 1000);
}

// With unreliable sizes a Content-Length neither ends nor bounds the body; the connection does.
// A zero length still means no body, and a chunked body keeps its own framing.
TEST(HttpRespTest, UnreliableSizesRunToTheClose) {
    struct R {
        std::string reply;
        bool close;
        std::string body;
        bool estimated;
    };
    // The first row sends 17 bytes against an announced 3 and the second 5 against 30; both bodies
    // are taken as they come, and the length is marked as an estimate. The other two end by
    // themselves, so their lengths are not estimates.
    const R rows[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nlonger than three", true,
         "longer than three", true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\nshort", true, "short", true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, "", false},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", false,
         "abc", false},
    };
    for (const R& r : rows) {
        SCOPED_TRACE(r.reply);
        Fed f;
        // Set before feed, so the setting has to survive the reset that feed begins with.
        f.resp.set_sizes_unreliable(true);
        feed(f, r.reply, 0, r.close);
        EXPECT_TRUE(f.resp.done()) << f.resp.error();
        EXPECT_EQ(f.sink.body, r.body);
        EXPECT_EQ(f.resp.head().length_estimated, r.estimated);
        // A body ended by the close leaves no connection to reuse; the rows that end by themselves
        // keep it.
        EXPECT_EQ(f.resp.reusable(), !r.close);
    }
    Fed cut;
    cut.resp.set_sizes_unreliable(true);
    // All six bytes are delivered although 3 were announced, and without a close the reader goes
    // on waiting: neither done nor cut off at the third byte.
    feed(cut, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", 0, false);
    EXPECT_FALSE(cut.resp.done()) << "only the close ends the body";
    EXPECT_EQ(cut.sink.body, "abcdef");
}

// The reader stops at the end of a response: what follows is left to the caller.
TEST(HttpRespTest, StopsAtResponseEnd) {
    Fed f;
    const std::string two = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\naHTTP/1.1 200 OK\r\n";
    feed(f, two, 0, false);
    EXPECT_TRUE(f.resp.done());
    // The header takes 38 bytes and the body one, so 39 of the 56 bytes offered are used. Taking
    // more would swallow the start of the next response on the same connection.
    EXPECT_EQ(f.used, two.find("aHTTP") + 1);
}

TEST(HttpRespTest, ContentRange) {
    struct R {
        const char* text;
        bool ok;
        std::int64_t first, last, total;
    };
    // Positions are inclusive and count from 0, so a last byte of 9 needs a total of at least 10
    // and "0-9/9" is refused. A star as total is accepted and gives -1 for unknown. After a
    // refusal the three fields must read -1, with no half-parsed numbers left behind.
    for (const R& r : std::vector<R>{{"bytes 100-199/1000", true, 100, 199, 1000},
                                     {"bytes 0-0/*", true, 0, 0, -1},
                                     {"bytes 5-4/10", false, -1, -1, -1},
                                     {"bytes 0-9/9", false, -1, -1, -1},
                                     {"items 0-1/2", false, -1, -1, -1},
                                     {"bytes -1-2/3", false, -1, -1, -1}}) {
        KT_HttpRespHead h;
        EXPECT_EQ(KT_HttpResp::parse_content_range(r.text, h), r.ok) << r.text;
        EXPECT_EQ(h.range_first, r.first) << r.text;
        EXPECT_EQ(h.range_last, r.last) << r.text;
        EXPECT_EQ(h.range_total, r.total) << r.text;
    }
}

TEST(HttpRespTest, StatusLines) {
    struct S {
        const char* line;
        bool ok;
        std::uint32_t status;
        const char* reason;
    };
    for (const S& s :
         std::vector<S>{{"HTTP/1.1 200 OK", true, 200, "OK"},
                        {"HTTP/1.1 404", true, 404, ""},
                        {"HTTP/1.0 500 Internal Server Error", true, 500, "Internal Server Error"},
                        {"HTTP/1.1 20 OK", false, 0, ""},
                        {"HTTP/1.1 2000 OK", false, 0, ""},
                        {"HTTP/11 200 OK", false, 0, ""},
                        {"http/1.1 200 OK", false, 0, ""}}) {
        KT_HttpRespHead h;
        EXPECT_EQ(KT_HttpResp::parse_status(s.line, h), s.ok) << s.line;
        // The fields are compared just for accepted lines; nothing is promised about them after a
        // refusal.
        if (s.ok) {
            EXPECT_EQ(h.status, s.status);
            EXPECT_EQ(h.reason, s.reason);
        }
    }
}

}  // namespace http_resp_test
