// Copy requests through the transfer worker, the way the program copies: a 1 GB file from the
// local vsftpd and from the local sshd into a local folder, each beside the reference client on
// the same file (curl, OpenSSH's `sftp` with the same cipher) and beside the manager's own
// download without a request and journal around it; then a folder of 10,000 small files from
// each server (files per second). Best of the runs, in turns. Prints PASS or FAIL for the gates:
// the request at least 80% of the reference client's throughput.
//
//   sudo build/release/bench/transfer/rktstd_copy_bench [runs] [megabytes] [small files]
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_init.h"
#include "core/kt_thread.h"
#include "core/kt_trans_log_cp.h"
#include "engine/kt_file_man_ftp.h"
#include "engine/kt_file_man_sftp.h"
#include "engine/kt_file_man_std.h"
#include "engine/kt_grell_trans.h"
#include "ftp/kt_ftp_man.h"
#include "ftp/kt_ftp_trans.h"
#include "net/kt_file_man_base.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_tmp_file_man.h"
#include "sshd_peer.h"
#include "transfer_bench_util.h"
#include "vsftpd_peer.h"

namespace fs = std::filesystem;

namespace {

using benchutil::k;
using benchutil::now_s;

KT_PathDef path_of(const std::string& p) {
    KT_PathDef path;
    (void)KT_PathMan().split_path(KT_File::from_native(p), path);
    return path;
}

// One copy request from `from` (folder `src`, the names given, or the folder's content when none)
// into the local folder `dst`, timed from its start to its end. Seconds, or -1 on failure.
double copy_request(KT_FileReqMan& from, const std::string& src,
                    const std::vector<std::string>& names, const std::string& dst) {
    // Emptied before the clock starts, so every run copies into an empty folder and neither meets
    // files of the run before nor pays for deleting them.
    fs::remove_all(dst);
    fs::create_directories(dst);
    // Declared before the queue and so destroyed after it: the request in the queue holds this
    // manager's address.
    KT_FileManStd local;
    KT_FileTransQueue queue;
    KTTL::KT_ListVal<KT_String> list;
    for (const std::string& n : names) (void)list.append(k(n));
    auto* req = new KT_FileReqTransCp(&from, &local, KT_TransFileSet(path_of(src), list),
                                      KT_TransFileSet(path_of(dst), KTTL::KT_ListVal<KT_String>()),
                                      KT_FileReqTransParamsCp());
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    // The request is already built here; the time covers queuing it, the copy itself and the
    // wake-up of the waiting thread.
    const double t0 = now_s();
    if (!queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id)) return -1;
    obs.wait();
    const double t = now_s() - t0;
    // wait() returns for a failed request as well, so the status decides. The -1 makes best_of()
    // give up the whole comparison.
    if (obs.status() != KT_REQ_STAT_READY) {
        std::fprintf(stderr, "the copy request ended with status %u\n",
                     static_cast<unsigned>(obs.status()));
        return -1;
    }
    return t;
}

// The local vsftpd's account and port, with the ways to fetch from it that are compared: the
// settings for a request's file manager, the bare manager and curl.
struct Ftp {
    const peers::VsftpdSetup* setup = nullptr;
    std::uint16_t port = 0;

