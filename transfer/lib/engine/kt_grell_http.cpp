#include "engine/kt_grell_http.h"

#include <algorithm>
#include <memory>

#include "core/kt_err_handler.h"
#include "core/kt_log.h"
#include "core/kt_sess_msg.h"
#include "core/kt_uri.h"
#include "core/kt_utf8.h"
#include "http/kt_html.h"
#include "http/kt_http_dav.h"
#include "net/kt_file_man_base.h"
#include "net/kt_thread_net.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_req_trans_ops.h"
#include "requests/kt_retry_rule.h"
#include "requests/kt_trans_log_trans.h"

// The entries of one listing: into the request's store, or into one scan message for the tree.
struct KT_GrellHttp::Sink {
    Sink(KT_FileListStore* s, const KT_PathDef& path, bool cs)
        : store(s), case_sens(cs), scan(s ? nullptr : std::make_unique<KT_MsgTreeScan>(path)) {}

    bool take(const KT_FileData& entry) {
        auto node = std::make_unique<KT_FileTreeNode>(case_sens, entry, KT_TREE_NODE_NEW);
        if (store) return store->append(std::move(node));
        if (!scan->insert(node.get())) return false;
        node.release();
        return true;
    }

    KT_FileListStore* store;
    bool case_sens;
    std::unique_ptr<KT_MsgTreeScan> scan;
};

namespace {

bool equal_text(const KT_String& a, const KT_String& b, bool case_sens) {
    return a.compare(b, case_sens) == 0;
}

}  // namespace

KT_GrellHttp::KT_GrellHttp(KT_HttpSite* man, KT_Informer* informer, KT_SSLCtxImpl* tls)
    : KT_Grell(informer), man_(man) {
    http_.set_informer(informer);
    http_.set_file_man(&man->user());
    http_.set_tls_ctx(tls);
}

KT_GrellHttp::~KT_GrellHttp() {
    KT_Thread::wait_term();
    http_.close_all();
}

void KT_GrellHttp::set_id(std::uint32_t id) {
    KT_Grell::set_id(id);
    http_.set_id(id);
}

void KT_GrellHttp::sess_log(const char16_t* text) {
    if (!KT_ThreadNet::conn_log()) return;
    if (KT_Informer* inf = informer())
        inf->send(
            new KT_MsgSessLog(id(), KT_SessLogInfo(KT_SESS_LOG_STATUS, KT_String(text), false)));
}

void KT_GrellHttp::raw_listing(std::string_view body) {
    KT_Informer* inf = informer();
    if (!inf || !KT_ThreadNet::conn_log()) return;
    std::u16string text;
    for (const char c : body)
        if (c != '\r' && c != '\n') text.push_back(static_cast<unsigned char>(c));
    if (inf && !text.empty())
        inf->send(new KT_MsgSessLog(
            id(), KT_SessLogInfo(KT_SESS_LOG_LIST, KT_String(std::u16string_view(text)), false)));
}

bool KT_GrellHttp::exec_act(KT_FileReq* req, KT_HttpAct& act, bool report, bool keep) {
    const bool ok = http_.exec(&req->eh(), act, req, report) && act.success();
    if (!ok && !keep) req->set_executed(false);
    return ok;
}

bool KT_GrellHttp::text_of(const KT_PathDef& path, KT_String& text) const {
    KT_Stat st(opts_.man_path().build_path(text, path, false, 0), KT_STAT_AT);
    if (st) st = KT_Stat(!text.empty(), KT_STAT_AT);
    return st;
}

KT_String KT_GrellHttp::dir_text(const KT_String& text) const {
    return opts_.man_path().compl_dir(text);
}

KT_PathDef KT_GrellHttp::parent_of(const KT_PathDef& path) const {
    KT_PathDef parent(path);
    if (parent.entries() > parent.first_ind() + 1) parent.remove_last();
    return parent;
}

bool KT_GrellHttp::exec_req(KT_FileReq* req) {
    if (!KT_Grell::exec_req(req)) {
        set_result(nullptr, false);
        return false;
    }
    // Permissions, server-to-server transfers and links do not exist on HTTP: the base's
    // handlers fail them.
    KT_ErrSeen seen;
    http_.clear_status();
    const bool ok = exec_op(req);
    const KT_String error = http_.last_err();
    // A failure nobody reported (a refused certificate, a lost connection) reaches the request's
    // error handler, so the request that waits for this one can say why, and which protocol
    // said it, as every report of the protocol manager does.
    if ((!ok || !req->executed()) && !req->stopped() && seen.last().empty() && !error.empty())
        req->eh().set_err(1, u"HTTP: %s", error);
    end_req(req, ok, error);
    return ok;
}

void KT_GrellHttp::set_result(KT_FileReq* req, bool ok) {
    KT_Grell::set_result(req, ok);
    // Work the server refused on a live connection with a client error (no access, no such file
    // or folder, no folders made there) is refused again by every later try: the request gives
    // up at once instead of asking for it again. A "too many requests" or a server error may
    // pass. No connection or no answer in time is tried again after the restart wait until the
    // retries run out: then the server counts as unreachable and the transfer that waits for it
    // ends, as with FTP and SFTP (not once the server was refused: its certificate not trusted).
    const bool lost = http_.conn_failed();
    const bool final = req && !lost && kt_retry::kind_refusable(req->type()) &&
                       kt_retry::http_final(http_.status());
    KT_FileManBase* fm = http_.file_man();
    conn_result(req, ok, lost, fm && fm->refused(), final);
}

