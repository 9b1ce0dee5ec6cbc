#include "engine/kt_file_man_http.h"

#include <algorithm>

#include "engine/kt_file_man_sync.h"
#include "engine/kt_grell_http.h"

namespace {

// A document split for comparisons: its directory (without prefix) and, for a file, its name.
struct Doc {
    KT_HTTP_DOC_TYPE type = KT_HTTP_DOC_NONE;
    KT_PathDef dir;
    KT_String name;
};

bool split_doc(const KT_FileManParamsHttp& params, const KT_String& text, Doc& doc) {
    const KT_PathMan& rules = params.opts_http().man_path();
    bool is_dir = false;
    KT_String base;
    doc.type = params.doc_type(text, is_dir, base);
    if (!rules.split_path(is_dir ? base : text, doc.dir)) return false;
    if (!is_dir && doc.dir.entries() > 0) {
        doc.name = doc.dir.last();
        doc.dir.remove_last();
    }
    return true;
}

// The names of the path after the data source's prefix.
KT_PathDef bare(const KT_PathDef& path) {
    KT_PathDef out;
    for (unsigned i = path.first_ind(); i < path.entries(); ++i) {
        if (!out.append(path.at(i))) break;
    }
    return out;
}

// Whether `outer` is `inner` or one of its parents.
bool within(const KT_PathDef& inner, const KT_PathDef& outer, bool case_sens) {
    if (outer.entries() > inner.entries()) return false;
    for (unsigned i = 0; i < outer.entries(); ++i) {
        if (outer.at(i).compare(inner.at(i), case_sens) != 0) return false;
    }
    return true;
}

bool is_http(const KT_FileManParamsHttp& params) {
    return params.type() == KT_FILE_MAN_HTTP;
}

// Whether `text` begins with `prefix`, under the case rule.
bool view_begins(std::u16string_view text, std::u16string_view prefix, bool cs) {
    if (prefix.size() > text.size()) return false;
    text = text.substr(0, prefix.size());
    if (cs) return text == prefix;
    return KT_String::compare(text, prefix, false) == 0;
}

// The documents that a folder's listing or check looks at, found without splitting the others: a
// site read through its index pages learns a document for every file it lists, and each of its
// folders is listed and checked.
class Near {
public:
    // `docs`: the data source's documents, sorted (KT_FileManParamsHttp keeps them so).
    Near(const KT_PathMan& rules, const KT_PathDef& names, const std::vector<KT_String>& docs)
        : docs_(docs), sep_(rules.dir_sep()), cs_(rules.case_sens()) {
        // The folder's text with the separator at its end, as the documents name it; empty for
        // the root or a folder whose text cannot be built, which every document is near.
        if (names.entries() > 0 && rules.build_path(at_, names, false, 0) && !at_.empty())
            at_ = rules.compl_dir(at_);
        else
            at_ = KT_String();
    }

    // Calls `take` with each document at or below the folder, in the list's order, and with
    // `above` also with each that names a folder above it as a folder ("d/", "d/." or "d/*");
    // others may be passed as well. False as soon as `take` answers false.
    template <class Take>
    bool each(bool above, Take&& take) const {
        // The sorted list holds a folder's documents together only under an exact comparison.
        if (at_.empty() || !cs_) {
            for (const KT_String& doc : docs_)
                if (near(doc, above) && !take(doc)) return false;
            return true;
        }
        for (auto it = std::lower_bound(docs_.begin(), docs_.end(), at_);
             it != docs_.end() && view_begins(it->view(), at_.view(), true); ++it)
            if (!take(*it)) return false;
        if (!above) return true;
        const std::u16string_view at = at_.view();
        for (std::size_t end = at.find(sep_); end + 1 < at.size(); end = at.find(sep_, end + 1)) {
            const KT_String folder(at.substr(0, end + 1));
            for (const KT_String& form : {folder, folder + u".", folder + u"*"})
                if (std::binary_search(docs_.begin(), docs_.end(), form) && !take(form))
                    return false;
        }
        return true;
    }

private:
    bool near(const KT_String& doc, bool above) const {
        if (at_.empty() || view_begins(doc.view(), at_.view(), cs_)) return true;
        if (!above) return false;
        const std::size_t last = doc.view().rfind(sep_);
        return last == std::u16string_view::npos ||
               view_begins(at_.view(), doc.view().substr(0, last + 1), cs_);
    }

    const std::vector<KT_String>& docs_;
    KT_String at_;
    char16_t sep_;
    bool cs_;
};

}  // namespace

