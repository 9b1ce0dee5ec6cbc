// The request list under load: 50 workers report progress of their requests into a list of
// 10,000 requests for two seconds, through an informer that the user-interface thread polls every
// 250 ms as the main window does. Prints the user-interface thread's busy share (time spent
// handling events over wall time), the messages handled and the rows painted again.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/kt_err_handler.h"
#include "core/kt_informer.h"
#include "model/kt_file_req_info_man.h"
#include "model/kt_msg_ext.h"
#include "requests/kt_file_req.h"
#include "transfer/client/requests/ui/trans_list_view.h"

namespace {

// Fills a request list, then has worker threads send change messages to an informer while the main
// thread runs the Qt event loop. A timer on the main thread empties the informer, and each message
// passes through the feeder to the model attached to the list. The application object adds up the
// time spent delivering events, which is set against wall time at the end. Workers only build
// messages, send them and count them; model and view are left to the main thread.
constexpr int kWorkers = 50;
constexpr std::uint32_t kRequests = 10000;
constexpr auto kRun = std::chrono::seconds(2);
constexpr auto kWorkerStep = std::chrono::milliseconds(10);

// Counts the time the thread spends delivering events (outermost deliveries only).
class TimedApp : public QApplication {
public:
    using QApplication::QApplication;
    // Delivering one event can deliver others from within. Only the outermost call is timed, so a
    // 5 ms delivery containing a nested one of 2 ms adds 5 ms, not 7.
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            const bool r = QApplication::notify(receiver, event);
            --depth_;
            return r;
        }
        QElapsedTimer timer;
        timer.start();
        const bool r = QApplication::notify(receiver, event);
        busy_ns += timer.nsecsElapsed();
        --depth_;
        return r;
    }
    std::int64_t busy_ns = 0;

private:
    int depth_ = 0;
};

TimedApp& App() {
    // A platform already chosen in the environment is kept; otherwise the off-screen one lets this
    // run without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they are static and live as long as it
    // does.
    static int argc = 1;
    static char name[] = "request_list_bench";
    static char* argv[] = {name, nullptr};
    static TimedApp* app = new TimedApp(argc, argv);
    return *app;
}

class Req : public KT_FileReq {
public:
    explicit Req(KT_ErrHandler& eh) : KT_FileReq(eh) {}
    ~Req() override { set_term_status(); }
    const char16_t* op_word() override { return u"Copy"; }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_TRANS_CP; }
};

// A short-lived request supplies the info, then the operation and description are overwritten. The
// step goes into the text, so successive updates of a row differ. Workers call this concurrently,
// which is why its objects are all local.
KT_FileReqInfo Running(std::uint32_t step) {
    KT_ErrHandler eh;
    Req req(eh);
    (void)req.set_status(KT_REQ_STAT_RUNNING, true);
    KT_FileReqInfo info;
    req.get_info(info);
    info.set_operation(u"Copy");
    info.set_descr(KT_String::format_impl(u"/logs/access.log (%u KB)", step));
    return info;
}

// Hands request notifications to the model, as the transfer manager does.
class Feeder : public KT_MsgProcessor {
public:
    explicit Feeder(KT_FileReqInfoMan& model) : model_(model) {}
    bool process_ntf(KT_Msg* msg) override { return model_.process_ntf(msg, nullptr); }

private:
    // Messages carry a pointer to the feeder, so both it and this model must outlive the
    // processing of messages.
    KT_FileReqInfoMan& model_;
};

void BM_ProgressIntoRequestList(benchmark::State& state) {
    TimedApp& app = App();
    KT_Informer::set_interactive(false);
    for (auto _ : state) {
        KT_FileReqInfoMan model;
        Feeder feeder(model);
        KT_Informer informer(false);
        tarvex::CTransListView list;
        list.resize(600, 400);
        list.show();
        list.Attach(&model);
        // The rows are added directly to the model, without the informer, before any worker
        // starts.
        for (std::uint32_t id = 1; id <= kRequests; ++id) {
            KT_MsgReqNtf added(KT_REQ_NTF_ADDED, id);
            added.info() = Running(0);
            (void)model.process_ntf(&added, nullptr);
        }
        QApplication::processEvents();

        std::atomic<bool> stop{false};
        std::atomic<std::uint64_t> sent{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&, w] {
                std::uint32_t step = 0;
                const std::uint32_t per = kRequests / kWorkers;
                while (!stop.load()) {
                    ++step;
                    for (std::uint32_t i = 0; i < 4; ++i) {
                        // Each worker owns 200 ids: worker 0 has 1 to 200, worker 49 has 9801 to
                        // 10,000. Worker 2 at step 1 begins with 1 + 400 + 4 = 405, and 50 steps
                        // take it once round its range.
                        const std::uint32_t id = 1 + w * per + (step * 4 + i) % per;
                        auto msg = std::make_unique<KT_MsgReqNtf>(KT_REQ_NTF_CHANGED, id);
                        msg->info() = Running(step);
                        msg->set_processor(&feeder);
                        // release() gives up ownership here; after popping, the message is freed
                        // with KT_Informer::destroy.
                        informer.send(msg.release());
                        sent.fetch_add(1);
                    }
                    // With four messages per step, the 50 workers send at most about 20,000
                    // messages a second.
                    std::this_thread::sleep_for(kWorkerStep);
                }
            });
        }
        std::uint64_t handled = 0;
        QTimer poll;
        poll.setInterval(250);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            while (KT_Msg* msg = informer.pop()) {
                (void)msg->process();
                KT_Informer::destroy(msg);
                ++handled;
            }
            informer.inform();
        });
        poll.start();
        // The update count and busy time are taken afresh here, so filling the list doesn't count.
        const std::uint64_t updates_before = list.row_updates();
        app.busy_ns = 0;
        QElapsedTimer wall;
        wall.start();
        // processEvents returns when nothing is pending, so this loop spins; idle turns add to
        // wall time but not to the busy time.
        while (wall.elapsed() < std::chrono::duration_cast<std::chrono::milliseconds>(kRun).count())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Wall time is read before the workers are stopped, so waiting for them to finish isn't
        // included.
        const double wall_ns = static_cast<double>(wall.nsecsElapsed());
        stop = true;
        // Once the workers are joined nothing more is sent. What is still queued is then destroyed
        // unprocessed, so more messages can be sent than handled.
        for (std::thread& t : workers) t.join();
        poll.stop();
        while (KT_Msg* msg = informer.pop()) KT_Informer::destroy(msg);

        state.counters["ui_busy_share"] = static_cast<double>(app.busy_ns) / wall_ns;
        state.counters["messages_sent"] = static_cast<double>(sent.load());
        state.counters["messages_handled"] = static_cast<double>(handled);
        state.counters["rows_updated"] = static_cast<double>(list.row_updates() - updates_before);
        std::printf("UI thread busy %.1f%% of %.1f s: %llu progress messages, %llu row updates\n",
                    100.0 * static_cast<double>(app.busy_ns) / wall_ns, wall_ns / 1e9,
                    static_cast<unsigned long long>(handled),
                    static_cast<unsigned long long>(list.row_updates() - updates_before));
    }
}

BENCHMARK(BM_ProgressIntoRequestList)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
