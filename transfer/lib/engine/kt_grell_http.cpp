#include "engine/kt_grell_http.h"

#include <algorithm>
#include <memory>

#include "core/kt_uri.h"
#include "core/kt_utf8.h"
#include "http/kt_html.h"
#include "http/kt_http_dav.h"
#include "net/kt_sess_msg.h"
#include "requests/kt_file_req_ops.h"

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
    if (KT_Informer* inf = informer())
        inf->send(
            new KT_MsgSessLog(id(), KT_SessLogInfo(KT_SESS_LOG_STATUS, KT_String(text), false)));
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

// ---- dispatch ------------------------------------------------------------------------------

template <class Req, bool (KT_GrellHttp::*Fn)(Req*)>
bool KT_GrellHttp::call(KT_FileReq* req) {
    return (this->*Fn)(static_cast<Req*>(req));
}

const KT_GrellHttp::Handler KT_GrellHttp::kHandlers[] = {
    {.type = KT_REQ_TYPE_MKDIR,
     .run = &KT_GrellHttp::call<KT_FileReqMkdir, &KT_GrellHttp::do_mkdir>},
    {.type = KT_REQ_TYPE_REN, .run = &KT_GrellHttp::call<KT_FileReqRen, &KT_GrellHttp::do_ren>},
    {.type = KT_REQ_TYPE_PWD, .run = &KT_GrellHttp::call<KT_FileReqPwd, &KT_GrellHttp::do_pwd>},
    {.type = KT_REQ_TYPE_RM, .run = &KT_GrellHttp::call<KT_FileReqRm, &KT_GrellHttp::do_rm>},
    {.type = KT_REQ_TYPE_SCAN, .run = &KT_GrellHttp::call<KT_FileReqScan, &KT_GrellHttp::do_scan>},
    {.type = KT_REQ_TYPE_COPY, .run = &KT_GrellHttp::call<KT_FileReqCopy, &KT_GrellHttp::do_copy>},
    {.type = KT_REQ_TYPE_CRAWL,
     .run = &KT_GrellHttp::call<KT_FileReqCrawl, &KT_GrellHttp::do_crawl>},
    {.type = KT_REQ_TYPE_UMAN, .run = &KT_GrellHttp::call<KT_FileReqUMan, &KT_GrellHttp::do_uman>},
    {.type = KT_REQ_TYPE_LOCK, .run = &KT_GrellHttp::call<KT_FileReqLock, &KT_GrellHttp::do_lock>},
    {.type = KT_REQ_TYPE_UNLOCK,
     .run = &KT_GrellHttp::call<KT_FileReqUnlock, &KT_GrellHttp::do_unlock>},
};

bool KT_GrellHttp::exec_req(KT_FileReq* req) {
    if (!KT_Grell::exec_req(req)) {
        set_result(nullptr, false);
        return false;
    }
    // Permissions, server-to-server transfers and links do not exist on HTTP.
    const Handler* handler = std::find_if(std::begin(kHandlers), std::end(kHandlers),
                                          [&](const Handler& h) { return h.type == req->type(); });
    const bool ok = handler != std::end(kHandlers) && (this->*handler->run)(req);
    end_req(req, ok, http_.last_err());
    return ok;
}

void KT_GrellHttp::set_result(KT_FileReq* req, bool ok) {
    KT_Grell::set_result(req, ok);
    if (http_.no_conn()) proven_ = false;
    if (!req || !ok || req->stopped() || req->paused() || req->executed()) return;
    // Counted even when it is not retried; only a lost connection is worth another attempt.
    if (req->can_retry() && http_.no_conn()) result_ = KT_REQ_STAT_RESTARTING;
}

// ---- listings ------------------------------------------------------------------------------

bool KT_GrellHttp::probe_dav(KT_FileReq* req, const KT_PathDef& dir) {
    if (man_->path_type(dir) != KT_HTTP_DOC_DIR_ALL) return true;
    KT_String text;
    if (!text_of(dir, text)) return false;
    text = dir_text(text);
    sess_log(u"No server paths specified.");
    sess_log(u"Probing for WebDAV support ...");
    KT_FileListStore probe(opts_.man_path().case_sens());
    KT_HttpActPropfind act(text, false, &probe);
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
    return true;
}

