#include "core/kt_sync_behind.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "core/kt_err_handler.h"
#include "core/kt_file.h"

namespace {

// The spent folder, opened without following a link (made 0700 when `make`); -1 when there is
// none or it is not a private folder of this user.
int open_spent(bool make) {
    // Only where the journal folder lies in the data folder (the usual layout): a data folder of
    // its own somewhere else is not written into.
    const KT_String data = KT_File::path(KT_PATH_USER_DATA, false);
    const std::string data_dir = KT_File::native(data);
    const std::string requests = KT_File::native(KT_File::path(KT_PATH_REQUESTS, false));
    if (data.empty() || requests.size() <= data_dir.size() + 1 ||
        requests.compare(0, data_dir.size() + 1, data_dir + "/") != 0)
        return -1;
    const std::string dir = KT_File::native(data + u"/" + KT_String(KT_SyncBehind::kSpentFolder));
    if (make && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Overwrites the file's bytes with zeros in place (no block is freed).
void scrub_at(int dfd, const std::string& name) {
    const int fd = ::openat(dfd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        static const char zeros[4096] = {};
        off_t at = 0;
        while (at < st.st_size) {
            const auto n = static_cast<std::size_t>(
                std::min<off_t>(st.st_size - at, static_cast<off_t>(sizeof zeros)));
            const ssize_t put = ::pwrite(fd, zeros, n, at);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) break;
            at += put;
        }
    }
    ::close(fd);
}

// Whether a file's deletion would free blocks on the disk. ext4 counts blocks whose allocation is
// still delayed (data only in the page cache) in st_blocks; the file's extent map tells them
// apart (FIEMAP_EXTENT_DELALLOC). Where there is no map, every counted block is taken as on the
// disk.
bool on_disk(int dfd, const std::string& name, const struct stat& st) {
    if (st.st_blocks == 0) return false;
    const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    constexpr unsigned kExtents = 8;
    alignas(fiemap) unsigned char buf[sizeof(fiemap) + kExtents * sizeof(fiemap_extent)] = {};
    auto* map = reinterpret_cast<fiemap*>(buf);
    map->fm_start = 0;
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = kExtents;
    bool allocated = true;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) == 0 && map->fm_mapped_extents < kExtents) {
        allocated = false;
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
            if ((map->fm_extents[i].fe_flags & FIEMAP_EXTENT_DELALLOC) == 0) allocated = true;
    }
    ::close(fd);
    return allocated;
}

}  // namespace

