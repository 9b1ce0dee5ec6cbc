/*
 * Joins the pool, the data-source tree, the request queue and the remote-control servers into the
 * object a host works with. The static init sets up process-wide state; then the object loads the
 * data sources, loads and restores the requests and starts the queue. Most calls pass straight to
 * the transfer manager or the tree. Messages go through the pool's router first; request notices
 * then drive the file operations recorded in fops_, whose fetched files are handed to the host
 * once per operation.
 */
#include "facade/kt_tvx.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/kt_file.h"
#include "core/kt_init.h"
#include "core/kt_log.h"
#include "core/kt_stat.h"
#include "core/kt_uri.h"
#include "engine/kt_file_man_of.h"
#include "engine/kt_file_trans_man.h"
#include "engine/kt_grell_trans_watch.h"
#include "ftp/kt_ftp_login.h"
#include "http/kt_http_man.h"
#include "model/kt_ds_tree.h"
#include "model/kt_msg_ext.h"
#include "model/kt_req_params.h"
#include "model/kt_trans_file_set.h"
#include "net/kt_remote_ctrl.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log.h"
#include "requests/kt_trans_log_trans.h"

namespace {

std::mutex g_static_lock;
// A function-local static is built on first use, so it does not depend on the start-up order of
// other source files. It returns a reference, so callers must hold g_static_lock while they use
// it.
KT_String& g_version() {
    static KT_String text;
    return text;
}

// A definition file of the user data folder, else of the installation data folder; empty when
// neither can be read.
KT_String load_def(const KT_String& name) {
    // The user's copy wins over the installed one. An empty user file counts as missing, so the
    // installed text is used.
    if (name.empty()) return {};
    KT_String text = KT_File::load_str(name, KT_PATH_USER_DATA);
    if (text.empty()) text = KT_File::load_str(name, KT_PATH_INSTALL_DATA);
    return text;
}

void log_info(const char16_t* line) {
    KT_LogMan::singleton().log(KT_LOG_INFO, line);
}

}  // namespace

// ---- start of the library ----

void KT_Tvx::set_impl(KT_ThreadMan::StartFn start) {
    KT_ThreadMan::set_impl(start);
}

bool KT_Tvx::init(const char16_t* locale, const KT_String& version, const KT_String& ftp_syst,
                  const KT_String& wpatt_ok, const KT_String& wpatt_err,
                  const KT_String& crawl_exts) {
    // If the core does not start, nothing below is touched and the process-wide settings stay as
    // they were.
    if (!kt_init(locale)) return false;
    {
        // The block releases the lock before the other components are called.
        std::lock_guard<std::mutex> g(g_static_lock);
        g_version() = version;
    }
    KT_HttpMan::set_agent_version(version);
    KT_FtpActSyst::init_defs(ftp_syst);
    // crawl_exts is a file name resolved through load_def, while ftp_syst is passed on as given.
    // An empty name leaves the current extensions in place.
    if (!crawl_exts.empty()) KT_UriMan::set_exts_html(load_def(crawl_exts));
    // The watch operation's own texts: the one copy a watch reads.
    if (!wpatt_ok.empty() || !wpatt_err.empty())
        KT_GrellTransWatch::load_watch_templates(wpatt_ok, wpatt_err);
    return true;
}

bool KT_Tvx::init(const char16_t* locale, const KT_String& ftp_syst_def) {
    // The short form stores an empty version, replacing one set earlier, and skips the crawl and
    // watch settings.
    return init(locale, KT_String(), ftp_syst_def, KT_String(), KT_String(), KT_String());
}

KT_String KT_Tvx::version() {
    // The text is copied while the lock is held, so the caller gets a string of its own.
    std::lock_guard<std::mutex> g(g_static_lock);
    return g_version();
}

KT_String KT_Tvx::watch_template(bool ok) {
    return KT_GrellTransWatch::watch_template(ok);
}

// ---- the object ----

KT_Tvx::KT_Tvx() : cmp_(std::make_unique<KT_FileSpec>()) {
    // The pool base is already built at this point, so the informer exists and can take this
    // object as its processor.
    informer().set_processor(this);
}

KT_Informer& KT_Tvx::informer() {
    return trans_man().informer();
}

KT_ErrHandler& KT_Tvx::eh() {
    // Errors and messages share one object: the main informer is also the error handler.
    return trans_man().informer();
}

