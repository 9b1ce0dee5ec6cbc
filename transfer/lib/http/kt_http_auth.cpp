/*
 * Reads the challenges a server sends, chooses one to answer, and builds the Basic or Digest
 * credentials for a request. The parser fills a list of KT_HttpChallenge, kt_http_pick_challenge
 * returns a pointer into that list, and kt_http_digest_take copies a Digest choice into
 * KT_HttpLoginData. kt_http_digest_credentials reads its realm, nonce and qop from that login, so
 * digest_take has to run first. The login also carries the nonce count and session key from one
 * request to the next, and kt_http_digest_info swaps the nonce when the server names a new one.
 */
#include "http/kt_http_auth.h"
#include "http/kt_http_chars.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core/kt_storage.h"
#include "net/kt_http_hdr.h"

namespace {

// The limit counts what the output list already holds, so it spans several calls that append to
// one list: with 16 stored, a 17th challenge makes the parser return false.
constexpr std::size_t kMaxChallenges = 16;
constexpr std::size_t kMaxParams = 32;

bool is_tchar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_t68(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("-._~+/").find(c) != std::string_view::npos;
}

// A cursor over a field value.
struct Scan {
    std::string_view s;
    std::size_t p = 0;

    bool end() const { return p >= s.size(); }
    char peek() const { return end() ? '\0' : s[p]; }
    void ows() {
        while (!end() && (s[p] == ' ' || s[p] == '\t')) ++p;
    }
    std::string_view token() {
        const std::size_t from = p;
        while (!end() && is_tchar(s[p])) ++p;
        return s.substr(from, p - from);
    }
    // A quoted string (RFC 9110 section 5.6.4); false when it is not closed.
    bool quoted(std::string& out) {
        ++p;  // the opening quote
        while (!end()) {
            const char c = s[p++];
            if (c == '"') return true;
            if (c == '\\') {
                if (end()) return false;
                out.push_back(s[p++]);
            } else {
                out.push_back(c);
            }
        }
        return false;
    }
};

// At `p` (after the scheme and its blanks): is an auth-param next (token BWS "=" BWS value)?
bool param_ahead(Scan sc) {
    // Works on a copy of the cursor, so looking ahead does not move the caller. The character
    // after '=' decides: in realm="x" it is a quote, so a parameter follows; in the token68 abc==
    // it is another '=' and in abc= it is the end, so neither is taken for a parameter.
    if (sc.token().empty()) return false;
    sc.ows();
    if (sc.peek() != '=') return false;
    ++sc.p;
    sc.ows();
    return sc.peek() == '"' || is_tchar(sc.peek());
}

// Expects param_ahead to have said yes at this position, which is why the '=' is stepped over
// untested. The name is lower-cased so that param() can compare exactly.
bool read_param(Scan& sc, KT_HttpChallenge& ch) {
    const std::string name = kt_http_lower(sc.token());
    sc.ows();
    ++sc.p;  // '='
    sc.ows();
    std::string value;
    if (sc.peek() == '"') {
        if (!sc.quoted(value)) return false;
    } else {
        value = std::string(sc.token());
    }
    if (ch.params.size() >= kMaxParams) return false;
    ch.params.emplace_back(name, std::move(value));
    return true;
}

std::string hex_of(const unsigned char* d, unsigned n) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
        out.push_back(hex[d[i] >> 4]);
        out.push_back(hex[d[i] & 15]);
    }
    return out;
}

// The prefix test covers SHA-256-sess as well. An empty algorithm falls to MD5, the default of RFC
// 7616 when a challenge names none.
const EVP_MD* digest_of(const KT_HttpLoginData& login) {
    const std::string alg = kt_http_lower(kt_http_utf8(login.auth_alg()));
    return alg.rfind("sha-256", 0) == 0 ? EVP_sha256() : EVP_md5();
}