namespace {

KT_String from_utf8(const std::string& text) {
    return utf8_to_str(text.data(), static_cast<std::uint32_t>(text.size()));
}

}  // namespace

// A listed resource with the locks the server reported on it.
KT_FileDataDav KT_GrellHttp::dav_entry(const KT_HttpDavItem& item) {
    KT_FileDataDav entry(static_cast<const KT_FileData&>(item.entry));
    for (const KT_HttpDavLock& l : item.locks)
        entry.add(KT_FileDavLock(from_utf8(l.token), from_utf8(l.owner), from_utf8(l.scope),
                                 from_utf8(l.depth), from_utf8(l.timeout)));
    return entry;
}

bool KT_GrellHttp::propfind_list(KT_FileReq* req, const KT_String& dir, Sink& sink) {
    send_status(KT_String(u"LIST ") + dir, KT_String());
    KT_FileListStore found(opts_.man_path().case_sens());
    KT_HttpActPropfind act(dir, false, sink.store ? sink.store : &found);
    if (!exec_act(req, act)) {
        if (http_.outcome() == KT_HTTP_OUT_NOT_FOUND) (void)man_->ntf_pool(KT_MAN_NTF_DOC_DEL, dir);
        return true;
    }
    if (sink.store) return true;
    for (const KT_HttpDavItem& item : act.items()) {
        if (!sink.take(dav_entry(item))) return false;
    }
    return true;
}

namespace {

// A HEAD that hands a redirection back instead of following it: the listing judges it.
class KT_HttpActHeadHere : public KT_HttpActHead {
public:
    using KT_HttpActHead::KT_HttpActHead;
    bool follows_redirects() const override { return false; }
};

// The same for the GET of a page.
class KT_HttpActCrawlHere : public KT_HttpActCrawl {
public:
    using KT_HttpActCrawl::KT_HttpActCrawl;
    bool follows_redirects() const override { return false; }
};

}  // namespace

bool KT_GrellHttp::head_doc(KT_FileReq* req, const KT_ScanPathDef& entry, Sink& sink) {
    if (entry.dir) return sink.take(KT_FileData(entry.name, true));
    send_status(KT_String(u"HEAD ") + entry.doc, KT_String());
    KT_HttpActHeadHere act(entry.doc);
    // The entry is named after the document's last name, which is the entry's.
    if (exec_act(req, act, false, true)) return sink.take(act.entry());
    switch (http_.outcome()) {
        case KT_HTTP_OUT_NOT_FOUND:
            // A document that is gone leaves the site's list; the listing goes on without it.
            (void)man_->ntf_pool(KT_MAN_NTF_DOC_DEL, entry.doc);
            return true;
        case KT_HTTP_OUT_OTHER:
            return head_moved(req, entry, sink);
        default:
            req->set_executed(false);
            return true;
    }
}

