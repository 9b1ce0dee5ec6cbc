// What the transfer benches that time the library against a reference client share: text
// conversion, a silent informer that answers every question yes, an error handler that prints,
// the thread starter of the pool, the wall clock and a cache warm-up.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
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

}  // namespace benchutil
