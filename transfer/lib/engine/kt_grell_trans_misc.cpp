/*
 * Carries out three operations, entered in the shared operation table by request type: changing
 * permissions or locks over a folder tree, crawling web pages from a set of start pages, and
 * checking a server at intervals until stopped. The work on the server is done by child requests,
 * queued through the request's file manager or the tree walk. The first two keep their progress
 * per entry in the request's journal, so a further round passes over what is settled. There, a
 * step that returns false ends the run, while a failure worth another try only clears the
 * request's executed flag. The watch takes its mail texts from a pair shared by the whole process
 * under one mutex.
 */
#include "engine/kt_grell_trans_misc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_msg.h"
#include "core/kt_stat.h"
#include "core/kt_uri.h"
#include "core/kt_utf8.h"
#include "engine/kt_grell_trans_ops.h"
#include "engine/kt_grell_walk.h"
#include "http/kt_sitemap.h"
#include "model/kt_req_records.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_crawl.h"
#include "requests/kt_file_req_trans_perm.h"
#include "requests/kt_file_req_trans_watch.h"
#include "requests/kt_trans_log_records.h"

namespace {

using Names = KTTL::KT_ListVal<KT_String>;
using Step = KT_TransWalk::Step;

// A wait for the next check is computed again at least this often (seconds).
constexpr std::int64_t kMaxWatchWait = 3600;

// Puts the error on the request itself, so a caller that gets null only has to return false.
KT_FileReqMan* bound_man(KT_FileReqTransOne& req) {
    KT_FileReqMan* man = req.man();
    if (!man) req.eh().set_err(2, u"The request has no file manager.");
    return man;
}

// ---- set permissions, lock, unlock ----

class PermRun {
public:
    PermRun(KT_TransWalk& walk, KT_FileReqTransSetPerm& req)
        : walk_(walk), req_(req), log_(req.log()), params_(log_.params()), op_(req.fileop()) {}

    // Changes the chosen entries of the folder (all without names) and everything below the
    // chosen folders.
    bool dir(const KT_PathDef& dir, const Names* names) {
        // Each round starts with the executed flag set again. A false round leaves at once;
        // otherwise attempt_done() decides whether the folder is gone through once more.
        bool ok = true;
        for (;;) {
            req_.reset_executed();
            if (!round(dir, names)) return false;
            if (walk_.attempt_done(dir, ok)) break;
        }
        return ok;
    }

private:
    // The item owns a clone of the listing entry and can only be moved. `matched` is false for an
    // entry that pick() neither matched nor dropped; subdir() alone reads it, change() acts on
    // whatever it is handed.
    struct Item {
        std::unique_ptr<KT_FileData> entry;
        KT_PathDefDir path;
        bool matched = true;
    };

    // One pass over a level, subfolders before files. True with the executed flag cleared means
    // that the pass broke off and dir() may repeat it; false ends the run.
    bool round(const KT_PathDef& dir, const Names* names) {
        KT_FileListStore store(walk_.case_sens());
        if (names)
            for (unsigned i = 0; i < names->list_count(); ++i) store.add_mask(names->at(i));
        if (!walk_.list(dir, store)) return false;
        if (!req_.executed() || req_.stopped()) return true;
        // Only after a listing that succeeded: a failed one would make every name look absent.
        if (names) walk_.report_missing(store);
        std::vector<Item> dirs;
        std::vector<Item> files;
        if (!choose(store, dir, dirs, files)) return false;
        // Once a subfolder clears the flag, the folders after it and all files of this level are
        // left to the next round.
        for (Item& item : dirs) {
            if (!req_.executed() || req_.stopped()) return true;
            if (!subdir(item)) return false;
        }
        if (!req_.executed() || req_.stopped()) return true;
        return change(files, true);
    }

