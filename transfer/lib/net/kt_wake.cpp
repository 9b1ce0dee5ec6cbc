/*
 * Uses an eventfd as a wake-up flag: writes add to its counter, and a single read resets them all.
 */
#include "net/kt_wake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

// Non-blocking, so draining with nothing pending returns at once.
KT_WakeFd::KT_WakeFd() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

KT_WakeFd::~KT_WakeFd() {
    if (fd_ >= 0) ::close(fd_);
}

void KT_WakeFd::wake() const {
    if (fd_ < 0) return;
    const std::uint64_t one = 1;
    (void)!::write(fd_, &one, sizeof one);
}

void KT_WakeFd::drain() const {
    if (fd_ < 0) return;
    std::uint64_t count = 0;
    (void)!::read(fd_, &count, sizeof count);
}
