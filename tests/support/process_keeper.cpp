// The keeper: a small process forked once per test process. It reads the groups to end from a
// pipe whose write end only the test process holds (close-on-exec: the programs the test spawns
// never hold it, and a child it forks lets go of it at once), so the pipe reads end of file
// exactly when the test process is gone.
//
// A message is a head of two std::int32_t, the kind and a value: a group to keep or to forget,
// or the length of a lock file's path, whose bytes follow. A message is written whole in one
// write of at most PIPE_BUF bytes, which a pipe never interleaves with another.
#include "tests/support/process_keeper.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <mutex>

extern char** environ;

namespace lvtest {

namespace {

enum Kind : std::int32_t { kKeepGroup = 1, kForgetGroup = 2, kLockFile = 3 };

struct Head {
    std::int32_t kind;
    std::int32_t value;
};

constexpr int kMaxGroups = 256;
constexpr int kMaxLocks = 4096;
constexpr std::size_t kPathBytes = 1u << 18;
constexpr std::size_t kMaxPath = PIPE_BUF - sizeof(Head);

// What the keeper holds: static, so that the forked keeper allocates nothing.
struct Held {
    pid_t groups[kMaxGroups];
    int ngroups;
    // The lock files' paths, each ended by a zero byte, one after the other.
    char paths[kPathBytes];
    std::size_t used;
    std::size_t lock_at[kMaxLocks];
    bool lock_done[kMaxLocks];
    int nlocks;
};
Held held;

void pause_ms(long ms) {
    const timespec pause{0, ms * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
}

// Reads exactly `size` bytes; false at the end of the pipe.
bool read_full(void* into, std::size_t size) {
    auto* at = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t n = ::read(0, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void forget_group(pid_t group) {
    for (int i = 0; i < held.ngroups; ++i) {
        if (held.groups[i] == group) {
            held.groups[i] = held.groups[--held.ngroups];
            return;
        }
    }
}

// Takes a message; false at the end of the pipe.
bool take_message() {
    Head head{};
    if (!read_full(&head, sizeof head)) return false;
    if (head.kind == kKeepGroup && head.value > 0 && held.ngroups < kMaxGroups) {
        held.groups[held.ngroups++] = head.value;
    } else if (head.kind == kForgetGroup) {
        forget_group(head.value);
    } else if (head.kind == kLockFile) {
        const auto size = static_cast<std::size_t>(head.value);
        if (size == 0 || size > kMaxPath) return false;
        if (held.nlocks < kMaxLocks && held.used + size + 1 <= kPathBytes) {
            if (!read_full(held.paths + held.used, size)) return false;
            held.paths[held.used + size] = '\0';
            held.lock_at[held.nlocks] = held.used;
            held.lock_done[held.nlocks++] = false;
            held.used += size + 1;
        } else {
            char skip[kMaxPath];
            if (!read_full(skip, size)) return false;
        }
    }
    return true;
}

void end_groups() {
    for (int i = 0; i < held.ngroups; ++i) ::kill(-held.groups[i], SIGTERM);
    for (int round = 0; round < 100; ++round) {
        bool alive = false;
        for (int i = 0; i < held.ngroups; ++i) alive = alive || ::kill(-held.groups[i], 0) == 0;
        if (!alive) break;
        pause_ms(20);
    }
    for (int i = 0; i < held.ngroups; ++i) ::kill(-held.groups[i], SIGKILL);
}

// Removes the lock file under its lock; false while another holder keeps the lock (the ended
// process's descriptors may close a moment after its pipe, or another process claimed it since,
// and then it stays that process's).
bool drop_lock(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return !busy;
    }
    struct stat locked {};
    struct stat there {};
    if (::fstat(fd, &locked) == 0 && ::lstat(path, &there) == 0 && locked.st_dev == there.st_dev &&
        locked.st_ino == there.st_ino)
        ::unlink(path);
    ::close(fd);
    return true;
}

void drop_locks() {
    for (int round = 0; round < 100; ++round) {
        bool busy = false;
        for (int i = 0; i < held.nlocks; ++i) {
            if (held.lock_done[i]) continue;
            held.lock_done[i] = drop_lock(held.paths + held.lock_at[i]);
            busy = busy || !held.lock_done[i];
        }
        if (!busy) break;
        pause_ms(20);
    }
    // The folders go once empty (rmdir refuses any other).
    for (int i = 0; i < held.nlocks; ++i) {
        char* path = held.paths + held.lock_at[i];
        char* slash = std::strrchr(path, '/');
        if (!slash || slash == path) continue;
        *slash = '\0';
        ::rmdir(path);
        *slash = '/';
    }
}

// The keeper's life, in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void keeper_main(int in) {
    // A Ctrl-C or hang-up that reaches the test's process group ends the test process, and so
    // the pipe; the keeper itself stays to end the servers, which have groups of their own.
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGQUIT, SIG_IGN);
    if (in != 0) {
        ::dup2(in, 0);
        ::close(in);
    }
    // Nothing else of the test process stays open here (its sockets, its files, its locks).
    ::syscall(SYS_close_range, 1u, ~0u, 0u);
    while (take_message()) {
    }
    end_groups();
    drop_locks();
    ::_exit(0);
}

// The write end of the keeper's pipe, the keeper started on first use; -1 when it could not be.
int keeper_pipe() {
    static std::once_flag once;
    static int out = -1;
    std::call_once(once, [] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        const pid_t pid = ::fork();
        if (pid == 0) keeper_main(fds[0]);
        ::close(fds[0]);
        if (pid < 0) {
            ::close(fds[1]);
            return;
        }
        out = fds[1];
    });
    return out;
}

void tell(Kind kind, std::int32_t value, const std::string& bytes = {}) {
    const int out = keeper_pipe();
    if (out < 0 || bytes.size() > kMaxPath) return;
    char message[PIPE_BUF];
    const Head head{kind, value};
    std::memcpy(message, &head, sizeof head);
    std::memcpy(message + sizeof head, bytes.data(), bytes.size());
    // At most PIPE_BUF bytes into a pipe: written whole or not at all.
    while (::write(out, message, sizeof head + bytes.size()) < 0 && errno == EINTR) {
    }
}

}  // namespace

void keep_group(pid_t group) {
    if (group > 0) tell(kKeepGroup, group);
}

void release_group(pid_t group) {
    if (group > 0) tell(kForgetGroup, group);
}

pid_t spawn_kept(char* const argv[], const posix_spawn_file_actions_t* actions) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], actions, &attr, argv, environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attr);
    if (pid > 0) keep_group(pid);
    return pid;
}

pid_t fork_kept() {
    // Started before the fork, so that the child never forks a keeper of its own.
    (void)keeper_pipe();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::syscall(SYS_close_range, 3u, ~0u, 0u);
        return 0;
    }
    if (pid > 0) {
        // Also here: the keeper must find the group whichever of the two runs first.
        ::setpgid(pid, pid);
        keep_group(pid);
    }
    return pid;
}

void drop_lock_at_end(const std::string& path) {
    if (!path.empty() && path.size() <= kMaxPath)
        tell(kLockFile, static_cast<std::int32_t>(path.size()), path);
}

}  // namespace lvtest
