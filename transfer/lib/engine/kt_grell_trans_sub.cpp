// The transfer worker's sides of a file's copy: the sub-journal the file's data go through, taken
// up from an earlier run or made anew (with a data area beside the destination, or none for a
// small file), and the requests of the two sides queued on the managers, in fragments where the
// source sends parts.
#include "engine/kt_grell_trans.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_stat.h"
#include "core/kt_trans_log_cp.h"
#include "engine/kt_file_man_common.h"
#include "engine/kt_file_man_of.h"
#include "engine/kt_grell_trans_kind.h"
#include "engine/kt_grell_trans_records.h"
#include "engine/kt_grell_trans_step.h"
#include "model/kt_protocol.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records.h"

namespace {

// Whether a record in progress names a sub-journal of the entry as it is listed now: the same
// length and time text, so the bytes it holds are the start of this file.
bool resumable(const kt_trans_cp::Rec& rec, const KT_FileData& entry) {
    if (rec.status != KT_CP_RUNNING || rec.sub.empty()) return false;
    if (!entry.valid_size() || rec.size != entry.size()) return false;
    return rec.tm_text.compare(entry.tm_text(), true) == 0;
}

// The source side of a small upload without a sub-journal, on the transfer worker itself: the
// source is opened only for what identifies it (a plain file, its length, times and inode), as
// the local worker would, without a hand-over to it. False, with nothing changed, when anything is
// unusual: the local worker then does it and reports what failed.
bool note_small_source(KT_FileReqTransCp& req, KT_TransLogCp& sub) {
    if (req.stopped()) return false;
    // Without O_NONBLOCK opening a FIFO would wait for a writer.
    const int fd =
        ::open(KT_File::native(sub.src_name()).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    KT_TransLogCp::SrcId id;
    unsigned mode = 0;
    const bool plain = KT_TransLogCp::SrcId::of_fd(fd, id, &mode) && S_ISREG(mode);
    ::close(fd);
    if (!plain) return false;
    (void)sub.set_state(KT_TransLogCp::kReceiving);
    // Only noted: no byte has gone anywhere yet, so nothing is reported as done (the upload's
    // own progress counts what reaches the server).
    return sub.set_src_id(id);
}

// The transfer mode of one side of a copy for an entry: the request's own mode, else the
// manager's setting, whose automatic choice goes by the ASCII list of the manager's settings.
KT_TRANS_MODE side_mode(KT_FileReqMan* man, const KT_FileData& entry, KT_TRANS_MODE own,
                        KT_TransAModeOf& cached) {
    if (own == KT_TRANS_BINARY || own == KT_TRANS_ASCII) return own;
    const auto* common = dynamic_cast<const KT_FileManCommon*>(man);
    if (!common) return KT_TRANS_BINARY;
    if (common->tmode() == KT_FILE_MAN_TMODE_AUTO) {
        if (cached.man != man) {
            auto* caps = dynamic_cast<KT_FileManCaps*>(man);
            cached.man = man;
            cached.opts = KT_AModeOpts();
            cached.have = caps && caps->amode_opts(cached.opts);
        }
        if (cached.have) return cached.opts.tmode(entry);
    }
    return common->tmode_file(entry, own);
}

// A plain upload from the local file system sends the source where it is (no copy in the journal
// folder): the sub-journal names it (`src_file`) and records what identifies it.
bool plain_upload(KT_FileReqTransCp& req, const KT_TransFileStep& step, KT_String& src_file) {
    KT_TransLogTransCp& log = req.log();
    return !step.direct && !step.compare && log.fileop() == KT_FILEOP_NONE &&
           log.phase() == KT_TransLogTransCp::kTransfer &&
           kt_trans_cp::is_local(req.man_src()) &&
           !kt_trans_cp::is_local(req.man_dst()) &&
           req.man_src()->opts().man_path().build_path(src_file, step.src_path, false, 0) &&
           !src_file.empty();
}

// A record naming a bare data area (a small file fetched without a sub-journal): gone, it was
// renamed into place by a run that ended before its record was done; still there, what it holds
// is not known to be whole, and it goes before the file is fetched anew. It is never read as a
// sub-journal. False when the record could not stop naming it.
bool take_bare_area(KT_TransLogTransCp& log, KT_TransFileStep& step, const kt_trans_cp::Rec& rec,
                    bool upload) {
    struct stat info {};
    const bool gone = ::lstat(KT_File::native(rec.sub).c_str(), &info) != 0 && errno == ENOENT;
    if (gone && resumable(rec, *step.entry) && step.entry->valid_size() && !upload) {
        step.sub_file = rec.sub;
        step.sub = KT_TransLogCp::bare(rec.sub, *step.entry, step.entry->size());
        step.bare_log = &log;
        step.placed = true;
        return true;
    }
    return log.del_sublog(KT_PathDefDir(step.src_path, false), false);
}

// The sub-journal of an earlier run that stopped during this file's transfer: the download goes
// on behind the bytes it holds, an upload behind what the server holds. Only a file inside the
// journal folder is taken, whatever the record names. The step keeps no sub-journal when it is of
// no use. True when the sub-journal was damaged: sizes that no file of the listed length can have
// (a source size other than the listed one, a part or a stored length past its end). It goes with
// its data, and the file is fetched anew from its start; the other files keep theirs.
bool take_named_sub(KT_TransFileStep& step, const kt_trans_cp::Rec& rec, bool upload,
                    const KT_String& src_file) {
    const KT_TmpFileMan& tmp = KT_TmpFileMan::singleton();
    const bool named =
        !step.direct && tmp.inside(rec.sub) && !tmp.in_part(rec.sub) && KT_File::exists(rec.sub);
    if (!named) return false;
    if (rec.status == KT_CP_RUNNING && !resumable(rec, *step.entry)) {
        // The source changed since that run: its sub-journal is of no use any more, and the
        // record names the new one from now on.
        (void)tmp.del_sub(rec.sub);
        return false;
    }
    if (!resumable(rec, *step.entry)) return false;
    step.sub_file = rec.sub;
    step.sub = KT_TransLogCp::kept(step.sub_file, *step.entry);
    const std::int64_t listed = step.entry->valid_size(false) ? step.entry->size(false) : -1;
    if (!step.sub || !step.sub->valid()) {
        step.drop();
    } else if (!step.sub->sizes_hold(listed)) {
        step.drop();
        return true;
    } else if (step.sub->src_direct() &&
               (!upload || step.sub->src_name().compare(src_file, true) != 0)) {
        // A source read where it is must be this entry's file, nothing else.
        step.drop();
    } else if (!step.sub->data_present()) {
        // A data area of its own that is gone: renamed to the destination when the
        // sub-journal says so, else the file is fetched anew.
        const bool done = step.sub->state() == KT_TransLogCp::kComplete;
        if (done)
            step.placed = true;
        else
            step.drop();
    }
    return false;
}

// A plain copy to the local file system gets a data area of its own on the destination's file
// system, renamed into place at the end: its name, opened as `data_fd`. A small file fetched in
// one piece has that data area alone, named by its copy record (no sub-journal): `bare`. Empty
// for any other copy.
KT_String new_data_area(KT_FileReqTransCp& req, const KT_TransFileStep& step,
                        KT_DataAreaPlace& place, bool text, int& data_fd, bool& bare) {
    KT_TransLogTransCp& log = req.log();
    if (step.direct || step.compare || log.fileop() != KT_FILEOP_NONE ||
        log.phase() != KT_TransLogTransCp::kTransfer ||
        !kt_trans_cp::is_local(req.man_dst()))
        return KT_String();
    const bool small = step.frag_size == 0 && !text && step.entry->valid_size() &&
                       step.entry->size() <= KT_TransLogCp::kBareMax;
    KT_String data = place.make(req.man_dst()->opts().man_path(), req.dst_set().path(),
                                step.dst_path, small, &data_fd);
    bare = small && data_fd >= 0 && KT_TmpFileMan::singleton().is_bare_area(data);
    return data;
}

// A new sub-journal in the journal folder for the step (with its data area `data` apart, when
// one was made); false when no name could be had for it.
bool fresh_sub(KT_TransFileStep& step, bool upload, const KT_String& src_file,
               KT_TRANS_MODE src_mode, KT_TRANS_MODE dst_mode, const KT_String& data, int data_fd) {
    if (data_fd >= 0) ::close(data_fd);
    // The new sub-journal's file stays open and is written at once (kept() takes
    // it).
    int fresh = -1;
    step.sub_file =
        KT_TmpFileMan::singleton().tmp_name(KT_PATH_REQUESTS, step.entry->name(), nullptr, &fresh);
    if (!KT_Stat(!step.sub_file.empty(), KT_STAT_AT)) {
        if (!data.empty()) (void)KT_TmpFileMan::singleton().del_data(data);
        return false;
    }
    step.sub = upload ? KT_TransLogCp::direct(step.sub_file, *step.entry, src_file, src_mode,
                                              dst_mode, fresh)
                      : KT_TransLogCp::kept(step.sub_file, *step.entry, step.frag_size > 0,
                                            src_mode, dst_mode, step.frag_size, data, fresh);
    return true;
}

}  // namespace

KT_GrellTrans::BatchCache& KT_GrellTrans::batch_cache() {
    return batch_ ? *batch_ : *(batch_ = std::make_unique<BatchCache>());
}

bool KT_GrellTrans::start_side(KT_FileReqTransCp& req, FileStep& step, bool src_side,
                               std::unique_ptr<KT_FileReqCopy>* hold) {
    if (src_side) {
        bool ended = false;
        if (!open_sub(req, step, ended)) return false;
        if (ended) return true;
    } else if (step.placed) {
        // The observer still holds the source side's end: nothing to write.
        return true;
    }
    return queue_side(req, step, src_side, hold);
}

bool KT_GrellTrans::open_sub(KT_FileReqTransCp& req, FileStep& step, bool& ended) {
    KT_TransLogTransCp& log = req.log();
    const KT_PathDefDir key(step.src_path, false);
    const kt_trans_cp::Rec rec = kt_trans_cp::rec_of(log, key);
    step.direct = kt_trans_cp::is_direct(req);
    KT_String src_file;
    const bool upload = plain_upload(req, step, src_file);
    const bool bare_rec = !step.direct && KT_TmpFileMan::singleton().is_bare_area(rec.sub);
    if (bare_rec && !take_bare_area(log, step, rec, upload)) return false;
    if (!bare_rec && take_named_sub(step, rec, upload, src_file) &&
        !log.add_msg(KT_String::format_impl(u"The data kept of %s were damaged (sizes that no "
                                            u"file of its length has): it is fetched anew.",
                                            step.entry->name()),
                     KT_LOG_MSG_OTHER, false))
        return false;
    if (!step.sub) {
        if (!new_sub(req, step, rec.sub, upload, src_file, bare_rec)) return false;
    } else if (step.sub->multi_frag()) {
        // What a restart still lacks goes in pieces as large as the first start's: the
        // part size it stored, or what the settings give now where that is larger
        // (sub-journals of earlier versions stored the shortest size).
        step.frag_size =
            std::max(step.sub->part_size(), frag_size_for(req, *step.entry, step.src_path));
    }
    if (!kt_trans_cp::set_rec(log, key, step.dst_path, KT_CP_RUNNING, step.entry.get(),
                              step.sub_file)) {
        // A bare data area the record may not name: it goes, no record relies on it.
        if (step.bare_log && !step.placed) step.withdraw();
        return false;
    }
    // The file's progress goes to the request (its record and its progress text).
    step.sub->set_owner(&req, key);
    ended = step.placed ||
            (step.sub->is_bare() && step.sub->src_direct() && note_small_source(req, *step.sub));
    if (ended) step.obs.set_ready();
    return true;
}

bool KT_GrellTrans::new_sub(KT_FileReqTransCp& req, FileStep& step, const KT_String& old_sub,
                            bool upload, const KT_String& src_file, bool bare_rec) {
    KT_TransLogTransCp& log = req.log();
    // Each side's transfer mode for the file: the request's own, else its manager's
    // setting (ASCII for the extensions of its list). Text goes in one piece.
    const KT_TRANS_MODE own = req.log().params().tmode();
    BatchCache& batch = batch_cache();
    const KT_TRANS_MODE src_mode = side_mode(req.man_src(), *step.entry, own, batch.src_mode);
    const KT_TRANS_MODE dst_mode = side_mode(req.man_dst(), *step.entry, own, batch.dst_mode);
    const bool text = src_mode == KT_TRANS_ASCII || dst_mode == KT_TRANS_ASCII;
    step.frag_size =
        step.direct || text || upload ? 0 : frag_size_for(req, *step.entry, step.src_path);
    int data_fd = -1;
    bool bare = false;
    const KT_String data = new_data_area(req, step, batch.place, text, data_fd, bare);
    // A small file sent in one piece from the local file system has no sub-journal
    // either: its record in progress alone tells a restart to send it again whole (the
    // server's file, partial or whole, is overwritten). What the record may still name
    // of an earlier run goes first, so that no later run takes it up.
    const bool bare_up = upload && !text && step.entry->valid_size() &&
                         step.entry->size() <= KT_TransLogCp::kBareMax;
    if (bare_up) {
        if (!old_sub.empty() && !bare_rec &&
            !log.del_sublog(KT_PathDefDir(step.src_path, false), false))
            return false;
        step.sub_file.clear();
        step.sub = KT_TransLogCp::bare_direct(src_file, *step.entry);
    } else if (bare) {
        // The data area made stays open for the data (the sub-journal takes it over).
        step.sub_file = data;
        step.sub = KT_TransLogCp::bare(data, *step.entry, -1, data_fd);
        step.bare_log = &log;
    } else if (!fresh_sub(step, upload, src_file, src_mode, dst_mode, data, data_fd)) {
        return false;
    }
    if ((!step.sub || !step.sub->valid()) && !data.empty()) {
        (void)KT_TmpFileMan::singleton().del_data(data);
        step.bare_log = nullptr;
    }
    return true;
}

bool KT_GrellTrans::queue_side(KT_FileReqTransCp& req, FileStep& step, bool src_side,
                               std::unique_ptr<KT_FileReqCopy>* hold) {
    const KT_PathMan local;
    // The local side of the children: the sub-journal, or for a small upload without one the
    // source itself, which its data are.
    KT_PathDef data;
    BatchCache& batch = batch_cache();
    if (!batch.split_local(
            local,
            step.sub->is_bare() && step.sub->src_direct() ? step.sub->src_name() : step.sub_file,
            data))
        return false;
    KT_FileReqMan& man = src_side ? *req.man_src() : *req.man_dst();
    const KT_ComplPath here(local, data);
    std::uint32_t id = 0;
    if (step.direct) {
        // The source side opens the source server's data port and holds its connection; the
        // destination side has the destination server fetch from there.
        const KT_ComplPath from(req.man_src()->opts().man_path(), step.src_path);
        KT_FileReqCopy* child =
            src_side
                ? new KT_FileReqCopy(here, req, step.sub.get(), from, nullptr, KT_FileReqCopy::kSrc,
                                     0, 1, 0)
                : new KT_FileReqCopy(KT_ComplPath(man.opts().man_path(), step.dst_path), req,
                                     step.sub.get(), from, nullptr, KT_FileReqCopy::kDst, 0, 1, 0);
        return man.add(child, &req, &step.obs, KT_REQ_STAT_QUEUED, &id);
    }
    if (src_side && step.sub->multi_frag()) return start_frags(req, step, man, here);
    KT_FileReqCopy* child =
        src_side ? new KT_FileReqCopy(here, req, step.sub.get(),
                                      KT_ComplPath(man.opts().man_path(), step.src_path), nullptr,
                                      KT_FileReqCopy::kSrc, 0, 0, 0)
                 : new KT_FileReqCopy(KT_ComplPath(man.opts().man_path(), step.dst_path), req,
                                      step.sub.get(), here, nullptr, KT_FileReqCopy::kDst, 0, 0,
                                      step.compare ? req.log().cmp_type() : 0);
    if (hold) {
        hold->reset(child);
        return true;
    }
    return man.add(child, &req, &step.obs, KT_REQ_STAT_QUEUED, &id);
}

std::int64_t KT_GrellTrans::frag_size_for(KT_FileReqTransCp& req, const KT_FileData& entry,
                                          const KT_PathDef& path) const {
    // In parts only when asked for, of a known length, and where the source can send ranges: a
    // resource that says so where each file tells (HTTP), else a server that can resume.
    auto* caps = dynamic_cast<KT_FileManCaps*>(req.man_src());
    if (!caps || !req.log().params().mfrag() || !entry.valid_size(false) || entry.size(false) <= 0)
        return 0;
    // Comparisons read in one piece.
    if (req.log().fileop() != KT_FILEOP_NONE) return 0;
    if (std::find(whole_.begin(), whole_.end(), path) != whole_.end()) return 0;
    const bool ranges = KT_Protocols::can_man(caps->type(), KT_PROTO_CAP_ENTRY_RANGES)
                            ? entry.multifrag()
                            : caps->can_resume_get();
    std::uint32_t n = 0;
    const std::int64_t min = caps->frag_params(n);
    if (!ranges || min <= 0) return 0;
    // The most fragments that are each at least the minimum.
    const std::int64_t size = entry.size(false);
    for (; n > 1; --n) {
        const std::int64_t part = (size + n - 1) / n;
        if (part >= min) return part;
    }
    return 0;
}

bool KT_GrellTrans::start_frags(KT_FileReqTransCp& req, FileStep& step, KT_FileReqMan& man,
                                const KT_ComplPath& here) {
    KT_TransLogCp& sub = *step.sub;
    if (!sub.init_frags(false)) return false;
    KT_FileFragMan& frags = sub.frags();
    const KT_ComplPath remote(man.opts().man_path(), step.src_path);
    bool first = true;
    for (;;) {
        KT_FileFrag* frag = nullptr;
        {
            std::lock_guard<std::mutex> g(frags.state_lock());
            if (!frags.next(frag, step.frag_size)) return false;
            if (frag) frag->state = KT_FRAG_TRANS;
        }
        if (!frag || req.stopped()) break;
        KT_FileReqObs* obs = &step.obs;
        if (!first) {
            step.frag_obs.push_back(std::make_unique<KT_FileReqObs>());
            obs = step.frag_obs.back().get();
        }
        first = false;
        std::uint32_t id = 0;
        if (!man.add(
                new KT_FileReqCopy(here, req, &sub, remote, frag, KT_FileReqCopy::kSrc, 0, 0, 0),
                &req, obs, KT_REQ_STAT_QUEUED, &id))
            return false;
    }
    // Nothing left to fetch (every fragment complete): the step's observer has nothing to wait
    // for, so it is given an end of its own.
    if (first) step.obs.set_ready();
    return true;
}
