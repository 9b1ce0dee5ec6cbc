// The library's messages as typed events: each kind reaches its own handler in the order sent,
// a kind without one processes itself, and a host may stop draining after any message.
#include <gtest/gtest.h>

#include <string>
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

}  // namespace tvx_events_test
