// KT_GrellTrans: the transfer worker. It executes one copy request (engine-independent: it never
// touches a file itself) by child requests on the request's source and destination file managers:
// listings, the two sides of every file copy through a per-file sub-journal, folders made and
// entries deleted. The connection workers of those managers carry the children out, so the same
// walk serves local folders and servers alike.
//
// One folder level at a time: both folders are listed, every source entry is decided on (copy,
// skip, descend), files are copied in batches of at most `ntmpfiles` at once, each batch is
// checked against fresh listings (a source that changed during its transfer, a destination file
// missing or of the wrong length) and a failed level is tried again while the request's error
// limit allows. Each subfolder is a child copy request with a journal of its own (linked to the
// folder's record in the parent's journal), which this worker pops from the queue and runs itself,
// so a tree is walked depth-first; a child left for another worker (while the family's usage
// allows) is waited for. Every handled entry is recorded in its request's journal, so a second
// run (also after a restart of the program, which rebuilds the children from their journals)
// copies nothing that is done.
//
// The worker asks no questions: an overwrite or a deletion happens only when the request forces
// execution; otherwise the answer is "no", recorded in the journal with a message. Destination
// names are plain entries of their folder (no "/", ".", ".."), and a destination entry that is a
// link is never written through or descended into; such entries are skipped with a message.
// Synchronise and mirror with deletion skip their deletion pass when the source listing is
// doubtful: it had lines the parser could not read, or it is empty while the destination is not.
//
// The other transfer requests are worked off by the operations registered for their types
// (engine/kt_grell_trans_ops.h); the worker keeps their journal's status and messages the same way.
//
// KT_FileTransQueue is the queue of transfer requests with a pool of these workers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_file_list_store.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"
#include "engine/kt_grell.h"
#include "engine/kt_grell_pool.h"
#include "model/kt_fman_opts.h"

class KT_FileReqCopy;
class KT_FileReqTransCp;
class KT_FileReqMan;
class KT_FileReqObs;
class KT_FileReqTransParamsCp;
struct KT_TransBatchCache;
struct KT_TransCheckScan;
struct KT_TransFileStep;
struct KT_TransLevel;

class KT_API KT_GrellTrans : public KT_Grell {
public:
    // Seconds since 1970.
    using Clock = std::function<std::int64_t()>;
    // The schedule kinds of a mirror.
    enum Sched : std::uint8_t { kInterval = 1, kDaily = 2, kWeekly = 3, kMonthly = 4 };

    explicit KT_GrellTrans(KT_Informer* informer);
    ~KT_GrellTrans() override;

    bool is_trans() const override { return true; }
    // The most file copies started at once in one batch; 0 = no limit.
    void set_ntmpfiles(unsigned n) { ntmpfiles_ = n; }
    // The clock of the mirror schedule (the system clock by default).
    void set_clock(Clock clock) { clock_ = std::move(clock); }
    // Called after the transfers of each batch ended and before they are checked.
    void set_batch_hook(std::function<void()> hook) { batch_hook_ = std::move(hook); }
    // Whether a failed round of a folder waits before the next one (on by default).
    void set_retry_pauses(bool on) { retry_pauses_ = on; }

    // The next run of a mirror after the run at `last` (seconds since 1970): an interval of
    // `tm_def` seconds, or the next day (weekday 0 Sunday to 6, day of month 1 to 31) at
    // `tm_def` seconds after local midnight, all in local time. False for an unknown kind or a
    // day out of range.
    [[nodiscard]] static bool next_run(std::int64_t last, std::uint8_t kind, std::uint32_t tm_def,
                                       std::uint16_t dayspec, std::int64_t& next);
    // The destination name of a source entry: the destination name at the position where the
    // source list names the entry, else the entry's own name; then the name rules of `req` when
    // given. With `compare`, lists of one name each pair those two names whatever they are.
    static KT_String dst_name(const KTTL::KT_ListVal<KT_String>* dst_names,
                              const KTTL::KT_ListVal<KT_String>* src_names, const KT_String& entry,
                              bool case_sens, KT_FileReqTransCp* req, bool compare);

protected:
    bool exec_req(KT_FileReq* req) override;

private:
    // The pieces a folder level is worked with (engine/kt_grell_trans_step.h).
    using Level = KT_TransLevel;
    using FileStep = KT_TransFileStep;
    using BatchCache = KT_TransBatchCache;
    using CheckScan = KT_TransCheckScan;
    // One batch's run (run_batch).
    struct BatchRun;

