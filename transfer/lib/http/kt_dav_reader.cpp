#include "http/kt_dav_reader.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/kt_time.h"
#include "core/kt_utf8.h"
#include "core/kt_xml.h"
#include "http/kt_http_chars.h"
#include "http/kt_http_resp.h"

namespace kt_dav_read {

constexpr const char* kDoctypeError =
    "The server's XML answer has a document type declaration; it is not read.";
constexpr const char* kParseError = "The server's XML answer does not parse.";
constexpr const char* kRootError = "The server's answer is not a multistatus document.";

// A document type declaration anywhere in the body (ASCII letters of UTF-8 or UTF-16 text) is
// refused before any parser sees it: true with the reason.
bool doctype_refused(const std::string& body, std::string& error) {
    // Only a '<' can start the word: the search goes from one to the next (a listing of
    // thousands of members is most of a megabyte), each followed by the rest of the word in any
    // case, NUL bytes skipped (the word in UTF-16).
    static constexpr std::string_view kRest = "!doctype";
    const char* at = body.data();
    const char* const end = at + body.size();
    while ((at = static_cast<const char*>(
                std::memchr(at, '<', static_cast<std::size_t>(end - at)))) != nullptr) {
        ++at;
        std::size_t matched = 0;
        for (const char* c = at; c < end && matched < kRest.size(); ++c) {
            if (*c == '\0') continue;
            if (std::tolower(static_cast<unsigned char>(*c)) != kRest[matched]) break;
            ++matched;
        }
        if (matched == kRest.size()) {
            error = kDoctypeError;
            return true;
        }
    }
    return false;
}

// What a response says of its resource.
struct Props {
    std::string href;  // the first href of the response, trimmed
    std::uint16_t flags = 0;
    std::string tm_text;
    std::string tag;
    std::int64_t size = 0;
    std::vector<KT_HttpDavLock> locks;
};

// One response into an item; false when it is to be skipped (not a direct member, or the
// collection itself unless wanted).
bool make_item(Props& props, const std::string& dir, bool want_self, KT_HttpDavItem& item) {
    std::string path = kt_dav_href_path(props.href);
    if (path.empty()) return false;
    std::string name;
    const std::string bare_dir =
        dir.size() > 1 && dir.back() == '/' ? dir.substr(0, dir.size() - 1) : dir;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == bare_dir) {
        if (!want_self) return false;
        item.self = true;
        const std::size_t slash = path.rfind('/');
        name = slash == std::string::npos ? path : path.substr(slash + 1);
    } else {
        const std::string base = bare_dir == "/" ? "/" : bare_dir + "/";
        if (path.compare(0, base.size(), base) != 0) return false;
        name = path.substr(base.size());
        if (name.empty() || name.find('/') != std::string::npos) return false;
    }
    KT_Time tm;
    const KT_String tm_text = kt_http_text(props.tm_text);
    if ((props.flags & KT_FD_TIME) && !tm.from_str(tm_text, KT_STR_TM_RFC1123)) tm = KT_Time();
    item.locks = std::move(props.locks);
    item.entry = KT_FileDataExt(kt_http_text(name), tm_text, props.size, KT_String(), KT_String(),
                                KT_String(), tm, KT_String(), kt_http_text(props.tag));
    item.entry.set_flags(props.flags);
    return true;
}

// The members of a multistatus as a parser streams it, whichever parser: element starts and ends
// and the text between them, in UTF-8. Of the DAV elements a parent holds, the first of each kind
// is read (the members of a response and a prop, an activelock's parts) or every one (responses,
// propstats, props, lock discoveries, activelocks); an element's text is all the text below it,
// trimmed of spaces and tabs.
//
// The members go straight into `out` (what was there stays; drop() takes back what was added),
// with room made for about as many as the body can hold (a response takes some 300 bytes and
// more), so that a listing of thousands is neither copied into place nor moved again and again
// as it grows.
class Listing {
public:
    Listing(const std::string& dir, bool want_self, std::vector<KT_HttpDavItem>& out,
            std::size_t body_size)
        : dir_(dir), want_self_(want_self), out_(out), first_(out.size()) {
        out.reserve(first_ + std::min<std::size_t>(body_size / 256, 1u << 16));
    }

    bool root_ok() const { return root_ok_; }
    // The root element has ended: what follows it is only comments, PIs and spaces.
    bool root_done() const { return root_done_; }
    // Some open element keeps its text.
    bool capturing() const { return capturing_ != 0; }
    // The body is not read after all: the members added are taken out again.
    void drop() { out_.erase(out_.begin() + static_cast<std::ptrdiff_t>(first_), out_.end()); }

