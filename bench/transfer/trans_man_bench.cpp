// Start-up of the transfer manager: load_req and init_req over a journal folder that holds one
// top request with N child journals (each names the top journal as its parent) and N per-file
// sub-journals that the top request's records name, at N = 1,000 and 4,000. Children and
// sub-journals are found through indexes, so the time grows with N. The folder is written once
// and read by every run; a run's requests are deleted with its manager, their files stay.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "../../tests/transfer/lib/engine/trans_man_fixture.h"
#include "journal_bench_util.h"

namespace {

using trans_man_test::Lookup;
using trans_man_test::TestLog;
using trans_man_test::TestTransMan;

KT_String new_name() {
    return KT_TmpFileMan::singleton().tmp_name(KT_PATH_REQUESTS, KT_String());
}

// A per-file sub-journal.
bool write_sub(const KT_String& name) {
    const std::string b = trans_man_test::sub_journal_bytes();
    std::FILE* f = std::fopen(KT_File::native(name).c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

bool write_tree(int n) {
    TestLog top(new_name());
    if (!top.create() || !top.set_req_status(KT_REQ_STAT_RUNNING)) return false;
    for (int i = 0; i < n; ++i) {
        TestLog child(new_name());
        child.init_link(static_cast<std::uint32_t>(i + 1), top.file_name());
        if (!child.create() || !child.set_req_status(KT_REQ_STAT_RUNNING)) return false;
        KT_TransLogFileGrpFop f;
        f.path.clear(false);
        (void)f.path.append(u"/");
        (void)f.path.append(KT_String::format_impl(u"file-%06d.log", i));
        f.op = 2;
        const KT_String sub = new_name();
        f.sub.set_full(sub);
        if (!write_sub(sub) || !top.set_status(f, nullptr)) return false;
    }
    return true;
}

void BM_StartUp(benchmark::State& state) {
    static std::unique_ptr<benchutil::JournalFolder> folder;
    static int written = 0;
    const int n = static_cast<int>(state.range(0));
    if (written != n) {
        folder.reset();
        folder = std::make_unique<benchutil::JournalFolder>("rktstd-trans-man");
        if (!folder->ok || !write_tree(n)) {
            state.SkipWithError("journal folder");
            return;
        }
        written = n;
    }
    Lookup lookup;
    std::atomic<bool> cancel{false};
    for (auto _ : state) {
        TestTransMan man;
        const bool ok = man.load_req(lookup, cancel, nullptr) && man.init_req(cancel, nullptr);
        if (!ok || man.reqs().size() != static_cast<std::size_t>(n) + 1) {
            state.SkipWithError("start-up");
            return;
        }
        state.PauseTiming();
        man.drain();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (2 * n + 1));
}
BENCHMARK(BM_StartUp)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
