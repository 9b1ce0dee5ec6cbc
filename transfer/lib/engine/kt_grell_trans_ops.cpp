// The transfer worker's operations for the requests on one file manager: set permissions, lock
// and unlock (a walk of the folder tree), crawl (page by page, with the site map at the end) and
// watch (a server check at every polling interval, with one mail message per change of state).
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_file_names.h"
#include "core/kt_msg.h"
#include "core/kt_stat.h"
#include "core/kt_uri.h"
#include "core/kt_utf8.h"
#include "engine/kt_file_man_http.h"
#include "engine/kt_file_man_std.h"
#include "engine/kt_file_man_sync.h"
#include "engine/kt_grell_trans.h"
#include "engine/kt_grell_trans_walk.h"
#include "http/kt_sitemap.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_crawl.h"
#include "requests/kt_file_req_trans_perm.h"
#include "requests/kt_file_req_trans_watch.h"
#include "requests/kt_req_records.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records.h"

namespace {

// File-operation code of the records of a set-permissions request.
constexpr std::uint8_t kOpSetPerm = 4;
// A wait for the next check is computed again at least this often (seconds).
constexpr std::uint32_t kMaxWatchWait = 3600;

std::mutex& templates_lock() {
    static std::mutex lock;
    return lock;
}
KT_String& template_text(bool ok) {
    static KT_String ok_text;
    static KT_String err_text;
    return ok ? ok_text : err_text;
}

// The attempts an entry gets before it is skipped.
std::uint32_t entry_tries(KT_FileReq& req) {
    const std::uint32_t n = req.max_err_cnt();
    return n == 0 ? KT_TRANS_ENTRY_TRIES : std::max<std::uint32_t>(1, n - 1);
}

bool put_fop(KT_TransLogTrans& log, const KT_PathDefDir& path, std::uint8_t state,
             std::uint8_t op) {
    KT_TransLogFileGrpFop rec;
    rec.path = path;
    rec.state = state;
    rec.op = op;
    return log.set_status(rec, nullptr);
}

bool atext(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    return std::u16string_view(u"!#$%&'*+/=?^_`{|}~-").find(c) != std::u16string_view::npos;
}

// A dot-atom: atoms of `ok` characters joined by single dots.
template <class Ok>
bool dot_atom(std::u16string_view text, Ok ok) {
    if (text.empty() || text.front() == u'.' || text.back() == u'.') return false;
    char16_t prev = 0;
    for (char16_t c : text) {
        if (c == u'.' ? prev == u'.' : !ok(c)) return false;
        prev = c;
    }
    return true;
}

}  // namespace

// ---- dispatch ----

bool KT_GrellTrans::exec_one(KT_FileReq* req) {
    auto* one = dynamic_cast<KT_FileReqTransOne*>(req);
    if (!KT_Grell::exec_req(req) || !one) {
        set_result(req, false);
        return false;
    }
    KT_TransLogTrans& log = *one->journal();
    bool first = false;
    bool ok = journal_begin(log, first);
    if (ok && !one->man()) {
        req->eh().set_err(2, u"The request has no file manager.");
        ok = false;
    }
    if (ok) {
        req->reset_executed();
        if (auto* perm = dynamic_cast<KT_FileReqTransSetPerm*>(req))
            ok = proc_set_perm(*perm);
        else if (auto* crawl = dynamic_cast<KT_FileReqTransCrawl*>(req))
            ok = proc_crawl(*crawl);
        else if (auto* watch = dynamic_cast<KT_FileReqTransWatch*>(req))
            ok = proc_watch(*watch);
        else
            ok = false;
    }
    journal_end(req, log, ok);
    return ok;
}

bool KT_GrellTrans::is_link(const KT_FileData& entry) {
    return entry.is_lnk() ||
           (entry.valid_accf() && !entry.accf().empty() && entry.accf().view()[0] == u'l');
}

// ---- set permissions, lock, unlock ----

// One entry to change: its listed data and path, and the child request's observer.
struct KT_GrellTrans::PermStep {
    std::unique_ptr<KT_FileData> entry;
    KT_PathDefDir path;
    KT_FileReqObs obs;
    bool started = false;
};

