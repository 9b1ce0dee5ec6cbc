// The library's messages as typed events: each kind reaches its own handler in the order sent,
// a kind without one processes itself, and a host may stop draining after any message; a window
// that listens to an informer is woken for every message, never after it left.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "facade/kt_tvx_events.h"

namespace tvx_events_test {

// The library object behind the messages: counts those that process themselves.
class Processor : public KT_MsgProcessor {
public:
    bool process_ntf(KT_Msg* msg) override {
        processed.push_back(msg->type());
        return true;
    }
    std::vector<KT_MSG> processed;
};

class Recorder : public KT_TvxEvents {
public:
    std::vector<std::string> seen;
    unsigned stop_after = 0;  // 0: never stop

protected:
    void on_std(KT_MsgStdNtf& msg) override {
        seen.push_back("std " + std::to_string(msg.ntf()));
    }
    void on_error(KT_MsgErrNtf& msg) override {
        seen.push_back("error " + std::to_string(msg.prio()));
    }
    void on_progress(KT_MsgProgNtf& msg) override {
        seen.push_back("progress " + std::to_string(msg.p()));
    }
    void on_manager(KT_MsgManNtf& msg) override {
        seen.push_back(kt_man_note(msg) == KT_ManNote::kRefused ? "refused" : "manager");
    }
    bool keep_draining() const override {
        return stop_after == 0 || seen.size() < stop_after;
    }
};

class TvxEvents : public ::testing::Test {
protected:
    TvxEvents() { informer.set_processor(&processor); }
    Processor processor;
    KT_Informer informer{false};
};

TEST_F(TvxEvents, EachKindReachesItsHandlerInTheOrderSent) {
    informer.send(new KT_MsgProgNtf(40));
    informer.send(new KT_MsgStdNtf(KT_STD_NTF_QUEUE_DONE));
    informer.send(new KT_MsgCmd(KT_String(u"HELP")));  // no handler of its own
    informer.send(new KT_MsgErrNtf(2, KT_String(u"failed")));
    informer.send(new KT_MsgManNtf(KT_FileManId(), static_cast<KT_MAN_NTF>(KT_ManNote::kRefused), KT_String()));
    Recorder events;
    EXPECT_EQ(events.drain(informer), 5u);
    EXPECT_EQ(events.seen, (std::vector<std::string>{
                               "progress 40", "std " + std::to_string(KT_STD_NTF_QUEUE_DONE),
                               "error 2", "refused"}));
    EXPECT_EQ(processor.processed, (std::vector<KT_MSG>{KT_MSG_CMD}))
        << "a kind without a handler processes itself";
    EXPECT_EQ(informer.queued(), 0u);
    EXPECT_EQ(events.drain(informer), 0u);
}

TEST_F(TvxEvents, AHostMayStopAfterAMessageAndTheRestStayQueued) {
    for (std::uint32_t p : {10u, 20u, 30u}) informer.send(new KT_MsgProgNtf(p));
    Recorder events;
    events.stop_after = 2;
    EXPECT_EQ(events.drain(informer), 2u);
    EXPECT_EQ(informer.queued(), 1u);
    events.stop_after = 0;
    EXPECT_EQ(events.drain(informer), 1u);
    EXPECT_EQ(events.seen,
              (std::vector<std::string>{"progress 10", "progress 20", "progress 30"}));
}

TEST_F(TvxEvents, DeliverHandsOneMessageOverAndLeavesItToTheCaller) {
    Recorder events;
    KT_MsgProgNtf progress(99);
    events.deliver(progress);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"progress 99"}));
}

// A window's wake-ups: the notifier counts those that reach a live target and those that reach
// one that has already gone (the target is a flag, true while the window lives).
std::atomic<int> woken{0};
std::atomic<int> dead{0};

