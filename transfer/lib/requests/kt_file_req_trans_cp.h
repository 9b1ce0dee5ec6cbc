// KT_FileReqTransCp: the copy request (type 15). It copies entries from a folder of a source file
// manager to a folder of a destination file manager, plainly (mode 0), with deletion of the
// destination entries that the source lacks (1, synchronise), or again and again on a schedule
// (2 mirror, 3 mirror with deletion). A transfer worker (engine/kt_grell_trans.h) executes it.
//
// The request keeps its copy journal (KT_TransLogTransCp: status, messages, answers, the copy
// parameters and one copy record per handled entry, with the length, time text and tag that a
// mirror round compares against). The journal file is created when the request enters its queue
// and deleted with the request.
//
// Lock order: the request's status lock, then the journal's lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"
#include "requests/kt_file_req.h"
#include "requests/kt_req_params.h"
#include "requests/kt_trans_file_set.h"
#include "requests/kt_trans_log_trans_cp.h"

class KT_FileReqMan;

namespace kt_detail {
// Holds the journal so that it exists before the request base that reports to it.
struct KT_TransCpLogHolder {
    KT_TransCpLogHolder(const KT_TransFileSet& src, const KT_TransFileSet& dst,
                        const KT_FileReqTransParamsCp& params)
        : log_(KT_String(), src, dst, params) {}
    KT_TransLogTransCp log_;
};
}  // namespace kt_detail

class KT_API KT_FileReqTransCp : private kt_detail::KT_TransCpLogHolder, public KT_FileReq {
public:
    // The operating modes of the copy parameters.
    enum Mode : std::uint8_t { kCopy = 0, kSync = 1, kMirror = 2, kMirrorSync = 3 };

    // A new top request: source and destination folder with their name lists (an empty source
    // list copies the whole folder), the parameters (copied). The managers are not owned and
    // must outlive the request.
    KT_FileReqTransCp(KT_FileReqMan* src, KT_FileReqMan* dst, const KT_TransFileSet& src_set,
                      const KT_TransFileSet& dst_set, const KT_FileReqTransParamsCp& params);
    // Deletes the journal file.
    ~KT_FileReqTransCp() override;

    KT_FileReqMan* man_src() const { return src_; }
    KT_FileReqMan* man_dst() const { return dst_; }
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
    // Every copy request stands on its own; the duplicate pass still prepares it (req_preadd).
    bool is_dupl(const KT_FileReq&) const override { return false; }
    // Creates the journal file; false (the queue ends the request with an error) when it
    // cannot be created.
    bool req_preadd() override;

protected:
    void stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) override;

private:
    KT_FileReqMan* src_;
    KT_FileReqMan* dst_;
    KT_TransFileSet src_set_;
    KT_TransFileSet dst_set_;
    KT_Event change_{false, false};
    std::atomic<unsigned> rounds_{0};
};
