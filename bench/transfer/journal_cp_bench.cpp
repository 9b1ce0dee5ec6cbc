// Copy journals under load: the cost of one appended copy record and of one progress report of
// a per-file sub-journal (the record's transferred and total rewritten in place), each over
// 100,000 operations on one journal held open; and the move of a sub-journal's data area into
// the destination for a file of 256 MiB (single-stream and in four fragment blocks). The journal
// folder is a temporary folder ($TMPDIR, else /tmp) removed afterwards.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_trans_log_cp.h"
#include "journal_bench_util.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_trans_cp.h"

namespace {

namespace fs = std::filesystem;

// Times three journal operations with Google Benchmark: appending a copy record, reporting
// progress through a sub-journal that updates its parent's record, and moving a sub-journal's
// stored data into an output file. All of them share one folder object and take fresh journal
// names from the temporary-file manager. The first two start from the same helper-built request
// journal, while the third uses a sub-journal without a parent. Filling and clean-up stay outside
// the timed loops, and a failing step is reported through SkipWithError.
constexpr int kOps = 100000;
constexpr std::int64_t kLarge = std::int64_t{256} << 20;

// The function-local static makes the folder on the first call and removes it at process exit, so
// it outlives the journals in it. Callers test ok before they use it.
const benchutil::JournalFolder& folder() {
    static const benchutil::JournalFolder f("rktstd-journal-cp");
    return f;
}

KT_String next_name() {
    return KT_TmpFileMan::singleton().tmp_name(KT_PATH_REQUESTS, {});
}

KT_PathDefDir path_of(std::initializer_list<KT_String> names) {
    KT_PathDef p;
    for (const KT_String& n : names) (void)p.append(n);
    return KT_PathDefDir(p, false);
}

// A null result means the state is already marked as skipped, so callers just return.
std::unique_ptr<KT_TransLogTransCp> new_log(benchmark::State& state) {
    if (!folder().ok) {
        state.SkipWithError("journal folder");
        return nullptr;
    }
    KT_TransFileSet src;
    src.set_path(path_of({u"/", u"srv", u"logs"}).def());
    (void)src.add(u"access.log");
    KT_TransFileSet dst;
    dst.set_path(path_of({u"/", u"home", u"u"}).def());
    auto log = std::make_unique<KT_TransLogTransCp>(next_name(), src, dst,
                                                    KT_FileReqTransParamsCp());
    if (!log->create()) {
        state.SkipWithError("create");
        return nullptr;
    }
    return log;
}

// The number is padded to six digits, so entry(42) names access-000042.log. Over the 100,000
// operations each record has its own paths, all of equal length.
KT_TransLogFileGrpFopCp entry(int i) {
    KT_TransLogFileGrpFopCp r;
    const KT_String name = KT_String::format_impl(u"access-%06d.log", i);
    r.path_src = path_of({u"/", u"srv", u"logs", name});
    r.path_dst = path_of({u"/", u"home", u"u", name});
    r.status = KT_CP_RUNNING;
    r.tm_text = u"Dec 14 12:00";
    return r;
}

void BM_CopyRecordAppend(benchmark::State& state) {
    auto log = new_log(state);
    if (!log) return;
    int i = 0;
    for (auto _ : state) {
        // The record is built inside the loop, so making its paths and strings counts towards the
        // time of an append.
        if (!log->set_status(entry(i++), nullptr)) state.SkipWithError("append");
    }
    state.SetItemsProcessed(state.iterations());
    (void)log->del_log();
}
BENCHMARK(BM_CopyRecordAppend)->Iterations(kOps)->Unit(benchmark::kMicrosecond);

void BM_SubLogProgressPatch(benchmark::State& state) {
    auto log = new_log(state);
    if (!log) return;
    const KT_TransLogFileGrpFopCp rec = entry(0);
    // The declared size of 2^40 bytes stays far above the last reported position, 100,000 * 4096 =
    // 409,600,000.
    KT_FileDataExt src(u"access-000000.log", KT_String(), std::int64_t{1} << 40, KT_String(),
                       KT_String(), KT_String(), KT_Time(), KT_String(), KT_String());
    src.set_flags(KT_FD_SZ_EXACT);
    KT_TransLogCp sub(log.get(), KT_String(), src, rec.path_src, rec.path_dst);
    // The parent's record is written first, with the same paths the sub-journal was given, because
    // the progress reports are later read back from that record.
    if (!log->set_status(rec, nullptr) || !sub.set_file_name(next_name()) || !sub.create() ||
        !sub.set_state(KT_TransLogCp::kSending)) {
        state.SkipWithError("set-up");
        return;
    }
    std::int64_t pos = 0;
    for (auto _ : state) sub.progress(pos += 4096);
    KT_TransLogFileGrpFopCp got;
    // Reading the record back by its source path proves that the last report reached the parent
    // journal.
    if (!log->record(rec.path_src, got) || got.transferred != pos) state.SkipWithError("patch");
    state.SetItemsProcessed(state.iterations());
    sub.close_data();
    (void)log->del_log();
}
BENCHMARK(BM_SubLogProgressPatch)->Iterations(kOps)->Unit(benchmark::kMicrosecond);

// The data area of a large file moved into the destination; arg 0 single-stream, 1 four blocks.
void BM_SubLogExtract(benchmark::State& state) {
    if (!folder().ok) {
        state.SkipWithError("journal folder");
        return;
    }
    const bool multi = state.range(0) != 0;
    KT_FileDataExt src(u"big.bin", KT_String(), kLarge, KT_String(), KT_String(), KT_String(),
                       KT_Time(), KT_String(), KT_String());
    src.set_flags(KT_FD_SZ_EXACT);
    KT_TransLogCp sub(nullptr, KT_String(), src, path_of({u"/", u"big.bin"}),
                      path_of({u"/", u"out.bin"}));
    sub.set_mode_flags(true, KT_TRANS_BINARY, multi, KT_TRANS_BINARY);
    if (!sub.set_file_name(next_name()) || !sub.create()) {
        state.SkipWithError("create");
        return;
    }
    const std::string block(1 << 20, 'x');
    if (multi) {
        // Any existing fragments are dropped so that the four equal ones cover the file exactly: 0
        // to 67,108,864, then on from there to 268,435,456.
        sub.frags().clear();
        for (int i = 0; i < 4; ++i)
            (void)sub.frags().add(KT_FRAG_PENDING, i * (kLarge / 4), (i + 1) * (kLarge / 4));
        // The inner loop relies on write_frag_data to advance pos. Each quarter holds exactly 64
        // blocks of 1 MiB, so no write passes the fragment's end.
        for (KT_FileFrag* f : sub.frags().frags())
            while (f->pos < f->end)
                if (!sub.write_frag_data(*f, block.data(), block.size())) {
                    state.SkipWithError("fill");
                    return;
                }
    } else {
        for (std::int64_t at = 0; at < kLarge; at += static_cast<std::int64_t>(block.size()))
            if (!sub.store_data(at, block.data(), block.size())) {
                state.SkipWithError("fill");
                return;
            }
        if (!sub.flush()) state.SkipWithError("flush");
    }
    const std::string out = (folder().path / "out.bin").string();
    for (auto _ : state) {
        // O_TRUNC makes every iteration write into an emptied file; opening and closing it are
        // part of the time.
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || !sub.extract_frags(fd, 0, nullptr)) state.SkipWithError("extract");
        if (fd >= 0) ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * kLarge);
    sub.close_data();
    std::error_code ec;
    fs::remove(out, ec);
    fs::remove(KT_File::native(sub.file_name()), ec);
}
BENCHMARK(BM_SubLogExtract)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
