// What the transfer benches share: the thread start of the library's pool, a wall clock, a warm
// page cache, a file of random bytes, and an error handler that prints.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/kt_err_handler.h"
#include "core/kt_utf8.h"

namespace benchutil {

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

// Reads the file once, so the runs find it in the page cache.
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

class ErrPrinter : public KT_ErrHandler {
protected:
    void process_err(unsigned char, const KT_String& text) override {
        std::fprintf(stderr, "error: %s\n", kt_utf8_from_utf16(text.data(), text.length()).c_str());
    }
};

}  // namespace benchutil