bool KT_GrellTrans::start_perm(KT_FileReqTransSetPerm& req, PermStep& step) {
    KT_TransLogTransSetPerm& log = req.log();
    if (!put_fop(log, step.path, KT_FOP_PENDING, 0)) return false;
    KT_FileReq* child = nullptr;
    switch (req.fileop()) {
        case KT_FILEOP_LOCK:
            child = new KT_FileReqLock(
                req.eh(), step.path, static_cast<std::uint32_t>(log.lock_type()), log.lock_tmout());
            break;
        case KT_FILEOP_UNLOCK: {
            // The selected tokens; without a selection, those the journal recorded for the
            // entry, else every lock the listing shows.
            KT_String tokens = log.lock_tkn();
            if (tokens.empty()) tokens = log.lck_tkn(step.path.def(), true);
            child = new KT_FileReqUnlock(step.entry.get(), req.eh(), step.path, tokens);
            break;
        }
        default: {
            const KT_FileReqTransParamsSetPerm p = log.params();
            child = new KT_FileReqChmod(step.entry.get(), req.eh(), step.path.def(), p.perm(),
                                        p.mask());
            break;
        }
    }
    std::uint32_t id = 0;
    if (!req.man()->add(child, &req, &step.obs, KT_REQ_STAT_QUEUED, &id)) return false;
    step.started = true;
    (void)log.set_id_req_child(step.path, id);
    return true;
}

bool KT_GrellTrans::finish_perm(KT_FileReqTransSetPerm& req, PermStep& step) {
    KT_TransLogTransSetPerm& log = req.log();
    (void)log.set_id_req_child(step.path, 0);
    if (step.obs.status() != KT_REQ_STAT_READY) {
        if (req.stopped()) return true;
        // An entry that keeps failing is skipped before the folder runs out of tries; any other
        // stays pending and the folder's next attempt changes it again.
        const std::uint32_t limit = entry_tries(req);
        if (log.inc_err(step.path, limit) != KT_LOG_SKIP_ERRORS) {
            req.set_executed(false);
            return true;
        }
        req.eh().set_err(1, u"The entry %s is skipped after %u failed attempts.",
                         step.path.def().last(), limit);
        return put_fop(log, step.path, KT_FOP_SKIP_ERRORS, kOpSetPerm);
    }
    if (!log.clr_answer(KT_LOG_ASK_OVERWRITE, step.path.def())) return false;
    if (!put_fop(log, step.path, KT_FOP_DONE, kOpSetPerm)) return false;
    // The journal is the list of the locks the request holds.
    if (req.fileop() == KT_FILEOP_LOCK || req.fileop() == KT_FILEOP_UNLOCK) {
        KT_TransLogFileGrpLck lck;
        lck.path = step.path;
        if (req.fileop() == KT_FILEOP_LOCK) lck.token = step.obs.text();
        return log.set_lck(lck);
    }
    return true;
}

bool KT_GrellTrans::run_perm(KT_FileReqTransSetPerm& req,
                             std::vector<std::unique_ptr<PermStep>>& steps) {
    const std::size_t per_batch = ntmpfiles_ == 0 ? steps.size() : ntmpfiles_;
    std::size_t at = 0;
    while (at < steps.size() && req.executed()) {
        const std::size_t end = std::min(steps.size(), at + per_batch);
        // Every child that was queued is waited for before the steps can go.
        bool ok = true;
        for (std::size_t i = at; i < end && ok && !req.stopped(); ++i)
            ok = start_perm(req, *steps[i]);
        for (std::size_t i = at; i < end; ++i)
            if (steps[i]->started) steps[i]->obs.wait();
        for (std::size_t i = at; i < end && ok; ++i)
            if (steps[i]->started) ok = finish_perm(req, *steps[i]);
        if (!ok) return false;
        at = end;
    }
    return true;
}

bool KT_GrellTrans::perm_self(KT_FileReqTransSetPerm& req, const KT_FileData& entry,
                              const KT_PathDefDir& path) {
    std::vector<std::unique_ptr<PermStep>> one;
    one.push_back(std::make_unique<PermStep>());
    one.back()->entry = entry.clone();
    one.back()->path = path;
    return run_perm(req, one);
}