    // An element starts: `dav` when its namespace is DAV:, `name` its local name.
    void start(bool dav, std::string_view name) {
        Frame* parent = stack_.empty() ? nullptr : &stack_.back();
        Kind kind = kOther;
        if (!parent) {
            root_ok_ = dav && name == "multistatus";
            kind = root_ok_ ? kRoot : kOther;
        } else if (parent->kind == kScope) {
            // The element inside lockscope names the scope, whatever its namespace.
            if (!parent->seen) {
                parent->seen = 1;
                scope_name_ = std::string(name);
            }
        } else if (dav) {
            kind = child_kind(*parent, name);
        }
        Frame& f = stack_.emplace_back();
        f.kind = kind;
        f.capture = kind == kHref || kind == kLastMod || kind == kLength || kind == kEtag ||
                    kind == kOwner || kind == kOwnerHref || kind == kDepth || kind == kTimeout ||
                    kind == kTokenHref;
        if (f.capture) ++capturing_;
        switch (kind) {
            case kResponse:
                props_ = Props();
                break;
            case kActiveLock:
                lock_ = KT_HttpDavLock();
                owner_href_.clear();
                break;
            case kScope:
                scope_name_.clear();
                break;
            default:
                break;
        }
    }

    void end() {
        if (stack_.empty()) return;
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        if (stack_.empty()) root_done_ = true;
        if (frame.capture) --capturing_;
        const auto value = [&] {
            std::string v = std::move(frame.text);
            if (const std::string_view t = kt_http_trim(v); t.size() != v.size())
                v = std::string(t);
            return v;
        };
        // A value given (not empty) replaces the one before and marks the entry.
        const auto keep = [&](std::string& field, std::uint16_t flag) {
            if (std::string v = value(); !v.empty()) {
                field = std::move(v);
                props_.flags |= flag;
            }
        };
        switch (frame.kind) {
            case kResponse:
                // Built where it stays: an entry has no cheap move.
                out_.emplace_back();
                if (!make_item(props_, dir_, want_self_, out_.back())) out_.pop_back();
                break;
            case kHref:
                props_.href = value();
                break;
            case kCollection:
                props_.flags |= KT_FD_DIR;
                break;
            case kLastMod:
                keep(props_.tm_text, KT_FD_TIME);
                break;
            case kLength:
                if (std::string v = value(); !v.empty()) {
                    const std::int64_t n = KT_HttpResp::parse_length(v);
                    props_.size = n > 0 ? n : 0;
                    if (n > 0) props_.flags |= KT_FD_SZ_EXACT;
                }
                break;
            case kEtag:
                keep(props_.tag, KT_FD_TAG);
                break;
            case kOwner:
                lock_.owner = owner_href_.empty() ? value() : owner_href_;
                break;
            case kOwnerHref:
                owner_href_ = value();
                break;
            case kScope:
                lock_.scope = std::string(kt_http_trim(scope_name_));
                break;
            case kDepth:
                lock_.depth = value();
                break;
            case kTimeout:
                lock_.timeout = value();
                break;
            case kTokenHref:
                lock_.token = value();
                break;
            case kActiveLock:
                if (!lock_.token.empty()) props_.locks.push_back(std::move(lock_));
                break;
            default:
                break;
        }
    }

