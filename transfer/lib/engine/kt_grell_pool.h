// KT_FileManGrell: a request queue with its pool of connection workers. It keeps as many
// persistent workers as the queue options ask for (`ngrells`), creates a temporary worker for a
// request that wants one of its own, removes idle surplus workers after every pass of the queue
// thread, and hands each startable request to a worker, preferring one that has already served a
// request on its connection.
//
// Worker ids start at 1 and are not reused while the counter has not wrapped. Creations and
// removals of persistent workers are announced as worker notifications (kinds 0 and 2); a pass
// that created workers ends with one kind-3 notification (connect them).
//
// Lock order: the pool lock, then a worker's own lock. The pool lock is never held while a worker
// is created, stopped or deleted, nor while a notification is sent.
#pragma once

#include <cstdint>
#include <vector>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kttl_list.h"
#include "engine/kt_grell.h"
#include "model/kt_grell_info.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_req_pool.h"

// The worker notification that asks a manager to connect its workers.
inline constexpr auto KT_GRELL_CONNECT = static_cast<KT_GRELL_NTF>(3);

class KT_API KT_FileManGrell : public KT_FileReqMan, public KT_FileReqPool {
public:
    // How long the pool waits for a worker that is finishing its request before it looks again.
    static constexpr unsigned kFinishWaitMs = 200;

    KT_FileManGrell();
    // Subclasses call close() in their destructors.
    ~KT_FileManGrell() override;

    // Creates and registers one worker; null when the manager made none or it could not be kept.
    KT_Grell* add_grell(bool persistent);
    // The persistent count.
    std::uint32_t ngrells();
    // Appends the ids of all workers.
    bool grell_ids(std::vector<std::uint32_t>& ids);
    // The id of the worker at that index (0 past the end) and whether its thread runs.
    std::uint32_t grell_at(unsigned index, bool* running);
    // Twice the persistent count.
    std::uint32_t active_limit();
    // Deletes every worker.
    bool clear_grells();
    // Ends the manager: stops the workers and waits until none runs a request any more, then ends
    // the queue (which deletes the requests) and deletes the workers. Destructors of the classes
    // that own the workers' helpers call it first; it may be called more than once.
    void close();

    // Hands every message to the worker information first (false when it failed), then turns
    // the messages that concern the pool into work: log-control commands into pause, resume and
    // skip tasks, an elapsed keep-alive interval of a worker's connection into a keep-alive
    // request for that worker while the informer's target is visible (a hidden window keeps no
    // connection alive). Runs on the thread that takes the informer's messages.
    bool process_ntf(KT_Msg* msg) override;
    // What the user interface shows of the workers; every message passes it first.
    KT_GrellInfoMan& grell_info() { return grell_info_; }

    // ---- KT_FileReqPool ----
    KT_PoolAnswer assign(KT_FileReq* req) override;

protected:
    bool process_queue() override;
    // Builds the protocol's worker with the manager's informer.
    virtual KT_Grell* create_grell() = 0;
    // Pushes the manager's current settings into a worker before it takes a request.
    virtual bool req_prestart(KT_Grell* /*grell*/) { return true; }

    // Chooses a worker for the request; `exists` tells whether the worker it names exists.
    KT_Grell* find_grell(KT_FileReq* req, bool restarting, bool& exists);
    bool hand_over(KT_FileReq* req, KT_Grell* grell);

private:
    bool id_used(std::uint32_t id) const;
    // Takes out one idle surplus worker and ends it; false when there was none.
    bool remove_surplus(std::uint32_t wanted);
    KT_Grell* select(KT_FileReq* req, std::uint32_t id, bool& warm_seen);

    KT_Lock l_pool_;
    std::vector<KT_Grell*> grells_;
    std::uint32_t npersistent_ = 0;
    // Under l_pool_: the pool is closing, and the queue thread deletes no surplus worker that
    // close() is stopping and waiting for.
    bool closing_ = false;
    std::uint32_t next_id_ = 0;
    KT_GrellInfoMan grell_info_;
};
