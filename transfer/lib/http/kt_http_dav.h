// WebDAV actions (RFC 4918): PROPFIND listings, MKCOL, DELETE, COPY, MOVE, LOCK and UNLOCK, and
// the readers of their XML answers (multistatus and lock discovery), which the fuzz target drives
// directly.
//
// XML bodies are read with the core's hardened parser (no external entities or DTDs); a body with
// a document type declaration is refused before parsing, and a response body over kMaxBody is
// refused while it arrives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_file_list_store.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "http/kt_http_act.h"

// One lock of a resource as the server reports it.
struct KT_API KT_HttpDavLock {
    std::string token;
    std::string owner;
    std::string scope;  // "exclusive" or "shared"
    std::string depth;
    std::string timeout;
};

// One resource of a listing.
struct KT_API KT_HttpDavItem {
    KT_FileDataExt entry;  // name (decoded), time, size, tag and flags
    std::vector<KT_HttpDavLock> locks;
    bool self = false;  // the listed collection itself
};

// Reads a multistatus body for a listing of `dir` (a decoded absolute path): the direct members,
// and the collection itself when `want_self`. False (with the reason) for a body that does not
// parse, has a document type declaration, or whose root is not multistatus.
KT_API bool kt_dav_read_multistatus(const std::string& body, const KT_String& charset,
                                    const std::string& dir, bool want_self,
                                    std::vector<KT_HttpDavItem>& out, std::string& error);
// The same on Xerces-C: for the bodies the expat reader (kt_dav_reader.h) hands on.
KT_API bool kt_dav_read_multistatus_xerces(const std::string& body, const KT_String& charset,
                                           const std::string& dir, bool want_self,
                                           std::vector<KT_HttpDavItem>& out, std::string& error);
// Reads the locks of a LOCK answer (root prop, lockdiscovery) or of any lockdiscovery below the
// root. False for a body that does not parse or has a document type declaration.
KT_API bool kt_dav_read_locks(const std::string& body, const KT_String& charset,
                              std::vector<KT_HttpDavLock>& out, std::string& error);
// The charset parameter of a Content-Type value; empty when none.
KT_API KT_String kt_http_charset(const std::string& content_type);
// An href made a decoded absolute path (scheme and authority dropped, escapes resolved).
KT_API std::string kt_dav_href_path(const std::string& href);

// The base of the actions with an XML body: the request body is built by prepare, sent with its
// length (or chunked), and the response body is collected.
class KT_API KT_HttpActDav : public KT_HttpAct {
public:
    static constexpr std::size_t kMaxBody = 64u << 20;

    KT_HttpActDav(std::string method, const KT_String& path, bool chunked = false);

    std::string method() const override { return method_; }
    std::string target() const override { return target_; }
    bool build_hdr(KT_HttpHdr& hdr, const KT_HttpActEnv& env) override;
    bool prepare() override;
    bool on_head(const KT_HttpRespHead& head, bool& no_body) override;
    bool consume(const unsigned char* bytes, std::size_t count) override;
    bool has_body() const override { return !request_.empty(); }
    std::int64_t body_length() const override;
    bool make_body(KT_Stream& out, std::size_t room, bool& end) override;
    std::string body_hash(KT_HttpBodyHash& hash) override;

    const std::string& response() const { return response_; }

protected:
    // Builds the request body; empty for none.
    virtual bool make_request(std::string& xml);
    // Adds the action's own lines before the body lines.
    virtual bool add_lines(KT_HttpHdr& hdr, const KT_HttpActEnv& env);

    std::string method_;
    std::string target_;
    std::string path_;  // decoded
    std::string request_;
    std::string response_;
    // The server accepted the request: its answer's header reached this action (a refused
    // answer's body is dropped unread and names no members).
    bool answered_ = false;
    std::string ctype_;
    std::size_t sent_ = 0;
    bool chunked_;
};

class KT_API KT_HttpActPropfind : public KT_HttpActDav {
public:
    // Lists the collection `dir`; members whose names the store's masks refuse are left out.
    KT_HttpActPropfind(const KT_String& dir, bool want_self, KT_FileListStore* store = nullptr);

    // The members are known to be sent in ranges (a multistatus does not tell): their files are
    // marked so (KT_FD_MULTI_FRAG). A response that says so itself (Accept-Ranges) marks them too.
    void set_ranges(bool on) { ranges_ = on; }
    bool on_head(const KT_HttpRespHead& head, bool& no_body) override;
    void finish(bool ok) override;
    const std::vector<KT_HttpDavItem>& items() const { return items_; }

protected:
    bool make_request(std::string& xml) override;
    bool add_lines(KT_HttpHdr& hdr, const KT_HttpActEnv& env) override;

private:
    bool want_self_;
    bool ranges_ = false;
    KT_FileListStore* store_;
    std::vector<KT_HttpDavItem> items_;
};

class KT_API KT_HttpActMkcol : public KT_HttpActDav {
public:
    explicit KT_HttpActMkcol(const KT_String& path) : KT_HttpActDav("MKCOL", path) {}
};

class KT_API KT_HttpActDel : public KT_HttpActDav {
public:
    KT_HttpActDel(const KT_String& path, const KT_String& lock_token);

protected:
    bool add_lines(KT_HttpHdr& hdr, const KT_HttpActEnv& env) override;

private:
    std::string token_;
};

// COPY or MOVE of `src` to the absolute URI `dest`.
class KT_API KT_HttpActCopy : public KT_HttpActDav {
public:
    KT_HttpActCopy(bool move, const KT_String& src, const KT_String& dest,
                   const KT_String& lock_token, bool chunked = false);

protected:
    bool add_lines(KT_HttpHdr& hdr, const KT_HttpActEnv& env) override;

private:
    std::string dest_;
    std::string token_;
};

class KT_API KT_HttpActLock : public KT_HttpActDav {
public:
    // scope 1 shared, anything else exclusive; timeout in seconds, 0 infinite. `owner` is the
    // owner reference (an absolute URI).
    KT_HttpActLock(std::uint32_t scope, std::uint32_t timeout, const KT_String& path,
                   const KT_String& owner);

    void finish(bool ok) override;
    const std::vector<KT_HttpDavLock>& locks() const { return locks_; }

protected:
    bool make_request(std::string& xml) override;
    bool add_lines(KT_HttpHdr& hdr, const KT_HttpActEnv& env) override;

private:
    std::uint32_t scope_;
    std::uint32_t timeout_;
    std::string owner_;
    std::vector<KT_HttpDavLock> locks_;
};

class KT_API KT_HttpActUnlock : public KT_HttpActDav {
public:
    KT_HttpActUnlock(const KT_String& path, const KT_String& lock_token);

protected:
    bool add_lines(KT_HttpHdr& hdr, const KT_HttpActEnv& env) override;

private:
    std::string token_;
};