// ---- listings ------------------------------------------------------------------------------

bool KT_GrellHttp::probe_dav(KT_FileReq* req, const KT_PathDef& dir,
                             std::unique_ptr<KT_HttpActPropfind>* listing) {
    if (man_->path_type(dir) != KT_HTTP_DOC_DIR_ALL) return true;
    KT_String text;
    if (!text_of(dir, text)) return false;
    text = dir_text(text);
    sess_log(u"No server paths specified.");
    sess_log(u"Probing for WebDAV support ...");
    // The probe lists the folder the way its listing does, so that a listing that follows takes
    // its members from it instead of asking for them again.
    auto probe = std::make_unique<KT_HttpActPropfind>(text, false);
    probe->set_ranges(man_->ranges(text) > 0);
    KT_HttpActPropfind& act = *probe;
    bool dav = exec_act(req, act, false, true);
    // A refusal on a live connection only tells that the directory is not a collection.
    if (!dav && http_.no_conn()) req->set_executed(false);
    if (dav && act.items().empty()) {
        sess_log(u"No files found.");
        sess_log(u"Parsing the directory index (HTML) ...");
        std::vector<KT_String> links;
        if (!parse_index(req, text, false, links)) return false;
        dav = links.empty();
    }
    if (!req->executed()) return true;
    sess_log(dav ? u"WebDAV supported." : u"WebDAV not supported.");
    (void)man_->ntf_pool(KT_MAN_NTF_DOC_ADD, dav ? text : text + u".");
    if (dav && listing && !act.items().empty()) *listing = std::move(probe);
    return true;
}

namespace {

KT_String from_utf8(const std::string& text) {
    return utf8_to_str(text.data(), static_cast<std::uint32_t>(text.size()));
}

}  // namespace

namespace {

// An entry with the locks a server described on its resource.
KT_FileDataDav with_locks(const KT_FileData& entry, const std::vector<KT_HttpDavLock>& locks) {
    KT_FileDataDav dav(entry);
    for (const KT_HttpDavLock& l : locks)
        dav.add(KT_FileDavLock(from_utf8(l.token), from_utf8(l.owner), from_utf8(l.scope),
                               from_utf8(l.depth), from_utf8(l.timeout)));
    return dav;
}

}  // namespace

// A listed resource with the locks the server reported on it.
KT_FileDataDav KT_GrellHttp::dav_entry(const KT_HttpDavItem& item) {
    return with_locks(static_cast<const KT_FileData&>(item.entry), item.locks);
}

bool KT_GrellHttp::propfind_list(KT_FileReq* req, const KT_String& dir, Sink& sink,
                                 const KT_HttpActPropfind* probed) {
    send_status(KT_String(u"LIST ") + dir, KT_String());
    // The entries carry the locks the server lists on them, in a request's store as well: an
    // unlock without chosen tokens releases the locks its listing found.
    KT_HttpActPropfind own(dir, false);
    if (!probed) {
        // A multistatus does not say whether the files come in ranges; what the folder's GET
        // and HEAD responses told does.
        own.set_ranges(man_->ranges(opts_.man_path().compl_dir(dir)) > 0);
        if (!exec_act(req, own)) {
            if (http_.outcome() == KT_HTTP_OUT_NOT_FOUND)
                (void)man_->ntf_pool(KT_MAN_NTF_DOC_DEL, dir);
            return true;
        }
    }
    const KT_HttpActPropfind& act = probed ? *probed : own;
    if (man_->user().raw_list()) raw_listing(act.response());
    for (const KT_HttpDavItem& item : act.items()) {
        if (sink.store && !sink.store->matches(item.entry.name())) continue;
        if (!sink.take(dav_entry(item))) return false;
    }
    return true;
}

namespace {

// A GET of a page that hands a redirection back instead of following it: the listing judges it.
class KT_HttpActCrawlHere : public KT_HttpActCrawl {
public:
    using KT_HttpActCrawl::KT_HttpActCrawl;
    bool follows_redirects() const override { return false; }
};

}  // namespace

bool KT_GrellHttp::head_doc(KT_FileReq* req, const KT_ScanPathDef& entry, Sink& sink) {
    if (entry.dir) return sink.take(KT_FileData(entry.name, true));
    send_status(KT_String(u"HEAD ") + entry.doc, KT_String());
    KT_HttpActHeadEntry act(entry.doc);
    if (exec_act(req, act, false, true)) return head_ended(req, entry, act, sink);
    // Without an answer (no connection, none in time, one that does not parse) the listing
    // fails, and is tried again as the retry rule says.
    if (http_.status() == 0 || http_.conn_failed()) {
        req->set_executed(false);
        return true;
    }
    // A login refused or not given: the file's own GET is refused for good as well.
    return sink.take(KT_FileData(entry.name, false));
}