    // Text of the open elements, in chunks that may split a UTF-8 sequence.
    void text(const char* chars, std::size_t length) {
        if (capturing_ == 0) return;
        for (Frame& f : stack_)
            if (f.capture) f.text.append(chars, length);
    }

private:
    enum Kind : std::uint8_t {
        kOther,
        kRoot,
        kResponse,
        kHref,
        kPropstat,
        kProp,
        kResType,
        kCollection,
        kLastMod,
        kLength,
        kEtag,
        kLockDisc,
        kActiveLock,
        kOwner,
        kOwnerHref,
        kScope,
        kDepth,
        kTimeout,
        kToken,
        kTokenHref,
    };
    struct Frame {
        Kind kind = kOther;
        std::uint32_t seen = 0;  // the kinds of children met so far (bit per kind)
        bool capture = false;
        std::string text;
    };
    // The DAV children read, by parent; `once`: only the first of the kind in its parent counts.
    struct Rule {
        Kind parent;
        std::string_view name;
        Kind kind;
        bool once;
    };
    static constexpr Rule kRules[] = {
        {kRoot, "response", kResponse, false},
        {kResponse, "href", kHref, true},
        {kResponse, "propstat", kPropstat, false},
        {kPropstat, "prop", kProp, false},
        {kProp, "resourcetype", kResType, true},
        {kProp, "getlastmodified", kLastMod, true},
        {kProp, "getcontentlength", kLength, true},
        {kProp, "getetag", kEtag, true},
        {kProp, "lockdiscovery", kLockDisc, false},
        {kResType, "collection", kCollection, false},
        {kLockDisc, "activelock", kActiveLock, false},
        {kActiveLock, "owner", kOwner, true},
        {kActiveLock, "lockscope", kScope, true},
        {kActiveLock, "depth", kDepth, true},
        {kActiveLock, "timeout", kTimeout, true},
        {kActiveLock, "locktoken", kToken, true},
        {kOwner, "href", kOwnerHref, true},
        {kToken, "href", kTokenHref, true},
    };

    static Kind child_kind(Frame& parent, std::string_view name) {
        Kind k = kOther;
        bool once = true;
        for (const Rule& r : kRules) {
            if (r.parent == parent.kind && name == r.name) {
                k = r.kind;
                once = r.once;
                break;
            }
        }
        if (k == kOther) return k;
        if (once) {
            const std::uint32_t bit = 1u << k;
            if (parent.seen & bit) return kOther;
            parent.seen |= bit;
        }
        return k;
    }

    const std::string& dir_;
    bool want_self_;
    std::vector<KT_HttpDavItem>& out_;
    std::size_t first_;  // where the members of this body start in out_
    std::vector<Frame> stack_;
    int capturing_ = 0;
    bool root_ok_ = false;
    bool root_done_ = false;
    Props props_;
    KT_HttpDavLock lock_;
    std::string owner_href_;
    std::string scope_name_;
};

// ---- expat

// Between a namespace and a local name in the names expat reports: a character no XML 1.0 text
// holds, so neither a namespace nor a name can contain it.
constexpr char kSep = '\x01';
constexpr std::string_view kDavNs = "DAV:\x01";

// The parser's state beside the listing: what stopped it.
struct Run {
    XML_Parser parser;
    Listing* listing;
    bool doctype = false;
    bool unknown_encoding = false;
    bool other_version = false;  // an XML declaration of another version than 1.0
};

void XMLCALL on_start(void* data, const XML_Char* qname, const XML_Char**) {
    const std::string_view full(qname);
    const std::size_t sep = full.rfind(kSep);
    static_cast<Run*>(data)->listing->start(
        full.starts_with(kDavNs), sep == std::string_view::npos ? full : full.substr(sep + 1));
}

void XMLCALL on_end(void* data, const XML_Char*) {
    static_cast<Run*>(data)->listing->end();
}

void XMLCALL on_text(void* data, const XML_Char* chars, int length) {
    if (length > 0)
        static_cast<Run*>(data)->listing->text(chars, static_cast<std::size_t>(length));
}

void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* run = static_cast<Run*>(data);
    run->doctype = true;
    XML_StopParser(run->parser, XML_FALSE);
}

// Xerces reads XML 1.1 by its own rules and refuses other versions; expat reads any version as
// 1.0. A body that says it is not 1.0 is left to the Xerces reader.
void XMLCALL on_xml_decl(void* data, const XML_Char* version, const XML_Char*, int) {
    auto* run = static_cast<Run*>(data);
    if (version && std::strcmp(version, "1.0") != 0) {
        run->other_version = true;
        XML_StopParser(run->parser, XML_FALSE);
    }
}

int XMLCALL on_unknown_encoding(void* data, const XML_Char*, XML_Encoding*) {
    static_cast<Run*>(data)->unknown_encoding = true;
    return XML_STATUS_ERROR;
}

// Where expat stopped on something the Xerces reader reads otherwise, the body is the Xerces
// reader's: an encoding or XML version expat does not know; bytes after the root element (Xerces
// reads past a NUL or an odd byte of UTF-16 there); an encoding declared that the bytes are not
// (Xerces goes by the bytes); the reserved prefix "xmlns" on an element, which Xerces reads as
// bound; a token refused in a body with characters beyond ASCII (expat's name characters are
// those of XML 1.0 before its fifth edition, Xerces takes the fifth edition's, e.g. U+406D).
// Every other failure is one both refuse.
bool hand_on(const Run& run, XML_Error code, const std::string& body) {
    const auto beyond_ascii = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    return run.unknown_encoding || run.other_version || run.listing->root_done() ||
           code == XML_ERROR_UNKNOWN_ENCODING || code == XML_ERROR_INCORRECT_ENCODING ||
           code == XML_ERROR_UNBOUND_PREFIX ||
           (code == XML_ERROR_INVALID_TOKEN && std::ranges::any_of(body, beyond_ascii));
}

