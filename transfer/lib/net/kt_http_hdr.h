// A request's header block as a list of elements, one per line, rendered only when it is sent.
// The network layer holds it because the proxy tunnels build their CONNECT request with it; the
// HTTP engine builds every request with it.
// Each element has a sort class, and the list keeps the elements in that order (stable within a
// class), so the request line comes first and Host and Destination follow it whatever order the
// builders add them in.
//
// Lines are bytes (UTF-8 where text is not ASCII). The list refuses an element whose line holds
// CR, LF or NUL, so no value from a server, a path or a setting can start a line of its own.
// Secret values (credentials, cookies) render in full on the wire and masked in logs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_string.h"
#include "net/kt_http_ver.h"

enum KT_HTTP_HDR_SRT : std::uint32_t {
    KT_HTTP_HDR_SRT_METHOD = 1,
    KT_HTTP_HDR_SRT_HOST = 2,
    KT_HTTP_HDR_SRT_DEST = 3,
    KT_HTTP_HDR_SRT_OTHER = 4,
};

class KT_API KT_HttpHdrElem {
public:
    virtual ~KT_HttpHdrElem() = default;
    virtual KT_HTTP_HDR_SRT srt() const { return KT_HTTP_HDR_SRT_OTHER; }
    // The line without its line end.
    virtual std::string as_str() const = 0;
    // The line as logs show it.
    virtual std::string log_str() const { return as_str(); }
};

// "<method> <target> HTTP/<version>"; the target and version parts only when present.
class KT_API KT_HttpHdrMethod : public KT_HttpHdrElem {
public:
    KT_HttpHdrMethod(std::string method, std::string target, KT_HttpVer ver)
        : method_(std::move(method)), target_(std::move(target)), ver_(ver) {}
    KT_HTTP_HDR_SRT srt() const override { return KT_HTTP_HDR_SRT_METHOD; }
    std::string as_str() const override;

private:
    std::string method_;
    std::string target_;
    KT_HttpVer ver_;
};

// "<name>: <value>"; with `secret` the value is masked in logs. The named kinds below fix the
// name and the sort class.
class KT_API KT_HttpHdrField : public KT_HttpHdrElem {
public:
    KT_HttpHdrField(std::string name, std::string value, bool secret = false,
                    KT_HTTP_HDR_SRT srt = KT_HTTP_HDR_SRT_OTHER)
        : name_(std::move(name)), value_(std::move(value)), secret_(secret), srt_(srt) {}
    KT_HTTP_HDR_SRT srt() const override { return srt_; }
    std::string as_str() const override;
    std::string log_str() const override;
    const std::string& name() const { return name_; }
    const std::string& value() const { return value_; }

private:
    std::string name_;
    std::string value_;
    bool secret_;
    KT_HTTP_HDR_SRT srt_;
};

class KT_API KT_HttpHdrHost : public KT_HttpHdrField {
public:
    explicit KT_HttpHdrHost(std::string host)
        : KT_HttpHdrField("Host", std::move(host), false, KT_HTTP_HDR_SRT_HOST) {}
};

class KT_API KT_HttpHdrDest : public KT_HttpHdrField {
public:
    explicit KT_HttpHdrDest(std::string uri)
        : KT_HttpHdrField("Destination", std::move(uri), false, KT_HTTP_HDR_SRT_DEST) {}
};

// "Range: bytes=<first>-<last>", or the open range "bytes=<first>-" when last is 0 (RFC 9110
// section 14.1.2).
class KT_API KT_HttpHdrRange : public KT_HttpHdrElem {
public:
    KT_HttpHdrRange(std::int64_t first, std::int64_t last) : first_(first), last_(last) {}
    std::string as_str() const override;

private:
    std::int64_t first_;
    std::int64_t last_;
};

class KT_API KT_HttpHdrCLength : public KT_HttpHdrField {
public:
    explicit KT_HttpHdrCLength(std::int64_t length)
        : KT_HttpHdrField("Content-Length", std::to_string(length)) {}
};

// "Timeout: Second-<n>", or "Timeout: infinity" for 0 (RFC 4918 section 10.7).
class KT_API KT_HttpHdrTimeout : public KT_HttpHdrField {
public:
    explicit KT_HttpHdrTimeout(std::uint32_t seconds)
        : KT_HttpHdrField(
              "Timeout", seconds ? "Second-" + std::to_string(seconds) : std::string("infinity")) {}
};

// "Lock-Token: <token>" (RFC 4918 section 10.5).
class KT_API KT_HttpHdrLckTkn : public KT_HttpHdrField {
public:
    explicit KT_HttpHdrLckTkn(const std::string& token)
        : KT_HttpHdrField("Lock-Token", "<" + token + ">") {}
};

// "If: <resource> (<token>)", or the untagged "If: (<token>)" without a resource, which applies
// to the request's own target (RFC 4918 section 10.4). The actions send the untagged form:
// servers differ in whether they compare a tag with the encoded or the decoded path.
class KT_API KT_HttpHdrIf : public KT_HttpHdrField {
public:
    KT_HttpHdrIf(const std::string& uri, const std::string& token)
        : KT_HttpHdrField("If",
                          (uri.empty() ? std::string() : "<" + uri + "> ") + "(<" + token + ">)") {}
};

class KT_API KT_HttpHdr {
public:
    // Inserts the element after every element of the same or a smaller sort class. False for a
    // null element or a line with CR, LF or NUL (the element is then dropped).
    [[nodiscard]] bool add(std::unique_ptr<KT_HttpHdrElem> elem);
    const std::vector<std::unique_ptr<KT_HttpHdrElem>>& list() const { return list_; }
    // Room for that many elements, so that adding them allocates no list again.
    void reserve(std::size_t n) {
        list_.reserve(n);
        lines_.reserve(n);
    }
    // The whole block, each line ended by CR LF and an empty line at the end. With `log`, the
    // lines as logs show them are appended there.
    std::string as_str(std::vector<std::string>* log = nullptr) const;
    void cleanup() {
        list_.clear();
        lines_.clear();
    }

private:
    std::vector<std::unique_ptr<KT_HttpHdrElem>> list_;
    std::vector<std::string> lines_;  // each element's line, made once when it was added
};

// The request of an HTTP CONNECT tunnel (RFC 9110 section 9.3.6), which the proxy tunnels of every
// protocol send: the request line with the tunnel's end ("host:port") as its target, and for
// HTTP/1.1 and later a Host field with the same text (RFC 9112 section 3.2). False when an element
// cannot be added (a target with CR, LF or NUL).
class KT_API KT_HttpActConnect {
public:
    [[nodiscard]] static bool build_hdr(KT_HttpVer ver, KT_HttpHdr& hdr, const std::string& dst);
};

// The value masked for logs: the scheme word kept ("Basic ******"), anything else "******".
KT_API std::string kt_http_mask(const std::string& value);
// A request path percent-encoded for the request line (RFC 3986 section 3.3): unreserved
// characters, sub-delimiters, ":", "@" and "/" stay, every other byte of the UTF-8 form becomes
// "%XX". An existing "%XX" escape is kept when `keep_escapes` is set.
KT_API std::string kt_http_encode_path(const KT_String& path, bool keep_escapes);
// "%XX" escapes resolved into bytes; an escape that is not two hexadecimal digits stays as it is.
KT_API std::string kt_http_percent_decode(std::string_view text);
// UTF-8 bytes of a text.
KT_API std::string kt_http_utf8(const KT_String& text);
// The bytes as text (UTF-8 when valid, else Latin-1).
KT_API KT_String kt_http_text(const std::string& bytes);
