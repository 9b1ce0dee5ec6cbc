// KT_Tvx: the library's top-level object, the one object through which a host drives the
// library. It is the file-manager pool (the transfer manager, the registered file managers, the
// data-source tree and the main informer, which is the transfer manager's) plus the two
// remote-control servers and the compare specification; it turns the host's wishes into requests.
//
// Life cycle as a host drives it (all on the host's thread, except load_ds, load_req and init_req,
// which run on its loading thread): set_impl, the path table, init (static), the temporary-file
// manager, the object; load_ds, load_req, init_req; start; start_rctrl_sys (and start_rctrl_usr
// when the user asked for the network server); at exit stop_rctrl_usr, stop_rctrl_sys, save, then
// stop polled until it answers true, the object deleted, kt_cleanup.
//
// Request factories answer the request id (the label of the request's journal), 0 when no request
// was created; browsing requests and checks answer bool. "Registered" operations look the manager
// up and never create one; "opened" ones create and register it when needed.
//
// The host creates exactly one KT_Tvx: the tree and the remote-control servers reach it through
// process-wide pointers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_export.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kt_thread.h"
#include "core/kt_time.h"
#include "core/kttl_list.h"
#include "facade/kt_fman_pool.h"
#include "facade/kt_lib_kinds.h"
#include "model/kt_layout.h"
#include "model/kt_req_types.h"

class KT_BookmarkMan;
class KT_DsTree;
class KT_FileManParams;
class KT_FileReq;
class KT_FileReqTask;
class KT_FileReqTransParams;
class KT_FileReqTransParamsCp;
class KT_FileReqTransParamsCrawl;
class KT_FileReqTransParamsMkdir;
class KT_FileReqTransParamsRen;
class KT_FileReqTransParamsRm;
class KT_FileReqTransParamsSetPerm;
class KT_FileReqTransParamsWatch;
class KT_FileSpec;
class KT_TransFileSet;
class KT_FileTree;
class KT_FileTreeGlobalNtfRecv;
class KT_FileReqInfoMan;
class KT_GrellInfoMan;
class KT_InetAddr;
class KT_LoginData;
class KT_RemoteCtrlServer;
class KT_FileReqTransOne;

// A request of the transfer queue's added list, as start-up offers it for resumption.
struct KT_ReqAdded {
    std::uint32_t id = 0;
    KT_String op_word;
    KT_String descr;
    bool trans = false;          // a transfer request (it has a start time)
    KT_Time tm_started;          // when its journal says it started, or its suspended start time
                                 // when that is valid and later; unset for other requests
    bool resumable = false;      // the resume test
    bool resume_default = true;  // the resume test's default
    bool hidden = false;
    bool processed = false;
    bool suspended = false;  // waits for its scheduled start
};

class KT_API KT_Tvx : public KT_FileManPool, public KT_MsgProcessor {
public:
    // The definition files read at start from the user data folder (else the installation's).
    static constexpr const char16_t* kFtpSystDef = u"ftp-syst.def";
    static constexpr const char16_t* kWattOkDef = u"wpatt-ok.def";
    static constexpr const char16_t* kWattErrDef = u"wpatt-err.def";
    static constexpr const char16_t* kCrawlExtsDef = u"crawl-exts.def";

    // ---- start of the library (before the object exists) ----
    // The host's thread creation for the thread pool.
    static void set_impl(KT_ThreadMan::StartFn start);
    // Starts the run time (kt_init with `locale`), keeps the product version text (the HTTP
    // User-Agent), then reads the FTP server-type definitions, the crawler's page extensions and
    // the two watch e-mail templates. A missing or unreadable definition file is no failure.
    static bool init(const char16_t* locale, const KT_String& version, const KT_String& ftp_syst,
                     const KT_String& wpatt_ok, const KT_String& wpatt_err,
                     const KT_String& crawl_exts);
    // The FTP definitions alone (the other files left unread), with no version text.
    static bool init(const char16_t* locale, const KT_String& ftp_syst_def);
    static KT_String version();
    // The e-mail template of watch requests for a success (`ok`) or a failure, as read by init.
    static KT_String watch_template(bool ok);

    // Empty pool, no servers, empty compare specification; the object becomes the processor of
    // the main informer's messages.
    KT_Tvx();
    ~KT_Tvx() override;

