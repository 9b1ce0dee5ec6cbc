// Servers a test starts (vsftpd, sshd, dnsmasq, a Python web server...) end with the test
// process, however it ends: a failed assertion, an exit that skips a suite's clean-up, CTest's
// time limit killing it. Each server runs in a process group of its own (posix_spawn with
// POSIX_SPAWN_SETPGROUP and group 0), which keep_group hands to a keeper process; when the test
// process ends, the keeper ends every group it still holds (SIGTERM, then SIGKILL to what is left
// two seconds later).
#pragma once

#include <sys/types.h>

namespace lvtest {

// The keeper ends this group (a server's pid, spawned as its group's leader) with the process.
void keep_group(pid_t group);
// The test stopped the group itself: the keeper forgets it.
void release_group(pid_t group);

}  // namespace lvtest