    KT_FileManFtpConn conn() const {
        KT_FileManFtpConn c;
        c.server = k("127.0.0.1:" + std::to_string(port));
        c.login = KT_FtpLoginData(k(setup->user), k(setup->password), KT_String());
        // The same two values as in Sftp::conn(), so the requests of both protocols run under
        // equal limits.
        c.opts.set_ngrells(1);
        c.opts.set_ngrells_rsrv(0);
        return c;
    }
    // The FTP manager's own download into a local file, no request around it.
    double direct(const std::string& remote, const std::string& local) const {
        // The informer comes first because the file manager and the FTP manager both keep working
        // with its address; it is destroyed after them.
        benchutil::QuietInformer informer;
        KT_FileManBase fm(&informer, KT_FileManId{});
        KT_FtpMan man;
        man.set_informer(&informer);
        man.set_file_man(&fm);
        man.set_conn_params(KT_String(), k("127.0.0.1:" + std::to_string(port)),
                            KT_ProxyOptsFtp());
        man.set_login_data(KT_FtpLoginData(k(setup->user), k(setup->password), KT_String()));
        benchutil::ErrPrinter eh;
        KT_Stoppable parent;
        ::unlink(local.c_str());
        // The clock covers opening the local target and the whole exec() call. close_all() comes
        // after the time is taken, so ending the session is not charged.
        const double t0 = now_s();
        auto log = KT_TransLogCp::local(k(local), KT_FileDataExt());
        KT_FtpActGet get(KT_TRANS_BINARY, k(remote), 0, log.get(), nullptr);
        (void)man.exec(&eh, &get, &parent, false);
        const double t = now_s() - t0;
        man.close_all();
        // The outcome is read from the action, since the result of exec() is discarded.
        return get.success() ? t : -1;
    }
    // Times the whole curl process, its start and login included. An FTP URL's path is relative to
    // the login folder, so callers pass big/src.bin here, while copy_request() gets the full path
    // of the folder.
    double curl(const std::string& remote, const std::string& local) const {
        ::unlink(local.c_str());
        const std::vector<std::string> argv = {
            "/usr/bin/curl", "-s", "-S", "--disable-epsv", "-u", setup->user + ":" + setup->password,
            "-o", local, "ftp://127.0.0.1:" + std::to_string(port) + "/" + remote};
        const double t0 = now_s();
        std::string out;
        const int rc = peers::run_program(argv, &out);
        const double t = now_s() - t0;
        if (rc != 0) std::fprintf(stderr, "curl failed (%d): %s\n", rc, out.c_str());
        return rc == 0 ? t : -1;
    }
};

// The SFTP counterpart of Ftp. The port stays 0 until sshd runs, so main() must set it before
// conn() or openssh() is called.
struct Sftp {
    peers::SshdSetup* setup = nullptr;
    std::string key;
    std::string known_hosts;
    std::uint16_t port = 0;

    KT_FileManSftpConn conn() const {
        KT_FileManSftpConn c;
        c.server = k("127.0.0.1:" + std::to_string(port));
        c.login = KT_SshLoginData(k(setup->user), k(setup->password));
        c.opts.set_ngrells(1);
        c.opts.set_ngrells_rsrv(0);
        return c;
    }
    double openssh(const std::string& batch_line, const std::string& dir) const {
        const std::string batch = dir + "/batch";
        // The temporary stream is closed at the end of this statement, so the batch file is
        // complete on disk before sftp opens it.
        std::ofstream(batch) << batch_line << "\n";
        // The options keep the run free of questions and comparable: BatchMode stops sftp from
        // prompting, the host key goes to the bench's own known_hosts and not the user's, and the
        // cipher and the lack of compression match what main() asks of the server. With -b, a
        // failed get ends sftp with a non-zero status, which becomes -1 below.
        const std::vector<std::string> argv = {"/usr/bin/sftp",
                                               "-q",
                                               "-b",
                                               batch,
                                               "-i",
                                               key,
                                               "-P",
                                               std::to_string(port),
                                               "-o",
                                               "Ciphers=aes128-gcm@openssh.com",
                                               "-o",
                                               "Compression=no",
                                               "-o",
                                               "UserKnownHostsFile=" + known_hosts,
                                               "-o",
                                               "StrictHostKeyChecking=no",
                                               "-o",
                                               "BatchMode=yes",
                                               setup->user + "@127.0.0.1"};
        const double t0 = now_s();
        std::string out;
        const int rc = peers::run_program(argv, &out);
        const double t = now_s() - t0;
        if (rc != 0) std::fprintf(stderr, "sftp failed (%d): %s\n", rc, out.c_str());
        return rc == 0 ? t : -1;
    }
};

// A folder of `count` files of 1 to 4 KiB, given to the account.
void small_tree(const std::string& dir, unsigned count, unsigned uid, unsigned gid) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    (void)::chown(dir.c_str(), uid, gid);
    std::string body(4096, 'x');
    for (unsigned i = 0; i < count; ++i) {
        const std::string p = dir + "/f" + std::to_string(i) + ".log";
        // Sizes run from 1024 to 4095 bytes, so a write never reads past the 4096-byte body. File
        // 1 gets 1024 + 37 = 1061 bytes, file 83 gets 1024 + 3071 = 4095, and file 84 wraps round
        // to 1024 + 36 = 1060.
        std::ofstream(p, std::ios::binary).write(body.data(), 1024 + (i * 37) % 3072);
        (void)::chown(p.c_str(), uid, gid);
    }
}

