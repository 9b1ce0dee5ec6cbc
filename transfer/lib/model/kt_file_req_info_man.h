// KT_FileReqInfoMan: the user interface's model of the requests of one queue. It keeps the latest
// KT_FileReqInfo of every request, fed by the request notifications the requests send, and tells
// its receivers (the client's request lists) which request changed and how. On top of mirroring
// it drives the highlight of requests that just started, completed or failed, the split between
// the active list and the history, and the limit on the number of finished requests kept in the
// history (a delete task for the oldest one once the queue's limit is passed).
//
// No lock: notifications, receivers, flash ticks and view changes all run on the thread that
// takes the queue informer's messages (the user-interface thread). Tasks reach the queue through
// its own locked task list.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/kt_export.h"
#include "core/kttl_list.h"
#include "model/kt_file_req_info.h"
#include "model/kt_req_info_recv.h"
#include "model/kt_req_types.h"

class KT_DsId;
class KT_Informer;
class KT_Msg;

// The request queue as its model sees it (the queue, KT_FileReqMan, implements it): the limit of
// the history and the tasks the model's history limit and highlight ask for.
class KT_API KT_FileReqInfoQueue {
public:
    virtual ~KT_FileReqInfoQueue() = default;
    // The most finished requests the history keeps (0: no limit).
    virtual std::uint32_t hist_max() = 0;
    // Queues a delete task for request `id` (`check`: only when it may go); false when it could
    // not be queued.
    virtual bool queue_delete(std::uint32_t id, bool check) = 0;
    // Queues a checked task that moves request `id` to the history.
    virtual bool queue_hist(std::uint32_t id) = 0;
    // The request whose log the user is viewing (0: none).
    virtual std::uint32_t shown_log() = 0;
};

class KT_API KT_FileReqInfoMan {
public:
    // Records by request id, in ascending id order.
    using Map = std::map<std::uint32_t, std::unique_ptr<KT_FileReqInfo>>;

    KT_FileReqInfoMan();
    // A copy has records of its own and no receivers.
    KT_FileReqInfoMan(const KT_FileReqInfoMan& other);
    KT_FileReqInfoMan& operator=(const KT_FileReqInfoMan&) = delete;
    virtual ~KT_FileReqInfoMan();

    // Applies a request notification (added, changed, removed); other messages and ids of 0
    // change nothing and answer true. False for an update or removal of an unknown id, a record
    // that cannot be stored, or a delete task that cannot be queued.
    bool process_ntf(KT_Msg* msg, KT_Informer* informer);

    // Appends a receiver and announces every visible record to all receivers again (kind 0, in
    // ascending id order).
    bool reg(KT_FileReqInfoNtfRecv* recv);
    bool unreg(KT_FileReqInfoNtfRecv* recv);
    // Switches between the active requests (false) and the history (true); with `force` the
    // view is announced again even when the mode stays.
    bool set_hist(bool hist, bool force);
    // One highlight tick: every running countdown goes down by one (to 0 with `all`). With a
    // queue, a request whose highlight ran out gets a checked delete task (unless it skipped
    // entries) and a checked history task, except the request whose log the user is viewing.
    void flash(bool all, KT_FileReqInfoQueue* queue);
    // Ends the highlight of one request.
    void add_stop(std::uint32_t id);

    const KT_FileReqInfo* at(std::uint32_t id) const;
    const Map& map() const { return map_; }
    // The record's status; 0 for an unknown id.
    KT_REQ_STAT status(std::uint32_t id) const;
    unsigned cnt(KT_REQ_STAT status) const;
    // Some record has not ended.
    bool some_unproc() const;
    // Some record is in the history.
    bool some_hist() const;
    // Some record that has not ended names the data source.
    bool in_use(const KT_DsId& ds) const;
    // Appends the id of every record with that label.
    bool find_labels(std::uint32_t label, KTTL::KT_ListVal<std::uint32_t>& out) const;

    KT_REQ_ADD add() const { return add_; }
    bool hist() const { return hist_; }
    // The queue that gets the history-limit and highlight tasks (null: none are sent).
    void set_man(KT_FileReqInfoQueue* queue) { queue_ = queue; }

protected:
    // Filters a record by the view and tells the receivers: a record of the other view is
    // reported once as removed (kind 2) and then hidden.
    void inform(std::uint32_t id, KT_REQ_NTF ntf, KT_FileReqInfo* info);

private:
    bool on_added(std::uint32_t id, const KT_FileReqInfo& info);
    bool on_changed(std::uint32_t id, const KT_FileReqInfo& info, KT_Informer* informer);
    bool on_removed(std::uint32_t id);
    // Queues a delete for the oldest history entry when the history exceeds the queue's limit.
    bool check_hist_limit();
    KT_FileReqInfo* find(std::uint32_t id) const;
    // The ids of all records in ascending order (a copy: receivers may change the map).
    std::vector<std::uint32_t> ids() const;

    KTTL::KT_ListPtr<KT_FileReqInfoNtfRecv> recvs_;
    Map map_;
    KT_FileReqInfoQueue* queue_ = nullptr;
    KT_REQ_ADD add_ = KT_REQ_ADD_NONE;
    bool hist_ = false;
};