KT_FileReqInfoMan& KT_Tvx::man_info() {
    return trans_man().info_man();
}

bool KT_Tvx::ds_in_use(const KT_DsId& ds) {
    return man_info().in_use(ds);
}

bool KT_Tvx::set_req_hist(bool hist, bool force) {
    return man_info().set_hist(hist, force);
}

bool KT_Tvx::all_proc() {
    return trans_man().all_proc();
}

bool KT_Tvx::contains_reqs() {
    return trans_man().contains_reqs();
}

void KT_Tvx::set_inf_all_proc(bool on) {
    trans_man().set_inf_all_proc(on);
}

void KT_Tvx::flash(bool all) {
    man_info().flash(all, &trans_man());
}

void KT_Tvx::visit_req_add(const std::function<void(KTTL::KT_ListPtr<KT_FileReq>&)>& f) {
    trans_man().with_added(f);
}

KT_Tvx::~KT_Tvx() {
    // The servers post to the main informer: they go before the pool.
    drop_server(rctrl_usr_, u"Stopping remote control (USR).");
    drop_server(rctrl_sys_, u"Stopping remote control (SYS).");
    cmp_->clear();
}

KT_PaneInfo KT_Tvx::pane_info() const {
    // trans_man() has no const form, hence the cast; the same applies to sz_in_bytes.
    return const_cast<KT_Tvx*>(this)->trans_man().pane_info();
}

bool KT_Tvx::running() {
    return trans_man().running();
}

std::vector<KT_ReqAdded> KT_Tvx::list_req_add() {
    // The rows are filled by value during the visit, so the list stays usable after the requests
    // have changed or gone.
    std::vector<KT_ReqAdded> list;
    trans_man().visit_added([&list](KT_FileReq& req) {
        KT_ReqAdded row;
        row.id = req.id();
        // resume() gives two answers: its result says whether the request can be resumed, and its
        // argument receives the default choice.
        row.resumable = req.resume(row.resume_default);
        row.op_word = KT_String(req.op_word());
        row.descr = req.descr();
        row.hidden = req.hidden();
        row.processed = req.processed();
        row.suspended = req.suspended();
        row.trans = req.trans();
        if (KT_FileReqTransOps* ops = req.trans_ops(); ops && row.trans) {
            if (KT_TransLogTrans* journal = ops->journal()) row.tm_started = journal->tm_started();
            // The later of the two times wins: a journal start of 10:00 with a suspended start of
            // 10:30 shows 10:30, with 9:30 it stays 10:00. If only one of them is valid, that one
            // is shown.
            const KT_Time susp = req.tm_start_susp();
            if (susp.valid() && (!row.tm_started.valid() || row.tm_started < susp))
                row.tm_started = susp;
        }
        list.push_back(std::move(row));
    });
    return list;
}

bool KT_Tvx::sz_in_bytes() const {
    return const_cast<KT_Tvx*>(this)->trans_man().trans_opts().sz_in_bytes();
}

// ---- life cycle ----

bool KT_Tvx::init() {
    KT_Stat st(trans_man().reload_opts(), KT_STAT_AT);
    return st;
}

bool KT_Tvx::load_ds(KT_Informer* informer) {
    log_info(u"Loading data sources.");
    // The transfer options are reloaded only after the tree has loaded; a failed load leaves them
    // as they were.
    KT_Stat st(tree().load(informer), KT_STAT_AT);
    if (!st) return false;
    return init();
}

KT_String KT_Tvx::load_ds_error() {
    const KT_DsTree& t = tree();
    // Empty means nothing to report: the tree is loaded, or it recorded no error. Otherwise the
    // text reads "path: error", followed by the name of the kept copy if there is one.
    if (t.loaded() || t.last_error().empty()) return KT_String();
    KT_String text = KT_DsTree::file_path() + u": " + t.last_error();
    if (!t.damaged_copy().empty())
        text += KT_String(u" (a copy was kept as ") + t.damaged_copy() + u")";
    return text;
}

bool KT_Tvx::load_req(const std::atomic<bool>& cancel, KT_Informer* informer) {
    log_info(u"Loading requests.");
    // lookup() lets each restored request find or create its managers and keeps a hold on them
    // until the queue has shut down.
    KT_Stat st(trans_man().load_req(lookup(), cancel, informer), KT_STAT_AT);
    return st;
}