bool KT_SyncBehind::retire(const KT_String& dir, const KT_String& leaf, bool scrub,
                           std::int64_t max_size) {
    const int dfd =
        ::open(KT_File::native(dir).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return false;
    const std::string name = KT_File::native(leaf);
    bool gone = false;
    // A file without blocks on the disk (never synced nor written back) frees nothing: it is
    // deleted where it is; so is one above `max_size`, whose space is given back at once.
    struct stat st {};
    const bool has_blocks =
        ::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        (max_size < 0 || st.st_size <= max_size) && on_disk(dfd, name, st);
    if (const int sfd = has_blocks ? open_spent(true) : -1; sfd >= 0) {
        static std::atomic<unsigned> counter{0};
        for (int i = 0; i < 100 && !gone; ++i) {
            const std::string to = name + "." + std::to_string(::getpid()) + "." +
                                   std::to_string(counter.fetch_add(1));
            if (::renameat2(dfd, name.c_str(), sfd, to.c_str(), RENAME_NOREPLACE) == 0) {
                if (scrub) scrub_at(sfd, to);
                gone = true;
            } else if (errno == ENOENT) {
                gone = true;
            } else if (errno != EEXIST) {
                break;
            }
        }
        ::close(sfd);
    }
    if (!gone) gone = ::unlinkat(dfd, name.c_str(), 0) == 0 || errno == ENOENT;
    ::close(dfd);
    return gone;
}

std::uint64_t KT_SyncBehind::sweep() {
    const int sfd = open_spent(false);
    if (sfd < 0) return 0;
    DIR* d = ::fdopendir(sfd);
    if (!d) {
        ::close(sfd);
        return 0;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    if (names.empty()) return 0;
    std::uint64_t number = 0;
    {
        std::lock_guard guard(lock_);
        // A file a queued sweep already deletes is not queued again (each start of a
        // long-running program sweeps).
        std::erase_if(names, [&](const std::string& n) { return sweeping_.contains(n); });
        if (names.empty()) return kSweepTicket | sweep_last_;
        sweeping_.insert(names.begin(), names.end());
        number = ++sweep_last_;
        sweeps_.push_back(Sweep{number, std::move(names)});
        if (!sweeper_.joinable()) sweeper_ = std::thread([this] { run_sweeps(); });
    }
    changed_.notify_all();
    return kSweepTicket | number;
}

std::uint64_t KT_SyncBehind::last_sweep() {
    std::lock_guard guard(lock_);
    return sweep_last_ == 0 ? 0 : kSweepTicket | sweep_last_;
}

void KT_SyncBehind::run_sweeps() {
    std::unique_lock guard(lock_);
    for (;;) {
        // The queued sweeps are carried out before the end.
        changed_.wait(guard, [&] { return stop_ || !sweeps_.empty(); });
        if (sweeps_.empty()) return;
        Sweep next = std::move(sweeps_.front());
        sweeps_.pop_front();
        const std::function<void()> hook = before_sweep_;
        guard.unlock();
        if (hook) hook();
        // What cannot be deleted now is tried again at the next start.
        if (const int fd = open_spent(false); fd >= 0) {
            for (const std::string& n : next.names) (void)::unlinkat(fd, n.c_str(), 0);
            ::close(fd);
        }
        guard.lock();
        for (const std::string& n : next.names) sweeping_.erase(n);
        swept_ = next.number;
        changed_.notify_all();
    }
}

KT_SyncBehind& KT_SyncBehind::singleton() {
    static KT_SyncBehind writer;
    return writer;
}

KT_SyncBehind::~KT_SyncBehind() {
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (sweeper_.joinable()) sweeper_.join();
}

std::uint64_t KT_SyncBehind::defer_sync(int fd, bool data_only, const char16_t* what,
                                        const KT_String& name, const KT_String& shared) {
    return queue(Queued{0,
                        [fd, data_only, what, name](KT_String& why) {
                            const bool done = (data_only ? ::fdatasync(fd) : ::fsync(fd)) == 0;
                            if (!done)
                                why.format(u"The %s %s could not be written (%s).", what, name,
                                           KT_ErrHandler::last_err());
                            ::close(fd);
                            return done;
                        },
                        shared, fd, what, name});
}

std::uint64_t KT_SyncBehind::defer(Job job, const KT_String& shared) {
    return queue(Queued{0, std::move(job), shared, -1, nullptr, KT_String()});
}

std::uint64_t KT_SyncBehind::queue(Queued job) {
    std::uint64_t ticket = 0;
    {
        std::lock_guard guard(lock_);
        ticket = ++last_;
        job.ticket = ticket;
        jobs_.push_back(std::move(job));
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
    return ticket;
}

bool KT_SyncBehind::syncfs_joined(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    struct Fs {
        std::uint64_t asked = 0;  // the callers so far, numbered from 1
        std::uint64_t done = 0;   // every caller up to this one is covered by a sync that ended
        bool running = false;
        std::map<std::uint64_t, std::pair<std::uint64_t, int>> failed;  // last, {first, errno}
    };
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        std::map<dev_t, Fs> all;
    };
    // Never destroyed: the durable writer's thread may still sync while the program's statics
    // are destroyed (its queued jobs are carried out before the end).
    static Shared& shared = *new Shared;
    std::mutex& lock = shared.lock;
    std::condition_variable& changed = shared.changed;
    std::unique_lock guard(lock);
    Fs& fs = shared.all[st.st_dev];
    const std::uint64_t mine = ++fs.asked;
    changed.wait(guard, [&] { return fs.done >= mine || !fs.running; });
    if (fs.done < mine) {
        // The syncs of a file system follow one another: this one covers every caller that
        // asked since the last one ended.
        fs.running = true;
        const std::uint64_t first = fs.done + 1;
        const std::uint64_t last = fs.asked;
        guard.unlock();
        const bool ok = ::syncfs(fd) == 0;
        const int err = errno;
        guard.lock();
        if (!ok) {
            fs.failed[last] = {first, err};
            // Old failures go; each waiter looks at its own before it returns.
            while (fs.failed.size() > 64) fs.failed.erase(fs.failed.begin());
        }
        fs.done = last;
        fs.running = false;
        changed.notify_all();
    }
    const auto it = fs.failed.lower_bound(mine);
    if (it == fs.failed.end() || it->second.first > mine) return true;
    errno = it->second.second;
    return false;
}

std::vector<std::pair<bool, KT_String>> KT_SyncBehind::carry_out(std::vector<Queued>& batch) {
    std::vector<std::pair<bool, KT_String>> out(batch.size(), {false, KT_String()});
    // Several file syncs on one file system: one sync of the file system makes them all durable
    // (one journal commit where each file's own sync would be one), and each file is closed.
    std::map<dev_t, std::vector<std::size_t>> by_fs;
    if (batch.size() > 1) {
        for (std::size_t i = 0; i < batch.size(); ++i) {
            struct stat st {};
            if (batch[i].fd >= 0 && ::fstat(batch[i].fd, &st) == 0)
                by_fs[st.st_dev].push_back(i);
        }
    }
    std::vector<bool> taken(batch.size(), false);
    for (const auto& [dev, those] : by_fs) {
        if (those.size() < 2) continue;
        const bool ok = syncfs_joined(batch[those.front()].fd);
        const KT_String reason = ok ? KT_String() : KT_ErrHandler::last_err();
        for (const std::size_t i : those) {
            taken[i] = true;
            out[i].first = ok;
            if (!ok)
                out[i].second.format(u"The %s %s could not be written (%s).", batch[i].what,
                                     batch[i].name, reason);
            ::close(batch[i].fd);
        }
    }
    for (std::size_t i = 0; i < batch.size(); ++i)
        if (!taken[i]) out[i].first = batch[i].job(out[i].second);
    return out;
}

bool KT_SyncBehind::wait(std::uint64_t ticket, KT_String& why) {
    if (ticket == 0) return true;
    std::unique_lock guard(lock_);
    if ((ticket & kSweepTicket) != 0) {
        // A sweep fails nothing: what it could not delete waits for the next one.
        ++waiting_;
        changed_.wait(guard, [&] { return swept_ >= (ticket & ~kSweepTicket); });
        --waiting_;
        return true;
    }
    ++waiting_;
    changed_.wait(guard, [&] { return done_ >= ticket; });
    --waiting_;
    if (const auto own = failed_.find(ticket); own != failed_.end()) {
        why = own->second;
        return false;
    }
    for (const auto& [file, failure] : doubt_) {
        if (failure.first > ticket) continue;
        why = failure.second;
        return false;
    }
    return true;
}

void KT_SyncBehind::settled(const KT_String& shared) {
    std::lock_guard guard(lock_);
    doubt_.erase(shared);
}

void KT_SyncBehind::set_before_job(std::function<void()> hook) {
    std::lock_guard guard(lock_);
    before_job_ = std::move(hook);
}

void KT_SyncBehind::set_before_sweep(std::function<void()> hook) {
    std::lock_guard guard(lock_);
    before_sweep_ = std::move(hook);
}

std::size_t KT_SyncBehind::waiting() {
    std::lock_guard guard(lock_);
    return waiting_;
}

void KT_SyncBehind::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        // The queued jobs are carried out before the end.
        changed_.wait(guard, [&] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        // The syncs of files no other request relies on that were queued one behind the other
        // (the journals of a folder's subfolders, made in a row) go together.
        std::vector<Queued> batch;
        batch.push_back(std::move(jobs_.front()));
        jobs_.pop_front();
        const auto own_sync = [](const Queued& q) { return q.fd >= 0 && q.shared.empty(); };
        while (own_sync(batch.front()) && !jobs_.empty() && own_sync(jobs_.front())) {
            batch.push_back(std::move(jobs_.front()));
            jobs_.pop_front();
        }
        const std::function<void()> hook = before_job_;
        guard.unlock();
        if (hook)
            for (std::size_t i = 0; i < batch.size(); ++i) hook();
        const std::vector<std::pair<bool, KT_String>> results = carry_out(batch);
        guard.lock();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const Queued& next = batch[i];
            const auto& [ok, why] = results[i];
            if (!next.shared.empty()) {
                if (ok)
                    doubt_.erase(next.shared);
                else
                    doubt_[next.shared] = {next.ticket, why};
            } else if (!ok) {
                failed_[next.ticket] = why;
            }
        }
        done_ = batch.back().ticket;
        changed_.notify_all();
    }
}