KT_FileManHttp::KT_FileManHttp(const KT_FileManId& id)
    : KT_FileManOf<KT_FileManParamsHttp>(id), user_(&informer(), id) {
    user_.set_login_source([this] { return this->id(); },
                           [this] { return params().ldata(); });
    user_.set_idle_note([this] { conns_idle(); });
    adopt_case();
}

namespace {

// The folder part of a server path text: up to and with its last "/".
std::u16string folder_of(const KT_String& path) {
    const std::u16string_view v = path.view();
    const std::size_t at = v.rfind(u'/');
    return std::u16string(at == std::u16string_view::npos ? std::u16string_view()
                                                          : v.substr(0, at + 1));
}

}  // namespace

void KT_FileManHttp::note_ranges(const KT_String& path, bool on) {
    const std::u16string dir = folder_of(path);
    if (dir.empty()) return;
    std::lock_guard g(l_ranges_);
    const auto [it, added] = ranges_.insert_or_assign(dir, on);
    if (!added) return;
    ranges_order_.push_back(dir);
    if (ranges_order_.size() > kMaxRangeDirs) {
        ranges_.erase(ranges_order_.front());
        ranges_order_.pop_front();
    }
}

int KT_FileManHttp::ranges(const KT_String& path) const {
    const std::u16string dir = folder_of(path);
    std::lock_guard g(l_ranges_);
    const auto it = ranges_.find(dir);
    return it == ranges_.end() ? -1 : (it->second ? 1 : 0);
}

KT_FileManHttp::~KT_FileManHttp() {
    close();
}

KT_Grell* KT_FileManHttp::create_grell() {
    auto* grell = new KT_GrellHttp(this, &informer(), &tls_);
    grell->set_host(this);
    return grell;
}

bool KT_FileManHttp::push(KT_Grell* grell, const KT_FileManParamsHttp& params) {
    auto* worker = static_cast<KT_GrellHttp*>(grell);
    KT_HttpMan& http = worker->http();
    http.set_conn_params(params.addr_src(), params.addr_dst(), params.proxy());
    http.set_login_data(params.ldata_http());
    http.set_tls_mode(params.security() ? 1 : 0);
    if (!tls_init_ && params.security() != 0) {
        // One attempt per manager: a context that failed is not tried again.
        tls_init_ = true;
        KT_String error;
        if (!tls_.init_from_table(&error)) {
            informer().set_err(2, u"SSL initialization failed (%s).",
                               error.empty() ? KT_String(u"unknown") : error);
        }
    }
    worker->set_opts(params.opts_http());
    http.opts() = params.opts_http().http();
    return true;
}

std::uint32_t KT_FileManHttp::ngrells_rsrv() {
    return with_params([](const KT_FileManParamsHttp& p) { return p.opts_http().ngrells_rsrv(); });
}

std::uint16_t KT_FileManHttp::lock_auto_bits() const {
    return with_params([](const KT_FileManParamsHttp& p) { return p.opts_http().lock_auto(); });
}

bool KT_FileManHttp::site_map_docs(KT_String& addr, std::vector<KT_String>& docs) const {
    const KT_FileManParamsHttp p = params();
    addr = p.addr_dst();
    docs = p.list_docs();
    return true;
}

std::uint32_t KT_FileManHttp::mkdir_mode(const KT_PathDef& path) {
    if (path_allowed(path)) return KT_HTTP_MKDIR_SERVER;
    return with_params([](const KT_FileManParamsHttp& p) {
        return is_http(p) && p.opts_http().http().auto_mkdir() ? KT_HTTP_MKDIR_AUTO
                                                               : KT_HTTP_MKDIR_NONE;
    });
}

bool KT_FileManHttp::exists(KT_FileReq& req, const KT_PathDef& dir, const KT_String& name,
                            bool& found) {
    KT_PathDef path(dir);
    if (!path.append(name)) return false;
    if (path_allowed(path)) return KT_FileManSync::exists(*this, req, dir, name, found);
    found = true;
    return true;
}

bool KT_FileManHttp::log_incl_data(const KT_PathDef& src, const KT_PathDef& dst,
                                   KT_FileManHttp* other, bool compare) {
    const bool same_site = other && other->user().id() == user_.id();
    return !(same_site && !compare && path_allowed(src) && other->path_allowed(dst));
}

bool KT_FileManHttp::upd_doc(const KT_String& text, bool add) {
    return with_params([&](KT_FileManParamsHttp& p) {
        if (!is_http(p)) return false;
        bool changed = false;
        return add ? p.add_doc(text, changed) : p.del_doc(text, changed);
    });
}

