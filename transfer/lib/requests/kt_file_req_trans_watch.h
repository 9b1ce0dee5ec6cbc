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
#include "model/kt_req_params.h"
#include "requests/kt_file_req_trans_one.h"
#include "requests/kt_trans_log.h"
#include "requests/kt_trans_log_trans_one.h"

class KT_API KT_TransLogTransWatch
    : public KT_TransLogTransOne<KT_FileReqTransParamsWatch, KT_LOG_WATCH> {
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

protected:
    bool write_kind(KT_Stream& out) override { return write_id(out); }
    // Runs inside KT_TransLog::restore, which holds lock().
    bool read_kind(KT_TransLogIn& in) override { return read_id(in); }
};

class KT_API KT_FileReqTransWatch : private kt_detail::KT_TransOneLogHolder<KT_TransLogTransWatch>,
                                    public KT_FileReqTransOne {
public:
    // A new watch of the server of `man` (not owned, outlives the request) with the parameters
    // (copied).
    KT_FileReqTransWatch(KT_FileReqMan* man, const KT_FileReqTransParamsWatch& params);
    ~KT_FileReqTransWatch() override;

    static KT_FileReq* make(const KT_String& file_name);
    static void register_kind();
    void set_man_id(const KT_FileManId& id) override { log_.set_id(id); }
    KT_FileManId man_id() const override { return log_.id_man(); }

    KT_TransLogTransWatch& log() { return log_; }
    // Set when the request is stopped or its parameters change: a watch waiting for its next
    // check wakes up.
    KT_Event& change_event() { return change_; }
    void params_changed() { change_.set(); }

    const char16_t* op_word() override;
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_TRANS_WATCH; }
    // One watch per data source: another one of the same data source is a duplicate whatever
    // its parameters.
    bool is_dupl(const KT_FileReq& added) const override {
        const auto* o = dynamic_cast<const KT_FileReqTransWatch*>(&added);
        return o && same_man(*o);
    }
    bool can_contain(std::uint8_t) const override { return false; }

protected:
    std::uint16_t resume_bit() const override { return 8192; }
    KT_PathDef info_path() const override { return KT_PathDef(); }
    // A watch has no sets; a change of its parameters wakes it.
    bool take_sets(const KT_TransFileSet&, const KT_TransFileSet&) override {
        params_changed();
        return false;
    }
    void stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) override;

private:
    explicit KT_FileReqTransWatch(const KT_String& file_name);

    KT_Event change_{false, false};
};