    // Sorts the entries still to be changed into folders and files. Those left out because of an
    // earlier skip or a journal file still raise the skip reason, so the caller learns that the
    // level is not complete.
    bool choose(const KT_FileListStore& store, const KT_PathDef& dir, std::vector<Item>& dirs,
                std::vector<Item>& files) {
        for (const auto& node : store.nodes()) {
            const KT_FileData& entry = node->data();
            if (!entry.valid_name() || KT_TransWalk::is_dot(entry.name())) continue;
            // A change of a link would reach whatever it points to.
            if (KT_TransWalk::is_link(entry)) {
                if (!walk_.warn_log().add_warn(u"The symbolic link %s is left as it is.",
                                               entry.name()))
                    return false;
                continue;
            }
            if (!log_.proc_file(entry)) continue;
            const KT_TransWalk::Pick pick = walk_.pick(entry);
            if (pick == KT_TransWalk::kDrop) continue;
            Item item;
            if (!KT_TransWalk::entry_path(dir, entry, item.path)) continue;
            // An entry the walk finds in the journal is not changed but recorded as skipped, and
            // its reason is kept for skip().
            if (walk_.in_journal(item.path.def())) {
                if (!walk_.record(item.path, KT_FOP_SKIP_TEMP, KT_TransWalk::kOpNone,
                                  KT_REQ_SKIP_TMP_FILE))
                    return false;
                note(KT_REQ_SKIP_TMP_FILE);
                continue;
            }
            // Entries done or skipped earlier are passed over; a folder is done once its
            // contents and its own bits are.
            std::uint32_t reason = 0;
            // A settled entry is not touched again, but a skipped one still counts: its stored
            // reason is noted again, or, when that is 0, the one that follows from its state. A
            // later round thus reports the same skip as the round that caused it.
            const std::uint8_t state = walk_.state(item.path, &reason);
            if (state != KT_FOP_PENDING) {
                if (state != KT_FOP_DONE) note(reason != 0 ? reason : KT_TransWalk::skip_of(state));
                continue;
            }
            item.entry = entry.clone();
            item.matched = pick == KT_TransWalk::kMatch;
            (item.path.is_dir() ? dirs : files).push_back(std::move(item));
        }
        // The stable sort leaves names that compare equal in the order of the listing.
        const auto by_name = [](const Item& a, const Item& b) {
            return a.path.def().last().compare(b.path.def().last(), false) < 0;
        };
        std::stable_sort(dirs.begin(), dirs.end(), by_name);
        std::stable_sort(files.begin(), files.end(), by_name);
        return true;
    }

    // A folder: its contents by a set-permissions request one level down (when the filter
    // reaches into subfolders), its own bits before or after them. A folder that does not match
    // the filter, or one in which entries stayed unchanged, keeps its own bits.
    bool subdir(Item& item) {
        // The order is taken from the parameters: with subdirs_first() the folder's own bits come
        // after its contents, otherwise before them.
        const bool own = item.matched;
        const bool first = !params_.subdirs_first();
        // change() takes a vector, so the folder becomes a list of one. The move empties `item`;
        // from here on its path is read from `self`.
        std::vector<Item> self;
        self.push_back(std::move(item));
        const KT_PathDefDir path = self.front().path;
        // Before the contents, the change is not recorded: the folder is done only with them.
        if (own && first) {
            // As nothing is recorded here, a round that fails in the contents leads to the
            // folder's own bits being set again in the next one.
            if (!change(self, false)) return false;
            if (!req_.executed() || req_.stopped()) return true;
        }
        // Stays 0 without a recursive filter, so the folder is then settled by its own bits alone.
        std::uint32_t inner = 0;
        if (params_.filter().recursive()) {
            // The empty name list makes the child take all entries of the folder, since
            // proc_set_perm() turns a count of 0 into a null list. Parameters, operation and
            // master id are handed down unchanged.
            const auto make = [this, &path]() -> KT_FileReqTransOne* {
                return new KT_FileReqTransSetPerm(&walk_.man(),
                                                  KT_TransFileSet(path.def(), Names()), params_,
                                                  op_, req_.id_master());
            };
            if (!walk_.run_sub(
                    path, make, [](KT_FileReqTransOne&) {}, inner))
                return false;
            if (!req_.executed() || req_.stopped()) return true;
        }
        // A skip somewhere below becomes this folder's own state and reason, and note() carries it
        // on to the level above. Own bits that were to come last are not changed in this case.
        if (inner != 0) {
            note(inner);
            return walk_.record(path, KT_TransWalk::state_of(inner), KT_TransWalk::kOpPerm, inner);
        }
        // Here change() records the folder as done itself, because its contents are already
        // finished.
        if (own && !first) return change(self, true);
        // Reached when the own bits were set first or the folder does not match the filter; the
        // recorded operation tells the two apart.
        return walk_.record(path, KT_FOP_DONE, own ? KT_TransWalk::kOpPerm : KT_TransWalk::kOpNone);
    }