class Listening : public TvxEvents {
protected:
    void SetUp() override {
        woken = 0;
        dead = 0;
        KT_Informer::set_ntf_msg(0x8002);
        KT_Informer::set_notifier([](void* target, unsigned) {
            if (static_cast<std::atomic<bool>*>(target)->load())
                ++woken;
            else
                ++dead;
        });
    }
    void TearDown() override {
        KT_Informer::set_notifier(nullptr);
        KT_Informer::set_ntf_msg(0);
    }
};

// Sends one more message from inside the handler of the first, as a library thread may while a
// handler's dialog is open.
class Resender : public KT_TvxEvents {
public:
    explicit Resender(KT_Informer& informer) : informer_(informer) {}
    std::vector<std::uint32_t> seen;
    int woken_in_handler = -1;

protected:
    void on_progress(KT_MsgProgNtf& msg) override {
        seen.push_back(msg.p());
        if (msg.p() != 1) return;
        const int before = woken;
        informer_.send(new KT_MsgProgNtf(2));
        woken_in_handler = woken - before;
    }

private:
    KT_Informer& informer_;
};

TEST_F(Listening, WhatWaitsIsAnnouncedWhenTheWindowListensAndWhatComesDuringAHandlerToo) {
    std::atomic<bool> window{true};
    informer.send(new KT_MsgProgNtf(1));
    EXPECT_EQ(woken, 0) << "the library's informers announce nothing until a window listens";
    KT_TvxEvents::listen(informer, &window);
    EXPECT_EQ(woken, 1) << "a message sent before the window listened";
    Resender events(informer);
    EXPECT_EQ(events.drain(informer), 2u);
    EXPECT_EQ(events.woken_in_handler, 1) << "a message sent while a handler runs wakes again";
    EXPECT_EQ(events.seen, (std::vector<std::uint32_t>{1, 2}));
    // Once drained, each new batch wakes once.
    const int before = woken;
    informer.send(new KT_MsgProgNtf(3));
    informer.send(new KT_MsgProgNtf(4));
    EXPECT_EQ(woken, before + 1);
    (void)events.drain(informer);

    // After unlisten nothing is announced; another window's listening is not undone by it.
    KT_TvxEvents::unlisten(informer, &window);
    const int after = woken;
    informer.send(new KT_MsgProgNtf(5));
    EXPECT_EQ(woken, after);
    std::atomic<bool> other{true};
    KT_TvxEvents::listen(informer, &other);
    EXPECT_EQ(woken, after + 1) << "the next window is told of what waits";
    KT_TvxEvents::unlisten(informer, &window);
    EXPECT_EQ(informer.target(), &other);
    KT_TvxEvents::unlisten(informer, &other);
    EXPECT_EQ(informer.target(), nullptr);
    EXPECT_EQ(dead, 0);
}

// Windows come and go while a library thread sends without a pause: no wake-up reaches a window
// after unlisten returned (it would be posted to a destroyed object).
TEST_F(Listening, NoWakeUpReachesAWindowThatLeft) {
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        for (std::uint32_t i = 0; !stop.load(); ++i) {
            informer.send(new KT_MsgProgNtf(i));
            if (informer.queued() > 64) std::this_thread::yield();
        }
    });
    class Counter : public KT_TvxEvents {
    protected:
        void on_progress(KT_MsgProgNtf& /*msg*/) override { ++count; }

    public:
        std::uint64_t count = 0;
    } events;
    // At least 2000 windows, and on until the sender's wake-ups have met a good many of them or
    // five seconds have passed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int round = 0;
         round < 2000 || (woken < 200 && std::chrono::steady_clock::now() < until); ++round) {
        auto window = std::make_unique<std::atomic<bool>>(true);
        KT_TvxEvents::listen(informer, window.get());
        (void)events.drain(informer);
        KT_TvxEvents::unlisten(informer, window.get());
        window->store(false);
    }
    stop = true;
    sender.join();
    EXPECT_EQ(dead, 0);
    EXPECT_GT(woken, 0);
}

}  // namespace tvx_events_test
