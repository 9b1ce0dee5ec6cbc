// The transfer worker's batches: a level's files are copied at most `ntmpfiles` at once, their
// small files gathered into requests of several files each, and each file's destination side
// started once its source side has ended.
#include "engine/kt_grell_trans.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/kt_data_area.h"
#include "engine/kt_grell_trans_kind.h"
#include "engine/kt_grell_trans_step.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_cp.h"

// The helpers of a batch's run are members of KT_GrellTrans::BatchRun, so they live in a named
// namespace (a member of an anonymous namespace's type would tie the run to this file).
namespace kt_trans_batch {

// Files up to this length go to a worker several at a time (KT_FileReqCopy::add_more): between
// two of them the worker goes straight on, and an SFTP connection keeps several open at once.
constexpr std::int64_t kBundleFileMax = 1024 * 1024;
// The most files one request carries.
constexpr std::size_t kBundleFilesMax = 16;
// A batch's files pass from their source side to their destination side in stretches of this
// many (KT_GrellTrans::run_batch).
constexpr std::size_t kBatchPassOn = 4 * kBundleFilesMax;
// A batch written into the local file system has the disk start writing it every this many bytes
// passed on (BatchWriteAhead).
constexpr std::int64_t kWriteAheadBytes = std::int64_t{8} << 20;

// One side of a batch's small files gathered into copy requests of several files each: as many
// a request as spread the files evenly over the workers the manager gives copies (its workers
// less those kept free of them), at most kBundleFilesMax. Every file given to it is queued by
// flush() at the latest, so each observer ends.
class CopyBundler {
public:
    // `here`: the manager may run these copy steps on this thread (a destination side on the
    // local file system, KT_FileReqMan::run_here).
    CopyBundler(KT_FileReqTransCp& req, KT_FileReqMan& man, std::size_t files, bool here)
        : req_(req), man_(man), here_(here && man.runs_here(KT_REQ_TYPE_COPY)) {
        const KT_FileReqManOpts opts = man.opts();
        const std::uint32_t rsrv = man.ngrells_rsrv();
        const std::size_t workers = opts.ngrells() > rsrv ? opts.ngrells() - rsrv : 1;
        per_ = std::clamp<std::size_t>((files + workers - 1) / workers, 1, kBundleFilesMax);
    }
    CopyBundler(const CopyBundler&) = delete;
    CopyBundler& operator=(const CopyBundler&) = delete;
    ~CopyBundler() { (void)flush(); }

    // Whether a file of that entry may go with others.
    static bool fits(const KT_FileData& entry) {
        return entry.valid_size(false) && entry.size(false) >= 0 &&
               entry.size(false) <= kBundleFileMax;
    }
    bool add(std::unique_ptr<KT_FileReqCopy> child, KT_FileReqObs& obs) {
        if (!lead_) {
            lead_ = std::move(child);
            lead_obs_ = &obs;
        } else {
            lead_->add_more(man_, std::move(child), &obs);
        }
        return ++held_ < per_ || flush();
    }
    bool flush() {
        if (!lead_) return true;
        held_ = 0;
        // A blocked or stopped manager gets the request as before: its queue refuses or cancels
        // it.
        if (here_ && !man_.blocked() && !man_.stopped()) {
            man_.run_here(std::move(lead_), req_, *lead_obs_);
            return true;
        }
        std::uint32_t id = 0;
        return man_.add(lead_.release(), &req_, lead_obs_, KT_REQ_STAT_QUEUED, &id);
    }

private:
    KT_FileReqTransCp& req_;
    KT_FileReqMan& man_;
    const bool here_;
    std::size_t per_ = 1;
    std::size_t held_ = 0;
    std::unique_ptr<KT_FileReqCopy> lead_;
    KT_FileReqObs* lead_obs_ = nullptr;
};

// While a batch's files are written into the local file system, the disk is set writing them
// early: every kWriteAheadBytes of files passed on, the destination's file system is synced on a
// thread of its own (unless the sync before is still running). The batch's durable point
// (make_durable) then finds little left to write instead of the whole batch. These syncs decide
// nothing and their failures count for nothing: a file is durable for the batch only through the
// one sync after its last destination side, as before. The file system's own writeback threads
// do the writing, so the request's threads spend no time on it.
class BatchWriteAhead {
public:
    explicit BatchWriteAhead(std::function<void()> sync) : sync_(std::move(sync)) {}
    BatchWriteAhead(const BatchWriteAhead&) = delete;
    BatchWriteAhead& operator=(const BatchWriteAhead&) = delete;
    ~BatchWriteAhead() {
        stop();
        if (thread_.joinable()) thread_.join();
    }