    bool proc_cp(KT_FileReqTransCp& req);
    // The phases of a request that is no mirror: the transfer, the wait for the user to confirm
    // an edit, the write-back of changed files (sides exchanged); each ends before the next.
    bool run_phases(KT_FileReqTransCp& req);
    // An edit waits paused, once something was fetched, until the user resumes it.
    bool confirm_upload(KT_FileReqTransCp& req);
    bool write_back(KT_FileReqTransCp& req);
    // Automatic WebDAV locks on the entries a top request names (transfer phase only), and their
    // release at the end (kept by a request stopped to go on later).
    bool lock_named(KT_FileReqTransCp& req, const Level& level);
    bool unlock_auto(KT_FileReqTransCp& req);
    bool managers_ready(KT_FileReqTransCp& req);
    bool mirror_rounds(KT_FileReqTransCp& req);
    // A move: deletes the source files whose copy is done.
    bool rm_sources(KT_FileReqTransCp& req);
    // Whether a source entry lies in the program's journal folder or is the hidden data area of
    // a file being copied (never copied, except by the write-back of files the request fetched
    // into its temporary folder).
    static bool in_journal_folder(KT_FileReqTransCp& req, const Level& level,
                                  const KT_String& name);
    // Waits until the next run is due; false for an invalid schedule or a stop.
    bool wait_due(KT_FileReqTransCp& req, std::int64_t last);
    bool walk_top(KT_FileReqTransCp& req);
    bool walk_dir(KT_FileReqTransCp& req, Level& level);
    // The pause after the `failed`th failed round of a folder in a row: the longer retry wait
    // of the two data sources, doubled with each further failure up to a cap; a stop ends it.
    void retry_pause(KT_FileReqTransCp& req, std::uint32_t failed);
    bool walk_round(KT_FileReqTransCp& req, Level& level);
    // A folder that lists what the folder `above` levels above it listed: not descended into,
    // and named in the request's warnings and in the program log; the warning's result.
    static bool left_as_loop(KT_FileReqTransCp& req, const Level& level, unsigned above);
    // The names (or masks) of the top level's source list that select no listed entry and are
    // not recorded as done, joined with ", ".
    static KT_String unfound(KT_FileReqTransCp& req, const Level& level);
    // A copy whose named sources were not all found ends in error with that reason.
    bool not_found(KT_FileReqTransCp& req);
    bool list_level(KT_FileReqTransCp& req, Level& level);
    bool decide(KT_FileReqTransCp& req, Level& level, std::vector<std::unique_ptr<FileStep>>& files,
                std::vector<KT_String>& dirs);
    // One entry of the source listing: copied (decide_file), descended into (`dirs`), recorded or
    // skipped. False when the journal could not be written.
    bool decide_entry(KT_FileReqTransCp& req, Level& level, const KT_FileReqTransParamsCp& p,
                      const KT_FileData& entry, std::vector<std::unique_ptr<FileStep>>& files,
                      std::vector<KT_String>& dirs);
    bool decide_file(KT_FileReqTransCp& req, Level& level, const KT_FileData& entry,
                     const KT_String& dname, std::vector<std::unique_ptr<FileStep>>& files);
    // Each subfolder is a child copy request with a journal of its own, linked to the folder's
    // record: a new one, or the one bound to the record (an earlier round, or rebuilt at start)
    // restarted. This worker then runs them (run_children) and waits for all; a folder whose
    // child ended Ready is recorded as done, one whose child the server refused for good is
    // skipped with its answer, any other fails the level.
    bool run_dirs(KT_FileReqTransCp& req, Level& level, const std::vector<KT_String>& dirs);
    // A new child for the folder `key` (`src` and `dst` in the child's constructed orientation),
    // recorded, linked and queued with `obs`; null on failure. `dst_made`: its destination
    // folder was just made here, so the child does not list it.
    KT_FileReqTransCp* new_child(KT_FileReqTransCp& req, KT_FileReqMan& queue,
                                 const KT_PathDefDir& key, const KT_PathDef& src,
                                 const KT_PathDef& dst, const KT_PathDef& rec_dst,
                                 KT_FileReqObs& obs, bool dst_made);
    // Pops the unprocessed children of `req` from its queue and runs each here, one after the
    // other, until none is left; false when one failed.
    bool run_children(KT_FileReq& req);
    // After a write-back, a child delete request removes the files the request fetched into the
    // program's temporary folder (names elsewhere are left alone); the parent's journal records
    // it. False when it could not be made.
    bool rm_tmp_child(KT_FileReqTransCp& req);
    // A comparison: the destination entries without a source counterpart are recorded.
    bool dst_only(KT_FileReqTransCp& req, const Level& level);
    // Whether a file is compared byte by byte; otherwise its outcome by the chosen criteria
    // (length, time) is recorded and false returned (the executed flag tells a failure).
    bool compare_data(KT_FileReqTransCp& req, const KT_PathDefDir& key, const KT_PathDef& dst_path,
                      const KT_FileData& entry, const KT_FileData& dent);
    // A find that moves no data: the file is recorded as found, or as filtered out when its
    // contents (read where it is) fail the filter's content conditions.
    bool find_here(KT_FileReqTransCp& req, const KT_PathDefDir& key, const KT_PathDef& dst_path,
                   const KT_FileData& entry);
    bool deletion_pass(KT_FileReqTransCp& req, Level& level);
    bool rm_entry(KT_FileReqTransCp& req, const KT_PathDef& path, bool is_dir);
    bool run_files(KT_FileReqTransCp& req, Level& level,
                   std::vector<std::unique_ptr<FileStep>>& files);
    bool run_batch(KT_FileReqTransCp& req, Level& level,
                   std::vector<std::unique_ptr<FileStep>>& batch);
    // Starts one side of a file's copy. With `hold`, a plain single-piece side is not queued but
    // handed back there, to go to a worker with others (a side in fragments, server to server or
    // with nothing to do is started as usual and `hold` stays empty).
    bool start_side(KT_FileReqTransCp& req, FileStep& step, bool src_side,
                    std::unique_ptr<KT_FileReqCopy>* hold = nullptr);
    // start_side's steps. The source side's sub-journal, taken up from an earlier run or made
    // anew, and recorded; `ended` when the side has nothing to move (the file placed already, or
    // a small upload's source noted here).
    bool open_sub(KT_FileReqTransCp& req, FileStep& step, bool& ended);
    // A new sub-journal (or a bare data area, or none for a small upload) for a file whose
    // record names `old_sub`.
    bool new_sub(KT_FileReqTransCp& req, FileStep& step, const KT_String& old_sub, bool upload,
                 const KT_String& src_file, bool bare_rec);
    // The side's copy request queued on its manager (or handed back in `hold`).
    bool queue_side(KT_FileReqTransCp& req, FileStep& step, bool src_side,
                    std::unique_ptr<KT_FileReqCopy>* hold);
    // The running batch's cache, made on first use.
    BatchCache& batch_cache();
    // The size a file is cut to for reading it in fragments on several connections at once, or
    // 0 for one piece (also for a file whose source refused to send parts before).
    std::int64_t frag_size_for(KT_FileReqTransCp& req, const KT_FileData& entry,
                               const KT_PathDef& path) const;
    // Queues a reading request on the source manager for every fragment not yet complete.
    bool start_frags(KT_FileReqTransCp& req, FileStep& step, KT_FileReqMan& man,
                     const KT_ComplPath& here);
    // A direct transfer whose destination half does not start releases the source's worker.
    void release_direct(KT_FileReqTransCp& req, FileStep& step);
    // The checks of a batch against fresh listings, which may be begun while the batch still
    // ends.
    void check_src(KT_FileReqTransCp& req, Level& level,
                   std::vector<std::unique_ptr<FileStep>>& batch, CheckScan& scan);
    void check_dst(KT_FileReqTransCp& req, Level& level,
                   std::vector<std::unique_ptr<FileStep>>& batch, CheckScan& scan);
    // The length the step's destination must have once written, or -1 when its length tells
    // nothing (text, or a direct transfer from a source of no exact length).
    static std::int64_t dst_length(KT_FileReqTransCp& req, const FileStep& step);
    // Whether the data the step's source side kept here are not of the length its listing gave,
    // where that length is exact and the data travel as they are: such data are not placed
    // under the destination's name, the checks fetch the file again from its start.
    static bool other_length(KT_FileReqTransCp& req, const FileStep& step);
    bool finish(KT_FileReqTransCp& req, FileStep& step);
    // A file whose copy failed: skipped at once after a final refusal, else left for the level's
    // next round until its retries are used up.
    bool failed(KT_FileReqTransCp& req, FileStep& step);
    // Whether finish would only record the step done and drop it (a plain copy that passed its
    // checks); finish_plain does that for a stretch of such steps, their records in one go.
    static bool plain_done(KT_FileReqTransCp& req, const FileStep& step);
    bool finish_plain(KT_FileReqTransCp& req, std::vector<FileStep*>& steps);
    // The records of a checked batch's steps, in the batch's order.
    bool finish_batch(KT_FileReqTransCp& req, const std::vector<FileStep*>& started);
    // One durable point for the files a batch wrote into a local destination folder (its file
    // system synced); a failure there is a write fault of those files.
    void make_durable(KT_FileReqTransCp& req, const Level& level,
                      const std::vector<FileStep*>& written);
    // Whether a side of the step's copy failed writing for good (KT_TransLogCp::write_fault):
    // the step is then kept unfinished with its data, and the first such fault of the family
    // is reported and becomes the request's reason.
    bool write_faulted(KT_FileReqTransCp& req, FileStep& step, bool dst_side);
    // A top request whose family had such a fault ends in error with it as its last error.
    bool fault_end(KT_FileReqTransCp& req);
    // Whether an overwrite or a deletion may go ahead: only with forced execution. Otherwise
    // the answer "no" is recorded for the path with a message naming the entry.
    bool allowed(KT_FileReqTransCp& req, std::uint8_t kind, const KT_PathDef& path,
                 const KT_String& name);
    std::int64_t now() const;

