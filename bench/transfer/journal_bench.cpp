// Transfer journals under load: the cost of one appended file-operation record and of one
// in-place patch (a record's state, and the request status in the head), each over 100,000
// operations on one journal held open. The journal folder is a temporary folder ($TMPDIR, else
// /tmp) removed afterwards.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/kt_file.h"
#include "journal_bench_util.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_trans.h"

namespace {

namespace fs = std::filesystem;

// Measures three kinds of write to a journal that stays open: appending records, changing the
// state of existing ones and changing the request status. Each benchmark takes its own journal
// from new_log, which also sets up the shared folder, and deletes it after the timed loop. entry
// builds the record, and its path decides whether a write adds a record or meets one written
// before. The iteration count is fixed, so a journal reaches the same size in each run.
constexpr int kOps = 100000;

// A minimal concrete parameter type, with no data of its own, so that a journal can be
// instantiated. clone returns a copy owned by the caller.
class Params : public KT_FileReqTransParams {
public:
    std::unique_ptr<KT_FileReqTransParams> clone() const override {
        return std::make_unique<Params>(*this);
    }
    std::uint32_t type() const override { return 17; }
};

class Log : public KT_TransLogTrans {
public:
    using KT_TransLogTrans::KT_TransLogTrans;
    std::uint8_t type() const override { return KT_LOG_DEL; }
    Params params;

protected:
    // The returned pointer refers to the member, so it stays owned by the log and is valid only as
    // long as the log lives.
    KT_FileReqTransParams* params_impl() override { return &params; }
};

std::unique_ptr<Log> new_log(benchmark::State& state) {
    // Created on the first call and shared by the later ones; it lasts until program exit.
    static const benchutil::JournalFolder folder("rktstd-journal");
    if (!folder.ok) {
        // SkipWithError does not leave the function, so a null result tells the caller to return
        // before its loop.
        state.SkipWithError("journal folder");
        return nullptr;
    }
    auto log = std::make_unique<Log>(KT_TmpFileMan::singleton().tmp_name(KT_PATH_REQUESTS, {}));
    if (!log->create()) {
        state.SkipWithError("create");
        return nullptr;
    }
    return log;
}

// For i = 7 the parts are a slash, logs and access-000007.log. The zero padding keeps all paths
// the same length for any index used here, so records do not differ in size because of their
// number.
KT_TransLogFileGrpFop entry(int i, std::uint8_t state) {
    KT_TransLogFileGrpFop f;
    f.path.clear(false);
    (void)f.path.append(u"/");
    (void)f.path.append(u"logs");
    (void)f.path.append(KT_String::format_impl(u"access-%06d.log", i));
    f.state = state;
    f.op = 2;
    return f;
}

void BM_JournalAppendRecord(benchmark::State& state) {
    auto log = new_log(state);
    if (!log) return;
    int i = 0;
    for (auto _ : state) {
        // The index grows with each pass, so no path comes twice and each call adds a new record.
        if (!log->set_status(entry(i++, KT_FOP_PENDING), nullptr)) state.SkipWithError("append");
    }
    state.SetItemsProcessed(state.iterations());
    (void)log->del_log();
}
BENCHMARK(BM_JournalAppendRecord)->Iterations(kOps)->Unit(benchmark::kMicrosecond);

void BM_JournalPatchRecord(benchmark::State& state) {
    auto log = new_log(state);
    if (!log) return;
    // These records are written before the loop, so the timed calls meet paths that already exist.
    constexpr int kEntries = 1000;
    for (int i = 0; i < kEntries; ++i)
        if (!log->set_status(entry(i, KT_FOP_PENDING), nullptr)) state.SkipWithError("append");
    int i = 0;
    for (auto _ : state) {
        // The state flips with each sweep over the 1000 records: passes 0 to 999 write DONE, 1000
        // to 1999 PENDING, and so on for 100 sweeps. A patch therefore changes the stored value
        // instead of repeating it.
        const std::uint8_t s = (i / kEntries) % 2 ? KT_FOP_PENDING : KT_FOP_DONE;
        if (!log->set_status(entry(i++ % kEntries, s), nullptr)) state.SkipWithError("patch");
    }
    state.SetItemsProcessed(state.iterations());
    (void)log->del_log();
}
BENCHMARK(BM_JournalPatchRecord)->Iterations(kOps)->Unit(benchmark::kMicrosecond);

void BM_JournalPatchStatus(benchmark::State& state) {
    auto log = new_log(state);
    if (!log) return;
    std::uint32_t s = KT_REQ_STAT_RUNNING;
    for (auto _ : state) {
        // Flipped before the write, so the first pass writes PAUSED, the second RUNNING, and no
        // two passes in a row write the same value.
        s = s == KT_REQ_STAT_RUNNING ? KT_REQ_STAT_PAUSED : KT_REQ_STAT_RUNNING;
        if (!log->set_req_status(s)) state.SkipWithError("patch");
    }
    state.SetItemsProcessed(state.iterations());
    (void)log->del_log();
}
BENCHMARK(BM_JournalPatchStatus)->Iterations(kOps)->Unit(benchmark::kMicrosecond);

}  // namespace
