// Outside input of the HTTP engine. The first byte picks the reader: 0 a response (status line,
// fields, chunked, length and close framing; the second byte cuts the input into reads and says
// whether it answers a HEAD), 1 challenge fields (the best one is answered with Digest
// credentials), 2 an NTLM challenge message (answered), 3 Set-Cookie values (one per line, stored
// and read back), 4 a WebDAV multistatus body (a listing of /dir/; the expat reader must read it
// as the Xerces one does, unless it hands it on), 5 a LOCK answer, 6 the links
// of a page, 7 a directory index page of /dir/.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_init.h"
#include "http/kt_dav_reader.h"
#include "http/kt_html.h"
#include "http/kt_http_auth.h"
#include "http/kt_http_cookie.h"
#include "http/kt_http_dav.h"
#include "http/kt_http_resp.h"
#include "http/kt_ntlm.h"

namespace {

class Sink : public KT_HttpRespSink {
public:
    bool on_head(const KT_HttpRespHead& head, bool& no_body) override {
        (void)head.field("Content-Type");
        no_body = no_body || head.status == 304;
        return true;
    }
    bool on_body(const unsigned char*, std::size_t count) override {
        bytes += count;
        return true;
    }
    std::size_t bytes = 0;
};

void response(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const std::size_t step = (data[0] >> 1) + 1;
    KT_HttpResp resp;
    resp.reset(data[0] & 1);
    Sink sink;
    ++data;
    --size;
    for (std::size_t at = 0; at < size && !resp.done() && !resp.failed();) {
        const std::size_t n = std::min(step, size - at);
        const std::size_t used = resp.feed(data + at, n, sink);
        if (used > n) __builtin_trap();
        at += used;
        if (used < n) break;
    }
    if (!resp.done() && !resp.failed()) (void)resp.closed(sink);
    if (sink.bytes != resp.body_bytes()) __builtin_trap();
}

void challenges(std::string_view text) {
    std::vector<KT_HttpChallenge> all;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        (void)kt_http_parse_challenges(text.substr(0, end), all);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    const KT_HttpChallenge* pick = kt_http_pick_challenge(all, true);
    if (!pick || pick->type() != KT_HTTP_AUTH_DIGEST) return;
    KT_HttpLoginData login(u"user", u"password");
    if (!kt_http_digest_take(login, *pick)) return;
    const std::string creds = kt_http_digest_credentials(login, "GET", "/x", "");
    if (creds.find_first_of("\r\n") != std::string::npos && creds.find('"') == std::string::npos)
        __builtin_trap();
}

void ntlm(const std::uint8_t* data, std::size_t size) {
    KT_NtlmMsg2 msg;
    if (!msg.read(data, size)) return;
    const KT_NtlmCreds creds{
        .user = u"DOM\\user", .pass = u"pw", .workstation = KT_String(), .v1 = false};
    const unsigned char client[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    (void)kt_ntlm_msg3(msg, creds, client, 0);
}

void cookies(std::string_view text) {
    KT_HttpCookieMan store;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        KT_HttpCookie c;
        if (kt_http_parse_cookie(text.substr(0, end), "www.example.com", "/a/b", 1000, c))
            store.set(c, 1000);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    const std::string line = store.header("www.example.com", "/a/b/c", true, 1000);
    if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) __builtin_trap();
    if (store.size() > KT_HttpCookieMan::kMaxTotal) __builtin_trap();
}

void dav(const std::string& body, bool locks) {
    std::string error;
    if (locks) {
        std::vector<KT_HttpDavLock> out;
        if (kt_dav_read_locks(body, KT_String(), out, error)) {
            for (const auto& l : out) {
                if (l.token.empty()) __builtin_trap();
            }
        }
        return;
    }
    std::vector<KT_HttpDavItem> items;
    const KT_DavRead how =
        kt_dav_read_multistatus_expat(body, KT_String(), "/dir/", true, items, error);
    if (how != KT_DavRead::kHandOn) {
        std::vector<KT_HttpDavItem> ref;
        std::string ref_error;
        const bool ref_ok =
            kt_dav_read_multistatus_xerces(body, KT_String(), "/dir/", true, ref, ref_error);
        if (ref_ok != (how == KT_DavRead::kRead) || ref_error != error ||
            ref.size() != items.size())
            __builtin_trap();
        for (std::size_t i = 0; i < ref.size(); ++i) {
            const KT_FileDataExt& a = items[i].entry;
            const KT_FileDataExt& b = ref[i].entry;
            if (a.name() != b.name() || a.tm_text() != b.tm_text() || a.size() != b.size() ||
                a.flags() != b.flags() || a.tag() != b.tag() || items[i].self != ref[i].self ||
                items[i].locks.size() != ref[i].locks.size())
                __builtin_trap();
        }
    }
    items.clear();
    error.clear();
    if (!kt_dav_read_multistatus(body, KT_String(), "/dir/", true, items, error)) return;
    for (const auto& item : items) {
        // Only direct members and the collection itself: never a name with a separator.
        if (!item.self && (item.entry.name().empty() || item.entry.name().contains(u'/')))
            __builtin_trap();
    }
}

void page(const std::string& html, bool index) {
    if (!index) {
        std::vector<KT_String> links;
        (void)KT_HtmlHelper::get_links(html, links);
        for (const KT_String& l : links) {
            if (l.empty()) __builtin_trap();
        }
        return;
    }
    std::vector<KT_HttpIndexEntry> entries;
    (void)kt_html_index(html, "/dir/", entries);
    for (const auto& e : entries) {
        // Direct members only.
        if (e.name.empty() || e.name.contains(u'/') || e.name == u"..") __builtin_trap();
    }
}

}  // namespace

// libtidy 5.6 loses a few bytes on some malformed XML declarations inside its own lexer; that
// is the library's, not this code's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libtidy.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kt_init(u"C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 8) {
        case 0:
            response(data + 1, size - 1);
            break;
        case 1:
            challenges(text);
            break;
        case 2:
            ntlm(data + 1, size - 1);
            break;
        case 3:
            cookies(text);
            break;
        case 4:
        case 5:
            dav(std::string(text), data[0] % 8 == 5);
            break;
        default:
            page(std::string(text), data[0] % 8 == 7);
            break;
    }
    return 0;
}