struct ParserFree {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

// ---- Xerces

// The streaming parse's events into the listing: Xerces reports names and text in UTF-16, the
// listing takes UTF-8. A chunk of text may end inside a surrogate pair: its first half waits for
// the next chunk. One left alone (which no document the parser accepts holds) becomes U+FFFD, as
// the lenient encoding makes it anywhere.
class XercesSink final : public KT_XmlSaxSink {
public:
    explicit XercesSink(Listing& listing) : listing_(listing) {}

    void start(const char16_t* uri, const char16_t* local) override {
        flush();
        const bool dav = uri && std::u16string_view(uri) == u"DAV:";
        listing_.start(dav, utf8(local ? std::u16string_view(local) : std::u16string_view()));
    }

    void end() override {
        flush();
        listing_.end();
    }

    void chars(const char16_t* chars, std::size_t count) override {
        if (!listing_.capturing() || count == 0) return;
        std::u16string_view units(chars, count);
        std::u16string joined;
        if (high_ != 0) {
            joined.reserve(count + 1);
            joined.push_back(high_);
            joined.append(units);
            units = joined;
            high_ = 0;
        }
        if (units.back() >= 0xD800 && units.back() <= 0xDBFF) {
            high_ = units.back();
            units.remove_suffix(1);
        }
        const std::string& bytes = utf8(units);
        listing_.text(bytes.data(), bytes.size());
    }

private:
    const std::string& utf8(std::u16string_view units) {
        utf8_.clear();
        if (!kt_utf8_encode(units, utf8_)) utf8_ = kt_utf8_from_utf16(units.data(), units.size());
        return utf8_;
    }

    void flush() {
        if (high_ == 0) return;
        high_ = 0;
        listing_.text("\xEF\xBF\xBD", 3);
    }

    Listing& listing_;
    char16_t high_ = 0;  // the first half of a pair, from the end of the last chunk
    std::string utf8_;
};

// ---- lock discovery, from the Xerces document tree

// The answer as a tree; false with the reason.
bool parse(const std::string& body, const KT_String& charset, KT_XmlTree& doc,
           std::string& error) {
    if (doctype_refused(body, error)) return false;
    const KT_XmlModule* xml = kt_xml_module(error);
    if (!xml) return false;
    if (!xml->parse(body.data(), body.size(), charset.empty() ? nullptr : charset.data(), doc) ||
        doc.doctype) {
        error = kParseError;
        return false;
    }
    return true;
}

bool is(const KT_XmlElem* n, const char16_t* name) {
    return n && xml_is_elem(n, u"DAV:", name);
}

template <class F>
void each(const KT_XmlElem* parent, const char16_t* name, F fn) {
    if (!parent) return;
    for (const KT_XmlElem& n : parent->children) {
        if (is(&n, name)) fn(&n);
    }
}

const KT_XmlElem* child(const KT_XmlElem* parent, const char16_t* name) {
    const KT_XmlElem* found = nullptr;
    each(parent, name, [&](const KT_XmlElem* n) {
        if (!found) found = n;
    });
    return found;
}

std::string text(const KT_XmlElem* n) {
    return n ? std::string(kt_http_trim(kt_http_utf8(KT_String(std::u16string_view(n->text)))))
             : std::string();
}

const KT_XmlElem* first_element(const KT_XmlElem* parent) {
    return parent && !parent->children.empty() ? &parent->children.front() : nullptr;
}

void read_activelocks(const KT_XmlElem* discovery, std::vector<KT_HttpDavLock>& out) {
    each(discovery, u"activelock", [&](const KT_XmlElem* al) {
        KT_HttpDavLock lock;
        lock.owner = text(child(child(al, u"owner"), u"href"));
        if (lock.owner.empty()) lock.owner = text(child(al, u"owner"));
        if (const KT_XmlElem* scope = first_element(child(al, u"lockscope")))
            lock.scope = std::string(kt_http_trim(kt_http_utf8(xml_str(
                scope->has_local ? scope->local.c_str() : scope->name.c_str(), true))));
        lock.depth = text(child(al, u"depth"));
        lock.timeout = text(child(al, u"timeout"));
        lock.token = text(child(child(al, u"locktoken"), u"href"));
        if (!lock.token.empty()) out.push_back(std::move(lock));
    });
}

}  // namespace kt_dav_read

