/*
 * Carries an entry's copy record between the request's journal and plain values: rec_of reads it
 * out, while set_rec fills a probe for the journal's current phase and hands that over.
 */
#include "engine/kt_grell_trans_records.h"

#include "requests/kt_trans_log_trans_cp.h"

namespace kt_trans_cp {

Rec rec_of(KT_TransLogTransCp& log, const KT_PathDefDir& src) {
    Rec r;
    r.status = log.status(src, &r.sub, &r.size, &r.tm_text, &r.tag, nullptr);
    return r;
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
        // A length that is not valid is recorded as -1, the value Rec also starts with. The worker
        // resumes only entries with a valid length, so such a file is fetched anew.
        probe.size_src = entry->valid_size() ? entry->size() : -1;
        probe.tm_text = entry->tm_text();
        probe.tag = entry->tag();
    }
    if (!sub.empty()) probe.sub = KT_TransLogName(sub);
}

bool set_rec(KT_TransLogTransCp& log, const KT_PathDefDir& src, const KT_PathDef& dst,
             std::uint8_t status, const KT_FileData* entry, const KT_String& sub,
             const Outcome& outcome) {
    KT_TransLogFileGrpFopCp probe(log.phase());
    fill_probe(probe, src, dst, status, entry, sub, outcome);
    return log.set_status(probe, nullptr);
}

}  // namespace kt_trans_cp
