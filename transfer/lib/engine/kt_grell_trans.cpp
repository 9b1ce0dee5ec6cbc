#include "engine/kt_grell_trans.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_file_find.h"
#include "core/kt_file_names.h"
#include "core/kt_stat.h"
#include "core/kt_time.h"
#include "core/kt_trans_log_cp.h"
#include "core/kt_utf8.h"
#include "datasources/kt_protocol.h"
#include "engine/kt_data_area.h"
#include "engine/kt_file_man_of.h"
#include "engine/kt_file_man_std.h"
#include "engine/kt_file_man_sync.h"
#include "engine/kt_grell_trans_fops.h"
#include "engine/kt_grell_trans_misc.h"
#include "engine/kt_grell_trans_ops.h"
#include "engine/kt_grell_walk.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_file_req_trans_rm.h"
#include "requests/kt_msg_ext.h"
#include "requests/kt_result_file.h"
#include "requests/kt_retry_rule.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records.h"

namespace {

// The request's journal and the temporary data sources queued before it were handed to the
// durable writer while the managers connected, logged in and listed; they are on the disk before
// the walk changes anything at the destination (a restart after a power loss resumes from them).
bool durable_start(KT_FileReqTransCp& req) {
    KT_String why;
    if (req.log().durable(why)) return true;
    req.eh().set_err(2, why);
    return false;
}

constexpr std::int64_t kDay = 86400;
// A long wait is computed again at least this often (seconds).
constexpr std::int64_t kMaxWait = 3600;
// The file operation of the record of a child that deletes a copy's temporary files.
constexpr std::uint8_t kOpRmTmp = 8;

KT_String dec(std::int64_t value) {
    const std::string s = std::to_string(value);
    return KT_String(std::u16string(s.begin(), s.end()));
}

bool is_link(const KT_FileData& entry) {
    return entry.is_lnk() ||
           (entry.valid_accf() && !entry.accf().empty() && entry.accf().view()[0] == u'l');
}


bool listed(const KTTL::KT_ListVal<KT_String>& names, const KT_String& name, bool case_sens) {
    for (unsigned i = 0; i < names.list_count(); ++i)
        if (names.at(i).compare(name, case_sens) == 0) return true;
    return false;
}

// Whether a name a top request gives selects the entry: the same name, or a mask with "*" and
// "?" that matches it ("." and ".." are never selected by a mask).
bool selects(const KT_String& given, const KT_String& name, bool case_sens) {
    if (given.compare(name, case_sens) == 0) return true;
    if (!given.contains(u'*') && !given.contains(u'?')) return false;
    return !KT_TransWalk::is_dot(name) && KT_FileFind::mask_matches(given, name, case_sens);
}

// Whether one of the names a top request gives selects the entry.
bool named(const KTTL::KT_ListVal<KT_String>& names, const KT_String& name, bool case_sens) {
    for (unsigned i = 0; i < names.list_count(); ++i)
        if (selects(names.at(i), name, case_sens)) return true;
    return false;
}

unsigned count_entries(const KT_FileListStore& store) {
    unsigned n = 0;
    for (const auto& node : store.nodes())
        if (node->data().valid_name()) ++n;
    return n;
}

KT_PathDef child_path(const KT_PathDef& dir, const KT_String& name) {
    KT_PathDef out(dir);
    if (!out.append(name)) out.clear();
    return out;
}

// The entry at `path` as a warning in the top request's journal names it: its name after the
// folders between the top request's folder and its own ("in/most/locked.txt") when a subfolder's
// request warns, its name alone in the top request. `dst`: a path of the destination side.
KT_String warn_name(KT_FileReqTransCp& req, const KT_PathDef& path, bool dst) {
    const KT_String name = path.entries() > 0 ? path.last() : KT_String();
    const auto* root = dynamic_cast<const KT_FileReqTransCp*>(req.req_root());
    if (!root || root == &req || path.entries() == 0) return name;
    const KT_PathDef& top = dst ? root->dst_set().path() : root->src_set().path();
    if (top.entries() >= path.entries() || !top.is_parent(path, true, nullptr)) return name;
    KT_String out;
    for (unsigned i = top.entries(); i + 1 < path.entries(); ++i) out += path.at(i) + u"/";
    return out + name;
}

// A digest of a folder's listing that does not depend on the order of its entries: each entry's
// name, kind, size and time text. 0 (nothing to compare) for a listing of a single folder or
// none: folders made in one go as a chain of one name ("logs/logs/logs") list alike.
std::uint64_t listing_digest(const KT_FileListStore& list) {
    const std::hash<std::u16string_view> text;
    std::uint64_t sum = 0;
    std::uint64_t count = 0;
    bool file = false;
    for (const auto& node : list.nodes()) {
        const KT_FileData& e = node->data();
        if (!e.valid_name()) continue;
        file = file || !e.is_dir();
        std::uint64_t h = text(e.name().view());
        h = h * 1099511628211u ^ (e.is_dir() ? 1u : 2u);
        h = h * 1099511628211u ^ static_cast<std::uint64_t>(e.valid_size() ? e.size() : -1);
        h = h * 1099511628211u ^ text(e.tm_text().view());
        sum += h * 0x9E3779B97F4A7C15u;
        ++count;
    }
    return count == 0 || (count == 1 && !file) ? 0 : (sum ^ count) | 1;
}

// What the copy record of an entry says.
struct Rec {
    std::uint8_t status = KT_CP_NONE;
    std::int64_t size = -1;
    KT_String tm_text;
    KT_String tag;
    KT_String sub;  // the sub-journal's full name
};

Rec rec_of(KT_TransLogTransCp& log, const KT_PathDefDir& src) {
    Rec r;
    r.status = log.status(src, &r.sub, &r.size, &r.tm_text, &r.tag, nullptr);
    return r;
}

// Whether a record in progress names a sub-journal of the entry as it is listed now: the same
// length and time text, so the bytes it holds are the start of this file.
bool resumable(const Rec& rec, const KT_FileData& entry) {
    if (rec.status != KT_CP_RUNNING || rec.sub.empty()) return false;
    if (!entry.valid_size() || rec.size != entry.size()) return false;
    return rec.tm_text.compare(entry.tm_text(), true) == 0;
}

// What a record says besides its status: the comparison's result (and its text) and whether a
// find operation found the entry.
struct Outcome {
    std::uint8_t cmp = KT_CP_CMP_DIFFER;
    bool found = false;
    KT_String msg;
};

// Writes the entry's copy record of the current phase: its status and, for a file, the source's
// length, time text and tag as they were listed.
// The copy record's state of an entry that ended with that skip reason.
std::uint8_t cp_state_of(KT_REQ_SKIP skip) {
    switch (skip) {
        case KT_REQ_SKIP_NONE:
            return KT_CP_DONE;
        case KT_REQ_SKIP_USER:
            return KT_CP_SKIP_USER;
        case KT_REQ_SKIP_ERRORS:
            return KT_CP_SKIP_ERRORS;
        case KT_REQ_SKIP_FILTER:
            return KT_CP_SKIP_FILTER;
        default:
            return KT_CP_SKIP_TEMP;
    }
}

void fill_probe(KT_TransLogFileGrpFopCp& probe, const KT_PathDefDir& src, const KT_PathDef& dst,
                std::uint8_t status, const KT_FileData* entry, const KT_String& sub,
                const Outcome& outcome) {
    probe.cmp = outcome.cmp;
    probe.found = outcome.found ? 1 : 0;
    probe.msg = outcome.msg;
    probe.path_src = src;
    probe.path_dst = KT_PathDefDir(dst, src.is_dir());
    probe.status = status;
    if (entry) {
        probe.size_src = entry->valid_size() ? entry->size() : -1;
        probe.tm_text = entry->tm_text();
        probe.tag = entry->tag();
    }
    if (!sub.empty()) probe.sub = KT_TransLogName(sub);
}

bool set_rec(KT_TransLogTransCp& log, const KT_PathDefDir& src, const KT_PathDef& dst,
             std::uint8_t status, const KT_FileData* entry = nullptr,
             const KT_String& sub = KT_String(), const Outcome& outcome = Outcome()) {
    KT_TransLogFileGrpFopCp probe(log.phase());
    fill_probe(probe, src, dst, status, entry, sub, outcome);
    return log.set_status(probe, nullptr);
}

bool is_compare(KT_FileReqTransCp& req) {
    return req.log().fileop() == KT_FILEOP_COMPARE;
}

// Whether the request moves file data: a find between two local folders, or one without
// content conditions, only looks at the listings.
bool moves_data(KT_FileReqTransCp& req) {
    return req.log().copy(req.log().params().filter().ff_set_cont());
}

// The source side of a small upload without a sub-journal, on the transfer worker itself: the
// source is opened only for what identifies it (a plain file, its length, times and inode), as
// the local worker would, without a hand-over to it. False, with nothing changed, when anything is
// unusual: the local worker then does it and reports what failed.
bool note_small_source(KT_FileReqTransCp& req, KT_TransLogCp& sub) {
    if (req.stopped()) return false;
    // Without O_NONBLOCK opening a FIFO would wait for a writer.
    const int fd =
        ::open(KT_File::native(sub.src_name()).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    KT_TransLogCp::SrcId id;
    unsigned mode = 0;
    const bool plain = KT_TransLogCp::SrcId::of_fd(fd, id, &mode) && S_ISREG(mode);
    ::close(fd);
    if (!plain) return false;
    (void)sub.set_state(KT_TransLogCp::kReceiving);
    if (!sub.set_src_id(id)) return false;
    sub.progress(sub.size());
    return true;
}

// Whether the copy goes straight from one server to the other (FXP): asked for, and both
// managers are of one protocol that copies between its servers.
bool is_direct(KT_FileReqTransCp& req) {
    auto* src = dynamic_cast<KT_FileManCaps*>(req.man_src());
    auto* dst = dynamic_cast<KT_FileManCaps*>(req.man_dst());
    return src && dst && src->type() == dst->type() &&
           KT_Protocols::can_man(src->type(), KT_PROTO_CAP_SERVER_COPY) &&
           req.log().params().dtrans() && req.log().fileop() == KT_FILEOP_NONE;
}

// After a failure of the entry: whether the user asked to skip the entry in error and confirms
// skipping it. False when no answer could be had.
bool user_skips(KT_FileReqTransCp& req, const KT_PathDef& path, const KT_FileData& entry,
                bool& yes) {
    KT_TransWalk walk(req, *req.man_src(), req.log(), req.log().params().filter(), 0);
    return walk.user_skip(path, entry, yes);
}

bool local_day(std::int64_t t, std::tm& out) {
    const std::time_t v = static_cast<std::time_t>(t);
    return ::localtime_r(&v, &out) != nullptr;
}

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
// The done records of a batch's plain copies go to the journal this many at a time
// (KT_GrellTrans::finish_plain): the probes, and the stretch of the journal read back and written
// with them, stay a few tens of KiB that the next stretch reuses, where a whole batch's (a folder
// of 2,000 files: 0.8 MiB of journal, as much of probes) were fresh memory touched once.
constexpr std::size_t kDoneRecordsAtOnce = 128;

// One side of a batch's small files gathered into copy requests of several files each: as many
// a request as spread the files evenly over the workers the manager gives copies (its workers
// less those kept free of them), at most kBundleFilesMax. Every file given to it is queued by
// flush() at the latest, so each observer ends.
class CopyBundler {
public:
    CopyBundler(KT_FileReqTransCp& req, KT_FileReqMan& man, std::size_t files)
        : req_(req), man_(man) {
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
        std::uint32_t id = 0;
        return man_.add(lead_.release(), &req_, lead_obs_, KT_REQ_STAT_QUEUED, &id);
    }

private:
    KT_FileReqTransCp& req_;
    KT_FileReqMan& man_;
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

}  // namespace

// One folder level of a copy: the two folders, the name lists that restrict it and its listings.
// A listing's entries by name. A folder of thousands of files is looked up once a file, so a
// lookup must not search the listing from its start.
class KT_NameIndex {
public:
    KT_NameIndex(const KT_FileListStore& store, bool case_sens) : case_sens_(case_sens) {
        by_name_.reserve(store.nodes().size());
        for (const auto& node : store.nodes()) {
            const KT_FileData& e = node->data();
            if (e.valid_name()) by_name_[key(e.name())].push_back(&e);
        }
    }

    // The first listed entry of that name; with `kind` 0 a file, 1 a folder, -1 either.
    const KT_FileData* find(const KT_String& name, int kind) const {
        const auto it = by_name_.find(key(name));
        if (it == by_name_.end()) return nullptr;
        for (const KT_FileData* e : it->second)
            if (kind < 0 || e->is_dir() == (kind == 1)) return e;
        return nullptr;
    }

private:
    // Names equal without case have equal lower-case forms (compared unit by unit).
    std::u16string key(const KT_String& name) const {
        return std::u16string(case_sens_ ? name.view() : name.lower().view());
    }

    bool case_sens_;
    std::unordered_map<std::u16string, std::vector<const KT_FileData*>> by_name_;
};

struct KT_GrellTrans::Level {
    Level(const KT_PathDef& s, const KT_PathDef& d, bool src_cs, bool dst_cs)
        : src(s), dst(d), src_case(src_cs), dst_case(dst_cs), src_list(src_cs), dst_list(dst_cs) {}

    KT_PathDef src;
    KT_PathDef dst;
    bool src_case;
    bool dst_case;
    const KTTL::KT_ListVal<KT_String>* src_names = nullptr;
    const KTTL::KT_ListVal<KT_String>* dst_names = nullptr;
    bool top = false;
    bool dst_known = false;  // the destination folder is known to exist
    bool dst_empty = false;  // the parent made the destination folder: nothing to list there
    bool deletions_done = false;
    bool dst_absent = false;  // a comparison's destination folder does not exist
    KT_FileListStore src_list;
    KT_FileListStore dst_list;

    // The destination's entry of that name, from the listing `list_level` made last.
    const KT_FileData* in_dst(const KT_String& name, int kind) {
        if (!dst_index) dst_index.emplace(dst_list, dst_case);
        return dst_index->find(name, kind);
    }
    std::optional<KT_NameIndex> dst_index;  // built on first use after each listing
};

// One file to copy: its source entry, both paths and the sub-journal its data go through.
struct KT_GrellTrans::FileStep {
    enum Check : std::uint8_t { kSrcAgain = 1, kDstAgain = 2, kFromStart = 4 };

    FileStep() = default;
    FileStep(const FileStep&) = delete;
    FileStep& operator=(const FileStep&) = delete;
    // A step that ends without being finished leaves no sub-journal, unless the request was
    // stopped during its transfer or a write failed for good: then the next run resumes from it,
    // and the bytes it holds count as done now (a failure comes between two progress reports).
    ~FileStep() {
        if (!keep) {
            drop();
            return;
        }
        if (sub) sub->progress_end();
        sub.reset();
    }

    // Closes the sub-journal and deletes its file and its data area (gone already when it was
    // renamed to the destination). A bare data area is named by the file's copy record: it goes
    // once the record is done or no longer names it, so that a run that finds it gone can take
    // the file as placed. One renamed into place leaves the record's file as it is; a done
    // record stops naming it in memory, so that the journal's deletion does not look for it.
    void drop() {
        const KT_TmpFileMan& tmp = KT_TmpFileMan::singleton();
        if (bare_log) {
            const bool present = sub && sub->data_present();
            sub.reset();
            if (present && (done || withdraw_name()))
                (void)tmp.del_inside(sub_file);
            else if (!present && done)
                bare_log->forget_gone_area(KT_PathDefDir(src_path, false));
        } else if (sub && !sub_file.empty()) {
            const KT_String data = sub->data_apart() && sub->data_present() ? sub->data_file()
                                                                            : KT_String();
            sub.reset();
            if (!data.empty()) (void)tmp.del_data(data);
            (void)tmp.del_inside(sub_file);
        } else {
            sub.reset();
            if (!sub_file.empty()) (void)tmp.del_sub(sub_file);
        }
        sub_file.clear();
        bare_log = nullptr;
        placed = false;
    }

    // A file that failed: the copy record no longer names its bare data area, which goes
    // (renamed into place or not, the file is fetched anew).
    void withdraw() {
        if (!bare_log) return;
        sub.reset();
        if (withdraw_name()) (void)KT_TmpFileMan::singleton().del_inside(sub_file);
        sub_file.clear();
        bare_log = nullptr;
        placed = false;
    }

    // Whether the data received so far serve the next try: a sub-journal of its own (a bare
    // data area of a small file is fetched again whole) whose data area is there, of a file that
    // is neither compared, sent server to server nor to be fetched whole instead of in parts.
    bool resumes() const {
        return sub && !bare_log && !sub_file.empty() && !compare && !direct &&
               !sub->parts_refused() && sub->data_present();
    }

    // The copy record stops naming the bare data area (the journal written first).
    bool withdraw_name() {
        return bare_log->del_sublog(KT_PathDefDir(src_path, false), false);
    }

    // The source's entry, owned by the level's listing: that is listed anew only by the next
    // round of the level's walk, once every step of this round has gone.
    struct Unowned {
        void operator()(const KT_FileData*) const noexcept {}
    };
    std::unique_ptr<const KT_FileData, Unowned> entry;
    KT_String dname;
    KT_PathDef src_path;
    KT_PathDef dst_path;
    KT_String sub_file;
    std::unique_ptr<KT_TransLogCp> sub;
    KT_FileReqObs obs;
    // A file read in fragments: the observers of the fragments after the first (which `obs`
    // watches), and the size the fragments are cut to.
    std::vector<std::unique_ptr<KT_FileReqObs>> frag_obs;
    std::int64_t frag_size = 0;
    bool src_ok = false;
    bool dst_ok = false;
    bool keep = false;
    // The data area of an earlier run was renamed to the destination already: neither side has
    // anything left to do, the checks and the record follow.
    bool placed = false;
    // A local write failed for good: the step is not finished, its data stay for a restart.
    bool faulted = false;
    // The destination side compares its file with the data instead of writing it.
    bool compare = false;
    // The data go from the source server to the destination server directly; the sub-journal
    // only carries the source server's data address.
    bool direct = false;
    std::uint8_t checks = 0;
    // The copy record names a bare data area (no sub-journal file): the journal holding it.
    KT_TransLogTransCp* bare_log = nullptr;
    // The copy record says the file is done.
    bool done = false;
    // A side failed for good (another attempt would only be refused again), and the last reason
    // a side gave for its failure.
    bool final = false;
    KT_String why;

    // Takes what a side's request that ended tells about its failure.
    void note(const KT_FileReqObs& side) {
        if (side.status() == KT_REQ_STAT_READY) return;
        final = final || side.final();
        if (!side.why().empty()) why = side.why();
    }
};

KT_GrellTrans::KT_GrellTrans(KT_Informer* informer) : KT_Grell(informer) {
    KT_GrellTransFops::register_ops();
    KT_GrellTransMisc::register_ops();
}

KT_GrellTrans::~KT_GrellTrans() {
    KT_Thread::wait_term();
}

std::int64_t KT_GrellTrans::now() const {
    return clock_ ? clock_() : static_cast<std::int64_t>(std::time(nullptr));
}

// ---- schedule ----

bool KT_GrellTrans::next_run(std::int64_t last, std::uint8_t kind, std::uint32_t tm_def,
                             std::uint16_t dayspec, std::int64_t& next) {
    if (kind == kInterval) {
        next = last + tm_def;
        return true;
    }
    if (kind < kDaily || kind > kMonthly) return false;
    if (kind == kWeekly && dayspec > 6) return false;
    if (kind == kMonthly && (dayspec < 1 || dayspec > 31)) return false;
    std::tm lt{};
    if (!local_day(last, lt)) return false;
    std::tm midnight{};
    midnight.tm_year = lt.tm_year;
    midnight.tm_mon = lt.tm_mon;
    midnight.tm_mday = lt.tm_mday;
    midnight.tm_isdst = -1;
    const std::time_t m = std::mktime(&midnight);
    if (m == static_cast<std::time_t>(-1)) return false;
    std::int64_t cand = static_cast<std::int64_t>(m) + kDay + tm_def;
    if (kind == kDaily) {
        next = cand;
        return true;
    }
    // The weekday and the day of the month are those of the local calendar, like the time of
    // day; a month without the day is passed over (at most a year is searched).
    for (int i = 0; i < 400; ++i, cand += kDay) {
        std::tm c{};
        if (!local_day(cand, c)) return false;
        if (kind == kWeekly ? c.tm_wday == dayspec : c.tm_mday == dayspec) {
            next = cand;
            return true;
        }
    }
    return false;
}

bool KT_GrellTrans::wait_due(KT_FileReqTransCp& req, std::int64_t last) {
    const KT_FileReqTransParamsCp p = req.log().params();
    for (;;) {
        std::int64_t next = 0;
        if (!next_run(last, p.mirror_tm(), p.tm_def(), p.dayspec(), next)) {
            req.eh().set_err(2, u"The schedule of the mirror is not valid (kind %u, day %u).",
                             unsigned{p.mirror_tm()}, unsigned{p.dayspec()});
            return false;
        }
        const std::int64_t t = now();
        if (t >= next) return true;
        if (req.stopped()) return false;
        const std::int64_t wait = std::min(next - t, kMaxWait);
        req.change_event().wait(static_cast<unsigned>(wait * 1000));
        if (req.stopped()) return false;
    }
}

// ---- names ----

KT_String KT_GrellTrans::dst_name(const KTTL::KT_ListVal<KT_String>* dst_names,
                                  const KTTL::KT_ListVal<KT_String>* src_names,
                                  const KT_String& entry, bool case_sens, KT_FileReqTransCp* req,
                                  bool compare) {
    KT_String chosen = entry;
    const bool lists = dst_names && src_names;
    const bool paired =
        lists && (!compare || (dst_names->list_count() == 1 && src_names->list_count() == 1));
    if (paired) {
        const unsigned n = std::min(dst_names->list_count(), src_names->list_count());
        for (unsigned i = 0; i < n; ++i) {
            if (src_names->at(i).compare(entry, case_sens) == 0) {
                chosen = dst_names->at(i);
                break;
            }
        }
    }
    if (req) chosen = req->log().params().dfnm_rules().get_dst(chosen, case_sens);
    return chosen.empty() ? entry : chosen;
}

// ---- request ----

bool KT_GrellTrans::exec_req(KT_FileReq* req) {
    auto* cp = dynamic_cast<KT_FileReqTransCp*>(req);
    const KT_TransOpFn op = req && !cp ? KT_GrellTransOps::singleton().find(req->type()) : nullptr;
    KT_FileReqTransOps* ops = req ? req->trans_ops() : nullptr;
    KT_TransLogTrans* log = ops ? ops->journal() : nullptr;
    if (!KT_Grell::exec_req(req) || (!cp && !op) || !log) {
        set_result(req, false);
        return false;
    }
    // A subfolder's request writes neither the start, the warnings nor the end into its journal:
    // its top request's journal tells the user.
    const bool child = ops->is_child();
    bool ok = log->set_req_status(KT_REQ_STAT_RUNNING);
    send_status(KT_String(u"Started"), KT_String());
    if (ok) {
        const bool first = log->nomsgs();
        if (!child)
            ok = log->add_msg(KT_String(first ? u"Started" : u"Restarted"), KT_LOG_MSG_OTHER, true);
        const std::unique_ptr<KT_FileReqTransParams> p = log->clone_params();
        const bool warn = ok && first && !child;
        if (warn && p && p->filter().ff_set())
            ok =
                log->add_msg(KT_String(u"WARNING! File filter in effect."), KT_LOG_MSG_OTHER, true);
        const KT_DstFileNameMan* rules = p ? p->dfnm() : nullptr;
        if (ok && warn && rules && (rules->rules_skip().set() || rules->rules_ovrwrt().set()))
            ok = log->add_msg(KT_String(u"WARNING! Overwrite rules in effect."), KT_LOG_MSG_OTHER,
                              true);
        if (ok && warn && rules && rules->cmd() != KT_DST_REN_KEEP)
            ok = log->add_msg(KT_String(u"WARNING! File name conversions in effect."),
                              KT_LOG_MSG_OTHER, true);
        KT_TransOpRun run;
        run.ntmpfiles = ntmpfiles_;
        run.first = first;
        run.run_children = [this](KT_FileReq& parent) { return run_children(parent); };
        if (ok) ok = cp ? proc_cp(*cp) : op(run, *req);
    }
    set_result(req, ok);
    KT_STOP_TYPE level = KT_STOP_NONE;
    req->stopped(&level, false);
    // A request stopped to be continued later keeps its status Running in the journal.
    if (level != KT_STOP_2) {
        KT_Stat st(log->set_req_status(result_), KT_STAT_AT);
        if (st && !child) st = log->set_tm_finished();
        if (st && !child) st = log->add_msg(KT_String(u"Terminated"), KT_LOG_MSG_OTHER, true);
        if (st) st = log->send_result(result_);
    }
    send_status(KT_ResultFile::status_word(result_), KT_String());
    return ok;
}

bool KT_GrellTrans::managers_ready(KT_FileReqTransCp& req) {
    if (!req.man_src() || !req.man_dst()) {
        req.eh().set_err(2, u"The copy has no %s file manager.",
                         req.man_src() ? u"destination" : u"source");
        return false;
    }
    // Each server is asked once what it supports (resumed transfers among it). A server that
    // supports less only transfers whole files, so the outcome does not end the copy.
    for (KT_FileReqMan* man : {req.man_src(), req.man_dst()}) {
        auto* caps = dynamic_cast<KT_FileManCaps*>(man);
        if (!caps || req.stopped()) continue;
        req.reset_executed();
        if (!caps->server_check(req)) return false;
    }
    req.reset_executed();
    return true;
}

bool KT_GrellTrans::proc_cp(KT_FileReqTransCp& req) {
    req.reset_executed();
    done_.clear();
    whole_.clear();
    if (!managers_ready(req)) return false;
    const std::uint8_t mode = req.log().params().op_mode();
    const bool mirror =
        mode == KT_FileReqTransCp::kMirror || mode == KT_FileReqTransCp::kMirrorSync;
    if (req.is_child()) {
        // A subfolder: one walk of its level in its parent's phase and round; a move deletes the
        // sources this request copied.
        bool ok = walk_top(req);
        // A write of the family that failed for good stopped this folder short: it ends in
        // error (never Ready), so that its parent does not record it as done and a later run
        // goes on with what it left.
        if (!req.write_fault().empty()) req.set_executed(false);
        if (ok && !mirror && req.executed() && !req.stopped() && req.log().params().del_src())
            ok = rm_sources(req);
        return ok;
    }
    req.clear_write_fault();
    if (mirror) return mirror_rounds(req);
    missing_.clear();
    bool ok = run_phases(req);
    if (!unlock_auto(req)) ok = false;
    req.round_done();
    if (ok && req.executed() && !req.stopped() && req.log().params().del_src())
        ok = rm_sources(req);
    if (ok) ok = not_found(req);
    if (ok) ok = fault_end(req);
    return ok;
}

bool KT_GrellTrans::run_phases(KT_FileReqTransCp& req) {
    KT_TransLogTransCp& log = req.log();
    bool ok = true;
    for (;;) {
        const std::uint8_t phase = log.phase();
        if (phase >= KT_TransLogTransCp::kDone || req.stopped()) break;
        req.reset_executed();
        if (phase == KT_TransLogTransCp::kTransfer)
            ok = walk_top(req);
        else if (phase == KT_TransLogTransCp::kWait)
            ok = confirm_upload(req);
        else
            ok = write_back(req);
        if (!ok || !req.executed() || req.stopped()) break;
        if (!log.next_phase()) return false;
    }
    return ok;
}

bool KT_GrellTrans::confirm_upload(KT_FileReqTransCp& req) {
    KT_TransLogTransCp& log = req.log();
    // Only an edited file is offered back, and only when something was fetched.
    if (log.fileop() != KT_FILEOP_EDIT || !log.some_processed(KT_TransLogTrans::kProcDone))
        return true;
    if (!log.add_msg(KT_String(u"Ready to upload changes (waiting for user confirmation)."),
                     KT_LOG_MSG_OTHER, true))
        return false;
    // The notification carries the request's information (its label among it), so the fetched
    // files can be handed to the user while the request waits.
    if (informer()) {
        auto msg = std::make_unique<KT_MsgReqNtf>(KT_REQ_NTF_UPLOAD_WAIT, req.id());
        req.get_info(msg->info());
        informer()->send(msg.release());
    }
    // Resuming the request is the user's confirmation; a stop ends it here.
    req.set_paused(true);
    req.wait_npaused();
    return true;
}

bool KT_GrellTrans::write_back(KT_FileReqTransCp& req) {
    switch (req.log().fileop()) {
        // Nothing of these comes back: the client only shows or prints the files.
        case KT_FILEOP_OPEN:
        case KT_FILEOP_VIEW:
        case KT_FILEOP_PRINT:
        case KT_FILEOP_UPDATE_DEF:
        case KT_FILEOP_UPDATE_FILE:
        case KT_FILEOP_FIND:
            return true;
        default:
            if (!walk_top(req)) return false;
            if (!req.executed() || req.stopped()) return true;
            return rm_tmp_child(req);
    }
}

bool KT_GrellTrans::rm_tmp_child(KT_FileReqTransCp& req) {
    KT_TransLogTransCp& log = req.log();
    KT_FileReqMan* man = req.man_src();
    if (req.is_child() || !man) return true;
    const KT_PathDef dir = log.path_src();
    std::vector<KT_String> found;
    log.rm_tmp_files(found);
    // Only the program's own temporary files go: those in its journal folder.
    const KT_PathMan rules = man->opts().man_path();
    KTTL::KT_ListVal<KT_String> names;
    for (const KT_String& n : found) {
        KT_String local;
        if (n.empty() || !kt_plain_name(n) || listed(names, n, man->case_sens()) ||
            !rules.build_path(local, child_path(dir, n), true, 0) ||
            !KT_TmpFileMan::singleton().inside(local))
            continue;
        if (!names.append(n)) return false;
    }
    if (names.list_count() == 0) return true;
    auto* queue = dynamic_cast<KT_FileReqMan*>(req.man_resp());
    if (!queue) return false;
    // The parent records the child by its journal; the child's journal is linked to the record.
    KT_TransLogFileGrpFop rec;
    rec.op = kOpRmTmp;
    rec.state = KT_FOP_PENDING;
    rec.path = KT_PathDefDir(dir, true);
    std::uint32_t seq = 0;
    if (!log.set_status(rec, &seq) || seq == 0) return false;
    // The temporary files are the program's own: they go without a question.
    KT_FileReqTransParamsRm params(log.params());
    params.set_forced_exec(KT_FEXEC_ON);
    params.set_del_at_once(false);
    params.set_del_check(false);
    auto child = std::make_unique<KT_FileReqTransRm>(man, KT_TransFileSet(dir, names), params,
                                                     req.id_master());
    child->set_man_id(log.phase() == KT_TransLogTransCp::kWriteBack ? log.id_man_dst()
                                                                    : log.id_man_src());
    child->set_parent_id(req.id());
    child->journal()->init_link(seq, log.file_name());
    if (!child->req_preadd()) return false;
    rec.sub = KT_TransLogName(child->journal()->file_name());
    if (!log.set_status(rec, nullptr)) {
        (void)child->journal()->del_log();
        return false;
    }
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    if (!queue->add(child.release(), &req, &obs, KT_REQ_STAT_QUEUED, &id)) return false;
    (void)log.set_id_req_child(rec.path, id);
    const bool ran = run_children(req);
    obs.wait();
    const bool ready = obs.status() == KT_REQ_STAT_READY;
    rec.state = ready ? KT_FOP_DONE : KT_FOP_PENDING;
    if (!log.set_status(rec, nullptr)) return false;
    if (!ready && !req.stopped()) req.set_executed(false);
    return ran;
}

bool KT_GrellTrans::lock_named(KT_FileReqTransCp& req, const Level& level) {
    KT_TransLogTransCp& log = req.log();
    // Only the entries a top request names, and only before anything moves.
    if (!level.top || !level.src_names || log.phase() != KT_TransLogTransCp::kTransfer) return true;
    const std::uint16_t bit = log.lock_auto();
    if (bit == 0) return true;
    std::vector<KT_PathDefDir> paths;
    for (const auto& node : level.src_list.nodes()) {
        const KT_FileData& entry = node->data();
        KT_PathDefDir path;
        if (!entry.valid_name() || KT_TransWalk::is_dot(entry.name()) ||
            !named(*level.src_names, entry.name(), level.src_case) ||
            !KT_TransWalk::entry_path(level.src, entry, path))
            continue;
        paths.push_back(path);
    }
    const KT_FileReqTransParamsCp p = log.params();
    KT_TransWalk walk(req, *req.man_src(), log, p.filter(), ntmpfiles_);
    return walk.lock_auto(bit, paths, static_cast<std::uint32_t>(p.lock_type()), p.lock_tmout());
}

bool KT_GrellTrans::unlock_auto(KT_FileReqTransCp& req) {
    // A request stopped to go on later keeps its locks for the rest of its work.
    KT_STOP_TYPE level = KT_STOP_NONE;
    req.stopped(&level, false);
    if (level == KT_STOP_2) return true;
    KT_TransLogTransCp& log = req.log();
    const std::uint16_t bit = log.lock_auto();
    if (bit == 0) return true;
    // The locks were taken on the source of the transfer phase.
    const bool back = log.phase() == KT_TransLogTransCp::kWriteBack;
    KT_FileReqMan* man = back ? req.man_dst() : req.man_src();
    if (!man) return true;
    KT_TransWalk walk(req, *man, log, log.params().filter(), ntmpfiles_);
    const bool was = req.executed();
    const bool ok = walk.unlock_auto(bit);
    if (was) req.set_executed(true);
    return ok;
}

bool KT_GrellTrans::rm_sources(KT_FileReqTransCp& req) {
    // Only files whose copy is recorded as done are deleted: a file that was not copied, or
    // was refused, stays where it is.
    for (const KT_PathDefDir& path : done_) {
        if (req.stopped()) break;
        if (req.log().skip_del(path) != KT_LOG_SKIP_NONE) continue;
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        if (!req.man_src()->add(new KT_FileReqRm(req, path, false), &req, &obs, KT_REQ_STAT_QUEUED,
                                &id))
            return false;
        obs.wait();
        req.set_executed(obs.status() == KT_REQ_STAT_READY);
    }
    return true;
}

bool KT_GrellTrans::mirror_rounds(KT_FileReqTransCp& req) {
    KT_TransLogTransCp& log = req.log();
    bool ok = true;
    while (!req.stopped()) {
        const std::int64_t last = log.tm_last_cp().impl();
        if (last != -1 && !wait_due(req, last)) {
            if (!req.stopped()) ok = false;
            break;
        }
        req.reset_executed();
        ok = walk_top(req);
        if (!unlock_auto(req)) ok = false;
        if (!ok || req.stopped()) break;
        if (!req.write_fault().empty()) return fault_end(req);
        req.round_done();
        // A failed round waits for the next run as well, so a lasting fault does not make the
        // worker spin; only a good one starts the error count anew.
        if (!log.set_tm_last_cp(KT_Time(now()))) {
            ok = false;
            break;
        }
        if (req.executed()) req.reset_err_cnt();
    }
    return ok;
}

// ---- tree walk ----

bool KT_GrellTrans::walk_top(KT_FileReqTransCp& req) {
    // Changed files go back from the destination's side to the source's while written back.
    const bool back = req.log().phase() == KT_TransLogTransCp::kWriteBack;
    const KT_TransFileSet& from = back ? req.dst_set() : req.src_set();
    const KT_TransFileSet& to = back ? req.src_set() : req.dst_set();
    Level level(from.path(), to.path(), req.man_src()->case_sens(), req.man_dst()->case_sens());
    // A subfolder's request finds its folder made by its parent.
    level.top = !req.is_child();
    level.dst_known = !level.top;
    level.dst_empty = req.take_dst_made();
    const KTTL::KT_ListVal<KT_String>& src_names = from.list_files();
    const KTTL::KT_ListVal<KT_String>& dst_names = to.list_files();
    if (src_names.list_count() > 0) level.src_names = &src_names;
    if (dst_names.list_count() > 0) level.dst_names = &dst_names;
    return walk_dir(req, level);
}

bool KT_GrellTrans::walk_dir(KT_FileReqTransCp& req, Level& level) {
    KT_TransLogTransCp& log = req.log();
    const std::uint8_t mode = log.params().op_mode();
    const bool mirror = mode >= KT_FileReqTransCp::kMirror;
    const KT_PathDefDir key(level.src, true);
    if (!mirror && rec_of(log, key).status >= KT_CP_DONE) return true;
    for (std::uint32_t failed = 0;; ++failed) {
        if (failed > 0) {
            retry_pause(req, failed);
            if (req.stopped()) break;
        }
        req.reset_executed();
        if (!walk_round(req, level)) return false;
        if (req.executed() || req.stopped()) break;
        // A write that failed for good is not tried again: the request ends with it.
        if (!req.write_fault().empty()) break;
        // The user may skip the folder in error: the request ends with it left as it is.
        const KT_FileData entry(
            level.dst.entries() > level.dst.first_ind() ? level.dst.last() : KT_String(), true);
        bool skip = false;
        if (!user_skips(req, level.src, entry, skip)) return false;
        if (skip) {
            req.set_skipped(KT_REQ_SKIP_USER);
            req.reset_executed();
            break;
        }
        if (!req.can_retry()) break;
    }
    return true;
}

void KT_GrellTrans::retry_pause(KT_FileReqTransCp& req, std::uint32_t failed) {
    if (!retry_pauses_) return;
    std::uint32_t base = 0;
    for (KT_FileReqMan* man : {req.man_src(), req.man_dst()})
        if (man) base = std::max(base, man->opts().rest_wait());
    const std::int64_t end =
        KT_Time::clock_ms() + std::int64_t{kt_retry::pause_s(base, failed)} * 1000;
    for (std::int64_t now = KT_Time::clock_ms(); now < end && !req.stopped();
         now = KT_Time::clock_ms())
        req.change_event().wait(static_cast<unsigned>(end - now));
}

bool KT_GrellTrans::list_level(KT_FileReqTransCp& req, Level& level) {
    KT_FileReqMan& src = *req.man_src();
    KT_FileReqMan& dst = *req.man_dst();
    // A find that moves no data never looks at the destination; a comparison reads it but
    // makes nothing there.
    const bool moves = moves_data(req);
    const bool writes = moves && !is_compare(req);
    level.dst_index.reset();
    // The source is listed while the destination folder is looked for (at the first level of a
    // copy to a server: a listing of the folder's parent there).
    struct SrcScan {
        ~SrcScan() {
            if (begun && !ended) obs.wait();
        }
        KT_FileReqObs obs;
        bool begun = false;
        bool ended = false;
    } scan;
    scan.begun = KT_FileManSync::scan_begin(req, level.src_list, src, level.src, scan.obs);
    if (!level.dst_known && moves) {
        bool found = true;
        if (!KT_FileManSync::path_exists(level.dst, req, dst, found)) return false;
        if (!req.executed()) return true;
        if (!found && !writes) level.dst_absent = true;
        if (!found && writes &&
            (!durable_start(req) || !KT_FileManSync::make_dir(req, dst, level.dst, true)))
            return false;
        if (!req.executed()) return true;
        level.dst_known = true;
    }
    scan.ended = true;
    if (!KT_FileManSync::scan_end(req, level.src_list, src, level.src, scan.obs, scan.begun))
        return false;
    if (!req.executed() || !moves || level.dst_absent) return true;
    // A folder the parent has just made holds nothing: one request less a folder. Only the
    // first round may take it so; what a failed round wrote there is listed by the next.
    if (std::exchange(level.dst_empty, false)) {
        level.dst_list.clear();
        return true;
    }
    return KT_FileManSync::scan_wait(req, level.dst_list, dst, level.dst);
}

bool KT_GrellTrans::walk_round(KT_FileReqTransCp& req, Level& level) {
    if (!list_level(req, level) || !durable_start(req)) return false;
    if (!req.executed() || req.stopped()) return true;
    // A folder that lists what a folder above it listed (a link back up, a site that answers
    // every folder with the same page) would lead down without end: it is not descended into.
    const std::uint64_t digest = listing_digest(level.src_list);
    if (const unsigned above = req.listed_above(digest); above > 0)
        return req.warn_journal()->add_warn(
            u"The folder %s lists the same entries as the folder %u level(s) above it: a loop; "
            u"it is not descended into.",
            warn_name(req, level.src, false), above);
    req.set_listing_digest(digest);
    // Forced execution answers questions; it does not make a source that is not there a
    // success, so the names are checked whatever it says.
    if (level.top && level.src_names) {
        missing_ = unfound(req, level);
        if (!missing_.empty()) req.eh().set_err(1, u"The file(s) %s could not be found.", missing_);
    }
    if (!lock_named(req, level)) return false;
    if (!req.executed() || req.stopped()) return true;
    std::vector<std::unique_ptr<FileStep>> files;
    std::vector<KT_String> dirs;
    if (!decide(req, level, files, dirs)) return false;
    if (!req.executed() || req.stopped()) return true;
    // What this level copies counts towards the request's progress.
    std::int64_t bytes = 0;
    for (const auto& step : files) {
        const KT_FileData& e = *step->entry;
        bytes = bytes < 0 || !e.valid_size(false) ? -1 : bytes + e.size(false);
    }
    if (!files.empty()) req.add_total(bytes);
    const std::uint8_t mode = req.log().params().op_mode();
    const bool deletions = !level.src_names && (mode == KT_FileReqTransCp::kSync ||
                                                mode == KT_FileReqTransCp::kMirrorSync);
    if (deletions && !level.deletions_done) {
        if (!deletion_pass(req, level)) return false;
        level.deletions_done = req.executed();
    }
    if (!run_dirs(req, level, dirs)) return false;
    return run_files(req, level, files);
}

KT_String KT_GrellTrans::unfound(KT_FileReqTransCp& req, const Level& level) {
    KT_String missing;
    for (unsigned i = 0; i < level.src_names->list_count(); ++i) {
        const KT_String& n = level.src_names->at(i);
        bool found = false;
        for (const auto& node : level.src_list.nodes()) {
            const KT_FileData& e = node->data();
            found = e.valid_name() && selects(n, e.name(), level.src_case);
            if (found) break;
        }
        // A file this request moved away in an earlier run is done, not missing.
        for (const bool dir : {false, true}) {
            if (found) break;
            const KT_PathDefDir key(child_path(level.src, n), dir);
            found = !key.def().empty() && rec_of(req.log(), key).status >= KT_CP_DONE;
        }
        if (!found) missing = missing.empty() ? n : missing + u", " + n;
    }
    return missing;
}

bool KT_GrellTrans::not_found(KT_FileReqTransCp& req) {
    if (missing_.empty() || req.stopped()) return true;
    // The request ends in error with the reason as its last error, which the result file, the
    // history and the request's log show.
    KT_String text;
    text.format(u"The file(s) %s could not be found.", missing_);
    if (req.log().last_err() != text) req.eh().set_err(1, text);
    req.set_executed(false);
    return true;
}

bool KT_GrellTrans::decide(KT_FileReqTransCp& req, Level& level,
                           std::vector<std::unique_ptr<FileStep>>& files,
                           std::vector<KT_String>& dirs) {
    const KT_FileReqTransParamsCp p = req.log().params();
    const bool mirror = p.op_mode() >= KT_FileReqTransCp::kMirror;
    const std::uint32_t op = req.log().fileop();
    const bool compare = op == KT_FILEOP_COMPARE;
    for (const auto& node : level.src_list.nodes()) {
        const KT_FileData& entry = node->data();
        if (!entry.valid_name() || req.stopped()) continue;
        if (level.src_names && !named(*level.src_names, entry.name(), level.src_case)) continue;
        // An edit works on the named files alone.
        if (op == KT_FILEOP_EDIT && entry.is_dir()) continue;
        bool descend_ok = true;
        const bool match = p.filter().matches(entry, level.src_case, false, &descend_ok);
        if (!match && !(entry.is_dir() && descend_ok && p.filter().recursive())) continue;
        const KT_String dname =
            dst_name(level.dst_names, level.src_names, entry.name(), level.src_case, &req, compare);
        // A name that is not a plain entry of its folder would lead outside the target folder.
        if (!kt_plain_name(entry.name()) || !kt_plain_name(dname)) {
            if (!req.warn_journal()->add_warn(
                    u"The name \"%s\" leaves the target folder; the entry is skipped.",
                    kt_plain_name(entry.name()) ? dname : entry.name()))
                return false;
            continue;
        }
        const KT_FileData* dent = level.in_dst(dname, -1);
        if (dent && is_link(*dent)) {
            if (!req.warn_journal()->add_warn(
                    u"The destination \"%s\" is a symbolic link; the entry is skipped.",
                    warn_name(req, child_path(level.dst, dname), true)))
                return false;
            continue;
        }
        if (compare && (!dent || dent->is_dir() != entry.is_dir())) {
            // Only in the source, or of another kind there: recorded, nothing is read.
            if (!match) continue;
            Outcome out;
            out.cmp = dent ? KT_CP_CMP_DIFFER : KT_CP_CMP_NO_DST;
            const KT_PathDefDir key(child_path(level.src, entry.name()), entry.is_dir());
            if (rec_of(req.log(), key).status >= KT_CP_DONE) continue;
            if (!set_rec(req.log(), key, child_path(level.dst, dname), KT_CP_DONE, &entry,
                         KT_String(), out))
                return false;
            continue;
        }
        if (in_journal_folder(req, level, entry.name())) {
            const KT_PathDefDir key(child_path(level.src, entry.name()), entry.is_dir());
            if (!set_rec(req.log(), key, child_path(level.dst, dname), KT_CP_SKIP_TEMP))
                return false;
            continue;
        }
        if (entry.is_dir()) {
            if (dent && !dent->is_dir()) {
                // A mirror goes on without the folder; any other copy ends in error.
                if (mirror) {
                    if (!req.warn_journal()->add_warn(
                            u"The file %s already exists.",
                            warn_name(req, child_path(level.dst, dname), true)))
                        return false;
                } else {
                    req.eh().set_err(2, u"The file %s already exists.", dname);
                    req.set_executed(false);
                }
                continue;
            }
            dirs.push_back(entry.name());
            continue;
        }
        if (!decide_file(req, level, entry, dname, files)) return false;
    }
    if (compare && !dst_only(req, level)) return false;
    std::sort(dirs.begin(), dirs.end(),
              [](const KT_String& a, const KT_String& b) { return a.compare(b, false) < 0; });
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a->entry->name().compare(b->entry->name(), false) < 0;
    });
    return true;
}