bool KT_FileManHttp::path_allowed(const KT_PathDef& path, const KT_FileListStore* store) const {
    const KT_PathDef dir = bare(path);
    return with_params([&](const KT_FileManParamsHttp& p) {
        if (!is_http(p)) return true;
        if (p.list_docs().empty()) return !(store && store->has_masks());
        const bool cs = p.opts_http().man_path().case_sens();
        unsigned lower = 0;
        unsigned found = 0;
        // A file below the path stops the look: the path is a place of listed documents.
        const bool no_file = Near(p.opts_http().man_path(), dir, p.list_docs())
                                 .each(true, [&](const KT_String& text) {
                                     Doc doc;
                                     if (!split_doc(p, text, doc)) return true;
                                     switch (doc.type) {
                                         case KT_HTTP_DOC_FILE:
                                             return !within(doc.dir, dir, cs);
                                         case KT_HTTP_DOC_DIR_SELF:
                                             if (within(dir, doc.dir, cs))
                                                 lower = std::max(lower, doc.dir.entries());
                                             return true;
                                         case KT_HTTP_DOC_DIR:
                                             if (within(dir, doc.dir, cs))
                                                 found = std::max(found, doc.dir.entries());
                                             return true;
                                         default:
                                             return true;
                                     }
                                 });
        return no_file && found != 0 && found >= lower;
    });
}

KT_HTTP_DOC_TYPE KT_FileManHttp::path_type(const KT_PathDef& dir) const {
    const KT_PathDef names = bare(dir);
    return with_params([&](const KT_FileManParamsHttp& p) {
        if (!is_http(p) || p.list_docs().empty()) return KT_HTTP_DOC_DIR_ALL;
        const KT_PathMan& rules = p.opts_http().man_path();
        KT_String text;
        if (!rules.build_path(text, names, false, 0)) return KT_HTTP_DOC_NONE;
        std::size_t index = 0;
        return p.doc_type(rules.compl_dir(text), index);
    });
}

bool KT_FileManHttp::path_home(KT_PathDef& path) const {
    return with_params([&](const KT_FileManParamsHttp& p) {
        if (!is_http(p)) return false;
        const KT_PathMan& rules = p.opts_http().man_path();
        KT_PathDef home;
        Doc doc;
        bool ok = true;
        if (!p.list_docs().empty() && split_doc(p, p.list_docs().front(), doc)) {
            ok = home.assign(doc.dir);
        } else {
            ok = home.append(KT_String(rules.dir_sep()));
        }
        if (ok) ok = home.set_dir_pre(rules) && path.assign(home);
        return ok;
    });
}

bool KT_FileManHttp::list_docs(std::vector<KT_ScanPathDef>& out, std::vector<KT_String>& seen,
                               const KT_PathDef& dir, const KT_FileListStore* store) const {
    const KT_PathDef listed = bare(dir);
    return with_params([&](const KT_FileManParamsHttp& p) {
        if (!is_http(p)) return false;
        const KT_PathMan& rules = p.opts_http().man_path();
        const bool cs = rules.case_sens();
        return Near(rules, listed, p.list_docs()).each(false, [&](const KT_String& text) {
            Doc doc;
            if (!split_doc(p, text, doc)) return false;
            if (!within(doc.dir, listed, cs)) return true;
            KT_ScanPathDef entry;
            if (doc.dir.entries() > listed.entries()) {
                // A document deeper down: the listed directory holds the folder on its way.
                entry.name = doc.dir.at(listed.entries());
                entry.dir = true;
            } else {
                entry.name = doc.name;
                entry.dir = doc.name.empty();
            }
            if (entry.name.empty()) return true;
            const bool dupl = std::any_of(seen.begin(), seen.end(), [&](const KT_String& s) {
                return s.compare(entry.name, cs) == 0;
            });
            if (dupl) return true;
            seen.push_back(entry.name);
            if (store && !store->matches(entry.name)) return true;
            entry.doc = text;
            if (!entry.path.assign(listed)) return false;
            out.push_back(std::move(entry));
            return true;
        });
    });
}

bool KT_FileManHttp::ntf_pool(KT_MAN_NTF kind, const KT_String& text) {
    const bool add = kind == KT_MAN_NTF_DOC_ADD || kind == KT_MAN_NTF_DOC_CRAWL;
    if (!add && kind != KT_MAN_NTF_DOC_DEL) return false;
    if (!upd_doc(text, add)) return false;
    // The data source itself (instance 0): the data-source tree stores the change there.
    to_pool_ds(kind, text);
    return true;
}