bool KT_GrellTrans::perm_dir(KT_FileReqTransSetPerm& req, const KT_PathDef& dir,
                             const KTTL::KT_ListVal<KT_String>* names) {
    for (;;) {
        req.reset_executed();
        if (!perm_round(req, dir, names)) return false;
        if (req.executed() || req.stopped()) return true;
        // A folder that went away leaves nothing to do.
        bool found = true;
        if (!KT_FileManSync::path_exists(dir, req, *req.man(), found)) return false;
        if (req.executed() && !found) {
            req.reset_executed();
            return true;
        }
        if (!req.can_retry()) {
            req.set_executed(false);
            return true;
        }
    }
}

bool KT_GrellTrans::perm_round(KT_FileReqTransSetPerm& req, const KT_PathDef& dir,
                               const KTTL::KT_ListVal<KT_String>* names) {
    KT_TransLogTransSetPerm& log = req.log();
    KT_FileReqMan& man = *req.man();
    const bool cs = man.case_sens();
    KT_FileListStore store(cs);
    if (!KT_FileManSync::scan_wait(req, store, man, dir)) return false;
    if (!req.executed() || req.stopped()) return true;
    const KT_FileReqTransParamsSetPerm p = log.params();
    if (names && p.forced_exec() != KT_FEXEC_ON) {
        KT_String missing;
        for (unsigned i = 0; i < names->list_count(); ++i) {
            const KT_String& n = names->at(i);
            const bool there =
                std::any_of(store.nodes().begin(), store.nodes().end(), [&](const auto& node) {
                    return node->data().valid_name() && node->data().name().compare(n, cs) == 0;
                });
            if (!there) missing = missing.empty() ? n : missing + u", " + n;
        }
        if (!missing.empty()) req.eh().set_err(1, u"The file(s) %s could not be found.", missing);
    }
    const bool local = dynamic_cast<KT_FileManStd*>(&man) != nullptr;
    struct Dir {
        std::unique_ptr<KT_FileData> entry;
        KT_PathDefDir path;
        bool matched;
        bool done;  // its own change was made in an earlier run
    };
    std::vector<Dir> dirs;
    std::vector<std::unique_ptr<PermStep>> files;
    for (const auto& node : store.nodes()) {
        const KT_FileData& e = node->data();
        if (!e.valid_name() || !kt_plain_name(e.name())) continue;
        if (names && !kt_name_listed(*names, e.name(), cs)) continue;
        const KT_PathDef path = kt_child_path(dir, e.name());
        if (path.empty()) return false;
        // A link is neither changed nor followed: the change would reach whatever it points to.
        if (is_link(e)) {
            req.eh().set_err(1, u"The symbolic link %s is left as it is.", e.name());
            continue;
        }
        if (!log.proc_file(e)) continue;
        bool descend = true;
        const bool match = p.filter().matches(e, cs, false, &descend);
        const bool walk = e.is_dir() && descend && p.filter().recursive();
        if (!match && !walk) continue;
        const KT_PathDefDir key(path, e.is_dir());
        if (local && KT_TmpFileMan::singleton().path_log().is_parent(path, true, nullptr)) {
            if (!put_fop(log, key, KT_FOP_SKIP_TEMP, 0)) return false;
            continue;
        }
        // Entries done or skipped in an earlier run are passed over; below a folder whose own
        // change was made the walk goes on (the records of its contents tell what is left).
        const std::uint8_t state = log.status(key, nullptr, nullptr, nullptr);
        if (e.is_dir() && (state == KT_FOP_PENDING || state == KT_FOP_DONE)) {
            dirs.push_back(Dir{e.clone(), key, match, state == KT_FOP_DONE});
            continue;
        }
        if (state != KT_FOP_PENDING) continue;
        auto step = std::make_unique<PermStep>();
        step->entry = e.clone();
        step->path = key;
        files.push_back(std::move(step));
    }
    const auto by_name = [](const KT_PathDefDir& a, const KT_PathDefDir& b) {
        return a.def().last().compare(b.def().last(), false) < 0;
    };
    std::sort(dirs.begin(), dirs.end(),
              [&](const Dir& a, const Dir& b) { return by_name(a.path, b.path); });
    std::stable_sort(files.begin(), files.end(),
                     [&](const auto& a, const auto& b) { return by_name(a->path, b->path); });
    for (Dir& d : dirs) {
        // A folder that does not match the filter keeps its own bits in either order.
        const bool change = d.matched && !d.done;
        if (!req.executed() || req.stopped()) return true;
        if (change && !p.subdirs_first() && !perm_self(req, *d.entry, d.path)) return false;
        if (!req.executed() || req.stopped()) return true;
        if (p.filter().recursive()) {
            if (!perm_dir(req, d.path.def(), nullptr)) return false;
            if (!req.executed() || req.stopped()) return true;
        }
        if (change && p.subdirs_first() && !perm_self(req, *d.entry, d.path)) return false;
    }
    return run_perm(req, files);
}

