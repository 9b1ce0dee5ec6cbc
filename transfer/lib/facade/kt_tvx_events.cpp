/*
 * Takes the messages queued in an informer and routes each by its type tag to a virtual handler of
 * the host's object. A message goes from pop through deliver to its handler and is destroyed right
 * after, so a handler must not keep a reference to it. Handlers that are not overridden end in
 * on_other, while listen and unlisten decide which window is woken.
 */
#include "facade/kt_tvx_events.h"

#include "engine/kt_file_man_common.h"
#include "facade/kt_view_msgs.h"
#include "facade/kt_view_requests.h"
#include "net/kt_file_man_base.h"

// The notes the library sends under these names.
static_assert(static_cast<std::uint32_t>(KT_ManNote::kHandedOut) == KT_MAN_NTF_HANDED_OUT);
// The header writes these values as plain numbers, so a changed library constant stops the build
// here instead of sending a note to the wrong branch.
static_assert(static_cast<std::uint32_t>(KT_ManNote::kPaneInfo) == KT_MAN_NTF_PANE_INFO);
static_assert(static_cast<std::uint32_t>(KT_ManNote::kVisible) == KT_MAN_NTF_VISIBILITY);
static_assert(static_cast<std::uint32_t>(KT_ManNote::kIdle) == KT_MAN_NTF_IDLE);
static_assert(static_cast<std::uint32_t>(KT_ManNote::kIdentity) == KT_MAN_NTF_IDENTITY);
static_assert(static_cast<std::uint32_t>(KT_ManNote::kRefused) == KT_MAN_NTF_REFUSED);

KT_TvxEvents::~KT_TvxEvents() = default;

unsigned KT_TvxEvents::drain(KT_Informer& informer) {
    unsigned delivered = 0;
    while (KT_Msg* msg = informer.pop()) {
        if (delivered == 0) informer.inform();
        deliver(*msg);
        KT_Informer::destroy(msg);
        ++delivered;
        if (!keep_draining()) return delivered;
    }
    informer.inform();
    return delivered;
}

void KT_TvxEvents::listen(KT_Informer& informer, void* target) {
    informer.set_target(target);
    informer.set_autontf(true);
}

void KT_TvxEvents::unlisten(KT_Informer& informer, void* target) {
    // The comparison keeps a window that closes late from detaching another one that has taken
    // over the informer.
    if (target != nullptr && informer.target() == target) informer.set_target(nullptr);
}

// The static casts are unchecked, so a message's tag must match its class.
void KT_TvxEvents::deliver(KT_Msg& msg) {
    switch (msg.type()) {
        case KT_MSG_STD: on_std(static_cast<KT_MsgStdNtf&>(msg)); break;
        case KT_MSG_ERR_NTF: on_error(static_cast<KT_MsgErrNtf&>(msg)); break;
        case KT_MSG_EMAIL: on_email(static_cast<KT_MsgEmail&>(msg)); break;
        case KT_MSG_REQ_NTF: on_request(static_cast<KT_MsgReqNtf&>(msg)); break;
        case KT_MSG_REQ_LOG: on_request_log(static_cast<KT_MsgReqLog&>(msg)); break;
        case KT_MSG_REQ_PARAMS: on_request_params(static_cast<KT_MsgReqParams&>(msg)); break;
        case KT_MSG_FILE_OP: on_file_op(static_cast<KT_MsgFileOp&>(msg)); break;
        case KT_MSG_SESS_NTF: on_session(static_cast<KT_MsgSessNtf&>(msg)); break;
        case KT_MSG_MAN_NTF: on_manager(static_cast<KT_MsgManNtf&>(msg)); break;
        case KT_MSG_LOGIN_STAT_NTF: on_login_status(static_cast<KT_MsgLoginStatNtf&>(msg)); break;
        case KT_MSG_PROG_NTF: on_progress(static_cast<KT_MsgProgNtf&>(msg)); break;
        case KT_MSG_CMD: on_command(static_cast<KT_MsgCmd&>(msg)); break;
        case KT_MSG_LOG: on_log(static_cast<KT_MsgLog&>(msg)); break;
        default: on_other(msg); break;
    }
}

void KT_TvxEvents::on_other(KT_Msg& msg) {
    (void)msg.process();
}

// Defined here and not in the header, where KT_MsgReqNtf is only declared: passing it on as a
// KT_Msg needs the complete class.
void KT_TvxEvents::on_request(KT_MsgReqNtf& msg) {
    on_other(msg);
}

void KT_TvxEvents::on_request_log(KT_MsgReqLog& msg) {
    on_other(msg);
}

void KT_TvxEvents::on_request_params(KT_MsgReqParams& msg) {
    on_other(msg);
}

void KT_TvxEvents::on_session(KT_MsgSessNtf& msg) {
    on_other(msg);
}
