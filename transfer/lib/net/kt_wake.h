// KT_WakeFd: an eventfd that ends a poll early. A session or listener waits on its socket and on
// this descriptor together, so a stop or bytes handed over by another thread are seen at once
// rather than after the pass's time-out.
#pragma once

#include "core/kt_export.h"

class KT_API KT_WakeFd {
public:
    KT_WakeFd();
    ~KT_WakeFd();
    KT_WakeFd(const KT_WakeFd&) = delete;
    KT_WakeFd& operator=(const KT_WakeFd&) = delete;

    // -1 when the descriptor could not be made (waits then end by their time-out only).
    int fd() const { return fd_; }
    // Any thread; async-signal-safe.
    void wake() const;
    // Takes the pending wake-ups, so the next poll blocks again.
    void drain() const;

private:
    int fd_;
};
