// SFTP download and upload of 1 GB through the local sshd (started as root by the test rig),
// ours against OpenSSH's own `sftp`, the same file, cipher and MAC forced on both (the server's
// lists narrowed to them), the cache warm. Five runs of each in turns; the best of each counts.
// Prints MB/s and PASS or FAIL for the download gate (ours at least 95% of OpenSSH's) and the
// upload guidance (90%).
//
// With a number of files, the protocol's cost of a small file as well: that many files of 1 to
// 64 KiB each way on one connection, ours one action a file and again sixteen files an action
// with four open at once (as a copy request's worker runs the small files handed to it), the
// listed size given, against `sftp -r`, with the requests we sent per file; no gate (the copy
// request's own figures are scripts/bench-copy-pair's).
//
//   sudo build/release/bench/transfer/rktstd_sftp_bench [runs] [megabytes] [files]
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/kt_informer.h"
#include "core/kt_init.h"
#include "core/kt_thread.h"
#include "core/kt_trans_log_cp.h"
#include "core/kt_utf8.h"
#include "net/kt_file_man.h"
#include "sftp/kt_sftp_man.h"
#include "sftp/kt_sftp_trans.h"
#include "sshd_peer.h"
#include "transfer_bench_util.h"

namespace {

using benchutil::ErrPrinter;
using benchutil::k;
using benchutil::now_s;
using benchutil::QuietInformer;

// Times two SFTP clients against the same local sshd, with a server started for each cipher and
// MAC setting. main prepares the key, folders and source files in a shared context, then compares
// large-file transfers in both directions and, if a file count is given, small ones too. The
// functions that run a client return elapsed seconds, or -1 on failure. The context's port changes
// with each server, so every run reads it anew. Only the large-file download comparison decides
// between pass and fail.
struct Ctx {
    peers::SshdSetup setup;
    std::string key;
    std::string known_hosts;
    std::string remote_src;
    std::string local_dir;
    std::uint16_t port = 0;
    std::uint64_t bytes = 0;
};

// Our SFTP manager for the server of `c`, logging in with the key, without compression.
struct OurSftp {
    // The order of members matters: the file manager takes the informer's address and the SFTP
    // manager is given pointers to both, so it is declared last and destroyed first.
    QuietInformer informer;
    KT_FileMan fm{&informer, KT_FileManId{}};
    KT_SftpMan man;
    explicit OurSftp(const Ctx& c) {
        man.set_informer(&informer);
        man.set_file_man(&fm);
        man.set_conn_params(KT_String(), KT_ProxyOptsSsh(),
                            k("127.0.0.1:" + std::to_string(c.port)));
        KT_SshLoginData login(k(c.setup.user), KT_String());
        login.set_auth(KT_SSH_AUTH_PUBLIC_KEY);
        login.set_pk_fname(k(c.key));
        man.set_login_data(login);
        man.sftp_opts().set_compress(false);
    }
};

// Ours: connect, log in with the key, one action, the whole within the timing.
double ours(const Ctx& c, bool download) {
    // The manager is set up before the clock starts, and the old output files are removed before
    // it too, so neither is timed.
    OurSftp ours_sftp(c);
    KT_SftpMan& man = ours_sftp.man;
    benchutil::ErrPrinter eh;
    KT_Stoppable parent;
    const std::string local = c.local_dir + "/ours.bin";
    const std::string remote_dst = c.setup.work + "/up-ours.bin";
    ::unlink(local.c_str());
    ::unlink(remote_dst.c_str());
    const double t0 = benchutil::now_s();
    bool ok = false;
    if (download) {
        // The log stands for the local side: the file to be written on a download, the file to be
        // read on an upload.
        auto log = KT_TransLogCp::local(k(local), KT_FileDataExt());
        KT_SftpActGet get(KT_TRANS_BINARY, k(c.remote_src), 0, log.get(), nullptr);
        (void)man.exec(&eh, get, &parent);
        // Success is judged by the action's own executed(), not by the result of exec.
        ok = get.executed();
    } else {
        auto log = KT_TransLogCp::local(k(c.local_dir + "/src.bin"), KT_FileDataExt());
        KT_SftpActPut put(log.get(), KT_TRANS_BINARY, KT_String(), k(remote_dst), 0);
        (void)man.exec(&eh, put, &parent);
        ok = put.executed();
    }
    const double t = benchutil::now_s() - t0;
    // Connections are closed after the elapsed time has been taken.
    man.close_all();
    return ok ? t : -1;
}

// Runs the sftp program on a one-line batch file. The time covers the whole process, from its
// start through login and transfer to its exit.
double openssh(const Ctx& c, bool download, const std::string& cipher, const std::string& mac) {
    const std::string batch = c.local_dir + "/batch";
    {
        // The inner scope closes the stream, so the batch file is complete before sftp reads it.
        std::ofstream out(batch);
        if (download) {
            out << "get " << c.remote_src << " " << c.local_dir << "/theirs.bin\n";
        } else {
            out << "put " << c.local_dir << "/src.bin " << c.setup.work << "/up-theirs.bin\n";
        }
    }
    // Both clients write new files, outside the timing.
    ::unlink((c.local_dir + "/theirs.bin").c_str());
    ::unlink((c.setup.work + "/up-theirs.bin").c_str());
    // BatchMode keeps sftp from waiting for typed input, and with strict checking off it accepts
    // the host key of a server it has no entry for.
    std::vector<std::string> argv = {"/usr/bin/sftp",
                                     "-q",
                                     "-b",
                                     batch,
                                     "-i",
                                     c.key,
                                     "-P",
                                     std::to_string(c.port),
                                     "-o",
                                     "Ciphers=" + cipher,
                                     "-o",
                                     "Compression=no",
                                     "-o",
                                     "UserKnownHostsFile=" + c.known_hosts,
                                     "-o",
                                     "StrictHostKeyChecking=no",
                                     "-o",
                                     "BatchMode=yes"};
    // An empty MAC means the option is left out: the GCM cipher authenticates the data itself and
    // uses no separate MAC.
    if (!mac.empty()) argv.insert(argv.end(), {"-o", "MACs=" + mac});
    argv.push_back(c.setup.user + "@127.0.0.1");
    const double t0 = benchutil::now_s();
    std::string out;
    const int rc = peers::run_program(argv, &out);
    const double t = benchutil::now_s() - t0;
    if (rc != 0) std::fprintf(stderr, "sftp failed (%d): %s\n", rc, out.c_str());
    return rc == 0 ? t : -1;
}

// `count` files of 1 to 64 KiB in `dir`; their total size.
std::uint64_t make_small_files(const std::string& dir, unsigned count, const peers::SshdSetup* give) {
    (void)::mkdir(dir.c_str(), 0755);
    if (give) give->give(dir);
    std::string body(64 * 1024, '\0');
    // The fixed seed gives the same contents on every call, so the server's folder and the local
    // one hold identical files.
    std::mt19937 rng(7);
    for (char& ch : body) ch = static_cast<char>(rng());
    std::uint64_t total = 0;
    for (unsigned i = 0; i < count; ++i) {
        const std::string p = dir + "/f" + std::to_string(i) + ".bin";
        // Sizes are spread over 1024 to 65,536 bytes, never more than the body holds. File 0 has
        // 1024 bytes, file 1 has 8943, and file 9 wraps round: 71,271 % 64,513 + 1024 = 7782.
        const std::size_t size = 1024 + (static_cast<std::size_t>(i) * 7919u) % (63 * 1024 + 1);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the lines below use it.
        std::ofstream(p, std::ios::binary).write(body.data(), static_cast<std::streamsize>(size));
        if (give) give->give(p);
        total += size;
    }
    return total;
}

// Ours for the small files: one connection, one action a file, whole within the timing; with
// `together`, sixteen files an action, four of them open at once (KT_SftpActMany), as a worker
// runs the small files handed to it.
double ours_small(const Ctx& c, bool download, unsigned count, double& per_file, bool together) {
    OurSftp ours_sftp(c);
    KT_SftpMan& man = ours_sftp.man;
    benchutil::ErrPrinter eh;
    KT_Stoppable parent;
    const std::string to = download ? c.local_dir + "/small-ours" : c.setup.work + "/small-up";
    // Each run starts with an emptied target folder; this happens before the clock starts.
    peers::remove_tree(to);
    (void)::mkdir(to.c_str(), 0755);
    if (!download) c.setup.give(to);
    const std::string from = download ? c.setup.work + "/small" : c.local_dir + "/small";
    const unsigned per = together ? 16 : 1;
    const double t0 = benchutil::now_s();
    std::uint32_t first_id = 0;
    bool ok = true;
    // Files are taken in groups of per. With 20 files and groups of 16, the first pass takes 0 to
    // 15 and the second 16 to 19. A failed group ends the loop.
    for (unsigned i = 0; ok && i < count; i += per) {
        // The steps point into acts, and the actions are given pointers to the logs. Declaring the
        // logs first means they are destroyed last.
        std::vector<std::unique_ptr<KT_TransLogCp>> logs;
        std::vector<std::unique_ptr<KT_SftpAct>> acts;
        std::vector<KT_SftpAct*> steps;
        for (unsigned j = i; j < count && j < i + per; ++j) {
            const std::string name = "/f" + std::to_string(j) + ".bin";
            // Both source folders are on this machine, so stat finds the size without asking the
            // SFTP server, even for a download. It is inside the timing.
            struct stat st {};
            if (::stat((from + name).c_str(), &st) != 0) return -1;
            KT_FileDataExt src(k(name.substr(1)), KT_String(), st.st_size, KT_String(),
                               KT_String(), KT_String(), KT_Time(), KT_String(), KT_String());
            src.add_flags(KT_FD_SZ_EXACT);
            logs.push_back(KT_TransLogCp::local(k((download ? to : from) + name), src));
            if (download)
                acts.push_back(std::make_unique<KT_SftpActGet>(
                    KT_TRANS_BINARY, k(from + name), 0, logs.back().get(), nullptr));
            else
                acts.push_back(std::make_unique<KT_SftpActPut>(
                    logs.back().get(), KT_TRANS_BINARY, KT_String(), k(to + name), 0));
            steps.push_back(acts.back().get());
        }
        if (together) {
            KT_SftpActMany many(steps, kSftpFilesInFlight);
            (void)man.exec(&eh, many, &parent);
            ok = many.executed();
            // A group counts as done only if the joint action and each of its steps were executed.
            for (KT_SftpAct* step : steps) ok = ok && step->executed();
        } else {
            (void)man.exec(&eh, *steps.front(), &parent);
            ok = steps.front()->executed();
        }
        // The request id is noted after the first group, which keeps the login and that group out
        // of the per-file figure.
        if (i == 0) first_id = man.last_id();
    }
    const double t = benchutil::now_s() - t0;
    // The advance in request ids is divided by the files after the first group: for 1000 files, by
    // 999 one at a time or by 984 in sixteens. With no files beyond the first group the figure is
    // 0.
    per_file = count > per ? static_cast<double>(man.last_id() - first_id) / (count - per) : 0;
    man.close_all();
    return ok ? t : -1;
}

double openssh_small(const Ctx& c, bool download, const std::string& cipher) {
    const std::string batch = c.local_dir + "/batch-small";
    const std::string to = download ? c.local_dir + "/small-theirs" : c.setup.work + "/small-up";
    // Uploads here go to the same folder as ours_small uses, so the previous client's files must
    // be gone before sftp starts.
    peers::remove_tree(to);
    {
        std::ofstream out(batch);
        if (download) {
            out << "get -r " << c.setup.work << "/small " << to << "\n";
        } else {
            out << "put -r " << c.local_dir << "/small " << to << "\n";
        }
    }
    const std::vector<std::string> argv = {"/usr/bin/sftp", "-q", "-b", batch, "-i", c.key, "-P",
                                           std::to_string(c.port), "-o", "Ciphers=" + cipher,
                                           "-o", "Compression=no", "-o",
                                           "UserKnownHostsFile=" + c.known_hosts, "-o",
                                           "StrictHostKeyChecking=no", "-o", "BatchMode=yes",
                                           c.setup.user + "@127.0.0.1"};
    const double t0 = benchutil::now_s();
    std::string out;
    const int rc = peers::run_program(argv, &out);
    const double t = benchutil::now_s() - t0;
    if (rc != 0) std::fprintf(stderr, "sftp failed (%d): %s\n", rc, out.c_str());
    return rc == 0 ? t : -1;
}

void compare_small(const Ctx& c, bool download, unsigned count, const std::string& cipher,
                   int runs) {
    // The starting values are larger than any real run, so the first round replaces them.
    double best_ours = 1e9;
    double best_together = 1e9;
    double best_theirs = 1e9;
    double per_file = 0;
    double per_file_together = 0;
    for (int i = 0; i < runs; ++i) {
        // The three variants take turns within each round, so a slow change in the machine's load
        // affects them alike. The request figures are overwritten each round, and the last round's
        // is printed.
        const double a = ours_small(c, download, count, per_file, false);
        const double t = ours_small(c, download, count, per_file_together, true);
        const double b = openssh_small(c, download, cipher);
        // One failed run ends this comparison without figures, since -1 would otherwise win as the
        // best time.
        if (a < 0 || t < 0 || b < 0) {
            std::printf("%u small files %s: a run failed\n", count,
                        download ? "down" : "up");
            return;
        }
        best_ours = std::min(best_ours, a);
        best_together = std::min(best_together, t);
        best_theirs = std::min(best_theirs, b);
    }
    // Speeds are compared by dividing sftp's time by ours: 2.0 s against 1.6 s gives 125%, so
    // above 100% ours is faster.
    std::printf("%u small files %s: ours one at a time %.3f s (%.0f files/s, %.1f requests a file), "
                "sixteen an action with four open %.3f s (%.0f files/s), sftp -r %.3f s (%.0f "
                "files/s); %.1f%% and %.1f%% of sftp -r's speed\n",
                count, download ? "down" : "up", best_ours, count / best_ours, per_file,
                best_together, count / best_together, best_theirs, count / best_theirs,
                best_theirs / best_ours * 100, best_theirs / best_together * 100);
    (void)per_file_together;
    std::fflush(stdout);
}

// Wraps both clients as callbacks for the shared comparison, whose verdict is returned. The gate
// is a fraction, so 0.95 stands for 95%.
bool compare(const Ctx& c, const char* label, bool download, const std::string& cipher,
             const std::string& mac, int runs, double gate) {
    return benchutil::compare(
        std::string(download ? "download " : "upload ") + label, "OpenSSH", c.bytes, runs, gate,
        download ? c.remote_src : std::string(), [&] { return ours(c, download); },
        [&] { return openssh(c, download, cipher, mac); });
}

}  // namespace

