// The transfer worker's checks of a batch after its transfers, against fresh listings: a source
// that changed during its transfer, a destination file missing or of the wrong length.
#include "engine/kt_grell_trans.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/kt_trans_log_cp.h"
#include "engine/kt_grell_trans_names.h"
#include "engine/kt_grell_trans_step.h"
#include "requests/kt_file_req_trans_cp.h"

namespace {

KT_String dec(std::int64_t value) {
    const std::string s = std::to_string(value);
    return KT_String(std::u16string(s.begin(), s.end()));
}

}  // namespace

void KT_GrellTrans::check_src(KT_FileReqTransCp& req, Level& level,
                              std::vector<std::unique_ptr<FileStep>>& batch, CheckScan& scan) {
    // A listing that fails (the server lost after the last byte) leaves the files to the
    // checks that need none: a file that arrived whole is not failed for want of it.
    bool listed = false;
    if (scan.wanted) {
        const bool before = req.executed();
        listed = scan.end(req, *req.man_src(), level.src) && req.executed();
        if (!listed && before) req.reset_executed();
    }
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
    if (!any || !scan.wanted) return;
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
