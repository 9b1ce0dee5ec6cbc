// What the transfer requests that work on one file manager share (set permissions and locks,
// crawl, watch): the journal frame KT_TransLogTransOne and the request frame KT_FileReqTransOne.
//
// Journal body after the common part (kt_trans_log_trans.h), little-endian: the manager identity
// (KT_FileManId), then, for kinds with a file set, the set (KT_TransFileSet); a kind adds its own
// fields before and after (write_kind of the kind). A top-level journal with a file set must name
// at least one entry, else it is not read back.
//
// The request is like the copy request (kt_file_req_trans_cp.h) with one manager instead of two:
// the journal is created when the request enters its queue, deleted when the queue's rules remove
// it, and kept when the request is deleted because its queue ends, so it resumes at the next
// start. A request rebuilt from its journal binds to the manager its journal names (bind_mans).
#pragma once

#include <cstdint>
#include <mutex>

#include "core/kt_ds_id.h"
#include "core/kt_export.h"
#include "core/kt_stat.h"
#include "core/kt_string.h"
#include "requests/kt_file_req.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_req_params.h"
#include "requests/kt_req_trans_ops.h"
#include "requests/kt_trans_file_set.h"
#include "requests/kt_trans_log_trans.h"

template <class P, std::uint8_t LogType, bool HasSet>
class KT_TransLogTransOne : public KT_TransLogTrans {
public:
    // The record is copied; an undetermined forced execution becomes "on".
    KT_TransLogTransOne(const KT_String& file_name, const KT_TransFileSet& set, const P& params)
        : KT_TransLogTrans(file_name), params_(params), set_(set) {
        if (params_.forced_exec() == KT_FEXEC_UNDEF) params_.set_forced_exec(KT_FEXEC_ON);
    }
    ~KT_TransLogTransOne() override { cleanup(); }

    std::uint8_t type() const override { return LogType; }

    P params() {
        std::lock_guard guard(lock());
        return params_;
    }
    void set_id(const KT_FileManId& id) {
        std::lock_guard guard(lock());
        id_ = id;
    }
    KT_FileManId id_man() {
        std::lock_guard guard(lock());
        return id_;
    }
    KT_TransFileSet set() {
        std::lock_guard guard(lock());
        return set_;
    }
    // Taken while the request neither runs nor is paused and the set differs.
    bool set_set(const KT_TransFileSet& set) {
        std::lock_guard guard(lock());
        const std::uint32_t s = status_locked();
        if (s == KT_REQ_STAT_RUNNING || s == KT_REQ_STAT_PAUSED || set == set_) return false;
        set_ = set;
        return true;
    }

protected:
    KT_FileReqTransParams* params_impl() override { return &params_; }
    bool write_kind(KT_Stream& out) override {
        KT_Stat st(id_.write_bin(out), KT_STAT_AT);
        if (st && HasSet) st = set_.write_bin(out);
        return st;
    }
    // Runs inside KT_TransLog::restore, which holds lock().
    bool read_kind(KT_TransLogIn& in) override {
        KT_Stat st(id_.read_bin(in), KT_STAT_AT);
        if (st && HasSet) st = set_.read_bin(in);
        if (st && HasSet) st = has_link() || link_id() != 0 || set_.list_files().list_count() > 0;
        return st;
    }

    P params_;
    KT_TransFileSet set_;
    KT_FileManId id_;
};

class KT_API KT_FileReqTransOne : public KT_FileReq, public KT_FileReqTransOps {
public:
    // The file manager the request works on (not owned); null until bound.
    KT_FileReqMan* man() const { return man_; }
    void set_man(KT_FileReqMan* man) { man_ = man; }

    bool trans() const override { return true; }
    // Every request stands on its own; the duplicate pass still prepares it (req_preadd).
    bool is_dupl(const KT_FileReq&) const override { return false; }
    // Creates the journal file; false (the queue ends the request with an error) when it
    // cannot be created.
    bool req_preadd() override;
    // Removed by the queue's rules: the journal file is deleted.
    bool req_prerm() override;
    KT_FileReqTransOps* trans_ops() override { return this; }

    // ---- KT_FileReqTransOps ----
    bool is_child() const override { return false; }
    bool is_hist() const override { return jlog_.req_hist(); }
    bool check_hist() override { return true; }
    bool set_hist(bool on) override { return jlog_.set_req_hist(on); }
    void journal_msg(const KT_String& text) override;
    bool get_log(KT_FileReq*, std::uint32_t, std::uint8_t, KT_PROC_CHECK,
                 KT_FileReqInfo*) override {
        return true;
    }
    bool log_cmd(std::uint32_t, KT_REQ_LOG_CTRL_CMD) override { return true; }
    bool req_skip_err() override { return false; }
    bool req_browse() override { return false; }
    // Takes the record over: a record of the request's kind replaces the parameters, and the set
    // is taken by kinds with a set (both while the request neither runs nor is paused).
    bool set_params(KT_FileReqTransParams* params, const KT_TransFileSet& src,
                    const KT_TransFileSet& dst) override;
    KT_FileReqTransParams* clone_params() const override { return jlog_.clone_params().release(); }
    KT_FileReq* clone(const KTTL::KT_ListVal<KT_String>&) override { return nullptr; }
    bool ds_involved(const KT_DsId& ds) const override;
    bool man_involved(const KT_FileManId& man) const override;
    KT_FileReqQueue* man_src() const override { return man_; }
    KT_FileReqQueue* man_dst() const override { return nullptr; }
    KT_TransLogTrans* journal() override { return &jlog_; }
    KT_FileReq* req_root() override { return this; }
    // The file manager named by the journal must run.
    bool bind_mans(KT_TransManLookup& lookup) override;

protected:
    KT_FileReqTransOne(KT_TransLogTrans& log, KT_FileReqMan* man);
    ~KT_FileReqTransOne() override;

    // The identity of the manager as the journal keeps it.
    virtual KT_FileManId id_man() const = 0;
    // A new set from set_params; false when it was not taken.
    virtual bool take_set(const KT_TransFileSet&) { return true; }

    KT_TransLogTrans& jlog_;

private:
    KT_FileReqMan* man_;
};
