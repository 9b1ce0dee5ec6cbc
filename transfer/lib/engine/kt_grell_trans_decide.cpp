// The transfer worker's decisions on the entries of a folder level: which are copied, skipped or
// descended into, compared or found, and which extra entries of the destination are deleted.
#include "engine/kt_grell_trans.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/kt_file_names.h"
#include "core/kt_stat.h"
#include "engine/kt_file_man_sync.h"
#include "engine/kt_grell_trans_kind.h"
#include "engine/kt_grell_trans_names.h"
#include "engine/kt_grell_trans_records.h"
#include "engine/kt_grell_trans_step.h"
#include "engine/kt_grell_walk.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records.h"

namespace {

unsigned count_entries(const KT_FileListStore& store) {
    unsigned n = 0;
    for (const auto& node : store.nodes())
        if (node->data().valid_name()) ++n;
    return n;
}

// A comparison's entry found only in the source, or of another kind in the destination: its
// outcome is recorded (once), nothing is read. False when the record could not be written.
bool record_unpaired(KT_FileReqTransCp& req, const KT_TransLevel& level, const KT_FileData& entry,
                     const KT_FileData* dent, const KT_String& dname) {
    kt_trans_cp::Outcome out;
    out.cmp = dent ? KT_CP_CMP_DIFFER : KT_CP_CMP_NO_DST;
    const KT_PathDefDir key(kt_trans_cp::child_path(level.src, entry.name()), entry.is_dir());
    if (kt_trans_cp::rec_of(req.log(), key).status >= KT_CP_DONE) return true;
    return kt_trans_cp::set_rec(req.log(), key, kt_trans_cp::child_path(level.dst, dname),
                                KT_CP_DONE, &entry, KT_String(), out);
}

// An entry of the destination of the other kind in the way of a source entry (`dst_dir`: the
// destination's is a folder): a mirror goes on without the entry; any other copy fails that entry
// for good with the reason (another round would find the same entry in the way) and goes on with
// the others. False when the warning or the record could not be written.
bool kind_clash(KT_FileReqTransCp& req, const KT_TransLevel& level, const KT_FileData& entry,
                const KT_String& dname, bool mirror, bool dst_dir) {
    const char16_t* text =
        dst_dir ? u"The directory %s already exists." : u"The file %s already exists.";
    const KT_PathDef dst = kt_trans_cp::child_path(level.dst, dname);
    if (mirror) return req.warn_journal()->add_warn(text, kt_trans_cp::warn_name(req, dst, true));
    const KT_PathDef src = kt_trans_cp::child_path(level.src, entry.name());
    if (src.empty() || dst.empty()) return false;
    const KT_String why = KT_String::format_impl(text, dname);
    if (!req.warn_journal()->add_warn(entry.is_dir() ? u"The folder %s is skipped: %s"
                                                     : u"The file %s is skipped: %s",
                                      kt_trans_cp::warn_name(req, src, false), why))
        return false;
    return kt_trans_cp::set_rec(req.log(), KT_PathDefDir(src, entry.is_dir()), dst,
                                KT_CP_SKIP_ERRORS, entry.is_dir() ? nullptr : &entry);
}

}  // namespace

bool KT_GrellTrans::decide(KT_FileReqTransCp& req, Level& level,
                           std::vector<std::unique_ptr<FileStep>>& files,
                           std::vector<KT_String>& dirs) {
    const KT_FileReqTransParamsCp p = req.log().params();
    for (const auto& node : level.src_list.nodes()) {
        const KT_FileData& entry = node->data();
        if (!entry.valid_name() || req.stopped()) continue;
        if (!decide_entry(req, level, p, entry, files, dirs)) return false;
    }
    if (kt_trans_cp::is_compare(req) && !dst_only(req, level)) return false;
    std::sort(dirs.begin(), dirs.end(),
              [](const KT_String& a, const KT_String& b) { return a.compare(b, false) < 0; });
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a->entry->name().compare(b->entry->name(), false) < 0;
    });
    return true;
}

