/*
 * Mirrors the requests of a queue as records by id and passes their changes on to the registered
 * receivers. A notification enters through process_ntf, changes the map, and leaves through
 * inform, which filters by the view shown, active or history. The flags of a record carry state
 * between calls: HIDDEN remembers that the receivers were told it left the view, DEL_QUEUED that
 * its deletion was already asked for. Periodic calls of flash run the countdowns that update
 * started and, given a queue, ask it to delete or archive requests whose highlight ended.
 * Deletions are only queued here; a record goes when the removal notification arrives.
 */
#include "model/kt_file_req_info_man.h"

#include <algorithm>
#include <memory>

#include "core/kt_ds_id.h"
#include "core/kt_log.h"
#include "model/kt_msg_ext.h"

namespace {

// Compared as a pair: an entry counts towards the history limit when HIST is set and DEL_QUEUED is
// not.
constexpr std::uint8_t kHistMarks = KT_REQ_INFO_HIST | KT_REQ_INFO_DEL_QUEUED;
// Marks set by this class alone. HIST is missing here because it comes with the request's own
// snapshots.
constexpr std::uint8_t kManMarks = KT_REQ_INFO_HIDDEN | KT_REQ_INFO_DEL_QUEUED;

}  // namespace

KT_FileReqInfoMan::KT_FileReqInfoMan() {
    recvs_.set_grow_step(256);
}

KT_FileReqInfoMan::KT_FileReqInfoMan(const KT_FileReqInfoMan& other)
    : queue_(other.queue_), add_(other.add_), hist_(other.hist_) {
    recvs_.set_grow_step(256);
    // Each record is cloned because the map owns its records; the queue pointer is merely shared,
    // and both managers then send their tasks to the same queue.
    for (const auto& [id, info] : other.map_)
        map_.emplace(id, std::make_unique<KT_FileReqInfo>(*info));
}

KT_FileReqInfoMan::~KT_FileReqInfoMan() {
    map_.clear();
    recvs_.clear();
}

KT_FileReqInfo* KT_FileReqInfoMan::find(std::uint32_t id) const {
    const auto it = map_.find(id);
    return it == map_.end() ? nullptr : it->second.get();
}

const KT_FileReqInfo* KT_FileReqInfoMan::at(std::uint32_t id) const {
    return find(id);
}

std::vector<std::uint32_t> KT_FileReqInfoMan::ids() const {
    std::vector<std::uint32_t> out;
    out.reserve(map_.size());
    for (const auto& entry : map_) out.push_back(entry.first);
    return out;
}

// ---- receivers and the view ----

void KT_FileReqInfoMan::inform(std::uint32_t id, KT_REQ_NTF ntf, KT_FileReqInfo* info) {
    // With hist_ false, a record that gets the HIST flag is reported once as ENDED and marked
    // HIDDEN; later calls for it return silently. After a switch to the history the same record
    // matches the view, loses the mark and is announced again. A null record skips the filter.
    if (info) {
        const bool in_hist = (info->flags() & KT_REQ_INFO_HIST) != 0;
        if (in_hist == hist_) {
            info->set_flags(0, KT_REQ_INFO_HIDDEN);
        } else {
            if (info->flags() & KT_REQ_INFO_HIDDEN) return;
            info->set_flags(KT_REQ_INFO_HIDDEN, 0);
            ntf = KT_REQ_NTF_ENDED;
        }
    }
    for (unsigned i = 0; i < recvs_.entries(); ++i)
        if (KT_FileReqInfoNtfRecv* recv = recvs_.at(i)) recv->req_ntf(id, ntf);
}

bool KT_FileReqInfoMan::reg(KT_FileReqInfoNtfRecv* recv) {
    if (!recvs_.append(recv)) return false;
    // Earlier receivers get these announcements too, so a receiver has to accept ADDED for an id
    // it already shows.
    for (const std::uint32_t id : ids()) inform(id, KT_REQ_NTF_ADDED, find(id));
    return true;
}

bool KT_FileReqInfoMan::unreg(KT_FileReqInfoNtfRecv* recv) {
    return recvs_.remove(recv);
}

