#include "core/kt_sync_behind.h"

#include <unistd.h>

#include "core/kt_err_handler.h"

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
}

std::uint64_t KT_SyncBehind::defer_sync(int fd, bool data_only, const char16_t* what,
                                        const KT_String& name, const KT_String& shared) {
    return defer(
        [fd, data_only, what, name](KT_String& why) {
            const bool done = (data_only ? ::fdatasync(fd) : ::fsync(fd)) == 0;
            if (!done)
                why.format(u"The %s %s could not be written (%s).", what, name,
                           KT_ErrHandler::last_err());
            ::close(fd);
            return done;
        },
        shared);
}

std::uint64_t KT_SyncBehind::defer(Job job, const KT_String& shared) {
    std::uint64_t ticket = 0;
    {
        std::lock_guard guard(lock_);
        ticket = ++last_;
        jobs_.push_back(Queued{ticket, std::move(job), shared});
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
    return ticket;
}

bool KT_SyncBehind::wait(std::uint64_t ticket, KT_String& why) {
    if (ticket == 0) return true;
    std::unique_lock guard(lock_);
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
        Queued next = std::move(jobs_.front());
        jobs_.pop_front();
        const std::function<void()> hook = before_job_;
        guard.unlock();
        if (hook) hook();
        KT_String why;
        const bool ok = next.job(why);
        guard.lock();
        if (!next.shared.empty()) {
            if (ok)
                doubt_.erase(next.shared);
            else
                doubt_[next.shared] = {next.ticket, why};
        } else if (!ok) {
            failed_[next.ticket] = why;
        }
        done_ = next.ticket;
        changed_.notify_all();
    }
}
