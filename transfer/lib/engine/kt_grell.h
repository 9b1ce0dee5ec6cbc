// KT_Grell: a connection worker. It executes the requests that its pool hands over
// (`assign_req`) one at a time on a pooled thread of its own: `run` waits for work, calls the
// protocol's `exec_req`, then `finish` gives the request its final status (6 Ready, 7 Error,
// 8 Cancelled, or 5 Restarting from the network workers). The worker object outlives its thread;
// after `terminate` ended a thread, the next assignment starts a new one.
//
// Lock order: the worker lock, then the request's status lock (`assign_req` sets the request
// running under the worker lock; `finish` releases it before it calls into the request).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_informer.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_thread.h"
#include "model/kt_req_types.h"

class KT_FileComparator;
class KT_FileReq;
class KT_FileData;
class KT_FileListStore;
class KT_FileReqChmod;
class KT_FileReqCopy;
class KT_FileReqCrawl;
class KT_FileReqDTrans;
class KT_FileReqLock;
class KT_FileReqMkdir;
class KT_FileReqPwd;
class KT_FileReqRen;
class KT_FileReqResLnk;
class KT_FileReqRm;
class KT_FileReqScan;
class KT_FileReqUMan;
class KT_FileReqUnlock;
class KT_PathDef;
class KT_PathMan;
class KT_TransLogCp;
struct KT_FileFrag;

// What a connection worker asks of the file manager that keeps it.
class KT_API KT_GrellHost {
public:
    virtual ~KT_GrellHost();
    // Whether a broken download or upload may go on from where it stopped.
    virtual bool can_resume_get() { return false; }
    virtual bool can_resume_put() { return false; }
    // Whether an upload that this copy itself began (its sub-journal says so) and that broke off
    // may go on behind what the server holds: the file there is its own work, whatever the user
    // chose for resuming uploads in general.
    virtual bool can_resume_own_put() { return can_resume_put(); }
    // The server accepted a restart offset in the manager's server check.
    virtual bool server_check_ok() { return false; }
    // The protocol's form of a resumed upload that the server last took (0: none yet): the
    // manager's later uploads begin with it rather than pay the others' refusals again.
    virtual std::uint8_t put_resume_form() { return 0; }
    virtual void set_put_resume_form(std::uint8_t /*form*/) {}
    // A worker that was held for one request is free again: queued requests may start.
    virtual void grell_freed() {}
    // A worker took a request that works for a user of the manager (true), or ended it (false).
    // Such requests are the manager's busy network operations; connections that merely stay
    // open between them (a kept login, a keep-alive) are not.
    virtual void grell_work(bool /*on*/) {}
};

// One side of a single-file copy as a connection worker carries it out: the download of the
// remote file into the copy's sub-journal, or the upload of the sub-journal's data to the remote
// file (or their comparison with the remote file). `KT_Grell::op_copy` fills it from the copy
// request and hands it to the protocol's `copy_get` or `copy_put`.
struct KT_API KT_GrellCopy {
    KT_FileReqCopy* req = nullptr;
    KT_TransLogCp* log = nullptr;
    KT_FileFrag* frag = nullptr;  // a fragment of the file, or null for all of it
    KT_String remote;             // the file on this worker's server
    KT_String name;               // the file as status texts name it
    KT_TRANS_MODE mode = KT_TRANS_BINARY;
    std::int64_t offset = 0;                     // where the transfer starts (not for fragments)
    KT_FileComparator* cmp = nullptr;            // compare instead of writing (upload side)
    std::int64_t moved = -1;                     // bytes moved, after the step; -1 unknown
    bool get = false;                            // the download side
    bool whole = true;                           // a download of the whole file, not a fragment
    // The fragment is taken once the connection is ready (KT_FileReqCopy::begin_frag), by the
    // protocol's copy_get: `frag` is the request's own until then.
    bool claim = false;
    std::unique_ptr<KT_FileComparator> own_cmp;  // the comparator `cmp` points to
};

class KT_API KT_Grell : public KT_Thread {
public:
    explicit KT_Grell(KT_Informer* informer);
    KT_Grell(const KT_Grell&) = delete;
    KT_Grell& operator=(const KT_Grell&) = delete;
    // Subclasses wait for the thread's end in their own destructors first.
    ~KT_Grell() override;

