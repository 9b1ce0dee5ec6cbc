// One session over loopback moving 1 GiB, plain and over TLS: throughput (MB/s) and the CPU time
// of both ends together per GiB. The sender keeps its output filled in blocks of the session's
// send block; the receiver counts and drops what arrives.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include <openssl/pem.h>

#include "core/kt_file.h"
#include "core/kt_init.h"
#include "core/kt_thread.h"
#include "core/kt_trust.h"
#include "net/kt_session.h"
#include "net/kt_tls.h"

namespace {

// Runs both ends of a session in one process and times the transfer between them. The source
// session tops up its output until the total is queued; the sink session counts and clears its
// input and fulfils a promise once the total has arrived, which the timing loop waits for. The
// library is started first, and for TLS both contexts are set before listening and connecting.
constexpr std::int64_t kTotal = std::int64_t{1} << 30;

// The thread function's return value is dropped. The result is true whenever the call returns,
// since std::thread reports a failed start by throwing.
bool start_detached(unsigned (*proc)(void*), void* arg) {
    std::thread([proc, arg] { proc(arg); }).detach();
    return true;
}

// The static's initialiser runs once per process, so both benchmarks can call this.
void start_library() {
    static const bool started = [] {
        kt_init(u"C.UTF-8");
        KT_ThreadMan::set_impl(&start_detached);
        return true;
    }();
    (void)started;
}

class SinkSession : public KT_Session {
public:
    SinkSession(KT_Socket& s, KT_CommBase* owner, const KT_InetAddr& peer, std::promise<void>& done)
        : KT_Session(s, owner, peer), done_(done) {}

protected:
    // The input is cleared after counting, or the same bytes would be counted again on the next
    // call. The flag guards the promise, because a second set_value would throw; bytes beyond the
    // total are only counted.
    bool process_in(KT_Stream& in, KT_Stream&) override {
        got_ += static_cast<std::int64_t>(in.length());
        in.clear();
        if (got_ >= kTotal && !signalled_) {
            signalled_ = true;
            done_.set_value();
        }
        return true;
    }

private:
    std::promise<void>& done_;
    std::int64_t got_ = 0;
    bool signalled_ = false;
};

class SinkListener : public KT_Listener {
public:
    explicit SinkListener(std::promise<void>& done) : done_(done) {}
    // Ending here, in the derived destructor, happens while the overrides, the options and the
    // promise reference still exist.
    ~SinkListener() override { end(); }
    std::unique_ptr<KT_Session> create_session(KT_Socket& s, const KT_InetAddr& peer) override {
        return std::make_unique<SinkSession>(s, this, peer, done_);
    }
    const KT_SessOpts& sess_opts() const override { return opts_; }
    bool tls_client() const override { return false; }

private:
    std::promise<void>& done_;
    KT_SessOpts opts_;
};

class SourceSession : public KT_Session {
public:
    using KT_Session::KT_Session;

protected:
    bool init() override { return true; }
    bool process_idle(KT_Stream& out) override { return refill(out); }
    // Refilling comes after a successful flush; if the flush returns false, nothing more is
    // queued.
    bool process_out(KT_Stream& out) override { return flush_out(out) && refill(out); }

private:
    // Blocks are added while fewer than four are waiting, so the output can grow to just under
    // five. The remainder is reduced only after a successful append and may end below zero if the
    // block size doesn't divide the total, which is why the sink tests for at least the total.
    bool refill(KT_Stream& out) {
        static const std::string block(kSendBlock, 'b');
        while (left_ > 0 && out.length() < 4 * kSendBlock) {
            if (!out.append(block.data(), block.size())) return false;
            left_ -= kSendBlock;
        }
        return true;
    }
    std::int64_t left_ = kTotal;
};

class SourceConnector : public KT_Connector {
public:
    ~SourceConnector() override { close_all(); }
    std::unique_ptr<KT_Session> create_session(KT_Socket& s, const KT_InetAddr& peer) override {
        return std::make_unique<SourceSession>(s, this, peer);
    }
    const KT_SessOpts& sess_opts() const override { return opts_; }
    // This name matches the certificate's common name and the host under which TlsSetup adds it to
    // the trust store.
    KT_String tls_host() override { return KT_String(u"localhost"); }

private:
    KT_SessOpts opts_;
};

// RUSAGE_SELF sums user and system time over all threads of the process, so sender and receiver
// are both included.
double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A server certificate for the TLS run, trusted by the client through the trust store.
struct TlsSetup {
    KT_SSLCtxImpl server;
    KT_SSLCtxImpl client;
    bool ok = false;
    TlsSetup() {
        char dir_template[] = "/tmp/net-bench.XXXXXX";
        const char* dir = mkdtemp(dir_template);
        if (!dir) return;
        KT_CertInfo info;
        info.fname = KT_String(u"server");
        info.pass = KT_String(u"bench");
        info.cn = KT_String(u"localhost");
        // The trailing slash is needed because the file names are appended to this string
        // directly.
        const KT_String folder = KT_File::from_native(std::string(dir) + "/");
        if (!KT_SSLCertManImpl::create(info, folder)) return;
        const KT_String cert = folder + u"server.crt";
        ok = server.init(cert, folder + u"server.privkey", info.pass, KT_String(), KT_String()) &&
             client.init(KT_String(), KT_String(), KT_String(), KT_String(), KT_String());
        std::FILE* f = std::fopen(KT_File::native(cert).c_str(), "rb");
        X509* x = f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
        if (f) std::fclose(f);
        (void)KT_SSLSessImpl::man_cert().add(x, KT_String(u"localhost"), KT_String(), KT_String());
        X509_free(x);
        // rmdir removes only an empty folder, so both files have to go first.
        std::remove((std::string(dir) + "/server.crt").c_str());
        std::remove((std::string(dir) + "/server.privkey").c_str());
        rmdir(dir);
    }
};

void transfer(benchmark::State& state, bool tls) {
    start_library();
    // Made on the first call, even for a plain run, and before any timing starts.
    static TlsSetup certs;
    if (tls && !certs.ok) {
        state.SkipWithError("the TLS contexts could not be made");
        return;
    }
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        // Destruction runs in reverse order: the source closes first, then the listener ends, and
        // the promise that the sink sessions refer to goes last.
        std::promise<void> done;
        SinkListener listener(done);
        SourceConnector source;
        if (tls) {
            listener.set_tls_ctx(&certs.server);
            source.set_tls_ctx(&certs.client);
            listener.conn_begin();
        }
        // Port 0 lets the system choose a free port; the connector asks the listener for the
        // chosen one.
        KT_InetAddr where(&listener, KT_String(u"127.0.0.1"), KT_Port(0), true);
        if (!listener.listen(where) || !listener.wait_listen(5000)) {
            state.SkipWithError("no listener");
            return;
        }
        const double cpu0 = cpu_seconds();
        // The clock starts before connecting, so connection set-up is part of the time, along with
        // the TLS steps when used.
        const auto t0 = std::chrono::steady_clock::now();
        KT_InetAddr local;
        if (!source.connect(local,
                            KT_InetAddr(&source, KT_String(u"127.0.0.1"), listener.addr().port()),
                            nullptr)) {
            state.SkipWithError("no connection");
            return;
        }
        if (tls) {
            source.conn_begin();
            if (!source.connected(true)) {
                state.SkipWithError("no TLS");
                return;
            }
        }
        done.get_future().wait();
        const auto t1 = std::chrono::steady_clock::now();
        // The sum feeds the MB/s counter, while SetIterationTime supplies the time that
        // UseManualTime reports. Closing the sessions falls outside both.
        wall += std::chrono::duration<double>(t1 - t0).count();
        cpu += cpu_seconds() - cpu0;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // Three iterations give 3 GiB, or about 3221 MB; over 3 seconds in total that is about 1074
    // MB/s.
    const double gib =
        static_cast<double>(kTotal) * static_cast<double>(state.iterations()) / (1 << 30);
    state.counters["MB/s"] =
        static_cast<double>(kTotal) * static_cast<double>(state.iterations()) / 1e6 / wall;
    state.counters["cpu_s_per_GiB"] = cpu / gib;
}

void BM_SessionLoopback1GiB(benchmark::State& state) {
    transfer(state, false);
}
void BM_SessionLoopbackTls1GiB(benchmark::State& state) {
    transfer(state, true);
}

BENCHMARK(BM_SessionLoopback1GiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SessionLoopbackTls1GiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
