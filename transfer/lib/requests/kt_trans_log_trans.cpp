/*
 * Keeps the journal of a transfer request both in a file and in memory: a body with head fields
 * and parameters, followed by appended answers, messages, locks and file operations. create(),
 * restore() or restart() has to set the field positions before a setter can patch the file or
 * append a record. Setters such as set_req_status() and set_answer() write the file first and
 * change memory after, so a failed write leaves memory as it was. The state of the log on display
 * is shared by the whole process under g_label_lock. A LivePost gathers the lines a change
 * produces and sends them when it goes out of scope.
 */
#include "requests/kt_trans_log_trans.h"

#include <algorithm>
#include <mutex>

#include "core/kt_clen_str.h"
#include "core/kt_stat.h"
#include "model/kt_msg_ext.h"
#include "model/kt_result_file.h"
#include "requests/kt_file_req.h"
#include "requests/kt_tmp_file_man.h"

namespace {

// The last label given to a journal, shared by all journals of the process.
std::mutex g_label_lock;
// g_label_lock guards this and the four variables below. g_id_log_req names the request whose log
// is on display, 0 for none, and g_id_log_query the query that selected it; both are reset
// together with g_log_proc by clr_req_query().
std::uint32_t g_label = 0;
std::uint32_t g_id_log_req = 0;
std::uint32_t g_id_log_query = 0;
KT_TransLogTrans::ProcCheck g_log_proc = KT_TransLogTrans::kProcNone;
KT_Informer* g_log_informer = nullptr;

void put_u32(unsigned char* out, std::uint32_t v) {
    for (unsigned i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

KT_TransLogTrans::KT_TransLogTrans(const KT_String& file_name) : KT_TransLog(file_name) {
    tm_started_.now();
}

KT_TransLogTrans::~KT_TransLogTrans() {
    cleanup();
}

// ---- life cycle ----------------------------------------------------------------------------

bool KT_TransLogTrans::create() {
    return KT_TransLog::create(this);
}

bool KT_TransLogTrans::restore(std::uint8_t* type_out) {
    return KT_TransLog::restore(type_out, nullptr);
}

// Empties the records, puts the head fields back to their starting values and writes the journal
// anew. The positions are zeroed first, so until write_data() sets them again the `pos > 0` checks
// refuse to patch at an old place.
bool KT_TransLogTrans::restart(bool keep_hist) {
    KT_String failure;
    bool ok = false;
    {
        std::lock_guard guard(lock());
        ans_.clear();
        msgs_.clear();
        // An index into msgs_, so it has to go back to 0 whenever the list is emptied.
        warn_from_ = 0;
        lcks_.clear();
        fops_.clear();
        tm_started_.now();
        tm_finished_ = KT_Time();
        pos_status_ = pos_params_ = len_params_ = pos_hist_ = pos_end_ = pos_finished_ =
            pos_matches_ = 0;
        status_ = KT_REQ_STAT_QUEUED;
        // Can switch the history flag off but not on: a flag that was off stays off even with
        // keep_hist.
        hist_ = hist_ && keep_hist;
        matches_ = false;
        srt_ = 0;
        ok = create_locked(failure);
    }
    // Reported after the block above has released the journal lock.
    if (!failure.empty()) set_err(2, failure);
    return ok;
}

void KT_TransLogTrans::cleanup() {
    // Drops the records in memory only; the file and the stored positions are not touched.
    std::lock_guard guard(lock());
    ans_.clear();
    msgs_.clear();
    warn_from_ = 0;
    lcks_.clear();
    fops_.clear();
}

bool KT_TransLogTrans::del_file(const KT_String& full_name) {
    KT_Stat st(KT_TmpFileMan::singleton().del_inside(full_name), KT_STAT_AT);
    return st;
}

bool KT_TransLogTrans::del_log() {
    std::lock_guard guard(lock());
    // The descriptor is closed before the file is deleted. A journal without a name has no file to
    // delete, which counts as success.
    file().close();
    if (file_name().empty()) return true;
    return del_file(file_name());
}

// Deletes the sub-journals named by the file-operation records. A name outside the temporary area
// is left alone and counted in `outside`, which is added to and not reset, so the caller has to
// start it at 0. The first failed deletion ends the loop, with the earlier files already gone; the
// records keep their names.
bool KT_TransLogTrans::del_sublogs(unsigned* outside) {
    std::lock_guard guard(lock());
    const KT_TmpFileMan& man = KT_TmpFileMan::singleton();
    for (auto& [key, rec] : fops_) {
        if (rec->sub.empty()) continue;
        const KT_String full = rec->sub.full();
        if (!man.inside(full)) {
            if (outside) ++*outside;
            continue;
        }
        if (!del_file(full)) return false;
    }
    return true;
}

// ---- writing and reading the body ----------------------------------------------------------

bool KT_TransLogTrans::write_data(KT_Stream& out) {
    KT_Stat st(KT_STAT_INIT);
    // The length of `out` before a write is the file position the field will have, and it is kept
    // for later patches. The order of the writes here is the file format: read_head() has to take
    // the same fields in the same order.
    pos_status_ = static_cast<std::int64_t>(out.length());
    st = out.write_le(status_);
    pos_matches_ = static_cast<std::int64_t>(out.length());
    if (st) st = out.write_le(matches_);
    // A journal without its own parameters stores just the status and the match flag before its
    // kind-specific part; the finish, history and parameter positions are then not set.
    if (st && own_params()) {
        st = out.write_le(label_);
        if (st) st = tm_started_.write_bin(out);
        pos_finished_ = static_cast<std::int64_t>(out.length());
        if (st) st = tm_finished_.write_bin(out);
        pos_hist_ = static_cast<std::int64_t>(out.length());
        if (st) st = out.write_le(hist_);
        pos_params_ = static_cast<std::int64_t>(out.length());
        if (st) st = params_impl()->write_bin(out);
        // Kept because set_trans_params() may replace the parameters only with a record of exactly
        // this length.
        len_params_ = static_cast<std::int64_t>(out.length()) - pos_params_;
    }
    if (st) st = write_kind(out);
    // The end of the body is where append() puts the first record.
    pos_end_ = static_cast<std::int64_t>(out.length());
    return st;
}

bool KT_TransLogTrans::read_head(KT_TransLogIn& in) {
    pos_status_ = in.pos();
    if (!in.read_le(status_)) return false;
    pos_matches_ = in.pos();
    if (!in.read_le(matches_)) return false;
    if (!own_params()) return true;
    if (!in.read_le(label_) || !tm_started_.read_bin(in)) return false;
    pos_finished_ = in.pos();
    if (!tm_finished_.read_bin(in)) return false;
    pos_hist_ = in.pos();
    if (!in.read_le(hist_)) return false;
    pos_params_ = in.pos();
    if (!params_impl()->read_bin(in)) return false;
    len_params_ = in.pos() - pos_params_;
    return true;
}

// Runs inside KT_TransLog::restore, which holds lock().
bool KT_TransLogTrans::read_data(KT_TransLogIn& in) {
    return read_head(in) && read_kind(in) && read_records(in);
}

// Reads records until the bytes run out, a record is cut short or no kind accepts the type.
// pos_end_ is taken before the type is read, so it marks the start of the unfinished record: with
// a whole record at 200 and a torn one at 260, it ends as 260 and the file is cut there.
bool KT_TransLogTrans::read_records(KT_TransLogIn& in) {
    srt_ = 0;
    bool ok = true;
    for (;;) {
        pos_end_ = in.pos();
        std::uint32_t type = 0;
        if (!in.read_le(type)) break;
        if (type >= KT_LOG_REC_ANS && type <= KT_LOG_REC_FOP) {
            bool whole = false;
            // Two results are needed: `ok` false is a real failure, while `ok` true with `whole`
            // false means a torn record, which ends reading without failing the restore.
            ok = add_read(type, in, pos_end_, whole);
            if (!ok || !whole) break;
            continue;
        }
        bool go_on = false;
        // Types other than 1 to 4, such as the copy record, go to the kind of journal. It sets
        // go_on when it took the record; otherwise reading ends at pos_end_.
        ok = read_elem(type, in, go_on);
        if (!go_on) break;
    }
    // Whatever follows the last whole record (one cut short, or bytes no kind reads) is cut off:
    // the next record goes there, and no stale bytes remain behind it.
    if (ok && pos_end_ < in.size()) ok = file().truncate(pos_end_);
    return ok;
}

bool KT_TransLogTrans::add_read(std::uint32_t type, KT_TransLogIn& in, std::int64_t pos,
                                bool& whole) {
    whole = false;
    switch (type) {
        case KT_LOG_REC_ANS: {
            auto r = std::make_unique<KT_TransLogFileGrpAns>();
            // A short body is no error: returning true with `whole` still false makes
            // read_records() cut the record off.
            if (!r->read_body(in)) return true;
            r->pos = pos;
            took_seq(r->seq);
            AnsKey key{r->kind, r->path};
            // A later record with the same question kind and path replaces the earlier one. Locks
            // and file operations are replaced by path in the same way, while messages are all
            // kept, in file order.
            ans_[key] = std::move(r);
            break;
        }
        case KT_LOG_REC_MSG: {
            auto r = std::make_unique<KT_TransLogFileGrpMsg>();
            if (!r->read_body(in)) return true;
            r->pos = pos;
            took_seq(r->seq);
            msgs_.push_back(std::move(r));
            break;
        }
        case KT_LOG_REC_LCK: {
            auto r = std::make_unique<KT_TransLogFileGrpLck>();
            if (!r->read_body(in)) return true;
            r->pos = pos;
            KT_PathDefDir key = r->path;
            lcks_[key] = std::move(r);
            break;
        }
        default: {
            auto r = std::make_unique<KT_TransLogFileGrpFop>();
            if (!r->read_body(in)) return true;
            r->pos = pos;
            took_seq(r->seq);
            // Sub-journal names stay reserved for the journals that name them.
            if (!r->sub.empty()) KT_TmpFileMan::singleton().reg(r->sub.full());
            KT_PathDefDir key = r->path;
            fops_[key] = std::move(r);
            break;
        }
    }
    whole = true;
    return true;
}

// Accepts no further record types, so the first unknown one ends the reading and is cut off with
// what follows it.
bool KT_TransLogTrans::read_elem(std::uint32_t, KT_TransLogIn&, bool& go_on) {
    go_on = false;
    return true;
}

// Writes a record at the end of the journal and reports where it went: with pos_end_ 300 and 40
// bytes, `pos` becomes 300 and pos_end_ 340. pos_end_ moves only after the write succeeded, so the
// next append overwrites whatever a failed one left.
bool KT_TransLogTrans::append(const KT_Stream& record, std::int64_t& pos) {
    KT_Stat st(pos_end_ >= kHeader, KT_STAT_AT);
    if (st) st = patch(pos_end_, record);
    if (!st) return false;
    pos = pos_end_;
    pos_end_ += static_cast<std::int64_t>(record.length());
    return true;
}

// ---- head fields ---------------------------------------------------------------------------

bool KT_TransLogTrans::set_req_status(std::uint32_t status) {
    // Declared before the guard and therefore destroyed after it: the message goes to the informer
    // once this guard has released the journal lock. The other methods with a LivePost rely on the
    // same order, so the two lines must not be swapped.
    LivePost post(*this);
    std::lock_guard guard(lock());
    if (status == status_) return true;
    unsigned char b[4];
    put_u32(b, status);
    // Position 0 means that the body was not written or read yet; the change then fails and
    // status_ stays as it was.
    KT_Stat st(pos_status_ > 0 && patch_field(pos_status_, b, 4), KT_STAT_AT);
    if (!st) return false;
    const std::uint32_t old = status_;
    status_ = status;
    // Runs with the lock held and with status_ already at the new value, so the old status has to
    // be passed along.
    changing_status(old, status);
    // Entering or leaving an end status changes the texts of the lines on display.
    if (end_status(old) != end_status(status) && post.log()) (void)add_status_lines(*post.log());
    return true;
}

// Acts only when the request crosses between a running and an end status. On entering an end
// status the spare capacity of the message list is given back; the messages themselves stay.
void KT_TransLogTrans::changing_status(std::uint32_t old_status, std::uint32_t new_status) {
    if (end_status(old_status) == end_status(new_status)) return;
    if (end_status(new_status)) msgs_.shrink_to_fit();
}

bool KT_TransLogTrans::add_status_lines(KT_FileReqLog& log) {
    return add_fop_lines(log);
}

// The caller holds the lock. `field` is a reference to the member that mirrors the byte, and it
// changes only after the file did.
bool KT_TransLogTrans::set_flag(std::int64_t pos, bool on, bool& field) {
    const unsigned char b = on ? 1 : 0;
    KT_Stat st(pos > 0 && patch_field(pos, &b, 1), KT_STAT_AT);
    if (st) field = on;
    return st;
}

bool KT_TransLogTrans::set_matches(bool on) {
    std::lock_guard guard(lock());
    // Setting the value it already has succeeds without touching the file.
    return on == matches_ || set_flag(pos_matches_, on, matches_);
}

void KT_TransLogTrans::set_tm_started() {
    std::lock_guard guard(lock());
    tm_started_.now();
    tm_finished_ = KT_Time();
}

bool KT_TransLogTrans::set_tm_finished() {
    std::lock_guard guard(lock());
    KT_Time now;
    now.now();
    // Without its own parameters the body has no finish time, so nothing is patched and only
    // memory is set.
    if (own_params()) {
        unsigned char b[8];
        for (unsigned i = 0; i < 8; ++i)
            b[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(now.impl()) >> (8 * i));
        KT_Stat st(pos_finished_ > 0 && patch_field(pos_finished_, b, 8), KT_STAT_AT);
        if (!st) return false;
    }
    tm_finished_ = now;
    return true;
}

KT_Time KT_TransLogTrans::tm_start() {
    std::lock_guard guard(lock());
    if (!own_params() || !params_impl()->scheduled()) return KT_Time();
    return params_impl()->tm_start();
}

// Changes a copy of the parameters and hands it to set_trans_params(), so the stored record and
// the one in memory change together. Parameters without a schedule count as success and cause no
// write.
bool KT_TransLogTrans::clr_schedule() {
    const std::unique_ptr<KT_FileReqTransParams> params = clone_params();
    if (!params || !params->scheduled()) return true;
    params->set_tm_start(KT_Time(KT_FileReqTransParams::kNoSchedule));
    return set_trans_params(*params);
}

bool KT_TransLogTrans::set_req_hist(bool on) {
    std::lock_guard guard(lock());
    if (on == hist_) return true;
    // The history flag has a place in the file only next to the journal's own parameters;
    // otherwise it lives in memory.
    if (own_params()) return set_flag(pos_hist_, on, hist_);
    hist_ = on;
    return true;
}

std::uint32_t KT_TransLogTrans::set_label_id() {
    std::lock_guard guard(lock());
    // A label is given once and then kept; 0 means none yet. write_data() stores it, so a label
    // given after that stays in memory until the body is written again. The lock order is the
    // journal's lock first and g_label_lock second, as in the methods that call log_proc() under
    // lock().
    if (label_ == 0) {
        std::lock_guard<std::mutex> labels(g_label_lock);
        label_ = ++g_label;
    }
    return label_;
}

void KT_TransLogTrans::set_new_label_id(std::uint32_t label) {
    std::lock_guard<std::mutex> labels(g_label_lock);
    // Sets the last label used and not the next one: after a call with 7, the next journal gets 8.
    g_label = label;
}

std::uint32_t KT_TransLogTrans::id_log_req() {
    std::lock_guard<std::mutex> labels(g_label_lock);
    return g_id_log_req;
}

void KT_TransLogTrans::set_id_log_req(std::uint32_t id) {
    std::lock_guard<std::mutex> labels(g_label_lock);
    g_id_log_req = id;
}

std::uint32_t KT_TransLogTrans::id_log_query() {
    std::lock_guard<std::mutex> labels(g_label_lock);
    return g_id_log_query;
}

KT_TransLogTrans::ProcCheck KT_TransLogTrans::log_proc(KT_REQ_STAT status) {
    // The done or not done selection applies only to the request statuses that processed()
    // accepts; for the others no line is picked out.
    if (!KT_FileReq::processed(status)) return kProcNone;
    std::lock_guard<std::mutex> labels(g_label_lock);
    return g_log_proc;
}

void KT_TransLogTrans::clr_req_query() {
    std::lock_guard<std::mutex> labels(g_label_lock);
    g_id_log_query = 0;
    g_id_log_req = 0;
    g_log_proc = kProcNone;
}

// Tells whether this journal belongs to the request on display. A child counts under its master
// unless `own` is set: with id 12 and master 5, a display of request 5 matches for `own` false and
// does not for `own` true.
bool KT_TransLogTrans::log_this(bool own) {
    const std::uint32_t family = own || id_master() == 0 ? id() : id_master();
    const std::uint32_t shown = id_log_req();
    // 0 is no request: nothing is on display then, also for a journal not yet given its id.
    return shown != 0 && family == shown;
}

// A query number other than 0 that differs from the current one moves the display to this
// journal's family and sets the selection; repeating the number changes nothing. Then, if the
// family is on display, a message with the status goes out, with the general info when `info` is
// given and with the lines when the flags ask for them.
bool KT_TransLogTrans::get_log(KT_Informer* informer, std::uint32_t query, std::uint8_t flags,
                               ProcCheck check, const KT_FileReqInfo* info, KT_REQ_STAT status) {
    if (query != 0) {
        std::lock_guard<std::mutex> labels(g_label_lock);
        if (query != g_id_log_query) {
            g_id_log_req = id_master() != 0 ? id_master() : id();
            g_id_log_query = query;
            g_log_proc = check;
        }
    }
    // Having nobody to send to, or not being on display, is not a failure.
    if (!informer || !log_this(false)) return true;
    std::unique_ptr<KT_MsgReqLog> msg = new_log_msg();
    KT_FileReqLog& log = msg->log();
    log.clear();
    if (info) {
        log.info() = *info;
        log.set_flags(KT_FILE_REQ_LOG_INFO | KT_FILE_REQ_LOG_SHOW | KT_FILE_REQ_LOG_ERR);
    }
    log.info().set_status(status, KT_FileReq::status_str(status, nullptr, nullptr));
    if (flags & KT_FILE_REQ_LOG_LINES) {
        log.set_flags(KT_FILE_REQ_LOG_LINES);
        KT_Stat st(get_log_impl(log, log_proc(status)), KT_STAT_AT);
        // The message is still owned here, so leaving early frees it and sends nothing.
        if (!st) return false;
    }
    informer->send(msg.release());
    return true;
}

bool KT_TransLogTrans::get_log(KT_FileReqLog& log) {
    log.clear();
    // `log` has been emptied by now, so a journal that is not on display returns an empty log and
    // success.
    if (!log_this(false)) return true;
    log.set_flags(KT_FILE_REQ_LOG_LINES);
    return get_log_impl(log, log_proc(static_cast<KT_REQ_STAT>(req_status())));
}

void KT_TransLogTrans::log_clr(KT_Informer* informer) {
    // Compares the journal's own id, without the master, so that a child whose master is on
    // display does not clear the log.
    if (!informer || id() != id_log_req()) return;
    std::unique_ptr<KT_MsgReqLog> msg = new_log_msg();
    msg->log().set_flags(KT_FILE_REQ_LOG_CLEAR | KT_FILE_REQ_LOG_SHOW | KT_FILE_REQ_LOG_ERR);
    informer->send(msg.release());
    // Comes last because new_log_msg() puts the current query number into the message, and this
    // call resets it.
    clr_req_query();
}

std::unique_ptr<KT_MsgReqLog> KT_TransLogTrans::new_log_msg() {
    return std::make_unique<KT_MsgReqLog>(file_name(), link_name(), link_id(), id_log_query());
}

void KT_TransLogTrans::set_log_informer(KT_Informer* informer) {
    std::lock_guard<std::mutex> labels(g_label_lock);
    g_log_informer = informer;
}

KT_Informer* KT_TransLogTrans::log_informer() {
    std::lock_guard<std::mutex> labels(g_label_lock);
    return g_log_informer;
}

KT_TransLogTrans::LivePost::LivePost(KT_TransLogTrans& journal, bool own) {
    // Without a matching display or an informer msg_ stays empty, log() returns null and the
    // callers build no lines.
    if (!journal.log_this(own)) return;
    informer_ = log_informer();
    if (informer_) msg_ = journal.new_log_msg();
}

// Sends what the scope gathered. Lines go out, and so does a message that carries another flag;
// one with nothing but the lines flag and no line is dropped. Releasing msg_ hands the message
// over to the informer.
KT_TransLogTrans::LivePost::~LivePost() {
    if (!msg_) return;
    const KT_FileReqLog& log = msg_->log();
    // A change that produced no line and no other mark has nothing to show.
    if (!log.list_elems().empty() || (log.flags() & ~KT_FILE_REQ_LOG_LINES) != 0)
        informer_->send(msg_.release());
}

KT_FileReqLog* KT_TransLogTrans::LivePost::log() {
    return msg_ ? &msg_->log() : nullptr;
}

void KT_TransLogTrans::req_status_changed(KT_REQ_STAT status, const char16_t* operation,
                                          const KT_String& descr) {
    // With `own` set, a status change of a child does not alter the status shown for its master.
    LivePost post(*this, true);
    KT_FileReqLog* log = post.log();
    if (!log) return;
    log->info().set_status(status, KT_FileReq::status_str(status, nullptr, nullptr));
    log->set_flags(KT_FILE_REQ_LOG_SHOW);
    std::lock_guard guard(lock());
    // While srt_ is 0, which is how restart() leaves it, the message also clears the display and
    // carries the operation, the description and the start time.
    if (srt_ == 0) {
        log->info().set_operation(operation);
        log->info().set_descr(descr);
        log->info().set_tm_started(tm_started_);
        log->set_flags(KT_FILE_REQ_LOG_CLEAR | KT_FILE_REQ_LOG_INFO | KT_FILE_REQ_LOG_ERR);
    }
}

void KT_TransLogTrans::set_fileop(std::uint32_t op) {
    std::lock_guard guard(lock());
    fileop_ = op;
}

void KT_TransLogTrans::set_eh(KT_ErrHandler* eh) {
    std::lock_guard guard(lock());
    eh_ = eh;
}

// ---- parameters ----------------------------------------------------------------------------

std::unique_ptr<KT_FileReqTransParams> KT_TransLogTrans::clone_params() {
    // The caller gets a copy it can read or change without holding the journal lock.
    std::lock_guard guard(lock());
    return params_impl()->clone();
}

bool KT_TransLogTrans::set_trans_params(const KT_FileReqTransParams& params) {
    std::lock_guard guard(lock());
    // When the parameters are not this journal's own, or the body has no position for them yet,
    // only the object in memory is replaced.
    if (own_params() && pos_params_ > 0) {
        KT_Stream out(1024);
        KT_Stat st(params.write_bin(out), KT_STAT_AT);
        // The record is rewritten where it stands: a record of another length would overwrite
        // what follows it.
        if (st) st = static_cast<std::int64_t>(out.length()) == len_params_;
        if (st) st = patch(pos_params_, out);
        if (!st) return false;
    }
    *params_impl() = params;
    return true;
}

bool KT_TransLogTrans::forced_exec() {
    std::lock_guard guard(lock());
    return params_impl()->forced_exec() == KT_FEXEC_ON;
}

bool KT_TransLogTrans::no_hist() {
    std::lock_guard guard(lock());
    return params_impl()->no_hist();
}

KT_String KT_TransLogTrans::name() {
    std::lock_guard guard(lock());
    return params_impl()->name();
}

KT_String KT_TransLogTrans::id_ret() {
    std::lock_guard guard(lock());
    return params_impl()->id_ret();
}

// ---- status and messages -------------------------------------------------------------------

void KT_TransLogTrans::process_err(unsigned char code, const KT_String& text) {
    // The message is searched for as a repeat through other kinds in between, so an error that
    // keeps coming back raises a count and does not fill the journal.
    KT_Stat st(add_msg(text, code != 0 ? KT_LOG_MSG_ERROR : KT_LOG_MSG_OTHER, true), KT_STAT_AT);
    KT_ErrHandler* eh = nullptr;
    {
        std::lock_guard guard(lock());
        // Copied under the lock and called after it is released, so the handler does not run while
        // this block holds the journal. Only errors with code 2 reach it.
        eh = eh_;
    }
    if (eh && code == 2) eh->set_err(2, text);
}

// Looks at the newest three messages and returns the first error or warning with a text. An error
// followed by three messages of other kinds is therefore no longer reported, and the result is
// empty.
KT_String KT_TransLogTrans::last_err() {
    std::lock_guard guard(lock());
    const std::size_t n = msgs_.size();
    for (std::size_t i = 0; i < 3 && i < n; ++i) {
        const auto& r = *msgs_[n - 1 - i];
        if ((r.kind == KT_LOG_MSG_ERROR || r.kind == KT_LOG_MSG_WARN) && !r.text.empty())
            return r.text;
    }
    return {};
}

KT_String KT_TransLogTrans::last_warn() {
    std::lock_guard guard(lock());
    // The test comes before the decrement: with 5 messages and warn_from_ 2, the indexes 4, 3 and
    // 2 are looked at. Warnings before warn_from_ are ignored, here and in warn_count().
    for (std::size_t i = msgs_.size(); i-- > warn_from_;) {
        const auto& r = *msgs_[i];
        if (r.kind == KT_LOG_MSG_WARN && !r.text.empty()) return r.text;
    }
    return {};
}

unsigned KT_TransLogTrans::warn_count() {
    std::lock_guard guard(lock());
    unsigned n = 0;
    // Adds up the repeat counts and not the records: warnings with counts 3 and 1 give 4.
    for (std::size_t i = warn_from_; i < msgs_.size(); ++i)
        if (msgs_[i]->kind == KT_LOG_MSG_WARN) n += msgs_[i]->count;
    return n;
}

// What a Ready request tells about work it left undone. The newest warning wins; without one the
// entries skipped for errors are counted, and an empty result means neither was found.
KT_String KT_TransLogTrans::ready_reason() {
    KT_String warn = last_warn();
    if (!warn.empty()) return warn;
    const unsigned skipped = skip_count();
    if (skipped == 1) return KT_String(u"1 entry was skipped.");
    if (skipped > 1) return KT_String::format_impl(u"%u entries were skipped.", skipped);
    return {};
}

unsigned KT_TransLogTrans::not_done_count() {
    const unsigned warned = warn_count();
    // Takes one count or the other and does not add them: 2 warnings and 3 skipped entries give 2.
    // The order matches ready_reason().
    return warned > 0 ? warned : skip_count();
}

KT_String KT_TransLogTrans::last_msg(KT_Time* time) {
    std::lock_guard guard(lock());
    // With no messages `time` is left as the caller had it.
    if (msgs_.empty()) return {};
    if (time) *time = msgs_.back()->tm;
    return msgs_.back()->text;
}

void KT_TransLogTrans::set_paused(bool paused) {
    LivePost post(*this);
    std::lock_guard guard(lock());
    paused_ = paused;
    for (auto& [key, rec] : fops_) {
        // paused is guarded by the record's own lock, taken inside the journal lock; run_log_cmd()
        // gets the two in the same order from log_cmd(). The flag is kept in memory and not
        // written to the file.
        std::lock_guard record(rec->lock);
        rec->paused = paused;
    }
    if (post.log()) (void)add_fop_lines(*post.log());
}

bool KT_TransLogTrans::clr_running_status(std::uint32_t status) {
    const std::uint32_t now = req_status();
    // Another status, such as an end status, is kept, and keeping it counts as success.
    if (now != KT_REQ_STAT_RUNNING && now != KT_REQ_STAT_PAUSED) return true;
    return set_req_status(status);
}

void KT_TransLogTrans::get_info(KT_FileReqInfo& info) {
    const bool ready = req_status() == KT_REQ_STAT_READY;
    // The reason and the counts are gathered before the lock below is taken, since ready_reason(),
    // last_err() and not_done_count() take it themselves.
    const KT_String err = ready ? ready_reason() : last_err();
    info.set_not_done(ready ? not_done_count() : 0);
    const bool resumes = ready && keeps_skipped_data();
    std::lock_guard guard(lock());
    info.set_label(label_);
    info.set_tm_started(tm_started_);
    info.set_tm_finished(tm_finished_);
    info.set_last_err(err);
    info.set_fileop(static_cast<KT_FILEOP>(fileop_));
    const std::uint8_t flags = (params_impl()->quiet() ? KT_REQ_INFO_QUIET : 0) |
                               (resumes ? KT_REQ_INFO_RESUMES : 0);
    info.set_flags(flags, KT_REQ_INFO_QUIET | KT_REQ_INFO_RESUMES);
}

// Answers the waiting result files, its own and those added by answer_also(). A journal without
// its own parameters has nothing to answer and succeeds at once.
bool KT_TransLogTrans::send_result(std::uint32_t status) {
    if (!own_params()) return true;
    std::vector<KT_String> files;
    {
        std::lock_guard guard(lock());
        const KT_String& own = params_impl()->id_ret();
        if (!own.empty() && !own_answered_) files.push_back(own);
        // Marked under the lock before the sending starts, and the joined names are moved out, so
        // a second call sends only what was joined in between.
        own_answered_ = true;
        for (KT_String& joined : joined_results_) files.push_back(std::move(joined));
        joined_results_.clear();
    }
    if (files.empty()) return true;
    // Errors of tries that were made again stay in the journal: a request that ended Ready
    // names only what it stands by as not done.
    const bool ready = status == KT_REQ_STAT_READY;
    const KT_String reason = ready ? ready_reason() : last_err();
    close();
    bool ok = true;
    // send() stands before `&& ok`, so the remaining files are still answered after one of them
    // failed.
    for (const KT_String& file : files)
        ok = KT_ResultFile::send(file, ready, reason, KT_ResultFile::status_word(status)) && ok;
    return ok;
}

void KT_TransLogTrans::answer_also(const KT_String& result_file) {
    if (result_file.empty()) return;
    std::lock_guard guard(lock());
    const KT_String& own = params_impl()->id_ret();
    // The own file is still to be answered, so adding it here would answer it twice. Once
    // own_answered_ is set, the same name may join again for the next answer.
    if (!own_answered_ && result_file == own) return;
    if (std::find(joined_results_.begin(), joined_results_.end(), result_file) !=
        joined_results_.end())
        return;
    joined_results_.push_back(result_file);
}

bool KT_TransLogTrans::add_msg(const KT_String& text, std::uint8_t kind, bool search) {
    LivePost post(*this);
    std::lock_guard guard(lock());
    KT_TransLogFileGrpMsg* written = nullptr;
    // `written` points to the record that was added or counted up, so the display gets the line of
    // exactly that message.
    if (!add_msg_locked(text, kind, search, &written)) return false;
    if (post.log() && written) (void)add_msg_line(*post.log(), *written);
    return true;
}

// The repeat search goes from the newest message backwards. A message of another kind ends it,
// or is passed over when `search` is set. A message of the same kind and text is the repeat. One
// of the same kind with another text ends it, except that with `search` a run of errors is looked
// through, over at most three of them.
bool KT_TransLogTrans::add_msg_locked(const KT_String& text, std::uint8_t kind, bool search,
                                      KT_TransLogFileGrpMsg** written) {
    KT_TransLogFileGrpMsg* repeat = nullptr;
    std::size_t at = 0;
    unsigned run = 0;
    // Walks from the last index down to 0; an empty list skips the loop and leads straight to a
    // new record.
    for (std::size_t i = msgs_.size(); i-- > 0;) {
        KT_TransLogFileGrpMsg& r = *msgs_[i];
        if (r.kind != kind) {
            if (!search) break;
            continue;
        }
        if (r.text == text) {
            repeat = &r;
            at = i;
            break;
        }
        // With the errors A, B, C, D and another A coming in, D and C are passed and B ends the
        // search, so A is written as a new record. An error whose predecessor is of another kind
        // ends the search as well.
        if (search && kind == KT_LOG_MSG_ERROR && i > 0 && msgs_[i - 1]->kind == KT_LOG_MSG_ERROR &&
            ++run < 3)
            continue;
        break;
    }
    if (repeat) {
        // The new time and count are prepared on a copy, so a failed write leaves the message as
        // it was. Only the 12 bytes at record offset 4 are rewritten: for a record at 500 these
        // are 504 to 515.
        KT_TransLogFileGrpMsg next = *repeat;
        next.tm.now();
        ++next.count;
        unsigned char b[KT_TransLogFileGrpMsg::kPatchLen];
        next.patch_bytes(b);
        KT_Stat st(patch_field(repeat->pos + KT_TransLogFileGrpMsg::kPatchAt, b, sizeof b),
                   KT_STAT_AT);
        if (!st) return false;
        *repeat = next;
        // The record stays where the file has it; in memory it is the latest message now, so
        // that the reason of a request that failed again is its last error.
        std::rotate(msgs_.begin() + static_cast<std::ptrdiff_t>(at),
                    msgs_.begin() + static_cast<std::ptrdiff_t>(at) + 1, msgs_.end());
        // The rotation turned A, B, C with a repeat of A into B, C, A. It moves the owning
        // pointers and not the records, so `repeat` is still valid.
        if (written) *written = repeat;
        return true;
    }
    auto r = std::make_unique<KT_TransLogFileGrpMsg>();
    r->text = text;
    r->kind = kind;
    r->count = 1;
    r->tm.now();
    // The list gets the message only after the file has it.
    if (!append_record(*r)) return false;
    if (written) *written = r.get();
    msgs_.push_back(std::move(r));
    return true;
}

bool KT_TransLogTrans::nomsgs() {
    std::lock_guard guard(lock());
    return msgs_.empty();
}

unsigned KT_TransLogTrans::msg_count() {
    std::lock_guard guard(lock());
    return static_cast<unsigned>(msgs_.size());
}

// ---- answers -------------------------------------------------------------------------------

bool KT_TransLogTrans::set_answer(const KT_TransLogFileGrpAns& answer) {
    LivePost post(*this);
    std::lock_guard guard(lock());
    const AnsKey key{answer.kind, answer.path};
    const auto it = ans_.find(key);
    if (it != ans_.end()) {
        KT_TransLogFileGrpAns& r = *it->second;
        KT_TransLogFileGrpAns next = r;
        next.ans = answer.ans;
        // Clearing an answer keeps the last real one: yes followed by none is stored as current 0
        // and last 1, and the log line still shows "Yes".
        if (answer.ans != KT_LOG_ANS_NONE) next.last = answer.ans;
        // Once either side asked for a time stamp, later changes of this record renew the time
        // too.
        next.stamp = r.stamp || answer.stamp;
        if (next.stamp) next.tm.now();
        unsigned char b[KT_TransLogFileGrpAns::kPatchLen];
        next.patch_bytes(b);
        KT_Stat st(patch_field(r.pos + KT_TransLogFileGrpAns::kPatchAt, b, sizeof b), KT_STAT_AT);
        // Memory follows only when the ten bytes are in the file.
        if (st) r = next;
        if (st && post.log()) (void)add_ans_line(*post.log(), r);
        return st;
    }
    auto r = std::make_unique<KT_TransLogFileGrpAns>(answer);
    if (r->stamp) r->tm.now();
    if (!append_record(*r)) return false;
    if (post.log()) (void)add_ans_line(*post.log(), *r);
    ans_[key] = std::move(r);
    return true;
}

std::uint8_t KT_TransLogTrans::answer(std::uint8_t kind, const KT_PathDef& path) {
    std::lock_guard guard(lock());
    // Looks up exactly this kind and path. An answer for all paths is stored under the empty path,
    // and there is no fallback to it here.
    const auto it = ans_.find(AnsKey{kind, path});
    return it == ans_.end() ? std::uint8_t{KT_LOG_ANS_NONE} : it->second->ans;
}

// Clears the current answers for a path; kind 0 stands for all kinds. The records stay, with
// `last` unchanged, so the log can still show what was answered. The first failed write ends the
// loop, and the answers cleared before it stay cleared.
bool KT_TransLogTrans::clr_answer(std::uint8_t kind, const KT_PathDef& path) {
    LivePost post(*this);
    std::lock_guard guard(lock());
    for (auto& [key, rec] : ans_) {
        KT_TransLogFileGrpAns& r = *rec;
        if ((kind != 0 && r.kind != kind) || !r.path.is_equal(path, true, false)) continue;
        KT_TransLogFileGrpAns next = r;
        next.ans = KT_LOG_ANS_NONE;
        if (next.stamp) next.tm.now();
        unsigned char b[KT_TransLogFileGrpAns::kPatchLen];
        next.patch_bytes(b);
        KT_Stat st(patch_field(r.pos + KT_TransLogFileGrpAns::kPatchAt, b, sizeof b), KT_STAT_AT);
        if (!st) return false;
        r = next;
        if (post.log()) (void)add_ans_line(*post.log(), r);
    }
    return true;
}

// ---- questions ----------------------------------------------------------------------------

namespace {

// The entry between quotation marks, with its time and size when known:
// "name" ( last changed: <time>, size: <n> byte(s) )
KT_String entry_text(const KT_FileData& entry) {
    KT_String detail;
    if (entry.valid_time()) detail = KT_String::format_impl(u"last changed: %s", entry.tm_text());
    if (entry.valid_size()) {
        // The comma is needed only after a time; an entry with just a size of 5 reads "name" (
        // size: 5 byte(s) ).
        if (!detail.empty()) detail += u", ";
        detail +=
            KT_String::format_impl(u"size: %lld byte(s)", static_cast<long long>(entry.size()));
    }
    KT_String text = KT_String::format_impl(u"\"%s\"", entry.name());
    if (!detail.empty()) text += KT_String(u" ( ") + detail + u" )";
    return text;
}

}  // namespace

KT_ANS KT_TransLogTrans::unasked_reply(std::uint8_t kind, const KT_String& text) {
    // Nobody can answer: nothing is overwritten or deleted unseen. The refusal goes into the
    // journal with the question it answers, so the log shows why the entry was left alone.
    if (kind == KT_LOG_ASK_OVERWRITE || kind == KT_LOG_ASK_DELETE) {
        const KT_String note =
            KT_String::format_impl(KT_Informer::interactive() ? u"No one to ask, answered No: %s"
                                                              : u"Not interactive, answered No: %s",
                                   text);
        // A refusal that cannot be recorded is not given: KT_ANS_NONE makes prompt() try again and
        // fail after kMaxAsks rounds.
        if (!add_msg(note, KT_LOG_MSG_OTHER, true)) return KT_ANS_NONE;
        return KT_ANS_NO;
    }
    // The other questions take their default (yes) when the program runs unattended, and no
    // when the user interface installed no way to ask.
    return KT_Informer::interactive() ? KT_ANS_NO : KT_ANS_YES;
}

// Gets a yes or no for a question and records it. `answer` is input as well: a yes or no already
// there is kept and nobody is asked. `for_all` is only ever raised here, so the caller has to
// start it at false. When the recording fails the result is false, although `answer` already holds
// the reply.
bool KT_TransLogTrans::prompt(std::uint8_t kind, std::uint8_t& answer, bool& for_all,
                              const KT_PathDef& path, KT_Informer& informer,
                              const KT_FileData& entry, KT_ASK ask, void* context) {
    if (answer == KT_LOG_ANS_YES || answer == KT_LOG_ANS_NO) return true;
    // Forced execution answers every question with yes, unasked and unrecorded.
    if (forced_exec() && kind >= KT_LOG_ASK_OVERWRITE && kind <= KT_LOG_ASK_COMPARE) {
        answer = KT_LOG_ANS_YES;
        return true;
    }
    const bool dir = entry.is_dir();
    const char16_t* question = nullptr;
    switch (kind) {
        case KT_LOG_ASK_OVERWRITE:
            question = dir               ? u"The directory %s already exists. Overwrite?"
                       : overwrite_exp() ? u"Are you sure you want to overwrite the file %s?"
                                         : u"The file %s already exists. Overwrite?";
            break;
        case KT_LOG_ASK_DELETE:
            question = dir ? u"Are you sure you want to remove the directory %s?"
                           : u"Are you sure you want to delete the file %s?";
            break;
        case KT_LOG_ASK_SKIP_ERR:
            question = dir ? u"Are you sure you want to skip the directory %s?"
                           : u"Are you sure you want to skip the file %s?";
            break;
        case KT_LOG_ASK_COMPARE:
            question =
                u"The source file %s matches the destination file in size and update "
                u"time. Do you want to perform the byte-by-byte comparison anyway?";
            break;
        default:
            // An unknown question kind fails without asking.
            return false;
    }
    const KT_String text = KT_String::format_impl(question, entry_text(entry));
    for (unsigned asked = 0; asked < kMaxAsks; ++asked) {
        const KT_ANS reply = informer.can_ask() ? informer.prompt(text, KT_ANS_YES, ask, context)
                                                : unasked_reply(kind, text);
        const bool yes = reply == KT_ANS_YES || reply == KT_ANS_YES_ALL;
        const bool all = reply == KT_ANS_YES_ALL || reply == KT_ANS_NO_ALL;
        // A reply that is neither yes nor no puts the same question again, up to kMaxAsks times;
        // after that the call fails and `answer` is unchanged.
        if (!yes && reply != KT_ANS_NO && reply != KT_ANS_NO_ALL) continue;
        answer = yes ? KT_LOG_ANS_YES : KT_LOG_ANS_NO;
        for_all = for_all || all;
        // Skipping after an error is asked again for every entry when the user said no.
        if (!yes && kind == KT_LOG_ASK_SKIP_ERR) return true;
        KT_TransLogFileGrpAns rec;
        rec.kind = kind;
        rec.ans = answer;
        rec.stamp = true;
        // For an answer to all the path stays empty, which is how a record stands for every path.
        if (!all) rec.path = path;
        return set_answer(rec);
    }
    return false;
}

// ---- log lines -----------------------------------------------------------------------------

namespace {

const char16_t* answer_word(std::uint8_t ans) {
    switch (ans) {
        case KT_LOG_ANS_YES:
            return u"Yes";
        case KT_LOG_ANS_NO:
            return u"No";
        default:
            return u"Undefined";
    }
}

const char16_t* question_word(std::uint8_t kind) {
    switch (kind) {
        case KT_LOG_ASK_OVERWRITE:
            return u"Overwrite?";
        case KT_LOG_ASK_DELETE:
            return u"Delete?";
        case KT_LOG_ASK_SKIP_ERR:
            return u"Skip err.?";
        case KT_LOG_ASK_COMPARE:
            return u"Compare anyway?";
        default:
            return u"";
    }
}

// "Overwrite? => Yes", the rule's or the last answer when the current one was cleared.
KT_String answer_detail(const KT_TransLogFileGrpAns& r) {
    KT_String shown;
    // An overwrite rule with last answer yes reads "Overwrite? => Yes (rule applied)", whatever
    // the current answer is.
    if (r.rule) {
        shown = KT_String::format_impl(u"%s (rule applied)", KT_String(answer_word(r.last)));
    } else if (r.ans == KT_LOG_ANS_NONE && r.last != KT_LOG_ANS_NONE) {
        shown = answer_word(r.last);
    } else {
        shown = answer_word(r.ans);
    }
    KT_String detail(question_word(r.kind));
    detail += u" => ";
    detail += shown;
    return detail;
}

}  // namespace

namespace {

// The detail of a file-operation line by its state; `code` and `marks` as the line shows them.
KT_String fop_detail(const KT_TransLogFileGrpFop& r, std::uint32_t req_status, bool& count_errors,
                     std::int32_t& code, std::uint8_t& marks) {
    // `code` and `marks` are changed only by some of the cases, so the caller has to fill them in
    // first. count_errors tells the caller whether the number of errors belongs behind the text.
    count_errors = true;
    switch (r.state) {
        case KT_FOP_PENDING:
            // A pending record has no result of its own, so the text comes from the request if
            // that has ended, then from the skip reason, then from the paused flag. Only when none
            // of these applies is it shown as running.
            if (req_status == KT_REQ_STAT_READY) {
                code = 1;
                return KT_String(u"Ready");
            }
            if (req_status == KT_REQ_STAT_ERROR || req_status == KT_REQ_STAT_CANCELLED) {
                code = 2;
                count_errors = false;
                return KT_String(req_status == KT_REQ_STAT_ERROR ? u"Error" : u"Cancelled");
            }
            if (r.skip != KT_LOG_SKIP_NONE)
                return KT_FileReq::skip_str(static_cast<KT_REQ_SKIP>(r.skip));
            if (r.paused) {
                marks = 13;
                code = 8;
                return KT_String(u"Paused");
            }
            marks = 11;
            return KT_String(u"Running");
        case KT_FOP_DONE:
            count_errors = false;
            switch (r.op) {
                case 1:
                    return KT_String(u"Renamed");
                case 2:
                    return KT_String(u"Deleted");
                case 3:
                    return KT_String(u"Created");
                default:
                    return KT_String(u"Completed");
            }
        case KT_FOP_SKIP_ERRORS:
        case KT_FOP_SKIP_USER:
        case KT_FOP_SKIP_FILTER:
        case KT_FOP_SKIP_TEMP:
        case KT_FOP_SKIP_PARENT: {
            // Indexed by state minus KT_FOP_SKIP_ERRORS, so the order has to follow the states 2
            // to 6: state 3 picks index 1, "user request".
            static const char16_t* const kWhy[] = {u"too many errors", u"user request",
                                                   u"file filter", u"Tarvex temporary files",
                                                   u"parent task"};
            count_errors = false;
            return KT_String::format_impl(u"Skipped (%s)",
                                          KT_String(kWhy[r.state - KT_FOP_SKIP_ERRORS]));
        }
        case KT_FOP_EXISTS:
            return KT_String(r.path.is_dir() ? u"Directory already exists."
                                             : u"File already exists.");
        default:
            return KT_String();
    }
}

}  // namespace

bool KT_TransLogTrans::add_fop_line(KT_FileReqLog& log, KT_TransLogFileGrpFop& r, ProcCheck check) {
    // Protects the paused flag against a pause or resume from another thread. status_ is read as
    // well, so the caller holds the journal lock.
    std::lock_guard record_guard(r.lock);
    const bool cleanup = r.op == 7 || r.op == 8;
    std::uint8_t marks = 8;
    std::int32_t code = r.state;
    KT_String title;
    KT_String detail;
    // Pending cleanup work gets a fixed title and no detail. In any other state it is described
    // like a normal operation, with the last part of the path as its title.
    if (r.state == KT_FOP_PENDING && cleanup) {
        title = r.op == 7 ? u"Deleting source file(s) ..." : u"Deleting temporary file(s) ...";
    } else {
        bool count_errors = true;
        detail = fop_detail(r, status_, count_errors, code, marks);
        if (count_errors && r.nerr != 0) {
            if (!detail.empty()) detail += u", ";
            detail += KT_String::format_impl(u"Errors: %u", r.nerr);
        }
    }
    if (title.empty() && !r.path.def().empty()) title = r.path.def().last();
    // Bit 0x10 picks out the lines the display asked for: kProcDone matches finished records, the
    // other selection unfinished ones. A finished record with marks 8 becomes 0x18, and a running
    // one with 11 becomes 0x1B. Operations above 6, the cleanup ones among them, are not picked
    // out.
    if (r.op <= 6 && check != kProcNone && fop_done(r) == (check == kProcDone))
        marks = static_cast<std::uint8_t>(marks | 0x10);
    return log.insert(std::make_unique<KT_FileReqLogElem>(
        cleanup ? KT_FILE_REQ_LOG_CLEANUP : KT_FILE_REQ_LOG_FOP, marks, id(), r.seq, r.tm, title,
        code, detail, r.path.is_dir(), -1, KT_String()));
}

bool KT_TransLogTrans::add_ans_line(KT_FileReqLog& log, const KT_TransLogFileGrpAns& r) {
    log.set_flags(KT_FILE_REQ_LOG_LINES);
    // A record without a valid time gets no line, which is not a failure; messages are treated the
    // same way.
    if (!r.tm.valid()) return true;
    const KT_String title = r.path.empty() ? KT_String(u"All files") : r.path.last();
    return log.insert(std::make_unique<KT_FileReqLogElem>(KT_FILE_REQ_LOG_ANS, 0, id(), r.seq, r.tm,
                                                          title, -1, answer_detail(r), false, -1,
                                                          KT_String()));
}

bool KT_TransLogTrans::add_msg_line(KT_FileReqLog& log, const KT_TransLogFileGrpMsg& r) {
    log.set_flags(KT_FILE_REQ_LOG_LINES);
    if (!r.tm.valid()) return true;
    const KT_String detail = r.count > 1 ? KT_String::format_impl(u"%u times", r.count) : KT_String();
    // A warning is shown as the error it is; only the result of a request tells them apart.
    const bool error = r.kind == KT_LOG_MSG_ERROR || r.kind == KT_LOG_MSG_WARN;
    if (error) {
        // Each error line overwrites this text. add_log_lines() goes through the messages in list
        // order, so the newest error is the one that remains.
        log.info().set_last_err(r.text);
        log.set_flags(KT_FILE_REQ_LOG_ERR);
    }
    return log.insert(std::make_unique<KT_FileReqLogElem>(
        KT_FILE_REQ_LOG_MSG, 0, id(), r.seq, r.tm, r.text, error ? std::uint8_t{KT_LOG_MSG_ERROR} : r.kind,
        detail, false, -1, KT_String()));
}

// Takes no journal lock itself; set_req_status() and set_paused() call it with the lock held.
bool KT_TransLogTrans::add_fop_lines(KT_FileReqLog& log) {
    log.set_flags(KT_FILE_REQ_LOG_LINES);
    const ProcCheck check = log_proc(static_cast<KT_REQ_STAT>(status_));
    for (auto& [key, rec] : fops_)
        if (!add_fop_line(log, *rec, check)) return false;
    return true;
}

bool KT_TransLogTrans::add_log_lines(KT_FileReqLog& log, ProcCheck check) {
    // Unlike add_fop_lines(), this takes the lock itself. The first line that cannot be inserted
    // ends the work with false, and the lines before it stay in `log`.
    std::lock_guard guard(lock());
    log.set_flags(KT_FILE_REQ_LOG_LINES);
    for (const auto& [key, rec] : ans_)
        if (!add_ans_line(log, *rec)) return false;
    for (const auto& rec : msgs_)
        if (!add_msg_line(log, *rec)) return false;
    for (auto& [key, rec] : fops_)
        if (!add_fop_line(log, *rec, check)) return false;
    return true;
}

// ---- locks ---------------------------------------------------------------------------------

bool KT_TransLogTrans::set_lck(const KT_TransLogFileGrpLck& lck) {
    using Token = KT_CLenStr<KT_TransLogFileGrpLck::kTokenField>;
    // The token as the record keeps it (at most 128 characters).
    unsigned char b[Token::kBytes];
    Token::encode(lck.token, b);
    // Encoding and decoding gives memory the same token that a later restore would read, also when
    // a long one was cut.
    const KT_String kept = Token::decode(b);
    std::lock_guard guard(lock());
    const auto it = lcks_.find(lck.path);
    if (it != lcks_.end()) {
        KT_TransLogFileGrpLck& r = *it->second;
        // The token field has a fixed width, so a new token replaces the old one in place; an
        // empty token clears it and the record stays.
        KT_Stat st(patch_field(r.pos + KT_TransLogFileGrpLck::kPatchAt, b, sizeof b), KT_STAT_AT);
        if (st) r.token = kept;
        return st;
    }
    // Clearing a lock that was never recorded needs no record.
    if (lck.token.empty()) return true;
    auto r = std::make_unique<KT_TransLogFileGrpLck>(lck);
    r->token = kept;
    if (!append_record(*r)) return false;
    KT_PathDefDir key = r->path;
    lcks_[key] = std::move(r);
    return true;
}

bool KT_TransLogTrans::get_lcks(std::vector<KT_TransLogFileGrpLck>& out) {
    std::lock_guard guard(lock());
    // Adds copies to what `out` already holds. Records with a cleared token are included.
    for (const auto& [key, rec] : lcks_) out.push_back(*rec);
    return true;
}

// Finds the token of the deepest recorded path that covers `path`. With locks on /a and /a/b, the
// path /a/b/c gets the token of /a/b. For /a/b itself the result is the token of /a/b when
// `inclusive` is set and that of /a when it is not.
KT_String KT_TransLogTrans::lck_tkn(const KT_PathDef& path, bool inclusive) {
    std::lock_guard guard(lock());
    if (path.empty()) return {};
    const KT_TransLogFileGrpLck* chosen = nullptr;
    for (const auto& [key, rec] : lcks_) {
        const KT_PathDef& p = rec->path.def();
        if (!p.is_parent(path, true, nullptr) || (!inclusive && p.entries() >= path.entries()))
            continue;
        if (!chosen || p.entries() > chosen->path.entries()) chosen = rec.get();
        // No covering path can be deeper than the path itself, so the search can stop here.
        if (chosen->path.entries() >= path.entries()) break;
    }
    return chosen ? chosen->token : KT_String();
}

// ---- file operations -----------------------------------------------------------------------

KT_TransLogFileGrpFop* KT_TransLogTrans::find_fop(const KT_PathDefDir& path) {
    // The caller holds the lock. The pointer refers to the record owned by the map, so it must not
    // be used after the lock is gone.
    const auto it = fops_.find(path);
    return it == fops_.end() ? nullptr : it->second.get();
}

bool KT_TransLogTrans::set_status(const KT_TransLogFileGrpFop& record, std::uint32_t* seq_out) {
    LivePost post(*this);
    std::lock_guard guard(lock());
    const ProcCheck check = log_proc(static_cast<KT_REQ_STAT>(status_));
    if (KT_TransLogFileGrpFop* r = find_fop(record.path)) {
        KT_TransLogFileGrpFop next(*r);
        next.state = record.state;
        // Operation 0 means not given and keeps the recorded one; an empty sub-journal name below
        // is treated the same way.
        if (record.op != 0) next.op = record.op;
        next.tm.now();
        unsigned char b[KT_TransLogFileGrpFop::kStateLen];
        next.state_bytes(b);
        KT_Stat st(patch_field(r->pos + KT_TransLogFileGrpFop::kStateAt, b, sizeof b), KT_STAT_AT);
        // The name has its own place behind the state bytes and needs a second write. Memory
        // changes only after both succeeded; if the second fails, the file already has the new
        // state while memory keeps the old one.
        if (st && !record.sub.empty()) {
            next.sub = record.sub;
            KT_Stream out(64);
            st = next.sub.write_bin(out);
            if (st) st = patch(r->pos + KT_TransLogFileGrpFop::kSubAt, out);
        }
        if (!st) return false;
        // Copied one by one because the record's assignment is deleted. The skip reason, the
        // paused flag and the error count are deliberately not part of a status change.
        r->state = next.state;
        r->op = next.op;
        r->tm = next.tm;
        r->sub = next.sub;
        if (seq_out) *seq_out = r->seq;
        if (post.log()) (void)add_fop_line(*post.log(), *r, check);
        return true;
    }
    auto r = std::make_unique<KT_TransLogFileGrpFop>(record);
    r->tm.now();
    if (!append_record(*r)) return false;
    if (seq_out) *seq_out = r->seq;
    // The line is built while `r` still owns the record; the move into the map below empties it.
    if (post.log()) (void)add_fop_line(*post.log(), *r, check);
    KT_PathDefDir key = r->path;
    fops_[key] = std::move(r);
    return true;
}

std::uint8_t KT_TransLogTrans::status(const KT_PathDefDir& path, KT_String* sub_out,
                                      std::uint32_t* skip_out, bool* found_out) {
    std::lock_guard guard(lock());
    KT_TransLogFileGrpFop* r = find_fop(path);
    // An unknown path also answers KT_FOP_PENDING, so this is the way to tell it from a recorded
    // one. `sub_out` and `skip_out` are left alone in that case.
    if (found_out) *found_out = r != nullptr;
    if (!r) return std::uint8_t{KT_FOP_PENDING};
    if (sub_out) *sub_out = r->sub.full();
    if (skip_out) *skip_out = r->skip;
    return r->state;
}

bool KT_TransLogTrans::set_id_req_child(const KT_PathDefDir& path, std::uint32_t id) {
    LivePost post(*this);
    std::lock_guard guard(lock());
    KT_TransLogFileGrpFop* r = find_fop(path);
    if (!r) return false;
    {
        std::lock_guard record(r->lock);
        r->id_req_child = id;
        // A newly bound child starts unpaused. Both fields live in memory only, so nothing is
        // written here; a path without a record is refused.
        r->paused = false;
    }
    if (post.log()) (void)add_fop_line(*post.log(), *r, log_proc(static_cast<KT_REQ_STAT>(status_)));
    return true;
}

// Counts an error of an entry and returns the reason to skip it, if there is one. With limit 3,
// the first three calls raise the count to 3 and the fourth returns KT_LOG_SKIP_ERRORS without
// counting; limit 0 means no limit. An entry that already has a skip reason is not counted
// further. The count is not stored, so it starts at 0 after a restore.
std::uint32_t KT_TransLogTrans::inc_err(const KT_PathDefDir& path, std::uint32_t limit) {
    LivePost post(*this);
    std::lock_guard guard(lock());
    KT_TransLogFileGrpFop* r = find_fop(path);
    if (!r) return KT_LOG_SKIP_NONE;
    if (limit != 0 && r->nerr >= limit) return KT_LOG_SKIP_ERRORS;
    if (r->skip == KT_LOG_SKIP_NONE) {
        ++r->nerr;
        if (post.log())
            (void)add_fop_line(*post.log(), *r, log_proc(static_cast<KT_REQ_STAT>(status_)));
    }
    return r->skip;
}

// A file still pending counts as done once the request is Ready, since no state of its own was
// recorded for it. A directory needs the explicit done state.
bool KT_TransLogTrans::fop_done(const KT_TransLogFileGrpFop& rec) const {
    return rec.state == KT_FOP_DONE ||
           (!rec.path.is_dir() && rec.state == KT_FOP_PENDING && status_ == KT_REQ_STAT_READY);
}

bool KT_TransLogTrans::some_processed(ProcCheck check) {
    std::lock_guard guard(lock());
    if (check == kProcNone) return false;
    for (const auto& [key, rec] : fops_) {
        // With kProcDone one finished record is enough; with the other selection one unfinished
        // record is.
        if (fop_done(*rec) == (check == kProcDone)) return true;
    }
    return false;
}

bool KT_TransLogTrans::some_skipped() {
    return warn_count() > 0 || skip_count() > 0;
}

unsigned KT_TransLogTrans::skip_count() {
    std::lock_guard guard(lock());
    unsigned n = 0;
    for (const auto& [key, rec] : fops_)
        if (rec->state == KT_FOP_SKIP_ERRORS) ++n;
    return n;
}

bool KT_TransLogTrans::tmp_used(const KT_String& full_name, bool take_lock) {
    // Created without locking, so that a caller already holding the journal lock can pass
    // take_lock = false and the same guard serves both cases.
    std::unique_lock guard(lock(), std::defer_lock);
    if (take_lock) guard.lock();
    bool used = false;
    for (const auto& [key, rec] : fops_) {
        if (!rec->sub.empty() && full_name.eq_rev(rec->sub.full())) {
            used = true;
            break;
        }
    }
    return used;
}

void KT_TransLogTrans::sub_names(std::vector<KT_String>& out) {
    std::lock_guard guard(lock());
    // Adds to `out` without emptying it, so the names of several journals can be gathered in one
    // list.
    for (const auto& [key, rec] : fops_)
        if (!rec->sub.empty()) out.push_back(rec->sub.full());
}

// Applies a command from the log display to the entry whose line carries `seq`. The map is ordered
// by path, so the number has to be searched for; an unknown one gives false.
bool KT_TransLogTrans::log_cmd(std::uint32_t seq, LogCmd cmd) {
    LivePost post(*this);
    std::lock_guard guard(lock());
    KT_TransLogFileGrpFop* r = nullptr;
    for (const auto& [key, rec] : fops_)
        if (rec->seq == seq) r = rec.get();
    if (!r) return false;
    if (!run_log_cmd(cmd, r->lock, r->paused, r->skip, r->pos + KT_TransLogFileGrpFop::kSkipAt))
        return false;
    if (post.log()) (void)add_fop_line(*post.log(), *r, log_proc(static_cast<KT_REQ_STAT>(status_)));
    return true;
}

// Works on references to the fields and a file position, so it does not depend on the record's
// type. Pause and resume change memory only; a skip is written to the file first, because it has
// to survive a restore.
bool KT_TransLogTrans::run_log_cmd(LogCmd cmd, std::mutex& record_lock, bool& paused,
                                   std::uint32_t& skip, std::int64_t skip_at) {
    std::lock_guard record(record_lock);
    switch (cmd) {
        case kCmdPause:
            paused = true;
            return true;
        case kCmdResume:
            paused = false;
            return true;
        case kCmdSkip: {
            unsigned char b[4];
            put_u32(b, KT_LOG_SKIP_USER);
            // Only the skip reason is rewritten; the state of the entry stays as it is.
            KT_Stat st(patch_field(skip_at, b, 4), KT_STAT_AT);
            if (st) skip = KT_LOG_SKIP_USER;
            return st;
        }
    }
    return false;
}

unsigned KT_TransLogTrans::fop_count() {
    std::lock_guard guard(lock());
    return static_cast<unsigned>(fops_.size());
}

std::vector<KT_TransLogTrans::FopState> KT_TransLogTrans::fop_states(std::uint8_t op) {
    std::lock_guard guard(lock());
    std::vector<FopState> out;
    for (const auto& [key, rec] : fops_)
        if (rec->op == op) out.push_back(FopState{rec->path, rec->state});
    return out;
}
