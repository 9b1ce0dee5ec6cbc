// KT_FileReqTransCp: the copy request (type 15). It copies entries from a folder of a source file
// manager to a folder of a destination file manager, plainly (mode 0), with deletion of the
// destination entries that the source lacks (1, synchronise), or again and again on a schedule
// (2 mirror, 3 mirror with deletion). A transfer worker (engine/kt_grell_trans.h) executes it.
//
// The request keeps its copy journal (KT_TransLogTransCp: status, messages, answers, the copy
// parameters and one copy record per handled entry, with the length, time text and tag that a
// mirror round compares against). The journal file is created when the request enters its queue
// and deleted when the queue's rules remove the request; a request deleted because its queue
// ends keeps it, so it resumes at the next start.
//
// A request left behind by an earlier run is rebuilt from its journal file: the transfer manager
// finds the kind under the copy journal type (register_kind), reads the journal and binds the
// request to the file managers that the journal names (bind_mans).
//
// Families: the worker makes each subfolder of a copy a child copy request with a journal of its
// own, linked to the parent journal's record of that folder (the record names the child's
// journal and holds the child, not owned). A child runs on the worker of its parent (which pops
// it from the queue) or, while the family's usage is below max_child_usg, on a worker of its
// own; the family's usage (requests started and not ended) is kept at the top request. A child
// is hidden from the user interface, writes no result file and waits, rebuilt at start, until
// its parent's worker restarts it. A child outlives its parent only to be removed: the parent's
// end releases it (delete forced).
//
// Lock order: the request's status lock, then the journal's lock; the family lock
// (KT_TransFamily::lock) is taken alone or before a journal's.
#pragma once

#include <chrono>
#include <mutex>
#include <utility>

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"
#include "model/kt_req_params.h"
#include "model/kt_trans_file_set.h"
#include "requests/kt_file_req.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_req_trans_ops.h"
#include "requests/kt_trans_family.h"
#include "requests/kt_trans_log_trans_cp.h"

namespace kt_detail {
// Holds the journal so that it exists before the request base that reports to it.
struct KT_TransCpLogHolder {
    KT_TransCpLogHolder(const KT_TransFileSet& src, const KT_TransFileSet& dst,
                        const KT_FileReqTransParamsCp& params)
        : log_(KT_String(), src, dst, params) {}
    // A journal file to be read (restore) before anything else is asked of it.
    explicit KT_TransCpLogHolder(const KT_String& file_name)
        : log_(file_name, KT_TransFileSet(), KT_TransFileSet(), KT_FileReqTransParamsCp()) {}
    // Read by the request's const answers (the journal takes its own lock).
    mutable KT_TransLogTransCp log_;
};
}  // namespace kt_detail