bool KT_GrellTrans::proc_set_perm(KT_FileReqTransSetPerm& req) {
    const KT_TransFileSet set = req.log().set();
    const KTTL::KT_ListVal<KT_String>& names = set.list_files();
    return perm_dir(req, set.path(), names.list_count() > 0 ? &names : nullptr);
}

// ---- crawl ----

bool KT_GrellTrans::crawl_links(KT_FileReqTransCrawl& req, const KT_String& links, bool& capped) {
    KT_TransLogTransCrawl& log = req.log();
    const KT_PathMan rules = req.man()->man_path();
    const KT_FileReqTransParamsCrawl p = log.params();
    const std::uint32_t cap = log.max_pages();
    unsigned known = log.pages();
    std::u16string_view rest = links.view();
    while (!rest.empty()) {
        const std::size_t end = rest.find(u"\r\n");
        const KT_String link(rest.substr(0, end));
        rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 2);
        if (link.empty() || !KT_UriMan::is_html(link)) continue;
        KT_PathDef path;
        if (!rules.split_path(link, path) || !path.set_dir_pre(rules)) continue;
        const bool is_dir = link.ends_with(KT_String(rules.dir_sep()), true);
        const KT_PathDefDir key(path, is_dir);
        bool found = false;
        (void)log.status(key, nullptr, nullptr, &found);
        if (found) continue;
        const bool match = p.filter().matches(
            KT_FileData(path.empty() ? link : path.last(), is_dir), rules.case_sens(), false);
        if (match && known >= cap) {
            capped = true;
            continue;
        }
        if (!put_fop(log, key, match ? KT_FOP_PENDING : KT_FOP_SKIP_FILTER, KT_FOP_OP_CRAWL))
            return false;
        if (match) ++known;
    }
    return true;
}

bool KT_GrellTrans::crawl_pass(KT_FileReqTransCrawl& req, bool& any) {
    KT_TransLogTransCrawl& log = req.log();
    std::vector<KT_PathDefDir> pages = log.pop_unproc();
    any = !pages.empty();
    std::sort(pages.begin(), pages.end(), [](const KT_PathDefDir& a, const KT_PathDefDir& b) {
        if (a.is_dir() != b.is_dir()) return a.is_dir();
        return a.def().last().compare(b.def().last(), false) < 0;
    });
    const std::size_t per_batch = ntmpfiles_ == 0 ? pages.size() : ntmpfiles_;
    bool capped = false;
    for (std::size_t at = 0; at < pages.size() && req.executed();) {
        const std::size_t end = std::min(pages.size(), at + per_batch);
        std::vector<std::unique_ptr<KT_FileReqObs>> obs;
        bool ok = true;
        for (std::size_t i = at; i < end && ok && !req.stopped(); ++i) {
            obs.push_back(std::make_unique<KT_FileReqObs>());
            std::uint32_t id = 0;
            ok = req.man()->add(new KT_FileReqCrawl(req.eh(), pages[i]), &req, obs.back().get(),
                                KT_REQ_STAT_QUEUED, &id);
            if (!ok) obs.pop_back();
        }
        for (auto& o : obs) o->wait();
        for (std::size_t i = 0; i < obs.size() && ok && !req.stopped(); ++i) {
            const KT_PathDefDir& page = pages[at + i];
            if (obs[i]->status() != KT_REQ_STAT_READY) {
                const std::uint32_t limit = entry_tries(req);
                if (log.inc_err(page, limit) != KT_LOG_SKIP_ERRORS) {
                    req.set_executed(false);
                    continue;
                }
                ok = put_fop(log, page, KT_FOP_SKIP_ERRORS, KT_FOP_OP_CRAWL);
                continue;
            }
            ok = put_fop(log, page, KT_FOP_DONE, KT_FOP_OP_CRAWL) &&
                 crawl_links(req, obs[i]->text(), capped);
        }
        if (!ok) return false;
        at = end;
    }
    if (capped)
        return log.add_msg(KT_String::format_impl(u"The crawl stops at %u pages: further links "
                                                  u"are not followed.",
                                                  log.max_pages()),
                           KT_LOG_MSG_OTHER, true);
    return true;
}

