// KT_GrellHttp: the connection worker of an HTTP, HTTPS or WebDAV data source. It owns one HTTP
// protocol manager (KT_HttpMan: one persistent connection with its authentication state) and a
// copy of the data source's options, and carries out the single-operation requests with HTTP and
// WebDAV actions: listings (PROPFIND on a WebDAV server, else the documents of the data source
// and the directory index pages), make directory (MKCOL), delete (DELETE), rename and move
// (MOVE), the two sides of a file copy (GET into the copy's sub-journal, PUT from it, or a
// server-side COPY within one data source), WebDAV locks, page crawls and the connection
// commands.
//
// Servers that cannot be listed are learnt as the worker goes: a directory of a site without
// documents is probed with PROPFIND once and recorded as a collection ("dir/") or as a directory
// read through its index page ("dir/."); links of index pages, uploads and deletions change the
// documents through the file manager (`KT_FileManHttp::ntf_pool`).
//
// Every operation is announced with a status notification ("LIST /dir/", "PUT a.txt"), and every
// request ends with "Ready" or "Error" and the last error as detail. A request that failed while
// no connection could be made and may be retried ends Restarting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_file_list_store.h"
#include "core/kt_msg.h"
#include "core/kt_path.h"
#include "engine/kt_grell.h"
#include "engine/kt_http_site.h"
#include "http/kt_http_man.h"
#include "model/kt_http_opts.h"

class KT_SSLCtxImpl;
struct KT_HttpDavItem;
class KT_HttpActPropfind;

class KT_API KT_GrellHttp : public KT_Grell {
public:
    // `site`: the owning file manager.
    KT_GrellHttp(KT_HttpSite* site, KT_Informer* informer, KT_SSLCtxImpl* tls);
    ~KT_GrellHttp() override;

    // The entry a WebDAV listing gives the tree for a resource: its values and its locks.
    static KT_FileDataDav dav_entry(const KT_HttpDavItem& item);

    bool is_trans() const override { return false; }
    void set_id(std::uint32_t id) override;
    // The protocol manager; the file manager sets its connection settings before a request.
    KT_HttpMan& http() { return http_; }
    void set_opts(const KT_FileManHttpOpts& opts) { opts_ = opts; }
    const KT_FileManHttpOpts& opts() const { return opts_; }

protected:
    bool exec_req(KT_FileReq* req) override;
    void set_result(KT_FileReq* req, bool ok) override;

    bool op_mkdir(KT_FileReqMkdir* req) override;
    bool op_ren(KT_FileReqRen* req) override;
    bool op_pwd(KT_FileReqPwd* req) override;
    bool op_rm(KT_FileReqRm* req) override;
    bool op_scan(KT_FileReqScan* req) override;
    // Within one data source, when the data are not kept, the server copies the file itself
    // (WebDAV COPY); otherwise the base's download or upload.
    bool op_copy(KT_FileReqCopy* req) override;
    bool copy_get(KT_GrellCopy& copy) override;
    // The downloads or uploads of a copy request and the files handed over with it, whole from
    // their start, chained on the connection (KT_HttpMan::exec_chain); what the chain did not
    // end is fetched or sent one file at a time as copy_get and copy_put do, except a file the
    // chain stopped at with a refusal for good, which ends with it. Each file ends with its own
    // result.
    bool copy_many(KT_FileReqCopy* req);
    // copy_many's steps. One file of it, and its start: whether its GET or PUT goes in the chain
    // (a file that did not begin, or resumes, does not).
    struct CopyStep;
    bool begin_step(KT_FileReqCopy* req, CopyStep& step, bool get);
    // The file on its own, where the chain did not end it: whether it failed with an error that
    // still has to be reported.
    bool copy_one(KT_FileReqCopy* req, CopyStep& step, bool get);
    // Whether the request and every file handed over with it are uploads with PUT.
    static bool puts_all(KT_FileReqCopy* req);
    // copy_get's end after the file's GET: what the response told of ranges, the bytes moved.
    void got(KT_GrellCopy& copy, const KT_HttpActGet& act, const KT_String& src);
    bool copy_put(KT_GrellCopy& copy) override;
    // copy_put's end after a PUT that succeeded: the bytes moved, the document it made.
    void put(KT_GrellCopy& copy, const KT_String& dst);
    bool op_crawl(KT_FileReqCrawl* req) override;
    bool op_uman(KT_FileReqUMan* req) override;
    bool op_lock(KT_FileReqLock* req) override;
    bool op_unlock(KT_FileReqUnlock* req) override;

private:
    // Where the listing of one directory goes: the request's store or one scan message.
    struct Sink;