    KT_Informer& informer();
    KT_ErrHandler& eh();
    KT_DsTree& tree() { return ds_tree(); }
    KT_FileSpec& cmp() { return *cmp_; }
    KT_FileReqInfoMan& man_info();
    // Of the request list's model, what a host asks without the model itself: whether a request
    // that has not ended uses the data source, and the switch between the active requests and
    // the history (`force` announces the view again even when the mode stays).
    bool ds_in_use(const KT_DsId& ds);
    bool set_req_hist(bool hist, bool force);
    // The parameter records a request starts from, with the defaults of the data source of the
    // file manager (as `KT_DsParams` gives them from the tree): a copy from `src` to `dst`,
    // making a folder, setting permissions or locks (`fileop`), a crawl, a watch.
    KT_FileReqTransParamsCp params_cp(const KT_FileManId& src, const KT_FileManId& dst);
    KT_FileReqTransParamsMkdir params_mkdir(const KT_FileManId& id);
    KT_FileReqTransParamsSetPerm params_setperm(const KT_FileManId& id, KT_FILEOP fileop);
    KT_FileReqTransParamsCrawl params_crawl(const KT_FileManId& id);
    KT_FileReqTransParamsWatch params_watch(const KT_FileManId& id);
    KT_PaneInfo pane_info() const;
    bool running();
    // The requests that the loading added to the transfer queue and that have not entered it
    // yet, in the order they were added (start-up, before `start`).
    std::vector<KT_ReqAdded> list_req_add();
    bool all_proc();
    bool contains_reqs();
    void set_inf_all_proc(bool on);
    // One highlight tick of the request list's new entries (all of them end with `all`).
    void flash(bool all);
    // Runs `f` on the list itself (the requests, not rows about them), under the queue's lock.
    void visit_req_add(const std::function<void(KTTL::KT_ListPtr<KT_FileReq>&)>& f);
    bool sz_in_bytes() const;

    // ---- life cycle ----
    // The tree reports to the main informer; the transfer manager re-applies its options.
    bool init();
    bool load_ds(KT_Informer* informer);
    // Why the last load_ds failed, for the user: the file, the line and what is wrong there, and
    // where a copy of the file was kept. Empty after a success.
    KT_String load_ds_error();
    bool load_req(const std::atomic<bool>& cancel, KT_Informer* informer);
    // Then temporary data sources are deleted once unused (and the unused ones at once).
    bool init_req(const std::atomic<bool>& cancel, KT_Informer* informer);
    // After a cancelled load: offers to delete the journals left in the request folder (only
    // when the transfer manager holds no request). Without a user to ask, the default answer
    // is "no": nothing is deleted.
    bool load_req_stopped();
    bool start();
    // One call of the polled stop (see KT_FileManPool::stop).
    bool stop(unsigned wait_ms = 50) { return KT_FileManPool::stop(wait_ms); }
    bool save();
    void cleanup() override;
    // The previous value; switching it on deletes the unused temporary data sources at once.
    bool set_deltemp(bool on);

    // ---- remote control ----
    // The system server (this user's local socket); `addr` receives the address it listens on.
    bool start_rctrl_sys(KT_InetAddr& addr);
    // The same for a host that does not ask for the address.
    bool start_rctrl_sys();
    // The network server on `address` (empty: the loopback address, port 7302), admitting peers
    // that prove the shared secret; refused without a secret.
    bool start_rctrl_usr(const KT_String& address, const KT_String& secret);
    bool stop_rctrl_sys();
    bool stop_rctrl_usr();
    bool rctrl_sys_running() const { return rctrl_sys_ != nullptr; }
    bool rctrl_usr_running() const { return rctrl_usr_ != nullptr; }

    // ---- KT_MsgProcessor: the messages of the main informer ----
    // The pool's router; then, when a file operation's request has ended ready (an edit: when it
    // waits for the user to confirm the upload), one file-operation message (KT_MsgFileOp) per
    // file it fetched or works on goes to the main informer.
    bool process_ntf(KT_Msg* msg) override;

