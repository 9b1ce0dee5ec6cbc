#include "engine/kt_file_man_sync.h"

#include "core/kt_msg.h"
#include "core/kt_stat.h"
#include "engine/kt_file_man_of.h"
#include "requests/kt_file_req_ops.h"

namespace {

// Adds the child with the request as parent and the observer; the queue owns it either way. A
// child the queue runs on the caller's thread (a folder made, listed or a link resolved on the
// local file system) runs here as the queue's worker would run it: the queue's thread and a
// worker would take two hand-overs and back for a few system calls. A blocked queue refuses it
// as it would refuse it added, and a stopped one cancels it as it would cancel it queued.
bool add_child(KT_FileReqMan& man, KT_FileReq& parent, KT_FileReq* child, KT_FileReqObs& obs) {
    if (child && man.runs_here(child->type())) {
        std::unique_ptr<KT_FileReq> own(child);
        if (man.blocked() && !child->force_exec()) return false;
        if (man.stopped()) child->stop(KT_STOP_2);
        man.run_here(std::move(own), parent, obs);
        return true;
    }
    std::uint32_t id = 0;
    KT_Stat st(man.add(child, &parent, &obs, KT_REQ_STAT_QUEUED, &id), KT_STAT_AT);
    return st;
}

// The path cut to its first `level` names.
KT_PathDef cut(const KT_PathDef& path, unsigned level) {
    KT_PathDef out(path);
    while (out.entries() > level) out.remove_last();
    return out;
}

}  // namespace

bool KT_FileManSync::req_scan(KT_FileListStore& store, KT_FileReqMan& man, KT_FileReq& req,
                              const KT_PathDef& dir, KT_FileReqObs& obs) {
    store.clear();
    return add_child(man, req, new KT_FileReqScan(req.eh(), dir, &store, false, true), obs);
}

bool KT_FileManSync::exists(KT_FileReqMan& man, KT_FileReq& req, const KT_PathDef& dir,
                            const KT_String& name, bool& found) {
    KT_FileReqObs obs;
    KT_FileListStore store(man.case_sens());
    const bool added = req_scan(store, man, req, dir, obs);
    if (added) obs.wait();
    if (added && obs.status() == KT_REQ_STAT_READY) {
        found = false;
        for (const auto& node : store.nodes())
            if (node->data().name().compare(name, man.case_sens()) == 0) found = true;
    } else {
        req.set_executed(false);
    }
    return added;
}

bool KT_FileManSync::exists_parent(const KT_PathDef& path, KT_FileReqMan& man, KT_FileReq& req,
                                   bool& found) {
    found = true;
    if (path.entries() <= 1) return true;
    KT_PathDef parent(path);
    parent.remove_last();
    return exists(man, req, parent, path.last(), found);
}

bool KT_FileManSync::path_exists(const KT_PathDef& path, KT_FileReq& req, KT_FileReqMan& man,
                                 bool& found) {
    if (!exists_parent(path, man, req, found)) return false;
    if (!found || path.entries() <= path.first_ind() || req.executed() || req.stopped())
        return true;
    // A parent the server refused to list for good stays refused: its ancestors are not looked
    // at (which would also forget the refusal), and the request fails with it.
    if (req.final_fail()) return true;
    KT_PathDef up(path);
    bool ancestor = true;
    for (;;) {
        up.remove_last();
        if (up.entries() <= path.first_ind()) return true;
        req.reset_executed();
        if (!exists_parent(up, man, req, ancestor)) return false;
        if (req.executed()) break;
        if (req.stopped() || !req.can_retry()) return true;
    }
    if (ancestor) {
        req.set_executed(false);
    } else {
        found = false;
    }
    return true;
}