bool KT_GrellHttp::head_ended(KT_FileReq* req, const KT_ScanPathDef& entry,
                              const KT_HttpActHeadEntry& act, Sink& sink) {
    if (act.found()) {
        man_->note_ranges(entry.doc, (act.entry().flags() & KT_FD_MULTI_FRAG) != 0);
        // The entry is named after the document's last name, which is the entry's.
        return sink.take(act.entry());
    }
    if (act.status() == 404) {
        // A document that is gone leaves the site's list; the listing goes on without it.
        (void)man_->ntf_pool(KT_MAN_NTF_DOC_DEL, entry.doc);
        KT_LogMan::singleton().log_format(
            KT_LOG_INFO, u"HTTP: %s%s: 404 Not Found; it is left out of the listing.",
            http_.server(), entry.doc);
        return true;
    }
    if (act.status() < 400) return head_moved(req, entry, act.location(), sink);
    // Refused, or not now: the file is listed without size and time, and its own GET decides
    // under the retry rule (skipped with the server's answer, or tried again). One file's
    // answer does not decide for its folder.
    return sink.take(KT_FileData(entry.name, false));
}

namespace {

// Files whose HEADs go in one chain at most: its requests are built before it starts, and a stop
// early in it builds the rest again.
constexpr std::size_t kHeadChain = 64;

}  // namespace

bool KT_GrellHttp::head_docs(KT_FileReq* req, const std::vector<KT_ScanPathDef>& entries,
                             Sink& sink) {
    for (std::size_t at = 0; at < entries.size() && req->executed() && !req->stopped();) {
        // Asked each time: an authentication round may have chosen a scheme that chains cannot
        // carry.
        if (http_.can_chain()) {
            if (!head_chain(req, entries, at, sink)) return false;
        } else if (!head_doc(req, entries[at++], sink)) {
            return false;
        }
    }
    return true;
}

bool KT_GrellHttp::head_chain(KT_FileReq* req, const std::vector<KT_ScanPathDef>& entries,
                              std::size_t& at, Sink& sink) {
    std::vector<std::unique_ptr<KT_HttpActHeadEntry>> heads;
    std::vector<KT_HttpAct*> acts;
    for (std::size_t i = at; i < entries.size() && heads.size() < kHeadChain; ++i) {
        if (entries[i].dir) continue;
        send_status(KT_String(u"HEAD ") + entries[i].doc, KT_String());
        heads.push_back(std::make_unique<KT_HttpActHeadEntry>(entries[i].doc));
        acts.push_back(heads.back().get());
    }
    const std::size_t ended =
        acts.empty() ? 0 : http_.exec_chain(&req->eh(), acts, req, nullptr, true);
    // The entries up to the file the chain stopped at, in order.
    for (std::size_t file = 0; at < entries.size(); ++at) {
        const KT_ScanPathDef& entry = entries[at];
        if (entry.dir) {
            if (!sink.take(KT_FileData(entry.name, true))) return false;
            continue;
        }
        if (file == ended) break;
        if (!head_ended(req, entry, *heads[file++], sink)) return false;
    }
    if (ended == heads.size() || req->stopped()) return true;
    if (http_.conn_failed()) {
        req->set_executed(false);
        return true;
    }
    // The others go in a new chain; a file that no chain ends goes alone, as exec runs it (an
    // authentication round, a connection the server closed on it).
    if (ended > 0) return true;
    return head_doc(req, entries[at++], sink);
}

// A document that answers with a redirection. Without a target there is no entry; to itself it
// fails; to another protocol it fails with a message. "/dir" sent to "/dir/" on this server makes
// the entry a folder (recorded as one whose subtree is used when its place cannot be listed);
// any other target gives no entry.
bool KT_GrellHttp::head_moved(KT_FileReq* req, const KT_ScanPathDef& entry,
                              const KT_String& target, Sink& sink) {
    if (target.empty()) return true;
    KT_String path;
    switch (on_server(target, KT_String(opts_.man_path().dir_sep()), path)) {
        case KT_LINK_PROTOCOL:
            req->eh().set_err(1, KT_String(u"Redirections to other protocols are not supported."));
            req->set_executed(false);
            return true;
        case KT_LINK_SERVER:
            return true;
        default:
            break;
    }
    const KT_PathMan& rules = opts_.man_path();
    if (path.compare(entry.doc, rules.case_sens()) == 0) {
        req->set_executed(false);
        return true;
    }
    const KT_String sep(rules.dir_sep());
    const bool to_dir = path.ends_with(sep, true);
    const KT_String bare_target = to_dir ? path.part(0, path.length() - 1) : path;
    const KT_String bare_doc =
        entry.doc.ends_with(sep, true) ? entry.doc.part(0, entry.doc.length() - 1) : entry.doc;
    if (bare_target.compare(bare_doc, rules.case_sens()) != 0) return true;
    KT_PathDef place;
    if (!rules.split_path(path, place) || !place.set_dir_pre(rules)) return false;
    if (to_dir && !man_->path_allowed(place)) (void)man_->ntf_pool(KT_MAN_NTF_DOC_ADD, path + u"*");
    return sink.take(KT_FileData(entry.name, to_dir));
}

bool KT_GrellHttp::failed(KT_FileReq* req) {
    const KT_String error = http_.last_err();
    if (!req->stopped() && !error.empty()) req->eh().set_err(1, u"HTTP: %s", error);
    req->set_executed(false);
    return true;
}

