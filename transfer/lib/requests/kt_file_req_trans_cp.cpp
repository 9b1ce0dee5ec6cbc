#include "requests/kt_file_req_trans_cp.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/kt_msg.h"
#include "core/kt_sat.h"
#include "core/kt_speed.h"
#include "core/kt_stat.h"
#include "core/kt_trans_log_cp.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_man_check.h"
#include "requests/kt_req_queue.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_req_kinds.h"

// ---- request ----

KT_FileReqTransCp::KT_FileReqTransCp(KT_FileReqMan* src, KT_FileReqMan* dst,
                                     const KT_TransFileSet& src_set, const KT_TransFileSet& dst_set,
                                     const KT_FileReqTransParamsCp& params)
    : KT_TransCpLogHolder(src_set, dst_set, params),
      KT_FileReq(log_),
      KT_TransFamily(static_cast<KT_FileReq&>(*this)),
      src_(src),
      dst_(dst),
      src_set_(src_set),
      dst_set_(dst_set) {
    log_.set_eh(nullptr);
}

KT_FileReqTransCp::KT_FileReqTransCp(const KT_String& file_name)
    : KT_TransCpLogHolder(file_name),
      KT_FileReq(log_),
      KT_TransFamily(static_cast<KT_FileReq&>(*this)),
      src_(nullptr),
      dst_(nullptr) {
    log_.set_eh(nullptr);
}

KT_FileReqTransCp::KT_FileReqTransCp(KT_FileReqTransCp& parent, const KT_TransFileSet& src_set,
                                     const KT_TransFileSet& dst_set)
    : KT_TransCpLogHolder(src_set, dst_set, parent.log_.params()),
      KT_FileReq(log_),
      KT_TransFamily(static_cast<KT_FileReq&>(*this)),
      src_(parent.src_),
      dst_(parent.dst_),
      src_set_(src_set),
      dst_set_(dst_set) {
    log_.set_eh(nullptr);
    log_.set_ids(parent.log_.id_man_src(), parent.log_.id_man_dst());
    log_.set_fileop(parent.log_.fileop());
    log_.set_phase(parent.log_.phase());
    log_.set_id_master(parent.id_master());
}

bool KT_FileReqTransCp::create_child_log(std::uint32_t seq, const KT_String& parent_log) {
    if (parent_log.empty() || !log_.file_name().empty()) return false;
    log_.init_link(seq, parent_log);
    return req_preadd();
}

// ---- family ----

namespace {

// Manager notifications the user interface acts on: the history of the manager's requests
// changed; a browse window on the manager is wanted.
constexpr std::uint32_t kCpManHistChanged = 5;
constexpr std::uint32_t kCpManBrowse = 12;

}  // namespace

void KT_FileReqTransCp::set_parent(KT_FileReqTransCp* parent) {
    fam_set_parent(parent);
    if (parent) parent_id_ = parent->id();
}

std::uint32_t KT_FileReqTransCp::id_master() const {
    const std::uint32_t recorded = log_.id_master();
    if (recorded != 0) return recorded;
    return const_cast<KT_FileReqTransCp*>(this)->fam_root().id();
}

KT_FileReq* KT_FileReqTransCp::req_root() {
    return &fam_root();
}

std::uint32_t KT_FileReqTransCp::max_child_usg() const {
    const KT_FileReqMan* src = man_src();
    const KT_FileReqMan* dst = man_dst();
    if (!src || !dst) return 0;
    return std::min(src->opts().ngrells(), dst->opts().ngrells());
}

std::uint32_t KT_FileReqTransCp::cnt_child_usg() const {
    return fam_usage();
}

bool KT_FileReqTransCp::req_prestart() {
    fam_count(1);
    return true;
}

bool KT_FileReqTransCp::req_preterm() {
    fam_count(-1);
    return true;
}

bool KT_FileReqTransCp::can_process(KT_REQ_STAT status) const {
    return KT_FileReq::can_process(status) && (!is_child() || fam_below(max_child_usg()));
}

bool KT_FileReqTransCp::pop_unproc_req(std::uint32_t parent_id) const {
    return is_child() && fam_parent_is(parent_id);
}