bool is_sess(const KT_HttpLoginData& login) {
    const std::string alg = kt_http_lower(kt_http_utf8(login.auth_alg()));
    return alg.size() > 5 && alg.compare(alg.size() - 5, 5, "-sess") == 0;
}

std::string quote(const std::string& v) {
    std::string out = "\"";
    for (char c : v) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

}  // namespace

// Compares exactly, so the name has to be given in lower case. When a parameter is repeated, the
// first one wins.
const std::string* KT_HttpChallenge::param(std::string_view name) const {
    for (const auto& [n, v] : params) {
        if (n == name) return &v;
    }
    return nullptr;
}

KT_HTTP_AUTH_TYPE KT_HttpChallenge::type() const {
    if (kt_http_ieq(scheme, "Basic")) return KT_HTTP_AUTH_BASIC;
    if (kt_http_ieq(scheme, "NTLM")) return KT_HTTP_AUTH_NTLM;
    if (kt_http_ieq(scheme, "Digest")) return KT_HTTP_AUTH_DIGEST;
    return KT_HTTP_AUTH_NONE;
}

// Appends to the list without clearing it. A comma can lead to another parameter or to the next
// challenge, and only looking past the next name settles it: in Digest realm="a", nonce="b", NTLM
// the first comma is followed by a name with '=', so the challenge goes on, while NTLM has none
// and starts a new one.
bool kt_http_parse_challenges(std::string_view value, std::vector<KT_HttpChallenge>& out) {
    Scan sc{value};
    while (true) {
        while (!sc.end() && (sc.peek() == ',' || sc.peek() == ' ' || sc.peek() == '\t')) ++sc.p;
        if (sc.end()) return true;
        if (out.size() >= kMaxChallenges) return false;
        KT_HttpChallenge ch;
        ch.scheme = std::string(sc.token());
        if (ch.scheme.empty()) return false;
        sc.ows();
        if (!sc.end() && sc.peek() != ',') {
            if (param_ahead(sc)) {
                // Parameters until an item that is not one: that starts the next challenge.
                while (true) {
                    if (!read_param(sc, ch)) return false;
                    sc.ows();
                    if (sc.end()) break;
                    if (sc.peek() != ',') return false;
                    Scan next = sc;
                    while (!next.end() &&
                           (next.peek() == ',' || next.peek() == ' ' || next.peek() == '\t'))
                        ++next.p;
                    if (next.end()) {
                        sc = next;
                        break;
                    }
                    if (!param_ahead(next)) break;
                    sc = next;
                }
            } else {
                // No parameter follows, so the rest must be one token68 up to a comma or the end.
                // Basic a b fails, because the b comes without a comma.
                const std::size_t from = sc.p;
                while (!sc.end() && is_t68(sc.peek())) ++sc.p;
                while (!sc.end() && sc.peek() == '=') ++sc.p;
                if (sc.p == from) return false;
                ch.token68 = std::string(value.substr(from, sc.p - from));
                sc.ows();
                if (!sc.end() && sc.peek() != ',') return false;
            }
        }
        out.push_back(std::move(ch));
    }
}

// The ranking is the numeric order of KT_HTTP_AUTH_TYPE, so renumbering that enum changes the
// choice. The comparison is strict: of two challenges with the same scheme, the first listed is
// kept. The result points into the given vector and must not outlive it.
const KT_HttpChallenge* kt_http_pick_challenge(const std::vector<KT_HttpChallenge>& all,
                                               bool basic_allowed) {
    const KT_HttpChallenge* best = nullptr;
    for (const KT_HttpChallenge& ch : all) {
        const KT_HTTP_AUTH_TYPE t = ch.type();
        if (t == KT_HTTP_AUTH_NONE || (t == KT_HTTP_AUTH_BASIC && !basic_allowed)) continue;
        if (t == KT_HTTP_AUTH_DIGEST) {
            // An unknown algorithm only skips this challenge, so a later one with a known
            // algorithm can still be chosen. kt_http_digest_take refuses by the same four names,
            // and the two lists have to stay in step.
            const std::string* alg = ch.param("algorithm");
            if (alg && !kt_http_ieq(*alg, "MD5") && !kt_http_ieq(*alg, "MD5-sess") &&
                !kt_http_ieq(*alg, "SHA-256") && !kt_http_ieq(*alg, "SHA-256-sess"))
                continue;
        }
        if (!best || t > best->type()) best = &ch;
    }
    return best;
}

