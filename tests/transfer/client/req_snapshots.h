// Request snapshots for the request-list and main-window tests: a request of a chosen kind and
// status filled into a KT_FileReqInfo as the queue fills one, and a notification handed to a
// request-information model.
#pragma once

#include <cstdint>

#include "core/kt_err_handler.h"
#include "core/kt_time.h"
#include "model/kt_file_req_info.h"
#include "model/kt_file_req_info_man.h"
#include "model/kt_msg_ext.h"
#include "requests/kt_file_req.h"

namespace req_snapshots {

class SnapReq : public KT_FileReq {
public:
    SnapReq(KT_ErrHandler& eh, KT_REQ_TYPE type) : KT_FileReq(eh), type_(type) {}
    ~SnapReq() override { set_term_status(); }
    const char16_t* op_word() override { return u"Copy"; }
    KT_REQ_TYPE type() const override { return type_; }
    // The progress text a running request shows after its operation ("271.27 Kb, 45%").
    void Progress(const char16_t* text) { set_prog(KT_String(std::u16string_view(text))); }

private:
    KT_REQ_TYPE type_;
};

struct Snap {
    KT_REQ_STAT status = KT_REQ_STAT_QUEUED;
    KT_REQ_TYPE type = KT_REQ_TYPE_TRANS_CP;
    KT_FILEOP fileop = KT_FILEOP_NONE;
    std::uint8_t flags = 0;
    std::int64_t started = -1;
    std::int64_t finished = -1;
    std::uint32_t label = 0;
    unsigned errors = 0;
    const char16_t* descr = u"/logs";
    const char16_t* operation = u"Copy";
    const char16_t* prog = u"";
};

inline KT_FileReqInfo Snapshot(const Snap& s) {
    KT_ErrHandler eh;
    SnapReq req(eh, s.type);
    if (s.status != KT_REQ_STAT_QUEUED) (void)req.set_status(s.status, true);
    for (unsigned i = 0; i < s.errors; ++i) (void)req.can_retry();
    if (*s.prog) req.Progress(s.prog);
    KT_FileReqInfo info;
    req.get_info(info);
    info.set_flags(s.flags, 0);
    info.set_fileop(s.fileop);
    info.set_tm_started(KT_Time(s.started));
    info.set_tm_finished(KT_Time(s.finished));
    info.set_label(s.label);
    info.set_operation(s.operation);
    info.set_descr(KT_String(std::u16string_view(s.descr)));
    return info;
}

inline bool Send(KT_FileReqInfoMan& man, KT_REQ_NTF kind, std::uint32_t id, const Snap& s) {
    KT_MsgReqNtf msg(kind, id);
    msg.info() = Snapshot(s);
    return man.process_ntf(&msg, nullptr);
}

}  // namespace req_snapshots