    // Asks for a sync; the thread starts at the first. Where no thread can be started, the
    // batch goes without (its durable point writes everything, as it would anyway).
    void kick() {
        {
            std::lock_guard g(m_);
            if (ending_) return;
            due_ = true;
        }
        if (thread_.joinable()) {
            cv_.notify_one();
            return;
        }
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            std::lock_guard g(m_);
            ending_ = true;
        }
    }
    // No sync is asked for any more (the one running ends on its own, waited for at the end).
    void stop() {
        {
            std::lock_guard g(m_);
            ending_ = true;
            due_ = false;
        }
        cv_.notify_one();
    }

private:
    void run() {
        std::unique_lock lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return ending_ || due_; });
            if (!due_) return;
            due_ = false;
            lock.unlock();
            sync_();
            lock.lock();
        }
    }

    std::function<void()> sync_;
    std::mutex m_;
    std::condition_variable cv_;
    bool due_ = false;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace kt_trans_batch

// One batch's run: the files whose source side was started and those whose destination side
// was, with the requests gathering their small files (CopyBundler). Small files go to the
// workers several at a time. A file's destination side starts once its source side has ended,
// while the source sides of the files after it are still being started: every kBatchPassOn files
// started, the sources queued so far go out and the files one such stretch behind pass on to
// their destination, so that the destination's connections work while the rest of the batch is
// prepared. Every child that was queued is waited for before the steps can go, whatever happens.
struct KT_GrellTrans::BatchRun {
    BatchRun(KT_GrellTrans& worker, KT_FileReqTransCp& request, Level& lvl,
             std::vector<std::unique_ptr<FileStep>>& steps);

    bool src_bundled(const FileStep& step) const {
        return !step.compare && !kt_trans_cp::is_direct(req) &&
               kt_trans_batch::CopyBundler::fits(*step.entry);
    }
    bool dst_bundled(const FileStep& step) const {
        return step.src_ok && !step.compare && !step.direct &&
               kt_trans_batch::CopyBundler::fits(*step.entry);
    }
    std::size_t count_src_bundled() const;
    // Starts the source side of every file (and, passing files on early, the destination sides
    // of those before), then the destination sides of the rest.
    void start_sides();
    // The destination sides of the files of `started` up to `upto`, once their source side ended.
    void pass_on(std::size_t upto);
    void pass_one(FileStep& step);
    // Waits for the source side of the step (all its fragments); whether it ended well.
    bool src_ended(FileStep& step);
    // Waits for the destination sides and makes what they wrote durable. The checks list the
    // source once every source side has ended, and the destination once every destination side
    // has: where the batch passes its files on early, those listings run while the last files are
    // written and made durable.
    void end_sides(CheckScan& src_scan, CheckScan& dst_scan);
    // Whether the source folder is listed again for the checks. A file that came in one piece
    // is checked by the bytes that arrived; the parts of a file each end at their own length,
    // so only a fresh listing tells whether the file changed meanwhile. A source side that
    // failed has the folder listed too: where the server was lost, the listing meets the lost
    // connection and its failure is the one the request reports; not one the server refused for
    // good, which is not tried again (a listing would tell nothing of it, and on a site read
    // through its index pages would cost the page and a HEAD of every file). A local folder is
    // listed again whatever came, its listing costing no server a request.
    bool src_relist() const;

