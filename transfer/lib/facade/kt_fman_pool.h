// KT_FileManPool: everything that runs: the transfer manager (the global queue of transfer
// requests, whose informer is the library's main informer), the registry of running file
// managers (one per opened data-source instance, in registration order) and the data-source tree.
// It creates file managers on demand from a data source's parameters, counts their users, deletes
// the unused ones, pushes changed settings into the running ones and routes the managers'
// notifications between the tree, the transfer manager and the managers.
//
// The registry is changed by the host's thread and, while requests are restored at start, by the
// loading thread: it is guarded by a lock of its own. A manager handed out by a look-up stays
// valid until the host's thread deletes it (delete_zombies, cleanup, destruction), never by
// another thread.
//
// While it lives the pool is the process-wide pool of the data-source tree (KT_DsPool, through an
// adapter of its own) and the look-up through which restored transfer requests find their file
// managers.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_export.h"
#include "core/kt_msg.h"
#include "core/kt_string.h"

class KT_DsTree;
class KT_DsTreeNode;
class KT_FileManCaps;
class KT_FileManCommon;
class KT_FileTransMan;
class KT_FileTree;
class KT_LoginData;
class KT_TransManLookup;
struct KT_DsManReqSettings;

class KT_API KT_FileManPool {
public:
    KT_FileManPool();
    KT_FileManPool(const KT_FileManPool&) = delete;
    KT_FileManPool& operator=(const KT_FileManPool&) = delete;
    // Shuts the transfer queue down, deletes every manager, stops the thread pool and removes
    // the log target that forwards to the main informer.
    virtual ~KT_FileManPool();

    // Shuts the transfer queue down and deletes every manager (no waiting for the host).
    virtual void cleanup();

    // ---- registry ----
    // The registered manager whose identity equals `id` in every field, or null.
    KT_FileManCommon* find_man(const KT_FileManId& id) const;
    // The data source's identity with the smallest instance number from 1 up that no registered
    // manager uses; an empty identity for type 0.
    KT_FileManId free_id(const KT_DsId& ds) const;
    // The registered manager, or a new one made from the data source's parameters (an id without
    // an instance takes the first free one). Null when the data source is not in the tree, has
    // no parameters of a known type or the manager cannot take them.
    KT_FileManCommon* get_man(const KT_FileManId& id, const KT_String& path_start,
                              const KT_String& path_start_peer);
    // Pushes a node's parameters (and login data, when given) into the running managers of the
    // instance nodes below it.
    bool upd_params(const KT_DsTreeNode* node, const KT_LoginData* ldata);
    // Deletes the managers that have neither users nor busy connections (a connection that is
    // merely kept open goes with its manager), newest first.
    bool delete_zombies();
    // The stop of the host's polled shut-down: true once the transfer manager's and every
    // registered manager's thread have ended. Waits for them at most `wait_ms` and returns as
    // soon as they have ended.
    bool stop(unsigned wait_ms = 50);
    // The notification router: the tree, then the transfer manager, then the manager kinds the
    // pool acts on (1 temporary data sources, 5 visibility check, 6 and 7 answers, 8 zombies).
    bool process_ntf(KT_Msg* msg);
    // The registered managers' identities in registration order.
    std::vector<KT_FileManId> man_ids() const;
    // The manager's protocol answers (null when the manager has none).
    static KT_FileManCaps* caps(KT_FileManCommon* man);
    // The manager's cached directory tree, whatever its protocol.
    static KT_FileTree* tree_of(KT_FileManCommon* man);
    // The manager's busy network operations (0 for the local computer's).
    static unsigned conns_of(KT_FileManCommon* man);

    // ---- what the tree asks of the pool ----
    bool man_visible(const KT_FileManId& id) const;
    bool man_nreqs(const KT_FileManId& id, std::uint32_t& n) const;
    // Whether any registered manager belongs to the data source, whatever its instance.
    bool contains_man(const KT_DsId& ds) const;
    // Every registered manager of that identity posts its creation notice again.
    bool notify_man(const KT_FileManId& id);
    // Queues the removal of the transfer requests that involve the data source.
    void drop_requests(const KT_DsId& ds);
    bool use_man(const KT_FileManId& id, bool use);
    bool man_req_settings(const KT_FileManId& id, KT_DsManReqSettings& out) const;

    KT_DsTree& ds_tree() { return *tree_; }
    KT_FileTransMan& trans_man() { return *trans_man_; }
    bool deltemp() const { return deltemp_; }

protected:
    // Shuts the transfer manager's queue down: waits for its thread and deletes its requests,
    // tasks and workers.
    void trans_shutdown();
    // Deletes every registered manager (newest first) and empties the registry.
    void delete_all();
    // Restored transfer requests find their file managers here.
    KT_TransManLookup& lookup();
    // The check-only local manager (never registered), made on first need.
    KT_FileManCommon* local_check_man();

    bool deltemp_ = false;

private:
    // Makes, initialises and registers a manager for `id`; null on failure.
    KT_FileManCommon* create_man(const KT_FileManId& id, const KT_String& path_start,
                                 const KT_String& path_start_peer);
    // Whether the manager's thread ended (asks for a stop first when none was asked).
    static bool man_stopped(KT_FileManCommon* man);

    class DsView;
    class Lookup;

    std::unique_ptr<KT_FileManCommon> local_check_;
    // Held by pointer so that the pool's header names the engine's and the tree's classes by
    // declaration only; both live as long as the pool.
    std::unique_ptr<KT_FileTransMan> trans_man_;
    mutable std::recursive_mutex l_reg_;
    std::vector<std::unique_ptr<KT_FileManCommon>> mans_;
    std::unique_ptr<KT_DsTree> tree_;
    std::unique_ptr<DsView> ds_view_;
    std::unique_ptr<Lookup> lookup_;
};