bool KT_GrellHttp::fetch_page(KT_FileReq* req, KT_String& at, std::string& body,
                              std::vector<KT_String>& found) {
    const KT_PathMan& rules = opts_.man_path();
    for (unsigned hop = 0; hop <= KT_HttpMan::kMaxRedirects && !req->stopped(); ++hop) {
        KT_HttpActCrawlHere act(at);
        if (exec_act(req, act, false, true)) {
            body = act.page();
            return true;
        }
        if (http_.outcome() == KT_HTTP_OUT_NOT_FOUND) {
            (void)man_->ntf_pool(KT_MAN_NTF_DOC_DEL, at);
            return false;
        }
        if (http_.outcome() != KT_HTTP_OUT_OTHER) return !failed(req);
        // A redirection is followed within this server only; elsewhere the page is skipped.
        KT_String target;
        if (http_.location().empty() ||
            on_server(http_.location(), KT_String(rules.dir_sep()), target) != KT_LINK_HERE ||
            target.compare(at, rules.case_sens()) == 0)
            return false;
        if (!rules.is_dir(target) && !KT_UriMan::is_html(target)) {
            // Not a page: the target is a link of the page.
            found.push_back(target);
            return false;
        }
        at = target;
    }
    return false;
}

bool KT_GrellHttp::parse_index(KT_FileReq* req, const KT_String& page, bool crawl,
                               std::vector<KT_String>& found) {
    send_status(KT_String::format_impl(u"%s %s", KT_String(u"GET"), page), KT_String());
    KT_String base = page;
    std::string body;
    if (!fetch_page(req, base, body, found)) return true;
    const KT_PathMan& rules = opts_.man_path();
    // Links are taken relative to the page's directory.
    if (!base.ends_with(KT_String(rules.dir_sep()), true)) {
        const std::size_t last = base.view().rfind(rules.dir_sep());
        base = base.part(
            0, last == std::u16string_view::npos ? 0 : static_cast<std::uint32_t>(last + 1));
    }
    KT_PathDef dir;
    if (!rules.split_path(base, dir)) return false;
    KT_PathDef with_pre(dir);
    if (!with_pre.set_dir_pre(rules)) return false;
    const bool allowed = man_->path_allowed(with_pre);
    std::vector<KT_String> links;
    if (crawl) {
        // A crawl takes every link to this server, at any depth.
        std::vector<KT_String> all;
        if (!KT_HtmlHelper::get_links(body, all)) return true;
        for (const KT_String& link : all) {
            KT_String path;
            if (server_path(link, base, path)) links.push_back(path);
        }
    } else {
        // A directory's index names its direct members.
        std::vector<KT_HttpIndexEntry> entries;
        if (!kt_html_index(body, kt_http_utf8(base), entries)) return true;
        for (const KT_HttpIndexEntry& e : entries)
            links.push_back(base + e.name + (e.dir ? KT_String(rules.dir_sep()) : KT_String()));
    }
    const KT_MAN_NTF kind = crawl ? KT_MAN_NTF_DOC_CRAWL : KT_MAN_NTF_DOC_ADD;
    for (const KT_String& link : links) {
        const bool is_dir = link.ends_with(KT_String(rules.dir_sep()), true);
        bool link_allowed = allowed;
        if (crawl) {
            KT_PathDef link_dir;
            if (!rules.split_path(link, link_dir)) continue;
            if (!is_dir) link_dir = parent_of(link_dir);
            link_allowed = link_dir.set_dir_pre(rules) && man_->path_allowed(link_dir);
        }
        // A folder of a site that cannot be listed is recorded as one whose subtree is used.
        if (!link_allowed) (void)man_->ntf_pool(kind, is_dir ? link + u"*" : link);
        const bool dupl = std::any_of(found.begin(), found.end(), [&](const KT_String& s) {
            return equal_text(s, link, rules.case_sens());
        });
        if (!dupl) found.push_back(link);
    }
    return true;
}

KT_GrellHttp::KT_LINK KT_GrellHttp::on_server(const KT_String& uri, const KT_String& base,
                                              KT_String& path) const {
    bool absolute = false;
    if (KT_UriMan::is_path(uri, &absolute)) {
        path = absolute ? uri : base + uri;
        return KT_LINK_HERE;
    }
    KT_String scheme, host, upath, port;
    KT_UriMan::split_uri(uri, scheme, host, upath, &port);
    const KT_String lower = scheme.lower();
    if (!scheme.empty() && lower != u"http" && lower != u"https") return KT_LINK_PROTOCOL;
    const KT_String where = port.empty() ? host : host + u":" + port;
    if (where.compare(http_.server(), false) != 0) return KT_LINK_SERVER;
    path = upath.empty() ? KT_String(opts_.man_path().dir_sep()) : upath;
    return KT_LINK_HERE;
}

bool KT_GrellHttp::server_path(const KT_String& link, const KT_String& base,
                               KT_String& path) const {
    if (on_server(link, base, path) != KT_LINK_HERE) return false;
    // Only paths that make a valid server path: no "." or ".." names, nothing empty.
    KT_PathDef names;
    const KT_PathMan& rules = opts_.man_path();
    if (!rules.split_path(path, names) || !names.validate_dav()) return false;
    const bool is_dir = path.ends_with(KT_String(rules.dir_sep()), true);
    if (!rules.build_path(path, names, false, 0) || path.empty()) return false;
    if (is_dir) path = dir_text(path);
    return true;
}