    KT_GrellTrans& grell;
    KT_FileReqTransCp& req;
    Level& level;
    std::vector<std::unique_ptr<FileStep>>& batch;
    bool ok = true;
    std::vector<FileStep*> started;
    std::vector<FileStep*> writing;
    const std::size_t bundled_files;
    kt_trans_batch::CopyBundler src_bundler;
    kt_trans_batch::CopyBundler dst_bundler;
    // Only a copy between a server and the local file system passes files on early: within one
    // data source a destination may be one of the batch's later sources, so such a copy reads
    // all its sources before anything is written.
    const bool pass_early;
    std::size_t passed = 0;  // files of `started` whose source side was waited for
    std::optional<kt_trans_batch::BatchWriteAhead> ahead;
    std::int64_t unsynced = 0;  // bytes passed on since the last early sync was asked for
};

KT_GrellTrans::BatchRun::BatchRun(KT_GrellTrans& worker, KT_FileReqTransCp& request, Level& lvl,
                                  std::vector<std::unique_ptr<FileStep>>& steps)
    : grell(worker),
      req(request),
      level(lvl),
      batch(steps),
      bundled_files(count_src_bundled()),
      src_bundler(req, *req.man_src(), bundled_files, false),
      dst_bundler(req, *req.man_dst(), bundled_files, true),
      pass_early(kt_trans_cp::is_local(req.man_dst()) !=
                 kt_trans_cp::is_local(req.man_src())) {
    if (pass_early && kt_trans_cp::is_local(req.man_dst())) {
        const KT_PathMan rules = req.man_dst()->opts().man_path();
        const KT_PathDef root = req.dst_set().path();
        const KT_PathDef dir = level.dst;
        ahead.emplace([rules, root, dir] { (void)kt_sync_below(rules, root, dir); });
    }
}

std::size_t KT_GrellTrans::BatchRun::count_src_bundled() const {
    return static_cast<std::size_t>(
        std::count_if(batch.begin(), batch.end(),
                      [&](const std::unique_ptr<FileStep>& s) { return src_bundled(*s); }));
}

void KT_GrellTrans::BatchRun::start_sides() {
    for (auto& step : batch) {
        // A destination side that could not be started ends the batch as a source side would.
        if (!ok || req.stopped()) break;
        std::unique_ptr<KT_FileReqCopy> held;
        if (!grell.start_side(req, *step, true, src_bundled(*step) ? &held : nullptr)) {
            ok = false;
            break;
        }
        started.push_back(step.get());
        if (held && !src_bundler.add(std::move(held), step->obs)) {
            ok = false;
            break;
        }
        if (pass_early && started.size() % kt_trans_batch::kBatchPassOn == 0) {
            if (!src_bundler.flush()) {
                ok = false;
                break;
            }
            pass_on(started.size() - kt_trans_batch::kBatchPassOn);
        }
    }
    if (!src_bundler.flush()) ok = false;
    pass_on(started.size());
}

void KT_GrellTrans::BatchRun::pass_on(std::size_t upto) {
    for (; passed < upto; ++passed) pass_one(*started[passed]);
    if (ahead && ok && unsynced >= kt_trans_batch::kWriteAheadBytes) {
        ahead->kick();
        unsynced = 0;
    }
}

bool KT_GrellTrans::BatchRun::src_ended(FileStep& step) {
    step.obs.wait();
    bool src_ok = step.obs.status() == KT_REQ_STAT_READY;
    step.note(step.obs);
    for (const auto& obs : step.frag_obs) {
        obs->wait();
        src_ok = src_ok && obs->status() == KT_REQ_STAT_READY;
        step.note(*obs);
    }
    step.frag_obs.clear();
    if (src_ok && step.sub && step.sub->multi_frag()) src_ok = step.sub->frags().all_done();
    if (grell.write_faulted(req, step, false)) src_ok = false;
    if (step.sub && step.sub->multi_frag() && step.sub->parts_refused()) {
        // The source would not send parts: the file is fetched whole when tried again.
        grell.whole_.push_back(step.src_path);
        src_ok = false;
    }
    return src_ok;
}

void KT_GrellTrans::BatchRun::pass_one(FileStep& step) {
    step.src_ok = src_ended(step);
    // Data of another length than listed are not placed: the checks fetch them anew.
    if (!ok || !step.src_ok || req.stopped() || (step.sub && other_length(req, step))) {
        grell.release_direct(req, step);
        return;
    }
    std::unique_ptr<KT_FileReqCopy> held;
    ok = grell.start_side(req, step, false, dst_bundled(step) ? &held : nullptr);
    if (ok) writing.push_back(&step);
    if (ok && step.entry->valid_size()) unsynced += step.entry->size();
    if (!ok) grell.release_direct(req, step);
    if (held && !dst_bundler.add(std::move(held), step.obs)) ok = false;
}

