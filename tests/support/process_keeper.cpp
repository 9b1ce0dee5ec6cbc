// The keeper: a small process forked once per test process. It reads the groups to end from a
// pipe whose write end only the test process holds (close-on-exec: the programs the test spawns
// never hold it), so the pipe reads end of file exactly when the test process is gone.
//
// Messages are one std::int32_t each: +group to keep, -group to forget.
#include "tests/support/process_keeper.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

namespace lvtest {

namespace {

constexpr int kMaxGroups = 256;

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
    // Nothing else of the test process stays open here (its sockets, its files).
    ::syscall(SYS_close_range, 1u, ~0u, 0u);
    pid_t groups[kMaxGroups];
    int count = 0;
    for (;;) {
        std::int32_t message = 0;
        const ssize_t n = ::read(0, &message, sizeof message);
        if (n < 0 && errno == EINTR) continue;
        if (n != static_cast<ssize_t>(sizeof message)) break;  // the test process has ended
        if (message > 0 && count < kMaxGroups) {
            groups[count++] = message;
        } else if (message < 0) {
            for (int i = 0; i < count; ++i) {
                if (groups[i] == -message) {
                    groups[i] = groups[--count];
                    break;
                }
            }
        }
    }
    for (int i = 0; i < count; ++i) ::kill(-groups[i], SIGTERM);
    for (int round = 0; round < 100; ++round) {
        bool alive = false;
        for (int i = 0; i < count; ++i) alive = alive || ::kill(-groups[i], 0) == 0;
        if (!alive) break;
        const timespec pause{0, 20 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    for (int i = 0; i < count; ++i) ::kill(-groups[i], SIGKILL);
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

void tell(std::int32_t message) {
    const int out = keeper_pipe();
    if (out < 0) return;
    // Four bytes into a pipe: written whole or not at all.
    while (::write(out, &message, sizeof message) < 0 && errno == EINTR) {
    }
}

}  // namespace

void keep_group(pid_t group) {
    if (group > 0) tell(group);
}

void release_group(pid_t group) {
    if (group > 0) tell(-group);
}

}  // namespace lvtest
