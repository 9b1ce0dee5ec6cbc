/*
 * Holds a table of factories indexed directly by the journal type byte, with one mutex around each
 * access.
 */
#include "requests/kt_trans_req_kinds.h"

#include "requests/kt_trans_log.h"

KT_TransReqKinds& KT_TransReqKinds::singleton() {
    static KT_TransReqKinds kinds;
    return kinds;
}

bool KT_TransReqKinds::req_type(std::uint8_t log_type) {
    return log_type >= KT_LOG_TRANS_CP && log_type <= KT_LOG_CRAWL;
}

bool KT_TransReqKinds::add(std::uint8_t log_type, KT_TransReqFactory factory) {
    // A null factory is refused because null marks a free slot.
    if (!req_type(log_type) || !factory) return false;
    std::lock_guard guard(lock_);
    if (factories_[log_type]) return false;
    factories_[log_type] = factory;
    return true;
}

bool KT_TransReqKinds::remove(std::uint8_t log_type) {
    // No range test is needed: the table has 256 slots, one for each byte value.
    std::lock_guard guard(lock_);
    const bool had = factories_[log_type] != nullptr;
    factories_[log_type] = nullptr;
    return had;
}

KT_TransReqFactory KT_TransReqKinds::find(std::uint8_t log_type) const {
    std::lock_guard guard(lock_);
    return factories_[log_type];
}
