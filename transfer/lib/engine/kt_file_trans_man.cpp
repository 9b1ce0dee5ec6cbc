#include "engine/kt_file_trans_man.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_file_find.h"
#include "core/kt_log.h"
#include "core/kt_msg.h"
#include "core/kt_stat.h"
#include "core/kt_trans_log_cp.h"
#include "net/kt_file_man_base.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_file_req_trans_crawl.h"
#include "requests/kt_file_req_trans_mkdir.h"
#include "requests/kt_file_req_trans_perm.h"
#include "requests/kt_file_req_trans_ren.h"
#include "requests/kt_file_req_trans_rm.h"
#include "requests/kt_file_req_trans_watch.h"
#include "requests/kt_req_tasks.h"
#include "requests/kt_req_trans_ops.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_trans.h"
#include "requests/kt_trans_log_trans_cp.h"

namespace {

KT_TransLogTrans* journal_of(KT_FileReq* req) {
    KT_FileReqTransOps* ops = req ? req->trans_ops() : nullptr;
    return ops ? ops->journal() : nullptr;
}

// The rule bit of a final status: 1 ready, 2 error, 4 cancelled.
std::uint8_t status_bit(KT_REQ_STAT status) {
    switch (status) {
        case KT_REQ_STAT_READY:
            return 1;
        case KT_REQ_STAT_ERROR:
            return 2;
        case KT_REQ_STAT_CANCELLED:
            return 4;
        default:
            return 0;
    }
}

std::u16string key_of(const KT_String& name) {
    return std::u16string(name.view());
}

// What a request dropped at start did, for the user: its journal's label and, for a copy, the
// first names it copies and their folder ("ID = 3: a.log, b.log in host:21/logs").
KT_String dropped_text(KT_TransLogTrans& log) {
    KT_String text = KT_String::format_impl(u"ID = %u", static_cast<unsigned>(log.label()));
    auto* cp = dynamic_cast<KT_TransLogTransCp*>(&log);
    if (!cp) return text;
    const KT_TransFileSet set = cp->set_src();
    // The folder's names joined by "/", a run of separators as one (a prefix "host:21/" before
    // the root "/" would give two).
    std::u16string from;
    for (unsigned i = 0; i < set.path().entries(); ++i) {
        const KT_String& name = set.path().at(i);
        if (name.empty()) continue;
        if (!from.empty() && from.back() != u'/') from.push_back(u'/');
        for (const char16_t c : name.view())
            if (c != u'/' || from.empty() || from.back() != u'/') from.push_back(c);
    }
    const KTTL::KT_ListVal<KT_String>& names = set.list_files();
    const unsigned shown = std::min(names.list_count(), 3u);
    for (unsigned i = 0; i < shown; ++i) {
        text += i == 0 ? u": " : u", ";
        text += names.at(i);
    }
    if (names.list_count() > shown) text += u", ...";
    if (!from.empty()) {
        text += shown == 0 ? u": " : u" in ";
        text += KT_String(std::u16string_view(from));
    }
    return text;
}

// The start-up removal rules run over the active requests and over the history.
void queue_start_rules(KT_FileReqMan& man, bool at_start) {
    (void)man.add_task(KT_FileReqTaskDelete(KT_TASK_ACTIVE, true, at_start));
    if (at_start) (void)man.add_task(KT_FileReqTaskDelete(KT_TASK_HISTORY, true, true));
}

}  // namespace

KT_FileTransMan::KT_FileTransMan() {
    // The request kinds this layer knows rebuild from their journals at start.
    KT_FileReqTransCp::register_kind();
    KT_FileReqTransSetPerm::register_kind();
    KT_FileReqTransCrawl::register_kind();
    KT_FileReqTransWatch::register_kind();
    KT_FileReqTransRen::register_kind();
    KT_FileReqTransRm::register_kind();
    KT_FileReqTransMkdir::register_kind();
    log_names_.set_grow_step(1024);
    info_man_.set_man(this);
    // The log on display follows its journal's changes through this manager's informer.
    KT_TransLogTrans::set_log_informer(&informer());
}

KT_FileTransMan::~KT_FileTransMan() {
    if (KT_TransLogTrans::log_informer() == &informer()) KT_TransLogTrans::set_log_informer(nullptr);
    close();
    log_names_.clear();
}