// The algorithm is checked before anything is written, so on false the login is unchanged. On
// success a missing parameter is stored as an empty string, which clears what an earlier challenge
// left.
bool kt_http_digest_take(KT_HttpLoginData& login, const KT_HttpChallenge& ch) {
    const std::string* alg = ch.param("algorithm");
    if (alg && !kt_http_ieq(*alg, "MD5") && !kt_http_ieq(*alg, "MD5-sess") &&
        !kt_http_ieq(*alg, "SHA-256") && !kt_http_ieq(*alg, "SHA-256-sess"))
        return false;
    const std::string* realm = ch.param("realm");
    const std::string* nonce = ch.param("nonce");
    const std::string* opaque = ch.param("opaque");
    const std::string* qop = ch.param("qop");
    login.set_auth_alg(alg ? kt_http_text(*alg) : KT_String());
    login.set_auth_realm(realm ? kt_http_text(*realm) : KT_String());
    login.set_auth_opaque(opaque ? kt_http_text(*opaque) : KT_String());
    login.set_auth_nonce(nonce ? kt_http_text(*nonce) : KT_String());
    // The session key is a hash over the nonce and the client nonce, both replaced in this method,
    // so an older key would give wrong responses.
    login.set_auth_sess_key(KT_String());
    KT_String chosen;
    if (qop) {
        bool auth = false;
        bool auth_int = false;
        // The qop value is itself a comma-separated list. Items are compared whole, so auth-int is
        // not taken for auth, and "auth-int, auth" sets both flags and yields auth.
        std::string_view list = *qop;
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            std::string_view item = list.substr(0, comma);
            while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
                item.remove_prefix(1);
            while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
                item.remove_suffix(1);
            auth = auth || kt_http_ieq(item, "auth");
            auth_int = auth_int || kt_http_ieq(item, "auth-int");
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
        chosen = auth ? KT_String(u"auth") : auth_int ? KT_String(u"auth-int") : KT_String();
    }
    login.set_auth_qop(chosen);
    login.set_auth_cnonce(kt_http_cnonce());
    return true;
}

void kt_http_digest_info(KT_HttpLoginData& login, std::string_view value) {
    // Authentication-Info is a list of auth-params: read it as the parameters of a challenge.
    std::vector<KT_HttpChallenge> all;
    // The parser wants a scheme first, so a dummy one goes in front: nextnonce="n2" is read as
    // scheme x with one parameter.
    const std::string text = "x " + std::string(value);
    (void)kt_http_parse_challenges(text, all);
    if (all.empty()) return;
    if (const std::string* next = all.front().param("nextnonce")) {
        login.set_auth_nonce(kt_http_text(*next));
        login.set_auth_sess_key(KT_String());
    }
}

KT_String kt_http_cnonce() {
    unsigned char r[8] = {};
    if (RAND_bytes(r, sizeof r) != 1) return KT_String();
    return kt_http_text(hex_of(r, sizeof r));
}

KT_HttpBodyHash::KT_HttpBodyHash(const KT_HttpLoginData& login) : ctx_(EVP_MD_CTX_new()) {
    if (ctx_ && EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), digest_of(login), nullptr) != 1) {
        EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
        ctx_ = nullptr;
    }
}

KT_HttpBodyHash::~KT_HttpBodyHash() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
}

bool KT_HttpBodyHash::update(const void* bytes, std::size_t count) {
    return ctx_ && EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), bytes, count) == 1;
}