    unsigned ntmpfiles_ = 0;
    // The files of the current request whose copy was recorded as done.
    std::vector<KT_PathDefDir> done_;
    // The names of the current top request's source list that were not found.
    KT_String missing_;
    // The files of the current request whose source refused to send them in parts.
    std::vector<KT_PathDef> whole_;
    Clock clock_;
    std::function<void()> batch_hook_;
    bool retry_pauses_ = true;
    // What the files of the running batch share, read or opened once for it (run_batch).
    std::unique_ptr<BatchCache> batch_;
};

// The queue of transfer requests and its transfer workers.
class KT_API KT_FileTransQueue : public KT_FileManGrell {
public:
    // `ngrells` workers; a failed folder level is tried `nretries` times, a failed entry
    // `entry_retries` times more (0: no limit). Failed rounds go again without a pause unless
    // set_retry_pauses asks for them.
    explicit KT_FileTransQueue(std::uint32_t ngrells = 1, std::uint32_t nretries = 5,
                               std::uint32_t entry_retries = 4);
    ~KT_FileTransQueue() override;

    KT_FileReqManOpts opts() const override;
    std::uint32_t entry_retries() const override { return entry_retries_; }
    // Workers made from now on pause between failed rounds as the transfer manager's do.
    void set_retry_pauses(bool on) { retry_pauses_ = on; }
    // Finished requests are removed (and their journals deleted with them) unless they are
    // kept for inspection.
    bool auto_rm(KT_FileReq*, KT_REQ_STAT*, bool) override { return !keep_finished_.load(); }
    void set_keep_finished(bool on) { keep_finished_ = on; }
    // Settings for the workers made from now on.
    void set_ntmpfiles(unsigned n) { ntmpfiles_ = n; }
    void set_clock(KT_GrellTrans::Clock clock);
    void set_batch_hook(std::function<void()> hook);

protected:
    KT_Grell* create_grell() override;

private:
    mutable std::mutex l_opts_;
    KT_FileReqManOpts opts_;
    unsigned ntmpfiles_ = 0;
    std::uint32_t entry_retries_;
    std::atomic<bool> retry_pauses_{false};
    std::atomic<bool> keep_finished_{false};
    KT_GrellTrans::Clock clock_;
    std::function<void()> batch_hook_;
};