// ---- adding ----

bool KT_FileTransMan::add_req(KT_FileReq* req) {
    KT_TransLogTrans* log = journal_of(req);
    if (!log) return add(req, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr);
    log->set_eh(&informer());
    KT_REQ_STAT status = KT_REQ_STAT_QUEUED;
    const std::uint32_t recorded = log->req_status();
    if (!log->own_params()) {
        // A child runs again only when its parent's worker descends into it.
        status = KT_REQ_STAT_CANCELLED;
    } else if (KT_TransLogTrans::end_status(recorded)) {
        status = static_cast<KT_REQ_STAT>(recorded);
    } else if (recorded == KT_REQ_STAT_QUEUED) {
        if (log->tm_start().valid()) status = KT_REQ_STAT_SUSPENDED;
    }
    // Any other recorded status (running, paused, ...) was interrupted: it is queued again.
    // A top request that has not ended is one a repeated command joins (the queue's duplicate
    // test) rather than starting its work anew.
    req->set_restored(log->own_params() && !KT_TransLogTrans::end_status(recorded));
    (void)log->set_label_id();
    return add(req, nullptr, nullptr, status, nullptr);
}

// ---- start-up, first step ----

void KT_FileTransMan::progress(KT_Informer* informer, std::uint32_t percent, std::uint32_t& last) {
    if (percent == last) return;
    last = percent;
    if (informer) informer->send(new KT_MsgProgNtf(percent));
}

bool KT_FileTransMan::load_req(KT_TransManLookup& lookup, const std::atomic<bool>& cancel,
                               KT_Informer* informer) {
    read_all_ = false;
    const KT_String folder = KT_TmpFileMan::singleton().str_path_log();
    if (folder.empty() || !KT_File::is_dir(folder)) return true;
    log_names_.clear();
    read_all_ = true;

    KT_FileFind find;
    KT_Stat st(find.begin(folder + KT_String(u"*.*")), KT_STAT_AT);
    if (!st) return false;
    struct Entry {
        KT_String name;
        std::int64_t size;
    };
    std::vector<Entry> entries;
    std::int64_t total = 0;
    while (!find.end()) {
        const KT_FileDataExt& e = find.get();
        // Only plain files directly in the folder: never a folder, never a link.
        if (!e.valid_name() || e.is_dir() || e.is_lnk()) continue;
        const std::int64_t size = e.valid_size() ? e.size() : -1;
        if (size > 0) total += size;
        entries.push_back({e.name(), size});
    }
    find.close();

    std::int64_t done = 0;
    std::uint32_t last = 0xFFFFFFFFu;
    for (const Entry& e : entries) {
        if (cancel.load()) break;
        const KT_String full = folder + e.name;
        KT_TransLog header(full);
        std::uint8_t type = KT_LOG_NONE;
        bool magic = false;
        if (header.restore(&type, &magic)) {
            header.close();
            bool claimed = false;
            st = rebuild(full, type, lookup, claimed);
            if (!st) break;
            if (!claimed && magic) st = log_names_.append(KT_LogNameType{full, type});
            if (!st) break;
        } else if (magic) {
            // A journal whose header is cut short: what it named is not known.
            read_all_ = false;
        }
        if (e.size >= 0 && total > 0) {
            done += e.size;
            progress(informer, static_cast<std::uint32_t>(done * 100 / total), last);
        }
    }
    if (total == 0) progress(informer, 100, last);
    if (!st || cancel.load()) read_all_ = false;
    if (cancel.load()) {
        delete_added();
        log_names_.clear();
    }
    return st;
}