    // ---- the pool, for the host ----
    KT_FileManId reg_man(const KT_FileManId& id);
    KT_FileManId reg_man(const KT_FileManId& id, KT_FileTreeGlobalNtfRecv* recv,
                         const KT_String& path_start, const KT_String& path_start_peer,
                         void* target, KT_PathMan& path_man);
    void unreg_man(const KT_FileManId& id);
    KT_FileManId best_man(const KT_DsId& ds) const;
    // The target window of the first registered manager that has one, or null.
    void* pop_target() const;
    bool restore(const KT_FileManId& id);
    bool upd_fman_param(const KT_DsTreeNode* node, const KT_LoginData* ldata);
    bool remove_ds(KT_DsTreeNode* node);
    bool update_ds(KT_DsTreeNode* node, const KT_DsTreeNode* copy, std::uint8_t flags,
                   const KT_LoginData* ldata);
    bool set_ds_status(KT_DsTreeNode* node, std::uint8_t flags);
    bool set_ds_ldata(const KT_DsId& ds, const KT_LoginData& ldata, bool with_pass);
    KT_DsTreeNode* new_ds(KT_DsTreeNode* folder, std::uint8_t type);

    // ---- per-manager answers (the neutral value when the manager is not registered) ----
    std::uint32_t type(const KT_FileManId& id) const;
    std::uint32_t tmode(const KT_FileManId& id) const;
    bool set_tmode(const KT_FileManId& id, std::uint32_t mode);
    // The multi-part and raw-listing switches; the neg_ forms invert them (false when the
    // manager is not registered).
    bool mfrag(const KT_FileManId& id) const;
    bool neg_mfrag(const KT_FileManId& id);
    bool raw_list(const KT_FileManId& id) const;
    bool neg_raw_list(const KT_FileManId& id);
    std::uint32_t lock_cnt(const KT_FileManId& id) const;
    // The manager's busy network operations: requests its connections carry out now (a
    // connection merely kept open counts nothing).
    unsigned busy_conns(const KT_FileManId& id) const;
    std::uint32_t ngrells(const KT_FileManId& id) const;
    KT_FileReqInfoMan* man_req_info(const KT_FileManId& id) const;
    KT_GrellInfoMan* man_grell_info(const KT_FileManId& id) const;
    KT_Informer* man_informer(const KT_FileManId& id) const;
    KT_FileTree* man_tree(const KT_FileManId& id) const;
    std::unique_ptr<KT_FileManParams> clone_params(const KT_FileManId& id) const;
    KT_PaneLayout pane_layout(const KT_FileManId& id, const KT_String& pane) const;
    KT_BookmarkMan bookmarks(const KT_FileManId& id) const;
    KT_PathMan man_path(const KT_FileManId& id) const;
    KT_PathDef path_curr(const KT_FileManId& id) const;
    KT_PathDef path_scan(const KT_FileManId& id) const;

    // ---- copy, rename, delete and file operations ----
    // What `fileop` returns when the host got local files without a request.
    static constexpr std::uint32_t kFileOpHere = 0xFFFFFFFFu;
    std::uint32_t copy(const KT_FileManId& src, const KT_FileManId& dst,
                       const KT_TransFileSet& set_src, const KT_TransFileSet& set_dst,
                       const KT_FileReqTransParamsCp& params, KT_FILEOP fileop);
    std::uint32_t copy(const KT_FileManId& src, const KT_FileManId& dst, const KT_PathDef& dir_src,
                       const KT_PathDef& dir_dst, const KTTL::KT_ListVal<KT_String>& names,
                       const KT_FileReqTransParamsCp& params, bool move, bool check,
                       bool move_or_copy);
    // The command language's form: path texts read with each manager's rules (the source
    // always names one entry; the destination a folder, or a file when its text names one).
    std::uint32_t copy(const KT_FileManId& src, const KT_FileManId& dst, const KT_String& path_src,
                       const KT_String& path_dst, const KT_FileReqTransParamsCp& params,
                       KT_FILEOP fileop);
    std::uint32_t rename(const KT_FileManId& id, const KT_PathDef& from, const KT_PathDef& to,
                         bool flag);
    std::uint32_t rename(const KT_FileManId& id, const KT_TransFileSet& set_src,
                         const KT_TransFileSet& set_dst, const KT_FileReqTransParamsRen& params,
                         KT_FILEOP fileop);
    std::uint32_t rename(const KT_FileManId& id, const KT_String& from, const KT_String& to,
                         const KT_FileReqTransParamsRm& params);
    std::uint32_t remove(const KT_FileManId& id, const KT_TransFileSet& set,
                         const KT_FileReqTransParamsRm& params);
    std::uint32_t remove(const KT_FileManId& id, const KT_String& path,
                         const KT_FileReqTransParamsRm& params);
    // A file operation on the files of a set, by a copy request whose id is returned: a server's
    // files are fetched into the temporary folder first, and the host gets the files once the
    // request has them (a `KT_MsgFileOp` each). Open, view, edit and print of files of the local
    // file system need no request: the host gets the files where they are at once, with request
    // id 0, and the result is `kFileOpHere`. 0 on failure.
    std::uint32_t fileop(const KT_FileManId& id, const KT_TransFileSet& set,
                         const KT_FileReqTransParamsCp& params, KT_FILEOP fileop);
    std::uint32_t fileop(const KT_FileManId& id, const KT_String& path,
                         const KT_FileReqTransParamsCp& params, KT_FILEOP fileop,
                         KT_FileManId* id_out);
    // A new temporary file named after the text's last name (either separator); empty on
    // failure.
    KT_String file_op_tmp(const KT_String& path);