bool KT_GrellTrans::proc_crawl(KT_FileReqTransCrawl& req) {
    KT_TransLogTransCrawl& log = req.log();
    const KT_TransFileSet set = log.set();
    const KT_PathMan rules = req.man()->man_path();
    // The start pages are recorded once; "." or an empty name stands for the folder itself.
    for (unsigned i = 0; i < set.list_files().list_count(); ++i) {
        const KT_String& name = set.list_files().at(i);
        const bool self = name.empty() || name == KT_String(u".");
        const KT_PathDefDir key(self ? set.path() : kt_child_path(set.path(), name), self);
        if (key.empty()) return false;
        bool found = false;
        (void)log.status(key, nullptr, nullptr, &found);
        if (!found && !put_fop(log, key, KT_FOP_PENDING, KT_FOP_OP_CRAWL)) return false;
    }
    const bool recursive = log.params().filter().recursive();
    for (;;) {
        req.reset_executed();
        bool any = false;
        if (!crawl_pass(req, any)) return false;
        if (req.stopped() || !any) break;
        if (!req.executed() && !req.can_retry()) break;
        // Without a recursive filter only the start pages are visited.
        if (!recursive) break;
    }
    if (!req.executed() || req.stopped() || !log.params().export_file()) return true;
    return crawl_export(req);
}

bool KT_GrellTrans::crawl_export(KT_FileReqTransCrawl& req) {
    KT_TransLogTransCrawl& log = req.log();
    auto* http = dynamic_cast<KT_FileManHttp*>(req.man());
    if (!http) return true;
    const KT_FileReqTransParamsCrawl p = log.params();
    const KT_PathMan rules = req.man()->man_path();
    std::vector<KT_String> paths;
    for (const KT_PathDefDir& page : log.visited()) {
        KT_String text;
        if (!rules.build_path(text, page.def(), false, 0)) continue;
        paths.push_back(page.is_dir() ? rules.compl_dir(text) : text);
    }
    KT_Stream out(4096);
    if (!KT_SiteMapExpMan::export_map(http->params().addr_dst(), paths, p.only_web_pages(), out,
                                      p.export_type())) {
        req.set_executed(false);
        return true;
    }
    KT_File file(p.export_path(), KT_String(u"wb"));
    if (!file.open()) {
        const int err = errno;
        req.set_executed(false);
        const std::string why = std::strerror(err);
        return log.add_msg(
            KT_String::format_impl(u"Couldn't open the file %s for writing (%s).", p.export_path(),
                                   utf8_to_str(why.data(), static_cast<std::uint32_t>(why.size()))),
            KT_LOG_MSG_ERROR, true);
    }
    const bool written = out.length() == 0 || file.write(out.data(), out.length()) == out.length();
    file.close();
    if (!written) {
        req.set_executed(false);
        return true;
    }
    return log.add_msg(
        KT_String::format_impl(u"The file %s has been successfully created.", p.export_path()),
        KT_LOG_MSG_OTHER, true);
}

// ---- watch ----

void KT_GrellTrans::set_watch_templates(const KT_String& ok, const KT_String& err) {
    std::lock_guard guard(templates_lock());
    template_text(true) = ok;
    template_text(false) = err;
}