bool KT_FileTransMan::rebuild(const KT_String& file_name, std::uint8_t type,
                              KT_TransManLookup& lookup, bool& claimed) {
    claimed = false;
    if (!KT_TransReqKinds::req_type(type) || !kinds_) return true;
    const KT_TransReqFactory factory = kinds_->find(type);
    if (!factory) return true;
    std::unique_ptr<KT_FileReq> req(factory(file_name));
    KT_TransLogTrans* log = journal_of(req.get());
    KT_Stat st(log != nullptr, KT_STAT_AT);
    if (!st) return false;
    if (!log->restore()) {
        // Unreadable: its file goes at once (only a file directly in the journal folder). What
        // it may have named cannot be told, so nothing else is touched.
        (void)log->del_log();
        const KT_String text = KT_String::format_impl(
            u"The journal %s could not be read and was deleted: its request is lost, and the "
            u"temporary files it may name were left in place.",
            file_name);
        // Told once: whoever shows the error to the user also writes it to the program log.
        informer().set_err(1, text);
        read_all_ = false;
        return true;
    }
    // A file manager that no longer runs: the file waits for the second step.
    if (!req->trans_ops()->bind_mans(lookup)) return true;
    if (!log->own_params()) log->close();
    claimed = true;
    return add_req(req.release());
}

void KT_FileTransMan::delete_added() {
    std::vector<KT_FileReq*> doomed;
    with_added([&doomed](KTTL::KT_ListPtr<KT_FileReq>& added) {
        for (unsigned i = 0; i < added.entries(); ++i) doomed.push_back(added.at(i));
        added.clear();
    });
    // Deleted outside the added lock: a request's end may add requests to this queue.
    for (KT_FileReq* req : doomed) delete req;
}

// ---- start-up, second step ----

bool KT_FileTransMan::init_req(const std::atomic<bool>& cancel, KT_Informer* informer) {
    KT_Stat st(KT_STAT_INIT);
    if (!cancel.load()) rebuild_families(cancel, informer);
    if (!cancel.load()) {
        st = !running();
        if (st) claim_names(informer);
    }
    if (cancel.load()) delete_added();
    log_names_.clear();
    queue_start_rules(*this, true);
    return st;
}

void KT_FileTransMan::rebuild_families(const std::atomic<bool>& cancel, KT_Informer* informer) {
    std::vector<KT_FileReq*> reqs;
    with_added([&reqs](KTTL::KT_ListPtr<KT_FileReq>& added) {
        for (unsigned i = 0; i < added.entries(); ++i) reqs.push_back(added.at(i));
    });

    // Every rebuilt request by its journal's name: a child names its parent's journal.
    std::unordered_map<std::u16string, KT_FileReq*> by_name;
    std::vector<KT_FileReq*> children;
    for (KT_FileReq* req : reqs) {
        KT_TransLogTrans* log = journal_of(req);
        if (!log) continue;
        by_name.emplace(key_of(log->file_name()), req);
        if (!log->own_params()) children.push_back(req);
    }

    // Each child goes to the request its journal names, and only to that one.
    std::unordered_map<KT_FileReq*, KT_FileReq*> parent_of;
    std::uint32_t last = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < children.size() && !cancel.load(); ++i) {
        KT_FileReq* child = children[i];
        const auto it = by_name.find(key_of(journal_of(child)->link_name()));
        if (it != by_name.end() && it->second != child &&
            it->second->trans_ops()->reg_child(child, false))
            parent_of.emplace(child, it->second);
        progress(informer, static_cast<std::uint32_t>((i + 1) * 50 / children.size()), last);
    }
    if (cancel.load()) return;

    // The top request of each child; a child whose line of parents does not reach one (no
    // parent, or a loop of damaged links) is an orphan.
    std::unordered_map<KT_FileReq*, KT_FileReq*> root_of;
    std::vector<std::pair<std::size_t, KT_FileReq*>> orphans;  // depth, request
    for (KT_FileReq* child : children) {
        std::unordered_set<KT_FileReq*> seen;
        KT_FileReq* at = child;
        std::size_t depth = 0;
        while (at && !journal_of(at)->own_params() && seen.insert(at).second) {
            const auto it = parent_of.find(at);
            at = it == parent_of.end() ? nullptr : it->second;
            ++depth;
        }
        if (at && journal_of(at)->own_params())
            root_of.emplace(child, at);
        else
            orphans.emplace_back(depth, child);
    }

    if (!orphans.empty()) drop_orphans(reqs, orphans);

    // Top requests: the highest label; a finished top request passes its status on to children
    // recorded as running. Children take their top request's id and parameters.
    std::uint32_t label = 0;
    for (KT_FileReq* req : reqs) {
        KT_TransLogTrans* log = journal_of(req);
        if (log && log->own_params()) label = std::max(label, log->label());
    }
    for (const auto& [child, root] : root_of) {
        KT_TransLogTrans* log = journal_of(child);
        KT_TransLogTrans* root_log = journal_of(root);
        const std::uint32_t root_status = root_log->req_status();
        if (KT_TransLogTrans::end_status(root_status)) (void)log->clr_running_status(root_status);
        log->set_id_master(root->id());
        if (const auto params = root_log->clone_params()) (void)log->set_trans_params(*params);
    }
    KT_TransLogTrans::set_new_label_id(label);
}