    // Runs one action; its success. The request's executed flag is cleared on failure unless
    // `keep` is set.
    bool exec_act(KT_FileReq* req, KT_HttpAct& act, bool report = true, bool keep = false);
    // The server path text of a path (without the data source's prefix); false when empty.
    bool text_of(const KT_PathDef& path, KT_String& text) const;
    KT_String dir_text(const KT_String& text) const;
    // The path of the directory that holds the entry (the path itself when it has one name).
    KT_PathDef parent_of(const KT_PathDef& path) const;
    void sess_log(const char16_t* text);
    // A listing's answer as the server sent it (each byte one character, line ends dropped), as
    // listing data of the session log: the file manager's raw-listing switch is on.
    void raw_listing(std::string_view body);

    // Learns whether a directory of a site without documents is a WebDAV collection (once).
    // With `listing`, a probe that found members hands its PROPFIND over for the listing.
    bool probe_dav(KT_FileReq* req, const KT_PathDef& dir,
                   std::unique_ptr<KT_HttpActPropfind>* listing = nullptr);
    // Lists a collection with PROPFIND, or takes the members of the probe's answer `probed`.
    bool propfind_list(KT_FileReq* req, const KT_String& dir, Sink& sink,
                       const KT_HttpActPropfind* probed = nullptr);
    // One entry of a listing built from the documents: a folder as it is, a file with its HEAD.
    // A file the server answers 404 is left out (and leaves the documents); one it refuses or
    // cannot serve now is listed without size and time, for its own GET to decide. Only a HEAD
    // without an answer fails the listing.
    bool head_doc(KT_FileReq* req, const KT_ScanPathDef& entry, Sink& sink);
    // A file whose HEAD was answered: what the answer makes of its entry.
    bool head_ended(KT_FileReq* req, const KT_ScanPathDef& entry, const KT_HttpActHeadEntry& act,
                    Sink& sink);
    // A file whose HEAD answered with a redirection to `target`.
    bool head_moved(KT_FileReq* req, const KT_ScanPathDef& entry, const KT_String& target,
                    Sink& sink);
    // Every entry of the listing, in order, each file with one HEAD: pipelined in chains on the
    // connection where it can carry them (KT_HttpMan::exec_chain), else one after the other.
    bool head_docs(KT_FileReq* req, const std::vector<KT_ScanPathDef>& entries, Sink& sink);
    // One chain of head_docs from the entry `at` on; `at` moves past the entries it ended.
    bool head_chain(KT_FileReq* req, const std::vector<KT_ScanPathDef>& entries, std::size_t& at,
                    Sink& sink);
    // The listing of a directory that is no collection: its index pages (by the list method)
    // and the documents below it, each file asked for with HEAD.
    bool list_from_docs(KT_FileReqScan* req, const KT_String& text, Sink& sink);
    // Reads one page and records its links as documents; the pages found (same server, server
    // path texts) are appended to `found`. A page that is gone or leads elsewhere is skipped.
    bool parse_index(KT_FileReq* req, const KT_String& page, bool crawl,
                     std::vector<KT_String>& found);
    // Where a link or a redirection leads.
    enum KT_LINK { KT_LINK_HERE, KT_LINK_SERVER, KT_LINK_PROTOCOL };
    // The path on this server a URI (or a path, relative to the folder `base`) names; another
    // server or another protocol than HTTP(S) gives no path.
    KT_LINK on_server(const KT_String& uri, const KT_String& base, KT_String& path) const;
    // Reports the protocol manager's last error and clears the request's executed flag; true.
    bool failed(KT_FileReq* req);
    // Fetches the page at `at` (which follows redirections within this server) into `body`;
    // false when there is no page to read (gone, elsewhere, or a failure recorded in the
    // request). A redirection to a file that is not a page adds the file to `found`.
    bool fetch_page(KT_FileReq* req, KT_String& at, std::string& body,
                    std::vector<KT_String>& found);
    // The server path a link of a page names (relative to the page's folder `base`); false for a
    // link to another server or protocol, or one that makes no valid path.
    bool server_path(const KT_String& link, const KT_String& base, KT_String& path) const;
    bool remove(KT_FileReq* req, const KT_String& text, bool is_dir, const KT_String& token);
    // The lock token that the transfer request `parent` recorded for the path (the deepest lock
    // at or above it); empty when there is none.
    static KT_String parent_token(KT_FileReq* parent, const KT_PathDef& path);

    // Whether the resource at `url` (listed again) no longer holds the lock of the token.
    // The entry as listed becomes the request's result.
    bool released(KT_FileReqUnlock* req, const KT_String& url, const KT_String& token);

    KT_HttpSite* man_;
    KT_HttpMan http_;
    KT_FileManHttpOpts opts_;
};
