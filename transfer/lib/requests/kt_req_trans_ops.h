// KT_FileReqTransOps: what the tasks and the copy steps ask of a journalled transfer request. A
// transfer request implements it and answers it from KT_FileReq::trans_ops; every other request
// answers null there, and the tasks that act on transfer requests only leave it alone.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"
#include "model/kt_req_types.h"
#include "requests/kt_req_queue.h"

class KT_FileReq;
class KT_FileReqInfo;
class KT_FileReqTransParams;
class KT_TransFileSet;
class KT_TransLogTrans;
class KT_TransManLookup;

class KT_API KT_FileReqTransOps {
public:
    virtual ~KT_FileReqTransOps() = default;

    // Family and history.
    virtual bool is_child() const = 0;
    virtual bool is_hist() const = 0;
    // Moves the request to the history when the history rules say so (hist_due).
    virtual bool check_hist() = 0;
    // Records the history mark. A request that is not hidden tells its managers that their
    // history changed (manager notification 5): each manager's visibility is checked again
    // then, so that a request that enters the history no longer keeps its managers shown.
    virtual bool set_hist(bool on) = 0;
    // Whether `req` (the request of these operations) goes to the history now: a top request
    // out of the history, ended, whose parameters allow the history and whose queue's history
    // rule selects its final status.
    bool hist_due(KT_FileReq& req);
    // Completes the information record of `req` (the request of these operations) after its
    // journal's part: a later scheduled start replaces the start time; the flags say whether
    // some entries were skipped and whether the ended request is in the history.
    void complete_info(const KT_FileReq& req, KT_FileReqInfo& info) const;
    // Notes, when `req` ended ready and its journal reports skipped entries, that some were
    // skipped; a restart forgets it (`forget_skipped`).
    void note_skipped(KT_FileReq& req);
    void forget_skipped() { some_skipped_ = false; }
    // A top request was cancelled for good (not stopped to go on in a later run): its journal
    // records the end when its worker did not (it was queued or waited for its start), so the
    // next start reads a cancelled request, which the removal rules may take, and does not
    // offer it for resumption.
    void note_cancelled();

    // Journal.
    virtual void journal_msg(const KT_String& text) = 0;
    // Reports the request's log for a query (with its information record, or none).
    virtual bool get_log(KT_FileReq* req, std::uint32_t query, std::uint8_t flags,
                         KT_PROC_CHECK check, KT_FileReqInfo* info) = 0;
    virtual bool log_cmd(std::uint32_t id, KT_REQ_LOG_CTRL_CMD cmd) = 0;

    // User actions.
    virtual bool req_skip_err() = 0;
    virtual bool req_browse() = 0;
    // Takes the parameter record over.
    virtual bool set_params(KT_FileReqTransParams* params, const KT_TransFileSet& src,
                            const KT_TransFileSet& dst) = 0;
    // A copy of the parameter record (the caller owns it), null when there is none.
    virtual KT_FileReqTransParams* clone_params() const = 0;
    // A new request for the given paths, null when none is made; the caller owns it.
    virtual KT_FileReq* clone(const KTTL::KT_ListVal<KT_String>& paths) = 0;

    // Managers.
    virtual bool ds_involved(const KT_DsId& ds) const = 0;
    virtual bool man_involved(const KT_FileManId& man) const = 0;
    // The queues acting as source and destination in the current phase.
    virtual KT_FileReqQueue* man_src() const = 0;
    virtual KT_FileReqQueue* man_dst() const = 0;
    // Whether the server of either side was refused (its key, certificate or login) or could not
    // be reached after the retries of its data source: a failure is not tried again then, every
    // later connection would fail too.
    bool server_refused() const {
        KT_FileReqQueue* src = man_src();
        KT_FileReqQueue* dst = man_dst();
        return (src && (src->refused() || src->unreachable())) ||
               (dst && (dst->refused() || dst->unreachable()));
    }

    // ---- journal and family, for the transfer manager ----
    // The request's journal; null for a request that keeps none.
    virtual KT_TransLogTrans* journal() { return nullptr; }
    // The id of the transfer request that made this one (a child), 0 for a top request. Asked
    // after the parent was deleted (to remove its children): kept as an id, not read through it.
    virtual std::uint32_t parent_id() const { return 0; }
    // The top request of the request's family (itself when it has no parent); null when unknown.
    virtual KT_FileReq* req_root() { return nullptr; }
    // Where the request records a warning (a part of it that stays not done): the journal of its
    // top request, which the user reads and whose result names it (a subfolder's journal reaches
    // neither); its own journal when it has no top request with one; null without a journal.
    KT_TransLogTrans* warn_journal();
    // Takes a child rebuilt from its journal as one of its own (`running`: it runs already);
    // false when the child is not one of this request's.
    virtual bool reg_child(KT_FileReq* /*child*/, bool /*running*/) { return false; }
    // Whether the request's journal may own journal files of that type (its sub-journals).
    virtual bool can_contain(std::uint8_t /*log_type*/) const { return false; }
    // Binds a request rebuilt from its journal to the file managers its journal names; false
    // when one of them does not run.
    virtual bool bind_mans(KT_TransManLookup& /*lookup*/) { return false; }

private:
    std::atomic<bool> some_skipped_{false};
};