void KT_FileTransMan::drop_orphans(std::vector<KT_FileReq*>& reqs,
                                   std::vector<std::pair<std::size_t, KT_FileReq*>>& orphans) {
    std::unordered_set<KT_FileReq*> gone;
    for (const auto& o : orphans) gone.insert(o.second);
    std::erase_if(reqs, [&gone](KT_FileReq* req) { return gone.count(req) != 0; });
    with_added([&gone](KTTL::KT_ListPtr<KT_FileReq>& added) {
        for (unsigned i = added.entries(); i-- > 0;)
            if (gone.count(added.at(i))) (void)added.remove_at(i);
    });
    std::stable_sort(orphans.begin(), orphans.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& o : orphans) {
        (void)journal_of(o.second)->del_log();
        delete o.second;
    }
}

void KT_FileTransMan::claim_names(KT_Informer* informer) {
    std::vector<KT_FileReq*> reqs;
    with_added([&reqs](KTTL::KT_ListPtr<KT_FileReq>& added) {
        for (unsigned i = 0; i < added.entries(); ++i) reqs.push_back(added.at(i));
    });
    // Top requests by their own journal's name, and every request by the sub-journals its
    // records name (in the order of the added list).
    std::unordered_set<std::u16string> tops;
    std::unordered_map<std::u16string, std::vector<KT_FileReq*>> subs;
    for (KT_FileReq* req : reqs) {
        KT_TransLogTrans* log = journal_of(req);
        if (!log) continue;
        if (log->own_params()) tops.insert(key_of(log->file_name()));
        std::vector<KT_String> names;
        log->sub_names(names);
        for (const KT_String& name : names) subs[key_of(name)].push_back(req);
    }

    std::vector<KT_LogNameType> unclaimed;
    std::unordered_set<std::u16string> claimed_names;
    std::uint32_t last = 0xFFFFFFFFu;
    const unsigned n = log_names_.entries();
    for (unsigned i = 0; i < n; ++i) {
        const KT_LogNameType& file = log_names_.at(i);
        const std::u16string key = key_of(file.name);
        bool claimed = tops.count(key) != 0;
        if (!claimed) {
            const auto it = subs.find(key);
            if (it != subs.end())
                for (KT_FileReq* req : it->second)
                    if (req->trans_ops()->can_contain(file.type)) {
                        claimed = true;
                        break;
                    }
        }
        // A file the index does not know is asked of every request that may own its type: a
        // kind may name sub-journals in records that its sub_names does not list.
        for (std::size_t r = 0; !claimed && r < reqs.size(); ++r) {
            KT_FileReqTransOps* ops = reqs[r]->trans_ops();
            KT_TransLogTrans* log = ops ? ops->journal() : nullptr;
            claimed = log && ops->can_contain(file.type) && log->tmp_used(file.name);
        }
        if (claimed)
            claimed_names.insert(key);
        else
            unclaimed.push_back(file);
        progress(informer, 50 + (i + 1) * 50 / n, last);
    }
    if (n == 0) progress(informer, 100, last);

    // Names that a kept request's journal holds, or that are its journal, or that a request
    // claimed: never deleted on behalf of another journal, whatever that one names.
    std::unordered_set<std::u16string> kept = std::move(claimed_names);
    for (KT_FileReq* req : reqs)
        if (KT_TransLogTrans* log = journal_of(req)) kept.insert(key_of(log->file_name()));
    for (const auto& [name, owners] : subs) kept.insert(name);
    drop_unclaimed(unclaimed, kept);
    if (read_all_) sweep_orphans(kept, reqs);
    read_all_ = false;
}

