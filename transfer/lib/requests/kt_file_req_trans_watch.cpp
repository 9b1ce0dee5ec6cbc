/*
 * Constructs the watch request, works out its polling interval and wakes it on a stop. A watch
 * waiting between two checks waits on change_, so a stop must set that event too.
 */
#include "requests/kt_file_req_trans_watch.h"

#include "requests/kt_trans_req_kinds.h"

std::uint32_t KT_TransLogTransWatch::tm_poll() {
    std::lock_guard guard(lock());
    // Multiplied in 64 bits so that the cap below can work: 71582789 minutes give 4294967340
    // seconds, which 32 bits would wrap to 44.
    const std::uint64_t s = std::uint64_t{params_.tm_poll()} * 60;
    if (s == 0) return 1;
    return s > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(s);
}

KT_FileReqTransWatch::KT_FileReqTransWatch(KT_FileReqMan* man,
                                           const KT_FileReqTransParamsWatch& params)
    : KT_TransOneLogHolder(KT_String(), params), KT_FileReqTransOne(log_, man) {}

KT_FileReqTransWatch::KT_FileReqTransWatch(const KT_String& file_name)
    : KT_TransOneLogHolder(file_name, KT_FileReqTransParamsWatch()),
      KT_FileReqTransOne(log_, nullptr) {}

KT_FileReqTransWatch::~KT_FileReqTransWatch() {
    set_term_status();
}

KT_FileReq* KT_FileReqTransWatch::make(const KT_String& file_name) {
    if (file_name.empty()) return nullptr;
    return new KT_FileReqTransWatch(file_name);
}

void KT_FileReqTransWatch::register_kind() {
    (void)KT_TransReqKinds::singleton().add(KT_LOG_WATCH, &KT_FileReqTransWatch::make);
}

const char16_t* KT_FileReqTransWatch::op_word() {
    return describe_on_man(KT_String(), KT_PathDef(), u"Watch");
}

void KT_FileReqTransWatch::stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) {
    KT_FileReq::stop_done(level, own_type);
    // Set after the base has handled the stop, so a woken watch finds the stop already in place.
    change_.set();
}