KT_DavRead kt_dav_read_multistatus_expat(const std::string& body, const KT_String& charset,
                                         const std::string& dir, bool want_self,
                                         std::vector<KT_HttpDavItem>& out, std::string& error) {
    using namespace kt_dav_read;
    if (doctype_refused(body, error)) return KT_DavRead::kRefused;
    // The encoding the answer's header names overrides the document's own declaration.
    const std::string encoding = charset.empty() ? std::string() : kt_http_utf8(charset);
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(
        XML_ParserCreateNS(charset.empty() ? nullptr : encoding.c_str(), kSep));
    if (!parser) {
        error = kParseError;
        return KT_DavRead::kRefused;
    }
    Listing listing(dir, want_self, out, body.size());
    Run run{parser.get(), &listing};
    XML_Parser p = parser.get();
    XML_SetUserData(p, &run);
    XML_SetElementHandler(p, on_start, on_end);
    XML_SetCharacterDataHandler(p, on_text);
    XML_SetStartDoctypeDeclHandler(p, on_doctype);
    XML_SetXmlDeclHandler(p, on_xml_decl);
    XML_SetUnknownEncodingHandler(p, on_unknown_encoding, &run);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    // No external entity reference handler: an external entity is never loaded.

    bool parsed = true;
    const char* at = body.data();
    std::size_t left = body.size();
    do {
        const std::size_t piece = std::min<std::size_t>(left, INT_MAX / 2);
        left -= piece;
        if (XML_Parse(p, at, static_cast<int>(piece), left == 0 ? XML_TRUE : XML_FALSE) !=
            XML_STATUS_OK) {
            parsed = false;
            break;
        }
        at += piece;
    } while (left > 0);

    if (!parsed && !run.doctype && hand_on(run, XML_GetErrorCode(p), body)) {
        listing.drop();
        return KT_DavRead::kHandOn;
    }
    if (!parsed || !listing.root_ok()) {
        listing.drop();
        error = run.doctype ? kDoctypeError : !parsed ? kParseError : kRootError;
        return KT_DavRead::kRefused;
    }
    return KT_DavRead::kRead;
}

bool kt_dav_read_multistatus_xerces(const std::string& body, const KT_String& charset,
                                    const std::string& dir, bool want_self,
                                    std::vector<KT_HttpDavItem>& out, std::string& error) {
    using namespace kt_dav_read;
    if (doctype_refused(body, error)) return false;
    const KT_XmlModule* xml = kt_xml_module(error);
    if (!xml) return false;
    Listing listing(dir, want_self, out, body.size());
    XercesSink sink(listing);
    // The body outlives the parse: it is read where it is.
    const bool parsed = xml->stream(body.data(), body.size(),
                                    charset.empty() ? nullptr : charset.data(), u"multistatus",
                                    sink);
    if (!parsed || !listing.root_ok()) {
        listing.drop();
        error = !parsed ? kParseError : kRootError;
        return false;
    }
    return true;
}

bool kt_dav_read_multistatus(const std::string& body, const KT_String& charset,
                             const std::string& dir, bool want_self,
                             std::vector<KT_HttpDavItem>& out, std::string& error) {
    switch (kt_dav_read_multistatus_expat(body, charset, dir, want_self, out, error)) {
        case KT_DavRead::kRead:
            return true;
        case KT_DavRead::kRefused:
            return false;
        case KT_DavRead::kHandOn:
            break;
    }
    return kt_dav_read_multistatus_xerces(body, charset, dir, want_self, out, error);
}

bool kt_dav_read_locks(const std::string& body, const KT_String& charset,
                       std::vector<KT_HttpDavLock>& out, std::string& error) {
    using namespace kt_dav_read;
    KT_XmlTree doc;
    if (!parse(body, charset, doc, error)) return false;
    const KT_XmlElem* root = doc.has_root ? &doc.root : nullptr;
    if (!is(root, u"prop")) {
        error = "The server's answer is not a lock discovery.";
        return false;
    }
    each(root, u"lockdiscovery", [&](const KT_XmlElem* ld) { read_activelocks(ld, out); });
    return true;
}