bool KT_FileManSync::mkdir_wait(KT_FileReq& req, KT_FileReqMan& man, const KT_PathDef& path,
                                KT_String* refused) {
    KT_FileReqObs obs;
    const bool added = add_child(man, req, new KT_FileReqMkdir(req.eh(), path), obs);
    if (added) obs.wait();
    req.set_executed(added && obs.status() == KT_REQ_STAT_READY);
    if (refused && added && obs.final()) {
        *refused = obs.why();
        if (refused->empty()) *refused = KT_String(u"refused by the server");
    }
    return added;
}

bool KT_FileManSync::make_dir(KT_FileReq& req, KT_FileReqMan& man, const KT_PathDef& path,
                              bool parents, bool* made, KT_String* refused) {
    if (made) *made = false;
    if (refused) refused->clear();
    auto* caps = dynamic_cast<KT_FileManCaps*>(&man);
    switch (caps ? caps->mkdir_mode(path) : 0) {
        case 0: {
            // Every server and the local file system refuse to make a folder that is there.
            const bool ok =
                parents ? mkdir_parents(req, man, path) : mkdir_wait(req, man, path, refused);
            if (made) *made = ok && req.executed() && !req.stopped();
            return ok;
        }
        case 1:
            if (!path.empty() && !path.last().empty())
                man.informer().send(
                    new KT_MsgTreeExp(path, KT_FD_EXP_ADDED, KT_FileData(path.last(), true)));
            return true;
        default:
            req.eh().set_err(2, u"Directory creation is not supported by this data source.");
            req.set_executed(false);
            return false;
    }
}

bool KT_FileManSync::mkdir_parents(KT_FileReq& req, KT_FileReqMan& man, const KT_PathDef& path) {
    bool ok = mkdir_wait(req, man, path);
    if (!ok || req.executed() || req.stopped() || !req.can_retry()) return ok;
    for (unsigned level = path.has_prefix() ? 2 : 1;; ++level) {
        if ((req.executed() && !req.stopped()) || req.stopped() || level > path.entries()) break;
        const KT_PathDef part = cut(path, level);
        req.reset_executed();
        bool found = true;
        ok = exists_parent(part, man, req, found);
        if (ok && !found && req.executed() && !req.stopped()) ok = mkdir_wait(req, man, part);
        if (!ok) break;
        if (level < path.entries()) req.set_executed(false);
    }
    return ok;
}

bool KT_FileManSync::scan_wait(KT_FileReq& req, KT_FileListStore& store, KT_FileReqMan& man,
                               const KT_PathDef& dir) {
    KT_FileReqObs obs;
    return scan_end(req, store, man, dir, obs, scan_begin(req, store, man, dir, obs));
}

bool KT_FileManSync::scan_begin(KT_FileReq& req, KT_FileListStore& store, KT_FileReqMan& man,
                                const KT_PathDef& dir, KT_FileReqObs& obs) {
    return req_scan(store, man, req, dir, obs);
}

bool KT_FileManSync::scan_end(KT_FileReq& req, KT_FileListStore& store, KT_FileReqMan& man,
                              const KT_PathDef& dir, KT_FileReqObs& obs, bool added) {
    if (added) obs.wait();
    req.set_executed(added && obs.status() == KT_REQ_STAT_READY);
    if (!added) return false;
    ObsList list;
    for (const auto& node : store.nodes()) {
        if (!req.executed() || req.stopped()) break;
        if (!node->data().is_lnk()) continue;
        KT_PathDef lnk(dir);
        if (!lnk.append(node->data().name())) break;
        list.push_back(std::make_unique<KT_FileReqObs>());
        auto* child = new KT_FileReqResLnk(req.eh(), lnk, node->data().lnk(), nullptr);
        if (!add_child(man, req, child, *list.back())) {
            list.pop_back();
            break;
        }
    }
    return wait_obs(list, req);
}

bool KT_FileManSync::wait_obs(ObsList& list, KT_FileReq& req) {
    for (auto& obs : list) {
        obs->wait();
        req.set_executed(obs->status() == KT_REQ_STAT_READY);
    }
    list.clear();
    return true;
}
