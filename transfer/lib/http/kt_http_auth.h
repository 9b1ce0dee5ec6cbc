// HTTP authentication of the client (RFC 9110 section 11): the challenge reader, the choice of a
// scheme among those a server offers, and the credentials of Basic (RFC 7617) and Digest
// (RFC 7616, with MD5, MD5-sess, SHA-256 and SHA-256-sess, qop auth and auth-int). NTLM messages
// are in kt_ntlm.h.
//
// The state of a login (scheme, nonce, realm, nonce count...) lives in KT_HttpLoginData, which
// the HTTP manager keeps under its login lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_login.h"

// One challenge of a WWW-Authenticate or Proxy-Authenticate field.
struct KT_API KT_HttpChallenge {
    std::string scheme;  // as the server wrote it
    std::string token68;
    // Names lower-cased, values unquoted (backslash escapes resolved).
    std::vector<std::pair<std::string, std::string>> params;

    const std::string* param(std::string_view name) const;
    // The scheme's number, 0 for one this client does not speak.
    KT_HTTP_AUTH_TYPE type() const;
};

// Reads every challenge of one field value (a comma-separated list of challenges, each with a
// token68 or parameters whose quoted strings may hold commas). False when the value does not
// follow the grammar; the challenges read before the fault are kept.
KT_API bool kt_http_parse_challenges(std::string_view value, std::vector<KT_HttpChallenge>& out);

// The challenge to answer: the highest-ranking scheme (Digest, NTLM, Basic) among those offered,
// leaving out Basic when `basic_allowed` is false. Null when none fits.
KT_API const KT_HttpChallenge* kt_http_pick_challenge(const std::vector<KT_HttpChallenge>& all,
                                                      bool basic_allowed);

// Takes a Digest challenge into the login: realm, nonce (a new nonce restarts the count),
// opaque, algorithm and the protection: "auth" when offered, else "auth-int", else none.
// False for an algorithm this client does not know.
KT_API bool kt_http_digest_take(KT_HttpLoginData& login, const KT_HttpChallenge& ch);
// Takes the next nonce of an Authentication-Info value, when it names one.
KT_API void kt_http_digest_info(KT_HttpLoginData& login, std::string_view value);

// A fresh client nonce: 16 lower-case hexadecimal digits from the system's random source.
KT_API KT_String kt_http_cnonce();

// The Digest credentials ("Digest username=...") for one request. The nonce count goes up by
// one with each call; `body_hash` is the hexadecimal digest of the request body for auth-int
// (the hash of the empty body when the request has none). The MD5-sess session key is computed
// once per nonce and kept in the login.
KT_API std::string kt_http_digest_credentials(KT_HttpLoginData& login, const std::string& method,
                                              const std::string& uri, const std::string& body_hash);
// The hexadecimal digest of bytes with the login's algorithm (MD5 unless SHA-256 was named).
KT_API std::string kt_http_digest_hash(const KT_HttpLoginData& login, std::string_view bytes);
// Incremental body hashing for auth-int.
class KT_API KT_HttpBodyHash {
public:
    explicit KT_HttpBodyHash(const KT_HttpLoginData& login);
    ~KT_HttpBodyHash();
    KT_HttpBodyHash(const KT_HttpBodyHash&) = delete;
    KT_HttpBodyHash& operator=(const KT_HttpBodyHash&) = delete;
    bool update(const void* bytes, std::size_t count);
    std::string hex();

private:
    void* ctx_;
};

// "Basic " and the Base64 of "user:password" (UTF-8).
KT_API std::string kt_http_basic_credentials(const KT_LoginData& login);