    // Called by the pool on its queue thread after the request's prestart. False when no thread
    // could be started; the request has then already ended with status 7.
    bool assign_req(KT_FileReq* req);
    // Runs the request, and the files handed over with it, on the calling thread as the
    // worker's own thread would run an assigned one, and ends it: for a worker that was made
    // for this one request and has no thread (the local file system's work that the waiting
    // thread does itself, KT_FileManStd::run_here). The request is bound to its queue already.
    void run_inline(KT_FileReq* req);
    // Whether the worker cannot take the request now: it holds one.
    virtual bool busy(KT_FileReq* req);
    virtual void set_id(std::uint32_t id) { id_ = id; }
    virtual bool is_trans() const = 0;

    std::uint32_t id() const { return id_; }
    bool fast() const { return fast_.load(); }
    bool proven() const { return proven_.load(); }
    bool persistent() const { return persistent_; }
    void set_persistent(bool on) { persistent_ = on; }
    std::uint32_t params_ver() const { return params_ver_; }
    void set_params_ver(std::uint32_t ver) { params_ver_ = ver; }
    void set_owner(KT_Stoppable* owner) { owner_ = owner; }
    // The file manager's answers (none: nothing is resumed).
    void set_host(KT_GrellHost* host) { host_ = host; }
    KT_GrellHost* host() const { return host_; }
    KT_Informer* informer() const { return informer_; }
    // Whether the workers put each step of a copy on their status line ("GET name" as it starts,
    // "Ready" as a request ends): on unless a host that shows no worker's line switches it off.
    // An "Error" and its text go either way.
    static void set_step_status(bool on) { step_status_.store(on, std::memory_order_relaxed); }
    static bool step_status() { return step_status_.load(std::memory_order_relaxed); }
    // Signalled while the worker holds no request.
    KT_Event& idle_event() { return idle_event_; }
    KT_REQ_STAT result() const { return result_; }

protected:
    bool run() override;
    void stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) override;

    // Ends the current request, if any, with `result_`.
    void finish();
    // The result after exec_req: 7, 8 when the request was stopped, 6 when it stayed executed.
    virtual void set_result(KT_FileReq* req, bool ok);
    // The connection's part of the result of a network worker, after the base rule. `lost`: the
    // request ends without a usable connection (not connected, or not logged in); `refused`: the
    // server was refused (key, certificate or login), so no later connection would do better.
    // A request that failed without a connection ends Restarting (5) while it may be retried,
    // unless the server was refused; once it may not, its queue learns that the server cannot
    // be reached, until a request ends with a connection. `final`: the server refused the work on
    // a live connection in a way another try would only repeat (the request's failure is final).
    void conn_result(KT_FileReq* req, bool ok, bool lost, bool refused, bool final);
    // Waits until the request is not paused; false without a request.
    virtual bool exec_req(KT_FileReq* req);
    // The files handed over with a copy request (KT_FileReqCopy::more) once it ran: each that
    // has not ended yet is carried out here, one after the other, and ends with its own result.
    void run_more(KT_FileReq* req);
    // After a request and the files handed over with it ran, before the request ends: what the
    // worker kept for them (open folders) goes.
    virtual void carried() {}
    // Ends a file handed over with a copy with the worker's result of it (`result_`).
    void end_more(KT_FileReqCopy* more);
    // A copy request and the files handed over with it that have not ended yet, in order, each
    // made ready to run again: the files a worker carries out together.
    static std::vector<KT_FileReqCopy*> files_to_carry(KT_FileReqCopy* req);
    // A status notification of this worker (kind 1).
    void send_status(const KT_String& status, const KT_String& detail);

    // Carries out one single-operation request through the handler of its type (an unknown type
    // fails). A handler returns false only when it could not carry the step out; the request's
    // own outcome is its executed flag. The base's handlers fail, except lock and unlock, which
    // succeed at once where the protocol has no locks.
    bool exec_op(KT_FileReq* req);
    virtual bool op_mkdir(KT_FileReqMkdir* req);
    virtual bool op_ren(KT_FileReqRen* req);
    virtual bool op_chmod(KT_FileReqChmod* req);
    virtual bool op_pwd(KT_FileReqPwd* req);
    virtual bool op_rm(KT_FileReqRm* req);
    virtual bool op_scan(KT_FileReqScan* req);
    virtual bool op_uman(KT_FileReqUMan* req);
    virtual bool op_dtrans(KT_FileReqDTrans* req);
    virtual bool op_reslnk(KT_FileReqResLnk* req);
    virtual bool op_crawl(KT_FileReqCrawl* req);
    virtual bool op_lock(KT_FileReqLock* req);
    virtual bool op_unlock(KT_FileReqUnlock* req);
    // One side of a single-file copy (request type 8): side 0 downloads the remote source into
    // the sub-journal, from the fragment's position, or from the data it holds when downloads
    // may resume, else from 0; side 1 uploads the sub-journal's data to the remote destination,
    // or compares them with it when the request names a comparison. False without a sub-journal
    // or a remote path; the request's executed flag carries the transfer's outcome.
    virtual bool op_copy(KT_FileReqCopy* req);
    // The protocol's copy_get takes a fragment only when its connection is ready (logged in):
    // a fragment whose connection logs in late goes to one that is free first.
    virtual bool claims_parts_when_ready() const { return false; }
    // op_copy's halves around the protocol's copy_get or copy_put. copy_begin fills `copy`
    // (where it starts, the sub-journal's flags and state, the status text): 1 when the
    // transfer is to run, 0 when the step ends here (op_copy answers true), -1 when it could not
    // be carried out (false). copy_end records the outcome in the sub-journal.
    int copy_begin(KT_FileReqCopy* req, KT_GrellCopy& copy);
    bool copy_end(KT_GrellCopy& copy);
    // The protocol's download and upload of one file; the base has none (the step fails).
    virtual bool copy_get(KT_GrellCopy& copy);
    virtual bool copy_put(KT_GrellCopy& copy);
    // Lists a folder of the server into the store for the request (a resumed upload looks for
    // what arrived before); the base lists nothing (the step fails).
    virtual bool list_into(KT_FileReq* req, const KT_PathDef& dir, const KT_PathMan& man,
                           KT_FileListStore& store);
    // A rename that may replace its target deletes an existing one first (through op_rm); when
    // that fails the rename's executed flag is cleared and the rename is not attempted.
    void ren_clear_target(KT_FileReqRen* req);
    // A resolved link: the request's target and whether it is a folder, and the listed entry's
    // folder flag.
    static void set_lnk_result(KT_FileReqResLnk* req, const KT_String& target, bool is_dir);
    // The end of a request's step: its result, its error text (`error` when it failed and was not
    // stopped) and, unless `quiet`, the notification "Error" with that text when it failed, or
    // "Ready" (it ran, or it was stopped) while the steps' status lines are on.
    void end_req(KT_FileReq* req, bool ok, const KT_String& error, bool quiet = false);

    // The path as text with the syntax (prefix written); false for an empty one.
    static bool path_text(const KT_PathMan& man, const KT_PathDef& path, KT_String& text);
    // The path syntax of the request's queue.
    static KT_PathMan req_path_man(const KT_FileReq* req);
    // The start of a listing: the request's store is emptied, or the tree is told that the
    // listing began. True when the path is the root of a data source whose paths carry a prefix:
    // its listing, one folder named by the separator, has then been given without asking the
    // server, and `ok` tells whether that worked.
    bool scan_begin(KT_FileReqScan* req, const KT_PathMan& man, bool& ok);
    // The permission text after a change to `mode`: the entry's type character (or "-"), then
    // the mode's triples.
    static KT_String chmod_text(const KT_FileData* entry, std::uint32_t mode);

    KT_REQ_STAT result_ = KT_REQ_STAT_ERROR;
    std::uint32_t result_code_ = 0;
    KT_String status_text_;
    std::atomic<bool> terminate_{false};
    bool ending_ = false;  // under grell_lock_: the thread is past its last look at the request
    std::atomic<bool> proven_{false};

private:
    // What assign_req and run_inline do under the worker lock: the outcome reset, the request
    // counted at the host, taken and set running.
    void take_locked(KT_FileReq* req);

    KT_Lock grell_lock_;
    KT_Event work_event_{false, false};
    KT_Event idle_event_{false, true};
    std::atomic<bool> fast_{false};
    std::uint32_t id_ = 0;
    std::uint32_t params_ver_ = 0;
    std::atomic<KT_FileReq*> req_{nullptr};
    // Under grell_lock_: the current request was counted at the host (grell_work).
    bool counted_ = false;
    bool persistent_ = false;
    KT_Stoppable* owner_ = nullptr;
    KT_GrellHost* host_ = nullptr;
    KT_Informer* informer_;
    static inline std::atomic<bool> step_status_{true};
};
