// KT_TransWalk: what the transfer worker's walks over the folders of one file manager share
// (delete, rename and move, name conversion, and any walk that changes entries one by one):
//
//   - a folder is listed without resolving its symbolic links, and a link is never a folder to
//     the walk: it is deleted, renamed or changed as the link itself, never followed;
//   - entries are chosen by the name masks of the request's set and by its file filter;
//   - on a local file manager the program's journal folder is never touched;
//   - the user is asked through the journal (KT_TransLogTrans::prompt): forced execution answers
//     yes, a program that cannot ask answers no to deleting and overwriting;
//   - every entry handled gets a file-operation record in the journal, so a restarted request
//     passes over what is done or skipped;
//   - single-operation child requests are run on the file manager in batches.
//
// One object serves one run of one request, on the worker's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_file_filter.h"
#include "core/kt_file_list_store.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"
#include "requests/kt_file_req.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_trans_log_trans.h"

class KT_FileReqTransOne;

class KT_API KT_TransWalk {
public:
    // What the file filter makes of an entry.
    enum Pick : std::uint8_t {
        kDrop = 0,   // not handled (counted as skipped by the filter)
        kMatch = 1,  // handled
        kPass = 2,   // a folder that does not match but whose contents may: walked, left itself
    };
    // Operations of file-operation records.
    enum Op : std::uint8_t { kOpNone = 0, kOpRen = 1, kOpRm = 2, kOpMkdir = 3, kOpPerm = 4 };
    // A child request still to be run for an entry.
    struct Step {
        KT_PathDefDir path;
        KT_FileReq* child = nullptr;  // handed to the queue when run
        KT_PathDef target;            // where a rename takes the entry
    };

    // `batch`: the most child requests running at once (0: no limit).
    KT_TransWalk(KT_FileReq& req, KT_FileReqMan& man, KT_TransLogTrans& log,
                 const KT_FileFilter& filter, unsigned batch);

    KT_FileReq& req() { return req_; }
    KT_FileReqMan& man() { return man_; }
    KT_TransLogTrans& log() { return log_; }
    // The journal a warning of the walk goes to: its top request's (warn_journal), else log().
    KT_TransLogTrans& warn_log();
    bool case_sens() const { return case_; }
    // The file manager is the local file system.
    bool local() const { return local_; }
    // Whether the files directly in the journal folder's temporary sub-folder may be changed
    // (they are never by default, like everything in the journal folder).
    void set_temp_files(bool on) { temp_files_ = on; }
    // How the worker runs the children of a request (KT_TransOpRun::run_children).
    void set_run_children(std::function<bool(KT_FileReq&)> fn) { run_children_ = std::move(fn); }

    // A subfolder is walked by a request of the walking request's kind with a journal of its
    // own, linked to the folder's record in this journal (which names the child's journal): the
    // child that record names is restarted (it goes on from its journal), else `make` gives a
    // new one (not queued yet), which is recorded, linked and queued. `prepare` tells the child
    // what it needs to know before each run. The child then runs on this worker (or is waited
    // for on another). `skip` gets the reason why the child left entries in place: a child that
    // ended with a skip reason counts as done, also when it did not end Ready; one that failed
    // without one clears the executed flag (the folder is tried again, the child going on from
    // its journal). The child stays bound to the record until this request goes. False for an
    // internal failure.
    bool run_sub(const KT_PathDefDir& path, const std::function<KT_FileReqTransOne*()>& make,
                 const std::function<void(KT_FileReqTransOne&)>& prepare, std::uint32_t& skip);

    // Lists the folder into the store (emptied first; its masks choose the entries); symbolic
    // links stay unresolved. The executed flag stays set only when the listing ended Ready.
    bool list(const KT_PathDef& dir, KT_FileListStore& store);
    // For a request not in forced execution: the masks of the store that matched nothing are
    // reported ("The file(s) %s could not be found.") to the journal and the manager's informer.
    void report_missing(const KT_FileListStore& store);
    Pick pick(const KT_FileData& entry) const;
    // The entry's path below the folder, a folder only when the entry is one and not a link;
    // false when the name is not a plain name of its folder.
    static bool entry_path(const KT_PathDef& dir, const KT_FileData& entry, KT_PathDefDir& out);
    static bool is_link(const KT_FileData& entry);
    // The new name of an entry: the destination name at the position where the source names
    // hold the entry's name, else the entry's own name.
    static KT_String paired_name(const KTTL::KT_ListVal<KT_String>* src_names,
                                 const KTTL::KT_ListVal<KT_String>* dst_names,
                                 const KT_String& name, bool case_sens);
    static bool is_dot(const KT_String& name);