bool KT_FileReqInfoMan::set_hist(bool hist, bool force) {
    if (!force && hist == hist_) return true;
    hist_ = hist;
    // One pass serves both sides: records of the view being left go out as ENDED, those of the new
    // view as ADDED. The refresh follows once per receiver, after all records are settled.
    for (const std::uint32_t id : ids()) inform(id, KT_REQ_NTF_ADDED, find(id));
    for (unsigned i = 0; i < recvs_.entries(); ++i)
        if (KT_FileReqInfoNtfRecv* recv = recvs_.at(i)) recv->refresh();
    return true;
}

// ---- notifications ----

bool KT_FileReqInfoMan::process_ntf(KT_Msg* msg, KT_Informer* informer) {
    auto* ntf = dynamic_cast<KT_MsgReqNtf*>(msg);
    if (!ntf || ntf->id() == 0) return true;
    switch (ntf->ntf()) {
        case KT_REQ_NTF_ADDED:
            return on_added(ntf->id(), ntf->info());
        case KT_REQ_NTF_CHANGED:
            return on_changed(ntf->id(), ntf->info(), informer);
        case KT_REQ_NTF_ENDED:
            return on_removed(ntf->id());
        default:
            return true;
    }
}

bool KT_FileReqInfoMan::on_added(std::uint32_t id, const KT_FileReqInfo& info) {
    auto copy = std::make_unique<KT_FileReqInfo>(info);
    KT_FileReqInfo* record = copy.get();
    // A second ADDED for a known id is refused and the existing record stays untouched. The record
    // is stored before the receivers hear of it, so they can already look it up.
    if (!map_.emplace(id, std::move(copy)).second) return false;
    inform(id, KT_REQ_NTF_ADDED, record);
    return true;
}

bool KT_FileReqInfoMan::on_changed(std::uint32_t id, const KT_FileReqInfo& info,
                                   KT_Informer* informer) {
    KT_FileReqInfo* record = find(id);
    if (!record) return false;
    // Taken before the merge, which overwrites both; they serve to detect a status change for the
    // log and a move into or out of the history.
    const KT_REQ_STAT old_status = record->status();
    const std::uint8_t old_hist = record->flags() & KT_REQ_INFO_HIST;
    // The manager's own marks (hidden, delete queued) survive the merge.
    KT_FileReqInfo newer = info;
    // The marks in the incoming snapshot are dropped and those of the record put in their place.
    // If DEL_QUEUED were lost here, the history limit would count the entry again and could queue
    // a second deletion for it.
    newer.set_flags(record->flags() & kManMarks, kManMarks);
    KT_REQ_ADD add = KT_REQ_ADD_NONE;
    bool restarted = false;
    if (record->update(informer, id, newer, &add, &restarted)) {
        // A countdown can also restart with NONE, and that must not wipe the highlight that
        // another request has set for the whole list.
        if (restarted && add != KT_REQ_ADD_NONE) add_ = add;
        inform(id, KT_REQ_NTF_CHANGED, record);
        if (record->label() != 0 && record->status() != old_status) {
            const char16_t* status = record->status_str() ? record->status_str() : u"";
            const char16_t* op = record->operation() ? record->operation() : u"";
            KT_LogMan::singleton().log_format(KT_LOG_INFO, u"Request (ID = %u, %s): %s \"%s\"",
                                              record->label(), status, op, record->descr());
            // A request that ended Ready but left entries not done says how many.
            const std::uint32_t not_done =
                record->status() == KT_REQ_STAT_READY ? record->not_done() : 0;
            if (not_done > 0)
                KT_LogMan::singleton().log_format(KT_LOG_INFO, u"Request (ID = %u): %u not done",
                                                  record->label(), not_done);
        }
    }
    // The limit is checked only when the HIST flag changed, which saves a walk over all records on
    // ordinary progress updates.
    if ((record->flags() & KT_REQ_INFO_HIST) == old_hist) return true;
    return check_hist_limit();
}

bool KT_FileReqInfoMan::check_hist_limit() {
    if (!queue_) return true;
    const std::uint32_t limit = queue_->hist_max();
    if (limit == 0) return true;
    unsigned count = 0;
    std::uint32_t oldest_id = 0;
    KT_FileReqInfo* oldest = nullptr;
    for (const auto& [id, info] : map_) {
        // Entries already waiting for deletion are left out. With a limit of 100 and 101 entries
        // one deletion is queued, and a further check then counts 100 and asks for nothing.
        if ((info->flags() & kHistMarks) != KT_REQ_INFO_HIST) continue;
        ++count;
        // The earliest start; on equal times the first in id order.
        if (!oldest || info->tm_started() < oldest->tm_started()) {
            oldest = info.get();
            oldest_id = id;
        }
    }
    if (count <= limit || oldest_id == 0) return true;
    // At most one entry is marked and queued per call, so a limit lowered by several is approached
    // one deletion at a time, as further entries move.
    oldest->set_flags(KT_REQ_INFO_DEL_QUEUED, 0);
    return queue_->queue_delete(oldest_id, false);
}

