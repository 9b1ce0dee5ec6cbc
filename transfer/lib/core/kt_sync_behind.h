// KT_SyncBehind: durable writes taken off the caller's path. A request's start makes two files
// durable (the file of temporary data sources and the request's journal); each sync is a journal
// commit of the file system, which waits for whatever data other programs have written before,
// so the request hands them to this writer and opens its connections meanwhile. Its transfer
// worker waits for them (wait) before the first step that could change anything at the
// destination: a restart after a power loss finds the journal and its data source whenever the
// destination holds something of the request.
//
// One thread carries the jobs out in the order they came (started at the first job); the
// program's end waits for the jobs still queued. The deletion of retired files (sweep) has a
// thread of its own: nothing waits for it but the program's end, and a deletion can wait for the
// disk's discard (up to seconds behind a large write), so no sync is ever queued behind one.
// A job that failed fails the wait of its own ticket; one of a file other requests rely on (named
// by `shared`, the temporary data sources) also fails every later wait that covers it, until a
// later job of the same file succeeds.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_string.h"

class KT_API KT_SyncBehind {
public:
    // A job: true when it made its file durable; false with the reason in `why`.
    using Job = std::function<bool(KT_String& why)>;

    static KT_SyncBehind& singleton();

    KT_SyncBehind() = default;
    KT_SyncBehind(const KT_SyncBehind&) = delete;
    KT_SyncBehind& operator=(const KT_SyncBehind&) = delete;
    ~KT_SyncBehind();

    // Queues the job; returns its ticket (never 0). `shared` names the file when other requests
    // rely on it too.
    std::uint64_t defer(Job job, const KT_String& shared = KT_String());
    // Queues the sync of a descriptor the writer owns from now on (`fdatasync` when
    // `data_only`) and its close; a failure reads "The <what> <name> could not be written (...)".
    std::uint64_t defer_sync(int fd, bool data_only, const char16_t* what, const KT_String& name,
                             const KT_String& shared = KT_String());
    // Makes the file system `fd` lies on durable (syncfs) for a caller whose writes have ended,
    // with one sync for the callers that ask at the same time: a syncfs started after a call
    // covers it, so a caller that finds one running waits for its end and the next one, which
    // the first of them starts for all. A failure (errno) is that of every caller it covered.
    static bool syncfs_joined(int fd);
    // Waits until the job of the ticket and every one before it have ended (a sweep's ticket:
    // that sweep and the sweeps before it; a job's never waits for a sweep). False with the
    // reason when that job failed, or a shared file's last job up to it did. Ticket 0 returns
    // at once.
    bool wait(std::uint64_t ticket, KT_String& why);
    // A shared file was made durable, or removed, by its owner itself: it is no longer in doubt.
    void settled(const KT_String& shared);
    // A request's end deletes the files its start made durable (its journal, the temporary data
    // sources). On a file system that frees and discards a deleted file's blocks at once, that
    // deletion waits for every write queued on the disk before it: after an upload to a server on
    // the same disk, for the server's file being written back. So such a file is moved into the
    // data folder's sub-folder "spent" (a rename frees nothing) and deleted behind a later start
    // or a later request's start (sweep). With `scrub` its bytes are overwritten with zeros once
    // it is there: nothing it held stays readable in the data folder. A file with no block on the
    // disk yet (never synced nor written back: blocks whose allocation the file system still
    // delays count as none) frees nothing and is deleted in place; so is every
    // file when the journal folder is not inside the data folder, and one whose move fails
    // (another file system). `dir` is the folder of the file, `leaf` its name; true when the
    // file is gone from `dir` (an absent file counts as gone). A file larger than `max_size`
    // (when not negative) is deleted in place: its space is given back at once.
    static bool retire(const KT_String& dir, const KT_String& leaf, bool scrub,
                       std::int64_t max_size = -1);
    // The data folder's sub-folder of retired files.
    static constexpr const char16_t* kSpentFolder = u"spent";
    // Queues the deletion of the retired files found now, on the sweeping thread (started at the
    // first sweep); a file retired later waits for a later sweep. Returns the ticket of the sweep
    // that deletes the last of them (one queued before, when it already holds them all), or 0
    // when the folder is empty.
    std::uint64_t sweep();
    // The ticket of the last sweep queued, 0 before the first.
    std::uint64_t last_sweep();
    // Tests: runs on the writer's thread before each job, and on the sweeping thread before each
    // sweep (null: none); how many callers are waiting now.
    void set_before_job(std::function<void()> hook);
    void set_before_sweep(std::function<void()> hook);
    std::size_t waiting();

private:
    struct Queued {
        std::uint64_t ticket;
        Job job;
        KT_String shared;
        // A sync of a descriptor (defer_sync): the job closes it; so does a batch that makes
        // it durable with others.
        int fd = -1;
        const char16_t* what = nullptr;
        KT_String name;
    };
    struct Sweep {
        std::uint64_t number;
        std::vector<std::string> names;
    };
    // A sweep's ticket: its number with this bit (jobs' tickets never reach it).
    static constexpr std::uint64_t kSweepTicket = std::uint64_t{1} << 63;
    std::uint64_t queue(Queued job);
    void run();
    // Carries out jobs taken from the queue together; their results in their order.
    static std::vector<std::pair<bool, KT_String>> carry_out(std::vector<Queued>& batch);
    void run_sweeps();

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Queued> jobs_;
    std::uint64_t last_ = 0;                     // the last ticket handed out
    std::uint64_t done_ = 0;                     // every job up to this one has ended
    std::map<std::uint64_t, KT_String> failed_;  // own files' failed jobs
    std::map<KT_String, std::pair<std::uint64_t, KT_String>> doubt_;  // shared files in doubt
    std::size_t waiting_ = 0;
    std::function<void()> before_job_;
    std::deque<Sweep> sweeps_;
    std::set<std::string> sweeping_;  // names a queued or running sweep deletes
    std::uint64_t sweep_last_ = 0;    // the last sweep's number
    std::uint64_t swept_ = 0;         // every sweep up to this number has ended
    std::function<void()> before_sweep_;
    bool stop_ = false;
    std::thread thread_;
    std::thread sweeper_;
};