    // Keeps the largest value whatever the order: from 0, the reasons 3, 0 and 2 leave 3.
    void note(std::uint32_t reason) { skip_ = std::max(skip_, reason); }

    // Unlock and chmod requests get a raw pointer to the item's entry. It holds while change()
    // runs, because the item vector stays untouched until walk_.run() returns.
    KT_FileReq* child(const Item& item) {
        switch (op_) {
            case KT_FILEOP_LOCK:
                return new KT_FileReqLock(req_.eh(), item.path,
                                          static_cast<std::uint32_t>(log_.lock_type()),
                                          log_.lock_tmout());
            case KT_FILEOP_UNLOCK:
                // The selected tokens; without a selection every lock the listing shows.
                return new KT_FileReqUnlock(item.entry.get(), req_.eh(), item.path,
                                            log_.lock_tkn());
            // Whatever is neither lock nor unlock changes permission bits; the test on op_ in
            // change() draws the same line.
            default:
                return new KT_FileReqChmod(item.entry.get(), req_.eh(), item.path.def(),
                                           params_.perm(), params_.mask());
        }
    }

    // `recorded`: each entry changed is recorded as done.
    bool change(const std::vector<Item>& items, bool recorded) {
        // The child requests are all created up front, one per item and in the order of the items.
        std::vector<Step> steps;
        for (const Item& item : items) steps.push_back(Step{item.path, child(item), KT_PathDef()});
        return walk_.run(steps, [this, recorded](Step& step, bool ok) {
            // A failed entry does not end the run by itself: failed() settles what becomes of it,
            // and a reason it gives is noted as a skip.
            if (!ok) {
                std::uint32_t reason = KT_REQ_SKIP_NONE;
                if (!walk_.failed(step.path, KT_TransWalk::kOpPerm, reason)) return false;
                if (reason != KT_REQ_SKIP_NONE) note(reason);
                return true;
            }
            if (recorded && !walk_.record(step.path, KT_FOP_DONE, KT_TransWalk::kOpPerm))
                return false;
            if (op_ != KT_FILEOP_LOCK && op_ != KT_FILEOP_UNLOCK) return true;
            // The journal is the list of the locks the request holds.
            KT_TransLogFileGrpLck lck;
            // Written also when `recorded` is false: a folder locked before its contents is then
            // in the list of held locks although it does not count as done yet. The token is the
            // text the lock request left; for an unlock the field keeps its default.
            lck.path = step.path;
            if (op_ == KT_FILEOP_LOCK) lck.token = walk_.child_text();
            return log_.set_lck(lck);
        });
    }

public:
    // The highest reason why an entry stayed unchanged.
    std::uint32_t skip() const { return skip_; }

private:
    KT_TransWalk& walk_;
    KT_FileReqTransSetPerm& req_;
    KT_TransLogTransSetPerm& log_;
    // A copy, so all rounds of this run and the requests made for subfolders work with the same
    // parameters.
    const KT_FileReqTransParamsSetPerm params_;
    const KT_FILEOP op_;
    std::uint32_t skip_ = 0;
};

// A null list of names stands for the whole folder. The skip reason is handed to the request
// whether or not the walk succeeded.
bool proc_set_perm(const KT_TransOpRun& run, KT_FileReq& base) {
    auto* req = dynamic_cast<KT_FileReqTransSetPerm*>(&base);
    KT_FileReqMan* man = req ? bound_man(*req) : nullptr;
    if (!man) return false;
    KT_TransLogTransSetPerm& log = req->log();
    if (run.first && !log.add_info(man->man_path())) return false;
    const KT_TransFileSet set = log.set();
    KT_TransWalk walk(*req, *man, log, log.params().filter(), run.ntmpfiles);
    walk.set_run_children(run.run_children);
    PermRun perm(walk, *req);
    const Names& names = set.list_files();
    const bool ok = perm.dir(set.path(), names.list_count() > 0 ? &names : nullptr);
    req->keep_skip(perm.skip());
    return ok;
}

// ---- crawl ----

class CrawlRun {
public:
    CrawlRun(KT_FileReqTransCrawl& req, KT_FileReqMan& man, unsigned batch)
        : req_(req), log_(req.log()), man_(man), rules_(man.man_path()), batch_(batch) {}