bool KT_GrellTrans::decide_entry(KT_FileReqTransCp& req, Level& level,
                                 const KT_FileReqTransParamsCp& p, const KT_FileData& entry,
                                 std::vector<std::unique_ptr<FileStep>>& files,
                                 std::vector<KT_String>& dirs) {
    const std::uint32_t op = req.log().fileop();
    const bool compare = op == KT_FILEOP_COMPARE;
    if (level.src_names && !kt_trans_cp::named(*level.src_names, entry.name(), level.src_case))
        return true;
    // An edit works on the named files alone.
    if (op == KT_FILEOP_EDIT && entry.is_dir()) return true;
    bool descend_ok = true;
    const bool match = p.filter().matches(entry, level.src_case, false, &descend_ok);
    if (!match && !(entry.is_dir() && descend_ok && p.filter().recursive())) return true;
    const KT_String dname =
        dst_name(level.dst_names, level.src_names, entry.name(), level.src_case, &req, compare);
    // A name that is not a plain entry of its folder would lead outside the target folder.
    if (!kt_plain_name(entry.name()) || !kt_plain_name(dname))
        return req.warn_journal()->add_warn(
            u"The name \"%s\" leaves the target folder; the entry is skipped.",
            kt_plain_name(entry.name()) ? dname : entry.name());
    const KT_FileData* dent = level.in_dst(dname, -1);
    if (dent && kt_trans_cp::is_link(*dent))
        return req.warn_journal()->add_warn(
            u"The destination \"%s\" is a symbolic link; the entry is skipped.",
            kt_trans_cp::warn_name(req, kt_trans_cp::child_path(level.dst, dname), true));
    if (compare && (!dent || dent->is_dir() != entry.is_dir()))
        return !match || record_unpaired(req, level, entry, dent, dname);
    if (in_journal_folder(req, level, entry.name())) {
        const KT_PathDefDir key(kt_trans_cp::child_path(level.src, entry.name()), entry.is_dir());
        return kt_trans_cp::set_rec(req.log(), key, kt_trans_cp::child_path(level.dst, dname),
                                    KT_CP_SKIP_TEMP);
    }
    if (!entry.is_dir()) return decide_file(req, level, entry, dname, files);
    const bool mirror = p.op_mode() >= KT_FileReqTransCp::kMirror;
    if (dent && !dent->is_dir()) {
        // Failed for good in an earlier round or run: not again.
        const KT_PathDefDir key(kt_trans_cp::child_path(level.src, entry.name()), true);
        if (!mirror && kt_trans_cp::rec_of(req.log(), key).status > KT_CP_DONE) return true;
        return kind_clash(req, level, entry, dname, mirror, false);
    }
    dirs.push_back(entry.name());
    return true;
}

bool KT_GrellTrans::dst_only(KT_FileReqTransCp& req, const Level& level) {
    const KT_FileReqTransParamsCp p = req.log().params();
    for (const auto& node : level.dst_list.nodes()) {
        const KT_FileData& dent = node->data();
        if (!dent.valid_name() || KT_TransWalk::is_dot(dent.name()) || req.stopped()) continue;
        if (!kt_plain_name(dent.name())) continue;
        // Named files compare only with their named counterparts.
        if (level.dst_names && !kt_trans_cp::listed(*level.dst_names, dent.name(), level.dst_case))
            continue;
        if (!level.dst_names && level.src_names &&
            !kt_trans_cp::named(*level.src_names, dent.name(), level.dst_case))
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
        const KT_PathDefDir key(kt_trans_cp::child_path(level.src, dent.name()), dent.is_dir());
        if (key.def().empty() || kt_trans_cp::rec_of(req.log(), key).status >= KT_CP_DONE) continue;
        kt_trans_cp::Outcome out;
        out.cmp = KT_CP_CMP_NO_SRC;
        if (!kt_trans_cp::set_rec(req.log(), key, kt_trans_cp::child_path(level.dst, dent.name()),
                                  KT_CP_DONE, nullptr, KT_String(), out))
            return false;
    }
    return true;
}

