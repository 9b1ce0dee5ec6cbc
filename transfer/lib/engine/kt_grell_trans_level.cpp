// The transfer worker's walk of a folder level: the level listed, tried again in rounds while it
// fails, its named entries locked, and its subfolders run as child requests, depth-first.
#include "engine/kt_grell_trans.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "core/kt_log.h"
#include "core/kt_time.h"
#include "engine/kt_file_man_sync.h"
#include "engine/kt_grell_trans_kind.h"
#include "engine/kt_grell_trans_names.h"
#include "engine/kt_grell_trans_records.h"
#include "engine/kt_grell_trans_step.h"
#include "engine/kt_grell_walk.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_retry_rule.h"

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

// A digest of a folder's listing that does not depend on the order of its entries: each entry's
// name, kind, size and time text. 0 (nothing to compare) for a listing without a file: folders
// made in one go with the same subfolders ("2024/01/01", "logs/logs/logs") list alike.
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
    return !file ? 0 : (sum ^ count) | 1;
}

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

}  // namespace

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
    if (!mirror && kt_trans_cp::rec_of(log, key).status >= KT_CP_DONE) return true;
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
        if (!kt_trans_cp::user_skips(req, level.src, entry, skip)) return false;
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
    const bool moves = kt_trans_cp::moves_data(req);
    const bool writes = moves && !kt_trans_cp::is_compare(req);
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
        return left_as_loop(req, level, above);
    // Only the folders of the copy are compared: the folder a top request picks the named
    // entries from is none (the folder named on the line is copied, whatever its parent lists).
    if (!level.top || !level.src_names) req.set_listing_digest(digest);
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

bool KT_GrellTrans::left_as_loop(KT_FileReqTransCp& req, const Level& level, unsigned above) {
    constexpr const char16_t* kLoop =
        u"The folder %s lists the same entries as the folder %u level(s) above it: a loop; it is "
        u"not descended into.";
    const KT_String name = kt_trans_cp::warn_name(req, level.src, false);
    // Named in the program log as well, under the number the user knows the copy by (its top
    // request's): the log's count of entries not done alone does not say which.
    auto* root = static_cast<KT_FileReqTransCp*>(req.req_root());
    KT_LogMan::singleton().log_format(KT_LOG_INFO, u"Request (ID = %u): %s",
                                      root ? root->log().label() : 0u,
                                      KT_String::format_impl(kLoop, name, above));
    return req.warn_journal()->add_warn(kLoop, name, above);
}

KT_String KT_GrellTrans::unfound(KT_FileReqTransCp& req, const Level& level) {
    KT_String missing;
    for (unsigned i = 0; i < level.src_names->list_count(); ++i) {
        const KT_String& n = level.src_names->at(i);
        bool found = false;
        for (const auto& node : level.src_list.nodes()) {
            const KT_FileData& e = node->data();
            found = e.valid_name() && kt_trans_cp::selects(n, e.name(), level.src_case);
            if (found) break;
        }
        // A file this request moved away in an earlier run is done, not missing.
        for (const bool dir : {false, true}) {
            if (found) break;
            const KT_PathDefDir key(kt_trans_cp::child_path(level.src, n), dir);
            found = !key.def().empty() && kt_trans_cp::rec_of(req.log(), key).status >= KT_CP_DONE;
        }
        if (!found) missing = missing.empty() ? n : missing + u", " + n;
    }
    return missing;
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
            !kt_trans_cp::named(*level.src_names, entry.name(), level.src_case) ||
            !KT_TransWalk::entry_path(level.src, entry, path))
            continue;
        paths.push_back(path);
    }
    const KT_FileReqTransParamsCp p = log.params();
    KT_TransWalk walk(req, *req.man_src(), log, p.filter(), ntmpfiles_);
    return walk.lock_auto(bit, paths, static_cast<std::uint32_t>(p.lock_type()), p.lock_tmout());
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
                                      kt_trans_cp::warn_name(req, key.def(), false), refused))
        return false;
    return kt_trans_cp::set_rec(req.log(), key, dst, KT_CP_SKIP_ERRORS);
}

