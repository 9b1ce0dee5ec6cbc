// The pieces the transfer worker (KT_GrellTrans, engine/kt_grell_trans*.cpp) works a folder level
// with: the level and its listings, the step of one file's copy with its sub-journal, what the
// files of a batch share, and the listing of a batch's check.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/kt_file_data.h"
#include "core/kt_file_list_store.h"
#include "core/kt_opts.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kt_trans_log_cp.h"
#include "core/kttl_list.h"
#include "engine/kt_data_area.h"
#include "engine/kt_grell_trans_names.h"
#include "requests/kt_file_req.h"

class KT_FileReqMan;
class KT_TransLogTransCp;

// One folder level of a copy: the two folders, the name lists that restrict it and its listings.
struct KT_TransLevel {
    KT_TransLevel(const KT_PathDef& s, const KT_PathDef& d, bool src_cs, bool dst_cs)
        : src(s), dst(d), src_case(src_cs), dst_case(dst_cs), src_list(src_cs), dst_list(dst_cs) {}

    KT_PathDef src;
    KT_PathDef dst;
    bool src_case;
    bool dst_case;
    const KTTL::KT_ListVal<KT_String>* src_names = nullptr;
    const KTTL::KT_ListVal<KT_String>* dst_names = nullptr;
    bool top = false;
    bool dst_known = false;  // the destination folder is known to exist
    bool dst_empty = false;  // the parent made the destination folder: nothing to list there
    bool deletions_done = false;
    bool dst_absent = false;  // a comparison's destination folder does not exist
    KT_FileListStore src_list;
    KT_FileListStore dst_list;

    // The destination's entry of that name, from the listing `list_level` made last.
    const KT_FileData* in_dst(const KT_String& name, int kind) {
        if (!dst_index) dst_index.emplace(dst_list, dst_case);
        return dst_index->find(name, kind);
    }
    std::optional<KT_NameIndex> dst_index;  // built on first use after each listing
};

// One file to copy: its source entry, both paths and the sub-journal its data go through.
struct KT_TransFileStep {
    enum Check : std::uint8_t { kSrcAgain = 1, kDstAgain = 2, kFromStart = 4 };

    KT_TransFileStep() = default;
    KT_TransFileStep(const KT_TransFileStep&) = delete;
    KT_TransFileStep& operator=(const KT_TransFileStep&) = delete;
    // A step that ends without being finished leaves no sub-journal, unless the request was
    // stopped during its transfer or a write failed for good: then the next run resumes from it,
    // and the bytes it holds count as done now (a failure comes between two progress reports).
    ~KT_TransFileStep();

    // Closes the sub-journal and deletes its file and its data area (gone already when it was
    // renamed to the destination). A bare data area is named by the file's copy record: it goes
    // once the record is done or no longer names it, so that a run that finds it gone can take
    // the file as placed. One renamed into place leaves the record's file as it is; a done
    // record stops naming it in memory, so that the journal's deletion does not look for it.
    void drop();
    // A file that failed: the copy record no longer names its bare data area, which goes
    // (renamed into place or not, the file is fetched anew).
    void withdraw();
    // Whether the data received so far serve the next try: a sub-journal of its own (a bare
    // data area of a small file is fetched again whole) whose data area is there, of a file that
    // is neither compared, sent server to server nor to be fetched whole instead of in parts.
    bool resumes() const;
    // The copy record stops naming the bare data area (the journal written first).
    bool withdraw_name();

    // The source's entry, owned by the level's listing: that is listed anew only by the next
    // round of the level's walk, once every step of this round has gone.
    struct Unowned {
        void operator()(const KT_FileData*) const noexcept {}
    };
    std::unique_ptr<const KT_FileData, Unowned> entry;
    KT_String dname;
    KT_PathDef src_path;
    KT_PathDef dst_path;
    KT_String sub_file;
    std::unique_ptr<KT_TransLogCp> sub;
    KT_FileReqObs obs;
    // A file read in fragments: the observers of the fragments after the first (which `obs`
    // watches), and the size the fragments are cut to.
    std::vector<std::unique_ptr<KT_FileReqObs>> frag_obs;
    std::int64_t frag_size = 0;
    bool src_ok = false;
    bool dst_ok = false;
    bool keep = false;
    // The data area of an earlier run was renamed to the destination already: neither side has
    // anything left to do, the checks and the record follow.
    bool placed = false;
    // A local write failed for good: the step is not finished, its data stay for a restart.
    bool faulted = false;
    // The destination side compares its file with the data instead of writing it.
    bool compare = false;
    // The data go from the source server to the destination server directly; the sub-journal
    // only carries the source server's data address.
    bool direct = false;
    std::uint8_t checks = 0;
    // The copy record names a bare data area (no sub-journal file): the journal holding it.
    KT_TransLogTransCp* bare_log = nullptr;
    // The copy record says the file is done.
    bool done = false;
    // A side failed for good (another attempt would only be refused again), and the last reason
    // a side gave for its failure.
    bool final = false;
    KT_String why;

    // Takes what a side's request that ended tells about its failure.
    void note(const KT_FileReqObs& side);
};

// A manager's automatic transfer-mode settings (its ASCII list), read once for a batch.
struct KT_TransAModeOf {
    KT_FileReqMan* man = nullptr;
    bool have = false;
    KT_AModeOpts opts;
};

// What the files of the running batch share, read or opened once for it (KT_GrellTrans's
// run_batch).
struct KT_TransBatchCache {
    KT_DataAreaPlace place;
    KT_TransAModeOf src_mode;
    KT_TransAModeOf dst_mode;
    // The folder of the last local file split into names (a batch's data areas share theirs).
    KT_String split_dir;
    KT_PathDef split_names;

    // `text` split into names as `local` splits it; the folder's names are the last split's when
    // it is the same folder. Taken apart whole where the two could differ (a parameter separator,
    // an empty name before the last).
    bool split_local(const KT_PathMan& local, const KT_String& text, KT_PathDef& path);
};

// The listing of a batch's check: queued by the first begin() (or by end(), when nothing began
// it), waited for by end(), and waited for when it goes if nobody ended it.
struct KT_TransCheckScan {
    explicit KT_TransCheckScan(bool case_sens) : store(case_sens) {}
    KT_TransCheckScan(const KT_TransCheckScan&) = delete;
    KT_TransCheckScan& operator=(const KT_TransCheckScan&) = delete;
    ~KT_TransCheckScan();
    void begin(KT_FileReq& req, KT_FileReqMan& man, const KT_PathDef& dir);
    // KT_FileManSync::scan_wait's answer.
    bool end(KT_FileReq& req, KT_FileReqMan& man, const KT_PathDef& dir);

    KT_FileListStore store;
    KT_FileReqObs obs;
    // Whether the batch needs the listing at all; without it begin() queues nothing.
    bool wanted = true;
    bool tried = false;
    bool begun = false;
    bool ended = false;
};