bool KT_GrellTrans::in_journal_folder(KT_FileReqTransCp& req, const Level& level,
                                      const KT_String& name) {
    // Only a local source can hold the program's own journal folder. A write-back sends the
    // request's own fetched files back, which lie in its temporary folder.
    if (!kt_trans_cp::is_local(req.man_src()) ||
        req.log().phase() == KT_TransLogTransCp::kWriteBack)
        return false;
    // The data area of a file being copied into this folder is the program's too.
    if (KT_TransLogCp::is_data_leaf(name)) return true;
    const KT_PathDef path = kt_trans_cp::child_path(level.src, name);
    return !path.empty() && KT_TmpFileMan::singleton().path_log().is_parent(path, true, nullptr);
}

bool KT_GrellTrans::decide_file(KT_FileReqTransCp& req, Level& level, const KT_FileData& entry,
                                const KT_String& dname,
                                std::vector<std::unique_ptr<FileStep>>& files) {
    KT_TransLogTransCp& log = req.log();
    const KT_FileReqTransParamsCp p = log.params();
    const bool mirror = p.op_mode() >= KT_FileReqTransCp::kMirror;
    const KT_PathDef src_path = kt_trans_cp::child_path(level.src, entry.name());
    const KT_PathDef dst_path = kt_trans_cp::child_path(level.dst, dname);
    if (src_path.empty() || dst_path.empty()) return false;
    const KT_PathDefDir key(src_path, false);
    const kt_trans_cp::Rec rec = kt_trans_cp::rec_of(log, key);
    const KT_FileData* dent = level.in_dst(dname, -1);
    if (rec.status > KT_CP_DONE) return true;
    const std::uint32_t op = log.fileop();
    if (op == KT_FILEOP_FIND && !kt_trans_cp::moves_data(req))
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
        if (dent->is_dir()) return kind_clash(req, level, entry, dname, mirror, true);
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
            if (!req.man_src()->opts().man_path().build_path(local, src_path, false, 0))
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
    kt_trans_cp::Outcome out;
    out.found = true;
    std::uint8_t status = KT_CP_DONE;
    if (p.filter().ff_set_cont()) {
        // Both sides are local: the file's contents are read where it is.
        KT_String local;
        if (!req.man_src()->opts().man_path().build_path(local, key.def(), false, 0)) return false;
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
    return kt_trans_cp::set_rec(log, key, dst_path, status, &entry, KT_String(), out);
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
    kt_trans_cp::Outcome out;
    out.cmp = equal ? KT_CP_CMP_MATCH : KT_CP_CMP_DIFFER;
    if (!kt_trans_cp::set_rec(log, key, dst_path, KT_CP_DONE, &entry, KT_String(), out))
        req.set_executed(false);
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
    const bool local = kt_trans_cp::is_local(req.man_dst());
    const KT_NameIndex sources(level.src_list, level.dst_case);
    for (const auto& node : level.dst_list.nodes()) {
        const KT_FileData& e = node->data();
        if (!e.valid_name() || req.stopped()) continue;
        if (sources.find(e.name(), -1)) continue;
        if (!kt_plain_name(e.name())) continue;
        // The data area of a file being copied here (by this request or another) is no extra.
        if (local && !e.is_dir() && KT_TransLogCp::is_data_leaf(e.name())) continue;
        const KT_PathDef path = kt_trans_cp::child_path(level.dst, e.name());
        if (path.empty()) return false;
        if (!allowed(req, KT_LOG_ASK_DELETE, path, e.name())) continue;
        if (!rm_entry(req, path, e.is_dir() && !kt_trans_cp::is_link(e))) return false;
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
            if (!rm_entry(req, kt_trans_cp::child_path(path, e.name()),
                          e.is_dir() && !kt_trans_cp::is_link(e)))
                return false;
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