bool KT_Tvx::init_req(const std::atomic<bool>& cancel, KT_Informer* informer) {
    log_info(u"Restoring request queue.");
    // Temporary data sources are cleared only after the queue was restored, so on failure or
    // cancellation the setting stays as it was.
    KT_Stat st(trans_man().init_req(cancel, informer), KT_STAT_AT);
    if (!st) return false;
    (void)set_deltemp(true);
    return true;
}

bool KT_Tvx::load_req_stopped() {
    // With requests in the queue their journals are still needed, so nothing is offered for
    // deletion. A missing folder is success too.
    if (trans_man().contains_reqs()) return true;
    const KT_String folder = KT_TmpFileMan::singleton().str_path_log();
    if (folder.empty() || !KT_File::is_dir(folder)) return true;
    std::error_code ec;
    std::filesystem::directory_iterator it(KT_File::native(folder), ec);
    KT_Stat st(!ec, KT_STAT_AT);
    if (!st) return false;
    bool asked = false;
    // When increment fails, the iterator becomes the end iterator and the loop stops; ec then
    // still holds the error for the final result.
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // is_regular_file follows links, so links are ruled out separately. Subfolders are not
        // entered.
        if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
        const KT_String file = KT_File::from_native(it->path().string());
        bool journal = false;
        {
            // A file counts as a journal only if its header restores and carries the magic mark;
            // others are left alone. The inner block closes the file before it may be deleted,
            // which Windows can refuse for an open file.
            KT_TransLog header(file);
            std::uint8_t type = 0;
            bool magic = false;
            journal = header.restore(&type, &magic) && magic;
            header.close();
        }
        if (!journal) continue;
        // The question waits for the first journal and is put once. With three journals, "yes"
        // removes all three; any other answer returns at the first and counts as success.
        if (!asked) {
            asked = true;
            // Deleting is offered, never assumed: without a user to ask the answer is "no".
            KT_ANS ans = KT_ANS_NO;
            if (informer().can_ask())
                ans = informer().prompt(
                    KT_String(u"Loading of interrupted requests has been cancelled.\r\n"
                              u"Do you want to remove involved temporary files?"),
                    KT_ANS_YES, static_cast<KT_ASK>(0), nullptr);
            if (ans != KT_ANS_YES) return true;
        }
        (void)KT_File::del(file, false);
    }
    // Reports whether the folder could be read to its end; a file that could not be deleted does
    // not count.
    st = !ec;
    return st;
}

bool KT_Tvx::start() {
    log_info(u"Starting request processing.");
    KT_Stat st(trans_man().start(), KT_STAT_AT);
    return st;
}

bool KT_Tvx::save() {
    KT_Stat st(tree().save(), KT_STAT_AT);
    return st;
}

// Keeps the destructor's order: the servers stop while the informer they post to is still in
// place.
void KT_Tvx::cleanup() {
    drop_server(rctrl_usr_, u"Stopping remote control (USR).");
    drop_server(rctrl_sys_, u"Stopping remote control (SYS).");
    KT_FileManPool::cleanup();
}

bool KT_Tvx::set_deltemp(bool on) {
    // The former setting is returned so that a caller can put it back. Switching on also has the
    // tree clear at once; process_ntf then handles managers that end later.
    const bool was = deltemp_;
    deltemp_ = on;
    if (on) tree().deltemp();
    return was;
}

// ---- remote control ----

void KT_Tvx::drop_server(std::unique_ptr<KT_RemoteCtrlServer>& server, const char16_t* log_line) {
    // An empty slot returns before the log line, so stopping twice, or starting for the first
    // time, logs no stop.
    if (!server) return;
    log_info(log_line);
    server.reset();
}

bool KT_Tvx::start_rctrl_sys(KT_InetAddr& addr) {
    // A running server is dropped before the new one is made, so there is at most one in this slot
    // and calling again means a restart.
    drop_server(rctrl_sys_, u"Stopping remote control (SYS).");
    log_info(u"Starting remote control (SYS).");
    rctrl_sys_ = std::make_unique<KT_RemoteCtrlServer>(informer());
    KT_Stat st(rctrl_sys_->start(nullptr), KT_STAT_AT);
    if (!st) return false;
    // addr is written only after a successful start. After a failed one the server object stays in
    // its slot until the next start or stop drops it.
    addr = rctrl_sys_->addr();
    return true;
}

