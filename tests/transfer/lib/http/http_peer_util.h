// Helpers of the HTTP manager's tests: an error handler that keeps what it is told, a manager
// wired to a peer, and downloads into a temporary file.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/kt_err_handler.h"
#include "core/kt_trans_log_cp.h"
#include "http/kt_http_man.h"
#include "net/kt_tls.h"
#include "peer_rig.h"

namespace httptest {

class Errors : public KT_ErrHandler {
public:
    void process_err(unsigned char, const KT_String& text) override {
        texts.push_back(kt_http_utf8(text));
    }
    std::vector<std::string> texts;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string random_bytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return s;
}

// A manager for 127.0.0.1:port, TLS when `ctx` is given.
inline std::unique_ptr<KT_HttpMan> make_man(std::uint16_t port, KT_SSLCtxImpl* ctx = nullptr,
                                            KT_ProxyOptsHttp proxy = KT_ProxyOptsHttp()) {
    auto man = std::make_unique<KT_HttpMan>();
    man->set_conn_params(KT_String(), KT_String::format_impl(u"127.0.0.1:%u", unsigned{port}),
                         proxy);
    if (ctx) {
        man->set_tls_ctx(ctx);
        man->set_tls_mode(1);
    }
    man->set_tmout(10000);
    man->opts().set_tmout_hdr_resp(10);
    return man;
}

// Runs a GET into `file` (from `restart` when given); the action's success.
inline bool get_to(KT_HttpMan& man, Errors& err, const std::u16string& path,
                   const std::string& file, std::int64_t restart = 0, std::int64_t size = -1) {
    auto log = KT_TransLogCp::local(kt_http_text(file), KT_FileData());
    KT_HttpActGet get(KT_TRANS_BINARY, KT_String(std::u16string_view(path)), restart, log.get(),
                      size);
    return man.exec(&err, get, nullptr, true) && get.success();
}

inline bool put_from(KT_HttpMan& man, Errors& err, const std::u16string& path,
                     const std::string& file, KT_TRANS_MODE mode = KT_TRANS_BINARY) {
    KT_HttpActPut put(nullptr, mode, kt_http_text(file), KT_String(std::u16string_view(path)));
    return man.exec(&err, put, nullptr, true) && put.success();
}

}  // namespace httptest