    bool run() {
        // The start pages are recorded once; "." or an empty name stands for the folder itself.
        const KT_TransFileSet set = log_.set();
        // With the folder /docs and the names "." and "a.html", the start pages are /docs, marked
        // as a folder, and /docs/a.html, marked as a file.
        for (unsigned i = 0; i < set.list_files().list_count(); ++i) {
            const KT_String& name = set.list_files().at(i);
            const bool self = name.empty() || name == u".";
            KT_PathDef path(set.path());
            if (!self && !path.append(name)) return false;
            if (!page(KT_PathDefDir(path, self), KT_FOP_PENDING)) return false;
        }
        // Links found in one pass are visited by the next. A recursive crawl ends normally with a
        // pass that finds nothing pending, which leaves the executed flag as it was just reset. It
        // also ends when stopped, or when a pass failed and no retry is left.
        const bool recursive = log_.params().filter().recursive();
        for (;;) {
            req_.reset_executed();
            bool any = false;
            if (!pass(any)) return false;
            if (req_.stopped() || !any) break;
            if (!req_.executed() && !req_.can_retry()) break;
            // Without a recursive filter only the start pages are visited.
            if (!recursive) break;
        }
        // The site map is written only after a crawl that was neither stopped nor left with a
        // failure.
        if (!req_.executed() || req_.stopped() || !log_.params().export_file()) return true;
        return site_map();
    }

private:
    // Records a page not recorded yet.
    bool page(const KT_PathDefDir& path, std::uint8_t state) {
        // A page already recorded keeps its state, so start pages visited in an earlier run do not
        // become pending again.
        return known_page(path) || record(path, state);
    }

    // Goes by the `found` flag and not by the state, as a recorded page may itself be pending.
    bool known_page(const KT_PathDefDir& path) {
        bool found = false;
        (void)log_.status(path, nullptr, nullptr, &found);
        return found;
    }

    bool record(const KT_PathDefDir& path, std::uint8_t state) {
        KT_TransLogFileGrpFop rec;
        rec.path = path;
        rec.state = state;
        rec.op = KT_FOP_OP_CRAWL;
        return log_.set_status(rec, nullptr);
    }

    // Visits the pending pages; `any` tells whether there were some.
    bool pass(bool& any) {
        // The pages are taken out as a list of their own: links recorded during this pass wait for
        // the next one. Folders are visited before files, then by name.
        std::vector<KT_PathDefDir> pages = log_.pop_unproc();
        any = !pages.empty();
        std::stable_sort(pages.begin(), pages.end(),
                         [](const KT_PathDefDir& a, const KT_PathDefDir& b) {
                             if (a.is_dir() != b.is_dir()) return a.is_dir();
                             return a.def().last().compare(b.def().last(), false) < 0;
                         });
        // A batch size of 0 queues all pages at once. With 10 pages and a size of 4 the batches
        // hold 4, 4 and 2 pages.
        const std::size_t per_batch = batch_ == 0 ? pages.size() : batch_;
        for (std::size_t at = 0; at < pages.size() && req_.executed();) {
            const std::size_t end = std::min(pages.size(), at + per_batch);
            // The queued requests keep the address of their observer, so each observer is
            // allocated on its own: growth of the vector would move observers held by value.
            std::vector<std::unique_ptr<KT_FileReqObs>> obs;
            bool ok = true;
            for (std::size_t i = at; i < end && ok && !req_.stopped(); ++i) {
                obs.push_back(std::make_unique<KT_FileReqObs>());
                std::uint32_t id = 0;
                ok = man_.add(new KT_FileReqCrawl(req_.eh(), pages[i]), &req_, obs.back().get(),
                              KT_REQ_STAT_QUEUED, &id);
                // Only the last observer can belong to a refused request. Without it, the list
                // holds just those of queued requests, and obs[i] still belongs to pages[at + i].
                if (!ok) obs.pop_back();
            }
            // Every page request that was queued is waited for.
            for (auto& o : obs) o->wait();
            // After a stop the results are not evaluated, so a page that was cut short is not
            // counted as an error.
            for (std::size_t i = 0; i < obs.size() && ok && !req_.stopped(); ++i)
                ok = visited(pages[at + i], *obs[i]);
            if (!ok) return false;
            at = end;
        }
        // `told_` outlives the pass, so the journal gets this message once per run however many
        // passes meet the limit.
        if (!capped_ || told_) return true;
        told_ = true;
        return log_.add_msg(KT_String::format_impl(u"The crawl stops at %u pages: further links "
                                                   u"are not followed.",
                                                   log_.max_pages()),
                            KT_LOG_MSG_OTHER, true);
    }

