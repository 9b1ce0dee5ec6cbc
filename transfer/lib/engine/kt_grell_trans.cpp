#include "engine/kt_grell_trans.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "core/kt_file.h"
#include "core/kt_file_names.h"
#include "core/kt_stat.h"
#include "core/kt_trans_log_cp.h"
#include "engine/kt_file_man_of.h"
#include "engine/kt_file_man_std.h"
#include "engine/kt_file_man_sync.h"
#include "engine/kt_grell_trans_fops.h"
#include "engine/kt_grell_trans_misc.h"
#include "engine/kt_grell_trans_ops.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_result_file.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records.h"

namespace {

constexpr std::int64_t kDay = 86400;
// A long wait is computed again at least this often (seconds).
constexpr std::int64_t kMaxWait = 3600;
// Attempts at one file when the request's error count has no limit.
constexpr std::uint32_t kFileTries = 3;

KT_String dec(std::int64_t value) {
    const std::string s = std::to_string(value);
    return KT_String(std::u16string(s.begin(), s.end()));
}

bool is_link(const KT_FileData& entry) {
    return entry.is_lnk() ||
           (entry.valid_accf() && !entry.accf().empty() && entry.accf().view()[0] == u'l');
}

// The listed entry of that name; with `kind` 0 a file, 1 a folder, -1 either.
const KT_FileData* find(const KT_FileListStore& store, const KT_String& name, bool case_sens,
                        int kind) {
    for (const auto& node : store.nodes()) {
        const KT_FileData& e = node->data();
        if (!e.valid_name() || e.name().compare(name, case_sens) != 0) continue;
        if (kind < 0 || e.is_dir() == (kind == 1)) return &e;
    }
    return nullptr;
}

bool listed(const KTTL::KT_ListVal<KT_String>& names, const KT_String& name, bool case_sens) {
    for (unsigned i = 0; i < names.list_count(); ++i)
        if (names.at(i).compare(name, case_sens) == 0) return true;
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

// Writes the entry's copy record: its status and, for a file, the source's length, time text
// and tag as they were listed.
bool set_rec(KT_TransLogTransCp& log, const KT_PathDefDir& src, const KT_PathDef& dst,
             std::uint8_t status, const KT_FileData* entry = nullptr,
             const KT_String& sub = KT_String()) {
    KT_TransLogFileGrpFopCp probe;
    probe.path_src = src;
    probe.path_dst = KT_PathDefDir(dst, src.is_dir());
    probe.status = status;
    if (entry) {
        probe.size_src = entry->valid_size() ? entry->size() : -1;
        probe.tm_text = entry->tm_text();
        probe.tag = entry->tag();
    }
    if (!sub.empty()) probe.sub = KT_TransLogName(sub);
    return log.set_status(probe, nullptr);
}

bool local_day(std::int64_t t, std::tm& out) {
    const std::time_t v = static_cast<std::time_t>(t);
    return ::localtime_r(&v, &out) != nullptr;
}

}  // namespace

// One folder level of a copy: the two folders, the name lists that restrict it and its listings.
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
    bool deletions_done = false;
    KT_FileListStore src_list;
    KT_FileListStore dst_list;
};

// One file to copy: its source entry, both paths and the sub-journal its data go through.
struct KT_GrellTrans::FileStep {
    enum Check : std::uint8_t { kSrcAgain = 1, kDstAgain = 2, kFromStart = 4 };

    FileStep() = default;
    FileStep(const FileStep&) = delete;
    FileStep& operator=(const FileStep&) = delete;
    // A step that ends without being finished leaves no sub-journal, unless the request was
    // stopped during its transfer: then the next run resumes from it.
    ~FileStep() {
        if (keep)
            sub.reset();
        else
            drop();
    }

    // Closes the sub-journal and deletes its file.
    void drop() {
        sub.reset();
        if (!sub_file.empty()) (void)KT_TmpFileMan::singleton().del_inside(sub_file);
        sub_file.clear();
    }

