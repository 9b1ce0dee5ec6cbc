// KT_FileManHttp: an HTTP, HTTPS or WebDAV server as a file manager: a request queue with a pool of
// HTTP workers, the data source's parameters (addresses, login, security, proxy, options and the
// known documents), one TLS context shared by its connections (set up at most once), the login
// and trust answers of its user, and the capability answers that follow from the documents.
//
// Documents are the server paths a site is known to have, for servers that cannot be listed:
// "dir/" a WebDAV collection, "dir/." a directory read through its index page, "dir/*" a
// directory whose subtree may be used, anything else a file. The workers keep the list up to date
// (`ntf_pool`); a path is a real server directory (`path_allowed`) when the deepest directory
// document above it is a collection at least as deep as any "dir/." above it, and no file
// document lies below it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_file_list_store.h"
#include "core/kt_path.h"
#include "engine/kt_file_man_of.h"
#include "engine/kt_http_site.h"
#include "model/kt_fman_params.h"
#include "net/kt_file_man.h"
#include "net/kt_tls.h"

// What a directory of the site allows of making folders.
enum KT_HTTP_MKDIR : std::uint32_t {
    KT_HTTP_MKDIR_SERVER = 0,  // a real directory: the server makes it (MKCOL)
    KT_HTTP_MKDIR_AUTO = 1,    // the server makes missing folders itself when a file is put
    KT_HTTP_MKDIR_NONE = 2,    // folders cannot be made there
};

class KT_API KT_FileManHttp : public KT_FileManOf<KT_FileManParamsHttp>, public KT_HttpSite {
public:
    explicit KT_FileManHttp(const KT_FileManId& id = KT_FileManId());
    ~KT_FileManHttp() override;

    KT_FILE_MAN_TYPE type() const override { return KT_FILE_MAN_HTTP; }

    // ---- capability answers
    // Workers kept free of copies: the option.
    std::uint32_t ngrells_rsrv() override;
    // One of KT_HTTP_MKDIR.
    std::uint32_t mkdir_mode(const KT_PathDef& path) override;
    bool can_mkdir(const KT_PathDef& path) override {
        return mkdir_mode(path) == KT_HTTP_MKDIR_SERVER;
    }
    bool can_rename(const KT_PathDef& path) override { return can_mkdir(path); }
    bool can_move(const KT_PathDef& src, const KT_PathDef& dst, bool /*flag*/) override {
        return can_mkdir(src) && can_mkdir(dst);
    }
    // A copy into a place where no folder can be made is refused when it makes the folder.
    bool can_copy(const KT_PathDef& /*src*/, const KT_PathDef& dst, bool make_dirs) override {
        return !(make_dirs && mkdir_mode(dst) == KT_HTTP_MKDIR_NONE);
    }
    // A PUT always sends the whole file: an upload starts over whatever the option says.
    bool can_resume_put() override { return false; }
    // The operations during which WebDAV files are locked (the option's bits; bit 0 copies).
    std::uint16_t lock_auto_bits() const override;
    // The server's address and the data source's document list.
    bool site_map_docs(KT_String& addr, std::vector<KT_String>& docs) const override;
    bool lock_auto() override { return (lock_auto_bits() & 1U) != 0; }
    // Whether `dir` holds `name`: in a place that cannot be listed the document is taken to be
    // there (found without a request); elsewhere the folder is listed as a child of `req`.
    bool exists(KT_FileReq& req, const KT_PathDef& dir, const KT_String& name, bool& found);
    using KT_FileManOf<KT_FileManParamsHttp>::log_incl_data;
    // Whether a transfer's journal keeps the data of a file: not for a copy (no comparison)
    // between real server directories of this same site, which the server copies itself.
    using KT_FileManCaps::log_incl_data;
    bool log_incl_data(const KT_PathDef& src, const KT_PathDef& dst, KT_FileManHttp* other,
                       bool compare);
    // Adds (or removes) a document; false when the list could not be changed.
    bool upd_doc(const KT_String& text, bool add);

    // ---- documents
    // Whether the path (with or without the data source's prefix) is a real server directory. A
    // site without documents allows everything, unless the listing filters names (`store` with
    // masks).
    bool path_allowed(const KT_PathDef& path,
                      const KT_FileListStore* store = nullptr) const override;
    // The document type of a directory path; KT_HTTP_DOC_DIR_ALL when the site has no documents.
    KT_HTTP_DOC_TYPE path_type(const KT_PathDef& dir) const override;
    // Where a browse window opens first: the first document's directory, else the root; with the
    // data source's prefix.
    bool path_home(KT_PathDef& path) const override;
    // The entries of `dir` that the documents name, each name once (`seen` holds the names taken
    // so far) and only those the store's masks pass.
    bool list_docs(std::vector<KT_ScanPathDef>& out, std::vector<KT_String>& seen,
                   const KT_PathDef& dir, const KT_FileListStore* store) const override;
    // A worker found a server path (KT_MAN_NTF_DOC_ADD, KT_MAN_NTF_DOC_CRAWL) or learnt that one
    // is gone (KT_MAN_NTF_DOC_DEL): the documents change and the pool's informer is told.
    bool ntf_pool(KT_MAN_NTF kind, const KT_String& text) override;

    KT_FileMan& user() override { return user_; }
    KT_SSLCtxImpl& tls() { return tls_; }
    // Remembered per folder for the manager's life (at most kMaxRangeDirs folders; the oldest
    // knowledge goes first).
    void note_ranges(const KT_String& path, bool on) override;
    int ranges(const KT_String& path) const override;
    static constexpr std::size_t kMaxRangeDirs = 4096;

protected:
    KT_FileManBase* conn_man() override { return &user_; }
    KT_Grell* create_grell() override;
    const KT_FileManOpts& req_opts(const KT_FileManParamsHttp& params) const override {
        return params.opts_http();
    }
    const KT_FileManNetOpts* net_opts(const KT_FileManParamsHttp& params) const override {
        return &params.opts_http();
    }
    bool push(KT_Grell* grell, const KT_FileManParamsHttp& params) override;
    // A data source's HTTP parameters are the manager's settings as they stand.
    bool settings_of(const KT_FileManParams& params, KT_FileManParamsHttp& out) const override {
        const auto* http = dynamic_cast<const KT_FileManParamsHttp*>(&params);
        if (!http) return false;
        out = *http;
        return true;
    }

private:
    mutable std::mutex l_ranges_;
    std::map<std::u16string, bool> ranges_;  // by folder text
    std::deque<std::u16string> ranges_order_;
    bool tls_init_ = false;  // under the settings lock
    KT_SSLCtxImpl tls_;
    KT_FileMan user_;
};