bool KT_Tvx::start_rctrl_sys() {
    KT_InetAddr addr;
    return start_rctrl_sys(addr);
}

bool KT_Tvx::start_rctrl_usr(const KT_String& address, const KT_String& secret) {
    drop_server(rctrl_usr_, u"Stopping remote control (USR).");
    log_info(u"Starting remote control (USR).");
    rctrl_usr_ = std::make_unique<KT_RemoteCtrlServer>(informer());
    // Without a secret the server refuses to start (and says so).
    rctrl_usr_->set_secret(secret);
    KT_Stat st(rctrl_usr_->start(&address), KT_STAT_AT);
    return st;
}

bool KT_Tvx::stop_rctrl_sys() {
    drop_server(rctrl_sys_, u"Stopping remote control (SYS).");
    return true;
}

bool KT_Tvx::stop_rctrl_usr() {
    drop_server(rctrl_usr_, u"Stopping remote control (USR).");
    return true;
}

// ---- messages ----

bool KT_Tvx::process_ntf(KT_Msg* msg) {
    // The pool handles the message first, and its result is what is returned; the file operations
    // below do not change it.
    const bool ok = KT_FileManPool::process_ntf(msg);
    if (msg && msg->type() == KT_MSG_REQ_NTF) {
        const auto* ntf = static_cast<const KT_MsgReqNtf*>(msg);
        // An edit hands its fetched files over as it waits for the upload to be confirmed.
        if (ntf->ntf() == KT_REQ_NTF_UPLOAD_WAIT) {
            file_op_waits(ntf->id());
            return ok;
        }
        const KT_REQ_STAT status = ntf->info().status();
        // Any final status closes the file operation, but only READY counts as success.
        if (KT_FileReq::processed(status))
            file_op_ended(ntf->info().label(), status == KT_REQ_STAT_READY);
    }
    return ok;
}

void KT_Tvx::file_op_waits(std::uint32_t id) {
    // The notice carries the request's id while fops_ is keyed by label, so the label is fetched
    // from the request's info first.
    const KT_FileReqInfo* info = man_info().at(id);
    if (!info) return;
    FileOpFiles files;
    {
        std::lock_guard<std::mutex> g(l_fops_);
        const auto at = fops_.find(info->label());
        // The flag makes a repeated wait notice harmless.
        if (at == fops_.end() || at->second.announced) return;
        at->second.announced = true;
        // Copied, not moved, because the entry must stay until file_op_ended removes it. Sending
        // happens after the lock is released.
        files = at->second;
    }
    hand_over(id, files);
}

void KT_Tvx::file_op_ended(std::uint32_t label, bool ready) {
    FileOpFiles files;
    {
        std::lock_guard<std::mutex> g(l_fops_);
        // The entry is removed whatever the outcome, so a failed operation leaves nothing behind.
        const auto at = fops_.find(label);
        if (at == fops_.end()) return;
        files = std::move(at->second);
        fops_.erase(at);
    }
    // An edit was already handed over when it began to wait, so its end only removes the entry. An
    // operation without a wait is handed over here, if it succeeded.
    if (!ready || files.announced) return;
    hand_over(label, files);
}

void KT_Tvx::hand_over(std::uint32_t id, const FileOpFiles& files) {
    // files and origins run in parallel: entry i of one belongs to entry i of the other, so both
    // must have the same length. One message is sent per file.
    for (std::size_t i = 0; i < files.files.size(); ++i) {
        // The size starts at -1, which no real file has, and the time starts unset; a failed
        // property read does not stop the message.
        std::int64_t size = -1;
        KT_Time time;
        (void)KT_File::props(files.files[i], size, time);
        informer().send(new KT_MsgFileOp(id, files.op, files.files[i], files.origins[i], files.tmp,
                                         files.sel_app, size, time));
    }
}

bool KT_Tvx::on_desktop(KT_FILEOP fileop) {
    // Operations not listed here answer false, so a new one must be added by hand.
    return fileop == KT_FILEOP_OPEN || fileop == KT_FILEOP_VIEW || fileop == KT_FILEOP_EDIT ||
           fileop == KT_FILEOP_PRINT;
}
