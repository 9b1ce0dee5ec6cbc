// The single-operation requests (types 1 to 14): each asks a connection worker of a file manager
// for one operation on one path, except the pop request, which the queue answers itself, and the
// manage request, which addresses a connection worker. They differ from the base request only in
// what is named here: priority, duplicate test, retry rule, order key, operation word and the
// file-tree messages they send when they complete.
//
// Duplicate tests compare paths with the queue's case rule; `dupl_key` hashes the same parts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/kt_file_data.h"
#include "core/kt_file_frag.h"
#include "core/kt_file_list_store.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kt_trans_log_cp.h"
#include "requests/kt_file_req.h"

class KT_FileMan;
class KT_FileReqQueue;

// Pop (1): hands the next unprocessed child of a transfer request to the worker that waits for it.
class KT_API KT_FileReqPop : public KT_FileReq {
public:
    KT_FileReqPop(KT_ErrHandler& eh, KT_FileReq** result, std::uint32_t parent_id)
        : KT_FileReq(eh), result_(result), parent_id_(parent_id) {}
    ~KT_FileReqPop() override { set_term_status(); }

    std::uint32_t parent_id() const { return parent_id_; }
    // Stores the request that the pop hands out (null when none).
    void set_result(KT_FileReq* req) {
        if (result_) *result_ = req;
    }

    const char16_t* op_word() override { return u""; }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_POP; }
    KT_REQ_PRIO priority() const override { return KT_REQ_PRIO_TOP; }
    bool dupl_check() const override { return false; }
    bool is_dupl(const KT_FileReq&) const override { return false; }
    bool hidden() const override { return true; }

private:
    KT_FileReq** result_;
    std::uint32_t parent_id_;
};

// Make directory (2).
class KT_API KT_FileReqMkdir : public KT_FileReq {
public:
    KT_FileReqMkdir(KT_ErrHandler& eh, const KT_PathDef& path) : KT_FileReq(eh), path_(path) {}
    ~KT_FileReqMkdir() override { set_term_status(); }

    const KT_PathDef& path() const { return path_; }
    const char16_t* op_word() override { return describe(path_, u"Create dir."); }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_MKDIR; }
    bool is_dupl(const KT_FileReq& added) const override;
    std::size_t dupl_key() const override { return path_key(path_); }
    bool can_retry() override { return false; }
    bool req_processed() override;

private:
    KT_PathDef path_;
};

// Rename (3), a step of a transfer request.
class KT_API KT_FileReqRen : public KT_FileReq {
public:
    // Takes the parent's error handler.
    KT_FileReqRen(KT_FileReq& parent, const KT_PathDefDir& src, const KT_PathDefDir& dst,
                  bool overwrite)
        : KT_FileReq(parent.eh()), parent_(&parent), src_(src), dst_(dst), overwrite_(overwrite) {}
    ~KT_FileReqRen() override { set_term_status(); }

    KT_FileReq* parent() const { return parent_; }
    const KT_PathDefDir& src() const { return src_; }
    const KT_PathDefDir& dst() const { return dst_; }
    // The workers delete an existing destination first.
    bool overwrite() const { return overwrite_; }
    const char16_t* op_word() override;
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_REN; }
    bool dupl_check() const override { return false; }
    bool is_dupl(const KT_FileReq& added) const override;
    std::size_t dupl_key() const override;
    bool can_retry() override { return false; }
    bool req_processed() override;

private:
    KT_FileReq* parent_;
    KT_PathDefDir src_;
    KT_PathDefDir dst_;
    bool overwrite_;
};

// Set permissions (4).
class KT_API KT_FileReqChmod : public KT_FileReq {
public:
    // Keeps a clone of the entry (none when null).
    KT_FileReqChmod(const KT_FileData* entry, KT_ErrHandler& eh, const KT_PathDef& path,
                    std::uint32_t bits, std::uint32_t mask);
    ~KT_FileReqChmod() override { set_term_status(); }

    const KT_PathDef& path() const { return path_; }
    std::uint32_t bits() const { return bits_; }
    std::uint32_t mask() const { return mask_; }
    // The permission string the worker set.
    void set_result(const KT_String& perm) { result_ = perm; }
    const KT_String& result() const { return result_; }
    const KT_FileData* entry() const { return entry_.get(); }

    const char16_t* op_word() override { return describe(path_, u"CHMOD"); }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_CHMOD; }
    KT_REQ_PRIO priority() const override { return KT_REQ_PRIO_HIGH; }
    bool dupl_check() const override { return false; }
    bool is_dupl(const KT_FileReq& added) const override;
    std::size_t dupl_key() const override { return path_key(path_); }
    bool can_retry() override { return false; }
    bool req_processed() override;

private:
    KT_PathDef path_;
    KT_String result_;
    std::uint32_t bits_;
    std::uint32_t mask_;
    std::unique_ptr<KT_FileData> entry_;
};