bool KT_GrellTrans::BatchRun::src_relist() const {
    return kt_trans_cp::is_local(req.man_src()) ||
           std::any_of(started.begin(), started.end(), [](const FileStep* step) {
               return (!step->src_ok && !step->final) || (step->sub && step->sub->multi_frag());
           });
}

void KT_GrellTrans::BatchRun::end_sides(CheckScan& src_scan, CheckScan& dst_scan) {
    if (pass_early && ok && !req.stopped()) src_scan.begin(req, *req.man_src(), level.src);
    if (!dst_bundler.flush()) ok = false;
    bool any_written = false;
    for (FileStep* step : writing) {
        step->obs.wait();
        step->dst_ok = step->obs.status() == KT_REQ_STAT_READY;
        step->note(step->obs);
        if (grell.write_faulted(req, *step, true)) step->dst_ok = false;
        any_written = any_written || (step->dst_ok && !step->compare);
    }
    if (pass_early && ok && !req.stopped() && any_written)
        dst_scan.begin(req, *req.man_dst(), level.dst);
    if (ahead) ahead->stop();
    if (!req.stopped()) grell.make_durable(req, level, writing);
    if (req.stopped()) {
        // What arrived stays for the next run; a file that was written is fetched again.
        for (FileStep* step : started) step->keep = !step->dst_ok;
    }
}

bool KT_GrellTrans::run_files(KT_FileReqTransCp& req, Level& level,
                              std::vector<std::unique_ptr<FileStep>>& files) {
    // A direct transfer holds a connection of the source server from its start to its end, so
    // its files go one after the other.
    const std::size_t per_batch =
        kt_trans_cp::is_direct(req) ? 1 : (ntmpfiles_ == 0 ? files.size() : ntmpfiles_);
    std::size_t at = 0;
    while (at < files.size() && !req.stopped() && req.write_fault().empty()) {
        std::vector<std::unique_ptr<FileStep>> batch;
        for (; at < files.size() && batch.size() < per_batch; ++at)
            batch.push_back(std::move(files[at]));
        if (!run_batch(req, level, batch)) return false;
    }
    return true;
}
bool KT_GrellTrans::run_batch(KT_FileReqTransCp& req, Level& level,
                              std::vector<std::unique_ptr<FileStep>>& batch) {
    // What the batch's files share is read for this batch only (settings and folders may
    // change between batches), and the folders it keeps open close with it.
    batch_.reset();
    struct Forget {
        std::unique_ptr<BatchCache>& cache;
        ~Forget() { cache.reset(); }
    } forget{batch_};
    BatchRun run(*this, req, level, batch);
    run.start_sides();
    CheckScan src_scan(level.src_case);
    src_scan.wanted = run.src_relist();
    CheckScan dst_scan(level.dst_case);
    // What was written into the local file system was written here, and a write that failed
    // failed its file: only a server's folder is listed again to see what it kept.
    dst_scan.wanted = !kt_trans_cp::is_local(req.man_dst());
    run.end_sides(src_scan, dst_scan);
    if (!run.ok || req.stopped()) return run.ok;
    if (batch_hook_) batch_hook_();
    check_src(req, level, batch, src_scan);
    check_dst(req, level, batch, dst_scan);
    return finish_batch(req, run.started);
}

void KT_GrellTrans::release_direct(KT_FileReqTransCp& req, FileStep& step) {
    // The source's worker holds its data port for the destination server until told the
    // transfer is over; one whose other half never starts is told at once.
    if (!step.direct || !step.src_ok || !step.sub) return;
    const std::uint32_t conn = step.sub->addr().conn;
    if (conn == 0) return;
    (void)req.man_src()->add(new KT_FileReqDTrans(req.eh(), KT_FileReqDTrans::kEnd, conn, req.id(),
                                                  nullptr, KT_String(), 0, 0),
                             nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr);
}
