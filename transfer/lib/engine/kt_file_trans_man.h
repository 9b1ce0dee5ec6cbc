// KT_FileTransMan: the queue of the journalled transfer requests with its pool of transfer
// workers, one per running request. On top of the worker pool it keeps the transfer options
// under a lock of its own, applies the rules that remove finished requests or keep them as
// history, removes the children of a removed request, feeds the request-information model of the
// user interface, and rebuilds the queue at start from the journal files of the previous run.
//
// Start-up runs in two steps on the caller's thread before the queue thread starts:
//   load_req  reads the header of every file in the journal folder and lets the factory of its
//             journal type (KT_TransReqKinds) rebuild the request; a journal that cannot be read
//             is deleted, one whose file manager is gone is remembered;
//   init_req  rebuilds the families (each child journal goes to the request whose journal it
//             names as its parent, found through an index of the rebuilt requests by journal
//             name), deletes children without a parent, lets the requests claim the remembered
//             files (sub-journals through an index of the names their records hold, then by
//             asking the requests that may own the type), deletes the files nobody claims (a
//             request's journal whose data source is gone with the files of the journal folder
//             it names), after a load that read every journal the files of temp/ and part/
//             that no journal can use any more, and queues the start-up removal rules.
// Only files directly in the journal folder are ever deleted, whatever a journal names.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"
#include "engine/kt_grell_pool.h"
#include "model/kt_file_req_info_man.h"
#include "model/kt_layout.h"
#include "model/kt_trans_opts.h"
#include "requests/kt_trans_req_kinds.h"

class KT_Informer;
class KT_TransLogTrans;

// A transfer worker takes the transfer options before each request it is handed.
class KT_API KT_TransOptsTaker {
public:
    virtual ~KT_TransOptsTaker() = default;
    virtual void take_trans_opts(const KT_FileTransManOpts& opts) = 0;
};

class KT_API KT_FileTransMan : public KT_FileManGrell {
public:
    // A journal file found at start that no request was rebuilt from.
    struct KT_LogNameType {
        KT_String name;
        std::uint8_t type = 0;
        bool operator==(const KT_LogNameType& o) const { return name == o.name; }
        bool operator<(const KT_LogNameType& o) const { return name < o.name; }
    };
    // Builds a transfer worker bound to the manager's informer; a worker that is a
    // KT_TransOptsTaker gets a copy of the options before each request.
    using GrellFactory = std::function<KT_Grell*(KT_Informer& informer)>;

    KT_FileTransMan();
    ~KT_FileTransMan() override;

    // Adds a transfer request (new, or rebuilt from its journal); its initial status follows the
    // status its journal recorded. The queue owns the request in every case.
    bool add_req(KT_FileReq* req);
    using KT_FileReqMan::with_added;

    // ---- start-up ----
    // First step: rebuilds requests from the journal files. `cancel` is read while it works;
    // progress goes to `informer` (may be null).
    bool load_req(KT_TransManLookup& lookup, const std::atomic<bool>& cancel,
                  KT_Informer* informer);
    // Second step: families, remembered files, the start-up removal rules.
    bool init_req(const std::atomic<bool>& cancel, KT_Informer* informer);

    // ---- options ----
    // Refreshes the case rule from the options; refused while the queue thread runs.
    bool reload_opts();
    // Takes new options (queues the removal rule again when it changed).
    void set_opts(const KT_FileTransManOpts& opts);
    KT_FileTransManOpts trans_opts() const;
    KT_PaneInfo pane_info() const;
    bool hist_trunc() const override;
    std::uint32_t nfretries() const;
    // The per-file retry count of the options (NFRETRIES).
    std::uint32_t entry_retries() const override { return nfretries(); }
    std::uint16_t resume() const;
    std::uint16_t resume_kinds() const override { return resume(); }
    // Whether the history rule selects the request's final status.
    bool auto_hist(KT_FileReq* req) const override;

