/*
 * Journals each entry of a copy-type request and turns those records into log lines, byte totals
 * and decisions about what runs next. The records live in cps_, ordered by phase and source path;
 * set_status appends a record the first time an entry is named, and later changes overwrite its
 * bytes at fixed offsets from its position. Most lookups go through find() with the phase that
 * rec_phase_locked() picks, so an entry can have one record per working phase. Next to the map run
 * two byte sums, which count_done must adjust around each change of a record's progress. Locks
 * nest in one order: lock() first, then a record's own lock, which guards its child request, ids
 * and pause flag.
 */
#include "requests/kt_trans_log_trans_cp.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>

#include "core/kt_file.h"
#include "core/kt_sat.h"
#include "core/kt_speed.h"
#include "core/kt_stat.h"
#include "core/kt_string_std.h"
#include "model/kt_ds_node.h"
#include "model/kt_protocol.h"
#include "model/kt_req_types.h"
#include "requests/kt_file_req.h"
#include "requests/kt_tmp_file_man.h"

namespace {

constexpr std::uint32_t kOpCopy = KT_FILEOP_NONE;
constexpr std::uint32_t kOpFind = KT_FILEOP_FIND;
constexpr std::uint32_t kOpCompare = KT_FILEOP_COMPARE;
constexpr std::uint32_t kOpReplace = KT_FILEOP_REPLACE;
constexpr std::uint32_t kOpCaseUpper = KT_FILEOP_UPPER_CASE;
// Both ends of the copy on the local file system.
bool cpj_local_pair(const KT_DsId& src, const KT_DsId& dst) {
    // Judged by what the node type is capable of, so two different local ids still make a local
    // pair.
    const auto local = [](const KT_DsId& id) {
        return KT_Protocols::can(static_cast<KT_DS_NODE_TYPE>(id.type()), KT_PROTO_CAP_LOCAL);
    };
    return local(src) && local(dst);
}

// Writes the low n bytes of v, least significant first, whatever the byte order of the machine:
// 0x0102 with n = 8 gives 02 01 and six zero bytes. The buffer must hold n bytes, and n must not
// exceed 8, since a shift by 64 bits is undefined.
void cpj_put_le(unsigned char* out, std::uint64_t v, unsigned n) {
    for (unsigned i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

// One non-empty content string in either of the two filter elements is enough. The answer feeds
// copy_locked, where it decides whether a find on a remote side has to fetch data.
bool cpj_has_content_cond(const KT_FileFilter& filter) {
    return !filter.elem(0).str_cont().empty() || !filter.elem(1).str_cont().empty();
}

}  // namespace

// The manager ids are not given here: they come from set_ids or, for a journal read back, from
// read_kind. Until then copy_locked has no real sides to judge.
KT_TransLogTransCp::KT_TransLogTransCp(const KT_String& file_name, const KT_TransFileSet& src,
                                       const KT_TransFileSet& dst,
                                       const KT_FileReqTransParamsCp& params)
    : KT_TransLogTrans(file_name), params_(params), set_src_(src), set_dst_(dst) {}

// Children still bound to records are released here, while the base part of the journal and its
// lock still exist.
KT_TransLogTransCp::~KT_TransLogTransCp() {
    cleanup_cp(true);
}

// Changes memory alone. The ids reach the file when write_kind writes the body, so they have to be
// set before that.
void KT_TransLogTransCp::set_ids(const KT_FileManId& src, const KT_FileManId& dst) {
    std::lock_guard guard(lock());
    id_src_ = src;
    id_dst_ = dst;
}

KT_FileManId KT_TransLogTransCp::id_man_src() {
    std::lock_guard guard(lock());
    return id_src_;
}

KT_FileManId KT_TransLogTransCp::id_man_dst() {
    std::lock_guard guard(lock());
    return id_dst_;
}

// ---- parameters ------------------------------------------------------------------------------

KT_FileReqTransParamsCp KT_TransLogTransCp::params() {
    std::lock_guard guard(lock());
    return params_;
}

// Modes 2 and 3 both count as mirroring and mode 1 is left to synchro(), so the two never hold
// together.
bool KT_TransLogTransCp::mirror() {
    std::lock_guard guard(lock());
    return params_.op_mode() == 2 || params_.op_mode() == 3;
}

bool KT_TransLogTransCp::synchro() {
    std::lock_guard guard(lock());
    return params_.op_mode() == 1;
}

// Gives 0 for a journal whose operation is not a comparison. Bits 8 and 16 of the method are
// independent, so the pair is tested first: a method of 24 has both and gives
// KT_CMP_NOSPACE_NOCASE, where testing 8 first would lose the other half. Other bits are ignored
// here.
std::uint32_t KT_TransLogTransCp::cmp_type() {
    std::lock_guard guard(lock());
    if (fileop_locked() != kOpCompare) return 0;
    const bool nocase = params_.cmp_method() & 8;
    const bool nospace = params_.cmp_method() & 16;
    if (nocase && nospace) return KT_CMP_NOSPACE_NOCASE;
    if (nocase) return KT_CMP_NOCASE;
    if (nospace) return KT_CMP_NOSPACE;
    return KT_CMP_EXACT;
}

// The table is indexed by the operation number and its bits are not in rising order: operation 2
// gives 32, operation 3 gives 16. A number past the end, 8 or more, gives 0. A renumbered
// operation needs its entry moved too.
std::uint16_t KT_TransLogTransCp::lock_auto() {
    static constexpr std::uint16_t kBits[] = {1, 8, 32, 16, 64, 128, 512, 256};
    std::lock_guard guard(lock());
    const std::uint32_t op = fileop_locked();
    return op < std::size(kBits) ? kBits[op] : 0;
}

bool KT_TransLogTransCp::can_conv_dst() {
    std::lock_guard guard(lock());
    return fileop_locked() == kOpCopy;
}

// A range test: each operation numbered from replace to upper case asks the explicit question, so
// a new number placed between them would join in.
bool KT_TransLogTransCp::overwrite_exp() {
    std::lock_guard guard(lock());
    return fileop_locked() >= kOpReplace && fileop_locked() <= kOpCaseUpper;
}

// Overwriting goes without a question in the write-back phase, where the target is the source side
// the data came from. Deleting follows the parameters in any phase, and other kinds are not
// forced.
bool KT_TransLogTransCp::forced_exec(std::uint8_t kind) {
    std::lock_guard guard(lock());
    if (kind == KT_LOG_ASK_OVERWRITE) return phase_ == kWriteBack;
    if (kind == KT_LOG_ASK_DELETE) return params_.forced_exec() != KT_FEXEC_OFF;
    return false;
}

// ---- sides -----------------------------------------------------------------------------------

KT_PathDef KT_TransLogTransCp::path_src() {
    // The sides swap in the write-back phase: what was the destination is now read from, and
    // path_dst gives the original source. Callers that copy from path_src to path_dst thus need no
    // case of their own for the way back.
    std::lock_guard guard(lock());
    return phase_ == kWriteBack ? set_dst_.path() : set_src_.path();
}

KT_PathDef KT_TransLogTransCp::path_dst() {
    std::lock_guard guard(lock());
    return phase_ == kWriteBack ? set_src_.path() : set_dst_.path();
}

KT_PathDef KT_TransLogTransCp::path_src_const() {
    // Does not swap with the phase. The source paths of records are stored relative to this folder
    // in both working phases, so it is the one to resolve them with.
    std::lock_guard guard(lock());
    return set_src_.path();
}

KT_TransFileSet KT_TransLogTransCp::set_src() {
    std::lock_guard guard(lock());
    return set_src_;
}

KT_TransFileSet KT_TransLogTransCp::set_dst() {
    std::lock_guard guard(lock());
    return set_dst_;
}

// Refused while the request runs or is paused. False also means that both sets were already equal,
// so it is no sign of failure; true says that something changed. The file is not touched here.
bool KT_TransLogTransCp::set_sets(const KT_TransFileSet& src, const KT_TransFileSet& dst) {
    std::lock_guard guard(lock());
    const std::uint32_t s = status_locked();
    if (s == KT_REQ_STAT_RUNNING || s == KT_REQ_STAT_PAUSED) return false;
    if (src == set_src_ && dst == set_dst_) return false;
    set_src_ = src;
    set_dst_ = dst;
    return true;
}

// Answers for a top-level journal whose operation lies outside the range from find to upper case;
// otherwise false, with the list left as it was. A true answer with an empty list is possible: the
// source is then the whole folder.
bool KT_TransLogTransCp::files_cp_src(KTTL::KT_ListVal<KT_String>& out) {
    std::lock_guard guard(lock());
    const std::uint32_t op = fileop_locked();
    if (has_link() || link_id() != 0 || (op >= kOpFind && op <= kOpCaseUpper)) return false;
    out = set_src_.list_files();
    return true;
}

bool KT_TransLogTransCp::files_cp_dst(KTTL::KT_ListVal<KT_String>& out) {
    std::lock_guard guard(lock());
    if (set_dst_.list_files().list_count() == 0) return false;
    out = set_dst_.list_files();
    return true;
}

// Both messages are for information, so a path that cannot be built or comes out empty is no
// failure: nothing is recorded and the answer is true. The flag is set before either path is
// built, so it holds on that way out too. The guard covers the reading of the sets and is gone
// when add_msg runs.
bool KT_TransLogTransCp::add_info(const KT_PathMan& src_rules, const KT_PathMan& dst_rules,
                                  bool& shown) {
    KT_String src;
    KT_String dst;
    {
        std::lock_guard guard(lock());
        shown = fileop_locked() != kOpFind;
        if (!src_rules.build_path(src, set_src_.path(), true, 0) ||
            !dst_rules.build_path(dst, set_dst_.path(), true, 0))
            return true;
    }
    if (src.empty() || dst.empty()) return true;
    return add_msg(KT_String::format_impl(u"%s: %s", KT_String(u"Source"), src), KT_LOG_MSG_DESCR,
                   false) &&
           add_msg(KT_String::format_impl(u"%s: %s", KT_String(u"Destination"), dst),
                   KT_LOG_MSG_DESCR, false);
}

// ---- phase -----------------------------------------------------------------------------------

std::uint8_t KT_TransLogTransCp::phase() {
    std::lock_guard guard(lock());
    return phase_;
}

std::uint8_t KT_TransLogTransCp::rec_phase() {
    std::lock_guard guard(lock());
    return rec_phase_locked();
}

// Changes memory alone; next_phase is the way to move on that also writes the phase to the file.
void KT_TransLogTransCp::set_phase(std::uint8_t phase) {
    std::lock_guard guard(lock());
    phase_ = phase;
}

// Tells whether the request's data count as transferred. A plain copy and a comparison do, even
// between two local folders. For other operations a local pair needs no transfer, and a find
// between other sides needs one when file contents are searched. So a remote find by name gives
// false, the same find with a content string gives true, and a remote replace gives true
// regardless of the filter.
bool KT_TransLogTransCp::copy_locked(bool content) {
    const std::uint32_t op = fileop_locked();
    if (op == kOpCopy || op == kOpCompare) return true;
    if (cpj_local_pair(id_src_, id_dst_)) return false;
    if (op == kOpFind) return content;
    return true;
}

bool KT_TransLogTransCp::copy(bool content) {
    std::lock_guard guard(lock());
    return copy_locked(content);
}

// Moves one step per call and refuses once the request is done or while the body has no position
// for the phase yet. Operations that fetch data other than a plain copy or a comparison go through
// transfer, wait, write-back and done; the rest go from transfer straight to done.
bool KT_TransLogTransCp::next_phase() {
    std::lock_guard guard(lock());
    KT_Stat st(phase_ < kDone && pos_phase_ > 0, KT_STAT_AT);
    if (!st) return false;
    std::uint8_t next = kDone;
    const std::uint32_t op = fileop_locked();
    if (copy_locked(cpj_has_content_cond(params_.filter())) && op != kOpCopy && op != kOpCompare) {
        // Both tests look at the current phase, not at the value chosen just above, so one call
        // cannot run through two steps. From write-back neither matches and the default, done,
        // stands.
        if (phase_ == kTransfer) next = kWait;
        if (phase_ == kWait) next = kWriteBack;
    }
    // The file takes the new phase first; if the write fails, memory stays at the old phase and
    // the step can be tried again.
    st = patch_field(pos_phase_, &next, 1);
    if (st) phase_ = next;
    return st;
}

std::uint8_t KT_TransLogTransCp::rec_phase_locked() const {
    // The wait shows what was fetched; a finished request what its last working phase did.
    if (phase_ == kWait) return kTransfer;
    if (phase_ != kDone) return phase_;
    // The records are ordered by their phase first.
    const auto it = cps_.lower_bound(Key{kWriteBack, false, KT_PathDefDir()});
    // The probe key has no relative flag and an empty path, so it sorts ahead of the write-back
    // records and the search lands on the first of them without a walk over the map. If none
    // exists, the request never recorded a write-back and its transfer records are shown.
    return it != cps_.end() && it->first.kind == kWriteBack ? kWriteBack : kTransfer;
}

KT_Time KT_TransLogTransCp::tm_last_cp() {
    std::lock_guard guard(lock());
    return tm_last_cp_;
}

bool KT_TransLogTransCp::set_tm_last_cp(const KT_Time& time) {
    std::lock_guard guard(lock());
    // An equal time counts as written and saves the disk access. Otherwise the eight bytes replace
    // the ones write_kind put at the noted position, and memory follows once the write has worked.
    if (time.impl() == tm_last_cp_.impl()) return true;
    unsigned char b[8];
    cpj_put_le(b, static_cast<std::uint64_t>(time.impl()), 8);
    KT_Stat st(pos_tm_last_cp_ > 0 && patch_field(pos_tm_last_cp_, b, 8), KT_STAT_AT);
    if (st) tm_last_cp_ = time;
    return st;
}

// ---- the body --------------------------------------------------------------------------------

bool KT_TransLogTransCp::write_kind(KT_Stream& out) {
    // The order of the fields is the file format and must match read_kind step by step. Each
    // position is noted just before its field is written, as the later in-place writes go there;
    // this holds because the stream's length equals the file offset, so the stream must start at
    // the file's first byte.
    KT_Stat st(out.write_le(fileop_locked()), KT_STAT_AT);
    if (st) st = id_src_.write_bin(out);
    if (st) st = id_dst_.write_bin(out);
    if (st) st = set_src_.write_bin(out);
    if (st) st = set_dst_.write_bin(out);
    pos_phase_ = static_cast<std::int64_t>(out.length());
    if (st) st = out.write_le(phase_);
    pos_tm_last_cp_ = static_cast<std::int64_t>(out.length());
    if (st) st = tm_last_cp_.write_bin(out);
    return st;
}

// Runs inside KT_TransLog::restore, which holds lock().
bool KT_TransLogTransCp::read_kind(KT_TransLogIn& in) {
    // Each step runs only if the one before succeeded, so a body cut short fails as a whole. The
    // positions of the phase and of the last copy time are noted again from the input, since a
    // journal read back is patched just like a new one.
    std::uint32_t op = 0;
    KT_Stat st(in.read_le(op), KT_STAT_AT);
    if (st) set_fileop_locked(op);
    if (st) st = id_src_.read_bin(in);
    if (st) st = id_dst_.read_bin(in);
    if (st) st = set_src_.read_bin(in);
    if (st) st = set_dst_.read_bin(in);
    // A top-level copy names what it copies: entries of its source folder, or (no names) every
    // entry of that folder, as a source "folder/*" asks.
    if (st)
        st = has_link() || link_id() != 0 || set_src_.list_files().list_count() > 0 ||
             set_src_.path().valid();
    pos_phase_ = in.pos();
    std::uint8_t phase = 0;
    if (st) st = in.read_le(phase);
    // A phase number beyond the known ones is read as done: a byte of 200 becomes kDone, so such a
    // request does not start working in a phase that does not exist.
    if (st) phase_ = std::min<std::uint8_t>(phase, kDone);
    pos_tm_last_cp_ = in.pos();
    if (st) st = tm_last_cp_.read_bin(in);
    return st;
}

// Reads one record and asks for more through go_on. A record of another type or one cut short
// leaves go_on false with a true result: reading ends there without failing the restore.
bool KT_TransLogTransCp::read_elem(std::uint32_t type, KT_TransLogIn& in, bool& go_on) {
    go_on = false;
    if (type != KT_LOG_REC_CP) return true;
    auto rec = std::make_unique<KT_TransLogFileGrpFopCp>();
    // The four bytes of the record type are already consumed, so the record starts four bytes
    // back: with the input at 504 it starts at 500. The in-place writes of single fields count
    // from this start.
    rec->pos = in.pos() - 4;
    // A record cut short ends the reading (the file is cut back to it).
    if (!rec->read_body(in)) return true;
    // Keeps the counter at or above each number read, so the next appended record gets a number
    // not used before.
    took_seq(rec->seq);
    // Sub-journal names stay reserved for the journals that name them.
    if (!rec->sub.empty()) KT_TmpFileMan::singleton().reg(rec->sub.full());
    Key key{rec->kind, (rec->path_flags & KT_TransLogFileGrpFopCp::kSrcRel) != 0, rec->path_src};
    // The new record is counted in and the one it replaces counted out. The old figures have to be
    // subtracted before the assignment below overwrites them: with 300 bytes done before and 500
    // now, the sum gains 200 in all.
    count_done(*rec, 1);
    auto it = cps_.find(key);
    if (it != cps_.end()) {
        count_done(*it->second, -1);
        *it->second = *rec;
    } else {
        cps_.emplace(std::move(key), std::move(rec));
    }
    go_on = true;
    return true;
}

// ---- stored paths ----------------------------------------------------------------------------

bool KT_TransLogTransCp::stored_of(const KT_PathDef& dir, const KT_PathDefDir& whole,
                                   KT_PathDefDir& out) {
    // Cuts the folder off a path when the folder lies strictly above it: folder a/b and path
    // a/b/c/d store c/d and give true. The folder itself, a path elsewhere or an empty folder path
    // keep the whole path and give false. The caller has to keep the answer as a path flag, since
    // the stored names alone do not tell which form they are in.
    if (dir.entries() == 0 || dir.entries() >= whole.entries() ||
        !dir.is_parent(whole.def(), true, nullptr)) {
        out = whole;
        return false;
    }
    KT_PathDef rel;
    for (unsigned i = dir.entries(); i < whole.entries(); ++i)
        if (!rel.append(whole.at(i))) {
            out = whole;
            return false;
        }
    out = KT_PathDefDir(rel, whole.is_dir());
    return true;
}

KT_PathDefDir KT_TransLogTransCp::whole_of(const KT_PathDef& dir, const KT_PathDefDir& stored,
                                           bool rel) {
    // The inverse of stored_of, given the same folder and the flag kept with the record: a/b with
    // the stored c/d gives a/b/c/d. A path stored whole comes back unchanged.
    if (!rel) return stored;
    KT_PathDef whole = dir;
    for (unsigned i = 0; i < stored.entries(); ++i) (void)whole.append(stored.at(i));
    return KT_PathDefDir(whole, stored.is_dir());
}

// Compares a stored key with a path that is still whole, so that a lookup need not build a
// relative path. It has to agree with Key::operator< in every step; if the two differed, find()
// would miss records that are in the map.
int KT_TransLogTransCp::KeyLess::cmp(const Key& a, const KeyView& b) {
    // The order of Key::operator<: kind, whole paths before relative ones, files before
    // folders, fewer names first, then the first differing name.
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    if (a.rel != b.rel) return a.rel ? 1 : -1;
    if (a.path.is_dir() != b.path->is_dir()) return a.path.is_dir() ? 1 : -1;
    const unsigned n = a.path.entries();
    // The view passes over the names of the source folder: a/b/c/d with skip 2 counts as two
    // names, and its name c is compared with the first stored name.
    const unsigned m = b.path->entries() - b.skip;
    if (n != m) return n < m ? -1 : 1;
    for (unsigned i = 0; i < n; ++i)
        if (const int c = a.path.at(i).compare(b.path->at(b.skip + i), true); c != 0) return c;
    return 0;
}

KT_TransLogTransCp::KeyView KT_TransLogTransCp::key_of(std::uint8_t kind,
                                                       const KT_PathDefDir& src) const {
    // The names below the source folder, as stored_of keeps them.
    const KT_PathDef& dir = set_src_.path();
    // The same conditions as in stored_of, without the copy. They must change together: a record
    // stored as relative would not be found if its path were looked up as a whole one. The view
    // points at the caller's path, which has to outlive it.
    const bool rel = dir.entries() != 0 && dir.entries() < src.entries() &&
                     dir.is_parent(src.def(), true, nullptr);
    return KeyView{.kind = kind, .rel = rel, .path = &src, .skip = rel ? dir.entries() : 0};
}

// Call under lock(). The pointer leads into cps_ and must not be kept after the lock is released,
// since a restart or cleanup destroys the records.
KT_TransLogFileGrpFopCp* KT_TransLogTransCp::find(std::uint8_t kind, const KT_PathDefDir& src) {
    const auto it = cps_.find(key_of(kind, src));
    return it == cps_.end() ? nullptr : it->second.get();
}

// ---- records ---------------------------------------------------------------------------------

bool KT_TransLogTransCp::set_status(const KT_TransLogFileGrpFopCp& probe, std::uint32_t* seq_out) {
    LivePost post(*this);
    std::lock_guard guard(lock());
    return set_status_locked(post, probe, seq_out);
}

// Saves disk writes for many entries at once by gathering existing records into a run. A probe
// that is new or names a sub-journal needs more than its status part written and goes through
// set_status_locked instead.
bool KT_TransLogTransCp::set_statuses(std::span<const KT_TransLogFileGrpFopCp* const> probes) {
    LivePost post(*this);
    std::lock_guard guard(lock());
    // Existing records whose status part alone changes, in the probes' order.
    std::vector<std::pair<KT_TransLogFileGrpFopCp*, const KT_TransLogFileGrpFopCp*>> run;
    run.reserve(probes.size());
    for (const KT_TransLogFileGrpFopCp* probe : probes) {
        KT_TransLogFileGrpFopCp* rec =
            probe->sub.empty() ? find(probe->kind, probe->path_src) : nullptr;
        if (rec) {
            run.emplace_back(rec, probe);
            continue;
        }
        // The run gathered so far is written first, so the changes reach the file in the order of
        // the probes: with A and B known, C new and D known, A and B are patched, then C is
        // appended, then D is patched.
        if (!patch_statuses(post, run) || !set_status_locked(post, *probe, nullptr)) return false;
        run.clear();
    }
    return patch_statuses(post, run);
}

bool KT_TransLogTransCp::patch_statuses(
    LivePost& post,
    const std::vector<std::pair<KT_TransLogFileGrpFopCp*, const KT_TransLogFileGrpFopCp*>>& run) {
    constexpr std::int64_t kAt = KT_TransLogFileGrpFopCp::kStatusAt;
    constexpr std::int64_t kLen = KT_TransLogFileGrpFopCp::kStatusProgLen;
    for (const auto& [rec, probe] : run) {
        rec->status = probe->status;
        rec->cmp = probe->cmp;
        rec->size_src = probe->size_src;
        rec->tm_text = probe->tm_text;
        rec->tag = probe->tag;
        rec->tm_status.now();
    }
    // Records lying close together in ascending order are one stretch of the file: the bytes
    // between their status parts are read back and written again unchanged with them, so the
    // file ends as it would after one write a record. Under lock() nothing else writes them.
    std::vector<unsigned char> span;
    // Each pass handles one stretch, the records i to j - 1. The next record joins while it lies
    // further on in the file, close to the one before, and the whole stretch stays within its
    // limit. A record named twice in a row has no higher position, so it starts a stretch of its
    // own.
    for (std::size_t i = 0; i < run.size();) {
        const std::int64_t from = run[i].first->pos + kAt;
        std::size_t j = i + 1;
        while (j < run.size() && run[j].first->pos > run[j - 1].first->pos &&
               run[j].first->pos - run[j - 1].first->pos <= kNearRecords &&
               run[j].first->pos + kAt + kLen - from <= kStatusSpanMax)
            ++j;
        // The stretch runs from the first record's status part to the end of the last one's. For
        // records at 1000 and 1200 that is 200 bytes plus one status part.
        const std::int64_t to = run[j - 1].first->pos + kAt + kLen;
        span.resize(static_cast<std::size_t>(to - from));
        bool read = j - i > 1 && read_at(from, span.data(), span.size());
        for (std::size_t k = i; k < j; ++k) {
            KT_TransLogFileGrpFopCp& rec = *run[k].first;
            if (read) {
                // The status part of a record lies as far into the buffer as the record lies
                // behind the first one: for records at 1000 and 1200 the second starts at byte
                // 200. The bytes between keep what was just read.
                rec.status_prog_bytes(span.data() + (rec.pos + kAt - from));
                continue;
            }
            // One record alone, or a stretch that could not be read: written record by record.
            unsigned char b[KT_TransLogFileGrpFopCp::kStatusProgLen];
            rec.status_prog_bytes(b);
            if (!patch_field(rec.pos + kAt, b, sizeof b)) return false;
        }
        if (read && !patch_field(from, span.data(), span.size())) return false;
        i = j;
    }
    // Messages and log lines follow after all writes, so a failed write shows nothing. The message
    // is set after the bytes were made and so is not part of what was written here. Records of the
    // phase not on view get no line.
    for (const auto& [rec, probe] : run) {
        rec->msg = probe->msg;
        if (rec->kind == rec_phase_locked()) post_cp_line(post, *rec);
    }
    return true;
}

// Call under lock(). A known entry has its status part overwritten, and its sub-journal name when
// the probe carries one; an empty name in the probe leaves the old one in place. An unknown entry
// is appended as a new record.
bool KT_TransLogTransCp::set_status_locked(LivePost& post, const KT_TransLogFileGrpFopCp& probe,
                                           std::uint32_t* seq_out) {
    KT_TransLogFileGrpFopCp* rec = find(probe.kind, probe.path_src);
    KT_Stat st(KT_STAT_INIT);
    if (rec) {
        rec->status = probe.status;
        rec->cmp = probe.cmp;
        rec->size_src = probe.size_src;
        rec->tm_text = probe.tm_text;
        rec->tag = probe.tag;
        rec->tm_status.now();
        unsigned char b[KT_TransLogFileGrpFopCp::kStatusProgLen];
        rec->status_prog_bytes(b);
        st = patch_field(rec->pos + KT_TransLogFileGrpFopCp::kStatusAt, b, sizeof b);
        if (st && !probe.sub.empty()) {
            rec->sub.set_full(probe.sub.full());
            // The name is overwritten where it stands, which rests on write_bin giving the field
            // the same length for any name; a longer one would run into the fields behind it.
            KT_Stream name(64);
            st = rec->sub.write_bin(name) && patch_field(rec->pos + KT_TransLogFileGrpFopCp::kSubAt,
                                                         name.data(), name.length());
        }
    } else {
        auto fresh = std::make_unique<KT_TransLogFileGrpFopCp>(probe);
        // The probe may be a copy of another record, so what belongs to a run starts afresh: ids,
        // pause, error count and progress. The paths are cut to their stored form and the flags
        // rebuilt to match.
        fresh->ids_src.clear();
        fresh->ids_dst.clear();
        fresh->paused = false;
        fresh->nerr = 0;
        fresh->prog = KT_TransLogFileGrpFopCp::kProgUnknown;
        fresh->path_flags = 0;
        if (stored_of(set_src_.path(), probe.path_src, fresh->path_src))
            fresh->path_flags |= KT_TransLogFileGrpFopCp::kSrcRel;
        if (stored_of(set_dst_.path(), probe.path_dst, fresh->path_dst))
            fresh->path_flags |= KT_TransLogFileGrpFopCp::kDstRel;
        fresh->tm_status.now();
        // The append comes before the map and the sums change, so a failed write leaves both as
        // they were and the new record is dropped.
        st = append_record(*fresh);
        if (st) {
            Key key{fresh->kind, (fresh->path_flags & KT_TransLogFileGrpFopCp::kSrcRel) != 0,
                    fresh->path_src};
            // Taken before the record moves into the map. Moving the owning pointer does not move
            // the record, so this pointer stays good for the lines after the branch.
            rec = fresh.get();
            count_done(*rec, 1);
            std::unique_ptr<KT_TransLogFileGrpFopCp>& slot = cps_[std::move(key)];
            if (slot) count_done(*slot, -1);
            slot = std::move(fresh);
        }
    }
    if (!st) return false;
    rec->msg = probe.msg;
    if (seq_out) *seq_out = rec->seq;
    if (rec->kind == rec_phase_locked()) post_cp_line(post, *rec);
    return true;
}

// Notes the size and time of the local file as the work left it; changed() later compares the file
// with these two values. False when the entry has no record in the phase on view.
bool KT_TransLogTransCp::set_props_dst(const KT_PathDefDir& src, std::int64_t size,
                                       const KT_Time& time) {
    std::lock_guard guard(lock());
    KT_TransLogFileGrpFopCp* rec = find(rec_phase_locked(), src);
    if (!rec) return false;
    rec->size_dst = size;
    rec->tm_dst = time;
    unsigned char b[16];
    rec->dst_bytes(b);
    return patch_field(rec->pos + KT_TransLogFileGrpFopCp::kDstAt, b, sizeof b);
}

bool KT_TransLogTransCp::update_prog(const KT_PathDefDir& src, std::int32_t percent,
                                     std::int64_t transferred, std::int64_t total) {
    LivePost post(*this);
    std::lock_guard guard(lock());
    KT_TransLogFileGrpFopCp* rec = find(rec_phase_locked(), src);
    if (!rec) return false;
    // The record's old share leaves the sums before its figures change, and the new share is added
    // after. With a sum of 1000 and a record going from 300 to 500, the sum goes to 700 and then
    // to 1200.
    count_done(*rec, -1);
    rec->prog = percent;
    const bool changed = rec->transferred != transferred || rec->total != total;
    rec->transferred = transferred;
    rec->total = total;
    count_done(*rec, 1);
    // A download's whole count goes to the file with the record's next status, which follows
    // it and carries the progress with it: a file of one piece writes its record once after
    // its append. Until then the file holds the last count before it, which only the totals
    // shown of a journal read back use (the data say what is done).
    const bool whole_down = percent >= 0 && percent <= 100 && total >= 0 && transferred == total &&
                            rec->status == KT_CP_RUNNING;
    // A change of the percentage alone causes no write, as only the counts are compared. A running
    // download at 100 percent with 4096 of 4096 bytes also waits for the next status, whereas an
    // upload, numbered from 101, is written at once.
    if (changed && !whole_down) {
        unsigned char b[16];
        rec->prog_bytes(b);
        if (!patch_field(rec->pos + KT_TransLogFileGrpFopCp::kProgAt, b, sizeof b)) return false;
    }
    post_cp_line(post, *rec);
    return true;
}

void KT_TransLogTransCp::sub_progress(const KT_PathDefDir& src, std::int32_t percent,
                                      std::int64_t count, std::int64_t size) {
    (void)update_prog(src, percent, count, size);
}

std::uint8_t KT_TransLogTransCp::status(const KT_PathDefDir& src, KT_String* sub,
                                        std::int64_t* size, KT_String* tm_text, KT_String* tag,
                                        std::uint32_t* skip) {
    std::lock_guard guard(lock());
    KT_TransLogFileGrpFopCp* rec = find(rec_phase_locked(), src);
    if (!rec) return KT_CP_NONE;
    if (sub) *sub = rec->sub.full();
    if (size) *size = rec->size_src;
    if (tm_text) *tm_text = rec->tm_text;
    if (tag) *tag = rec->tag;
    if (skip) *skip = rec->skip;
    return rec->status;
}

std::uint32_t KT_TransLogTransCp::skipped(const KT_PathDefDir& src) {
    std::lock_guard guard(lock());
    const KT_TransLogFileGrpFopCp* rec = find(rec_phase_locked(), src);
    return rec ? rec->skip : KT_LOG_SKIP_NONE;
}

// Looks at the transfer record in any phase, since that one tells whether the entry was fetched
// completely. An entry without a record gives 0 and a null child; one whose record is not done
// gives the incomplete reason.
std::uint32_t KT_TransLogTransCp::skip_del(const KT_PathDefDir& src, KT_FileReq** child) {
    std::lock_guard guard(lock());
    KT_TransLogFileGrpFopCp* rec = find(kTransfer, src);
    if (child) {
        *child = nullptr;
        if (rec) {
            std::lock_guard record(rec->lock);
            *child = rec->child;
        }
    }
    return rec && rec->status != KT_CP_DONE ? std::uint32_t{KT_REQ_SKIP_INCOMPLETE} : 0u;
}

// Counts an error until the limit is reached, and a limit of 0 sets none. With a limit of 3, three
// calls raise the count to 3, and the fourth gives KT_LOG_SKIP_ERRORS without counting. A record
// that already has a skip reason is not counted further; its reason is returned.
std::uint32_t KT_TransLogTransCp::inc_err(const KT_PathDefDir& src, std::uint32_t limit) {
    LivePost post(*this);
    std::lock_guard guard(lock());
    KT_TransLogFileGrpFopCp* rec = find(rec_phase_locked(), src);
    if (!rec) return KT_LOG_SKIP_NONE;
    if (limit != 0 && rec->nerr >= limit) return KT_LOG_SKIP_ERRORS;
    if (rec->skip == KT_LOG_SKIP_NONE) {
        ++rec->nerr;
        post_cp_line(post, *rec);
    }
    return rec->skip;
}

// The map is ordered by path, so the number is searched for one by one. All kinds of records draw
// their numbers from one counter; one not found here may belong to a record of the base class,
// which is asked after this block has released the lock.
bool KT_TransLogTransCp::log_cmd(std::uint32_t seq, LogCmd cmd) {
    {
        LivePost post(*this);
        std::lock_guard guard(lock());
        KT_TransLogFileGrpFopCp* rec = nullptr;
        for (const auto& [key, r] : cps_)
            if (r->seq == seq) rec = r.get();
        if (rec) {
            if (!run_log_cmd(cmd, rec->lock, rec->paused, rec->skip,
                             rec->pos + KT_TransLogFileGrpFopCp::kSkipAt))
                return false;
            post_cp_line(post, *rec);
            return true;
        }
    }
    return KT_TransLogTrans::log_cmd(seq, cmd);
}

// The child and both id lists are read under the record's own lock, so they fit together. A record
// without a child gives the id 0; an unknown number gives false and leaves the outputs alone.
bool KT_TransLogTransCp::log_ctrl_ids(std::uint32_t seq, std::uint32_t& child,
                                      std::vector<std::uint32_t>& src,
                                      std::vector<std::uint32_t>& dst) {
    std::lock_guard guard(lock());
    for (const auto& [key, rec] : cps_) {
        if (rec->seq != seq) continue;
        std::lock_guard record(rec->lock);
        child = rec->child ? rec->child->id() : 0;
        src = rec->ids_src;
        dst = rec->ids_dst;
        return true;
    }
    return false;
}

// Forced deletion is set first, so the processing call that follows already finds it. Null is
// accepted, which lets callers pass on whatever an exchange returned. The pointer must not be used
// by the caller afterwards.
void KT_TransLogTransCp::release(KT_FileReq* child) {
    if (!child) return;
    child->set_del_forced(true, false, false);
    child->req_proc();
}

// Call under lock(). Each child pointer is taken out of its record before the child is released,
// so no record still points at it. The records themselves and their statuses stay.
void KT_TransLogTransCp::release_all() {
    for (auto& [key, rec] : cps_) {
        std::lock_guard record(rec->lock);
        release(std::exchange(rec->child, nullptr));
        rec->ids_src.clear();
        rec->ids_dst.clear();
        rec->paused = false;
    }
}

// Shortens neither the file nor the record list: it lets go of children, ids and pauses, and the
// statuses remain for a later run.
void KT_TransLogTransCp::truncate_cp() {
    std::lock_guard guard(lock());
    release_all();
}

// Hands a child request to the entry's record and releases the one bound before; binding the same
// child again changes nothing, and null just lets the old one go. On false there is no record and
// the child has not been taken over.
bool KT_TransLogTransCp::set_req_cp(const KT_PathDefDir& src, KT_FileReq* child) {
    std::lock_guard guard(lock());
    KT_TransLogFileGrpFopCp* rec = find(rec_phase_locked(), src);
    if (!rec) return false;
    std::lock_guard record(rec->lock);
    if (rec->child != child) release(std::exchange(rec->child, child));
    return true;
}

// Finds the record by the name of its sub-journal rather than by path, in either phase. The first
// match takes the child, under the same rule as set_req_cp.
bool KT_TransLogTransCp::bind_child(const KT_String& full_name, KT_FileReq* child) {
    std::lock_guard guard(lock());
    for (auto& [key, rec] : cps_) {
        if (rec->sub.empty() || !full_name.eq_rev(rec->sub.full())) continue;
        std::lock_guard record(rec->lock);
        if (rec->child != child) release(std::exchange(rec->child, child));
        return true;
    }
    return false;
}

// Forgets the pointer without calling release(), unlike set_req_cp, so the child is not asked to
// delete itself. It has to run before a bound child disappears by another way, or the record would
// point at nothing.
void KT_TransLogTransCp::unbind_child(const KT_FileReq* child) {
    std::lock_guard guard(lock());
    for (auto& [key, rec] : cps_) {
        std::lock_guard record(rec->lock);
        if (rec->child == child) rec->child = nullptr;
    }
}

KT_FileReq* KT_TransLogTransCp::req_cp(const KT_PathDefDir& src, KT_String* sub) {
    std::lock_guard guard(lock());
    KT_TransLogFileGrpFopCp* rec = find(rec_phase_locked(), src);
    if (!rec) return nullptr;
    if (sub) *sub = rec->sub.full();
    std::lock_guard record(rec->lock);
    return rec->child;
}

// Splits a record's progress into bytes down and bytes up. Progress 0 to 100 is a download, and
// above 100 an upload, which implies a complete download. Progress 40 with 400 of 1000 bytes gives
// 400 down and 0 up; progress 151 with 500 of 1000 gives 1000 down and 500 up. The two special
// values are told apart first, as they follow neither rule.
std::int64_t KT_TransLogTransCp::done_of(const KT_TransLogFileGrpFopCp& rec, bool count_down) {
    if (rec.prog == KT_TransLogFileGrpFopCp::kProgDone) return rec.total;
    if (rec.prog > 100 && rec.prog != KT_TransLogFileGrpFopCp::kProgUnknown)
        return count_down ? rec.total : rec.transferred;
    if (rec.prog >= 0 && rec.prog <= 100) return count_down ? rec.transferred : 0;
    return rec.transferred;
}

// Adds or takes back one record's share of both sums, stopping at the limits of the type instead
// of overflowing. An unknown size, -1, is left out both times, so it cannot upset the sums.
void KT_TransLogTransCp::count_done(const KT_TransLogFileGrpFopCp& rec, int sign) {
    const std::int64_t down = done_of(rec, true);
    const std::int64_t up = done_of(rec, false);
    const auto apply = [sign](std::int64_t& sum, std::int64_t n) {
        if (n == -1) return;
        sum = sign > 0 ? kt_add_sat(sum, n) : kt_sub_sat(sum, n);
    };
    apply(done_down_, down);
    apply(done_up_, up);
}

std::int64_t KT_TransLogTransCp::done_sz(bool count_down) {
    std::lock_guard guard(lock());
    return count_down ? done_down_ : done_up_;
}

// The bytes done come from the running sums, while the total is made from records that have a
// child bound. One child of unknown size makes the total -1 for good, and so do fewer children
// than expected: with 3 expected and two of 100 and 200 bytes found, the total is -1 and not 300.
void KT_TransLogTransCp::sum_sz(std::int64_t& done, std::int64_t& total, bool count_down,
                                unsigned expected) {
    std::lock_guard guard(lock());
    done = count_down ? done_down_ : done_up_;
    total = 0;
    for (const auto& [key, rec] : cps_) {
        std::lock_guard record(rec->lock);
        if (!rec->child) continue;
        if (total != -1) total = rec->total == -1 ? -1 : kt_add_sat(total, rec->total);
        if (expected > 0) --expected;
    }
    if (expected != 0) total = -1;
}

bool KT_TransLogTransCp::processed(const KT_TransLogFileGrpFopCp& rec, ProcCheck check) const {
    if (check == kProcNone) return false;
    bool done = false;
    const std::uint32_t op = fileop_locked();
    if (rec.path_src.is_dir()) {
        // A folder in a find counts by whether something was found in it, otherwise by its status.
        // A file also counts when it still reads running although the request has ended ready. In
        // a comparison a file must match as well, so a finished one without a counterpart
        // satisfies kProcNotDone.
        done = op == kOpFind ? rec.found != 0 : rec.status == KT_CP_DONE;
    } else {
        done = rec.status == KT_CP_DONE ||
               (rec.status == KT_CP_RUNNING && status_locked() == KT_REQ_STAT_READY);
        if (op == kOpCompare) done = done && rec.cmp == KT_CP_CMP_MATCH;
    }
    return done == (check == kProcDone);
}

bool KT_TransLogTransCp::add_cp_line(KT_FileReqLog& log, KT_TransLogFileGrpFopCp& rec,
                                     ProcCheck check, bool whole) {
    log.set_flags(KT_FILE_REQ_LOG_LINES);
    View v = view_of(rec, copy_locked(cpj_has_content_cond(params_.filter())));
    if (check != kProcNone && processed(rec, check)) v.flags |= 0x10;
    KT_TransLogFileGrpFopCp::Shown& shown = rec.shown;
    // The last line sent is remembered in the record, and an equal one is left out unless the
    // whole log is asked for. The percentage needs no test of its own, as view_of puts it into the
    // text. A line that is sent is remembered in both cases, so later changes are measured against
    // it.
    const bool differs = !shown.valid || shown.kind != v.kind || shown.flags != v.flags ||
                         shown.text != v.text || shown.tm != rec.tm_status;
    if (differs) shown = {true, v.kind, v.flags, v.text, rec.tm_status};
    if (!differs && !whole) return true;
    const KT_String name = rec.path_src.empty() ? KT_String() : rec.path_src.def().last();
    return log.insert(std::make_unique<KT_FileReqLogElem>(
        KT_FILE_REQ_LOG_COPY, v.flags, id(), rec.seq, rec.tm_status, name, v.kind, v.text,
        rec.path_src.is_dir(), v.percent, rec.msg));
}

// Without a log on display there is no message to fill, and the line is not even made. A line that
// could not be added does not fail the change it reports.
void KT_TransLogTransCp::post_cp_line(LivePost& post, KT_TransLogFileGrpFopCp& rec) {
    if (KT_FileReqLog* log = post.log())
        (void)add_cp_line(*log, rec, log_proc(static_cast<KT_REQ_STAT>(status_locked())), false);
}

bool KT_TransLogTransCp::get_log_impl(KT_FileReqLog& log, ProcCheck check) {
    if (!KT_TransLogTrans::get_log_impl(log, check)) return false;
    std::lock_guard guard(lock());
    for (auto& [key, rec] : cps_) {
        // An entry fetched and written back has a record of each kind. Showing those of one phase
        // keeps it from appearing twice.
        if (key.kind != rec_phase_locked()) continue;
        if (!add_cp_line(log, *rec, check, true)) return false;
    }
    log.set_flags(KT_FILE_REQ_LOG_LINES);
    return true;
}

// Runs with lock() already held. The texts are made again for the request's new status and
// compared with the last ones shown, so entries whose line did not change are not sent again.
bool KT_TransLogTransCp::add_status_lines(KT_FileReqLog& log) {
    if (!KT_TransLogTrans::add_status_lines(log)) return false;
    const ProcCheck check = log_proc(static_cast<KT_REQ_STAT>(status_locked()));
    for (auto& [key, rec] : cps_) {
        if (key.kind != rec_phase_locked()) continue;
        if (!add_cp_line(log, *rec, check, false)) return false;
    }
    return true;
}

bool KT_TransLogTransCp::some_processed(ProcCheck check) {
    if (KT_TransLogTrans::some_processed(check)) return true;
    std::lock_guard guard(lock());
    for (const auto& [key, rec] : cps_)
        if (processed(*rec, check)) return true;
    return false;
}

unsigned KT_TransLogTransCp::skip_count() {
    unsigned n = KT_TransLogTrans::skip_count();
    std::lock_guard guard(lock());
    for (const auto& [key, rec] : cps_)
        if (rec->status == KT_CP_SKIP_ERRORS) ++n;
    return n;
}

// Removes nothing: it fills the list with the last name of each record's source path, for both
// phases. A record without a path adds an empty string, so the list has one name per record.
void KT_TransLogTransCp::rm_tmp_files(std::vector<KT_String>& names) {
    std::lock_guard guard(lock());
    names.clear();
    for (const auto& [key, rec] : cps_) {
        const unsigned n = rec->path_src.entries();
        names.push_back(n ? rec->path_src.at(n - 1) : KT_String());
    }
}

bool KT_TransLogTransCp::fop_changed(const KT_PathDefDir& src, const KT_String& local_file) {
    std::lock_guard guard(lock());
    // Asks the transfer record, because the local copy was made in that phase. An entry without
    // one counts as unchanged.
    const KT_TransLogFileGrpFopCp* rec = find(kTransfer, src);
    return rec && changed(*rec, local_file);
}

// A folder counts as changed, and so does a file whose properties cannot be read. Otherwise size
// and time must both equal the noted ones. A noted size of -1, which exec_fileop stores after
// rewriting a file, fits no real file and so reads as changed.
bool KT_TransLogTransCp::changed(const KT_TransLogFileGrpFopCp& rec, const KT_String& local_file) {
    if (rec.path_src.is_dir()) return true;
    std::int64_t size = 0;
    KT_Time time;
    if (!KT_File::props(local_file, size, time)) return true;
    return size != rec.size_dst || time.impl() != rec.tm_dst.impl();
}

bool KT_TransLogTransCp::some_changed(const KT_PathMan& rules) {
    std::lock_guard guard(lock());
    for (const auto& [key, rec] : cps_) {
        // Without a destination there is no file to look at, and without a noted time nothing to
        // compare it with. A path that cannot be built is passed over in the same way below.
        if (rec->path_dst.empty() || !rec->tm_dst.valid()) continue;
        const KT_PathDefDir dst = whole_of(set_dst_.path(), rec->path_dst,
                                           rec->path_flags & KT_TransLogFileGrpFopCp::kDstRel);
        KT_String local;
        if (rules.build_path(local, dst.def(), false, 0) && changed(*rec, local)) return true;
    }
    return false;
}

void KT_TransLogTransCp::done_text(const KT_TransLogFileGrpFopCp& rec, const char16_t* word,
                                   bool running, View& v) const {
    const bool dir = rec.path_src.is_dir();
    // The caller's word stands unless the operation has a better one: for a plain copy, for
    // example, or for a folder in which a find met nothing. A file compared and found different
    // reads "Files do not match" with kind 7 once finished, but "Compared" with its kind unchanged
    // while still marked running.
    v.text = word;
    switch (fileop_locked()) {
        case kOpFind:
            if (!dir || rec.found) v.text = u"Found";
            break;
        case kOpCompare:
            switch (rec.cmp) {
                case KT_CP_CMP_NO_SRC:
                    v.text = dir ? u"The source directory does not exist."
                                 : u"The source file does not exist.";
                    v.kind = 7;
                    break;
                case KT_CP_CMP_NO_DST:
                    v.text = dir ? u"The destination directory does not exist."
                                 : u"The destination file does not exist.";
                    v.kind = 7;
                    break;
                case KT_CP_CMP_MATCH:
                    v.text = u"Files match";
                    break;
                default:
                    // While running a finished comparison of a file reads "Compared".
                    if (running) {
                        v.text = dir ? KT_String(word) : KT_String(u"Compared");
                    } else {
                        v.text = dir ? u"Processed" : u"Files do not match";
                        if (!dir) v.kind = 7;
                    }
                    break;
            }
            break;
        case KT_FILEOP_REPLACE:
        case KT_FILEOP_NL_TO_WIN:
        case KT_FILEOP_NL_TO_UNIX:
        case KT_FILEOP_LOWER_CASE:
        case KT_FILEOP_UPPER_CASE:
            v.text = u"Processed";
            break;
        default:
            break;
    }
}

// The cases are tried by rank. For a running record the end of the whole request counts first,
// then a skip reason, then a pause, then the progress. So a record still marked running in a
// cancelled request reads "Cancelled", even if it was paused at 40 percent.
KT_TransLogTransCp::View KT_TransLogTransCp::view_of(const KT_TransLogFileGrpFopCp& rec,
                                                     bool copy_data) const {
    View v;
    v.kind = rec.status;
    const char16_t* word = copy_data ? u"Transferred" : u"Processed";
    const std::uint32_t req = status_locked();
    bool errors = true;
    switch (rec.status) {
        case KT_CP_RUNNING:
            if (req == KT_REQ_STAT_READY) {
                v.text = u"Ready";
                v.kind = 2;
            } else if (req == KT_REQ_STAT_ERROR || req == KT_REQ_STAT_CANCELLED) {
                v.text = req == KT_REQ_STAT_ERROR ? u"Error" : u"Cancelled";
                v.kind = 3;
                errors = false;
            } else if (rec.skip != KT_LOG_SKIP_NONE) {
                v.text = KT_FileReq::skip_str(static_cast<KT_REQ_SKIP>(rec.skip));
            } else if (rec.paused && rec.prog != KT_TransLogFileGrpFopCp::kProgDone) {
                v.text = u"Paused";
                v.kind = 7;
                v.flags = 13;
            } else if (rec.prog == KT_TransLogFileGrpFopCp::kProgDone) {
                done_text(rec, word, true, v);
            } else if (rec.prog == KT_TransLogFileGrpFopCp::kProgUnknown) {
                v.text = rec.transferred > 0
                             ? KT_String::format_impl(
                                   u"%s (%s)", KT_String(u"Running"),
                                   KT_TransSpeedMan::conv_b(static_cast<double>(rec.transferred),
                                                            false, false))
                             : KT_String(u"Running");
                v.flags = 11;
            } else {
                // Undoes the numbering of uploads: progress 40 is 40 percent of the download, 151
                // is 50 percent of the upload. A comparison shows one verb for both halves.
                v.percent = rec.prog < 101 ? rec.prog : rec.prog - 101;
                const char16_t* verb = u"Running";
                if (copy_data)
                    verb = fileop_locked() == kOpCompare ? u"Comparing"
                           : rec.prog > 100              ? u"Uploading"
                                                         : u"Downloading";
                v.text = KT_String::format_impl(
                    u"%s (%s, %d%%)", KT_String(verb),
                    KT_TransSpeedMan::conv_b(
                        static_cast<double>(std::max<std::int64_t>(0, rec.transferred)), false,
                        false),
                    static_cast<int>(v.percent));
                v.flags = 11;
            }
            break;
        case KT_CP_DONE:
            done_text(rec, word, false, v);
            errors = false;
            break;
        case KT_CP_SKIP_ERRORS:
        case KT_CP_SKIP_USER:
        case KT_CP_SKIP_FILTER:
        case KT_CP_SKIP_TEMP: {
            static const char16_t* const kWhy[] = {u"too many errors", u"user request",
                                                   u"file filter", u"Tarvex temporary files"};
            // The reason is picked by the distance from the first skip status, so the four
            // statuses must keep consecutive numbers in the order of this table.
            v.text = KT_String::format_impl(u"%s (%s)", KT_String(u"Skipped"),
                                            KT_String(kWhy[rec.status - KT_CP_SKIP_ERRORS]));
            errors = false;
            break;
        }
        default:
            break;
    }
    // Finished and skipped entries and those of a failed or cancelled request show no error count.
    // Elsewhere it follows the text, as in "Paused, Errors: 2", or stands alone without the comma
    // when there is no text.
    if (errors && rec.nerr != 0) {
        if (!v.text.empty()) v.text += u", ";
        v.text += KT_String::format_impl(u"Errors: %u", rec.nerr);
    }
    return v;
}

bool KT_TransLogTransCp::view(const KT_PathDefDir& src, bool copy_data, View& out) {
    std::lock_guard guard(lock());
    const KT_TransLogFileGrpFopCp* rec = find(rec_phase_locked(), src);
    if (!rec) return false;
    out = view_of(*rec, copy_data);
    return true;
}

bool KT_TransLogTransCp::record(const KT_PathDefDir& src, KT_TransLogFileGrpFopCp& out) {
    std::lock_guard guard(lock());
    const KT_TransLogFileGrpFopCp* rec = find(rec_phase_locked(), src);
    if (!rec) return false;
    // The copy gets whole paths in place of the stored ones. Its path flags are copied as they are
    // and still describe the stored form, so the paths must not be passed through whole_of again.
    out = *rec;
    out.path_src = whole_of(set_src_.path(), rec->path_src,
                            rec->path_flags & KT_TransLogFileGrpFopCp::kSrcRel);
    out.path_dst = whole_of(set_dst_.path(), rec->path_dst,
                            rec->path_flags & KT_TransLogFileGrpFopCp::kDstRel);
    return true;
}

unsigned KT_TransLogTransCp::cp_count() {
    std::lock_guard guard(lock());
    return static_cast<unsigned>(cps_.size());
}

// ---- file operations ------------------------------------------------------------------------

bool KT_TransLogTransCp::exec_fileop(const KT_PathDefDir& src, const KT_PathDefDir& dst,
                                     const KT_PathMan& rules, KT_Stoppable* stop,
                                     KT_ReplaceMan* confirm, bool& announce) {
    // Runs the request's file operation on the fetched local file. A plain copy has none, and
    // outside the transfer phase it is not repeated; both give true at once. The flag ends up true
    // for operations without a case below, provided the local path could be built.
    announce = false;
    std::uint32_t op = 0;
    KT_FileReqTransParamsCp params;
    {
        std::lock_guard guard(lock());
        op = fileop_locked();
        if (op == kOpCopy || phase_ != kTransfer) return true;
        // The parameters are copied so that the work on the file, which can take long and may ask
        // the user, runs without the journal lock.
        params = params_;
    }
    KT_String local;
    KT_Stat st(rules.build_path(local, dst.def(), false, 0), KT_STAT_AT);
    if (!st) return false;
    bool rewritten = false;
    switch (op) {
        case KT_FILEOP_REPLACE:
            st = KT_File::replace(local, KT_StringStd(params.repl_srch().data()),
                                  KT_StringStd(params.repl_new().data()), params.repl_csens(), stop,
                                  &rewritten, confirm);
            break;
        case KT_FILEOP_NL_TO_WIN:
        case KT_FILEOP_NL_TO_UNIX:
            st = KT_File::replace_nl(local, op == KT_FILEOP_NL_TO_UNIX, stop, &rewritten, confirm);
            break;
        case KT_FILEOP_LOWER_CASE:
        case KT_FILEOP_UPPER_CASE:
            st =
                KT_File::replace_case(local, op == KT_FILEOP_UPPER_CASE, stop, &rewritten, confirm);
            break;
        case kOpFind:
        case kOpCompare:
            break;
        default:
            announce = true;
            break;
    }
    if (!st) return false;
    std::int64_t size = -1;
    KT_Time time;
    // A rewritten file is noted with size -1 and an unset time, so that changed() reports it as
    // different from then on. An untouched file is noted with its real size and time and counts as
    // changed once somebody edits it. Properties that cannot be read are noted like a rewrite.
    if (!rewritten && !KT_File::props(local, size, time)) {
        size = -1;
        time = KT_Time();
    }
    return set_props_dst(src, size, time);
}

// ---- subordinate journals --------------------------------------------------------------------

bool KT_TransLogTransCp::link_sublog(KT_TransLogCp& sub, std::uint32_t seq) {
    // The sub-journal is linked to this one by its name in relative form and by the sequence
    // number of the record it belongs to.
    KT_TransLogName name(file_name());
    name.make_rel();
    return sub.set_link(seq, name.stored());
}

// Call under lock(), without the record's own lock, which is taken here. With reset the entry
// first goes back to no status, in the file too. The sub-journal is then deleted unless a child is
// bound to the record, which leaves the name in place; that case and a record without a name
// return the result so far.
bool KT_TransLogTransCp::del_sublog_locked(KT_TransLogFileGrpFopCp& rec, bool reset) {
    KT_Stat st(KT_STAT_INIT);
    if (reset) {
        rec.status = KT_CP_NONE;
        rec.cmp = KT_CP_CMP_DIFFER;
        rec.size_src = 0;
        rec.tm_text = KT_String();
        rec.tag = KT_String();
        unsigned char b[KT_TransLogFileGrpFopCp::kStatusProgLen];
        rec.status_prog_bytes(b);
        st = patch_field(rec.pos + KT_TransLogFileGrpFopCp::kStatusAt, b, sizeof b);
    }
    {
        std::lock_guard record(rec.lock);
        if (!st || rec.child || rec.sub.empty()) return st;
    }
    // The name is copied and then erased from the record and the file before the sub-journal
    // itself goes. If the work stops in between, a file that no record names is left over, rather
    // than a record that names a missing file.
    const KT_String full = rec.sub.full();
    rec.sub.clear();
    KT_Stream name(64);
    st = rec.sub.write_bin(name) &&
         patch_field(rec.pos + KT_TransLogFileGrpFopCp::kSubAt, name.data(), name.length());
    // A name outside the journal folder (a damaged journal) is forgotten, never deleted. The
    // data area the sub-journal names goes with it (KT_TmpFileMan::del_sub).
    if (st && KT_TmpFileMan::singleton().inside(full))
        st = KT_Stat(KT_TmpFileMan::singleton().del_sub(full), KT_STAT_AT);
    return st;
}

bool KT_TransLogTransCp::del_sublog(const KT_PathDefDir& src, bool reset) {
    std::lock_guard guard(lock());
    KT_TransLogFileGrpFopCp* rec = find(rec_phase_locked(), src);
    // An entry without a record has no sub-journal to delete, which counts as success.
    return !rec || del_sublog_locked(*rec, reset);
}

bool KT_TransLogTransCp::del_sublog(KT_TransLogCp& sub) {
    // The data must be closed before its file is deleted. The sub-journal's own source path then
    // leads to the record that names it.
    sub.close_data();
    return del_sublog(sub.dir_src(), false);
}

bool KT_TransLogTransCp::del_sublogs(unsigned* outside) {
    if (!KT_TransLogTrans::del_sublogs(outside)) return false;
    std::lock_guard guard(lock());
    const KT_TmpFileMan& man = KT_TmpFileMan::singleton();
    for (auto& [key, rec] : cps_) {
        // Counted before the next call, which erases the name from the record. The counter is
        // optional.
        if (outside && !rec->sub.empty() && !man.inside(rec->sub.full())) ++*outside;
        if (!del_sublog_locked(*rec, false)) return false;
    }
    return true;
}

// Forgets the name of a finished entry's sub-journal in memory; neither the file on disk nor the
// record in the journal is touched. A record with a child bound keeps the name.
void KT_TransLogTransCp::forget_gone_area(const KT_PathDefDir& src) {
    std::lock_guard guard(lock());
    KT_TransLogFileGrpFopCp* rec = find(rec_phase_locked(), src);
    if (!rec || rec->status != KT_CP_DONE) return;
    std::lock_guard record(rec->lock);
    if (!rec->child) rec->sub.clear();
}

// Puts entries marked running back to no status when their sub-journal has no data yet, so they
// start over as new ones. One failure does not stop the others; it makes the final answer false.
bool KT_TransLogTransCp::drop_unbegun_sublogs() {
    std::lock_guard guard(lock());
    const KT_TmpFileMan& man = KT_TmpFileMan::singleton();
    KT_Stat st(KT_STAT_INIT);
    for (auto& [key, rec] : cps_) {
        if (rec->status != KT_CP_RUNNING || rec->path_src.is_dir() || rec->sub.empty()) continue;
        {
            // The record lock is held for this look alone. del_sublog_locked takes the same mutex
            // again, and holding it across that call would block for good.
            std::lock_guard record(rec->lock);
            if (rec->child) continue;
        }
        const KT_String full = rec->sub.full();
        if (!man.inside(full) || !KT_TransLogCp::data_area_empty(full)) continue;
        if (!del_sublog_locked(*rec, true)) st = KT_Stat(false, KT_STAT_AT);
    }
    return st;
}

// Gives files skipped after errors another try in the phase on view. True also means that there
// was nothing to reopen; false means that a write failed, with the files before it already
// reopened.
bool KT_TransLogTransCp::reopen_skipped_errors() {
    std::lock_guard guard(lock());
    const std::uint8_t phase = rec_phase_locked();
    bool reopened = false;
    for (auto& [key, rec] : cps_) {
        if (rec->kind != phase || rec->status != KT_CP_SKIP_ERRORS || rec->path_src.is_dir())
            continue;
        // A file that still has a sub-journal goes on as running, from the data kept there; one
        // without starts from nothing. Clearing the error count matters as much: at the old count,
        // inc_err would give the next error the answer that the limit is reached.
        rec->status = rec->sub.empty() ? KT_CP_NONE : KT_CP_RUNNING;
        rec->nerr = 0;
        reopened = true;
        unsigned char b[KT_TransLogFileGrpFopCp::kStatusProgLen];
        rec->status_prog_bytes(b);
        if (!patch_field(rec->pos + KT_TransLogFileGrpFopCp::kStatusAt, b, sizeof b)) return false;
    }
    if (!reopened) return true;
    retry_warned_locked();
    // A request that ended ready has its phases behind it: the files reopened are those of its
    // last working phase, which runs again.
    if (phase_ != kDone || pos_phase_ <= 0) return true;
    // The phase was worked out before the loop, while the request still counted as done. With
    // write-back records present it is write-back, otherwise transfer. The file takes it before
    // memory does.
    if (!patch_field(pos_phase_, &phase, 1)) return false;
    phase_ = phase;
    return true;
}

bool KT_TransLogTransCp::keeps_skipped_data() {
    std::lock_guard guard(lock());
    // The same choice of records as in reopen_skipped_errors, narrowed to those with a
    // sub-journal, which are the ones it reopens as running.
    const std::uint8_t phase = rec_phase_locked();
    for (const auto& [key, rec] : cps_)
        if (rec->kind == phase && rec->status == KT_CP_SKIP_ERRORS && !rec->path_src.is_dir() &&
            !rec->sub.empty())
            return true;
    return false;
}

// Takes a path on the destination side and finds the entry through the part both sides share: with
// folders a/b and d/e, the file d/e/x/y leads to the source a/b/x/y. A path not below the
// destination folder gives false. The block releases the lock before del_sublog takes it again.
bool KT_TransLogTransCp::file_del(const KT_PathDefDir& dst) {
    KT_PathDefDir src;
    {
        std::lock_guard guard(lock());
        KT_PathDefDir below;
        if (!stored_of(set_dst_.path(), dst, below)) return false;
        src = whole_of(set_src_.path(), below, true);
    }
    return del_sublog(src, true);
}

bool KT_TransLogTransCp::restart(bool keep_hist) {
    // The sub-journals go first, while the records still name them. After the clearing below
    // nothing would lead to their files.
    if (!del_sublogs()) return false;
    {
        std::lock_guard guard(lock());
        release_all();
        cps_.clear();
        done_down_ = done_up_ = 0;
        phase_ = kTransfer;
        tm_last_cp_ = KT_Time();
        // Zero marks the positions as not yet known, so next_phase and set_tm_last_cp refuse to
        // write until write_kind has noted the new ones. The operation, the ids and both file sets
        // stay.
        pos_phase_ = pos_tm_last_cp_ = 0;
    }
    return KT_TransLogTrans::restart(keep_hist);
}

bool KT_TransLogTransCp::del_log() {
    // The sub-journals must go before the journal, whose records are what names them.
    if (!del_sublogs()) return false;
    return KT_TransLogTrans::del_log();
}

// Removes the local copies that an edit, a rewriting operation or a find by content fetched from a
// remote side. With both sides local nothing was fetched and the destination files are the user's
// own, so nothing is touched. A file that cannot be deleted is no failure; a path that cannot be
// built is.
bool KT_TransLogTransCp::del_zombies(const KT_PathMan& rules) {
    std::lock_guard guard(lock());
    const std::uint32_t op = fileop_locked();
    const bool fetched = op == KT_FILEOP_EDIT || (op >= kOpReplace && op <= kOpCaseUpper) ||
                         (op == kOpFind && cpj_has_content_cond(params_.filter()));
    if (!fetched || cpj_local_pair(id_src_, id_dst_)) return true;
    const KT_TmpFileMan& man = KT_TmpFileMan::singleton();
    // Repeats until a pass removes nothing, since a folder goes only once it is empty and the map
    // puts shorter paths first. For a folder a holding a folder b, the first pass removes the
    // files and then a/b but not a, the second removes a, and the third finds nothing and ends the
    // loop.
    for (bool productive = true; productive;) {
        productive = false;
        for (const auto& [key, rec] : cps_) {
            if (rec->path_dst.empty()) continue;
            const KT_PathDefDir dst = whole_of(set_dst_.path(), rec->path_dst,
                                               rec->path_flags & KT_TransLogFileGrpFopCp::kDstRel);
            KT_String local;
            if (!rules.build_path(local, dst.def(), false, 0)) return false;
            // Whatever a damaged journal names, nothing outside the journal folder goes.
            if (!KT_File::exists(local) || !man.inside(local)) continue;
            if (dst.is_dir())
                productive = ::rmdir(KT_File::native(local).c_str()) == 0 || productive;
            else
                productive = man.del_inside(local) || productive;
        }
    }
    return true;
}

bool KT_TransLogTransCp::del_log(const KT_PathMan& rules) {
    // The fetched copies go first, because the records that name them are lost with the journal.
    // If that fails, the journal is kept.
    return del_zombies(rules) && del_log();
}

// The flag is set on each record, whatever its phase, so resuming the request also ends pauses set
// on single entries through log_cmd. Lines go out for the phase on view.
void KT_TransLogTransCp::set_paused(bool paused) {
    KT_TransLogTrans::set_paused(paused);
    LivePost post(*this);
    std::lock_guard guard(lock());
    for (auto& [key, rec] : cps_) {
        {
            std::lock_guard record(rec->lock);
            rec->paused = paused;
        }
        if (key.kind == rec_phase_locked()) post_cp_line(post, *rec);
    }
}

bool KT_TransLogTransCp::tmp_used(const KT_String& full_name, bool take_lock) {
    {
        // The lock is taken on request, so a caller that already holds it passes false and does
        // not wait for itself. The base class gets the same choice, after the guard here has been
        // released.
        std::unique_lock guard(lock(), std::defer_lock);
        if (take_lock) guard.lock();
        for (const auto& [key, rec] : cps_)
            if (!rec->sub.empty() && full_name.eq_rev(rec->sub.full())) return true;
    }
    return KT_TransLogTrans::tmp_used(full_name, take_lock);
}

void KT_TransLogTransCp::sub_names(std::vector<KT_String>& out) {
    KT_TransLogTrans::sub_names(out);
    std::lock_guard guard(lock());
    for (const auto& [key, rec] : cps_)
        if (!rec->sub.empty()) out.push_back(rec->sub.full());
}

// Children are released before the records holding their pointers are destroyed, and the sums go
// to zero with the records they were made from. The phase, the ids and the file stay as they are;
// the file sets are cleared on request, as the destructor does.
void KT_TransLogTransCp::cleanup_cp(bool clear_sets) {
    cleanup();
    std::lock_guard guard(lock());
    release_all();
    cps_.clear();
    done_down_ = done_up_ = 0;
    if (clear_sets) {
        set_src_.clear();
        set_dst_.clear();
    }
}