bool KT_GrellTrans::dst_only(KT_FileReqTransCp& req, const Level& level) {
    const KT_FileReqTransParamsCp p = req.log().params();
    for (const auto& node : level.dst_list.nodes()) {
        const KT_FileData& dent = node->data();
        if (!dent.valid_name() || KT_TransWalk::is_dot(dent.name()) || req.stopped()) continue;
        if (!kt_plain_name(dent.name())) continue;
        // Named files compare only with their named counterparts.
        if (level.dst_names && !listed(*level.dst_names, dent.name(), level.dst_case)) continue;
        if (!level.dst_names && level.src_names &&
            !named(*level.src_names, dent.name(), level.dst_case))
            continue;
        if (!p.filter().matches(dent, level.dst_case, false, nullptr)) continue;
        bool counterpart = false;
        for (const auto& snode : level.src_list.nodes()) {
            const KT_FileData& e = snode->data();
            if (!e.valid_name()) continue;
            const KT_String dname =
                dst_name(level.dst_names, level.src_names, e.name(), level.src_case, &req, true);
            if (dname.compare(dent.name(), level.dst_case) == 0) {
                counterpart = true;
                break;
            }
        }
        if (counterpart) continue;
        const KT_PathDefDir key(child_path(level.src, dent.name()), dent.is_dir());
        if (key.def().empty() || rec_of(req.log(), key).status >= KT_CP_DONE) continue;
        Outcome out;
        out.cmp = KT_CP_CMP_NO_SRC;
        if (!set_rec(req.log(), key, child_path(level.dst, dent.name()), KT_CP_DONE, nullptr,
                     KT_String(), out))
            return false;
    }
    return true;
}