bool KT_FileReqTransCp::can_del() const {
    if (!is_child() || del_forced()) return true;
    return !fam_has_parent();
}

bool KT_FileReqTransCp::reg_child(KT_FileReq* child, bool /*running*/) {
    auto* cp = dynamic_cast<KT_FileReqTransCp*>(child);
    if (!cp || cp == this || !log_.bind_child(cp->log_.file_name(), cp)) return false;
    cp->set_parent(this);
    return true;
}

void KT_FileReqTransCp::man_ntf(std::uint32_t kind) {
    KT_FileReqQueue* queue = man_resp();
    if (!queue || !src_ || !dst_) return;
    for (const KT_FileManId& id : {log_.id_man_dst(), log_.id_man_src()})
        queue->informer().send(
            std::make_unique<KT_MsgManNtf>(id, static_cast<KT_MAN_NTF>(kind), KT_String())
                .release());
}

bool KT_FileReqTransCp::req_initialized() {
    if (!hidden()) man_ntf(kCpManHistChanged);
    return KT_FileReq::req_initialized();
}

bool KT_FileReqTransCp::req_processed() {
    note_skipped(*this);
    // A failure keeps the journal for the next try, but not the data areas of files that never
    // began: those would stay beside the destinations as hidden empty files.
    if (status() == KT_REQ_STAT_ERROR) (void)log_.drop_unbegun_sublogs();
    if (!is_child() && src_ && dst_) {
        kt_check_man(*this, log_.id_man_src());
        kt_check_man(*this, log_.id_man_dst());
    }
    return KT_FileReq::req_processed();
}

bool KT_FileReqTransCp::takes_up_dupl() const {
    return !is_child() && (status() == KT_REQ_STAT_ERROR || resumes_skipped());
}

bool KT_FileReqTransCp::takes_up_as(const KT_FileReq& added) const {
    const auto* other = dynamic_cast<const KT_FileReqTransCp*>(&added);
    if (!other) return false;
    const KT_FileReqTransParamsCp mine = log_.params();
    const KT_FileReqTransParamsCp asked = other->log_.params();
    return mine.tmode() == asked.tmode() && mine.op_mode() == asked.op_mode();
}

bool KT_FileReqTransCp::resumes_skipped() const {
    return status() == KT_REQ_STAT_READY && !log_.file_name().empty() &&
           log_.keeps_skipped_data();
}

bool KT_FileReqTransCp::restart(KT_Stoppable* parent, KT_FileReqObs* obs) {
    if (!processed()) return false;
    if (!is_child()) {
        if (status() == KT_REQ_STAT_ERROR || resumes_skipped()) {
            // A request that failed, or ended ready keeping the data of files it gave up on,
            // goes on from its journal, as after an interrupted run: what it placed is not
            // fetched again and the files it had begun resume from their data, also those it
            // gave up on (a server that was gone). Only the history lets it go.
            if (!log_.file_name().empty() && log_.req_hist() && !log_.set_req_hist(false))
                return false;
            if (!log_.file_name().empty() && !log_.reopen_skipped_errors()) return false;
        } else {
            // The children of the last run go; the journal starts again from nothing (also out
            // of the history), so the request copies as if it were new.
            fam_release_children();
            if (!log_.file_name().empty() && !log_.restart(false)) return false;
        }
        fam_reset_usage();
        forget_skipped();
        {
            std::lock_guard<std::mutex> g(l_prog_);
            total_ = 0;
        }
    }
    if (!KT_FileReq::restart(parent, obs)) return false;
    fam_clr_skip_err();
    if (!is_child()) man_ntf(kCpManHistChanged);
    return true;
}

bool KT_FileReqTransCp::can_retry() {
    // A refused server is not connected to again and again until the retries run out.
    if (server_refused() || final_fail()) return false;
    // An update-definition download is asked for again at the next check, never retried.
    if (log_.fileop() == KT_FILEOP_UPDATE_DEF) return false;
    bool own = false;
    const bool ok = fam_can_retry(own);
    return own ? KT_FileReq::can_retry() : ok;
}