// Best of `runs` of each timing, in turns; -1 when one failed.
std::vector<double> best_of(int runs, const std::vector<std::function<double()>>& timings) {
    // Larger than any real time, so the first run always replaces it.
    std::vector<double> best(timings.size(), 1e18);
    for (int r = 0; r < runs; ++r) {
        // Each round runs every timing once, so a slow spell of the machine or a warming file
        // cache falls on all of them and not on one alone.
        for (std::size_t i = 0; i < timings.size(); ++i) {
            const double t = timings[i]();
            // One failure voids all results, so callers need to test only the first element.
            if (t < 0) return std::vector<double>(timings.size(), -1);
            best[i] = std::min(best[i], t);
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::uint64_t mb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000;
    const unsigned nsmall = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 10000;
    if (!kt_init(u"C.UTF-8")) return 2;
    KT_ThreadMan::set_impl(&benchutil::start_detached);
    const std::string local_dir = peers::temp_dir("copy-bench");
    // The requests folder must be set before the temporary file manager starts, and both before
    // the first copy request. Status 2 means the bench could not be set up; 1 means a copy or a
    // gate failed.
    if (!KT_File::set_path(KT_PATH_REQUESTS, k(local_dir + "/requests")) ||
        !KT_TmpFileMan::singleton().init())
        return 2;
    // Decimal megabytes, as in the printed rates: the default 1000 gives 1,000,000,000 bytes, and
    // a copy of 4 s shows as 250 MB/s.
    const std::uint64_t bytes = mb * 1000 * 1000;
    const auto mbs = [bytes](double s) { return static_cast<double>(bytes) / s / 1e6; };
    bool pass = true;
    std::string why;

    // ---- FTP ----
    peers::VsftpdSetup vs;
    if (!vs.prepare(why)) {
        std::fprintf(stderr, "vsftpd cannot run here: %s\n", why.c_str());
        return 2;
    }
    fs::create_directories(vs.work + "/big");
    // The truncate that follows fixes the length at exactly `bytes`, the figure mbs() divides. The
    // file is then given to the server's account, as the bench itself runs as root.
    benchutil::write_random(vs.work + "/big/src.bin", bytes);
    (void)::truncate((vs.work + "/big/src.bin").c_str(), static_cast<off_t>(bytes));
    (void)::chown((vs.work + "/big").c_str(), vs.uid, vs.gid);
    (void)::chown((vs.work + "/big/src.bin").c_str(), vs.uid, vs.gid);
    small_tree(vs.work + "/small", nsmall, vs.uid, vs.gid);
    {
        // The server lives only in this block, so it is gone before its source folders are removed
        // below.
        auto vsftpd = peers::Peer::start(peers::vsftpd_spec(vs, peers::VsftpdOptions{}), why);
        if (!vsftpd) {
            std::fprintf(stderr, "vsftpd did not start: %s\n", why.c_str());
            return 2;
        }
        Ftp ftp{&vs, vsftpd->port()};
        KT_FileManFtp man;
        man.set_params(ftp.conn());
        const std::string out = local_dir + "/out";
        // The order fixes the indexes used below: 0 is the request, 1 curl and 2 the manager's own
        // download.
        const auto best = best_of(
            runs, {[&] { return copy_request(man, vs.work + "/big", {"src.bin"}, out); },
                   [&] { return ftp.curl("big/src.bin", local_dir + "/curl.bin"); },
                   [&] { return ftp.direct("big/src.bin", local_dir + "/direct.bin"); }});
        if (best[0] < 0) return 1;
        // Both copy the same bytes, so the ratio of throughputs is the inverse ratio of times.
        // With curl at 4 s and the request at 5 s it is 0.8, which just passes; a manager download
        // of 4 s would print as +25.0%.
        const double ratio = best[1] / best[0];
        std::printf("FTP 1 file: request %.0f MB/s, curl %.0f MB/s, manager %.0f MB/s; request "
                    "%.1f%% of curl (gate 80%%): %s; beside the manager's own download %+.1f%%\n",
                    mbs(best[0]), mbs(best[1]), mbs(best[2]), ratio * 100,
                    ratio >= 0.8 ? "PASS" : "FAIL", (best[0] / best[2] - 1) * 100);
        // Only the single large file is gated; the small-file rates are printed for information.
        pass = pass && ratio >= 0.8;
        // An empty name list copies the whole folder. At most three runs are made, however many
        // were asked for; 10,000 files in 8 s print as 1250 files/s.
        const auto small = best_of(
            std::min(runs, 3), {[&] { return copy_request(man, vs.work + "/small", {}, out); }});
        if (small[0] > 0)
            std::printf("FTP %u small files: %.0f files/s\n", nsmall, nsmall / small[0]);
        // Output to a pipe or file is buffered, so this shows the FTP figures before the long SFTP
        // part begins.
        std::fflush(stdout);
    }
    // Removed now, so that the big FTP source and the equally big SFTP one do not take up disk
    // space together.
    fs::remove_all(vs.work + "/big");
    fs::remove_all(vs.work + "/small");

    // ---- SFTP ----
    peers::SshdSetup ss;
    if (!ss.prepare(why)) {
        std::fprintf(stderr, "sshd cannot run here: %s\n", why.c_str());
        return 2;
    }
    Sftp sftp{&ss, ss.user_key("ed25519", false), local_dir + "/known_hosts", 0};
    fs::create_directories(ss.work + "/big");
    benchutil::write_random(ss.work + "/big/src.bin", bytes);
    (void)::truncate((ss.work + "/big/src.bin").c_str(), static_cast<off_t>(bytes));
    ss.give(ss.work + "/big");
    ss.give(ss.work + "/big/src.bin");
    small_tree(ss.work + "/small", nsmall, ss.uid, ss.gid);
    {
        // The same cipher and compression setting as openssh() passes on its command line, so
        // neither side of the comparison gains from a cheaper cipher.
        const std::string extra = "Ciphers aes128-gcm@openssh.com\nCompression no\n";
        auto sshd =
            peers::Peer::start(peers::sshd_spec(ss, peers::SshdConfig::kDefaults, extra), why);
        if (!sshd) {
            std::fprintf(stderr, "sshd did not start: %s\n", why.c_str());
            return 2;
        }
        sftp.port = sshd->port();
        KT_FileManSftp man;
        man.user().set_trusted();
        man.set_params(sftp.conn());
        const std::string out = local_dir + "/out";
        // Two timings only: index 0 is the request and 1 is OpenSSH. There is no bare manager
        // download for SFTP.
        const auto best = best_of(
            runs, {[&] { return copy_request(man, ss.work + "/big", {"src.bin"}, out); },
                   [&] {
                       return sftp.openssh("get " + ss.work + "/big/src.bin " + local_dir +
                                               "/sftp.bin",
                                           local_dir);
                   }});
        if (best[0] < 0) return 1;
        const double ratio = best[1] / best[0];
        std::printf("SFTP 1 file: request %.0f MB/s, OpenSSH %.0f MB/s; request %.1f%% of "
                    "OpenSSH (gate 80%%): %s\n",
                    mbs(best[0]), mbs(best[1]), ratio * 100, ratio >= 0.8 ? "PASS" : "FAIL");
        pass = pass && ratio >= 0.8;
        const auto small = best_of(
            std::min(runs, 3),
            {[&] { return copy_request(man, ss.work + "/small", {}, out); },
             [&] {
                 // When the target folder exists, `get -r` puts the tree in a subfolder of it, so
                 // it is removed to make every run alike. The removal happens before openssh()
                 // starts its clock and is not counted.
                 fs::remove_all(local_dir + "/sftp-small");
                 return sftp.openssh("get -r " + ss.work + "/small " + local_dir + "/sftp-small",
                                     local_dir);
             }});
        if (small[0] > 0)
            std::printf("SFTP %u small files: request %.0f files/s, sftp -r %.0f files/s\n", nsmall,
                        nsmall / small[0], nsmall / small[1]);
        std::fflush(stdout);
    }
    fs::remove_all(ss.work + "/big");
    fs::remove_all(ss.work + "/small");
    peers::remove_tree(local_dir);
    kt_cleanup();
    std::printf("copy request gates: %s\n", pass ? "PASS" : "FAIL");
    // The status follows the two large-file gates together, so a script can rely on it without
    // reading the output.
    return pass ? 0 : 1;
}