    // ---- directories, permissions, crawl, watch, compare ----
    std::uint32_t set_perm(const KT_FileManId& id, const KT_TransFileSet& set,
                           const KT_FileReqTransParamsSetPerm& params, KT_FILEOP fileop);
    std::uint32_t mkdir(const KT_FileManId& id, const KT_PathDef& path,
                        const KT_FileReqTransParamsMkdir& params);
    std::uint32_t mkdir(const KT_FileManId& id, const KT_String& path,
                        const KT_FileReqTransParamsMkdir& params);
    std::uint32_t crawl(const KT_FileManId& id, const KT_TransFileSet& set,
                        const KT_FileReqTransParamsCrawl& params);
    std::uint32_t watch(const KT_FileManId& id, const KT_FileReqTransParamsWatch& params);
    std::uint32_t compare(const KT_FileReqTransParamsCp& params);

    // ---- browsing requests on a manager's own queue ----
    bool pwd(const KT_FileManId& id, const KT_FileManId& other);
    bool scan(const KT_FileManId& id, const KT_PathDef& path, bool flag1, bool flag2);
    bool refresh(const KT_FileManId& id, bool& known);
    bool set_path(const KT_FileManId& id, const KT_PathDef& path, bool compare, bool notify,
                  bool& changed);
    bool set_path(const KT_FileManId& id, const KT_String& path, bool compare, bool notify);
    bool grell_man(const KT_FileManId& id, std::uint32_t grell, KT_MANAGE_CMD cmd,
                   const KT_String& text);
    bool grell_man_all(const KT_FileManId& id, KT_MANAGE_CMD cmd, const KT_String& text);
    bool add_task(const KT_FileReqTask& task);
    // The parameter records of new requests, prefilled from the settings of the data sources of
    // the file managers (their defaults where none is found in the tree): a copy from `src` to
    // `dst`, a file operation, a rename, a removal, a server watch.
    KT_FileReqTransParamsCp req_params_cp(const KT_FileManId& src, const KT_FileManId& dst);
    KT_FileReqTransParamsCp req_params_fileop(const KT_FileManId& id, KT_FILEOP fileop);
    KT_FileReqTransParamsRen req_params_ren(const KT_FileManId& id);
    KT_FileReqTransParamsRm req_params_rm(const KT_FileManId& id);
    KT_FileReqTransParamsWatch req_params_watch(const KT_FileManId& id);
    // The tasks a host queues by a request's id alone (or a target of several, KT_TASK_ALL and
    // the like): cancel it (`del` deletes it, `skip` skips it for "user request"), ask for its
    // properties (`usr_data` goes back with them), delete it, run it again, pause or resume it,
    // move it to the history, open a browse window on its file manager, skip its errors.
    bool cancel_req(std::uint32_t target, bool del, bool skip);
    bool req_props(std::uint32_t target, std::uint32_t usr_data);
    bool delete_req(std::uint32_t target);
    bool restart_req(std::uint32_t target);
    bool pause_req(std::uint32_t target, bool pause);
    bool hist_req(std::uint32_t target);
    bool browse_req(std::uint32_t target);
    bool skip_err_req(std::uint32_t target);
    // Runs the entries `paths` of the request's journal again in a new request.
    bool clone_req(std::uint32_t target, const KTTL::KT_ListVal<KT_String>& paths);
    // Gives the request its edited parameters (taken over), for its source and destination sets.
    bool set_req_params(std::uint32_t target, KT_FileReqTransParams* params,
                        const KT_TransFileSet& src, const KT_TransFileSet& dst);
    // Asks a transfer request for its log and information record for the log window's query
    // `query` (the log's lines, entries marked by `check`); the answer comes to the informer.
    bool req_log(std::uint32_t target, std::uint32_t query, KT_PROC_CHECK check);
    // Acts on entry `id` of the request log of `target`.
    bool req_log_ctrl(std::uint32_t target, std::uint32_t id, KT_REQ_LOG_CTRL_CMD cmd);
    // Asks whether an unprocessed transfer request uses the file manager; the answer comes to
    // the informer.
    bool check_man_usage(const KT_FileManId& man);
    // The request whose log the log window shows (0: none), and the end of that display.
    static std::uint32_t shown_log_req();
    static void clr_log_query();
    // The id of the request whose transfer a question of the kinds KT_ASK_TRANSFER_PROPS_1...3
    // asks about; those questions carry the request as their parameters.
    static std::uint32_t asked_req_id(const void* params);