class KT_API KT_FileReqTransCp : private kt_detail::KT_TransCpLogHolder,
                                 public KT_FileReq,
                                 public KT_FileReqTransOps,
                                 public KT_TransLogCpOwner,
                                 public KT_TransFamily {
public:
    // The operating modes of the copy parameters.
    enum Mode : std::uint8_t { kCopy = 0, kSync = 1, kMirror = 2, kMirrorSync = 3 };

    // A new top request: source and destination folder with their name lists (an empty source
    // list copies the whole folder), the parameters (copied). The managers are not owned and
    // must outlive the request.
    KT_FileReqTransCp(KT_FileReqMan* src, KT_FileReqMan* dst, const KT_TransFileSet& src_set,
                      const KT_TransFileSet& dst_set, const KT_FileReqTransParamsCp& params);
    // The journal file stays: a request deleted when its queue ends resumes from it at the next
    // start.
    ~KT_FileReqTransCp() override;

    // A child for one subfolder of `parent`: the parent's managers as constructed, the two folders
    // in constructed orientation (no name lists), a copy of the parent's parameters, file
    // operation, phase and manager identities. Its journal file is made by create_child_log.
    KT_FileReqTransCp(KT_FileReqTransCp& parent, const KT_TransFileSet& src_set,
                      const KT_TransFileSet& dst_set);
    // Creates the journal file of a new child, linked to record `seq` of its parent's journal.
    [[nodiscard]] bool create_child_log(std::uint32_t seq, const KT_String& parent_log);
    // Links a child to its parent (also a child rebuilt at start).
    void set_parent(KT_FileReqTransCp* parent);
    // A child whose destination folder its parent has just made: that folder is empty, so the
    // child's first round need not list it. Taken once; a later round lists it as usual.
    void set_dst_made() { dst_made_ = true; }
    [[nodiscard]] bool take_dst_made() { return std::exchange(dst_made_, false); }
    // The id of the top request of the family (its own for a top request).
    std::uint32_t id_master() const;
    // How many requests of the family may run at once (0: no limit): the smaller worker count
    // of the two managers, 0 when one is missing.
    std::uint32_t max_child_usg() const;
    // The requests of the family that started and have not ended (kept at the top request).
    std::uint32_t cnt_child_usg() const;

    // A request to be rebuilt from its journal file; null when it cannot be made. It runs only
    // once its journal is restored and bind_mans found its file managers.
    static KT_FileReq* make(const KT_String& file_name);
    // Registers make() for copy journals with the process-wide registry of request kinds.
    static void register_kind();
    // The identities of the two file managers, kept in the journal for a restart; set before
    // the request is added.
    void set_man_ids(const KT_FileManId& src, const KT_FileManId& dst) {
        log_.set_ids(src, dst);
        same_.set(src, dst, log_.fileop());
    }

    // The managers acting as source and destination in the current phase: exchanged while
    // changed files are written back (KT_TransLogTransCp::kWriteBack).
    KT_FileReqMan* man_src() const override { return write_back() ? dst_ : src_; }
    KT_FileReqMan* man_dst() const override { return write_back() ? src_ : dst_; }
    const KT_TransFileSet& src_set() const { return src_set_; }
    const KT_TransFileSet& dst_set() const { return dst_set_; }
    KT_TransLogTransCp& log() { return log_; }

    // The wake-up event of a scheduled mirror: set when the request is stopped or its parameters
    // change.
    KT_Event& change_event() { return change_; }
    void params_changed() { change_.set(); }
    // Completed mirror rounds (a plain copy counts its one round too).
    unsigned rounds() const { return rounds_.load(); }
    void round_done() { ++rounds_; }

    const char16_t* op_word() override;
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_TRANS_CP; }
    bool trans() const override { return true; }
    // A top request is the duplicate of another that copies the same entries between the same
    // data sources (whatever their instances) with the same file operation: the two would
    // write one destination at once.
    bool is_dupl(const KT_FileReq& added) const override;
    std::size_t dupl_key() const override;
    // A top request that failed keeps its journal for the next try, and so does one that ended
    // ready keeping the data of files it skipped after errors: a duplicate added later restarts
    // it (and goes on from what it holds) instead of copying everything again.
    bool takes_up_dupl() const override;
    // Not when the duplicate copies in another transfer mode or operation mode: what this
    // request kept was received for another copy.
    bool takes_up_as(const KT_FileReq& added) const override;
    // Ended ready, keeping the data of files it skipped after errors for a rerun.
    bool resumes_skipped() const;
    // The scheduled start of the parameters, unset without one.
    KT_Time tm_start_susp() const override { return log_.tm_start(); }
    bool req_cancelled() override {
        note_cancelled();
        return true;
    }
    // Creates the journal file; false (the queue ends the request with an error) when it
    // cannot be created.
    bool req_preadd() override;
    // Removed by the queue's rules: the journal file is deleted.
    bool req_prerm() override;
    KT_FileReqTransOps* trans_ops() override { return this; }
    // The request's own information, then the journal's (label, times, last error, file
    // operation, the source and destination managers: a browse window shows what arrived).
    void get_info(KT_FileReqInfo& info) const override {
        KT_FileReq::get_info(info);
        log_.get_info(info);
        info.set_ids(log_.id_man_src(), log_.id_man_dst(), info.path_info());
        complete_info(*this, info);
    }
    // What the parameters' sheet edits: both managers and the copy's own sets. The sheet hands
    // back the sets it was given, so a copy asked without them would take empty ones.
    void adj_info(KT_FileReqInfo& info, KT_TransFileSet* src, KT_TransFileSet* dst) override {
        info.set_ids(log_.id_man_src(), log_.id_man_dst(), info.path_info());
        if (src) *src = src_set_;
        if (dst) *dst = dst_set_;
    }

    // ---- KT_FileReqTransOps: the journal and the binding of a restored request ----
    bool is_child() const override { return !log_.own_params(); }
    bool is_hist() const override;
    bool check_hist() override { return !hist_due(*this) || set_hist(true); }
    // Records the history mark; the windows of both managers are told that the history changed.
    bool set_hist(bool on) override;
    void journal_msg(const KT_String& text) override;
    // Answers a log query through the journal; the message goes to the log informer.
    bool get_log(KT_FileReq* req, std::uint32_t query, std::uint8_t flags, KT_PROC_CHECK check,
                 KT_FileReqInfo* info) override;
    // Pauses, resumes or skips one entry of the log: the requests carrying it out at the source,
    // the destination and a child copy request hear of it, then the journal records it.
    bool log_cmd(std::uint32_t seq, KT_REQ_LOG_CTRL_CMD cmd) override;
    // The user asked to skip the entry in error: the next file or folder of the request that
    // fails asks whether to skip it.
    bool req_skip_err() override {
        fam_req_skip_err();
        return true;
    }
    // Browse windows on the destination, then the source manager, are wanted.
    bool req_browse() override;
    // Whether the user may resume the request at start-up: not an update-definition download.
    // `value`, the list's default, is the RESUME option's bit of the file operation.
    bool resume(bool& value) override;
    // Takes the record over; the folders change while the request neither runs nor is paused.
    bool set_params(KT_FileReqTransParams* params, const KT_TransFileSet& src,
                    const KT_TransFileSet& dst) override;
    KT_FileReqTransParams* clone_params() const override;
    // A new top request for one entry below this request's folders: the names of `path` but the
    // last extend both folders, the last is the one name of both sets; same managers, file
    // operation and parameters, without a scheduled start. Null for an empty path.
    KT_FileReq* clone(const KTTL::KT_ListVal<KT_String>& path) override;
    bool ds_involved(const KT_DsId& ds) const override;
    bool man_involved(const KT_FileManId& man) const override;
    KT_TransLogTrans* journal() override { return &log_; }
    bool can_contain(std::uint8_t log_type) const override {
        return KT_TransLogTransCp::can_contain(log_type);
    }
    // Both file managers named by the journal must run; the folders come from the journal.
    bool bind_mans(KT_TransManLookup& lookup) override;

    // The status also goes to the request log on display.
    bool req_status_changed() override;

    // ---- family ----
    bool hidden() const override { return is_child(); }
    bool own_grell() const override { return is_child(); }
    bool pop_unproc_req(std::uint32_t parent_id) const override;
    // A child goes only once its parent is gone or released it.
    bool can_del() const override;
    bool can_process(KT_REQ_STAT status) const override;
    bool req_prestart() override;
    bool req_preterm() override;
    // A new top request tells the windows of its managers that their history changed.
    bool req_initialized() override;
    // A top request that ended has the usage and the visibility of its source and destination
    // managers checked again.
    bool req_processed() override;
    // A task aimed at a request of the family reaches its children too when it follows
    // families (information, history, skipping an error, parameters); KT_TASK_ALL,
    // KT_TASK_ACTIVE and KT_TASK_HISTORY select top requests.
    bool run_task(const KT_FileReqTask& task, std::uint32_t& child_id) override {
        return fam_run_task(task, child_id);
    }
    // A subfolder's copy whose parent folder was skipped on the user's request is skipped with
    // it.
    KT_REQ_SKIP skip_reason() const override { return fam_skipped(); }
    // A top request restarted from a final status starts its journal anew (its children are
    // released for removal and their journals deleted) and tells them as well; one that failed,
    // and a child, go on from their journals.
    bool restart(KT_Stoppable* parent, KT_FileReqObs* obs) override;
    // A child counts its failures against its top request's error limit; once that refuses, the
    // child is skipped for too many errors.
    bool can_retry() override;
    std::uint32_t parent_id() const override { return parent_id_.load(); }
    KT_FileReq* req_root() override;
    // Takes a child rebuilt from its journal when a record of this journal names that journal.
    bool reg_child(KT_FileReq* child, bool running) override;

    // ---- progress, reported by the per-file sub-journals
    // Records the entry's progress in the journal (a position short of the size at most every
    // 250 ms) and, at most every 250 ms unless the entry is finished or its percentage unknown,
    // the top request's progress text: the bytes done of the
    // entries of every journal of the family and, when their total is known, the percentage
    // ("12.5 MB, 40%").
    void sub_progress(const KT_PathDefDir& src, std::int32_t percent, std::int64_t count,
                      std::int64_t size) override;
    [[nodiscard]] bool update_prog(const KT_PathDefDir& src, std::int32_t percent,
                                   std::int64_t count, std::int64_t size);
    // The bytes of files the walk has chosen to copy so far (in the whole family, kept at the top
    // request) grow by `bytes` (-1: a file of unknown length, which leaves the total unknown);
    // the percentage is taken against them.
    void add_total(std::int64_t bytes);

    // A local write of the family that failed for good (no room left, over quota, an I/O error,
    // a read-only file system): the family stops trying and ends in error with `why`. Kept at
    // the top request, the first one stays; cleared when the top request starts again.
    void set_write_fault(const KT_String& why);
    // The reason, empty when there was none.
    KT_String write_fault();
    void clear_write_fault();

    // ---- loops: a folder that lists what a folder above it listed
    // The digest of the source folder's last listing (0: not listed); the walk sets it after
    // each listing, before the subfolders' requests start.
    void set_listing_digest(std::uint64_t digest) { listing_digest_ = digest; }
    // The nearest folder above this child, in its family, whose last listing had that digest:
    // the depth above (1 the parent), 0 when none had.
    unsigned listed_above(std::uint64_t digest) const;