bool KT_GrellTrans::in_journal_folder(KT_FileReqTransCp& req, const Level& level,
                                      const KT_String& name) {
    // Only a local source can hold the program's own journal folder. A write-back sends the
    // request's own fetched files back, which lie in its temporary folder.
    if (!dynamic_cast<KT_FileManStd*>(req.man_src()) ||
        req.log().phase() == KT_TransLogTransCp::kWriteBack)
        return false;
    // The data area of a file being copied into this folder is the program's too.
    if (KT_TransLogCp::is_data_leaf(name)) return true;
    const KT_PathDef path = child_path(level.src, name);
    return !path.empty() && KT_TmpFileMan::singleton().path_log().is_parent(path, true, nullptr);
}

bool KT_GrellTrans::decide_file(KT_FileReqTransCp& req, Level& level, const KT_FileData& entry,
                                const KT_String& dname,
                                std::vector<std::unique_ptr<FileStep>>& files) {
    KT_TransLogTransCp& log = req.log();
    const KT_FileReqTransParamsCp p = log.params();
    const bool mirror = p.op_mode() >= KT_FileReqTransCp::kMirror;
    const KT_PathDef src_path = child_path(level.src, entry.name());
    const KT_PathDef dst_path = child_path(level.dst, dname);
    if (src_path.empty() || dst_path.empty()) return false;
    const KT_PathDefDir key(src_path, false);
    const Rec rec = rec_of(log, key);
    const KT_FileData* dent = level.in_dst(dname, -1);
    if (rec.status > KT_CP_DONE) return true;
    const std::uint32_t op = log.fileop();
    if (op == KT_FILEOP_FIND && !moves_data(req))
        return rec.status == KT_CP_DONE || find_here(req, key, dst_path, entry);
    bool compare = false;
    if (op == KT_FILEOP_COMPARE) {
        if (rec.status == KT_CP_DONE) return true;
        // A comparison in progress goes on reading; a new one decides by the chosen criteria.
        compare = rec.status == KT_CP_RUNNING || compare_data(req, key, dst_path, entry, *dent);
        if (!compare) return req.executed();
    } else if (rec.status == KT_CP_DONE) {
        if (!mirror) return true;
        const std::uint8_t cmp = p.mirror_cmp();
        bool changed = !dent || cmp == 0;
        if (!changed && (cmp & 4) && entry.valid_tag() && !rec.tag.empty()) {
            changed = entry.tag().compare(rec.tag, true) != 0;
        } else if (!changed) {
            changed =
                ((cmp & 1) && entry.valid_size() && rec.size >= 0 && entry.size() != rec.size) ||
                ((cmp & 2) && entry.tm_text().compare(rec.tm_text, true) != 0);
        }
        if (!changed) return true;
    } else if (rec.status == KT_CP_NONE && dent) {
        // A re-copy in a mirror and the restart of a file in progress overwrite without asking.
        if (dent->is_dir()) {
            // A mirror goes on without the file; any other copy ends in error.
            if (mirror)
                return req.warn_journal()->add_warn(
                    u"The directory %s already exists.",
                    warn_name(req, child_path(level.dst, dname), true));
            req.eh().set_err(2, u"The directory %s already exists.", dname);
            req.set_executed(false);
            return true;
        }
        const std::uint8_t skip = p.skip_tmsz();
        if (skip == 1 && entry.valid_time() && dent->valid_time() && entry.time() == dent->time())
            return true;
        if ((skip == 1 || skip == 2) && entry.valid_size() && dent->valid_size() &&
            entry.size() == dent->size())
            return true;
        if (log.phase() == KT_TransLogTransCp::kWriteBack) {
            // Only a file changed since it was fetched goes back; the fetched file's record is
            // the one of its original, the destination here.
            KT_String local;
            if (!req.man_src()->opts().man_path().build_path(local, src_path, true, 0))
                return false;
            if (!log.fop_changed(KT_PathDefDir(dst_path, false), local))
                return log.add_msg(KT_String::format_impl(u"%s unchanged => skipping", dname),
                                   KT_LOG_MSG_OTHER, false);
        }
        if (!allowed(req, KT_LOG_ASK_OVERWRITE, dst_path, dname)) return true;
    }
    auto step = std::make_unique<FileStep>();
    step->compare = compare;
    step->entry.reset(&entry);
    step->dname = dname;
    step->src_path = src_path;
    step->dst_path = dst_path;
    files.push_back(std::move(step));
    return true;
}