void KT_FileTransMan::sweep_orphans(const std::unordered_set<std::u16string>& kept,
                                    const std::vector<KT_FileReq*>& reqs) {
    const KT_TmpFileMan& tmp = KT_TmpFileMan::singleton();
    const KT_String folder = tmp.str_path_log();
    if (folder.empty()) return;
    const auto named = [&](const KT_String& name) {
        if (kept.count(key_of(name)) != 0) return true;
        for (KT_FileReq* req : reqs) {
            KT_FileReqTransOps* ops = req->trans_ops();
            KT_TransLogTrans* log = ops ? ops->journal() : nullptr;
            if (log && log->tmp_used(name)) return true;
        }
        return false;
    };
    // The plain files directly in a sub-folder (never a folder, never a link; hidden names too),
    // each by its name there, its full name and its identity.
    struct Found {
        KT_String leaf;
        KT_String full;
        std::pair<dev_t, ino_t> id;
    };
    const auto files_in = [&folder](const char16_t* sub) {
        std::vector<Found> out;
        const KT_String dir = folder + KT_String(sub) + u"/";
        const int dfd =
            ::open(KT_File::native(dir).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dfd < 0) return out;
        DIR* listing = ::fdopendir(dfd);
        if (!listing) {
            ::close(dfd);
            return out;
        }
        while (const dirent* e = ::readdir(listing)) {
            struct stat info {};
            if (::fstatat(dfd, e->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode)) {
                const KT_String leaf = KT_File::from_native(e->d_name);
                out.push_back({leaf, dir + leaf, {info.st_dev, info.st_ino}});
            }
        }
        ::closedir(listing);
        return out;
    };
    unsigned gone = 0;
    std::vector<Found> areas;
    // The data areas that kept sub-journals name, by identity: a sub-journal names its data area
    // in full, as the journal folder was spelt when it was made.
    std::set<std::pair<dev_t, ino_t>> areas_named;
    for (const Found& file : files_in(KT_TmpFileMan::kTempFolder)) {
        const KT_String& full = file.full;
        if (KT_TransLogCp::is_data_leaf(file.leaf)) {
            areas.push_back(file);
            continue;
        }
        // The temporary files that stand for a named file live here too: only a file that
        // reads as a sub-journal is one.
        KT_TransLogCp sub(nullptr, full);
        if (!sub.restore()) continue;
        if (named(full)) {
            struct stat info {};
            if (sub.data_apart() && ::stat(KT_File::native(sub.data_file()).c_str(), &info) == 0)
                areas_named.insert({info.st_dev, info.st_ino});
            continue;
        }
        if (tmp.del_sub(full)) ++gone;
    }
    for (const Found& area : areas)
        if (areas_named.count(area.id) == 0 && tmp.del_inside(area.full)) ++gone;
    for (const Found& file : files_in(KT_TmpFileMan::kPartFolder))
        if (tmp.is_bare_area(file.full) && !named(file.full) && tmp.del_inside(file.full)) ++gone;
    if (gone != 0)
        KT_LogMan::singleton().log_format(
            KT_LOG_INFO, u"%u temporary files that no request uses any more were deleted.", gone);
}

