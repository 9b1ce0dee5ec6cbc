// KT_Grell: a connection worker. It executes the requests that its pool hands over
// (`assign_req`) one at a time on a pooled thread of its own: `run` waits for work, calls the
// protocol's `exec_req`, then `finish` gives the request its final status (6 Ready, 7 Error,
// 8 Cancelled, or 5 Restarting from the network workers). The worker object outlives its thread;
// after `terminate` ended a thread, the next assignment starts a new one.
//
// Lock order: the worker lock, then the request's status lock (`assign_req` sets the request
// running under the worker lock; `finish` releases it before it calls into the request).
#pragma once

#include <atomic>
#include <cstdint>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_informer.h"
#include "core/kt_string.h"
#include "core/kt_thread.h"
#include "requests/kt_req_types.h"

class KT_FileReq;

class KT_API KT_Grell : public KT_Thread {
public:
    explicit KT_Grell(KT_Informer* informer);
    KT_Grell(const KT_Grell&) = delete;
    KT_Grell& operator=(const KT_Grell&) = delete;
    // Subclasses wait for the thread's end in their own destructors first.
    ~KT_Grell() override;

    // Called by the pool on its queue thread after the request's prestart. False when no thread
    // could be started; the request has then already ended with status 7.
    bool assign_req(KT_FileReq* req);
    // Whether the worker cannot take the request now: it holds one.
    virtual bool busy(KT_FileReq* req);
    virtual void set_id(std::uint32_t id) { id_ = id; }
    virtual bool is_trans() const = 0;

    std::uint32_t id() const { return id_; }
    bool fast() const { return fast_.load(); }
    bool proven() const { return proven_.load(); }
    bool persistent() const { return persistent_; }
    void set_persistent(bool on) { persistent_ = on; }
    std::uint32_t params_ver() const { return params_ver_; }
    void set_params_ver(std::uint32_t ver) { params_ver_ = ver; }
    void set_owner(KT_Stoppable* owner) { owner_ = owner; }
    KT_Informer* informer() const { return informer_; }
    // Signalled while the worker holds no request.
    KT_Event& idle_event() { return idle_event_; }
    KT_REQ_STAT result() const { return result_; }

protected:
    bool run() override;
    void stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) override;

    // Ends the current request, if any, with `result_`.
    void finish();
    // The result after exec_req: 7, 8 when the request was stopped, 6 when it stayed executed.
    virtual void set_result(KT_FileReq* req, bool ok);
    // Waits until the request is not paused; false without a request.
    virtual bool exec_req(KT_FileReq* req);
    // A status notification of this worker (kind 1).
    void send_status(const KT_String& status, const KT_String& detail);
    // The end of a network worker's exec_req: the result, the error text of a failed request
    // (`last_err`, the protocol's last error) as the request's error message, and the final
    // "Ready" or "Error" notification with that text.
    void report_end(KT_FileReq* req, bool ok, const KT_String& last_err);

    KT_REQ_STAT result_ = KT_REQ_STAT_ERROR;
    std::uint32_t result_code_ = 0;
    KT_String status_text_;
    std::atomic<bool> terminate_{false};
    std::atomic<bool> proven_{false};

private:
    KT_Lock grell_lock_;
    KT_Event work_event_{false, false};
    KT_Event idle_event_{false, true};
    std::atomic<bool> fast_{false};
    std::uint32_t id_ = 0;
    std::uint32_t params_ver_ = 0;
    std::atomic<KT_FileReq*> req_{nullptr};
    bool persistent_ = false;
    KT_Stoppable* owner_ = nullptr;
    KT_Informer* informer_;
};