bool KT_GrellHttp::op_scan(KT_FileReqScan* req) {
    KT_FileListStore* store = req->store();
    KT_Informer* inf = informer();
    if (store) {
        store->clear();
    } else if (inf) {
        inf->send(new KT_MsgTreeNtf(req->path(), KT_TREE_NTF_STARTED, true, KT_String()));
    }
    Sink sink(store, req->path(), req->case_sens());
    const KT_PathDef& path = req->path();
    if (path.entries() <= path.first_ind()) {
        // The data source itself: its one entry is the server's root.
        if (!store) return false;
        return sink.take(KT_FileData(KT_String(opts_.man_path().dir_sep()), true));
    }
    KT_String text;
    if (!text_of(path, text)) return false;
    text = dir_text(text);
    std::unique_ptr<KT_HttpActPropfind> probed;
    if (!probe_dav(req, path, &probed)) return false;
    if (!req->executed()) return true;
    bool ok = true;
    if (man_->path_allowed(path, store)) {
        ok = propfind_list(req, text, sink, probed.get());
    } else {
        ok = list_from_docs(req, text, sink);
    }
    if (ok && req->executed() && sink.scan && inf) inf->send(sink.scan.release());
    return ok;
}

bool KT_GrellHttp::list_from_docs(KT_FileReqScan* req, const KT_String& text, Sink& sink) {
    const KT_PathMan& rules = opts_.man_path();
    const KT_HTTP_LIST_METHOD method = opts_.http().list_method();
    std::vector<KT_String> pages{text};
    std::vector<KT_String> done;
    auto known = [&](const std::vector<KT_String>& list, const KT_String& page) {
        return std::any_of(list.begin(), list.end(), [&](const KT_String& s) {
            return equal_text(s, page, rules.case_sens());
        });
    };
    while (method > KT_HTTP_LIST_DOCS && req->executed() && !pages.empty()) {
        const KT_String page = pages.front();
        pages.erase(pages.begin());
        std::vector<KT_String> found;
        if (!parse_index(req, page, false, found)) return false;
        done.push_back(page);
        if (method != KT_HTTP_LIST_PAGES) continue;
        // Pages of the same directory that the index links to are read as well.
        for (const KT_String& link : found) {
            if (rules.is_dir(link) || !KT_UriMan::is_html(link)) continue;
            if (!known(pages, link) && !known(done, link)) pages.push_back(link);
        }
    }
    std::vector<KT_ScanPathDef> entries;
    std::vector<KT_String> seen;
    if (!man_->list_docs(entries, seen, req->path(), req->store())) return false;
    return head_docs(req, entries, sink);
}

// ---- file operations -----------------------------------------------------------------------

bool KT_GrellHttp::op_mkdir(KT_FileReqMkdir* req) {
    KT_String text;
    if (!text_of(req->path(), text)) return false;
    send_status(KT_String(u"MKDIR ") + text, KT_String());
    // With the separator: a collection's URL ends with one, and some servers insist on it.
    KT_HttpActMkcol act(dir_text(text));
    (void)exec_act(req, act);
    return true;
}

bool KT_GrellHttp::remove(KT_FileReq* req, const KT_String& text, bool is_dir,
                          const KT_String& token) {
    send_status(KT_String(u"DEL ") + text, KT_String());
    KT_HttpActDel act(is_dir ? dir_text(text) : text, token);
    return exec_act(req, act);
}

bool KT_GrellHttp::op_rm(KT_FileReqRm* req) {
    KT_String text;
    if (!text_of(req->path().def(), text)) return false;
    if (!remove(req, text, req->path().is_dir(), parent_token(req->parent(), req->path().def())) ||
        req->stopped())
        return true;
    // A resource of its own in a directory that cannot be listed was one of the documents.
    if (!man_->path_allowed(parent_of(req->path().def())))
        (void)man_->ntf_pool(KT_MAN_NTF_DOC_DEL, text);
    return true;
}

bool KT_GrellHttp::op_ren(KT_FileReqRen* req) {
    KT_String src, dst;
    if (!text_of(req->src().def(), src) || !text_of(req->dst().def(), dst)) return false;
    const bool is_dir = req->src().is_dir();
    // An existing destination goes first.
    ren_clear_target(req);
    if (!req->executed() || req->stopped()) return true;
    send_status(KT_String(u"MOVE ") + src + u" -> " + dst, KT_String());
    KT_HttpActCopy act(true, is_dir ? dir_text(src) : src, is_dir ? dir_text(dst) : dst,
                       parent_token(req->parent(), req->src().def()));
    (void)exec_act(req, act);
    return true;
}

