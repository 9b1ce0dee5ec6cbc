#include "http/kt_http_dav.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/kt_time.h"
#include "core/kt_utf8.h"
#include "core/kt_xml.h"
#include "http/kt_http_auth.h"
#include "http/kt_http_chars.h"

namespace {

constexpr const char16_t* kDav = u"DAV:";
// The most room made ahead for an answer from the length its header announces.
constexpr std::size_t kDavReserveMax = 16u << 20;

std::string xml_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// A document type declaration anywhere (ASCII letters of UTF-8 or UTF-16 text, NUL bytes
// skipped).
bool has_doctype(const std::string& body) {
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
        if (matched == kRest.size()) return true;
    }
    return false;
}

// The answer as a tree; false with the reason.
bool parse(const std::string& body, const KT_String& charset, KT_XmlTree& doc,
           std::string& error) {
    if (has_doctype(body)) {
        error = "The server's XML answer has a document type declaration; it is not read.";
        return false;
    }
    const KT_XmlModule* xml = kt_xml_module(error);
    if (!xml) return false;
    if (!xml->parse(body.data(), body.size(), charset.empty() ? nullptr : charset.data(), doc) ||
        doc.doctype) {
        error = "The server's XML answer does not parse.";
        return false;
    }
    return true;
}

bool is(const KT_XmlElem* n, const char16_t* name) {
    return n && xml_is_elem(n, kDav, name);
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

// What a multistatus response says of its resource, as read from the XML.
struct DavProps {
    std::string href;  // the first href of the response, trimmed
    std::uint16_t flags = 0;
    std::string tm_text;
    std::string tag;
    std::int64_t size = 0;
    std::vector<KT_HttpDavLock> locks;
};

// One response of a multistatus into an item; false when it is to be skipped.
bool read_response(DavProps& props, const std::string& dir, bool want_self, KT_HttpDavItem& item) {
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

// Reads a multistatus as it streams through the parser, without building a document: a listing
// of thousands of members costs a fraction of the tree's time and memory. Each element counts
// the way the lock reader's tree walk counts it: of the DAV elements a parent holds, the first
// of each kind is read (the members of a response and a prop, an activelock's parts) or every
// one (responses, propstats, props, lock discoveries, activelocks); an element's text is all
// the text below it, trimmed.
class MultistatusReader : public KT_XmlSaxSink {
public:
    MultistatusReader(const std::string& dir, bool want_self, std::vector<KT_HttpDavItem>& out)
        : dir_(dir), want_self_(want_self), out_(out) {}

    bool root_ok() const { return root_ok_; }

    void start(const char16_t* uri, const char16_t* local) override {
        const bool dav = uri && std::u16string_view(uri) == std::u16string_view(kDav);
        const std::u16string_view name = local ? std::u16string_view(local) : std::u16string_view();
        Frame* parent = stack_.empty() ? nullptr : &stack_.back();
        Kind kind = kOther;
        if (!parent) {
            root_ok_ = dav && name == u"multistatus";
            kind = root_ok_ ? kRoot : kOther;
        } else if (parent->kind == kScope) {
            // The element inside lockscope names the scope, whatever its namespace.
            if (!parent->seen) {
                parent->seen = 1;
                scope_name_ = kt_http_utf8(KT_String(name));
            }
        } else if (dav) {
            kind = child_kind(*parent, name);
        }
        stack_.emplace_back();
        stack_.back().kind = kind;
        stack_.back().capture = kind == kHref || kind == kLastMod || kind == kLength ||
                                kind == kEtag || kind == kOwner || kind == kOwnerHref ||
                                kind == kDepth || kind == kTimeout || kind == kTokenHref;
        switch (kind) {
            case kResponse:
                props_ = DavProps();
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

    void end() override {
        if (stack_.empty()) return;
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        const auto value = [&] {
            std::string v = kt_utf8_from_utf16(frame.text.data(), frame.text.size());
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
                // Built where it stays: an entry has no cheap move, so a copy would cost as much
                // as the entry itself.
                out_.emplace_back();
                if (!read_response(props_, dir_, want_self_, out_.back())) out_.pop_back();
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

    void chars(const char16_t* chars, std::size_t length) override {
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
        std::u16string text;
    };

    // The DAV children read, by parent; `once`: only the first of the kind in its parent counts.
    struct Rule {
        Kind parent;
        const char16_t* name;
        Kind kind;
        bool once;
    };
    static constexpr Rule kRules[] = {
        {kRoot, u"response", kResponse, false},
        {kResponse, u"href", kHref, true},
        {kResponse, u"propstat", kPropstat, false},
        {kPropstat, u"prop", kProp, false},
        {kProp, u"resourcetype", kResType, true},
        {kProp, u"getlastmodified", kLastMod, true},
        {kProp, u"getcontentlength", kLength, true},
        {kProp, u"getetag", kEtag, true},
        {kProp, u"lockdiscovery", kLockDisc, false},
        {kResType, u"collection", kCollection, false},
        {kLockDisc, u"activelock", kActiveLock, false},
        {kActiveLock, u"owner", kOwner, true},
        {kActiveLock, u"lockscope", kScope, true},
        {kActiveLock, u"depth", kDepth, true},
        {kActiveLock, u"timeout", kTimeout, true},
        {kActiveLock, u"locktoken", kToken, true},
        {kOwner, u"href", kOwnerHref, true},
        {kToken, u"href", kTokenHref, true},
    };

    // The kind of a DAV child of `parent`.
    static Kind child_kind(Frame& parent, std::u16string_view name) {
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
    std::vector<Frame> stack_;
    bool root_ok_ = false;
    DavProps props_;
    KT_HttpDavLock lock_;
    std::string owner_href_;
    std::string scope_name_;
};

// The document's root when it is the DAV element `name`; null with the reason otherwise.
const KT_XmlElem* dav_root(const KT_XmlTree& doc, const char16_t* name, const char* what,
                           std::string& error) {
    const KT_XmlElem* root = doc.has_root ? &doc.root : nullptr;
    if (is(root, name)) return root;
    error = std::string("The server's answer is not ") + what + ".";
    return nullptr;
}

}  // namespace

KT_String kt_http_charset(const std::string& content_type) {
    std::string_view rest = content_type;
    while (!rest.empty()) {
        const std::size_t semi = rest.find(';');
        const std::string_view part = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        const std::size_t eq = part.find('=');
        if (eq == std::string_view::npos) continue;
        if (!kt_http_ieq(kt_http_trim(part.substr(0, eq)), "charset")) continue;
        std::string v(kt_http_trim(part.substr(eq + 1)));
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        return kt_http_text(v);
    }
    return KT_String();
}

std::string kt_dav_href_path(const std::string& href) {
    std::string path = href;
    const std::size_t sep = path.find("://");
    if (sep != std::string::npos) {
        const std::size_t slash = path.find('/', sep + 3);
        path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    path = path.substr(0, path.find_first_of("?#"));
    return kt_http_percent_decode(path);
}

bool kt_dav_read_multistatus_xerces(const std::string& body, const KT_String& charset,
                                    const std::string& dir, bool want_self,
                                    std::vector<KT_HttpDavItem>& out, std::string& error) {
    if (has_doctype(body)) {
        error = "The server's XML answer has a document type declaration; it is not read.";
        return false;
    }
    const KT_XmlModule* xml = kt_xml_module(error);
    if (!xml) return false;
    // The members go straight into `out` (what was there stays; a body not read leaves it as it
    // was), with room for about as many as the body can hold (a response takes some 300 bytes
    // and more), so that a listing of thousands is neither copied into place nor moved again
    // and again as it grows.
    const std::size_t start = out.size();
    out.reserve(start + std::min<std::size_t>(body.size() / 256, 1u << 16));
    MultistatusReader reader(dir, want_self, out);
    // The body outlives the parse: it is read where it is.
    const bool parsed = xml->stream(body.data(), body.size(),
                                    charset.empty() ? nullptr : charset.data(), u"multistatus",
                                    reader);
    if (!parsed || !reader.root_ok()) {
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
        error = !parsed ? "The server's XML answer does not parse."
                        : "The server's answer is not a multistatus document.";
        return false;
    }
    return true;
}

bool kt_dav_read_locks(const std::string& body, const KT_String& charset,
                       std::vector<KT_HttpDavLock>& out, std::string& error) {
    KT_XmlTree doc;
    if (!parse(body, charset, doc, error)) return false;
    const KT_XmlElem* root = dav_root(doc, u"prop", "a lock discovery", error);
    if (!root) return false;
    each(root, u"lockdiscovery", [&](const KT_XmlElem* ld) { read_activelocks(ld, out); });
    return true;
}

// ---- the actions

KT_HttpActDav::KT_HttpActDav(std::string method, const KT_String& path, bool chunked)
    : method_(std::move(method)),
      target_(kt_http_encode_path(path, false)),
      path_(kt_http_utf8(path)),
      chunked_(chunked) {}

bool KT_HttpActDav::make_request(std::string& xml) {
    xml.clear();
    return true;
}

bool KT_HttpActDav::add_lines(KT_HttpHdr&, const KT_HttpActEnv&) {
    return true;
}

bool KT_HttpActDav::prepare() {
    KT_HttpAct::prepare();
    response_.clear();
    ctype_.clear();
    sent_ = 0;
    return make_request(request_) || fail("The request document could not be made.");
}

bool KT_HttpActDav::build_hdr(KT_HttpHdr& hdr, const KT_HttpActEnv& env) {
    if (!add_lines(hdr, env)) return false;
    if (chunked_ && !request_.empty()) {
        if (!hdr.add(std::make_unique<KT_HttpHdrField>("Transfer-Encoding", "chunked")))
            return false;
    } else if (method_ != "DELETE" && !hdr.add(std::make_unique<KT_HttpHdrCLength>(
                                          static_cast<std::int64_t>(request_.size())))) {
        return false;
    }
    if (!request_.empty() &&
        !hdr.add(std::make_unique<KT_HttpHdrField>("Content-Type", "text/xml; charset=\"utf-8\"")))
        return false;
    return true;
}

std::int64_t KT_HttpActDav::body_length() const {
    return chunked_ ? -1 : static_cast<std::int64_t>(request_.size());
}

bool KT_HttpActDav::make_body(KT_Stream& out, std::size_t, bool& end) {
    const std::size_t n = request_.size() - sent_;
    bool ok = true;
    if (chunked_) {
        char head[24];
        const int h = std::snprintf(head, sizeof head, "%zx\r\n", n);
        ok = out.append(head, static_cast<std::size_t>(h)) &&
             out.append(request_.data() + sent_, n) && out.append("\r\n0\r\n\r\n", 7);
    } else {
        ok = out.append(request_.data() + sent_, n);
    }
    if (!ok) return fail("Out of memory.");
    sent_ = request_.size();
    end = true;
    return true;
}

std::string KT_HttpActDav::body_hash(KT_HttpBodyHash& hash) {
    (void)hash.update(request_.data(), request_.size());
    return hash.hex();
}

bool KT_HttpActDav::on_head(const KT_HttpRespHead& head, bool&) {
    if (const std::string* ct = head.field("Content-Type")) ctype_ = *ct;
    if (head.content_length > static_cast<std::int64_t>(kMaxBody))
        return fail("The server's answer is too large.");
    // A listing of a large folder comes in many blocks: one allocation for the announced length
    // (up to a bound: what is announced is not yet received).
    if (head.content_length > 0)
        response_.reserve(response_.size() +
                          std::min<std::size_t>(static_cast<std::size_t>(head.content_length),
                                                kDavReserveMax));
    return true;
}

bool KT_HttpActDav::consume(const unsigned char* bytes, std::size_t count) {
    if (response_.size() + count > kMaxBody) return fail("The server's answer is too large.");
    response_.append(reinterpret_cast<const char*>(bytes), count);
    return true;
}

// PROPFIND

KT_HttpActPropfind::KT_HttpActPropfind(const KT_String& dir, bool want_self,
                                       KT_FileListStore* store)
    : KT_HttpActDav("PROPFIND", dir), want_self_(want_self), store_(store) {
    if (path_.empty() || path_.back() != '/') {
        path_ += '/';
        target_ += '/';
    }
}

bool KT_HttpActPropfind::make_request(std::string& xml) {
    xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:getlastmodified/><d:getcontentlength/>"
        "<d:resourcetype/><d:getetag/><d:lockdiscovery/></d:prop></d:propfind>";
    return true;
}

bool KT_HttpActPropfind::add_lines(KT_HttpHdr& hdr, const KT_HttpActEnv&) {
    return hdr.add(std::make_unique<KT_HttpHdrField>("Depth", "1"));
}

bool KT_HttpActPropfind::on_head(const KT_HttpRespHead& head, bool& no_body) {
    if (const std::string* ar = head.field("Accept-Ranges"); ar && *ar == "bytes") ranges_ = true;
    return KT_HttpActDav::on_head(head, no_body);
}

void KT_HttpActPropfind::finish(bool ok) {
    items_.clear();
    if (!ok) return;
    std::string error;
    if (!kt_dav_read_multistatus(response_, kt_http_charset(ctype_), path_, want_self_, items_,
                                 error)) {
        (void)fail(error);
        return;
    }
    // The members kept are closed up in place (an entry moves only by a copy: none is made
    // while nothing is left out).
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        KT_HttpDavItem& item = items_[i];
        if (ranges_ && !item.entry.is_dir()) item.entry.add_flags(KT_FD_MULTI_FRAG);
        if (!item.self && store_) {
            if (!store_->matches(item.entry.name())) continue;
            if (!store_->append(
                    std::make_unique<KT_FileTreeNode>(true, item.entry, KT_TREE_NODE_NEW)))
                continue;
        }
        if (kept != i) items_[kept] = std::move(item);
        ++kept;
    }
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(kept), items_.end());
}

// DELETE, COPY, MOVE, UNLOCK

KT_HttpActDel::KT_HttpActDel(const KT_String& path, const KT_String& lock_token)
    : KT_HttpActDav("DELETE", path), token_(kt_http_utf8(lock_token)) {}

bool KT_HttpActDel::add_lines(KT_HttpHdr& hdr, const KT_HttpActEnv&) {
    return token_.empty() || hdr.add(std::make_unique<KT_HttpHdrIf>(std::string(), token_));
}

KT_HttpActCopy::KT_HttpActCopy(bool move, const KT_String& src, const KT_String& dest,
                               const KT_String& lock_token, bool chunked)
    : KT_HttpActDav(move ? "MOVE" : "COPY", src, chunked),
      dest_(kt_http_utf8(dest)),
      token_(kt_http_utf8(lock_token)) {}

bool KT_HttpActCopy::add_lines(KT_HttpHdr& hdr, const KT_HttpActEnv& env) {
    // A destination path becomes an absolute URI on the same server.
    const std::string dest = dest_.find("://") == std::string::npos
                                 ? env.origin + kt_http_encode_path(kt_http_text(dest_), true)
                                 : dest_;
    return hdr.add(std::make_unique<KT_HttpHdrDest>(dest)) &&
           hdr.add(std::make_unique<KT_HttpHdrField>("Depth", "infinity")) &&
           (token_.empty() || hdr.add(std::make_unique<KT_HttpHdrIf>(std::string(), token_)));
}

KT_HttpActUnlock::KT_HttpActUnlock(const KT_String& path, const KT_String& lock_token)
    : KT_HttpActDav("UNLOCK", path), token_(kt_http_utf8(lock_token)) {}

bool KT_HttpActUnlock::add_lines(KT_HttpHdr& hdr, const KT_HttpActEnv&) {
    return hdr.add(std::make_unique<KT_HttpHdrLckTkn>(token_));
}

// LOCK

KT_HttpActLock::KT_HttpActLock(std::uint32_t scope, std::uint32_t timeout, const KT_String& path,
                               const KT_String& owner)
    : KT_HttpActDav("LOCK", path), scope_(scope), timeout_(timeout), owner_(kt_http_utf8(owner)) {}

bool KT_HttpActLock::make_request(std::string& xml) {
    xml = std::string(
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<d:lockinfo xmlns:d=\"DAV:\"><d:lockscope>") +
          (scope_ == 1 ? "<d:shared/>" : "<d:exclusive/>") +
          "</d:lockscope><d:locktype><d:write/></d:locktype><d:owner><d:href>" +
          xml_escape(owner_) + "</d:href></d:owner></d:lockinfo>";
    return true;
}

bool KT_HttpActLock::add_lines(KT_HttpHdr& hdr, const KT_HttpActEnv&) {
    return hdr.add(std::make_unique<KT_HttpHdrTimeout>(timeout_));
}

void KT_HttpActLock::finish(bool) {
    locks_.clear();
    if (response_.empty()) return;
    std::string error;
    if (!kt_dav_read_locks(response_, kt_http_charset(ctype_), locks_, error)) (void)fail(error);
}