void KT_FileTransMan::drop_unclaimed(const std::vector<KT_LogNameType>& files,
                                     const std::unordered_set<std::u16string>& kept) {
    const KT_TmpFileMan& tmp = KT_TmpFileMan::singleton();
    // The journals of requests whose data source is gone are read whole before anything goes,
    // so that a parent deleting its child's journal leaves the child's own names known.
    std::vector<std::unique_ptr<KT_FileReq>> dropped;
    for (const KT_LogNameType& file : files) {
        std::unique_ptr<KT_FileReq> req;
        if (KT_TransReqKinds::req_type(file.type) && kinds_)
            if (const KT_TransReqFactory factory = kinds_->find(file.type))
                req.reset(factory(file.name));
        KT_TransLogTrans* log = journal_of(req.get());
        if (log && log->restore()) {
            if (!log->own_params()) log->close();
            dropped.push_back(std::move(req));
            continue;
        }
        // Not a request's journal, or not readable as one: the file alone goes.
        (void)tmp.del_inside(file.name);
    }
    std::vector<KT_String> lost;
    for (const auto& req : dropped) {
        KT_TransLogTrans* log = journal_of(req.get());
        std::vector<KT_String> names;
        log->sub_names(names);
        // Only files of the journal folder go (a bare data area unread, a sub-journal with the
        // data area it names when that has the hidden form), never a kept request's.
        for (const KT_String& name : names)
            if (kept.count(key_of(name)) == 0 && tmp.inside(name)) (void)tmp.del_sub(name);
        log->close();
        (void)tmp.del_inside(log->file_name());
        // The user hears of a request that was still to run or to be retried, not of one done
        // or cancelled.
        const std::uint32_t status = log->req_status();
        if (log->own_params() &&
            (!KT_TransLogTrans::end_status(status) || status == KT_REQ_STAT_ERROR))
            lost.push_back(dropped_text(*log));
    }
    if (lost.empty()) return;
    KT_String text = lost.size() == 1
                         ? KT_String::format_impl(
                               u"A request was removed at start: a data source it uses no "
                               u"longer exists (%s).",
                               lost.front())
                         : KT_String::format_impl(
                               u"%u requests were removed at start: a data source each uses "
                               u"no longer exists.",
                               static_cast<unsigned>(lost.size()));
    for (std::size_t i = 0; lost.size() > 1 && i < lost.size(); ++i) {
        text += u"\n";
        text += lost[i];
    }
    KT_LogMan::singleton().log(KT_LOG_ERROR, text.data());
    informer().set_err(1, text);
}

// ---- removal rules, duplicates, the cascade ----

bool KT_FileTransMan::auto_rm(KT_FileReq* req, KT_REQ_STAT* status, bool at_start) {
    if (!req->trans()) return true;
    // The check after every pass: a transfer request goes only when it is delete forced.
    if (!status) return false;
    std::uint8_t bits = 0;
    std::uint32_t days = 0;
    {
        KT_LockGuard g(l_opts_);
        bits = opts_.auto_rm_req();
        if (at_start) bits = static_cast<std::uint8_t>(bits | opts_.auto_rm_req_st());
        days = opts_.hist_days();
    }
    bool rm = (bits & status_bit(*status)) != 0;
    KT_TransLogTrans* log = journal_of(req);
    if (at_start && log && log->req_hist()) {
        if (rm) return false;
        // A start in the future (the clock was set back) counts as today; an unknown start as
        // long ago.
        const KT_Time started = log->tm_started();
        const std::int64_t age = started.valid() ? std::max<std::int64_t>(now() - started, 0)
                                                 : std::numeric_limits<std::int64_t>::max();
        rm = static_cast<std::uint64_t>(age / 86400) >= days;
    }
    return rm;
}

void KT_FileTransMan::dupl_added(KT_FileReq* existing, KT_FileReq* added) {
    if (!existing->trans() || !added->trans()) return;
    if (existing->status() != KT_REQ_STAT_SUSPENDED || !existing->tm_start_susp().valid()) return;
    if (added->status() == KT_REQ_STAT_SUSPENDED && added->tm_start_susp().valid()) return;
    // The scheduled request is due at once: the status check later in this pass queues it.
    KT_TransLogTrans* log = journal_of(existing);
    if (!log) return;
    const auto params = log->clone_params();
    if (!params) return;
    params->set_tm_start(now());
    (void)log->set_trans_params(*params);
}

void KT_FileTransMan::dupl_answers(KT_FileReq* doer, KT_FileReq* gone) {
    // The command that made the cancelled request (the analyser's download repeated after a
    // failure, say) waits for its result file: the request that does the work writes it when it
    // ends.
    KT_TransLogTrans* from = journal_of(gone);
    KT_TransLogTrans* to = journal_of(doer);
    if (!from || !to || !from->own_params()) return;
    to->answer_also(from->id_ret());
    // A newer request that joins this one ends cancelled and goes at once: the request that
    // does its work says so in its log, and the program log names both.
    if (gone->id() < doer->id()) return;
    const KT_String text = KT_String::format_impl(
        u"Request %u asked for the same work and joins this request (%u).", gone->id(),
        doer->id());
    KT_LogMan::singleton().log(KT_LOG_INFO, text.data());
    (void)to->add_msg(text, KT_LOG_MSG_OTHER, false);
}

