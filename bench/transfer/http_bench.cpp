// HTTP and HTTPS download of one large file from nginx on loopback (started by the test rig),
// ours against curl, the cache warm, both writing a new local file. Five runs of each in turns;
// the best of each counts. Prints MB/s and PASS or FAIL for the gate (ours at least 95% of curl's
// throughput) per protocol.
//
//   build/release/bench/transfer/rktstd_http_bench [runs] [megabytes]
// (scripts/bench-http runs it with 1000 MB.)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/kt_init.h"
#include "core/kt_thread.h"
#include "core/kt_trans_log_cp.h"
#include "http/kt_http_man.h"
#include "http_peers.h"
#include "net/kt_tls.h"
#include "transfer_bench_util.h"

namespace {

// Downloads one file from a local nginx, over HTTP and then over HTTPS, alternating between the
// library and a curl process. main starts the server with test certificates, writes the file into
// the server's folder and fills the context that the runners read. Each runner returns seconds or
// -1, and the comparison keeps the shortest time of each side. The exit code is 0 if both
// protocols pass, 1 if one does not and 2 if the setup fails.
struct Ctx {
    std::string local_dir;
    std::string ca;
    std::string src;
    std::uint16_t port = 0;
    std::uint16_t tls_port = 0;
    std::uint64_t bytes = 0;
    KT_SSLCtxImpl* tls = nullptr;
};

// Ours: connect, one GET, the whole within the timing.
double ours(const Ctx& c, bool https) {
    KT_HttpMan man;
    // The braces widen the 16-bit port to unsigned, the type that %u expects.
    man.set_conn_params(
        KT_String(), KT_String::format_impl(u"127.0.0.1:%u", unsigned{https ? c.tls_port : c.port}),
        KT_ProxyOptsHttp());
    if (https) {
        // The context belongs to main and is shared by the HTTPS runs; the manager gets a pointer
        // to it.
        man.set_tls_ctx(c.tls);
        man.set_tls_mode(1);
    }
    const std::string local = c.local_dir + "/ours.bin";
    ::unlink(local.c_str());
    benchutil::ErrPrinter eh;
    const double t0 = benchutil::now_s();
    auto log = KT_TransLogCp::local(kt_http_text(local), KT_FileData());
    KT_HttpActGet get(KT_TRANS_BINARY, KT_String(u"/big.bin"), 0, log.get());
    // success() is consulted only if exec reported success, and before the log that the action
    // points to is released.
    const bool ok = man.exec(&eh, get, nullptr, true) && get.success();
    // Released before the clock is read, so finishing the local file counts for us, as it does for
    // curl, whose time runs until the process ends.
    log.reset();
    const double t = benchutil::now_s() - t0;
    man.close_all();
    return ok ? t : -1;
}

double curl(const Ctx& c, bool https) {
    const std::string local = c.local_dir + "/theirs.bin";
    ::unlink(local.c_str());
    const std::string url = (https ? "https://127.0.0.1:" + std::to_string(c.tls_port)
                                   : "http://127.0.0.1:" + std::to_string(c.port)) +
                            "/big.bin";
    // -f turns an HTTP error status into a failing exit code, so an error page cannot count as a
    // download. The CA file is passed for plain HTTP too, where it has no effect.
    std::vector<std::string> argv = {"/usr/bin/curl", "-s",       "-f", "-o",
                                     local,           "--cacert", c.ca, url};
    const double t0 = benchutil::now_s();
    std::string out;
    const int rc = peers::run_program(argv, &out);
    const double t = benchutil::now_s() - t0;
    if (rc != 0) std::fprintf(stderr, "curl failed (%d): %s\n", rc, out.c_str());
    return rc == 0 ? t : -1;
}

bool compare(const Ctx& c, bool https, int runs) {
    // Starts far above any real duration in seconds, so the first run replaces it.
    double best_ours = 1e9;
    double best_theirs = 1e9;
    for (int i = 0; i < runs; ++i) {
        // Warmed at the start of each round, so neither side pays for reading the source from
        // disk.
        benchutil::warm(c.src);
        const double a = ours(c, https);
        const double b = curl(c, https);
        // One failed run on either side fails the whole protocol without a summary line.
        if (a < 0 || b < 0) return false;
        best_ours = std::min(best_ours, a);
        best_theirs = std::min(best_theirs, b);
        std::printf("  run %d: ours %.0f MB/s, curl %.0f MB/s\n", i + 1, c.bytes / a / 1e6,
                    c.bytes / b / 1e6);
    }
    // Both move the same number of bytes, so the throughput ratio is the inverse ratio of the
    // times. With curl at 1.00 s, ours at 1.04 s gives 0.96 and passes, while 1.06 s gives 0.94
    // and fails.
    const double ratio = best_theirs / best_ours;
    const bool pass = ratio >= 0.95;
    std::printf("download %s: ours %.0f MB/s, curl %.0f MB/s, %.1f%% (gate 95%%): %s\n",
                https ? "https" : "http", c.bytes / best_ours / 1e6, c.bytes / best_theirs / 1e6,
                ratio * 100, pass ? "PASS" : "FAIL");
    std::fflush(stdout);
    return pass;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::uint64_t mb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000;
    if (!kt_init(u"C.UTF-8")) return 2;
    KT_ThreadMan::set_impl(&benchutil::start_detached);
    std::string why;
    auto pki = peers::TestPki::make(why);
    if (!pki) {
        std::fprintf(stderr, "no test certificates: %s\n", why.c_str());
        return 2;
    }
    Ctx c;
    // The TLS port is chosen here and handed to the server configuration; the plain port is read
    // from the running server.
    c.tls_port = peers::free_port();
    auto nginx = peers::Peer::start(peers::nginx_spec(*pki, c.tls_port), why);
    // The null test comes first because the wait needs the process id of a started server.
    if (!nginx || !peers::wait_port(c.tls_port, 10000, nginx->pid())) {
        std::fprintf(stderr, "nginx did not start: %s\n", why.c_str());
        return 2;
    }
    c.port = nginx->port();
    c.ca = pki->ca_cert;
    c.local_dir = peers::temp_dir("http-bench");
    // The file lies in the running server's own folder, so it can only be written after the start.
    c.src = nginx->dir() + "/www/big.bin";
    c.bytes = mb * 1000 * 1000;
    benchutil::write_random(c.src, c.bytes);
    (void)::truncate(c.src.c_str(), static_cast<off_t>(c.bytes));
    KT_SSLCtxImpl tls;
    // The library gets the same CA file as curl, the one that belongs to the generated
    // certificates.
    if (!tls.init(KT_String(), KT_String(), KT_String(), kt_http_text(c.ca), KT_String())) return 2;
    c.tls = &tls;
    bool pass = compare(c, false, runs);
    // compare stands on the left so that HTTPS is measured even when HTTP has failed.
    pass = compare(c, true, runs) && pass;
    peers::remove_tree(c.local_dir);
    nginx.reset();
    kt_cleanup();
    std::printf("download gate: %s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