    // The path lies in the journal folder (or is it), on a local manager.
    bool in_journal(const KT_PathDef& path) const;
    // The path holds the journal folder, on a local manager.
    bool holds_journal(const KT_PathDef& path) const;

    // Asks a question of that kind (KT_LOG_ASK) about an entry; `yes` gets the answer. False
    // when no answer could be had or recorded.
    bool ask(std::uint8_t kind, const KT_PathDef& path, const KT_FileData& entry, bool& yes);
    // The journal's state of the path (KT_LOG_FOP_STATE, 0 without a record) and its skip
    // reason.
    std::uint8_t state(const KT_PathDefDir& path, std::uint32_t* skip);
    // Writes the entry's file-operation record.
    bool record(const KT_PathDefDir& path, std::uint8_t state, std::uint8_t op,
                std::uint32_t skip = 0);
    // The record state of a skip reason (KT_REQ_SKIP): 0 done, 1 user, 2 errors, 3 filter, 4
    // temporary, 5 parent.
    static std::uint8_t state_of(std::uint32_t skip);
    // The skip reason that a record state stands for.
    static std::uint32_t skip_of(std::uint8_t state);

    // Runs the steps' children, at most `batch` at once, and calls `done` for each with whether
    // it ended Ready (in the steps' order); a child that cannot be queued ends the run with
    // false. `done` returns false for an internal failure, which ends the run too.
    bool run(std::vector<Step>& steps, const std::function<bool(Step&, bool)>& done);
    // The result text of the child whose `done` runs (a lock's token).
    const KT_String& child_text() const { return child_text_; }
    // Runs one child and waits; `ok` tells whether it ended Ready.
    bool run_one(const KT_PathDefDir& path, KT_FileReq* child, bool& ok);
    // After a failed child. When the user asked to skip the entry in error (the request's
    // req_skip_err), the entry is skipped on the user's request once the skip question says yes
    // (an answer for all of the family holds); `skip` is then KT_REQ_SKIP_USER. An entry whose
    // child the server refused for good is skipped at once (KT_REQ_SKIP_ERRORS). Otherwise an
    // error of the entry is counted, and `skip` tells whether the entry is now skipped for too
    // many errors (KT_REQ_SKIP_ERRORS). A skipped entry's record says so; an entry not skipped
    // leaves the request not executed, and the folder is tried again.
    bool failed(const KT_PathDefDir& path, std::uint8_t op, std::uint32_t& skip);
    // When the user asked to skip the entry in error (the request's req_skip_err, read and
    // cleared here), asks the skip question about the entry (an answer for all of the family
    // holds); `yes` tells whether it is to be skipped. False when no answer could be had.
    bool user_skip(const KT_PathDef& path, const KT_FileData& entry, bool& yes);
    // Automatic WebDAV locks: on a WebDAV manager whose automatic locks include `bit`, each path
    // without a lock recorded yet is locked (scope KT_LOCK_TYPE, timeout in seconds, 0 none) and
    // the token recorded in the journal, so that the manager's requests on the path and below
    // carry it. A lock that fails clears the executed flag. Nothing on other managers.
    bool lock_auto(std::uint16_t bit, const std::vector<KT_PathDefDir>& paths, std::uint32_t scope,
                   std::uint32_t timeout);
    // Releases the locks that the journal records (on a WebDAV manager whose automatic locks
    // include `bit`); a released lock is recorded as gone, one that cannot be released stays.
    bool unlock_auto(std::uint16_t bit);
    // The entry is gone or moved: its lock went with it.
    bool lock_gone(const KT_PathDefDir& path);

    // Ends a folder's attempt: true to leave the attempt loop. A failed attempt leaves it when
    // the folder vanished (the request succeeds: nothing is left to do), the request was stopped
    // or may not try again. `ok` is false for an internal failure.
    bool attempt_done(const KT_PathDef& dir, bool& ok);

private:
    bool locks_auto(std::uint16_t bit) const;
    // Runs the children side by side and waits for all; `texts` get the observers' texts, `ok`
    // whether each ended Ready. False when one could not be queued.
    bool run_all(std::vector<KT_FileReq*>& children, std::vector<bool>& ok,
                 std::vector<KT_String>& texts);

    KT_FileReq& req_;
    KT_FileReqMan& man_;
    KT_TransLogTrans& log_;
    KT_FileFilter filter_;
    unsigned batch_;
    bool case_;
    bool local_;
    bool temp_files_ = false;
    KT_String child_text_;
    // The child whose end is being handled was refused for good (KT_FileReqObs::final).
    bool child_final_ = false;
    std::function<bool(KT_FileReq&)> run_children_;
};