void KT_FileTransMan::req_removed(std::uint32_t id) {
    // Collected and applied in one walk of the queue before the next request starts, so that
    // removing a tree costs one walk per pass rather than one per removed request.
    removed_.insert(id);
    wake();
}

void KT_FileTransMan::cascade() {
    if (removed_.empty()) return;
    auto& q = queue();
    for (unsigned i = 0; i < q.entries(); ++i) {
        KT_FileReq* req = q.at(i);
        KT_FileReqTransOps* ops = req ? req->trans_ops() : nullptr;
        if (!ops || removed_.count(ops->parent_id()) == 0) continue;
        if (req->stopped() && req->del_forced()) continue;
        req->stop(KT_STOP_2);
        req->set_del_forced(true, false, false);
    }
    removed_.clear();
    wake();
}

bool KT_FileTransMan::start_reqs(KT_REQ_STAT status) {
    cascade();
    return KT_FileManGrell::start_reqs(status);
}

// ---- options ----

KT_FileReqManOpts KT_FileTransMan::opts() const {
    KT_LockGuard g(l_opts_);
    return opts_;
}

KT_FileTransManOpts KT_FileTransMan::trans_opts() const {
    KT_LockGuard g(l_opts_);
    return opts_;
}

bool KT_FileTransMan::reload_opts() {
    KT_Stat st(!running(), KT_STAT_AT);
    if (!st) return false;
    st = update_case_sens();
    opts_changed();
    return st;
}

void KT_FileTransMan::set_opts(const KT_FileTransManOpts& opts) {
    {
        KT_LockGuard g(l_opts_);
        if (opts.auto_rm_req() != opts_.auto_rm_req()) queue_start_rules(*this, false);
        if (!(opts.pane_info() == opts_.pane_info()))
            informer().send(new KT_MsgManNtf(KT_FileManId(), KT_MAN_NTF_PANE_INFO, KT_String()));
        opts_ = opts;
    }
    wake();
}

KT_PaneInfo KT_FileTransMan::pane_info() const {
    KT_LockGuard g(l_opts_);
    return opts_.pane_info();
}

bool KT_FileTransMan::hist_trunc() const {
    KT_LockGuard g(l_opts_);
    return opts_.hist_trunc();
}

std::uint32_t KT_FileTransMan::nfretries() const {
    KT_LockGuard g(l_opts_);
    return opts_.nfretries();
}

std::uint16_t KT_FileTransMan::resume() const {
    KT_LockGuard g(l_opts_);
    return opts_.resume();
}

std::uint32_t KT_FileTransMan::hist_max() {
    KT_LockGuard g(l_opts_);
    return opts_.hist_max();
}

bool KT_FileTransMan::auto_hist(KT_FileReq* req) const {
    std::uint8_t bit = 0;
    switch (req->status()) {
        case KT_REQ_STAT_READY: {
            KT_TransLogTrans* log = journal_of(req);
            bit = log && log->some_skipped() ? 2 : 1;
            break;
        }
        case KT_REQ_STAT_ERROR:
            bit = 2;
            break;
        case KT_REQ_STAT_CANCELLED:
            bit = 4;
            break;
        default:
            return false;
    }
    KT_LockGuard g(l_opts_);
    return (opts_.auto_hist() & bit) != 0;
}

// ---- the pool and the informer ----

bool KT_FileTransMan::process_queue() {
    // Without transfer workers the queue keeps its requests and the pool is left alone.
    if (!grell_factory_) return KT_FileReqMan::process_queue();
    return KT_FileManGrell::process_queue();
}

KT_Grell* KT_FileTransMan::create_grell() {
    return grell_factory_ ? grell_factory_(informer()) : nullptr;
}

bool KT_FileTransMan::req_prestart(KT_Grell* grell) {
    auto* taker = dynamic_cast<KT_TransOptsTaker*>(grell);
    if (!taker) return true;
    KT_LockGuard g(l_opts_);
    taker->take_trans_opts(opts_);
    return true;
}

bool KT_FileTransMan::process_ntf(KT_Msg* msg) {
    if (!KT_FileManGrell::process_ntf(msg)) return false;
    return info_man_.process_ntf(msg, &informer());
}