    // A failed page gets no new state until its errors are used up; the cleared flag lets run()
    // decide on another pass. Then it is recorded as skipped and the crawl goes on without it.
    bool visited(const KT_PathDefDir& path, const KT_FileReqObs& obs) {
        if (obs.status() != KT_REQ_STAT_READY) {
            if (log_.inc_err(path, req_.entry_retries()) != KT_LOG_SKIP_ERRORS) {
                req_.set_executed(false);
                return true;
            }
            return record(path, KT_FOP_SKIP_ERRORS);
        }
        return record(path, KT_FOP_DONE) && links(obs.text());
    }

    // Records the links (CR LF between them) to web pages of the server.
    bool links(const KT_String& text) {
        // Links that are no web pages, or whose path does not fit the server's rules, are passed
        // over without a record.
        const KT_FileFilter filter = log_.params().filter();
        const std::uint32_t cap = log_.max_pages();
        unsigned known = log_.pages();
        std::u16string_view rest = text.view();
        while (!rest.empty()) {
            // For "x\r\ny" the first turn takes "x" and leaves "y"; the second finds no separator,
            // takes "y" and leaves nothing. The test for npos is needed because npos + 2 wraps
            // round to 1, which would read the last link again from its second character.
            const std::size_t end = rest.find(u"\r\n");
            const KT_String link(rest.substr(0, end));
            rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 2);
            if (link.empty() || !KT_UriMan::is_html(link)) continue;
            KT_PathDef path;
            if (!rules_.split_path(link, path) || !path.set_dir_pre(rules_)) continue;
            const bool is_dir = link.ends_with(KT_String(rules_.dir_sep()), true);
            const KT_PathDefDir key(path, is_dir);
            if (known_page(key)) continue;
            // The filter sees the last part of the path, or the link text itself when the path is
            // not valid.
            const bool match = filter.matches(
                KT_FileData(path.valid() ? path.last() : link, is_dir), rules_.case_sens(), false);
            // Only matching pages count towards the limit. With a limit of 100 and 99 known, the
            // next match is recorded and makes 100; the one after it is dropped without a record.
            // Links the filter rejects are still recorded, as skipped, so known_page() catches
            // them when they turn up again.
            if (match && known >= cap) {
                capped_ = true;
                continue;
            }
            if (!record(key, match ? KT_FOP_PENDING : KT_FOP_SKIP_FILTER)) return false;
            if (match) ++known;
        }
        return true;
    }