KT_FileReq* KT_FileReqTransCp::make(const KT_String& file_name) {
    if (file_name.empty()) return nullptr;
    return new KT_FileReqTransCp(file_name);
}

void KT_FileReqTransCp::register_kind() {
    // A second registration (the kind is there already) changes nothing.
    (void)KT_TransReqKinds::singleton().add(KT_LOG_TRANS_CP, &KT_FileReqTransCp::make);
}

bool KT_FileReqTransCp::bind_mans(KT_TransManLookup& lookup) {
    KT_FileReqMan* src = lookup.get_man(log_.id_man_src());
    KT_FileReqMan* dst = lookup.get_man(log_.id_man_dst());
    if (!src || !dst) return false;
    src_ = src;
    dst_ = dst;
    src_set_ = log_.set_src();
    dst_set_ = log_.set_dst();
    same_.set(log_.id_man_src(), log_.id_man_dst(), log_.fileop());
    return true;
}

namespace {

// The destination set as the copy uses it: a destination that names each entry by its source
// entry's own name (a line that spells out the file's name at the destination) names none, as
// one that leaves the names to the source does.
KT_TransFileSet dst_as_used(const KT_TransFileSet& src, const KT_TransFileSet& dst) {
    const auto& names = dst.list_files();
    const auto& from = src.list_files();
    if (names.list_count() == 0 || names.list_count() != from.list_count()) return dst;
    for (unsigned i = 0; i < names.list_count(); ++i)
        if (!(names.at(i) == from.at(i))) return dst;
    return KT_TransFileSet(dst.path(), KTTL::KT_ListVal<KT_String>());
}

}  // namespace

bool KT_FileReqTransCp::is_dupl(const KT_FileReq& added) const {
    const auto* other = dynamic_cast<const KT_FileReqTransCp*>(&added);
    if (!other || !same_.known || !other->same_.known || other->parent_id_.load() != parent_id_.load())
        return false;
    return same_.fileop == other->same_.fileop && same_.src == other->same_.src &&
           same_.dst == other->same_.dst && src_set_ == other->src_set_ &&
           dst_as_used(src_set_, dst_set_) == dst_as_used(other->src_set_, other->dst_set_);
}

std::size_t KT_FileReqTransCp::dupl_key() const {
    std::size_t seed = type();
    hash_mix(seed, path_key(src_set_.path()));
    hash_mix(seed, path_key(dst_set_.path()));
    return seed;
}

bool KT_FileReqTransCp::is_hist() const {
    return log_.req_hist();
}

bool KT_FileReqTransCp::set_hist(bool on) {
    if (!processed()) return false;
    if (!log_.set_req_hist(on)) return false;
    update_descr(false, false);
    // A hidden child is in no history the windows show.
    if (hidden()) return true;
    KT_FileReqQueue* queue = man_resp();
    // A request that failed keeps its children with their journals also in the history: they
    // hold what a retry goes on from (the files placed and the data received in each folder);
    // so does one that ended ready keeping the data of files it skipped after errors.
    if (on && queue && queue->hist_trunc() && status() != KT_REQ_STAT_ERROR &&
        !resumes_skipped()) {
        // The history keeps the request's own journal: its children and their journals go.
        log_.truncate_cp();
        fam_release_children();
    }
    man_ntf(kCpManHistChanged);
    return true;
}

void KT_FileReqTransCp::journal_msg(const KT_String& text) {
    (void)log_.add_msg(text, KT_LOG_MSG_OTHER, false);
}

bool KT_FileReqTransCp::get_log(KT_FileReq*, std::uint32_t query, std::uint8_t flags,
                                KT_PROC_CHECK check, KT_FileReqInfo* info) {
    return log_.get_log(KT_TransLogTrans::log_informer(), query, flags,
                        static_cast<KT_TransLogTrans::ProcCheck>(check), info, status());
}