protected:
    void stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) override;
    std::int64_t fam_done_sz(bool down) override { return log_.done_sz(down); }

private:
    explicit KT_FileReqTransCp(const KT_String& file_name);
    bool write_back() const { return log_.phase() == KT_TransLogTransCp::kWriteBack; }
    // Manager notification `kind` for the destination, then the source manager.
    void man_ntf(std::uint32_t kind);
    // The bytes done over the journals of this request and its descendants.
    std::int64_t family_done(bool down);

    // What the duplicate test compares besides the file sets: the data sources of both sides
    // and the file operation, set with the managers' identities.
    struct Sides {
        bool known = false;
        KT_DsId src, dst;
        std::uint32_t fileop = 0;
        void set(const KT_DsId& s, const KT_DsId& d, std::uint32_t op) {
            src = s;
            dst = d;
            fileop = op;
            known = true;
        }
    };

    KT_FileReqMan* src_;
    KT_FileReqMan* dst_;
    Sides same_;
    std::mutex l_prog_;
    std::chrono::steady_clock::time_point last_prog_{};
    std::int64_t total_ = 0;  // under l_prog_
    KT_TransFileSet src_set_;
    KT_TransFileSet dst_set_;
    KT_Event change_{false, false};
    std::atomic<unsigned> rounds_{0};
    std::atomic<std::uint32_t> parent_id_{0};
    bool dst_made_ = false;  // set before the child is queued, taken by the worker that runs it
    std::mutex l_fault_;
    KT_String fault_;  // under l_fault_
    std::atomic<std::uint64_t> listing_digest_{0};
};
