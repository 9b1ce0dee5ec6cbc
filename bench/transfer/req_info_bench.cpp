// The Request Info window's rows for a request of 100,000 files, off screen with the tree shown:
// the first log message fills the rows, then messages of 10,000 elements update every row in
// place as a running request's log does. Prints the time to fill and the time to update all rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>

#include <cstdio>
#include <memory>
#include <string>

#include "model/kt_req_records.h"
#include "transfer/client/reqinfo/ui/req_info_model.h"

namespace {

constexpr std::uint32_t kFiles = 100000;
constexpr std::uint32_t kBatch = 10000;

QApplication& App() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "req_info_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Elements `first` to `last` - 1 of the copy, in the given state.
KT_FileReqLog Log(std::uint32_t first, std::uint32_t last, std::int32_t state, const char16_t* text,
                  std::int32_t percent) {
    KT_FileReqLog log;
    log.set_flags(KT_FILE_REQ_LOG_LINES);
    for (std::uint32_t seq = first; seq < last; ++seq) {
        const KT_String name = KT_String::format_impl(u"access-%06u.log", seq);
        (void)log.insert(std::make_unique<KT_FileReqLogElem>(
            KT_FILE_REQ_LOG_COPY, std::uint8_t{0x03}, 1u, seq, KT_Time(1781000000 + seq), name,
            state, text, false, percent, KT_String()));
    }
    return log;
}

void BM_FillAndUpdate100kRows(benchmark::State& state) {
    QApplication& app = App();
    const KT_FileReqLog fill = Log(1, kFiles + 1, 0, u"Waiting", -1);
    std::vector<KT_FileReqLog> updates;
    for (std::uint32_t first = 1; first <= kFiles; first += kBatch)
        updates.push_back(Log(first, first + kBatch, 2, u"Transferred", 100));
    double fill_ms = 0, update_ms = 0;
    for (auto _ : state) {
        tarvex::CReqInfoModel model;
        QTreeView view;
        view.setUniformRowHeights(true);
        view.setModel(&model);
        view.resize(800, 600);
        view.show();
        app.processEvents();
        QElapsedTimer timer;
        timer.start();
        model.Apply(fill, u"top", u"", 0);
        app.processEvents();
        fill_ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        for (const KT_FileReqLog& update : updates) {
            model.Apply(update, u"top", u"", 0);
            app.processEvents();
        }
        update_ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (model.log().size() != kFiles) state.SkipWithError("rows were added on update");
    }
    state.counters["fill_ms"] = fill_ms;
    state.counters["update_ms"] = update_ms;
    std::printf("Request Info, %u files: fill %.1f ms, update in place %.1f ms\n", kFiles, fill_ms,
                update_ms);
}
BENCHMARK(BM_FillAndUpdate100kRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