bool KT_GrellHttp::op_pwd(KT_FileReqPwd* req) {
    send_status(KT_String(u"PWD"), KT_String());
    const KT_PathMan& rules = opts_.man_path();
    KT_PathDef root;
    if (!root.append(KT_String(rules.dir_sep())) || !root.set_dir_pre(rules)) return false;
    if (!probe_dav(req, root)) return false;
    if (!req->executed()) return true;
    KT_PathDef start;
    if (req->start().empty()) {
        if (!man_->path_home(start)) return false;
    } else if (!rules.split_path(req->start(), start) || !start.set_dir_pre(rules)) {
        return false;
    }
    if (KT_Informer* inf = informer()) inf->send(new KT_MsgTreePwd(start));
    return true;
}

// ---- copies --------------------------------------------------------------------------------

namespace {

// The server path text of one side of a copy (without the data source's prefix); false when empty.
bool copy_text(const KT_ComplPath& side, KT_String& text) {
    text.clear();
    return side.build_path(text, false, 0) && !text.empty();
}

}  // namespace

bool KT_GrellHttp::op_copy(KT_FileReqCopy* req) {
    KT_TransLogCp* log = req->log();
    if (!log) return false;
    if (!req->more().empty() && !req->frag() && req->cmp_type() == 0 &&
        (req->side() == KT_FileReqCopy::kSrc || puts_all(req)) && http_.can_chain())
        return copy_many(req);
    if (req->side() != KT_FileReqCopy::kDst || log->keeps_data() || log->src_direct() ||
        !req->same_ds())
        return KT_Grell::op_copy(req);
    // Within one data source the server copies the file itself.
    KT_String src, dst;
    if (!copy_text(req->src(), src) || !copy_text(req->dst(), dst)) return false;
    send_status(KT_String(u"COPY ") + src + u" -> " + dst, KT_String());
    KT_HttpActCopy act(false, src, dst, parent_token(req->parent(), req->src().path()));
    (void)exec_act(req, act);
    return true;
}

bool KT_GrellHttp::copy_get(KT_GrellCopy& copy) {
    KT_FileReqCopy* req = copy.req;
    KT_String src;
    if (!copy_text(req->src(), src)) return false;
    const KT_FileData& entry = copy.log->src();
    const std::int64_t size = entry.valid_size() ? entry.size() : -1;
    // Everything is there already; a file of unknown size counts as complete when resumed.
    if (!copy.frag && copy.offset > 0 && copy.offset >= std::max<std::int64_t>(size, 0)) {
        copy.moved = copy.offset;
        return true;
    }
    const KT_String token = parent_token(req->parent(), req->src().path());
    std::unique_ptr<KT_HttpActGet> act =
        copy.frag
            ? std::make_unique<KT_HttpActGet>(copy.frag, copy.mode, src, copy.log, token)
            : std::make_unique<KT_HttpActGet>(copy.mode, src, copy.offset, copy.log, size, token);
    (void)exec_act(req, *act);
    got(copy, *act, src);
    return true;
}

void KT_GrellHttp::got(KT_GrellCopy& copy, const KT_HttpActGet& act, const KT_String& src) {
    KT_FileReqCopy* req = copy.req;
    // A source that redirects or ignores ranges is fetched in one piece next time; what the
    // response said of ranges holds for the folder's next listing.
    if (act.redirects() > 0 || act.range_ignored()) copy.log->refuse_parts();
    if (act.range_ignored())
        man_->note_ranges(src, false);
    else if (req->executed() && act.redirects() == 0)
        man_->note_ranges(src, act.sends_ranges());
    // The size the server announced for the file, or what arrived of one of unknown size.
    if (req->executed()) copy.moved = act.size() >= 0 ? act.size() : act.position();
}

bool KT_GrellHttp::puts_all(KT_FileReqCopy* req) {
    // A copy within one data source whose data are not kept is the server's own (COPY).
    const auto puts = [](const KT_FileReqCopy& file) {
        const KT_TransLogCp* log = file.log();
        return file.side() == KT_FileReqCopy::kDst && log &&
               (log->keeps_data() || log->src_direct() || !file.same_ds());
    };
    return puts(*req) && std::all_of(req->more().begin(), req->more().end(),
                                     [&](const auto& more) { return puts(*more); });
}

// One file of copy_many.
struct KT_GrellHttp::CopyStep {
    KT_FileReqCopy* req = nullptr;
    KT_GrellCopy copy;
    KT_String src;                    // the file on the server (source, or destination)
    std::unique_ptr<KT_HttpAct> act;  // its GET or PUT in the chain
    KT_String error;
    std::uint32_t status = 0;  // the server's answer to the file's own request
    KT_HttpMan::Refusal refused;  // the chain's answer, when it refused the file for good
    bool begun = false;
    bool carried = true;  // copy_begin and copy_get (copy_put) could carry it out
    bool ended = false;   // its request ended in the chain
};