bool KT_GrellTrans::find_here(KT_FileReqTransCp& req, const KT_PathDefDir& key,
                              const KT_PathDef& dst_path, const KT_FileData& entry) {
    KT_TransLogTransCp& log = req.log();
    const KT_FileReqTransParamsCp p = log.params();
    Outcome out;
    out.found = true;
    std::uint8_t status = KT_CP_DONE;
    if (p.filter().ff_set_cont()) {
        // Both sides are local: the file's contents are read where it is.
        KT_String local;
        if (!req.man_src()->opts().man_path().build_path(local, key.def(), true, 0)) return false;
        const std::unique_ptr<KT_TransLogCp> sub = KT_TransLogCp::local(local, entry);
        bool passes = true;
        if (!sub || !sub->match_content(p.filter(), passes, &req)) {
            req.eh().set_err(1, u"The file %s cannot be read.", entry.name());
            req.set_executed(false);
            return true;
        }
        out.found = passes;
        if (!passes) status = KT_CP_SKIP_FILTER;
    }
    return set_rec(log, key, dst_path, status, &entry, KT_String(), out);
}

bool KT_GrellTrans::compare_data(KT_FileReqTransCp& req, const KT_PathDefDir& key,
                                 const KT_PathDef& dst_path, const KT_FileData& entry,
                                 const KT_FileData& dent) {
    KT_TransLogTransCp& log = req.log();
    const std::uint8_t how = log.params().cmp_method();
    // A criterion that cannot be judged (a length or a time unknown on one side) holds.
    const bool size_eq = !(entry.valid_size() && dent.valid_size()) || entry.size() == dent.size();
    const bool time_eq = entry.cmp_tm(dent);
    const bool equal = (!(how & 1) || size_eq) && (!(how & 2) || time_eq);
    bool contents = equal && (how & 4);
    if (contents && size_eq && time_eq) {
        // Equal by length and time already: the contents are read only when the user wants
        // them read anyway (forced execution and a program that cannot ask say yes).
        std::uint8_t answer = log.answer(KT_LOG_ASK_COMPARE, dst_path);
        bool for_all = false;
        if (informer() && !log.prompt(KT_LOG_ASK_COMPARE, answer, for_all, dst_path, *informer(),
                                      entry, KT_ASK_TRANSFER, nullptr)) {
            req.set_executed(false);
            return false;
        }
        contents = !informer() || answer == KT_LOG_ANS_YES;
    }
    if (contents) return true;
    Outcome out;
    out.cmp = equal ? KT_CP_CMP_MATCH : KT_CP_CMP_DIFFER;
    if (!set_rec(log, key, dst_path, KT_CP_DONE, &entry, KT_String(), out)) req.set_executed(false);
    return false;
}