// Get the current directory (5).
class KT_API KT_FileReqPwd : public KT_FileReq {
public:
    // `man`: the file manager that asks (not owned).
    KT_FileReqPwd(KT_ErrHandler& eh, KT_FileMan* man, const KT_String& start)
        : KT_FileReq(eh), start_(start), man_(man) {}
    ~KT_FileReqPwd() override { set_term_status(); }

    const KT_String& start() const { return start_; }
    KT_FileMan* man() const { return man_; }
    const char16_t* op_word() override { return u"Get current dir."; }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_PWD; }
    KT_REQ_PRIO priority() const override { return KT_REQ_PRIO_HIGHER; }
    bool req_started() override;
    bool req_processed() override;

private:
    KT_String start_;
    KT_FileMan* man_;
};

// Delete (6), a step of a transfer request.
class KT_API KT_FileReqRm : public KT_FileReq {
public:
    // Takes the parent's error handler.
    KT_FileReqRm(KT_FileReq& parent, const KT_PathDefDir& path, bool recycle)
        : KT_FileReq(parent.eh()), parent_(&parent), path_(path), recycle_(recycle) {}
    ~KT_FileReqRm() override { set_term_status(); }

    KT_FileReq* parent() const { return parent_; }
    const KT_PathDefDir& path() const { return path_; }
    // The local worker moves the entry to the recycle bin.
    bool recycle() const { return recycle_; }
    const char16_t* op_word() override { return describe(path_.def(), u"Delete"); }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_RM; }
    bool dupl_check() const override { return false; }
    bool is_dupl(const KT_FileReq& added) const override;
    std::size_t dupl_key() const override { return path_key(path_.def()); }
    bool can_retry() override { return false; }
    bool req_processed() override;

private:
    KT_FileReq* parent_;
    KT_PathDefDir path_;
    bool recycle_;
};

// List a directory (7): into a result store, or to the file tree by messages.
class KT_API KT_FileReqScan : public KT_FileReq {
public:
    KT_FileReqScan(KT_ErrHandler& eh, const KT_PathDef& path, KT_FileListStore* store,
                   bool check_subdirs, bool keep_order)
        : KT_FileReq(eh),
          store_(store),
          check_subdirs_(check_subdirs),
          keep_order_(keep_order),
          cnt_limit_(store == nullptr),
          path_(path) {}
    ~KT_FileReqScan() override { set_term_status(); }

    KT_FileListStore* store() const { return store_; }
    bool check_subdirs() const { return check_subdirs_; }
    bool keep_order() const { return keep_order_; }
    const KT_PathDef& path() const { return path_; }

    const char16_t* op_word() override { return describe(path_, u"List"); }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_SCAN; }
    KT_REQ_PRIO priority() const override { return KT_REQ_PRIO_HIGH; }
    // With keep order the id; otherwise its complement, so the latest listing runs first.
    std::uint32_t cmp_id() const override { return keep_order_ ? id() : ~id(); }
    bool dupl_check() const override { return cnt_limit_; }
    bool cnt_limit() const override { return cnt_limit_; }
    bool is_dupl(const KT_FileReq& added) const override;
    std::size_t dupl_key() const override { return path_key(path_); }
    bool req_preadd() override;
    bool req_processed() override;

private:
    KT_FileListStore* store_;
    bool check_subdirs_;
    bool keep_order_;
    bool cnt_limit_;
    KT_PathDef path_;
};

// One side of a file copy (8), a step of a copy request: side 0 reads a fragment of the source
// into the local data file, side 1 writes the local data to the destination.
class KT_API KT_FileReqCopy : public KT_FileReq {
public:
    enum Side : std::uint32_t { kSrc = 0, kDst = 1 };

    // Takes the parent's error handler. A fragment, when given, is marked in transfer.
    KT_FileReqCopy(const KT_ComplPath& dst, KT_FileReq& parent, KT_TransLogCp* log,
                   const KT_ComplPath& src, KT_FileFrag* frag, Side side, std::uint8_t same_ds,
                   std::uint8_t direct, std::uint32_t cmp_type);
    ~KT_FileReqCopy() override { set_term_status(); }

    KT_FileReq* parent() const { return parent_; }
    KT_FileFrag* frag() const { return frag_; }
    // A request's fragment waits for its connection, and a connection that is free first takes
    // it. begin_frag, when the connection is ready: true with the fragment to fetch (its own, or
    // another still waiting when its own was taken); false when none is left (frag() is null:
    // nothing to fetch). next_frag, once the fragment fetched is complete: true with another
    // that waits, taken over on the same connection; false when none is.
    bool begin_frag();
    bool next_frag();
    KT_TransLogCp* log() const { return log_; }
    Side side() const { return side_; }
    const KT_ComplPath& src() const { return src_; }
    const KT_ComplPath& dst() const { return dst_; }
    std::uint8_t same_ds() const { return same_ds_; }
    std::uint8_t direct() const { return direct_; }
    std::uint32_t cmp_type() const { return cmp_type_; }
    // The queues acting as source and destination in the parent's current phase.
    KT_FileReqQueue* man_src() const;
    KT_FileReqQueue* man_dst() const;