// Finishes the digest, so call it once, after the last update(): OpenSSL takes no more data into a
// context after EVP_DigestFinal_ex until it is initialised again.
std::string KT_HttpBodyHash::hex() {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (!ctx_ || EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), d, &n) != 1) return {};
    return hex_of(d, n);
}

std::string kt_http_digest_hash(const KT_HttpLoginData& login, std::string_view bytes) {
    KT_HttpBodyHash h(login);
    (void)h.update(bytes.data(), bytes.size());
    return h.hex();
}

std::string kt_http_digest_credentials(KT_HttpLoginData& login, const std::string& method,
                                       const std::string& uri, const std::string& body_hash) {
    const std::string user = kt_http_utf8(login.user());
    const std::string realm = kt_http_utf8(login.auth_realm());
    const std::string nonce = kt_http_utf8(login.auth_nonce());
    const std::string cnonce = kt_http_utf8(login.auth_cnonce());
    const std::string qop = kt_http_utf8(login.auth_qop());
    // The nonce count: one more for every request under the same nonce (RFC 7616 section 3.4).
    const unsigned long count =
        std::strtoul(kt_http_utf8(login.auth_nonce_cnt()).c_str(), nullptr, 16) + 1;
    char nc[16];
    // The stored count is hexadecimal text: "0000000f" is read as 15, becomes 16 and is written as
    // "00000010". An empty count reads as 0, so the next request sends "00000001". The mask holds
    // the text to eight digits.
    std::snprintf(nc, sizeof nc, "%08lx", count & 0xFFFFFFFFul);
    login.set_auth_nonce_cnt(kt_http_text(nc));

    std::string ha1;
    // The session variants hash user, realm and password, then hash that with the nonce and client
    // nonce, and reuse the stored result until it is cleared. The plain variants compute HA1 anew
    // on each call.
    if (is_sess(login) && !login.auth_sess_key().empty()) {
        ha1 = kt_http_utf8(login.auth_sess_key());
    } else {
        ha1 = kt_http_digest_hash(login, user + ":" + realm + ":" + kt_http_utf8(login.pass()));
        if (is_sess(login)) {
            ha1 = kt_http_digest_hash(login, ha1 + ":" + nonce + ":" + cnonce);
            login.set_auth_sess_key(kt_http_text(ha1));
        }
    }
    std::string a2 = method + ":" + uri;
    if (qop == "auth-int") a2 += ":" + body_hash;
    const std::string ha2 = kt_http_digest_hash(login, a2);
    // Without a qop the count and client nonce stay out of the hash, and the header line below
    // leaves them out too.
    const std::string response =
        qop.empty() ? kt_http_digest_hash(login, ha1 + ":" + nonce + ":" + ha2)
                    : kt_http_digest_hash(login, ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" +
                                                     qop + ":" + ha2);
    std::string line = "Digest username=" + quote(user) + ", realm=" + quote(realm) +
                       ", nonce=" + quote(nonce) + ", uri=" + quote(uri);
    if (!login.auth_alg().empty()) line += ", algorithm=" + kt_http_utf8(login.auth_alg());
    line += ", response=" + quote(response);
    if (!qop.empty()) line += ", qop=" + qop + ", nc=" + nc + ", cnonce=" + quote(cnonce);
    if (!login.auth_opaque().empty())
        line += ", opaque=" + quote(kt_http_utf8(login.auth_opaque()));
    return line;
}

// Returns an empty string when buffering or encoding fails. User a with password b gives the pair
// a:b and the result "Basic YTpi".
std::string kt_http_basic_credentials(const KT_LoginData& login) {
    const std::string pair = kt_http_utf8(login.user()) + ":" + kt_http_utf8(login.pass());
    KT_Stream bytes;
    KT_String b64;
    if (!bytes.append(pair.data(), pair.size()) || !b64.encode_base64(bytes)) return {};
    return "Basic " + kt_http_utf8(b64);
}