// A document that answers with a redirection. Without a target there is no entry; to itself it
// fails; to another protocol it fails with a message. "/dir" sent to "/dir/" on this server makes
// the entry a folder (recorded as one whose subtree is used when its place cannot be listed);
// any other target gives no entry.
bool KT_GrellHttp::head_moved(KT_FileReq* req, const KT_ScanPathDef& entry, Sink& sink) {
    const KT_String target = http_.location();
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

bool KT_GrellHttp::do_scan(KT_FileReqScan* req) {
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
    if (!probe_dav(req, path)) return false;
    if (!req->executed()) return true;
    bool ok = true;
    if (man_->path_allowed(path, store)) {
        ok = propfind_list(req, text, sink);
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
    for (const KT_ScanPathDef& entry : entries) {
        if (!req->executed()) break;
        if (!head_doc(req, entry, sink)) return false;
    }
    return true;
}

// ---- file operations -----------------------------------------------------------------------

bool KT_GrellHttp::do_mkdir(KT_FileReqMkdir* req) {
    KT_String text;
    if (!text_of(req->path(), text)) return false;
    send_status(KT_String(u"MKDIR ") + text, KT_String());
    // With the separator: a collection's URL ends with one, and some servers insist on it.
    KT_HttpActMkcol act(dir_text(text));
    (void)exec_act(req, act);
    return true;
}

bool KT_GrellHttp::remove(KT_FileReq* req, const KT_String& text, bool is_dir) {
    send_status(KT_String(u"DEL ") + text, KT_String());
    KT_HttpActDel act(is_dir ? dir_text(text) : text, KT_String());
    return exec_act(req, act);
}

bool KT_GrellHttp::do_rm(KT_FileReqRm* req) {
    KT_String text;
    if (!text_of(req->path().def(), text)) return false;
    if (!remove(req, text, req->path().is_dir()) || req->stopped()) return true;
    // A resource of its own in a directory that cannot be listed was one of the documents.
    if (!man_->path_allowed(parent_of(req->path().def())))
        (void)man_->ntf_pool(KT_MAN_NTF_DOC_DEL, text);
    return true;
}

bool KT_GrellHttp::do_ren(KT_FileReqRen* req) {
    KT_String src, dst;
    if (!text_of(req->src().def(), src) || !text_of(req->dst().def(), dst)) return false;
    const bool is_dir = req->src().is_dir();
    if (req->overwrite()) {
        // The destination goes first; one that is not there is nothing to delete.
        KT_HttpActDel del(req->dst().is_dir() ? dir_text(dst) : dst, KT_String());
        send_status(KT_String(u"DEL ") + dst, KT_String());
        if (!exec_act(req, del, true, true) && http_.outcome() != KT_HTTP_OUT_NOT_FOUND) {
            req->set_executed(false);
            return true;
        }
        if (req->stopped()) return true;
    }
    send_status(KT_String(u"MOVE ") + src + u" -> " + dst, KT_String());
    KT_HttpActCopy act(true, is_dir ? dir_text(src) : src, is_dir ? dir_text(dst) : dst,
                       KT_String());
    (void)exec_act(req, act);
    return true;
}

bool KT_GrellHttp::do_pwd(KT_FileReqPwd* req) {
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

bool KT_GrellHttp::do_copy(KT_FileReqCopy* req) {
    if (!req->log()) return false;
    KT_String src, dst;
    if (!req->src().build_path(src, false, 0) || src.empty()) return false;
    if (!req->dst().build_path(dst, false, 0) || dst.empty()) return false;
    switch (req->side()) {
        case KT_FileReqCopy::kSrc:
            return do_download(req, src);
        case KT_FileReqCopy::kDst:
            if (req->log()->keeps_data() || !req->same_ds()) return do_upload(req, dst);
            break;
        default:
            return true;
    }
    // Within one data source the server copies the file itself.
    send_status(KT_String(u"COPY ") + src + u" -> " + dst, KT_String());
    KT_HttpActCopy act(false, src, dst, KT_String());
    (void)exec_act(req, act);
    return true;
}

bool KT_GrellHttp::do_download(KT_FileReqCopy* req, const KT_String& src) {
    KT_TransLogCp* log = req->log();
    const KT_FileData& entry = log->src();
    const std::int64_t size = entry.valid_size() ? entry.size() : -1;
    KT_FileFrag* frag = req->frag();
    const bool is_frag = frag && (frag->start != 0 || frag->end != 0);
    std::int64_t offset = 0;
    if (is_frag) {
        offset = frag->pos;
    } else if (log->size() > 0 && man_->can_resume_get()) {
        offset = log->size();
    }
    // Everything is there already; a file of unknown size counts as complete when resumed.
    if (!is_frag && offset > 0 && offset >= std::max<std::int64_t>(size, 0)) return true;
    const KT_String name = entry.name().empty() ? src : entry.name();
    if (is_frag) {
        send_status(KT_String::format_impl(u"%s %s (%s - %s)", KT_String(u"GET"), name,
                                           KT_String::format_impl(u"%I64d", frag->start),
                                           KT_String::format_impl(u"%I64d", frag->end)),
                    KT_String());
    } else if (offset > 0) {
        send_status(KT_String::format_impl(u"%s %s (%s)", KT_String(u"GET"), name,
                                           KT_String::format_impl(u"%I64d", offset)),
                    KT_String());
    } else {
        send_status(KT_String::format_impl(u"%s %s", KT_String(u"GET"), name), KT_String());
    }
    if (is_frag) {
        KT_HttpActGet act(frag, KT_TRANS_BINARY, src, log);
        (void)exec_act(req, act);
        return true;
    }
    KT_HttpActGet act(KT_TRANS_BINARY, src, offset, log, size);
    (void)exec_act(req, act);
    return true;
}

bool KT_GrellHttp::do_upload(KT_FileReqCopy* req, const KT_String& dst) {
    KT_TransLogCp* log = req->log();
    const bool compare = req->cmp_type() != 0;
    const KT_String name = log->src().name().empty() ? dst : log->src().name();
    send_status(KT_String::format_impl(u"%s %s", KT_String(compare ? u"COMPARE" : u"PUT"), name),
                KT_String());
    if (compare) {
        // The HTTP download has no comparing form yet: a comparison fails instead of guessing.
        req->eh().set_err(1, u"HTTP: %s", KT_String(u"Comparing files is not supported here."));
        req->set_executed(false);
        return true;
    }
    KT_HttpActPut act(log, KT_TRANS_BINARY, log->file(), dst, KT_String());
    if (!exec_act(req, act) || req->stopped()) return true;
    KT_PathDef dir = parent_of(req->dst().path());
    if (!man_->path_allowed(dir)) (void)man_->ntf_pool(KT_MAN_NTF_DOC_ADD, dst);
    return true;
}

// ---- pages, connection, locks --------------------------------------------------------------

bool KT_GrellHttp::do_crawl(KT_FileReqCrawl* req) {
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

bool KT_GrellHttp::do_uman(KT_FileReqUMan* req) {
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

bool KT_GrellHttp::do_lock(KT_FileReqLock* req) {
    // Only resources of real server directories can be locked.
    if (!man_->path_allowed(parent_of(req->path().def()))) return true;
    KT_String text;
    if (!text_of(req->path().def(), text)) return false;
    send_status(KT_String(u"LOCK ") + text, KT_String());
    KT_HttpActLock act(req->scope(), req->timeout(), req->path().is_dir() ? dir_text(text) : text,
                       http_.owner_href());
    if (exec_act(req, act) && !req->stopped()) status_text_ = http_.lock_token();
    return true;
}

bool KT_GrellHttp::released(KT_FileReq* req, const KT_String& url, const KT_String& token) {
    KT_HttpActPropfind list(url, true, nullptr);
    if (!exec_act(req, list, false, true)) return false;
    const std::string wanted = kt_http_utf8(token);
    for (const KT_HttpDavItem& item : list.items()) {
        if (!item.self) continue;
        return std::none_of(item.locks.begin(), item.locks.end(),
                            [&](const KT_HttpDavLock& l) { return l.token == wanted; });
    }
    return false;
}

bool KT_GrellHttp::do_unlock(KT_FileReqUnlock* req) {
    if (!man_->path_allowed(parent_of(req->path().def()))) return true;
    KT_String text;
    if (!text_of(req->path().def(), text)) return false;
    if (req->path().is_dir()) text = dir_text(text);
    send_status(KT_String(u"UNLOCK ") + text, KT_String());
    std::u16string_view rest = req->token().view();
    while (req->executed()) {
        const std::size_t end = rest.find(u"\r\n");
        const KT_String token{rest.substr(0, end)};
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
            }
        }
        if (end == std::u16string_view::npos) break;
        rest = rest.substr(end + 2);
    }
    return true;
}