bool KT_GrellHttp::copy_many(KT_FileReqCopy* req) {
    // One file a step: the first is this request's own, then the files handed over with it.
    const bool get = req->side() == KT_FileReqCopy::kSrc;
    std::vector<CopyStep> steps;
    const std::vector<KT_FileReqCopy*> files = files_to_carry(req);
    steps.reserve(files.size());
    for (KT_FileReqCopy* file : files) steps.emplace_back().req = file;
    std::vector<KT_HttpAct*> acts;
    std::vector<CopyStep*> chained;
    for (CopyStep& step : steps) {
        if (!begin_step(req, step, get)) continue;
        acts.push_back(step.act.get());
        chained.push_back(&step);
    }
    KT_HttpMan::Refusal refused;
    const std::size_t ended = http_.exec_chain(&req->eh(), acts, req, &refused);
    for (std::size_t i = 0; i < ended; ++i) {
        CopyStep& step = *chained[i];
        step.ended = true;
        if (get)
            got(step.copy, static_cast<const KT_HttpActGet&>(*step.act), step.src);
        else
            put(step.copy, step.src);
    }
    // The file the chain stopped at with a refusal for good ends with that answer: asked again,
    // the server would only refuse it once more.
    if (refused.final && ended < chained.size()) chained[ended]->refused = std::move(refused);
    // What the chain did not end goes one file at a time, with the requests' own rounds and
    // reports; this request's own file last, so that the manager's last error is its own.
    for (std::size_t i = 1; i < steps.size(); ++i) {
        // A failure nobody reported reaches the file's error handler, as exec_req does for
        // this request's own file.
        KT_ErrSeen seen;
        if (copy_one(req, steps[i], get) && seen.last().empty())
            steps[i].req->eh().set_err(1, u"HTTP: %s", steps[i].error);
    }
    (void)copy_one(req, steps[0], get);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        CopyStep& step = steps[i];
        if (step.begun && step.carried && !copy_end(step.copy)) step.carried = false;
        if (i == 0) continue;
        // The files handed over end here, each with its own result and status; the first ends
        // as the request does.
        http_.restore_status(step.status);
        end_req(step.req, step.carried, step.error);
        end_more(step.req);
    }
    http_.restore_status(steps[0].status);
    return steps[0].carried;
}

bool KT_GrellHttp::begin_step(KT_FileReqCopy* req, CopyStep& step, bool get) {
    if (step.req->stopped() || req->stopped()) {
        step.req->set_executed(false);
        return false;
    }
    const int go = copy_begin(step.req, step.copy);
    step.carried = go >= 0;
    if (go <= 0) {
        if (go < 0) step.req->set_executed(false);
        return false;
    }
    step.begun = true;
    // Whole files from their start go in the chain; a resumed one goes on its own.
    const KT_ComplPath& remote = get ? step.req->src() : step.req->dst();
    if (step.copy.frag || step.copy.offset != 0 || step.copy.cmp || !copy_text(remote, step.src))
        return false;
    const KT_String token = parent_token(step.req->parent(), remote.path());
    const KT_FileData& entry = step.copy.log->src();
    if (get)
        step.act = std::make_unique<KT_HttpActGet>(step.copy.mode, step.src, 0, step.copy.log,
                                                   entry.valid_size() ? entry.size() : -1, token);
    else
        step.act = std::make_unique<KT_HttpActPut>(step.copy.log, step.copy.mode,
                                                   step.copy.log->file(), step.src, token);
    return true;
}

bool KT_GrellHttp::copy_one(KT_FileReqCopy* req, CopyStep& step, bool get) {
    if (!step.begun || step.ended) return false;
    if (step.req->stopped() || req->stopped()) {
        step.req->set_executed(false);
        return false;
    }
    http_.clear_status();
    if (step.refused.final) {
        // As exec_act and copy_get (copy_put) end a refused file.
        http_.refusal(&step.req->eh(), step.refused, step.req, true);
        step.req->set_executed(false);
        if (get) got(step.copy, static_cast<const KT_HttpActGet&>(*step.act), step.src);
    } else if (!(get ? copy_get(step.copy) : copy_put(step.copy))) {
        step.carried = false;
    }
    step.error = http_.last_err();
    step.status = http_.status();
    return !step.req->executed() && !step.req->stopped() && !step.error.empty();
}

bool KT_GrellHttp::copy_put(KT_GrellCopy& copy) {
    KT_FileReqCopy* req = copy.req;
    KT_String dst;
    if (!copy_text(req->dst(), dst)) return false;
    if (copy.cmp) {
        // The destination resource is read against the source's data.
        KT_HttpActGet act(copy.mode, dst, copy.log, copy.cmp,
                          parent_token(req->parent(), req->dst().path()));
        (void)exec_act(req, act);
        return true;
    }
    KT_HttpActPut act(copy.log, copy.mode, copy.log->file(), dst,
                      parent_token(req->parent(), req->dst().path()));
    if (exec_act(req, act) && !req->stopped()) put(copy, dst);
    return true;
}

void KT_GrellHttp::put(KT_GrellCopy& copy, const KT_String& dst) {
    copy.moved = copy.log->size();
    // A file put into a folder that cannot be listed becomes one of the documents.
    if (!man_->path_allowed(parent_of(copy.req->dst().path())))
        (void)man_->ntf_pool(KT_MAN_NTF_DOC_ADD, dst);
}

KT_String KT_GrellHttp::parent_token(KT_FileReq* parent, const KT_PathDef& path) {
    KT_FileReqTransOps* ops = parent ? parent->trans_ops() : nullptr;
    KT_TransLogTrans* journal = ops ? ops->journal() : nullptr;
    KT_String token = journal ? journal->lck_tkn(path, true) : KT_String();
    // A subfolder's request works under the locks its top request took.
    KT_FileReq* root = ops && token.empty() ? ops->req_root() : nullptr;
    KT_FileReqTransOps* root_ops = root && root != parent ? root->trans_ops() : nullptr;
    KT_TransLogTrans* root_journal = root_ops ? root_ops->journal() : nullptr;
    if (root_journal) token = root_journal->lck_tkn(path, true);
    return token;
}

