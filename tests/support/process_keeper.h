// Servers a test starts (vsftpd, sshd, dnsmasq, a Python web server...) end with the test
// process, however it ends: a failed assertion, an exit that skips a suite's clean-up, CTest's
// time limit killing it. Each server runs in a process group of its own (posix_spawn with
// POSIX_SPAWN_SETPGROUP and group 0), which keep_group hands to a keeper process; when the test
// process ends, the keeper ends every group it still holds (SIGTERM, then SIGKILL to what is left
// two seconds later). The same keeper then removes the lock files the process claimed things
// with (drop_lock_at_end), so that none stays behind it.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>

namespace lvtest {

// The keeper ends this group (a server's pid, spawned as its group's leader) with the process.
void keep_group(pid_t group);
// The test stopped the group itself: the keeper forgets it.
void release_group(pid_t group);

// posix_spawn of argv[0] (a path) with the test's environment, in a process group of its own that
// the keeper holds; `actions` may be null. The pid, or -1 when it did not start. Whoever reaps it
// calls release_group with the pid.
pid_t spawn_kept(char* const argv[], const posix_spawn_file_actions_t* actions);
// fork, the child in a process group of its own that the keeper holds. The child keeps no
// descriptor above standard error: neither the keeper's pipe (the keeper learns that the test
// process has ended when the last holder of that pipe has gone) nor a lock the test holds. The
// child calls none of these functions.
pid_t fork_kept();

// A lock file that claims something machine-wide (a port) for as long as the process holds an
// exclusive flock on it. When the process ends, the keeper removes it, and its folder once
// empty, but only while holding the lock itself and only when the file at the path is still the
// one it locked: a process that takes the lock meanwhile keeps the file. Whoever locks such a
// file therefore checks, once it holds the lock, that the file is still the one at the path.
void drop_lock_at_end(const std::string& path);

}  // namespace lvtest
