// KT_FileReqTransCp: the copy request (type 15). It copies entries from a folder of a source file
// manager to a folder of a destination file manager, plainly (mode 0), with deletion of the
// destination entries that the source lacks (1, synchronise), or again and again on a schedule
// (2 mirror, 3 mirror with deletion). A transfer worker (engine/kt_grell_trans.h) executes it.
//
// The request keeps its journal: the common transfer journal (status, messages, answers, one
// file-operation record per handled entry) with the copy parameters as its parameter record. The
// journal file is created when the request enters its queue and deleted with the request. Beside
// the file-operation records the journal keeps, in memory, what a mirror round compares against:
// the length, time text and tag of every entry at the time it was copied, and the state of the
// entry (new, in progress, done).
//
// Lock order: the request's status lock, then the journal's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"
#include "requests/kt_file_req.h"
#include "requests/kt_req_params.h"
#include "requests/kt_trans_file_set.h"
#include "requests/kt_trans_log_trans.h"

class KT_FileReqMan;

// The journal of a copy request.
class KT_API KT_TransLogCopy : public KT_TransLogTrans {
public:
    // The state of one entry of the copy.
    enum State : std::uint8_t { kNew = 0, kInProgress = 1, kDone = 2, kSkipped = 3 };
    // What an entry looked like when it was copied.
    struct Rec {
        State state = kNew;
        std::int64_t size = -1;  // -1 unknown
        KT_String tm_text;
        KT_String tag;
    };

    explicit KT_TransLogCopy(const KT_String& file_name) : KT_TransLogTrans(file_name) {}
    ~KT_TransLogCopy() override;

    std::uint8_t type() const override { return KT_LOG_TRANS_CP; }

    // A copy of the parameter record, taken under the journal's lock.
    KT_FileReqTransParamsCp params_cp();
    // Replaces the record in memory (before the journal file exists).
    void init_params(const KT_FileReqTransParamsCp& params);

    // The entry's record; a state of kNew when none.
    Rec rec(const KT_PathDefDir& path);
    // Records the entry: in memory, and as a file-operation record (done or pending).
    [[nodiscard]] bool set_rec(const KT_PathDefDir& path, const Rec& rec);

    // The files recorded as done, in path order.
    std::vector<KT_PathDefDir> done_files();

    // The time of the last completed mirror round, seconds since 1970; -1 when none.
    std::int64_t tm_last_cp();
    void set_tm_last_cp(std::int64_t seconds);

protected:
    KT_FileReqTransParams* params_impl() override { return &params_; }

private:
    KT_FileReqTransParamsCp params_;
    std::mutex l_recs_;
    std::map<KT_PathDefDir, Rec> recs_;
    std::int64_t tm_last_cp_ = -1;
};

namespace kt_detail {
// Holds the journal so that it exists before the request base that reports to it.
struct KT_TransCpLogHolder {
    explicit KT_TransCpLogHolder(const KT_String& name) : log_(name) {}
    KT_TransLogCopy log_;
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
    KT_TransLogCopy& log() { return log_; }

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