bool KT_GrellTrans::allowed(KT_FileReqTransCp& req, std::uint8_t kind, const KT_PathDef& path,
                            const KT_String& name) {
    KT_TransLogTransCp& log = req.log();
    // Writing an edited file back over its original is what the user confirmed.
    if (log.forced_exec() || (kind == KT_LOG_ASK_OVERWRITE && log.forced_exec(kind))) return true;
    const std::uint8_t before = log.answer(kind, path);
    if (before == KT_LOG_ANS_YES) return true;
    if (before == KT_LOG_ANS_NO) return false;
    // Nobody is asked: without forced execution the answer is "no".
    KT_TransLogFileGrpAns answer;
    answer.kind = kind;
    answer.ans = KT_LOG_ANS_NO;
    answer.path = path;
    KT_Stat st(log.set_answer(answer), KT_STAT_AT);
    const KT_String text = KT_String::format_impl(
        kind == KT_LOG_ASK_DELETE ? u"Not deleted without forced execution: %s"
                                  : u"Not overwritten without forced execution: %s",
        name);
    if (st) st = log.add_msg(text, KT_LOG_MSG_OTHER, false);
    if (!st) req.set_executed(false);
    return false;
}

namespace {

// A subfolder the server refused to make for good: it is skipped with everything below it, with
// the server's answer, and the level goes on with its other entries. The refusal was the
// folder's, not the level's: the request's executed flag and final mark are as they were before
// the folder was asked for (`was`).
bool skip_unmade_dir(KT_FileReqTransCp& req, const KT_PathDefDir& key, const KT_PathDef& dst,
                     const KT_String& refused, bool was) {
    req.reset_executed();
    if (!was) req.set_executed(false);
    if (!req.warn_journal()->add_warn(u"The folder %s is skipped: %s",
                                      warn_name(req, key.def(), false), refused))
        return false;
    return set_rec(req.log(), key, dst, KT_CP_SKIP_ERRORS);
}

}  // namespace

bool KT_GrellTrans::run_dirs(KT_FileReqTransCp& req, Level& level,
                             const std::vector<KT_String>& dirs) {
    if (dirs.empty()) return true;
    auto* queue = dynamic_cast<KT_FileReqMan*>(req.man_resp());
    if (!queue) {
        req.eh().set_err(2, u"The copy has no queue for the requests of its subfolders.");
        return false;
    }
    KT_TransLogTransCp& log = req.log();
    const bool mirror = log.params().op_mode() >= KT_FileReqTransCp::kMirror;
    const bool back = log.phase() == KT_TransLogTransCp::kWriteBack;
    struct Started {
        KT_PathDefDir key;
        KT_PathDef dst;
        std::unique_ptr<KT_FileReqObs> obs;
    };
    std::vector<Started> started;
    bool ok = true;
    for (const KT_String& name : dirs) {
        if (req.stopped() || !req.write_fault().empty()) break;
        const KT_String dname =
            dst_name(level.dst_names, level.src_names, name, level.src_case, &req, is_compare(req));
        const KT_PathDef src = child_path(level.src, name);
        const KT_PathDef dst = child_path(level.dst, dname);
        if (src.empty() || dst.empty()) {
            ok = false;
            break;
        }
        const KT_PathDefDir key(src, true);
        // Every mirror round walks the folder again; otherwise a folder done stays done.
        if (!mirror && rec_of(log, key).status >= KT_CP_DONE) continue;
        bool made = false;
        if (moves_data(req) && !level.in_dst(dname, 1)) {
            const bool was = req.executed();
            KT_String refused;
            if (!KT_FileManSync::make_dir(req, *req.man_dst(), dst, false, &made, &refused)) {
                ok = false;
                break;
            }
            if (!refused.empty()) {
                if (skip_unmade_dir(req, key, dst, refused, was)) continue;
                ok = false;
                break;
            }
            if (!req.executed()) continue;
        }
        auto obs = std::make_unique<KT_FileReqObs>();
        auto* child = dynamic_cast<KT_FileReqTransCp*>(log.req_cp(key));
        if (child && !child->processed()) {
            // Still at work on another worker (an earlier round was stopped): the level is
            // tried again once it ended.
            req.set_executed(false);
            continue;
        }
        if (child) {
            // A child of an earlier round or run goes on from its own journal.
            if (!child->restart(&req, obs.get())) {
                ok = false;
                break;
            }
            queue->wake();
        } else {
            child = new_child(req, *queue, key, back ? dst : src, back ? src : dst, dst, *obs,
                              made && !back);
            if (!child) {
                ok = false;
                break;
            }
        }
        started.push_back(Started{key, dst, std::move(obs)});
    }
    // The subfolders run depth-first on this worker, unless another worker took one already.
    if (!run_children(req)) ok = false;
    for (Started& s : started) {
        s.obs->wait();
        // A child that ended with a skip reason (its tries ran out, say) counts as done: the
        // folder is recorded as skipped and the level goes on.
        const KT_REQ_SKIP skip = s.obs->skipped();
        if (s.obs->status() == KT_REQ_STAT_READY || skip != KT_REQ_SKIP_NONE) {
            if (!mirror && !set_rec(log, s.key, s.dst, cp_state_of(skip))) ok = false;
        } else if (!req.stopped()) {
            req.set_executed(false);
        }
    }
    return ok;
}

KT_FileReqTransCp* KT_GrellTrans::new_child(KT_FileReqTransCp& req, KT_FileReqMan& queue,
                                            const KT_PathDefDir& key, const KT_PathDef& src,
                                            const KT_PathDef& dst, const KT_PathDef& rec_dst,
                                            KT_FileReqObs& obs, bool dst_made) {
    KT_TransLogTransCp& log = req.log();
    // The record first: the child's journal is linked to it.
    KT_TransLogFileGrpFopCp probe(log.phase());
    probe.path_src = key;
    probe.path_dst = KT_PathDefDir(rec_dst, true);
    probe.status = KT_CP_RUNNING;
    std::uint32_t seq = 0;
    if (!log.set_status(probe, &seq) || seq == 0) return nullptr;
    const KTTL::KT_ListVal<KT_String> none;
    auto child = std::make_unique<KT_FileReqTransCp>(req, KT_TransFileSet(src, none),
                                                     KT_TransFileSet(dst, none));
    if (!child->create_child_log(seq, log.file_name())) {
        req.eh().set_err(2, u"The journal of the folder %s could not be created.",
                         key.def().last());
        return nullptr;
    }
    if (!set_rec(log, key, rec_dst, KT_CP_RUNNING, nullptr, child->log().file_name())) {
        (void)child->log().del_log();
        return nullptr;
    }
    child->set_parent(&req);
    if (dst_made) child->set_dst_made();
    KT_FileReqTransCp* raw = child.get();
    if (!log.set_req_cp(key, raw)) {
        (void)child->log().del_log();
        return nullptr;
    }
    std::uint32_t id = 0;
    // The queue owns the child from here on, also when it refuses it.
    if (!queue.add(child.release(), &req, &obs, KT_REQ_STAT_QUEUED, &id)) return nullptr;
    return raw;
}

bool KT_GrellTrans::run_children(KT_FileReq& req) {
    auto* queue = dynamic_cast<KT_FileReqMan*>(req.man_resp());
    if (!queue) return false;
    bool ok = true;
    while (!req.stopped()) {
        KT_FileReq* got = nullptr;
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        if (!queue->add(new KT_FileReqPop(req.eh(), &got, req.id()), &req, &obs, KT_REQ_STAT_QUEUED,
                        &id))
            return false;
        obs.wait();
        if (obs.status() != KT_REQ_STAT_READY || !got) break;
        // The child runs here to its end; this request's own state waits meanwhile.
        const KT_REQ_STAT saved = result_;
        std::vector<KT_PathDefDir> done = std::move(done_);
        std::vector<KT_PathDef> whole = std::move(whole_);
        (void)got->req_prestart();
        ok = exec_req(got);
        (void)got->req_preterm();
        const KT_REQ_STAT child_result = result_;
        result_ = saved;
        done_ = std::move(done);
        whole_ = std::move(whole);
        got->set_status(child_result);
    }
    return ok;
}

// ---- deletions ----

bool KT_GrellTrans::deletion_pass(KT_FileReqTransCp& req, Level& level) {
    KT_String dir;
    (void)req.man_dst()->opts().man_path().build_path(dir, level.dst, true, 0);
    const unsigned src_n = count_entries(level.src_list);
    const unsigned dst_n = count_entries(level.dst_list);
    if (level.src_list.unparsed() > 0) {
        return req.log().add_msg(
            KT_String::format_impl(u"Deletions in %s skipped: the source listing had %u line(s) "
                                   u"that could not be read.",
                                   dir, level.src_list.unparsed()),
            KT_LOG_MSG_OTHER, false);
    }
    if (src_n == 0 && dst_n > 0) {
        return req.log().add_msg(
            KT_String::format_impl(u"Deletions in %s skipped: the source listing is empty and "
                                   u"the destination is not.",
                                   dir),
            KT_LOG_MSG_OTHER, false);
    }
    const bool local = dynamic_cast<KT_FileManStd*>(req.man_dst()) != nullptr;
    const KT_NameIndex sources(level.src_list, level.dst_case);
    for (const auto& node : level.dst_list.nodes()) {
        const KT_FileData& e = node->data();
        if (!e.valid_name() || req.stopped()) continue;
        if (sources.find(e.name(), -1)) continue;
        if (!kt_plain_name(e.name())) continue;
        // The data area of a file being copied here (by this request or another) is no extra.
        if (local && !e.is_dir() && KT_TransLogCp::is_data_leaf(e.name())) continue;
        const KT_PathDef path = child_path(level.dst, e.name());
        if (path.empty()) return false;
        if (!allowed(req, KT_LOG_ASK_DELETE, path, e.name())) continue;
        if (!rm_entry(req, path, e.is_dir() && !is_link(e))) return false;
    }
    return true;
}

