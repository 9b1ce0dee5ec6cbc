// Adding requests to a request queue with duplicate tests: N listings are added (one in ten the
// duplicate of an earlier queued one) and one queue pass moves them in, cancels the replaced ones
// and removes them. The cost per added request should stay the same from 1,000 to 100,000
// (guidance: linear), since duplicates are looked up by key rather than searched for.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "core/kt_err_handler.h"
#include "core/kt_path.h"
#include "model/kt_fman_opts.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_file_req_ops.h"

namespace {

class BenchQueue : public KT_FileReqMan {
public:
    ~BenchQueue() override { shutdown(); }
    KT_FileReqManOpts opts() const override { return opts_; }
    bool process_ntf(KT_Msg*) override { return true; }
    // The notifications of the requests are not the subject here.
    void drop_messages() {
        while (KT_Msg* msg = informer().pop()) KT_Informer::destroy(msg);
    }

private:
    KT_FileReqManOpts opts_{1, 0};
};

KT_PathDef dir_path(std::int64_t n) {
    KT_PathDef path;
    (void)path.append(KT_String(u"srv"));
    (void)path.append(KT_String::format_impl(u"dir%I64d", n));
    return path;
}

void BM_QueueAddWithDuplicates(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    KT_ErrHandler eh;
    for (auto _ : state) {
        state.PauseTiming();
        auto q = std::make_unique<BenchQueue>();
        state.ResumeTiming();
        for (std::int64_t i = 0; i < n; ++i) {
            // Every tenth request lists the directory of the one added just before it.
            const std::int64_t dir = i % 10 == 9 ? i - 1 : i;
            q->add(new KT_FileReqScan(eh, dir_path(dir), nullptr, false, false), nullptr, nullptr,
                   KT_REQ_STAT_QUEUED, nullptr);
        }
        q->run_once();
        state.PauseTiming();
        q->drop_messages();
        q.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_add"] = benchmark::Counter(
        static_cast<double>(n) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QueueAddWithDuplicates)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