void KT_GrellTrans::load_watch_templates() {
    set_watch_templates(KT_File::load_str(KT_String(u"wpatt-ok.def")),
                        KT_File::load_str(KT_String(u"wpatt-err.def")));
}

bool KT_GrellTrans::mail_addr_ok(const KT_String& addr) {
    const std::u16string_view a = addr.view();
    if (a.empty() || a.size() > 254 || a.front() == u'-') return false;
    // No white space, no control characters (CR and LF among them), nothing but ASCII.
    for (char16_t c : a)
        if (c <= 0x20 || c >= 0x7F) return false;
    const std::size_t at = a.rfind(u'@');
    if (at == std::u16string_view::npos || a.find(u'@') != at) return false;
    const std::u16string_view local = a.substr(0, at);
    const std::u16string_view domain = a.substr(at + 1);
    if (local.size() > 64 || !dot_atom(local, atext)) return false;
    if (!dot_atom(domain, [](char16_t c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                   (c >= u'0' && c <= u'9') || c == u'-';
        }))
        return false;
    // No label starts or ends with a hyphen.
    for (std::size_t i = 0; i < domain.size(); ++i) {
        if (domain[i] != u'-') continue;
        if (i == 0 || i + 1 == domain.size() || domain[i - 1] == u'.' || domain[i + 1] == u'.')
            return false;
    }
    return true;
}

bool KT_GrellTrans::watch_mail(KT_FileReqTransWatch& req, bool server_ok) {
    KT_TransLogTransWatch& log = req.log();
    const KT_String addr = log.email();
    if (addr.empty()) return true;
    KT_String text;
    {
        std::lock_guard guard(templates_lock());
        text = template_text(server_ok);
        if (text.empty() || template_text(!server_ok).empty()) return true;
    }
    if (!mail_addr_ok(addr)) {
        return log.add_msg(KT_String::format_impl(u"The e-mail address %s is not valid; no mail "
                                                  u"is sent.",
                                                  addr.convert(u"\r\n", u' ')),
                           KT_LOG_MSG_ERROR, true);
    }
    KT_Time now;
    now.now();
    text = text.replace(KT_String(u"%DS%"), req.man()->man_path().dir_pre(), true);
    text = text.replace(KT_String(u"%TM%"), now.as_str(u"%c"), true);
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

bool KT_GrellTrans::proc_watch(KT_FileReqTransWatch& req) {
    KT_TransLogTransWatch& log = req.log();
    bool was_ok = true;
    while (req.executed() && !req.stopped()) {
        KT_Time before;
        (void)log.last_msg(&before);
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        const KT_MANAGE_CMD cmd = log.use_pwd() ? KT_MANAGE_CHECK_PWD : KT_MANAGE_CHECK_NOOP;
        if (!req.man()->add(new KT_FileReqUMan(req.eh(), 0, cmd, KT_String()), &req, &obs,
                            KT_REQ_STAT_QUEUED, &id))
            return false;
        obs.wait();
        if (req.stopped()) break;
        const bool ok = obs.status() == KT_REQ_STAT_READY;
        KT_Time after;
        (void)log.last_msg(&after);
        // A repeated line counts up the last message instead of adding one.
        if (ok) {
            if (!log.add_msg(KT_String(u"Server OK"), KT_LOG_MSG_OTHER, false)) return false;
        } else if (was_ok && after.impl() == before.impl()) {
            if (!log.add_msg(KT_String(u"Server ERROR"), KT_LOG_MSG_ERROR, false)) return false;
        }
        if (ok != was_ok && !watch_mail(req, ok)) return false;
        was_ok = ok;
        // The check's failure is the server's, not the watch's.
        req.reset_executed();
        KT_Time start;
        start.now();
        for (;;) {
            if (req.stopped()) break;
            KT_Time t;
            t.now();
            const std::int64_t passed = t.impl() - start.impl();
            const std::int64_t interval = log.tm_poll();
            if (passed >= interval) break;
            const std::int64_t wait =
                std::min<std::int64_t>(interval - passed, std::int64_t{kMaxWatchWait});
            req.change_event().wait(static_cast<unsigned>(wait * 1000));
        }
    }
    return true;
}