    // The site map of the data source's document list as it is now (the pages the crawl found
    // that the list lacked were added to it) into the export file.
    bool site_map() {
        // Without a document list from the manager there is nothing to write, which is no failure.
        // Trouble with the export or its file clears the executed flag; false is left for a
        // message the journal did not take.
        KT_String addr;
        std::vector<KT_String> paths;
        if (!man_.site_map_docs(addr, paths)) return true;
        const KT_FileReqTransParamsCrawl p = log_.params();
        // Sorted, so that the same documents give the same file whatever order the list has.
        std::sort(paths.begin(), paths.end());
        KT_Stream out(4096);
        if (!KT_SiteMapExpMan::export_map(addr, paths, p.only_web_pages(), out, p.export_type())) {
            req_.set_executed(false);
            return true;
        }
        KT_File file(p.export_path(), KT_String(u"wb"));
        if (!file.open()) {
            // errno is read before any other call can change it, and the text is copied out of the
            // buffer that strerror() owns.
            const std::string why = std::strerror(errno);
            req_.set_executed(false);
            return log_.add_msg(
                KT_String::format_impl(
                    u"Couldn't open the file %s for writing (%s).", p.export_path(),
                    utf8_to_str(why.data(), static_cast<std::uint32_t>(why.size()))),
                KT_LOG_MSG_ERROR, true);
        }
        // An empty map skips the write and counts as written.
        const bool written =
            out.length() == 0 || file.write(out.data(), out.length()) == out.length();
        // close() stands first so that the file is closed after a failed write too. Its own
        // failure counts as well, since buffered data may reach the disk only then.
        if (!file.close() || !written) {
            req_.set_executed(false);
            return true;
        }
        return log_.add_msg(
            KT_String::format_impl(u"The file %s has been successfully created.", p.export_path()),
            KT_LOG_MSG_OTHER, true);
    }

    KT_FileReqTransCrawl& req_;
    KT_TransLogTransCrawl& log_;
    KT_FileReqMan& man_;
    const KT_PathMan rules_;
    const unsigned batch_;
    bool capped_ = false;
    bool told_ = false;
};

bool proc_crawl(const KT_TransOpRun& run, KT_FileReq& base) {
    auto* req = dynamic_cast<KT_FileReqTransCrawl*>(&base);
    KT_FileReqMan* man = req ? bound_man(*req) : nullptr;
    if (!man) return false;
    if (run.first && !req->log().add_info(man->man_path())) return false;
    // The run's `ntmpfiles` value serves here as the number of page requests queued at a time.
    CrawlRun crawl(*req, *man, run.ntmpfiles);
    return crawl.run();
}

// ---- watch ----

std::mutex& templates_lock() {
    // Created at the first call, which the language makes free of races and independent of the
    // order in which other globals are set up.
    static std::mutex lock;
    return lock;
}

// The reference leads to the shared text itself: hold templates_lock() while using it and copy
// what is needed afterwards.
KT_String& template_text(bool ok) {
    static KT_String ok_text;
    static KT_String err_text;
    return ok ? ok_text : err_text;
}

// Whether the texts were set or loaded (under templates_lock()).
bool& templates_set() {
    // Kept apart from the texts so that empty texts, once set, do not cause loading again.
    static bool set = false;
    return set;
}

// The ASCII characters allowed in an atom of a mail address. The dot is absent because dot_atom()
// deals with it.
bool atext(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return std::u16string_view(u"!#$%&'*+/=?^_`{|}~-").find(c) != std::u16string_view::npos;
}

// A hyphen passes here at any position; mail_addr_ok() checks where it stands.
bool dtext(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-';
}

// A dot-atom: atoms of `ok` characters joined by single dots.
bool dot_atom(std::u16string_view text, bool (*ok)(char16_t)) {
    // "a.b" passes; "a..b" fails at the second dot because `prev` is a dot too. With the ends
    // checked first, no atom can be empty.
    if (text.empty() || text.front() == u'.' || text.back() == u'.') return false;
    char16_t prev = 0;
    for (char16_t c : text) {
        if (c == u'.' ? prev == u'.' : !ok(c)) return false;
        prev = c;
    }
    return true;
}