// ---- pages, connection, locks --------------------------------------------------------------

bool KT_GrellHttp::op_crawl(KT_FileReqCrawl* req) {
    KT_String text;
    if (!text_of(req->path().def(), text)) return false;
    if (req->path().is_dir()) text = dir_text(text);
    std::vector<KT_String> found;
    if (!parse_index(req, text, true, found)) return false;
    if (!req->executed()) return true;
    std::sort(found.begin(), found.end());
    KT_String joined;
    for (const KT_String& link : found) {
        if (!joined.empty()) joined += u"\r\n";
        joined += link;
    }
    status_text_ = joined;
    return true;
}

bool KT_GrellHttp::op_uman(KT_FileReqUMan* req) {
    switch (req->cmd()) {
        case KT_MANAGE_CONNECT: {
            // Connections are opened ahead only for a window that shows them.
            KT_Informer* inf = informer();
            if (!inf || !inf->visible()) return true;
            send_status(KT_String(u"Connecting"), KT_String());
            req->set_executed(http_.open(&req->eh(), req));
            return true;
        }
        case KT_MANAGE_DISCONNECT:
            http_.close_all();
            terminate_ = true;
            return true;
        case KT_MANAGE_CHECK_NOOP:
        case KT_MANAGE_CHECK_PWD: {
            send_status(KT_String(u"Server check"), KT_String());
            const bool had_session = http_.sessions() > 0;
            req->set_executed(http_.open(&req->eh(), req) && http_.sessions() > 0);
            if (!had_session) {
                http_.close_all();
                terminate_ = true;
            }
            return true;
        }
        default:
            return true;
    }
}

bool KT_GrellHttp::op_lock(KT_FileReqLock* req) {
    // Only resources of real server directories can be locked.
    if (!man_->path_allowed(parent_of(req->path().def()))) return true;
    KT_String text;
    if (!text_of(req->path().def(), text)) return false;
    send_status(KT_String(u"LOCK ") + text, KT_String());
    KT_HttpActLock act(req->scope(), req->timeout(), req->path().is_dir() ? dir_text(text) : text,
                       http_.owner_href());
    if (!exec_act(req, act) || req->stopped()) return true;
    status_text_ = http_.lock_token();
    // The entry that holds the new lock goes to the request (and from there to the tree).
    if (act.locks().size() == 1) {
        req->set_result(
            with_locks(KT_FileData(req->path().def().last(), req->path().is_dir()), act.locks()));
    }
    return true;
}

bool KT_GrellHttp::released(KT_FileReqUnlock* req, const KT_String& url, const KT_String& token) {
    KT_HttpActPropfind list(url, true, nullptr);
    if (!exec_act(req, list, false, true)) return false;
    for (const KT_HttpDavItem& item : list.items()) {
        if (!item.self) continue;
        const KT_FileDataDav entry = dav_entry(item);
        req->set_result(entry);
        return !entry.contains_tkn(token);
    }
    return false;
}

bool KT_GrellHttp::op_unlock(KT_FileReqUnlock* req) {
    if (!man_->path_allowed(parent_of(req->path().def()))) return true;
    KT_String text;
    if (!text_of(req->path().def(), text)) return false;
    if (req->path().is_dir()) text = dir_text(text);
    // The tokens given, or else every lock of the entry the request names: a listed entry
    // without locks has nothing to release; one not listed has no token to name.
    std::vector<KT_String> tokens;
    std::u16string_view rest = req->token().view();
    while (!rest.empty()) {
        const std::size_t end = rest.find(u"\r\n");
        tokens.emplace_back(rest.substr(0, end));
        if (end == std::u16string_view::npos) break;
        rest = rest.substr(end + 2);
    }
    const auto* known = dynamic_cast<const KT_FileDataDav*>(req->entry());
    if (tokens.empty() && known) {
        for (const KT_FileDavLock& lock : known->list()) tokens.push_back(lock.token());
    }
    if (tokens.empty() && !known) tokens.emplace_back();
    send_status(KT_String(u"UNLOCK ") + text, KT_String());
    KT_FileDataDav done(known ? static_cast<const KT_FileData&>(*known)
                              : KT_FileData(req->path().def().last(), req->path().is_dir()));
    for (const KT_String& token : tokens) {
        if (!req->executed() || req->stopped()) break;
        if (token.empty()) {
            req->set_executed(false);
            break;
        }
        KT_HttpActUnlock act(text, token);
        if (!exec_act(req, act, false, true) && !req->stopped()) {
            // A refused UNLOCK may find the lock gone already (expired, or released elsewhere).
            const KT_String error = http_.last_err();
            if (!released(req, text, token)) {
                req->eh().set_err(1, u"HTTP: %s", error);
                req->set_executed(false);
                continue;
            }
        }
        done.add(KT_FileDavLock(token, KT_String(), KT_String(), KT_String(), KT_String()));
    }
    // The request's result: the entry with the locks that were released.
    req->set_result(done);
    return true;
}