    std::unique_ptr<KT_FileData> entry;
    KT_String dname;
    KT_PathDef src_path;
    KT_PathDef dst_path;
    KT_String sub_file;
    std::unique_ptr<KT_TransLogCp> sub;
    KT_FileReqObs obs;
    bool src_ok = false;
    bool dst_ok = false;
    bool keep = false;
    std::uint8_t checks = 0;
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
    bool ok = log->set_req_status(KT_REQ_STAT_RUNNING);
    send_status(KT_String(u"Started"), KT_String());
    if (ok) {
        const bool first = log->nomsgs();
        ok = log->add_msg(KT_String(first ? u"Started" : u"Restarted"), KT_LOG_MSG_OTHER, true);
        const std::unique_ptr<KT_FileReqTransParams> p = log->clone_params();
        if (ok && first && p && p->filter().ff_set())
            ok =
                log->add_msg(KT_String(u"WARNING! File filter in effect."), KT_LOG_MSG_OTHER, true);
        const KT_DstFileNameMan* rules = p ? p->dfnm() : nullptr;
        if (ok && first && rules && (rules->rules_skip().set() || rules->rules_ovrwrt().set()))
            ok = log->add_msg(KT_String(u"WARNING! Overwrite rules in effect."), KT_LOG_MSG_OTHER,
                              true);
        if (ok && first && rules && rules->cmd() != KT_DST_REN_KEEP)
            ok = log->add_msg(KT_String(u"WARNING! File name conversions in effect."),
                              KT_LOG_MSG_OTHER, true);
        KT_TransOpRun run;
        run.ntmpfiles = ntmpfiles_;
        run.first = first;
        if (ok) ok = cp ? proc_cp(*cp) : op(run, *req);
    }
    set_result(req, ok);
    KT_STOP_TYPE level = KT_STOP_NONE;
    req->stopped(&level, false);
    // A request stopped to be continued later keeps its status Running in the journal.
    if (level != KT_STOP_2) {
        KT_Stat st(log->set_req_status(result_), KT_STAT_AT);
        if (st) st = log->set_tm_finished();
        if (st) st = log->add_msg(KT_String(u"Terminated"), KT_LOG_MSG_OTHER, true);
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
    if (!managers_ready(req)) return false;
    const std::uint8_t mode = req.log().params().op_mode();
    if (mode == KT_FileReqTransCp::kMirror || mode == KT_FileReqTransCp::kMirrorSync)
        return mirror_rounds(req);
    bool ok = walk_top(req);
    req.round_done();
    if (ok && req.executed() && !req.stopped() && req.log().params().del_src())
        ok = rm_sources(req);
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
        if (!ok || req.stopped()) break;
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
    Level level(req.src_set().path(), req.dst_set().path(), req.man_src()->case_sens(),
                req.man_dst()->case_sens());
    level.top = true;
    const KTTL::KT_ListVal<KT_String>& src_names = req.src_set().list_files();
    const KTTL::KT_ListVal<KT_String>& dst_names = req.dst_set().list_files();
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
    for (;;) {
        req.reset_executed();
        if (!walk_round(req, level)) return false;
        if (req.executed() || req.stopped() || !req.can_retry()) break;
    }
    // Every mirror round walks the folder again, so its record stays in progress.
    if (!mirror && !level.top && req.executed()) return set_rec(log, key, level.dst, KT_CP_DONE);
    return true;
}

bool KT_GrellTrans::list_level(KT_FileReqTransCp& req, Level& level) {
    KT_FileReqMan& src = *req.man_src();
    KT_FileReqMan& dst = *req.man_dst();
    if (!level.dst_known) {
        bool found = true;
        if (!KT_FileManSync::path_exists(level.dst, req, dst, found)) return false;
        if (!req.executed()) return true;
        if (!found && !KT_FileManSync::mkdir_parents(req, dst, level.dst)) return false;
        if (!req.executed()) return true;
        level.dst_known = true;
    }
    if (!KT_FileManSync::scan_wait(req, level.src_list, src, level.src)) return false;
    if (!req.executed()) return true;
    return KT_FileManSync::scan_wait(req, level.dst_list, dst, level.dst);
}

bool KT_GrellTrans::walk_round(KT_FileReqTransCp& req, Level& level) {
    if (!list_level(req, level)) return false;
    if (!req.executed() || req.stopped()) return true;
    if (level.top && level.src_names && req.log().params().forced_exec() != KT_FEXEC_ON) {
        KT_String missing;
        for (unsigned i = 0; i < level.src_names->list_count(); ++i) {
            const KT_String& n = level.src_names->at(i);
            if (find(level.src_list, n, level.src_case, -1)) continue;
            missing = missing.empty() ? n : missing + u", " + n;
        }
        if (!missing.empty()) req.eh().set_err(1, u"The file(s) %s could not be found.", missing);
    }
    std::vector<std::unique_ptr<FileStep>> files;
    std::vector<KT_String> dirs;
    if (!decide(req, level, files, dirs)) return false;
    if (!req.executed() || req.stopped()) return true;
    const std::uint8_t mode = req.log().params().op_mode();
    const bool deletions = !level.src_names && (mode == KT_FileReqTransCp::kSync ||
                                                mode == KT_FileReqTransCp::kMirrorSync);
    if (deletions && !level.deletions_done) {
        if (!deletion_pass(req, level)) return false;
        level.deletions_done = req.executed();
    }
    for (const KT_String& dir : dirs) {
        if (req.stopped()) break;
        if (!descend(req, level, dir)) return false;
    }
    return run_files(req, level, files);
}

bool KT_GrellTrans::decide(KT_FileReqTransCp& req, Level& level,
                           std::vector<std::unique_ptr<FileStep>>& files,
                           std::vector<KT_String>& dirs) {
    const KT_FileReqTransParamsCp p = req.log().params();
    const bool mirror = p.op_mode() >= KT_FileReqTransCp::kMirror;
    for (const auto& node : level.src_list.nodes()) {
        const KT_FileData& entry = node->data();
        if (!entry.valid_name() || req.stopped()) continue;
        if (level.src_names && !listed(*level.src_names, entry.name(), level.src_case)) continue;
        bool descend_ok = true;
        const bool match = p.filter().matches(entry, level.src_case, false, &descend_ok);
        if (!match && !(entry.is_dir() && descend_ok && p.filter().recursive())) continue;
        const KT_String dname =
            dst_name(level.dst_names, level.src_names, entry.name(), level.src_case, &req, false);
        // A name that is not a plain entry of its folder would lead outside the target folder.
        if (!kt_plain_name(entry.name()) || !kt_plain_name(dname)) {
            req.eh().set_err(1, u"The name \"%s\" leaves the target folder; the entry is skipped.",
                             kt_plain_name(entry.name()) ? dname : entry.name());
            continue;
        }
        const KT_FileData* dent = find(level.dst_list, dname, level.dst_case, -1);
        if (dent && is_link(*dent)) {
            req.eh().set_err(1, u"The destination \"%s\" is a symbolic link; the entry is skipped.",
                             dname);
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
                req.eh().set_err(mirror ? 1 : 2, u"The file %s already exists.", dname);
                if (!mirror) req.set_executed(false);
                continue;
            }
            dirs.push_back(entry.name());
            continue;
        }
        if (!decide_file(req, level, entry, dname, files)) return false;
    }
    std::sort(dirs.begin(), dirs.end(),
              [](const KT_String& a, const KT_String& b) { return a.compare(b, false) < 0; });
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a->entry->name().compare(b->entry->name(), false) < 0;
    });
    return true;
}

