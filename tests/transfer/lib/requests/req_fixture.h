// A request queue and a request kind for tests, a worker pool that only records what it is given,
// and a clock the test moves by hand. Queues are driven pass by pass with run_once unless a test
// starts the thread. A test declares its observers before its queue: the queue completes them when
// it deletes the requests.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "core/kt_err_handler.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_time.h"
#include "model/kt_fman_opts.h"
#include "model/kt_msg_ext.h"
#include "requests/kt_file_req.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_req_pool.h"

namespace req_fixture {

inline constexpr std::int64_t kStart = 1'800'000'000;  // seconds since 1970

class TestQueue : public KT_FileReqMan {
public:
    TestQueue() {
        set_clock([this] { return KT_Time(now_s.load()); });
    }
    ~TestQueue() override { shutdown(); }

    KT_FileReqManOpts opts() const override {
        std::lock_guard<std::mutex> g(l_opts_);
        return opts_;
    }
    void set_retries(std::uint32_t n) {
        std::lock_guard<std::mutex> g(l_opts_);
        opts_.set_nretries(n);
    }
    void set_case_sens(bool on) {
        std::lock_guard<std::mutex> g(l_opts_);
        opts_.man_path().set_case_sens(on);
    }
    void set_rest_wait(std::uint32_t s) {
        std::lock_guard<std::mutex> g(l_opts_);
        opts_.set_rest_wait(s);
    }
    bool process_ntf(KT_Msg*) override { return true; }
    // With `keep`, processed requests stay until they are marked delete forced.
    bool auto_rm(KT_FileReq*, KT_REQ_STAT*, bool) override { return !keep.load(); }

    std::uint32_t entries() { return queue().entries(); }
    KT_FileReq* at(unsigned i) { return queue().at(i); }
    // Moves the clock on.
    void advance(std::int64_t seconds) { now_s += seconds; }

    // Counts the notifications of the kind and drops every message.
    int drain(KT_REQ_NTF kind) {
        int n = 0;
        while (KT_Msg* msg = informer().pop()) {
            if (auto* ntf = dynamic_cast<KT_MsgReqNtf*>(msg); ntf && ntf->ntf() == kind) ++n;
            KT_Informer::destroy(msg);
        }
        return n;
    }

    std::atomic<bool> keep{false};
    std::atomic<std::int64_t> now_s{kStart};

private:
    mutable std::mutex l_opts_;
    KT_FileReqManOpts opts_{1, 0};
};

// A request whose duplicates share its key; it may start suspended until a time.
class TestReq : public KT_FileReq {
public:
    explicit TestReq(KT_ErrHandler& eh, int key = 0, KT_Time start = KT_Time())
        : KT_FileReq(eh), key_(key), start_(start) {}
    ~TestReq() override { set_term_status(); }

    const char16_t* op_word() override { return u"Test"; }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_CRAWL; }
    bool is_dupl(const KT_FileReq& added) const override {
        const auto* o = dynamic_cast<const TestReq*>(&added);
        return o && o->key_ == key_ && key_ != 0;
    }
    std::size_t dupl_key() const override { return static_cast<std::size_t>(key_); }
    KT_Time tm_start_susp() const override { return start_; }

private:
    int key_;
    KT_Time start_;
};

// Takes every request it is offered (setting it running, as a worker does) unless told to answer
// otherwise.
class RecordingPool : public KT_FileReqPool {
public:
    KT_PoolAnswer assign(KT_FileReq* req) override {
        std::lock_guard<std::mutex> g(lock);
        if (answer == KT_PoolAnswer::assigned) {
            req->set_status(KT_REQ_STAT_RUNNING);
            taken.push_back(req);
        }
        return answer;
    }
    std::vector<KT_FileReq*> took() {
        std::lock_guard<std::mutex> g(lock);
        return taken;
    }

    std::mutex lock;
    KT_PoolAnswer answer = KT_PoolAnswer::assigned;
    std::vector<KT_FileReq*> taken;
};

// Adds the request (expecting the queue to take it) and answers its id.
inline std::uint32_t add(TestQueue& q, KT_FileReq* req, KT_REQ_STAT status = KT_REQ_STAT_QUEUED,
                         KT_FileReqObs* obs = nullptr) {
    std::uint32_t id = 0;
    EXPECT_TRUE(q.add(req, nullptr, obs, status, &id));
    return id;
}

}  // namespace req_fixture