bool KT_GrellTrans::rm_entry(KT_FileReqTransCp& req, const KT_PathDef& path, bool is_dir) {
    KT_FileReqMan& man = *req.man_dst();
    if (is_dir) {
        KT_FileListStore inside(man.case_sens());
        if (!KT_FileManSync::scan_wait(req, inside, man, path)) return false;
        if (!req.executed()) return true;
        for (const auto& node : inside.nodes()) {
            const KT_FileData& e = node->data();
            if (!e.valid_name() || !kt_plain_name(e.name())) continue;
            if (!rm_entry(req, child_path(path, e.name()), e.is_dir() && !is_link(e))) return false;
            if (!req.executed() || req.stopped()) return true;
        }
    }
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    if (!man.add(new KT_FileReqRm(req, KT_PathDefDir(path, is_dir), false), &req, &obs,
                 KT_REQ_STAT_QUEUED, &id))
        return false;
    obs.wait();
    req.set_executed(obs.status() == KT_REQ_STAT_READY);
    return true;
}

// ---- file steps ----

bool KT_GrellTrans::run_files(KT_FileReqTransCp& req, Level& level,
                              std::vector<std::unique_ptr<FileStep>>& files) {
    // A direct transfer holds a connection of the source server from its start to its end, so
    // its files go one after the other.
    const std::size_t per_batch =
        is_direct(req) ? 1 : (ntmpfiles_ == 0 ? files.size() : ntmpfiles_);
    std::size_t at = 0;
    while (at < files.size() && !req.stopped() && req.write_fault().empty()) {
        std::vector<std::unique_ptr<FileStep>> batch;
        for (; at < files.size() && batch.size() < per_batch; ++at)
            batch.push_back(std::move(files[at]));
        if (!run_batch(req, level, batch)) return false;
    }
    return true;
}

// A manager's automatic transfer-mode settings (its ASCII list), read once for a batch.
struct KT_TransAModeOf {
    KT_FileReqMan* man = nullptr;
    bool have = false;
    KT_AModeOpts opts;
};

namespace {

// The transfer mode of one side of a copy for an entry: the request's own mode, else the
// manager's setting, whose automatic choice goes by the ASCII list of the manager's settings.
KT_TRANS_MODE side_mode(KT_FileReqMan* man, const KT_FileData& entry, KT_TRANS_MODE own,
                        KT_TransAModeOf& cached) {
    if (own == KT_TRANS_BINARY || own == KT_TRANS_ASCII) return own;
    const auto* common = dynamic_cast<const KT_FileManCommon*>(man);
    if (!common) return KT_TRANS_BINARY;
    if (common->tmode() == KT_FILE_MAN_TMODE_AUTO) {
        if (cached.man != man) {
            auto* caps = dynamic_cast<KT_FileManCaps*>(man);
            cached.man = man;
            cached.opts = KT_AModeOpts();
            cached.have = caps && caps->amode_opts(cached.opts);
        }
        if (cached.have) return cached.opts.tmode(entry);
    }
    return common->tmode_file(entry, own);
}

}  // namespace

struct KT_GrellTrans::BatchCache {
    KT_DataAreaPlace place;
    KT_TransAModeOf src_mode;
    KT_TransAModeOf dst_mode;
    // The folder of the last local file split into names (a batch's data areas share theirs).
    KT_String split_dir;
    KT_PathDef split_names;

    // `text` split into names as `local` splits it; the folder's names are the last split's when
    // it is the same folder. Taken apart whole where the two could differ (a parameter separator,
    // an empty name before the last).
    bool split_local(const KT_PathMan& local, const KT_String& text, KT_PathDef& path) {
        const std::u16string_view v = text.view();
        const char16_t sep = local.dir_sep();
        const std::size_t at = v.rfind(sep);
        if (local.par_sep() != 0 || at == std::u16string_view::npos || at == 0 ||
            at + 1 == v.size() || v[at - 1] == sep)
            return local.split_path(text, path);
        const std::u16string_view dir = v.substr(0, at);
        if (split_dir.empty() || split_dir.view() != dir) {
            KT_PathDef names;
            split_dir.clear();
            if (!local.split_path(KT_String(dir), names) || !split_names.assign(names))
                return false;
            split_dir = KT_String(dir);
        }
        KT_PathDef out(split_names);
        return out.append(KT_String(v.substr(at + 1))) && path.assign(out);
    }
};

bool KT_GrellTrans::start_side(KT_FileReqTransCp& req, FileStep& step, bool src_side,
                               std::unique_ptr<KT_FileReqCopy>* hold) {
    KT_TransLogTransCp& log = req.log();
    const KT_PathMan local;
    if (src_side) {
        const KT_PathDefDir key(step.src_path, false);
        const Rec rec = rec_of(log, key);
        step.direct = is_direct(req);
        // A plain upload from the local file system sends the source where it is (no copy in
        // the journal folder): the sub-journal names it and records what identifies it.
        KT_String src_file;
        const bool upload = !step.direct && !step.compare && log.fileop() == KT_FILEOP_NONE &&
                            log.phase() == KT_TransLogTransCp::kTransfer &&
                            dynamic_cast<KT_FileManStd*>(req.man_src()) &&
                            !dynamic_cast<KT_FileManStd*>(req.man_dst()) &&
                            req.man_src()->opts().man_path().build_path(src_file, step.src_path,
                                                                        false, 0) &&
                            !src_file.empty();
        // The sub-journal of an earlier run that stopped during this file's transfer: the
        // download goes on behind the bytes it holds, an upload behind what the server holds.
        // Only a file inside the journal folder is taken, whatever the record names.
        // A record naming a bare data area (a small file fetched without a sub-journal): gone,
        // it was renamed into place by a run that ended before its record was done; still
        // there, what it holds is not known to be whole, and it goes before the file is fetched
        // anew. It is never read as a sub-journal.
        const KT_TmpFileMan& tmp = KT_TmpFileMan::singleton();
        const bool bare_rec = !step.direct && tmp.is_bare_area(rec.sub);
        if (bare_rec) {
            struct stat info {};
            const bool gone = ::lstat(KT_File::native(rec.sub).c_str(), &info) != 0 &&
                              errno == ENOENT;
            if (gone && resumable(rec, *step.entry) && step.entry->valid_size() && !upload) {
                step.sub_file = rec.sub;
                step.sub = KT_TransLogCp::bare(rec.sub, *step.entry, step.entry->size());
                step.bare_log = &log;
                step.placed = true;
            } else if (!log.del_sublog(key, false)) {
                return false;
            }
        }
        const bool named = !bare_rec && !step.direct && tmp.inside(rec.sub) &&
                           !tmp.in_part(rec.sub) && KT_File::exists(rec.sub);
        if (named && rec.status == KT_CP_RUNNING && !resumable(rec, *step.entry)) {
            // The source changed since that run: its sub-journal is of no use any more, and the
            // record names the new one from now on.
            (void)KT_TmpFileMan::singleton().del_sub(rec.sub);
        } else if (named && resumable(rec, *step.entry)) {
            step.sub_file = rec.sub;
            step.sub = KT_TransLogCp::kept(step.sub_file, *step.entry);
            if (!step.sub || !step.sub->valid()) {
                step.drop();
            } else if (step.sub->src_direct() &&
                       (!upload || step.sub->src_name().compare(src_file, true) != 0)) {
                // A source read where it is must be this entry's file, nothing else.
                step.drop();
            } else if (!step.sub->data_present()) {
                // A data area of its own that is gone: renamed to the destination when the
                // sub-journal says so, else the file is fetched anew.
                const bool done = step.sub->state() == KT_TransLogCp::kComplete;
                if (done)
                    step.placed = true;
                else
                    step.drop();
            }
        }
        if (!step.sub) {
            // Each side's transfer mode for the file: the request's own, else its manager's
            // setting (ASCII for the extensions of its list). Text goes in one piece.
            const KT_TRANS_MODE own = req.log().params().tmode();
            BatchCache& batch = batch_ ? *batch_ : *(batch_ = std::make_unique<BatchCache>());
            const KT_TRANS_MODE src_mode =
                side_mode(req.man_src(), *step.entry, own, batch.src_mode);
            const KT_TRANS_MODE dst_mode =
                side_mode(req.man_dst(), *step.entry, own, batch.dst_mode);
            const bool text = src_mode == KT_TRANS_ASCII || dst_mode == KT_TRANS_ASCII;
            step.frag_size = step.direct || text || upload
                                 ? 0
                                 : frag_size_for(req, *step.entry, step.src_path);
            // A plain copy to the local file system gets a data area of its own on the
            // destination's file system, renamed into place at the end. A small file fetched in
            // one piece has that data area alone, named by its copy record (no sub-journal).
            KT_String data;
            bool bare = false;
            int data_fd = -1;
            if (!step.direct && !step.compare && log.fileop() == KT_FILEOP_NONE &&
                log.phase() == KT_TransLogTransCp::kTransfer &&
                dynamic_cast<KT_FileManStd*>(req.man_dst())) {
                const bool small = step.frag_size == 0 && !text && step.entry->valid_size() &&
                                   step.entry->size() <= KT_TransLogCp::kBareMax;
                data = batch.place.make(req.man_dst()->opts().man_path(), req.dst_set().path(),
                                        step.dst_path, small, &data_fd);
                bare = small && data_fd >= 0 && tmp.is_bare_area(data);
            }
            // A small file sent in one piece from the local file system has no sub-journal
            // either: its record in progress alone tells a restart to send it again whole (the
            // server's file, partial or whole, is overwritten). What the record may still name
            // of an earlier run goes first, so that no later run takes it up.
            const bool bare_up = upload && !text && step.entry->valid_size() &&
                                 step.entry->size() <= KT_TransLogCp::kBareMax;
            if (bare_up) {
                if (!rec.sub.empty() && !bare_rec && !log.del_sublog(key, false)) return false;
                step.sub_file.clear();
                step.sub = KT_TransLogCp::bare_direct(src_file, *step.entry);
            } else if (bare) {
                // The data area made stays open for the data (the sub-journal takes it over).
                step.sub_file = data;
                step.sub = KT_TransLogCp::bare(data, *step.entry, -1, data_fd);
                step.bare_log = &log;
            } else {
                if (data_fd >= 0) ::close(data_fd);
                // The new sub-journal's file stays open and is written at once (kept() takes
                // it).
                int fresh = -1;
                step.sub_file = KT_TmpFileMan::singleton().tmp_name(
                    KT_PATH_REQUESTS, step.entry->name(), nullptr, &fresh);
                if (!KT_Stat(!step.sub_file.empty(), KT_STAT_AT)) {
                    if (!data.empty()) (void)tmp.del_data(data);
                    return false;
                }
                step.sub = upload ? KT_TransLogCp::direct(step.sub_file, *step.entry, src_file,
                                                          src_mode, dst_mode, fresh)
                                  : KT_TransLogCp::kept(step.sub_file, *step.entry,
                                                        step.frag_size > 0, src_mode, dst_mode,
                                                        step.frag_size, data, fresh);
            }
            if ((!step.sub || !step.sub->valid()) && !data.empty()) {
                (void)tmp.del_data(data);
                step.bare_log = nullptr;
            }
        } else if (step.sub->multi_frag()) {
            // What a restart still lacks goes in pieces as large as the first start's: the
            // part size it stored, or what the settings give now where that is larger
            // (sub-journals of earlier versions stored the shortest size).
            step.frag_size =
                std::max(step.sub->part_size(), frag_size_for(req, *step.entry, step.src_path));
        }
        if (!set_rec(log, key, step.dst_path, KT_CP_RUNNING, step.entry.get(), step.sub_file)) {
            // A bare data area the record may not name: it goes, no record relies on it.
            if (step.bare_log && !step.placed) step.withdraw();
            return false;
        }
        // The file's progress goes to the request (its record and its progress text).
        step.sub->set_owner(&req, key);
        if (step.placed || (step.sub->is_bare() && step.sub->src_direct() &&
                            note_small_source(req, *step.sub))) {
            step.obs.set_ready();
            return true;
        }
    } else if (step.placed) {
        // The observer still holds the source side's end: nothing to write.
        return true;
    }
    // The local side of the children: the sub-journal, or for a small upload without one the
    // source itself, which its data are.
    KT_PathDef data;
    BatchCache& batch = batch_ ? *batch_ : *(batch_ = std::make_unique<BatchCache>());
    if (!batch.split_local(
            local,
            step.sub->is_bare() && step.sub->src_direct() ? step.sub->src_name() : step.sub_file,
            data))
        return false;
    KT_FileReqMan& man = src_side ? *req.man_src() : *req.man_dst();
    const KT_ComplPath here(local, data);
    std::uint32_t id = 0;
    if (step.direct) {
        // The source side opens the source server's data port and holds its connection; the
        // destination side has the destination server fetch from there.
        const KT_ComplPath from(req.man_src()->opts().man_path(), step.src_path);
        KT_FileReqCopy* child =
            src_side
                ? new KT_FileReqCopy(here, req, step.sub.get(), from, nullptr, KT_FileReqCopy::kSrc,
                                     0, 1, 0)
                : new KT_FileReqCopy(KT_ComplPath(man.opts().man_path(), step.dst_path), req,
                                     step.sub.get(), from, nullptr, KT_FileReqCopy::kDst, 0, 1, 0);
        return man.add(child, &req, &step.obs, KT_REQ_STAT_QUEUED, &id);
    }
    if (src_side && step.sub->multi_frag()) return start_frags(req, step, man, here);
    KT_FileReqCopy* child =
        src_side ? new KT_FileReqCopy(here, req, step.sub.get(),
                                      KT_ComplPath(man.opts().man_path(), step.src_path), nullptr,
                                      KT_FileReqCopy::kSrc, 0, 0, 0)
                 : new KT_FileReqCopy(KT_ComplPath(man.opts().man_path(), step.dst_path), req,
                                      step.sub.get(), here, nullptr, KT_FileReqCopy::kDst, 0, 0,
                                      step.compare ? req.log().cmp_type() : 0);
    if (hold) {
        hold->reset(child);
        return true;
    }
    return man.add(child, &req, &step.obs, KT_REQ_STAT_QUEUED, &id);
}

