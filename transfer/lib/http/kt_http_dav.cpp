/*
 * Carries WebDAV requests whose body is an XML document or empty, and collects the answer in
 * memory. KT_HttpActDav does the common work: prepare() clears the last answer and has
 * make_request() write the document, build_hdr() and make_body() send it, and on_head() and
 * consume() gather the reply. The derived actions supply their own header lines and, where needed,
 * a document; PROPFIND and LOCK parse the gathered text in finish(). The document must be ready
 * before the header is built, because its size is announced there.
 */
#include "http/kt_http_dav.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

#include "http/kt_http_auth.h"
#include "http/kt_http_chars.h"

namespace {

// The most room made ahead for an answer from the length its header announces.
constexpr std::size_t kDavReserveMax = 16u << 20;

// Works character by character, so the ampersand of an inserted entity is not escaped a second
// time. The owner text of a LOCK passes through here; a raw "<" in it would break the document.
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

}  // namespace

// For text/xml; charset="utf-8" the first part has no '=' and is passed over, and the second loses
// its quotes and gives utf-8. Without a charset the result is empty.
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

// ---- the actions

KT_HttpActDav::KT_HttpActDav(std::string method, const KT_String& path, bool chunked)
    : method_(std::move(method)),
      target_(kt_http_encode_path(path, false)),
      path_(kt_http_utf8(path)),
      chunked_(chunked) {}

// An action without a document keeps this default, and build_hdr() then adds no Content-Type line.
bool KT_HttpActDav::make_request(std::string& xml) {
    xml.clear();
    return true;
}

bool KT_HttpActDav::add_lines(KT_HttpHdr&, const KT_HttpActEnv&) {
    return true;
}

// State from a former run has to go: text left in response_ would be parsed together with the new
// answer, and a leftover sent_ would make make_body() skip the document.
bool KT_HttpActDav::prepare() {
    KT_HttpAct::prepare();
    response_.clear();
    ctype_.clear();
    answered_ = false;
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
    // The whole remaining document goes out in one call, when chunked as a single chunk plus the
    // closing zero chunk. For 200 bytes the head is c8 and a line end; after the bytes, 7
    // characters close the chunk and the body. A 64-bit size needs at most 16 digits, so with line
    // end and terminator the head fits in 24.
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

// Covers the document alone, without the chunk framing that make_body() may put around it.
std::string KT_HttpActDav::body_hash(KT_HttpBodyHash& hash) {
    (void)hash.update(request_.data(), request_.size());
    return hash.hex();
}

bool KT_HttpActDav::on_head(const KT_HttpRespHead& head, bool&) {
    answered_ = true;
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
    // The announced length was tested in on_head(), but an answer can come without one, so the
    // running total is held to the same limit.
    if (response_.size() + count > kMaxBody) return fail("The server's answer is too large.");
    response_.append(reinterpret_cast<const char*>(bytes), count);
    return true;
}

// PROPFIND

KT_HttpActPropfind::KT_HttpActPropfind(const KT_String& dir, bool want_self,
                                       KT_FileListStore* store)
    : KT_HttpActDav("PROPFIND", dir), want_self_(want_self), store_(store) {
    // Both forms of the path get the closing slash together, so the plain path that finish() hands
    // to the reader names the same folder as the encoded one in the request.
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
    // Depth 1 asks for the folder and its direct members, not the tree below them.
    return hdr.add(std::make_unique<KT_HttpHdrField>("Depth", "1"));
}

bool KT_HttpActPropfind::on_head(const KT_HttpRespHead& head, bool& no_body) {
    // Remembered for finish(), which sets KT_FD_MULTI_FRAG on files only when the server has
    // announced byte ranges.
    if (const std::string* ar = head.field("Accept-Ranges"); ar && *ar == "bytes") ranges_ = true;
    return KT_HttpActDav::on_head(head, no_body);
}

void KT_HttpActPropfind::finish(bool ok) {
    items_.clear();
    // A refusal is reported by its status, not as a listing that does not parse.
    if (!ok || !answered_) return;
    std::string error;
    if (!kt_dav_read_multistatus(response_, kt_http_charset(ctype_), path_, want_self_, items_,
                                 error)) {
        (void)fail(error);
        return;
    }
    // The members kept are closed up in place (an entry moves only by a copy: none is made
    // while nothing is left out).
    std::size_t kept = 0;
    // The kept counter is the next free slot and never passes the loop index. If item 1 of items 0
    // to 3 is turned away, items 2 and 3 move to slots 1 and 2, the counter ends at 3 and the last
    // slot is erased. The folder's own entry bypasses the store but stays in the list; without a
    // store nothing is left out.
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
    // With no token there is no condition to send, and that counts as success.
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
    // Infinite depth takes in the whole tree of a folder; RFC 4918 permits no other depth for a
    // MOVE of one.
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

// Scope 1 asks for a shared lock, and any other value for an exclusive one.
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
    // An empty answer leaves the list empty and is not reported as a failure here. Clearing the
    // list first keeps locks from an earlier run out of it.
    if (response_.empty()) return;
    std::string error;
    if (!kt_dav_read_locks(response_, kt_http_charset(ctype_), locks_, error)) (void)fail(error);
}