    KT_FileReqInfoMan& info_man() { return info_man_; }
    // Runs `f` with each request that the loading added and that has not entered the queue yet
    // (start-up, before the queue thread runs), under the added lock.
    template <class F>
    void visit_added(F&& f) {
        with_added([&f](KTTL::KT_ListPtr<KT_FileReq>& added) {
            for (unsigned i = 0; i < added.entries(); ++i) f(*added.at(i));
        });
    }
    // Where restored requests come from (the process-wide registry by default).
    void set_kinds(const KT_TransReqKinds* kinds) { kinds_ = kinds; }
    // How transfer workers are made; without a factory the pool makes none.
    void set_grell_factory(GrellFactory factory) { grell_factory_ = std::move(factory); }

    // ---- KT_FileReqMan ----
    KT_FileReqManOpts opts() const override;
    bool auto_rm(KT_FileReq* req, KT_REQ_STAT* status, bool at_start) override;
    bool trans_man() const override { return true; }
    std::uint32_t hist_max() override;
    bool process_ntf(KT_Msg* msg) override;

protected:
    bool process_queue() override;
    bool start_reqs(KT_REQ_STAT status) override;
    void dupl_added(KT_FileReq* existing, KT_FileReq* added) override;
    void dupl_answers(KT_FileReq* doer, KT_FileReq* gone) override;
    void req_removed(std::uint32_t id) override;
    KT_Grell* create_grell() override;
    bool req_prestart(KT_Grell* grell) override;

private:
    // Rebuilds one request from a journal of that type; `claimed` tells whether the file now
    // belongs to a request. False only when the request could not be made.
    bool rebuild(const KT_String& file_name, std::uint8_t type, KT_TransManLookup& lookup,
                 bool& claimed);
    void rebuild_families(const std::atomic<bool>& cancel, KT_Informer* informer);
    // The orphans (depth, request) of rebuild_families leave the added list and `reqs`, their
    // journals deleted; the deepest go first, so no child outlives its parent.
    void drop_orphans(std::vector<KT_FileReq*>& reqs,
                      std::vector<std::pair<std::size_t, KT_FileReq*>>& orphans);
    void claim_names(KT_Informer* informer);
    // Deletes the journal files no request claimed. One that reads as a request's journal (its
    // data source is gone) takes the files of the journal folder it names along (sub-journals,
    // bare data areas, child journals; a sub-journal's data area when it has the hidden form),
    // except those in `kept`; the user is told which requests that had not ended, or had
    // failed, went.
    void drop_unclaimed(const std::vector<KT_LogNameType>& files,
                        const std::unordered_set<std::u16string>& kept);
    // After a start that read every journal of the folder: deletes the files of the temporary
    // sub-folders that no journal can use any more. In temp/, a file that reads as a sub-journal
    // and that no kept request names (`kept`, then each request's tmp_used), with the data area
    // it names (del_sub), and a data area of the hidden form that no remaining sub-journal
    // names; in part/, a bare data area that no kept request names. Nothing else is touched.
    void sweep_orphans(const std::unordered_set<std::u16string>& kept,
                       const std::vector<KT_FileReq*>& reqs);
    void delete_added();
    // Stops the children of the requests removed since the last call and marks them delete
    // forced; the next pass removes them, and their own children follow the same way.
    void cascade();
    static void progress(KT_Informer* informer, std::uint32_t percent, std::uint32_t& last);

    mutable KT_Lock l_opts_;
    KTTL::KT_ListVal<KT_LogNameType> log_names_;
    // Whether the last load_req read every journal of the folder (not cancelled, none that
    // could not be read): only then is a file that no journal names known to be of no use.
    bool read_all_ = false;
    KT_FileTransManOpts opts_;
    KT_FileReqInfoMan info_man_;
    const KT_TransReqKinds* kinds_ = &KT_TransReqKinds::singleton();
    GrellFactory grell_factory_;
    // Ids of requests removed in this pass whose children are still to be removed (queue thread
    // only).
    std::unordered_set<std::uint32_t> removed_;
};
