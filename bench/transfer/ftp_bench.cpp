// FTP download and upload of 1 GB from the local vsftpd (started as root by the test rig), ours
// against curl, the same file, passive mode and binary type on both, the cache warm. Five runs of
// each in turns; the best of each counts. Prints MB/s and PASS or FAIL for the download gate (ours
// at least 95% of curl's) and the upload ratio.
//
//   sudo build/release/bench/transfer/rktstd_ftp_bench [runs] [megabytes]
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/kt_informer.h"
#include "core/kt_init.h"
#include "core/kt_thread.h"
#include "core/kt_trans_log_cp.h"
#include "core/kt_utf8.h"
#include "ftp/kt_ftp_man.h"
#include "ftp/kt_ftp_trans.h"
#include "net/kt_file_man_base.h"
#include "transfer_bench_util.h"
#include "vsftpd_peer.h"

namespace {

using benchutil::ErrPrinter;
using benchutil::k;
using benchutil::now_s;
using benchutil::QuietInformer;

// Times the same FTP transfer through the library and through a curl process, against a server
// started for the run. main prepares the server, a random source file and the folders, fills the
// context once the port is known, and passes it to the comparison, first for download and then for
// upload. Both runners return seconds, or -1 on failure, so a failed run cannot be taken for a
// fast one. The exit code is 0 when the download gate passes, 1 when it does not and 2 when the
// setup fails.
struct Ctx {
    const peers::VsftpdSetup* setup = nullptr;
    std::string local_dir;
    std::uint16_t port = 0;
    std::uint64_t bytes = 0;
};

// Ours: connect, log in, TYPE I, PASV and the transfer, the whole within the timing.
double ours(const Ctx& c, bool download) {
    // The manager gets pointers to the informer and the file manager, so both are declared before
    // it and outlive it.
    QuietInformer informer;
    KT_FileManBase fm(&informer, KT_FileManId{});
    KT_FtpMan man;
    man.set_informer(&informer);
    man.set_file_man(&fm);
    man.set_conn_params(KT_String(), k("127.0.0.1:" + std::to_string(c.port)), KT_ProxyOptsFtp());
    man.set_login_data(KT_FtpLoginData(k(c.setup->user), k(c.setup->password), KT_String()));
    // Passive mode matches the curl side, where --disable-epsv makes curl send PASV without trying
    // EPSV first.
    man.opts().set_conn_mode(KT_FTP_PASSIVE);
    ErrPrinter eh;
    KT_Stoppable parent;
    // Results of an earlier run are unlinked before the clock starts, so both directions create a
    // new file and the removal is not timed.
    const std::string local = c.local_dir + "/ours.bin";
    ::unlink(local.c_str());
    ::unlink((c.setup->work + "/up-ours.bin").c_str());
    const double t0 = now_s();
    bool ok = false;
    if (download) {
        auto log = KT_TransLogCp::local(k(local), KT_FileDataExt());
        KT_FtpActGet get(KT_TRANS_BINARY, k("src.bin"), 0, log.get(), nullptr);
        (void)man.exec(&eh, &get, &parent, false);
        // The outcome is taken from the action itself; the return value of exec is dropped.
        ok = get.success();
    } else {
        auto log = KT_TransLogCp::local(k(c.local_dir + "/src.bin"), KT_FileDataExt());
        KT_FtpActPut put(log.get(), KT_TRANS_BINARY, KT_String(), k("up-ours.bin"), 0);
        (void)man.exec(&eh, &put, &parent, false);
        ok = put.success();
    }
    // The log went out of scope with its branch, so its destruction is inside the measured time,
    // while close_all comes after it.
    const double t = now_s() - t0;
    man.close_all();
    return ok ? t : -1;
}

double curl(const Ctx& c, bool download) {
    const std::string base = "ftp://127.0.0.1:" + std::to_string(c.port) + "/";
    const std::string user = c.setup->user + ":" + c.setup->password;
    ::unlink((c.local_dir + "/theirs.bin").c_str());
    ::unlink((c.setup->work + "/up-theirs.bin").c_str());
    // -s hides the progress output and -S still lets errors through, which end up in the message
    // printed on failure.
    std::vector<std::string> argv = {"/usr/bin/curl", "-s", "-S", "--disable-epsv", "-u", user};
    if (download) {
        argv.insert(argv.end(), {"-o", c.local_dir + "/theirs.bin", base + "src.bin"});
    } else {
        // The base address ends in a slash, so the remote name can be appended directly. The
        // upload reads the same source content as ours.
        argv.insert(argv.end(), {"-T", c.local_dir + "/src.bin", base + "up-theirs.bin"});
    }
    // The time includes starting the curl process and waiting for its end.
    const double t0 = now_s();
    std::string out;
    const int rc = peers::run_program(argv, &out);
    const double t = now_s() - t0;
    if (rc != 0) std::fprintf(stderr, "curl failed (%d): %s\n", rc, out.c_str());
    return rc == 0 ? t : -1;
}

bool compare(const Ctx& c, bool download, int runs, double gate) {
    return benchutil::compare(
        download ? "download" : "upload", "curl", c.bytes, runs, gate,
        download ? c.setup->work + "/src.bin" : c.local_dir + "/src.bin",
        [&] { return ours(c, download); }, [&] { return curl(c, download); });
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::uint64_t mb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000;
    if (!kt_init(u"C.UTF-8")) return 2;
    KT_ThreadMan::set_impl(&benchutil::start_detached);
    std::string why;
    peers::VsftpdSetup setup;
    if (!setup.prepare(why)) {
        std::fprintf(stderr, "vsftpd cannot run here: %s\n", why.c_str());
        return 2;
    }
    Ctx c;
    c.setup = &setup;
    // The source is hard-linked from the server's work folder into this one, so both names share
    // one set of data and one set of cached pages. A hard link cannot cross file systems, so the
    // two folders have to be on the same one.
    c.local_dir = peers::temp_dir("ftp-bench");
    c.bytes = mb * 1000 * 1000;
    const std::string src = setup.work + "/src.bin";
    {
        // Random blocks: nothing on the way can compress them.
        std::mt19937_64 rng(42);
        // 2^17 words of 8 bytes make blocks of 1 MiB.
        std::vector<std::uint64_t> block(1 << 17);
        std::ofstream out(src, std::ios::binary);
        // Whole blocks are written until the size is reached, and the file is then cut to length.
        // For 1000 MB that is 954 blocks or 1000341504 bytes, cut to 1000000000. The stream closes
        // at the end of this scope, so its buffer is flushed before the truncation.
        for (std::uint64_t done = 0; done < c.bytes; done += block.size() * 8) {
            for (auto& w : block) w = rng();
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(block.size() * 8));
        }
    }
    (void)::truncate(src.c_str(), static_cast<off_t>(c.bytes));
    (void)::chown(src.c_str(), setup.uid, setup.gid);
    (void)::link(src.c_str(), (c.local_dir + "/src.bin").c_str());
    auto vsftpd = peers::Peer::start(peers::vsftpd_spec(setup, peers::VsftpdOptions{}), why);
    if (!vsftpd) {
        std::fprintf(stderr, "vsftpd did not start: %s\n", why.c_str());
        return 2;
    }
    c.port = vsftpd->port();
    // Only the download decides the exit code. The upload runs with a gate of 0.0 and its result
    // is dropped.
    const bool pass = compare(c, true, runs, 0.95);
    (void)compare(c, false, runs, 0.0);
    // The server object is released before the files it served are removed.
    vsftpd.reset();
    ::unlink(src.c_str());
    peers::remove_tree(c.local_dir);
    kt_cleanup();
    std::printf("download gate: %s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