std::int64_t KT_GrellTrans::frag_size_for(KT_FileReqTransCp& req, const KT_FileData& entry,
                                          const KT_PathDef& path) const {
    // In parts only when asked for, of a known length, and where the source can send ranges: a
    // resource that says so where each file tells (HTTP), else a server that can resume.
    auto* caps = dynamic_cast<KT_FileManCaps*>(req.man_src());
    if (!caps || !req.log().params().mfrag() || !entry.valid_size(false) || entry.size(false) <= 0)
        return 0;
    // Comparisons read in one piece.
    if (req.log().fileop() != KT_FILEOP_NONE) return 0;
    if (std::find(whole_.begin(), whole_.end(), path) != whole_.end()) return 0;
    const bool ranges =
        KT_Protocols::can_man(caps->type(), KT_PROTO_CAP_ENTRY_RANGES) ? entry.multifrag()
                                                                        : caps->can_resume_get();
    std::uint32_t n = 0;
    const std::int64_t min = caps->frag_params(n);
    if (!ranges || min <= 0) return 0;
    // The most fragments that are each at least the minimum.
    const std::int64_t size = entry.size(false);
    for (; n > 1; --n) {
        const std::int64_t part = (size + n - 1) / n;
        if (part >= min) return part;
    }
    return 0;
}

bool KT_GrellTrans::start_frags(KT_FileReqTransCp& req, FileStep& step, KT_FileReqMan& man,
                                const KT_ComplPath& here) {
    KT_TransLogCp& sub = *step.sub;
    if (!sub.init_frags(false)) return false;
    KT_FileFragMan& frags = sub.frags();
    const KT_ComplPath remote(man.opts().man_path(), step.src_path);
    bool first = true;
    for (;;) {
        KT_FileFrag* frag = nullptr;
        {
            std::lock_guard<std::mutex> g(frags.state_lock());
            if (!frags.next(frag, step.frag_size)) return false;
            if (frag) frag->state = KT_FRAG_TRANS;
        }
        if (!frag || req.stopped()) break;
        KT_FileReqObs* obs = &step.obs;
        if (!first) {
            step.frag_obs.push_back(std::make_unique<KT_FileReqObs>());
            obs = step.frag_obs.back().get();
        }
        first = false;
        std::uint32_t id = 0;
        if (!man.add(
                new KT_FileReqCopy(here, req, &sub, remote, frag, KT_FileReqCopy::kSrc, 0, 0, 0),
                &req, obs, KT_REQ_STAT_QUEUED, &id))
            return false;
    }
    // Nothing left to fetch (every fragment complete): the step's observer has nothing to wait
    // for, so it is given an end of its own.
    if (first) step.obs.set_ready();
    return true;
}

// The listing of a batch's check: queued by the first begin() (or by end(), when nothing began
// it), waited for by end(), and waited for when it goes if nobody ended it.
struct KT_GrellTrans::CheckScan {
    explicit CheckScan(bool case_sens) : store(case_sens) {}
    CheckScan(const CheckScan&) = delete;
    CheckScan& operator=(const CheckScan&) = delete;
    ~CheckScan() {
        if (begun && !ended) obs.wait();
    }
    void begin(KT_FileReq& req, KT_FileReqMan& man, const KT_PathDef& dir) {
        if (tried) return;
        tried = true;
        begun = KT_FileManSync::scan_begin(req, store, man, dir, obs);
    }
    // KT_FileManSync::scan_wait's answer.
    bool end(KT_FileReq& req, KT_FileReqMan& man, const KT_PathDef& dir) {
        begin(req, man, dir);
        ended = true;
        return KT_FileManSync::scan_end(req, store, man, dir, obs, begun);
    }

    KT_FileListStore store;
    KT_FileReqObs obs;
    bool tried = false;
    bool begun = false;
    bool ended = false;
};

bool KT_GrellTrans::run_batch(KT_FileReqTransCp& req, Level& level,
                              std::vector<std::unique_ptr<FileStep>>& batch) {
    // What the batch's files share is read for this batch only (settings and folders may
    // change between batches), and the folders it keeps open close with it.
    batch_.reset();
    struct Forget {
        std::unique_ptr<BatchCache>& cache;
        ~Forget() { cache.reset(); }
    } forget{batch_};
    // Every child that was queued is waited for before the steps can go, whatever happens.
    // Small files go to the workers several at a time (CopyBundler). A file's destination side
    // starts once its source side has ended, while the source sides of the files after it are
    // still being started: every kBatchPassOn files started, the sources queued so far go out and
    // the files one such stretch behind pass on to their destination, so that the destination's
    // connections work while the rest of the batch is prepared.
    bool ok = true;
    std::vector<FileStep*> started;
    std::vector<FileStep*> writing;
    const auto src_bundled = [&](const FileStep& step) {
        return !step.compare && !is_direct(req) && CopyBundler::fits(*step.entry);
    };
    const auto dst_bundled = [&](const FileStep& step) {
        return step.src_ok && !step.compare && !step.direct && CopyBundler::fits(*step.entry);
    };
    const auto bundled_files = static_cast<std::size_t>(
        std::count_if(batch.begin(), batch.end(),
                      [&](const std::unique_ptr<FileStep>& s) { return src_bundled(*s); }));
    CopyBundler src_bundler(req, *req.man_src(), bundled_files);
    CopyBundler dst_bundler(req, *req.man_dst(), bundled_files);
    // Only a copy between a server and the local file system passes files on early: within one
    // data source a destination may be one of the batch's later sources, so such a copy reads
    // all its sources before anything is written.
    const bool pass_early = (dynamic_cast<KT_FileManStd*>(req.man_dst()) != nullptr) !=
                            (dynamic_cast<KT_FileManStd*>(req.man_src()) != nullptr);
    std::size_t passed = 0;  // files of `started` whose source side was waited for
    std::optional<BatchWriteAhead> ahead;
    if (pass_early && dynamic_cast<KT_FileManStd*>(req.man_dst())) {
        const KT_PathMan rules = req.man_dst()->opts().man_path();
        const KT_PathDef root = req.dst_set().path();
        const KT_PathDef dir = level.dst;
        ahead.emplace([rules, root, dir] { (void)kt_sync_below(rules, root, dir); });
    }
    std::int64_t unsynced = 0;  // bytes passed on since the last early sync was asked for
    const auto pass_on = [&](std::size_t upto) {
        for (; passed < upto; ++passed) {
            FileStep* step = started[passed];
            step->obs.wait();
            step->src_ok = step->obs.status() == KT_REQ_STAT_READY;
            step->note(step->obs);
            for (const auto& obs : step->frag_obs) {
                obs->wait();
                step->src_ok = step->src_ok && obs->status() == KT_REQ_STAT_READY;
                step->note(*obs);
            }
            step->frag_obs.clear();
            if (step->src_ok && step->sub && step->sub->multi_frag())
                step->src_ok = step->sub->frags().all_done();
            if (write_faulted(req, *step, false)) step->src_ok = false;
            if (step->sub && step->sub->multi_frag() && step->sub->parts_refused()) {
                // The source would not send parts: the file is fetched whole when tried again.
                whole_.push_back(step->src_path);
                step->src_ok = false;
            }
            // Data of another length than listed are not placed: the checks fetch them anew.
            if (!ok || !step->src_ok || req.stopped() || (step->sub && other_length(req, *step))) {
                release_direct(req, *step);
                continue;
            }
            std::unique_ptr<KT_FileReqCopy> held;
            ok = start_side(req, *step, false, dst_bundled(*step) ? &held : nullptr);
            if (ok) writing.push_back(step);
            if (ok && step->entry->valid_size()) unsynced += step->entry->size();
            if (!ok) release_direct(req, *step);
            if (held && !dst_bundler.add(std::move(held), step->obs)) ok = false;
        }
        if (ahead && ok && unsynced >= kWriteAheadBytes) {
            ahead->kick();
            unsynced = 0;
        }
    };
    for (auto& step : batch) {
        // A destination side that could not be started ends the batch as a source side would.
        if (!ok || req.stopped()) break;
        std::unique_ptr<KT_FileReqCopy> held;
        if (!start_side(req, *step, true, src_bundled(*step) ? &held : nullptr)) {
            ok = false;
            break;
        }
        started.push_back(step.get());
        if (held && !src_bundler.add(std::move(held), step->obs)) {
            ok = false;
            break;
        }
        if (pass_early && started.size() % kBatchPassOn == 0) {
            if (!src_bundler.flush()) {
                ok = false;
                break;
            }
            pass_on(started.size() - kBatchPassOn);
        }
    }
    if (!src_bundler.flush()) ok = false;
    pass_on(started.size());
    // The checks list the source once every source side has ended, and the destination once
    // every destination side has: where the batch passes its files on early, those listings run
    // while the last files are written and made durable.
    CheckScan src_scan(level.src_case);
    CheckScan dst_scan(level.dst_case);
    if (pass_early && ok && !req.stopped()) src_scan.begin(req, *req.man_src(), level.src);
    if (!dst_bundler.flush()) ok = false;
    bool any_written = false;
    for (FileStep* step : writing) {
        step->obs.wait();
        step->dst_ok = step->obs.status() == KT_REQ_STAT_READY;
        step->note(step->obs);
        if (write_faulted(req, *step, true)) step->dst_ok = false;
        any_written = any_written || (step->dst_ok && !step->compare);
    }
    if (pass_early && ok && !req.stopped() && any_written)
        dst_scan.begin(req, *req.man_dst(), level.dst);
    if (ahead) ahead->stop();
    if (!req.stopped()) make_durable(req, level, writing);
    if (req.stopped()) {
        // What arrived stays for the next run; a file that was written is fetched again.
        for (FileStep* step : started) step->keep = !step->dst_ok;
    }
    if (!ok || req.stopped()) return ok;
    if (batch_hook_) batch_hook_();
    check_src(req, level, batch, src_scan);
    check_dst(req, level, batch, dst_scan);
    // The records done of neighbouring plain copies go out together; any other step first
    // has those before it written, so the records come in the batch's order as before.
    std::vector<FileStep*> plain;
    plain.reserve(std::min(started.size(), kDoneRecordsAtOnce));
    for (FileStep* step : started) {
        if (step->faulted) {
            req.set_executed(false);
            continue;
        }
        if (plain_done(req, *step)) {
            plain.push_back(step);
            if (plain.size() >= kDoneRecordsAtOnce && !finish_plain(req, plain)) return false;
            continue;
        }
        if (!finish_plain(req, plain) || !finish(req, *step)) return false;
    }
    return finish_plain(req, plain);
}

void KT_GrellTrans::make_durable(KT_FileReqTransCp& req, const Level& level,
                                 const std::vector<FileStep*>& written) {
    // The files written into the local file system are made durable together, once for the
    // batch, before any of them is recorded as done: a crash before that point leaves them in
    // progress, and the next run checks or fetches them again.
    if (!dynamic_cast<KT_FileManStd*>(req.man_dst())) return;
    const FileStep* one = nullptr;
    std::size_t n = 0;
    for (const FileStep* step : written)
        if (step->dst_ok && !step->compare) {
            one = step;
            ++n;
        }
    // A single file is synced alone (and its folder); several, through their file system.
    if (n == 0 || kt_sync_below(req.man_dst()->opts().man_path(), req.dst_set().path(), level.dst,
                                n == 1 ? &one->dname : nullptr))
        return;
    const int err = errno;
    if (!KT_TransLogCp::is_write_fault(err)) return;
    for (FileStep* step : written) {
        if (!step->dst_ok || step->compare || !step->sub) continue;
        step->sub->note_write_fault(err);
        if (write_faulted(req, *step, true)) step->dst_ok = false;
    }
}