bool KT_FileReqTransCp::log_cmd(std::uint32_t seq, KT_REQ_LOG_CTRL_CMD cmd) {
    std::uint32_t child = 0;
    std::vector<std::uint32_t> ids_src;
    std::vector<std::uint32_t> ids_dst;
    if (log_.log_ctrl_ids(seq, child, ids_src, ids_dst)) {
        const auto post = [cmd](KT_FileReqQueue* queue, std::uint32_t id) {
            if (queue && id != 0) queue->informer().send(new KT_MsgReqLogCtrl(id, cmd));
        };
        // A child copy request waits in the queue of this request's manager.
        post(man_resp(), child);
        for (const std::uint32_t id : ids_src) post(src_, id);
        for (const std::uint32_t id : ids_dst) post(dst_, id);
    }
    return log_.log_cmd(seq, static_cast<KT_TransLogTrans::LogCmd>(cmd));
}

bool KT_FileReqTransCp::req_status_changed() {
    const bool ok = KT_FileReq::req_status_changed();
    log_.req_status_changed(status(), op(), descr());
    return ok;
}

void KT_FileReqTransCp::add_total(std::int64_t bytes) {
    // The whole family counts towards its top request's percentage.
    auto* root = static_cast<KT_FileReqTransCp*>(req_root());
    std::lock_guard<std::mutex> g(root->l_prog_);
    root->total_ = root->total_ < 0 || bytes < 0 ? -1 : root->total_ + bytes;
}

void KT_FileReqTransCp::set_write_fault(const KT_String& why) {
    auto* root = static_cast<KT_FileReqTransCp*>(req_root());
    std::lock_guard<std::mutex> g(root->l_fault_);
    if (root->fault_.empty()) root->fault_ = why;
}

KT_String KT_FileReqTransCp::write_fault() {
    auto* root = static_cast<KT_FileReqTransCp*>(req_root());
    std::lock_guard<std::mutex> g(root->l_fault_);
    return root->fault_;
}

void KT_FileReqTransCp::clear_write_fault() {
    auto* root = static_cast<KT_FileReqTransCp*>(req_root());
    std::lock_guard<std::mutex> g(root->l_fault_);
    root->fault_.clear();
}

void KT_FileReqTransCp::sub_progress(const KT_PathDefDir& src, std::int32_t percent,
                                     std::int64_t count, std::int64_t size) {
    (void)update_prog(src, percent, count, size);
}

unsigned KT_FileReqTransCp::listed_above(std::uint64_t digest) const {
    if (digest == 0) return 0;
    unsigned depth = 0;
    // A running child's ancestors wait for it: each stays while it is looked at.
    for (const KT_TransFamily* at = this; at;) {
        const auto* above = dynamic_cast<const KT_FileReqTransCp*>(at->fam_parent_req());
        ++depth;
        if (above && above->listing_digest_.load() == digest) return depth;
        at = above;
    }
    return 0;
}

std::int64_t KT_FileReqTransCp::family_done(bool down) {
    // Every journal of the family, this one first, each with its running totals; the journals
    // are read under the family lock (the family lock comes before a journal's).
    std::lock_guard g(KT_TransFamily::lock());
    return fam_done_sum_locked(down);
}