bool KT_FileReqInfoMan::on_removed(std::uint32_t id) {
    KT_FileReqInfo* record = find(id);
    if (!record) return false;
    if (record->label() != 0 && KT_LogMan::singleton().log(KT_LOG_INFO)) {
        const char16_t* status = record->status_str() ? record->status_str() : u"";
        KT_LogMan::singleton().log_format(KT_LOG_INFO, u"Request removed (ID = %u, %s)",
                                          record->label(), status);
    }
    map_.erase(id);
    // The record no longer exists, hence the null. That bypasses the view filter, so receivers can
    // get ENDED for a request they were already told had left the view.
    inform(id, KT_REQ_NTF_ENDED, nullptr);
    return true;
}

// ---- highlight ----

void KT_FileReqInfoMan::flash(bool all, KT_FileReqInfoQueue* queue) {
    bool active = false;
    const std::uint32_t shown_log = queue ? queue->shown_log() : 0;
    // Goes over a copy of the ids and looks each one up again, because a receiver called from
    // inform may change the map.
    for (const std::uint32_t id : ids()) {
        KT_FileReqInfo* info = find(id);
        if (!info || info->add_cnt() == 0) continue;
        if (!all) active = true;
        info->updt_add_cnt(all);
        const bool ended = info->add_cnt() == 0;
        // With an initial count of 5 the countdown starts at 10: nine ticks report TICK and the
        // tenth reports ADD_END.
        inform(id, ended ? KT_REQ_NTF_ADD_END : KT_REQ_NTF_TICK, info);
        if (!queue || !ended || id == shown_log) continue;
        // A request that skipped entries is spared the deletion and only moves to the history, so
        // it stays available there.
        if (!(info->flags() & KT_REQ_INFO_SKIPPED))
            (void)queue->queue_delete(id, true);
        (void)queue->queue_hist(id);
    }
    // The tick that ends the last countdown still counts as active, so the common highlight is
    // cleared one tick later. With all set it is cleared at once.
    if (!active) add_ = KT_REQ_ADD_NONE;
}

void KT_FileReqInfoMan::add_stop(std::uint32_t id) {
    KT_FileReqInfo* info = find(id);
    if (!info) return;
    info->updt_add_cnt(true);
    // Sent even when the countdown was already 0. Unlike flash, this queues neither a deletion nor
    // a move to the history.
    inform(id, KT_REQ_NTF_ADD_END, info);
}

// ---- queries ----

KT_REQ_STAT KT_FileReqInfoMan::status(std::uint32_t id) const {
    const KT_FileReqInfo* info = find(id);
    // An unknown id looks the same as a queued request; at() tells them apart.
    return info ? info->status() : KT_REQ_STAT_QUEUED;
}

unsigned KT_FileReqInfoMan::cnt(KT_REQ_STAT status) const {
    unsigned n = 0;
    // Counts over the whole map, so records hidden from the current view are included.
    for (const auto& entry : map_)
        if (entry.second->status() == status) ++n;
    return n;
}

bool KT_FileReqInfoMan::some_unproc() const {
    for (const auto& entry : map_)
        if (!kt_req_processed(entry.second->status())) return true;
    return false;
}

bool KT_FileReqInfoMan::some_hist() const {
    for (const auto& entry : map_)
        if (entry.second->flags() & KT_REQ_INFO_HIST) return true;
    return false;
}

bool KT_FileReqInfoMan::in_use(const KT_DsId& ds) const {
    for (const auto& entry : map_)
        if (entry.second->in_use(ds)) return true;
    return false;
}

bool KT_FileReqInfoMan::find_labels(std::uint32_t label,
                                    KTTL::KT_ListVal<std::uint32_t>& out) const {
    for (const auto& [id, info] : map_) {
        if (info->label() != label) continue;
        // Ids are added to whatever the list already holds, and those added before a failure stay
        // in it. Label 0 finds the records that were given no label.
        if (!out.append(id)) return false;
    }
    return true;
}
