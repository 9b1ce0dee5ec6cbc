#include "engine/kt_grell.h"

#include "core/kt_msg.h"
#include "requests/kt_file_req.h"

KT_Grell::KT_Grell(KT_Informer* informer) : KT_Thread(false), informer_(informer) {}

KT_Grell::~KT_Grell() {
    if (owner_) owner_->stop_unreg(this);
}

bool KT_Grell::assign_req(KT_FileReq* req) {
    {
        KT_LockGuard g(grell_lock_);
        // A thread that ended after `terminate` must be gone before a new one starts.
        if (terminate_.load()) KT_Thread::wait_term();
        fast_ = false;
        terminate_ = false;
        result_ = KT_REQ_STAT_ERROR;
        result_code_ = 0;
        status_text_.clear();
        req_ = req;
        req->reset_executed();
        req->set_status(KT_REQ_STAT_RUNNING);
        idle_event_.reset();
        work_event_.set();
    }
    if (!running() && !start()) {
        finish();
        return false;
    }
    return true;
}

bool KT_Grell::busy(KT_FileReq* /*req*/) {
    KT_LockGuard g(grell_lock_);
    return req_.load() != nullptr;
}

bool KT_Grell::run() {
    bool ok = true;
    while (!terminate_.load()) {
        if (stopped()) break;
        work_event_.wait(KT_INFINITE);
        if (stopped()) break;
        if (KT_FileReq* req = req_.load()) {
            fast_ = req->fast_proc();
            if (!exec_req(req)) ok = false;
            finish();
        }
    }
    // A request that was assigned but never begun ends here without being executed.
    finish();
    return ok;
}

void KT_Grell::stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) {
    KT_Thread::stop_done(level, own_type);
    KT_LockGuard g(grell_lock_);
    work_event_.set();
}

void KT_Grell::finish() {
    fast_ = true;
    if (req_.load() == nullptr) return;
    KT_FileReqObsData data;
    KT_REQ_STAT result = KT_REQ_STAT_ERROR;
    KT_FileReq* req = nullptr;
    {
        // The outcome is taken with the request: once req_ is null the pool may hand this worker
        // its next request, whose start resets them.
        KT_LockGuard g(grell_lock_);
        req = req_.exchange(nullptr);
        result = result_;
        data.value = result_code_;
        data.text = status_text_;
        idle_event_.set();
    }
    if (req == nullptr) return;
    if (!proven_.load() && KT_FileReq::processed(result)) proven_ = true;
    req->req_preterm();
    req->set_status(result, false, data);
}

void KT_Grell::set_result(KT_FileReq* req, bool ok) {
    result_ = KT_REQ_STAT_ERROR;
    if (req_.load() == nullptr || req == nullptr) return;
    req->set_executed(ok);
    if (req->stopped()) {
        result_ = KT_REQ_STAT_CANCELLED;
    } else if (req->executed()) {
        result_ = KT_REQ_STAT_READY;
    }
}

bool KT_Grell::exec_req(KT_FileReq* req) {
    if (req == nullptr) return false;
    req->wait_npaused();
    return true;
}

void KT_Grell::send_status(const KT_String& status, const KT_String& detail) {
    if (informer_) informer_->send(new KT_MsgGrellNtf(KT_GRELL_STATUS, id_, status, detail));
}

void KT_Grell::report_end(KT_FileReq* req, bool ok, const KT_String& last_err) {
    set_result(req, ok);
    const bool done = req->executed() && !req->stopped();
    const KT_String error = done || req->stopped() ? KT_String() : last_err;
    if (KT_FileReq::processed(result_)) req->set_err_msg(error);
    send_status(KT_String(done ? u"Ready" : u"Error"), error);
}