int main(int argc, char** argv) {
    // The defaults are 5 runs, 1000 megabytes and no small files. Zero megabytes skips the
    // large-file comparison, and pass then keeps its initial value.
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::uint64_t mb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000;
    const unsigned files = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 0;
    // Exit code 2 reports a failed set-up, which keeps it apart from 1, the code for a missed
    // gate.
    if (!kt_init(u"C.UTF-8")) return 2;
    KT_ThreadMan::set_impl(&benchutil::start_detached);
    Ctx c;
    std::string why;
    if (!c.setup.prepare(why)) {
        std::fprintf(stderr, "sshd cannot run here: %s\n", why.c_str());
        return 2;
    }
    c.key = c.setup.user_key("ed25519", false);
    c.local_dir = peers::temp_dir("sftp-bench");
    c.known_hosts = c.local_dir + "/known_hosts";
    c.remote_src = c.setup.work + "/src.bin";
    // Megabytes are decimal here: 1000 of them make 1,000,000,000 bytes.
    c.bytes = mb * 1000 * 1000;
    benchutil::write_random(c.remote_src, c.bytes);
    c.setup.give(c.remote_src);
    (void)::truncate(c.remote_src.c_str(), static_cast<off_t>(c.bytes));
    (void)::link(c.remote_src.c_str(), (c.local_dir + "/src.bin").c_str());
    if (files > 0) {
        (void)make_small_files(c.setup.work + "/small", files, &c.setup);
        (void)make_small_files(c.local_dir + "/small", files, nullptr);
    }
    struct Config {
        const char* label;
        const char* cipher;
        const char* mac;
    };
    const Config configs[] = {
        {"aes128-gcm@openssh.com", "aes128-gcm@openssh.com", ""},
        {"aes128-ctr + hmac-sha2-256-etm", "aes128-ctr", "hmac-sha2-256-etm@openssh.com"},
    };
    bool pass = true;
    for (const Config& cfg : configs) {
        // The server is limited to the same cipher that the sftp command line asks for, and a MACs
        // line is added only where the setting names one.
        std::string extra = std::string("Ciphers ") + cfg.cipher + "\nCompression no\n";
        if (*cfg.mac) extra += std::string("MACs ") + cfg.mac + "\n";
        peers::PeerSpec spec = peers::sshd_spec(c.setup, peers::SshdConfig::kDefaults, extra);
        auto sshd = peers::Peer::start(spec, why);
        if (!sshd) {
            std::fprintf(stderr, "sshd did not start: %s\n", why.c_str());
            return 2;
        }
        // Both clients take the port from the context. The known-hosts file is deleted next, so
        // sftp meets each server without an old entry.
        c.port = sshd->port();
        ::unlink(c.known_hosts.c_str());
        if (mb > 0) {
            // compare stands before pass so that it runs even after an earlier setting has failed;
            // the other way round, && would skip it.
            pass = compare(c, cfg.label, true, cfg.cipher, cfg.mac, runs, 0.95) && pass;
            (void)compare(c, cfg.label, false, cfg.cipher, cfg.mac, runs, 0.90);
        }
        // Only the setting without a separate MAC gets the small-file comparison, so it runs once
        // in each direction.
        if (files > 0 && !*cfg.mac) {
            compare_small(c, true, files, cfg.cipher, runs);
            compare_small(c, false, files, cfg.cipher, runs);
        }
    }
    peers::remove_tree(c.local_dir);
    kt_cleanup();
    std::printf("download gate: %s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