    // ---- checks (never change anything) ----
    bool can_copy(const KT_FileManId& src, const KT_FileManId& dst, const KT_PathDef& dir_src,
                  const KT_PathDef& dir_dst, const KTTL::KT_ListVal<KT_String>& names, bool check);
    bool can_move(const KT_FileManId& src, const KT_FileManId& dst, const KT_PathDef& dir_src,
                  const KT_PathDef& dir_dst, const KTTL::KT_ListVal<KT_String>& names, bool check);
    bool can_mkdir(const KT_FileManId& id, const KT_PathDef& path);
    bool can_rename(const KT_FileManId& id, const KT_PathDef& path);
    bool can_refresh(const KT_FileManId& id);

private:
    // Hands a new transfer request to the transfer manager; its request id, 0 on failure.
    std::uint32_t add_req(KT_FileReq* req);
    // The same for a request on one manager, which keeps the manager's identity for a restart.
    std::uint32_t add_one(KT_FileManCommon* man, KT_FileReqTransOne* one, KT_FileReq* req);
    // Stops and deletes a server, logging the line.
    void drop_server(std::unique_ptr<KT_RemoteCtrlServer>& server, const char16_t* log_line);

    // The files of a file operation's request, by request id, until it has ended.
    struct FileOpFiles {
        KT_FILEOP op{};                  // copy, synchronise or mirror
        bool tmp = false;                // temporary copies that the host may delete
        bool sel_app = false;            // the user chooses the program ("Edit With...")
        std::vector<KT_String> files;    // full local names
        std::vector<KT_String> origins;  // the names they stand for
        bool announced = false;          // handed to the host while the request waited
    };
    // An edit request waits for its files to come back: the host gets them now, with the id of
    // the waiting request, so that it can resume the request once the files were edited.
    void file_op_waits(std::uint32_t id);
    void file_op_ended(std::uint32_t label, bool ready);
    // Hands the files to the host, a `KT_MsgFileOp` each with the request id (0: none), their
    // size and time as they are now.
    void hand_over(std::uint32_t id, const FileOpFiles& files);
    // Whether a file operation ends on the desktop (open, view, edit, print).
    static bool on_desktop(KT_FILEOP fileop);
    // Keeps the destination files of the copy `id` made with a file operation that ends on the
    // desktop (open, view, edit, print), so that the host gets them as for `fileop`; false when
    // their names cannot be built.
    bool keep_file_op_files(std::uint32_t id, const KT_FileManCommon& man_src,
                            const KT_FileManCommon& man_dst, const KT_TransFileSet& set_src,
                            const KT_TransFileSet& set_dst, const KT_FileReqTransParamsCp& params,
                            KT_FILEOP fileop);

    std::mutex l_fops_;
    std::map<std::uint32_t, FileOpFiles> fops_;
    std::unique_ptr<KT_RemoteCtrlServer> rctrl_sys_;
    std::unique_ptr<KT_RemoteCtrlServer> rctrl_usr_;
    std::unique_ptr<KT_FileSpec> cmp_;
};