// The mail of a change of state; false only for an internal failure.
bool watch_mail(KT_FileReqTransWatch& req, KT_FileReqMan& man, bool server_ok) {
    KT_TransLogTransWatch& log = req.log();
    const KT_String addr = log.email();
    if (addr.empty()) return true;
    // Texts nobody set come from the definition files, once.
    bool loaded = false;
    {
        // The lock is released before the loading below: set_watch_templates() takes the same
        // mutex, which is not recursive, and would block for ever if it were still held here.
        std::lock_guard guard(templates_lock());
        loaded = templates_set();
    }
    if (!loaded) KT_GrellTransMisc::load_watch_templates();
    KT_String text;
    {
        std::lock_guard guard(templates_lock());
        text = template_text(server_ok);
        // Both texts must be there for either to be used, so a watch does not report one kind of
        // change and stay silent on the other.
        if (text.empty() || template_text(!server_ok).empty()) text = KT_String();
    }
    if (text.empty()) {
        // The user asked for mail: the journal says why none comes.
        return log.add_msg(KT_String(u"No e-mail is sent: the mail templates wpatt-ok.def and "
                                     u"wpatt-err.def are missing or empty."),
                           KT_LOG_MSG_ERROR, false);
    }
    if (!KT_GrellTransMisc::mail_addr_ok(addr)) {
        return log.add_msg(KT_String::format_impl(u"The e-mail address %s is not valid; no mail "
                                                  u"is sent.",
                                                  addr.convert(u"\r\n", u' ')),
                           KT_LOG_MSG_ERROR, true);
    }
    KT_Time now;
    now.now();
    text = text.replace(KT_String(u"%DS%"), man.man_path().dir_pre(), true);
    text = text.replace(KT_String(u"%TM%"), now.as_str(u"%c"), true);
    // The journal's lines go in last, so a %DS% or %TM% that occurs in them stays as it is. They
    // are collected only when the text asks for them.
    if (text.view().find(u"%LOG%") != std::u16string_view::npos) {
        KT_FileReqLog lines;
        if (!log.add_log_lines(lines)) return false;
        text = text.replace(KT_String(u"%LOG%"), lines.as_str(), true);
    }
    KT_Informer* informer = req.informer();
    if (text.empty() || !informer) return true;
    // The text is the mail's body only; the address stands apart and was checked above.
    informer->send(new KT_MsgEmail(addr, text));
    return true;
}

// Waits until the interval (read again at every turn, so a change takes effect at once) has
// passed since `start`, or the request is stopped.
void watch_wait(KT_FileReqTransWatch& req, const KT_Time& start) {
    // With an interval of 7200 seconds and 100 passed, 7100 remain and the wait is cut to 3600;
    // the next turn computes it anew. The cut also keeps the milliseconds, at most 3600000, within
    // an unsigned value. A signalled change event merely leads to another turn.
    while (!req.stopped()) {
        KT_Time t;
        t.now();
        const std::int64_t passed = t.impl() - start.impl();
        const std::int64_t interval = req.log().tm_poll();
        if (passed >= interval) return;
        const std::int64_t wait = std::min(interval - passed, kMaxWatchWait);
        req.change_event().wait(static_cast<unsigned>(wait * 1000));
    }
}

bool proc_watch(const KT_TransOpRun&, KT_FileReq& base) {
    auto* req = dynamic_cast<KT_FileReqTransWatch*>(&base);
    KT_FileReqMan* man = req ? bound_man(*req) : nullptr;
    if (!man) return false;
    KT_TransLogTransWatch& log = req->log();
    // The state before the first check counts as reachable.
    bool was_ok = true;
    while (!req->stopped()) {
        // Taken before the check is queued: if the time of the last message is the same
        // afterwards, the check wrote no error of its own.
        KT_Time before;
        (void)log.last_msg(&before);
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        const KT_MANAGE_CMD cmd = log.use_pwd() ? KT_MANAGE_CHECK_PWD : KT_MANAGE_CHECK_NOOP;
        if (!man->add(new KT_FileReqUMan(req->eh(), 0, cmd, KT_String()), req, &obs,
                      KT_REQ_STAT_QUEUED, &id))
            return false;
        // Waited for even while the watch is being stopped, because the queued request reports to
        // `obs`, which lives only in this turn of the loop.
        obs.wait();
        // A check cut short by the stop would look like a failure and could send a mail.
        if (req->stopped()) break;
        const bool ok = obs.status() == KT_REQ_STAT_READY;
        KT_Time after;
        (void)log.last_msg(&after);
        // A repeated line counts up the last message instead of adding one; a failed check that
        // wrote its own error needs no second line.
        if (ok) {
            if (!log.add_msg(KT_String(u"Server OK"), KT_LOG_MSG_OTHER, false)) return false;
        } else if (was_ok && after.impl() == before.impl()) {
            if (!log.add_msg(KT_String(u"Server ERROR"), KT_LOG_MSG_ERROR, false)) return false;
        }
        // Mail follows a change only: the results OK, failed, failed, OK send one at the second
        // and one at the fourth check. A first check that succeeds sends none.
        if (ok != was_ok && !watch_mail(*req, *man, ok)) return false;
        was_ok = ok;
        // An unreachable server is not a failure of the watch.
        req->reset_executed();
        // The interval runs from the end of the check and its mail: with 60 seconds and a check
        // that takes 5, checks start about 65 seconds apart.
        KT_Time start;
        start.now();
        watch_wait(*req, start);
    }
    return true;
}

}  // namespace