    const char16_t* op_word() override;
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_COPY; }
    KT_REQ_PRIO priority() const override { return KT_REQ_PRIO_LOW; }
    bool dupl_check() const override { return false; }
    bool is_dupl(const KT_FileReq&) const override { return false; }
    bool can_retry() override { return false; }
    std::uint32_t ngrells_rsrv() override;
    bool req_processed() override;

    // Files handed over with this one: the same side of more files of the same copy, run by
    // the worker that takes this one, one after the other or together where its protocol can
    // (SFTP keeps several open at once), without a pass of the queue between them. Each is a
    // step of its own with its own observer, error and result; none is queued itself. A file
    // that has not ended when this one does ends with this one's status (cancelled, or error);
    // each is bound to the copy request that made it, as this one is (stopped with it). Added
    // before this request is queued; `queue` is the one it goes to.
    void add_more(KT_FileReqQueue& queue, std::unique_ptr<KT_FileReqCopy> more,
                  KT_FileReqObs* obs);
    const std::vector<std::unique_ptr<KT_FileReqCopy>>& more() const { return more_; }

protected:
    void stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) override;

private:
    std::vector<std::unique_ptr<KT_FileReqCopy>> more_;
    KT_FileReq* parent_;
    KT_FileFrag* frag_;
    KT_TransLogCp* log_;
    Side side_;
    KT_ComplPath src_;
    KT_ComplPath dst_;
    std::uint8_t same_ds_;
    std::uint8_t direct_;
    std::uint32_t cmp_type_;
    KT_FileFragMan* frag_man_ = nullptr;
    // This request's connection fetches frag_ (begin_frag or next_frag took it).
    bool began_ = false;
};

// Crawl one page (9).
class KT_API KT_FileReqCrawl : public KT_FileReq {
public:
    KT_FileReqCrawl(KT_ErrHandler& eh, const KT_PathDefDir& path) : KT_FileReq(eh), path_(path) {}
    ~KT_FileReqCrawl() override { set_term_status(); }

    const KT_PathDefDir& path() const { return path_; }
    const char16_t* op_word() override { return describe(path_.def(), u"Create Site Map"); }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_CRAWL; }
    KT_REQ_PRIO priority() const override { return KT_REQ_PRIO_LOW; }
    bool dupl_check() const override { return false; }
    bool is_dupl(const KT_FileReq& added) const override;
    std::size_t dupl_key() const override { return path_key(path_.def()); }
    bool can_retry() override { return false; }

private:
    KT_PathDefDir path_;
};

// A command for a connection worker (10).
class KT_API KT_FileReqUMan : public KT_FileReq {
public:
    KT_FileReqUMan(KT_ErrHandler& eh, std::uint32_t grell, KT_MANAGE_CMD cmd, const KT_String& text)
        : KT_FileReq(eh), grell_(grell), cmd_(cmd), text_(text) {}
    ~KT_FileReqUMan() override { set_term_status(); }

    KT_MANAGE_CMD cmd() const { return cmd_; }
    const KT_String& text() const { return text_; }
    // Null for a command without a word.
    static const char16_t* cmd_word(KT_MANAGE_CMD cmd);

    const char16_t* op_word() override { return cmd_word(cmd_); }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_UMAN; }
    KT_REQ_PRIO priority() const override;
    std::uint32_t spec_grell() const override { return grell_; }
    // New settings, disconnect and the two watch checks pass a blocked queue.
    bool force_exec() const override;
    bool is_dupl(const KT_FileReq& added) const override;
    std::size_t dupl_key() const override;
    // Counted like any request; only connect and the server check are tried again.
    bool can_retry() override;

private:
    std::uint32_t grell_;
    KT_MANAGE_CMD cmd_;
    KT_String text_;
};

// A step of a server-to-server transfer (11) on the worker that holds it.
class KT_API KT_FileReqDTrans : public KT_FileReq {
public:
    enum Kind : std::uint32_t { kRun = 0, kEnd = 1 };

    KT_FileReqDTrans(KT_ErrHandler& eh, Kind kind, std::uint32_t grell, std::uint32_t req_id,
                     KT_FileReqQueue* man, const KT_String& remote, std::uint32_t value1,
                     std::uint32_t value2)
        : KT_FileReq(eh),
          kind_(kind),
          grell_(grell),
          req_id_(req_id),
          man_(man),
          remote_(remote),
          value1_(value1),
          value2_(value2) {}
    ~KT_FileReqDTrans() override { set_term_status(); }