bool KT_FileReqTransCp::update_prog(const KT_PathDefDir& src, std::int32_t percent,
                                    std::int64_t count, std::int64_t size) {
    using Clock = std::chrono::steady_clock;
    const bool final =
        percent == KT_TransLogCp::kProgUnknown || percent == KT_TransLogCp::kProgDone;
    // The progress text is the top request's, over the whole family.
    auto* root = static_cast<KT_FileReqTransCp*>(req_root());
    std::int64_t total = 0;
    bool text_due = false;
    {
        std::lock_guard<std::mutex> g(root->l_prog_);
        const auto now = Clock::now();
        text_due = now - root->last_prog_ >= std::chrono::milliseconds(250);
        // A position short of the size waits for the next report; a whole count is recorded at
        // once, an entry's end has its bytes counted at once too; their text waits for the next
        // one that is due (the request's end shows the bytes it reached).
        if (!text_due && !final && count < size) return true;
        if (text_due) root->last_prog_ = now;
        total = root->total_;
    }
    if (!log_.update_prog(src, percent, count, size)) return false;
    if (!text_due && !final) return true;
    // Percentages up to 100 are downloads; the sums count the way the data go.
    const bool down = percent >= 0 && percent <= 100;
    const std::int64_t done = root->family_done(down);
    if (!text_due) {
        root->set_prog_bytes(done, total == 0 ? -1 : total);
        return true;
    }
    std::int32_t whole = KT_TransLogCp::kProgUnknown;
    if (total != 0 && total != -1) {
        const std::int64_t p = std::min<std::int64_t>(100, done * 100 / total);
        whole = static_cast<std::int32_t>(down ? p : p + 101);
    }
    KT_String text;
    if (done > 0) text = KT_TransSpeedMan::conv_b(static_cast<double>(done), false, false);
    if (whole != KT_TransLogCp::kProgUnknown)
        text = KT_String::format_impl(u"%s, %d%%", text,
                                      static_cast<int>(whole > 100 ? whole - 101 : whole));
    root->set_prog(text, done, total == 0 ? -1 : total);
    return true;
}

bool KT_FileReqTransCp::set_params(KT_FileReqTransParams* params, const KT_TransFileSet& src,
                                   const KT_TransFileSet& dst) {
    const std::unique_ptr<KT_FileReqTransParams> owned(params);
    // A child copies its own folder: only its top request takes new sets.
    if (is_child() || !log_.set_sets(src, dst)) return false;
    src_set_ = src;
    dst_set_ = dst;
    params_changed();
    return true;
}

namespace {

// The RESUME option's bit of a copy's file operation.
std::uint16_t cp_resume_bit(std::uint32_t fileop) {
    switch (fileop) {
        case KT_FILEOP_OPEN:
            return 16;
        case KT_FILEOP_VIEW:
            return 64;
        case KT_FILEOP_EDIT:
            return 32;
        case KT_FILEOP_PRINT:
            return 128;
        case KT_FILEOP_FIND:
            return 256;
        case KT_FILEOP_COMPARE:
            return 1024;
        case KT_FILEOP_REPLACE:
            return 512;
        default:
            return 1;
    }
}

}  // namespace

bool KT_FileReqTransCp::resume(bool& value) {
    const std::uint32_t op = log_.fileop();
    const KT_FileReqQueue* queue = man_resp();
    value = queue && (queue->resume_kinds() & cp_resume_bit(op)) != 0;
    return op != KT_FILEOP_UPDATE_DEF;
}

bool KT_FileReqTransCp::req_browse() {
    man_ntf(kCpManBrowse);
    return true;
}

KT_FileReq* KT_FileReqTransCp::clone(const KTTL::KT_ListVal<KT_String>& path) {
    const unsigned n = path.list_count();
    if (n == 0 || !src_ || !dst_) return nullptr;
    KT_PathDef src_dir = src_set_.path();
    KT_PathDef dst_dir = dst_set_.path();
    for (unsigned i = 0; i + 1 < n; ++i) {
        if (!src_dir.append(path.at(i))) return nullptr;
        if (!dst_dir.append(path.at(i))) return nullptr;
    }
    KTTL::KT_ListVal<KT_String> names;
    if (!names.append(path.at(n - 1))) return nullptr;
    KT_FileReqTransParamsCp params = log_.params();
    params.reset_tm_susp();
    auto made = std::make_unique<KT_FileReqTransCp>(src_, dst_, KT_TransFileSet(src_dir, names),
                                                    KT_TransFileSet(dst_dir, names), params);
    made->set_man_ids(log_.id_man_src(), log_.id_man_dst());
    made->log_.set_fileop(log_.fileop());
    return made.release();
}

KT_FileReqTransParams* KT_FileReqTransCp::clone_params() const {
    return new KT_FileReqTransParamsCp(log_.params());
}

bool KT_FileReqTransCp::ds_involved(const KT_DsId& ds) const {
    return static_cast<const KT_DsId&>(log_.id_man_src()) == ds ||
           static_cast<const KT_DsId&>(log_.id_man_dst()) == ds;
}

