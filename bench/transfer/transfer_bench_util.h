// What the transfer benches that time the library against a reference client share: text
// conversion, a silent informer that answers every question yes, an error handler that prints,
// the thread starter of the pool, the wall clock, a cache warm-up and a file of random bytes.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/kt_err_handler.h"
#include "core/kt_informer.h"
#include "core/kt_utf8.h"

namespace benchutil {

inline KT_String k(const std::string& s) {
    return utf8_to_str(s.data(), static_cast<std::uint32_t>(s.size()));
}

class QuietInformer : public KT_Informer {
public:
    QuietInformer() : KT_Informer(false) {}
    void send(KT_Msg* msg) override { delete msg; }
    KT_ANS prompt(const KT_String&, KT_ANS, KT_ASK, void*) override { return KT_ANS_YES; }
};

class ErrPrinter : public KT_ErrHandler {
protected:
    void process_err(unsigned char, const KT_String& text) override {
        std::fprintf(stderr, "error: %s\n", kt_utf8_from_utf16(text.data(), text.length()).c_str());
    }
};

inline bool start_detached(unsigned (*proc)(void*), void* arg) {
    try {
        std::thread([proc, arg] { proc(arg); }).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

inline double now_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads the file once so that both clients find it in the cache.
inline void warm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buf(1 << 20);
    while (in.read(buf.data(), static_cast<std::streamsize>(buf.size()))) {
    }
}

// At least `bytes` random bytes (whole 1 MiB blocks; the caller truncates): nothing on the way
// can compress them.
inline void write_random(const std::string& path, std::uint64_t bytes) {
    std::mt19937_64 rng(42);
    std::vector<std::uint64_t> block(1 << 17);
    std::ofstream out(path, std::ios::binary);
    for (std::uint64_t done = 0; done < bytes; done += block.size() * 8) {
        for (auto& w : block) w = rng();
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * 8));
    }
}

// Times ours and theirs `runs` times in turns (the file at `warm_path` read first when given);
// each returns its seconds, or a negative value on failure. Prints every run and the best of each
// with the ratio, and "PASS" or "FAIL" against `gate` when it is above 0. False on a failure or
// below the gate.
inline bool compare(const std::string& label, const char* theirs_name, std::uint64_t bytes,
                    int runs, double gate, const std::string& warm_path,
                    const std::function<double()>& ours, const std::function<double()>& theirs) {
    double best_ours = 1e9;
    double best_theirs = 1e9;
    const auto mbs = [bytes](double seconds) { return static_cast<double>(bytes) / seconds / 1e6; };
    for (int i = 0; i < runs; ++i) {
        if (!warm_path.empty()) warm(warm_path);
        const double a = ours();
        const double b = theirs();
        if (a < 0 || b < 0) return false;
        best_ours = std::min(best_ours, a);
        best_theirs = std::min(best_theirs, b);
        std::printf("  run %d: ours %.0f MB/s, %s %.0f MB/s\n", i + 1, mbs(a), theirs_name, mbs(b));
    }
    const double ratio = best_theirs / best_ours;
    const bool pass = ratio >= gate;
    std::printf("%s: ours %.0f MB/s, %s %.0f MB/s, %.1f%%", label.c_str(), mbs(best_ours),
                theirs_name, mbs(best_theirs), ratio * 100);
    if (gate > 0) std::printf(" (gate %.0f%%): %s", gate * 100, pass ? "PASS" : "FAIL");
    std::printf("\n");
    std::fflush(stdout);
    return pass;
}

}  // namespace benchutil
