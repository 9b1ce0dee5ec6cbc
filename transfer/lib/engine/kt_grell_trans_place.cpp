// The transfer worker's end of a batch's files: what they wrote made durable, a write that failed
// for good kept for a restart, and each file recorded done, skipped or left for the next round.
#include "engine/kt_grell_trans.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_trans_log_cp.h"
#include "core/kt_utf8.h"
#include "engine/kt_data_area.h"
#include "engine/kt_grell_trans_kind.h"
#include "engine/kt_grell_trans_names.h"
#include "engine/kt_grell_trans_records.h"
#include "engine/kt_grell_trans_step.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_tmp_file_man.h"

namespace {

// The done records of a batch's plain copies go to the journal this many at a time
// (KT_GrellTrans::finish_plain): the probes, and the stretch of the journal read back and written
// with them, stay a few tens of KiB that the next stretch reuses, where a whole batch's (a folder
// of 2,000 files: 0.8 MiB of journal, as much of probes) were fresh memory touched once.
constexpr std::size_t kDoneRecordsAtOnce = 128;

}  // namespace

void KT_GrellTrans::make_durable(KT_FileReqTransCp& req, const Level& level,
                                 const std::vector<FileStep*>& written) {
    // The files written into the local file system are made durable together, once for the
    // batch, before any of them is recorded as done: a crash before that point leaves them in
    // progress, and the next run checks or fetches them again.
    if (!kt_trans_cp::is_local(req.man_dst())) return;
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
        kt_trans_cp::fill_probe(probe, KT_PathDefDir(step->src_path, false), step->dst_path,
                                KT_CP_DONE, step->entry.get(), KT_String(), kt_trans_cp::Outcome());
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
    const KT_String name = kt_trans_cp::warn_name(req, step.src_path, false);
    const KT_String why =
        step.why.empty() ? KT_String() : KT_String::format_impl(u": %s", step.why);
    // A file the server refused for good is skipped at once with its answer: another attempt
    // would only be refused again (and a server that counts failures would shut the address
    // out). The rest of the level goes on.
    if (step.final) {
        if (!req.warn_journal()->add_warn(u"The file %s is skipped%s", name, why)) return false;
        return kt_trans_cp::set_rec(req.log(), key, step.dst_path, KT_CP_SKIP_ERRORS,
                                    step.entry.get());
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
    return kt_trans_cp::set_rec(req.log(), key, step.dst_path, KT_CP_SKIP_ERRORS, step.entry.get());
}

bool KT_GrellTrans::finish(KT_FileReqTransCp& req, FileStep& step) {
    KT_TransLogTransCp& log = req.log();
    const std::uint32_t op = log.fileop();
    kt_trans_cp::Outcome out;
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
        if (!kt_trans_cp::user_skips(req, step.src_path, *step.entry, skip)) return false;
        if (skip)
            return kt_trans_cp::set_rec(log, key, step.dst_path, KT_CP_SKIP_USER, step.entry.get());
        return failed(req, step);
    }
    // The record first, then the sub-journal: a run ended in between finds the file done, never
    // a placed file without its record.
    if (!kt_trans_cp::set_rec(log, key, step.dst_path, status, step.entry.get(), KT_String(), out))
        return false;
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

bool KT_GrellTrans::finish_batch(KT_FileReqTransCp& req, const std::vector<FileStep*>& started) {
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