bool KT_FileReqTransCp::man_involved(const KT_FileManId& man) const {
    return log_.id_man_src() == man || log_.id_man_dst() == man;
}

KT_FileReqTransCp::~KT_FileReqTransCp() {
    set_term_status();
    fam_leave([this](KT_TransFamily& parent) {
        if (auto* cp = dynamic_cast<KT_FileReqTransCp*>(&parent.fam_req()))
            cp->log_.unbind_child(this);
    });
    log_.close();
}

bool KT_FileReqTransCp::req_prerm() {
    return log_.del_log();
}

namespace {

// The word of a file operation, or of the copy's mode when it has none.
const char16_t* copy_word(std::uint32_t fileop, std::uint32_t op_mode) {
    switch (fileop) {
        case KT_FILEOP_OPEN:
            return u"Open";
        case KT_FILEOP_VIEW:
            return u"View";
        case KT_FILEOP_EDIT:
            return u"Edit";
        case KT_FILEOP_PRINT:
            return u"Print";
        case KT_FILEOP_FIND:
            return u"Find";
        case KT_FILEOP_COMPARE:
            return u"Compare";
        case KT_FILEOP_REPLACE:
            return u"Replace";
        case KT_FILEOP_NL_TO_WIN:
            return u"Convert New-Line (Ux->Win)";
        case KT_FILEOP_NL_TO_UNIX:
            return u"Convert New-Line (Win->Ux)";
        case KT_FILEOP_LOWER_CASE:
            return u"Convert to Lowercase";
        case KT_FILEOP_UPPER_CASE:
            return u"Convert to Uppercase";
        case KT_FILEOP_UPDATE_DEF:
        case KT_FILEOP_UPDATE_FILE:
            return u"Tarvex Update";
        default:
            break;
    }
    switch (op_mode) {
        case KT_FileReqTransCp::kSync:
            return u"Synchronize";
        case KT_FileReqTransCp::kMirror:
        case KT_FileReqTransCp::kMirrorSync:
            return u"Mirror";
        default:
            return u"Copy";
    }
}

// "<directory prefix> #<instance>": the side of a request in its description.
KT_String side_text(const KT_FileReqMan& man, const KT_FileManId& id) {
    return KT_String::format_impl(u"%s #%u", man.man_path().dir_pre(), unsigned{id.impl()});
}

}  // namespace

// The names copied (with their new names), then the sides: "a.log, b.log [/ #1 => / #2]". A file
// operation other than a compare names only the source side.
const char16_t* KT_FileReqTransCp::op_word() {
    const std::uint32_t fileop = log_.fileop();
    const char16_t* word = copy_word(fileop, log_.params().op_mode());
    if (!src_ || !dst_) return describe(src_set_.path(), word);
    KT_String text = descr_files(src_set_.list_files(), false, &dst_set_.list_files());
    if (!text.empty()) text += u" ";
    text += u"[";
    text += side_text(*src_, log_.id_man_src());
    if (fileop == KT_FILEOP_NONE || fileop == KT_FILEOP_COMPARE) {
        text += u" => ";
        text += side_text(*dst_, log_.id_man_dst());
    }
    text += u"]";
    set_descr(text);
    return word;
}

bool KT_FileReqTransCp::req_preadd() {
    if (!log_.file_name().empty()) return true;
    const KT_String name = KT_TmpFileMan::singleton().tmp_name(KT_PATH_REQUESTS, KT_String());
    KT_Stat st(!name.empty(), KT_STAT_AT);
    if (st) {
        log_.set_file_name(name);
        // The journal (and for a request of its own the temporary data source queued before it)
        // is made durable behind: the request logs in, or a subfolder's lists its folders,
        // meanwhile, and its worker waits for the sync before the first change at the
        // destination (durable_start). A subfolder's child is made only after that wait, so a
        // journal on the disk always finds its parent's there too.
        log_.set_sync_behind(true);
        st = log_.create();
    }
    if (st) log_.set_tm_started();
    return st;
}

void KT_FileReqTransCp::stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) {
    KT_FileReq::stop_done(level, own_type);
    change_.set();
}