// A subfolder whose request the server refused for good: skipped with everything below it, with
// the server's answer (the subfolder's last error).
bool skip_refused_dir(KT_FileReqTransCp& req, const KT_PathDefDir& key, const KT_PathDef& dst) {
    auto* child = dynamic_cast<KT_FileReqTransCp*>(req.log().req_cp(key));
    KT_String why = child ? child->log().last_err() : KT_String();
    if (why.empty()) why = KT_String(u"refused by the server");
    if (!req.warn_journal()->add_warn(u"The folder %s is skipped: %s",
                                      kt_trans_cp::warn_name(req, key.def(), false), why))
        return false;
    return kt_trans_cp::set_rec(req.log(), key, dst, KT_CP_SKIP_ERRORS);
}

// What became of a subfolder's destination: made or there (go on into it), not now (refused for
// good and skipped, or to be tried in the level's next round), or the level failed.
enum class DirMade { kGoOn, kNotNow, kFailed };

DirMade make_child_dir(KT_FileReqTransCp& req, const KT_PathDefDir& key, const KT_PathDef& dst,
                       bool& made) {
    const bool was = req.executed();
    KT_String refused;
    if (!KT_FileManSync::make_dir(req, *req.man_dst(), dst, false, &made, &refused))
        return DirMade::kFailed;
    if (!refused.empty())
        return skip_unmade_dir(req, key, dst, refused, was) ? DirMade::kNotNow : DirMade::kFailed;
    return req.executed() ? DirMade::kGoOn : DirMade::kNotNow;
}

// A subfolder's request that failed: its reason (a lost connection, say) becomes this request's,
// so that a tree that fails in a subfolder says why, as a copy of one file does.
void take_reason(KT_FileReqTransCp& req, const KT_PathDefDir& key) {
    auto* child = dynamic_cast<KT_FileReqTransCp*>(req.log().req_cp(key));
    if (!child) return;
    const KT_String why = child->log().last_err();
    if (!why.empty() && req.log().last_err() != why) req.eh().set_err(1, why);
}

// What a subfolder's request that ended leaves to its level; false when a record could not be
// written.
bool child_ended(KT_FileReqTransCp& req, const KT_PathDefDir& key, const KT_PathDef& dst,
                 KT_FileReqObs& obs, bool mirror) {
    // A child that ended with a skip reason (its tries ran out, say) counts as done: the folder
    // is recorded as skipped and the level goes on.
    const KT_REQ_SKIP skip = obs.skipped();
    if (obs.status() == KT_REQ_STAT_READY || skip != KT_REQ_SKIP_NONE)
        return mirror || kt_trans_cp::set_rec(req.log(), key, dst, cp_state_of(skip));
    // Refused for good (its listing, say): another round would only be refused again. The
    // folder is skipped with the server's answer, as a refused file is, and the level goes on.
    if (obs.final() && !req.stopped() && req.write_fault().empty())
        return skip_refused_dir(req, key, dst);
    if (!req.stopped()) {
        req.set_executed(false);
        take_reason(req, key);
    }
    return true;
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
        const KT_String dname = dst_name(level.dst_names, level.src_names, name, level.src_case,
                                         &req, kt_trans_cp::is_compare(req));
        const KT_PathDef src = kt_trans_cp::child_path(level.src, name);
        const KT_PathDef dst = kt_trans_cp::child_path(level.dst, dname);
        if (src.empty() || dst.empty()) {
            ok = false;
            break;
        }
        const KT_PathDefDir key(src, true);
        // Every mirror round walks the folder again; otherwise a folder done stays done.
        if (!mirror && kt_trans_cp::rec_of(log, key).status >= KT_CP_DONE) continue;
        bool made = false;
        if (kt_trans_cp::moves_data(req) && !level.in_dst(dname, 1)) {
            const DirMade step = make_child_dir(req, key, dst, made);
            if (step == DirMade::kFailed) {
                ok = false;
                break;
            }
            if (step == DirMade::kNotNow) continue;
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
        if (!child_ended(req, s.key, s.dst, *s.obs, mirror)) ok = false;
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
    if (!kt_trans_cp::set_rec(log, key, rec_dst, KT_CP_RUNNING, nullptr,
                              child->log().file_name())) {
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
