// HTTP actions: one request each, built by the caller and run by KT_HttpMan::exec. An action
// names its method and target, adds its own header lines, supplies its request body, judges the
// response status and takes the response body. It knows nothing of connections: the manager
// hands it what it needs, and calls it on the session thread under its action lock.
//
// GET stores what it receives in the copy's sub-journal: a ranged GET stores a 206 reply only
// when its Content-Range starts at the asked offset; a 200 reply to a ranged GET restarts the
// file from 0. A resumed download whose size is unknown restarts from 0 (nothing would tell
// where the stored part ends). PUT always sends the whole file: HTTP has no partial upload.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/kt_aconv.h"
#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_trans_log_cp.h"
#include "http/kt_http_resp.h"
#include "net/kt_http_hdr.h"

class KT_HttpBodyHash;

// What the manager tells an action when it builds the request.
struct KT_API KT_HttpActEnv {
    // "http://host:port" or "https://host" of the server the request goes to.
    std::string origin;
    // The lock token the action should send (If header), when any.
    std::string lock_token;
};

class KT_API KT_HttpAct {
public:
    virtual ~KT_HttpAct();

    virtual std::string method() const = 0;
    // The request target: an absolute path (percent-encoded) or an absolute URI.
    virtual std::string target() const = 0;
    // Adds the action's own lines (the manager adds the request line and the common ones).
    virtual bool build_hdr(KT_HttpHdr& hdr, const KT_HttpActEnv& env);
    // Before the request is sent: resets the state of one run.
    virtual bool prepare();
    // Whether a status outside 200 to 299 counts as success.
    virtual bool accept_status(std::uint32_t status, const std::string& reason) const;
    // The accepted response header; false refuses the response (the connection is closed and
    // nothing is stored). `no_body` may be raised.
    virtual bool on_head(const KT_HttpRespHead& head, bool& no_body);
    // Response body bytes of an accepted response.
    virtual bool consume(const unsigned char* bytes, std::size_t count);
    // A request body: its length (-1: chunked), and its bytes block by block (`end` when done).
    virtual bool has_body() const { return false; }
    virtual std::int64_t body_length() const { return 0; }
    virtual bool make_body(KT_Stream& out, std::size_t room, bool& end);
    // The hexadecimal hash of the request body for Digest auth-int, made with `hash`.
    virtual std::string body_hash(KT_HttpBodyHash& hash);
    // Redirections (3xx with Location) are followed for this action.
    virtual bool follows_redirects() const { return false; }
    // The response ended (ok) or was abandoned.
    virtual void finish(bool ok);

    bool success() const { return success_; }
    void set_success(bool on) { success_ = on; }
    // Redirections answered to the action (followed or not); the manager counts them.
    void note_redirect() { ++redirects_; }
    unsigned redirects() const { return redirects_; }
    // The action's own error text (a refused range, a failed store); empty when none.
    const std::string& error() const { return error_; }

protected:
    bool fail(std::string text) {
        if (error_.empty()) error_ = std::move(text);
        return false;
    }
    void clear_error() { error_.clear(); }

private:
    bool success_ = true;
    unsigned redirects_ = 0;
    std::string error_;
};

// GET of a file into a sub-journal, from a restart offset or for one fragment.
class KT_API KT_HttpActGet : public KT_HttpAct {
public:
    // A single-stream download from `restart` (0 for the whole file). `size` is the size of the
    // file when known, -1 otherwise. A lock token, when given, goes with the request (If header).
    KT_HttpActGet(KT_TRANS_MODE mode, const KT_String& path, std::int64_t restart,
                  KT_TransLogCp* log, std::int64_t size = -1,
                  const KT_String& lock_token = KT_String());
    // One fragment of a multi-part download.
    KT_HttpActGet(KT_FileFrag* frag, KT_TRANS_MODE mode, const KT_String& path, KT_TransLogCp* log,
                  const KT_String& lock_token = KT_String());
    // A comparison: the whole resource is read against the data the sub-journal stands for,
    // through the comparator; nothing is stored.
    KT_HttpActGet(KT_TRANS_MODE mode, const KT_String& path, KT_TransLogCp* log,
                  KT_FileComparator* cmp, const KT_String& lock_token = KT_String());

    std::string method() const override { return "GET"; }
    std::string target() const override { return target_; }
    bool build_hdr(KT_HttpHdr& hdr, const KT_HttpActEnv& env) override;
    bool prepare() override;
    bool on_head(const KT_HttpRespHead& head, bool& no_body) override;
    bool consume(const unsigned char* bytes, std::size_t count) override;
    bool follows_redirects() const override { return true; }
    void finish(bool ok) override;

