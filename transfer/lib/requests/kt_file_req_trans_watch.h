// KT_FileReqTransWatch: the watch request (type 21). At a polling interval it checks a server
// through its file manager, records the outcome in its journal and, whenever the server changes
// between reachable and unreachable, posts one e-mail message (KT_MsgEmail) for the user
// interface to send. It runs until it is stopped. A transfer worker (engine/kt_grell_trans.h)
// runs it.
//
// Its journal (KT_TransLogTransWatch, journal type 7) holds after the common body the manager
// identity alone.
#pragma once

#include <cstdint>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_string.h"
#include "requests/kt_file_req_trans_one.h"
#include "requests/kt_trans_log.h"

class KT_API KT_TransLogTransWatch
    : public KT_TransLogTransOne<KT_FileReqTransParamsWatch, KT_LOG_WATCH, false> {
public:
    using KT_TransLogTransOne::KT_TransLogTransOne;

    // The polling interval in seconds: the minutes of the parameters times 60, at least 1.
    std::uint32_t tm_poll();
    bool use_pwd() {
        std::lock_guard guard(lock());
        return params_.use_pwd();
    }
    KT_String email() {
        std::lock_guard guard(lock());
        return params_.email();
    }
};

namespace kt_detail {
struct KT_TransWatchLogHolder {
    explicit KT_TransWatchLogHolder(const KT_FileReqTransParamsWatch& p)
        : log_(KT_String(), KT_TransFileSet(), p) {}
    explicit KT_TransWatchLogHolder(const KT_String& file_name)
        : log_(file_name, KT_TransFileSet(), KT_FileReqTransParamsWatch()) {}
    mutable KT_TransLogTransWatch log_;
};
}  // namespace kt_detail

class KT_API KT_FileReqTransWatch : private kt_detail::KT_TransWatchLogHolder,
                                    public KT_FileReqTransOne {
public:
    // A new watch of the server of `man` (not owned, outlives the request) with the parameters
    // (copied).
    KT_FileReqTransWatch(KT_FileReqMan* man, const KT_FileReqTransParamsWatch& params);
    ~KT_FileReqTransWatch() override;

    static KT_FileReq* make(const KT_String& file_name);
    static void register_kind();
    void set_man_id(const KT_FileManId& id) { log_.set_id(id); }

    KT_TransLogTransWatch& log() { return log_; }
    // Set when the request is stopped or its parameters change: a watch waiting for its next
    // check wakes up.
    KT_Event& change_event() { return change_; }
    void params_changed() { change_.set(); }

    const char16_t* op_word() override;
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_TRANS_WATCH; }

protected:
    KT_FileManId id_man() const override { return log_.id_man(); }
    bool take_set(const KT_TransFileSet&) override {
        params_changed();
        return true;
    }
    void stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) override;

private:
    explicit KT_FileReqTransWatch(const KT_String& file_name);

    KT_Event change_{false, false};
};