    Kind kind() const { return kind_; }
    std::uint32_t req_id() const { return req_id_; }
    // Where a failed run cancels the waiting request.
    KT_FileReqQueue* man() const { return man_; }
    const KT_String& remote() const { return remote_; }
    std::uint32_t value1() const { return value1_; }
    std::uint32_t value2() const { return value2_; }

    const char16_t* op_word() override;
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_DTRANS; }
    std::uint32_t spec_grell() const override { return grell_; }
    bool is_dupl(const KT_FileReq& added) const override;
    std::size_t dupl_key() const override;
    bool can_retry() override { return false; }

private:
    Kind kind_;
    std::uint32_t grell_;
    std::uint32_t req_id_;
    KT_FileReqQueue* man_;
    KT_String remote_;
    std::uint32_t value1_;
    std::uint32_t value2_;
};

// Resolve a symbolic link (12).
class KT_API KT_FileReqResLnk : public KT_FileReq {
public:
    KT_FileReqResLnk(KT_ErrHandler& eh, const KT_PathDef& path, const KT_String& lnk,
                     KT_FileData* entry)
        : KT_FileReq(eh), path_(path), lnk_(lnk), entry_(entry) {}
    ~KT_FileReqResLnk() override { set_term_status(); }

    const KT_PathDef& path() const { return path_; }
    // The worker replaces the target and says whether it is a directory.
    void set_lnk(const KT_String& lnk, bool is_dir) {
        lnk_ = lnk;
        is_dir_ = is_dir;
    }
    const KT_String& lnk() const { return lnk_; }
    bool is_dir() const { return is_dir_; }
    // The entry to update (not owned).
    KT_FileData* entry() const { return entry_; }

    const char16_t* op_word() override { return describe(path_, u"Resolve link"); }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_RES_LNK; }
    // The latest first.
    std::uint32_t cmp_id() const override { return ~id(); }
    bool dupl_check() const override { return false; }
    bool is_dupl(const KT_FileReq& added) const override;
    std::size_t dupl_key() const override { return path_key(path_); }
    bool req_processed() override;

private:
    KT_PathDef path_;
    KT_String lnk_;
    bool is_dir_ = false;
    KT_FileData* entry_;
};

// Take a WebDAV lock (13).
class KT_API KT_FileReqLock : public KT_FileReq {
public:
    // scope 1: shared, other values exclusive; timeout in seconds, 0 for no limit.
    KT_FileReqLock(KT_ErrHandler& eh, const KT_PathDefDir& path, std::uint32_t scope,
                   std::uint32_t timeout)
        : KT_FileReq(eh), scope_(scope), timeout_(timeout), path_(path) {}
    ~KT_FileReqLock() override { set_term_status(); }

    const KT_PathDefDir& path() const { return path_; }
    std::uint32_t scope() const { return scope_; }
    std::uint32_t timeout() const { return timeout_; }
    // The entry the server returned (a copy is kept; an earlier one is dropped).
    void set_result(const KT_FileData& entry) { result_ = entry.clone(); }
    const KT_FileData* result() const { return result_.get(); }

    const char16_t* op_word() override { return describe(path_.def(), u"Lock"); }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_LOCK; }
    bool dupl_check() const override { return false; }
    bool is_dupl(const KT_FileReq& added) const override;
    std::size_t dupl_key() const override { return path_key(path_.def()); }
    bool req_processed() override;

private:
    std::unique_ptr<KT_FileData> result_;
    std::uint32_t scope_;
    std::uint32_t timeout_;
    KT_PathDefDir path_;
};

// Release a WebDAV lock (14).
class KT_API KT_FileReqUnlock : public KT_FileReq {
public:
    // Keeps a clone of the entry (none when null).
    KT_FileReqUnlock(const KT_FileData* entry, KT_ErrHandler& eh, const KT_PathDefDir& path,
                     const KT_String& token);
    ~KT_FileReqUnlock() override { set_term_status(); }

    const KT_PathDefDir& path() const { return path_; }
    const KT_String& token() const { return token_; }
    const KT_FileData* entry() const { return entry_.get(); }
    void set_result(const KT_FileData& entry) { result_ = entry.clone(); }
    const KT_FileData* result() const { return result_.get(); }

    const char16_t* op_word() override { return describe(path_.def(), u"Unlock"); }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_UNLOCK; }
    bool dupl_check() const override { return false; }
    bool is_dupl(const KT_FileReq& added) const override;
    std::size_t dupl_key() const override { return path_key(path_.def()); }
    bool req_processed() override;

private:
    std::unique_ptr<KT_FileData> result_;
    std::unique_ptr<KT_FileData> entry_;
    KT_PathDefDir path_;
    KT_String token_;
};