bool KT_GrellTrans::write_faulted(KT_FileReqTransCp& req, FileStep& step, bool dst_side) {
    const int err = step.sub ? step.sub->write_fault() : 0;
    if (err == 0) return false;
    step.faulted = true;
    step.keep = true;
    const std::string why = std::error_code(err, std::generic_category()).message();
    const KT_String reason = utf8_to_str(why.data(), static_cast<std::uint32_t>(why.size()));
    KT_String text;
    KT_String where;
    // A data area beside the destination is part of it: its write failed on the destination's
    // file system.
    const bool beside = step.sub && step.sub->data_apart() &&
                        !KT_TmpFileMan::singleton().inside(step.sub->data_file());
    if ((dst_side || beside) &&
        req.man_dst()->opts().man_path().build_path(where, step.dst_path, false, 0)) {
        text.format(u"The file %s could not be written: %s.", where, reason);
    } else {
        // The data area: the request's sub-journal in the journal folder.
        text.format(u"The file %s could not be stored in %s: %s.", step.entry->name(),
                    KT_File::path(KT_PATH_REQUESTS, false), reason);
    }
    req.eh().set_err(1, text);
    req.set_write_fault(text);
    return true;
}

bool KT_GrellTrans::fault_end(KT_FileReqTransCp& req) {
    const KT_String why = req.write_fault();
    if (why.empty() || req.stopped()) return true;
    if (req.log().last_err() != why) req.eh().set_err(1, why);
    req.set_executed(false);
    return true;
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

void KT_GrellTrans::check_src(KT_FileReqTransCp& req, Level& level,
                              std::vector<std::unique_ptr<FileStep>>& batch, CheckScan& scan) {
    // A listing that fails (the server lost after the last byte) leaves the files to the
    // checks that need none: a file that arrived whole is not failed for want of it.
    const bool before = req.executed();
    const bool listed = scan.end(req, *req.man_src(), level.src) && req.executed();
    if (!listed && before) req.reset_executed();
    const KT_FileListStore& fresh = scan.store;
    const KT_NameIndex now_listed(fresh, level.src_case);
    for (auto& step : batch) {
        if (!step->src_ok) {
            // What arrived before the source side failed (a lost connection, a server gone)
            // stays: the next try goes on behind it. A file to be fetched whole instead of in
            // parts starts again.
            step->checks |= FileStep::kSrcAgain;
            if (!step->resumes()) step->checks |= FileStep::kFromStart;
            continue;
        }
        const KT_FileData& was = *step->entry;
        const KT_String& name = was.name();
        if (listed) {
            const KT_FileData* now = now_listed.find(name, 0);
            if (!now) {
                step->checks |= FileStep::kFromStart;
            } else if (was.valid_size() && now->valid_size() && was.size() != now->size()) {
                req.eh().set_err(1,
                                 u"Post transfer check: The length of the source file \"%s\" has "
                                 u"changed (%s, %s bytes).",
                                 name, dec(was.size()), dec(now->size()));
                step->checks |= FileStep::kFromStart;
            } else if (now->tm_text().compare(was.tm_text(), true) != 0) {
                req.eh().set_err(1,
                                 u"Post transfer check: The source file \"%s\" has changed (%s, "
                                 u"%s).",
                                 name, was.tm_text(), now->tm_text());
                step->checks |= FileStep::kFromStart;
            }
        }
        if ((step->checks & FileStep::kFromStart) || !other_length(req, *step)) continue;
        const std::int64_t got = step->sub ? step->sub->size() : -1;
        if (step->checks == 0)
            req.eh().set_err(1,
                             u"Post transfer check: The length of the source file \"%s\" has "
                             u"changed (%s, %s bytes).",
                             name, dec(was.size()), dec(got));
        step->checks |= FileStep::kFromStart;
    }
}

void KT_GrellTrans::check_dst(KT_FileReqTransCp& req, Level& level,
                              std::vector<std::unique_ptr<FileStep>>& batch, CheckScan& scan) {
    bool any = false;
    for (auto& step : batch) {
        if (step->src_ok && !step->dst_ok) step->checks |= FileStep::kDstAgain;
        // A comparison wrote nothing that a listing could show.
        any = any || (step->dst_ok && step->checks == 0 && !step->compare);
    }
    if (!any) return;
    if (!scan.end(req, *req.man_dst(), level.dst) || !req.executed()) return;
    const KT_FileListStore& fresh = scan.store;
    const KT_NameIndex now_listed(fresh, level.dst_case);
    for (auto& step : batch) {
        if (!step->dst_ok || step->checks != 0 || step->compare) continue;
        const KT_FileData* now = now_listed.find(step->dname, 0);
        const std::int64_t want = dst_length(req, *step);
        if (!now) {
            req.eh().set_err(1, u"Post transfer check: Uploaded file \"%s\" not found.",
                             step->dname);
            step->checks |= FileStep::kDstAgain;
        } else if (now->valid_size(false) && want >= 0 && now->size() != want) {
            req.eh().set_err(1,
                             u"Post transfer check: Invalid length of the destination file "
                             u"\"%s\" (%s, %s bytes).",
                             step->dname, dec(step->entry->valid_size() ? step->entry->size() : 0),
                             dec(now->size()));
            step->checks |= FileStep::kDstAgain;
        }
    }
}

bool KT_GrellTrans::other_length(KT_FileReqTransCp& req, const FileStep& step) {
    // Only an exact length of data that travel as they are tells whether all of them came:
    // an approximate one (unreliable server sizes, record counts, links) says nothing of the
    // body, and text changes its line ends on the way.
    const KT_FileData& was = *step.entry;
    const bool known =
        step.sub ? step.sub->size_known(req.log().fileop()) : was.valid_size(false);
    if (!known || step.direct) return false;
    return (step.sub ? step.sub->size() : -1) != was.size();
}

std::int64_t KT_GrellTrans::dst_length(KT_FileReqTransCp& req, const FileStep& step) {
    const KT_TransLogCp* sub = step.sub.get();
    // Text is written with the destination's line ends: its length there is not the data's.
    if (sub && (sub->mode_flags() & KT_TransLogCp::kDstAscii)) return -1;
    if (!step.direct) return sub ? sub->size() : -1;
    // A direct transfer kept nothing here: the destination is held to the source's length, when
    // that is exact and travelled as it is.
    const KT_FileData& was = *step.entry;
    const bool known = sub ? sub->size_known(req.log().fileop()) : was.valid_size(false);
    return known ? was.size() : -1;
}

bool KT_GrellTrans::plain_done(KT_FileReqTransCp& req, const FileStep& step) {
    // finish's path for such a step: status done, no outcome, no file operation.
    return step.checks == 0 && !step.compare && req.log().fileop() == KT_FILEOP_NONE;
}

bool KT_GrellTrans::finish_plain(KT_FileReqTransCp& req, std::vector<FileStep*>& steps) {
    if (steps.empty()) return true;
    KT_TransLogTransCp& log = req.log();
    const std::uint8_t phase = log.phase();
    // The probes stay where they are while the journal reads them (a record holds a mutex).
    std::deque<KT_TransLogFileGrpFopCp> probes;
    std::vector<const KT_TransLogFileGrpFopCp*> order;
    order.reserve(steps.size());
    for (FileStep* step : steps) {
        KT_TransLogFileGrpFopCp& probe = probes.emplace_back(phase);
        fill_probe(probe, KT_PathDefDir(step->src_path, false), step->dst_path, KT_CP_DONE,
                   step->entry.get(), KT_String(), Outcome());
        order.push_back(&probe);
    }
    // The records first, then the sub-journals: a run ended in between finds the files done,
    // never a placed file without its record.
    if (!log.set_statuses(order)) return false;
    for (FileStep* step : steps) {
        step->done = true;
        step->drop();
        done_.emplace_back(step->src_path, false);
    }
    steps.clear();
    return true;
}

bool KT_GrellTrans::failed(KT_FileReqTransCp& req, FileStep& step) {
    const KT_PathDefDir key(step.src_path, false);
    const KT_String name = warn_name(req, step.src_path, false);
    const KT_String why =
        step.why.empty() ? KT_String() : KT_String::format_impl(u": %s", step.why);
    // A file the server refused for good is skipped at once with its answer: another attempt
    // would only be refused again (and a server that counts failures would shut the address
    // out). The rest of the level goes on.
    if (step.final) {
        if (!req.warn_journal()->add_warn(u"The file %s is skipped%s", name, why)) return false;
        return set_rec(req.log(), key, step.dst_path, KT_CP_SKIP_ERRORS, step.entry.get());
    }
    // A failure that may pass leaves the file in progress: the level's next round, after its
    // pause, copies it anew, until the file has had its retries (then it is skipped, so that it
    // does not hold up the rest of the level).
    const std::uint32_t retries = req.entry_retries();
    if (req.log().inc_err(key, retries) != KT_LOG_SKIP_ERRORS) {
        req.set_executed(false);
        return true;
    }
    if (!req.warn_journal()->add_warn(u"The file %s is skipped after %u failed attempts%s", name,
                                      retries + 1, why.empty() ? KT_String(u".") : why))
        return false;
    return set_rec(req.log(), key, step.dst_path, KT_CP_SKIP_ERRORS, step.entry.get());
}

bool KT_GrellTrans::finish(KT_FileReqTransCp& req, FileStep& step) {
    KT_TransLogTransCp& log = req.log();
    const std::uint32_t op = log.fileop();
    Outcome out;
    std::uint8_t status = KT_CP_DONE;
    if (step.checks == 0 && step.sub) {
        if (step.compare) {
            const bool equal = (step.sub->trans_flags() & KT_TransLogCp::kCmpEqual) != 0;
            out.cmp = equal ? KT_CP_CMP_MATCH : KT_CP_CMP_DIFFER;
            if (!equal) out.msg = step.sub->cmp_report();
        } else if (op == KT_FILEOP_FIND) {
            // The fetched data are searched for the filter's content conditions.
            bool passes = true;
            if (!step.sub->match_content(log.params().filter(), passes, &req)) {
                step.checks |= FileStep::kFromStart;
            } else {
                out.found = passes;
                if (!passes) status = KT_CP_SKIP_FILTER;
            }
        }
    }
    const KT_PathDefDir key(step.src_path, false);
    if (step.checks != 0) {
        // A source side that failed leaves its data for the next try, of this run or a later
        // one (its record still names the sub-journal); anything else starts anew.
        if (step.checks == FileStep::kSrcAgain) {
            step.keep = true;
        } else {
            step.withdraw();
            step.drop();
        }
        bool skip = false;
        if (!user_skips(req, step.src_path, *step.entry, skip)) return false;
        if (skip) return set_rec(log, key, step.dst_path, KT_CP_SKIP_USER, step.entry.get());
        return failed(req, step);
    }
    // The record first, then the sub-journal: a run ended in between finds the file done, never
    // a placed file without its record.
    if (!set_rec(log, key, step.dst_path, status, step.entry.get(), KT_String(), out)) return false;
    step.done = true;
    step.drop();
    if (status == KT_CP_DONE) done_.push_back(key);
    // The file operation works on the fetched file (a conversion rewrites it); its length and
    // time are recorded so that only a file changed afterwards is written back.
    if (op != KT_FILEOP_NONE && op != KT_FILEOP_COMPARE && op != KT_FILEOP_FIND &&
        log.phase() == KT_TransLogTransCp::kTransfer) {
        bool announce = false;
        if (!log.exec_fileop(key, KT_PathDefDir(step.dst_path, false),
                             req.man_dst()->opts().man_path(), &req, nullptr, announce))
            return false;
    }
    return true;
}

// ---- queue ----

KT_FileTransQueue::KT_FileTransQueue(std::uint32_t ngrells, std::uint32_t nretries,
                                     std::uint32_t entry_retries)
    : opts_(ngrells, 0), entry_retries_(entry_retries) {
    opts_.man_path() = KT_PathMan();
    opts_.set_nretries(nretries);
    set_start_on_demand(true);
}

KT_FileTransQueue::~KT_FileTransQueue() {
    close();
}

KT_FileReqManOpts KT_FileTransQueue::opts() const {
    std::lock_guard<std::mutex> g(l_opts_);
    return opts_;
}

void KT_FileTransQueue::set_clock(KT_GrellTrans::Clock clock) {
    std::lock_guard<std::mutex> g(l_opts_);
    clock_ = std::move(clock);
}

void KT_FileTransQueue::set_batch_hook(std::function<void()> hook) {
    std::lock_guard<std::mutex> g(l_opts_);
    batch_hook_ = std::move(hook);
}

KT_Grell* KT_FileTransQueue::create_grell() {
    auto* grell = new KT_GrellTrans(&informer());
    std::lock_guard<std::mutex> g(l_opts_);
    grell->set_ntmpfiles(ntmpfiles_);
    grell->set_retry_pauses(retry_pauses_.load());
    if (clock_) grell->set_clock(clock_);
    if (batch_hook_) grell->set_batch_hook(batch_hook_);
    return grell;
}