    std::int64_t position() const { return pos_; }
    // The size the response announced (-1 when unknown).
    std::int64_t size() const { return size_; }
    // A range was asked for and the server sent the whole resource instead.
    bool range_ignored() const { return range_ignored_; }
    // The response said the server sends parts of the resource (Accept-Ranges: bytes, or a 206).
    bool sends_ranges() const { return sends_ranges_; }

private:
    KT_AConv conv_;
    std::string target_;
    KT_FileFrag* frag_ = nullptr;
    KT_FileComparator* cmp_ = nullptr;
    KT_TransLogCp* log_;
    KT_TRANS_MODE mode_;
    std::int64_t pos_;
    std::int64_t size_;
    std::int64_t asked_ = 0;  // the first byte of the Range sent, 0 without one
    bool range_ignored_ = false;
    bool sends_ranges_ = false;
    std::string lock_token_;
};

// HEAD of a resource: whether it exists, and what its header says of it.
class KT_API KT_HttpActHead : public KT_HttpAct {
public:
    explicit KT_HttpActHead(const KT_String& path);

    std::string method() const override { return "HEAD"; }
    std::string target() const override { return target_; }
    // Some servers answer a HEAD of an existing protected resource with 401 and the reason
    // "Found" or "Exists": that tells that it exists.
    bool accept_status(std::uint32_t status, const std::string& reason) const override;
    bool on_head(const KT_HttpRespHead& head, bool& no_body) override;
    bool follows_redirects() const override { return true; }

    // The resource as the reply describes it (size, time, tag; name from the path).
    const KT_FileData& entry() const { return entry_; }
    const std::string& content_type() const { return ctype_; }

private:
    std::string target_;
    KT_String name_;
    KT_FileData entry_;
    std::string ctype_;
};

// HEAD of one entry of a listing: every final answer ends it as it came (a redirection, which
// is not followed, a refusal or "not found" as well as a success), so that a chain of them goes
// on past it; only an authentication round is the manager's. The caller judges the answer.
class KT_API KT_HttpActHeadEntry : public KT_HttpActHead {
public:
    using KT_HttpActHead::KT_HttpActHead;

    bool prepare() override;
    bool accept_status(std::uint32_t status, const std::string& reason) const override;
    bool on_head(const KT_HttpRespHead& head, bool& no_body) override;
    bool follows_redirects() const override { return false; }

    // The answer's status (0 before one came), whether it describes the resource (entry()
    // holds it then) and its Location field (empty without one).
    std::uint32_t status() const { return status_; }
    bool found() const { return found_; }
    const KT_String& location() const { return location_; }

private:
    std::uint32_t status_ = 0;
    bool found_ = false;
    KT_String location_;
};

// PUT of a local file (or of the data a sub-journal keeps).
class KT_API KT_HttpActPut : public KT_HttpAct {
public:
    KT_HttpActPut(KT_TransLogCp* log, KT_TRANS_MODE mode, const KT_String& local,
                  const KT_String& path, const KT_String& lock_token = KT_String());
    ~KT_HttpActPut() override;

    std::string method() const override { return "PUT"; }
    std::string target() const override { return target_; }
    bool build_hdr(KT_HttpHdr& hdr, const KT_HttpActEnv& env) override;
    bool prepare() override;
    bool accept_status(std::uint32_t status, const std::string& reason) const override;
    bool has_body() const override { return true; }
    std::int64_t body_length() const override;
    bool make_body(KT_Stream& out, std::size_t room, bool& end) override;
    std::string body_hash(KT_HttpBodyHash& hash) override;
    void finish(bool ok) override;

    std::int64_t position() const { return pos_; }

private:
    bool open_file();
    void close_file();

    KT_AConv conv_;
    KT_TransLogCp* log_;
    KT_TRANS_MODE mode_;
    KT_String local_;
    std::string target_;
    std::string lock_token_;
    // The most body bytes read from the file at once.
    static constexpr std::size_t kBodyBlock = 256 * 1024;
    // Read with pread at the body's place: a binary body straight into the output, a text body
    // into buf_ (only a text body has one) for its line ends to be converted.
    int fd_ = -1;
    std::unique_ptr<unsigned char[]> buf_;
    std::size_t buf_size_ = 0;
    std::int64_t start_ = 0;  // where the data begin in the file
    std::int64_t length_ = 0;
    std::int64_t pos_ = 0;
    bool chunked_end_ = false;
};