bool KT_GrellTrans::in_journal_folder(KT_FileReqTransCp& req, const Level& level,
                                      const KT_String& name) {
    // Only a local source can hold the program's own journal folder.
    if (!dynamic_cast<KT_FileManStd*>(req.man_src())) return false;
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
    const KT_FileData* dent = find(level.dst_list, dname, level.dst_case, -1);
    if (rec.status > KT_CP_DONE) return true;
    if (rec.status == KT_CP_DONE) {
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
            req.eh().set_err(mirror ? 1 : 2, u"The directory %s already exists.", dname);
            if (!mirror) req.set_executed(false);
            return true;
        }
        const std::uint8_t skip = p.skip_tmsz();
        if (skip == 1 && entry.valid_time() && dent->valid_time() && entry.time() == dent->time())
            return true;
        if ((skip == 1 || skip == 2) && entry.valid_size() && dent->valid_size() &&
            entry.size() == dent->size())
            return true;
        if (!allowed(req, KT_LOG_ASK_OVERWRITE, dst_path, dname)) return true;
    }
    auto step = std::make_unique<FileStep>();
    step->entry = entry.clone();
    step->dname = dname;
    step->src_path = src_path;
    step->dst_path = dst_path;
    files.push_back(std::move(step));
    return true;
}

bool KT_GrellTrans::allowed(KT_FileReqTransCp& req, std::uint8_t kind, const KT_PathDef& path,
                            const KT_String& name) {
    KT_TransLogTransCp& log = req.log();
    if (log.forced_exec()) return true;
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

bool KT_GrellTrans::descend(KT_FileReqTransCp& req, Level& level, const KT_String& name) {
    const KT_String dname =
        dst_name(level.dst_names, level.src_names, name, level.src_case, &req, false);
    Level sub(child_path(level.src, name), child_path(level.dst, dname), level.src_case,
              level.dst_case);
    if (sub.src.empty() || sub.dst.empty()) return false;
    const bool ok_before = req.executed();
    if (!find(level.dst_list, dname, level.dst_case, 1)) {
        if (!KT_FileManSync::mkdir_wait(req, *req.man_dst(), sub.dst)) return false;
        if (!req.executed()) return true;
    }
    sub.dst_known = true;
    const bool ok = walk_dir(req, sub);
    if (!ok_before) req.set_executed(false);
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
    for (const auto& node : level.dst_list.nodes()) {
        const KT_FileData& e = node->data();
        if (!e.valid_name() || req.stopped()) continue;
        if (find(level.src_list, e.name(), level.dst_case, -1)) continue;
        if (!kt_plain_name(e.name())) continue;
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
    const std::size_t per_batch = ntmpfiles_ == 0 ? files.size() : ntmpfiles_;
    std::size_t at = 0;
    while (at < files.size() && !req.stopped()) {
        std::vector<std::unique_ptr<FileStep>> batch;
        for (; at < files.size() && batch.size() < per_batch; ++at)
            batch.push_back(std::move(files[at]));
        if (!run_batch(req, level, batch)) return false;
    }
    return true;
}

bool KT_GrellTrans::start_side(KT_FileReqTransCp& req, FileStep& step, bool src_side) {
    KT_TransLogTransCp& log = req.log();
    const KT_PathMan local;
    if (src_side) {
        const KT_PathDefDir key(step.src_path, false);
        const Rec rec = rec_of(log, key);
        // The sub-journal of an earlier run that stopped during this file's transfer: the
        // download goes on behind the bytes it holds. Only a file inside the journal folder is
        // taken, whatever the record names.
        if (resumable(rec, *step.entry) && KT_TmpFileMan::singleton().inside(rec.sub) &&
            KT_File::exists(rec.sub)) {
            step.sub_file = rec.sub;
            step.sub = KT_TransLogCp::kept(step.sub_file, *step.entry);
            if (!step.sub || !step.sub->valid()) step.drop();
        }
        if (!step.sub) {
            step.sub_file =
                KT_TmpFileMan::singleton().tmp_name(KT_PATH_REQUESTS, step.entry->name());
            if (!KT_Stat(!step.sub_file.empty(), KT_STAT_AT)) return false;
            step.sub = KT_TransLogCp::kept(step.sub_file, *step.entry);
        }
        if (!set_rec(log, key, step.dst_path, KT_CP_RUNNING, step.entry.get(), step.sub_file))
            return false;
    }
    KT_PathDef data;
    if (!local.split_path(step.sub_file, data)) return false;
    KT_FileReqMan& man = src_side ? *req.man_src() : *req.man_dst();
    const KT_ComplPath here(local, data);
    KT_FileReqCopy* child =
        src_side ? new KT_FileReqCopy(here, req, step.sub.get(),
                                      KT_ComplPath(man.opts().man_path(), step.src_path), nullptr,
                                      KT_FileReqCopy::kSrc, 0, 0, 0)
                 : new KT_FileReqCopy(KT_ComplPath(man.opts().man_path(), step.dst_path), req,
                                      step.sub.get(), here, nullptr, KT_FileReqCopy::kDst, 0, 0, 0);
    std::uint32_t id = 0;
    return man.add(child, &req, &step.obs, KT_REQ_STAT_QUEUED, &id);
}

bool KT_GrellTrans::run_batch(KT_FileReqTransCp& req, Level& level,
                              std::vector<std::unique_ptr<FileStep>>& batch) {
    // Every child that was queued is waited for before the steps can go, whatever happens.
    bool ok = true;
    std::vector<FileStep*> started;
    for (auto& step : batch) {
        if (req.stopped()) break;
        ok = start_side(req, *step, true);
        if (!ok) break;
        started.push_back(step.get());
    }
    for (FileStep* step : started) {
        step->obs.wait();
        step->src_ok = step->obs.status() == KT_REQ_STAT_READY;
    }
    std::vector<FileStep*> writing;
    for (FileStep* step : started) {
        if (!ok || !step->src_ok || req.stopped()) continue;
        ok = start_side(req, *step, false);
        if (ok) writing.push_back(step);
    }
    for (FileStep* step : writing) {
        step->obs.wait();
        step->dst_ok = step->obs.status() == KT_REQ_STAT_READY;
    }
    if (req.stopped()) {
        // What arrived stays for the next run; a file that was written is fetched again.
        for (FileStep* step : started) step->keep = !step->dst_ok;
    }
    if (!ok || req.stopped()) return ok;
    if (batch_hook_) batch_hook_();
    check_src(req, level, batch);
    check_dst(req, level, batch);
    for (FileStep* step : started)
        if (!finish(req, *step)) return false;
    return true;
}

void KT_GrellTrans::check_src(KT_FileReqTransCp& req, Level& level,
                              std::vector<std::unique_ptr<FileStep>>& batch) {
    KT_FileListStore fresh(level.src_case);
    if (!KT_FileManSync::scan_wait(req, fresh, *req.man_src(), level.src)) return;
    const bool listed = req.executed();
    for (auto& step : batch) {
        if (!step->src_ok) {
            step->checks |= FileStep::kSrcAgain | FileStep::kFromStart;
            continue;
        }
        const KT_FileData& was = *step->entry;
        const KT_String& name = was.name();
        if (listed) {
            const KT_FileData* now = find(fresh, name, level.src_case, 0);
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
        if ((step->checks & FileStep::kFromStart) || !was.valid_size()) continue;
        const std::int64_t got = step->sub ? step->sub->size() : -1;
        if (got == was.size()) continue;
        if (step->checks == 0)
            req.eh().set_err(1,
                             u"Post transfer check: The length of the source file \"%s\" has "
                             u"changed (%s, %s bytes).",
                             name, dec(was.size()), dec(got));
        step->checks |= FileStep::kFromStart;
    }
}

void KT_GrellTrans::check_dst(KT_FileReqTransCp& req, Level& level,
                              std::vector<std::unique_ptr<FileStep>>& batch) {
    bool any = false;
    for (auto& step : batch) {
        if (step->src_ok && !step->dst_ok) step->checks |= FileStep::kDstAgain;
        any = any || (step->dst_ok && step->checks == 0);
    }
    if (!any) return;
    KT_FileListStore fresh(level.dst_case);
    if (!KT_FileManSync::scan_wait(req, fresh, *req.man_dst(), level.dst) || !req.executed())
        return;
    for (auto& step : batch) {
        if (!step->dst_ok || step->checks != 0) continue;
        const KT_FileData* now = find(fresh, step->dname, level.dst_case, 0);
        const std::int64_t want = step->sub ? step->sub->size() : -1;
        if (!now) {
            req.eh().set_err(1, u"Post transfer check: Uploaded file \"%s\" not found.",
                             step->dname);
            step->checks |= FileStep::kDstAgain;
        } else if (now->valid_size() && now->size() != want) {
            req.eh().set_err(1,
                             u"Post transfer check: Invalid length of the destination file "
                             u"\"%s\" (%s, %s bytes).",
                             step->dname, dec(step->entry->valid_size() ? step->entry->size() : 0),
                             dec(now->size()));
            step->checks |= FileStep::kDstAgain;
        }
    }
}

bool KT_GrellTrans::finish(KT_FileReqTransCp& req, FileStep& step) {
    step.drop();
    const KT_PathDefDir key(step.src_path, false);
    if (step.checks != 0) {
        // A file that keeps failing is skipped before the level runs out of tries, so the rest
        // of the level is not held up by it; any other stays in progress and the level's next
        // round copies it anew.
        const std::uint32_t n = req.max_err_cnt();
        const std::uint32_t limit = n == 0 ? kFileTries : std::max<std::uint32_t>(1, n - 1);
        if (req.log().inc_err(key, limit) != KT_LOG_SKIP_ERRORS) {
            req.set_executed(false);
            return true;
        }
        req.eh().set_err(1, u"The file %s is skipped after %u failed attempts.", step.entry->name(),
                         limit);
        return set_rec(req.log(), key, step.dst_path, KT_CP_SKIP_ERRORS, step.entry.get());
    }
    if (!set_rec(req.log(), key, step.dst_path, KT_CP_DONE, step.entry.get())) return false;
    done_.push_back(key);
    return true;
}

// ---- queue ----

KT_FileTransQueue::KT_FileTransQueue(std::uint32_t ngrells, std::uint32_t nretries)
    : opts_(ngrells, 0) {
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
    if (clock_) grell->set_clock(clock_);
    if (batch_hook_) grell->set_batch_hook(batch_hook_);
    return grell;
}
