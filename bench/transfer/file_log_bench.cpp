// The program log under load (DEBUG lines from 8 threads into the run's file) and the byte-range
// copy of a 1 GiB file beside cp(1) copying the same file (guidance: within 10% of cp). The files
// live in a temporary folder ($TMPDIR, else /tmp) that is removed afterwards.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_log.h"

// The log benchmark writes through one shared log manager from several threads, and the two copy
// benchmarks read one shared source file. Folder, source file and log manager are function-local
// statics: they are made on first use, reused when the framework calls a benchmark again, and
// released at exit. The environment declared here is passed on to the cp process.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Made on first use, removed with everything in it at exit.
struct BenchFolder {
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "rktstd-bench-XXXXXX").string();
        // mkdtemp needs a writable, null-terminated buffer, which the vector provides once the
        // terminator is added.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        path = ::mkdtemp(name.data());
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

const fs::path& bench_folder() {
    // Initialization of a local static is thread-safe and happens once. The destructor removes the
    // folder at program exit.
    static const BenchFolder folder;
    return folder.path;
}

void BM_LogDebugLines(benchmark::State& state) {
    // Shared by all threads and set by thread 0 before its loop. The framework holds the threads
    // at a barrier when the loop starts, so the others must not touch the pointer earlier than
    // that.
    static KT_LogMan* log = nullptr;
    if (state.thread_index() == 0) {
        const fs::path folder = bench_folder() / "log";
        fs::create_directories(folder);
        (void)KT_File::set_path(KT_PATH_LOG, KT_File::from_native(folder.string()));
        static KT_LogMan instance;
        // The sink does nothing, so no cost of an output of its own enters the timing.
        instance.set_sink([](void*, KT_LOG_LEVEL, const KT_String&) {}, nullptr);
        instance.set_log_level(KT_LOG_DEBUG);
        log = &instance;
    }
    // The type has to match %lu in the format below.
    const auto id = static_cast<unsigned long>(state.thread_index());
    for (auto _ : state) {
        log->log_format(KT_LOG_DEBUG, u"[%lu] <<< RETR /logs/access.log.%d (%I64d bytes)", id, 7,
                        123456789LL);
    }
    // Each thread reports its own iterations and the framework adds them up. With UseRealTime the
    // rate is lines of all threads per second of wall time.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogDebugLines)->Threads(8)->UseRealTime();

constexpr std::int64_t kGiB = std::int64_t{1} << 30;

const std::string& big_file() {
    // The lambda runs once, so both copy benchmarks read the same file and only the first caller
    // waits for it. The stream is closed when the lambda returns, before anyone uses the path.
    static const std::string path = [] {
        const std::string p = (bench_folder() / "src.bin").string();
        std::ofstream out(p, std::ios::binary);
        std::vector<char> block(1 << 20);
        // The low byte of i * 131 gives 0, 131, 6 and so on, repeating after 256 bytes. 1024
        // blocks of 1 MiB make exactly kGiB.
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
        for (int i = 0; i < 1024; ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        return p;
    }();
    return path;
}

void BM_CopyRange1GiB(benchmark::State& state) {
    const KT_String src = KT_File::from_native(big_file());
    const KT_String dst = KT_File::from_native((bench_folder() / "dst.bin").string());
    for (auto _ : state) {
        if (!KT_File::copy(src, dst, 0, 0, kGiB, nullptr, nullptr))
            state.SkipWithError("copy failed");
    }
    state.SetBytesProcessed(state.iterations() * kGiB);
    // Removed after the loop, so the second and third pass find the destination already there. The
    // cp benchmark does the same, which keeps the two comparable.
    fs::remove(KT_File::native(dst));
}
BENCHMARK(BM_CopyRange1GiB)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Cp1GiB(benchmark::State& state) {
    const std::string src = big_file();
    const std::string dst = (bench_folder() / "dst-cp.bin").string();
    for (auto _ : state) {
        std::vector<char*> argv = {const_cast<char*>("cp"), const_cast<char*>(src.c_str()),
                                   const_cast<char*>(dst.c_str()), nullptr};
        pid_t pid = 0;
        int status = 0;
        // waitpid runs only if the spawn succeeded, and a status of 0 means a normal exit with
        // code 0. Starting the process and waiting for it are part of the measured time.
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0)
            state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(state.iterations() * kGiB);
    fs::remove(dst);
}
BENCHMARK(BM_Cp1GiB)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