// The three functions are local to this source, so other code reaches them only through the table
// filled here.
void KT_GrellTransMisc::register_ops() {
    // A second registration (the operation is there already) changes nothing.
    KT_GrellTransOps& ops = KT_GrellTransOps::singleton();
    (void)ops.add(KT_REQ_TYPE_TRANS_SET_PERM, &proc_set_perm);
    (void)ops.add(KT_REQ_TYPE_TRANS_CRAWL, &proc_crawl);
    (void)ops.add(KT_REQ_TYPE_TRANS_WATCH, &proc_watch);
}

// Both texts and the flag change under one lock, so a watch cannot pick up one new text and one
// old one.
void KT_GrellTransMisc::set_watch_templates(const KT_String& ok, const KT_String& err) {
    std::lock_guard guard(templates_lock());
    template_text(true) = ok;
    template_text(false) = err;
    templates_set() = true;
}

// Reads the files without the lock, which set_watch_templates() takes afterwards. The result
// counts as set even when both texts are empty, so watch_mail() does not try again.
void KT_GrellTransMisc::load_watch_templates(const KT_String& ok_file, const KT_String& err_file) {
    const auto load = [](const KT_String& name) {
        if (name.empty()) return KT_String();
        // The user's own file comes first; if it yields no text, the installed one is used.
        KT_String text = KT_File::load_str(name, KT_PATH_USER_DATA);
        if (text.empty()) text = KT_File::load_str(name, KT_PATH_INSTALL_DATA);
        return text;
    };
    set_watch_templates(load(ok_file), load(err_file));
}

// Returns a copy made under the lock. It does not load anything, so the text is empty until one
// was set or loaded.
KT_String KT_GrellTransMisc::watch_template(bool ok) {
    std::lock_guard guard(templates_lock());
    return template_text(ok);
}

bool KT_GrellTransMisc::mail_addr_ok(const KT_String& addr) {
    const std::u16string_view a = addr.view();
    // The hyphen is a valid atom character, so a leading one has to be refused here.
    if (a.empty() || a.size() > 254 || a.front() == u'-') return false;
    // No white space, no control characters (CR and LF among them), nothing but ASCII.
    for (char16_t c : a)
        if (c <= 0x20 || c >= 0x7F) return false;
    // First and last @ must be the same one: in "a@b@c" they stand at 1 and 3, and the address is
    // refused.
    const std::size_t at = a.find(u'@');
    if (at == std::u16string_view::npos || a.rfind(u'@') != at) return false;
    const std::u16string_view local = a.substr(0, at);
    const std::u16string_view domain = a.substr(at + 1);
    // An empty part on either side of the @ fails in dot_atom(). A domain without a dot, as in
    // user@localhost, passes.
    if (local.size() > 64 || !dot_atom(local, atext) || !dot_atom(domain, dtext)) return false;
    // No label of the domain starts or ends with a hyphen.
    for (std::size_t i = 0; i < domain.size(); ++i) {
        // "a-b.c" passes, while "a.-b" fails at index 2 because a dot stands before the hyphen.
        // The tests for the first and last position come first and keep both neighbour accesses
        // inside the text.
        if (domain[i] != u'-') continue;
        if (i == 0 || i + 1 == domain.size() || domain[i - 1] == u'.' || domain[i + 1] == u'.')
            return false;
    }
    return true;
}
