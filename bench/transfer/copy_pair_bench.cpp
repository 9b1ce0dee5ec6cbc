// The whole program beside the reference clients: tvx-run (start-up, copy request, journals and
// shut-down included) against curl and OpenSSH's sftp on the same files, each a process of its
// own, in turns, the best of the runs counting. Servers on 127.0.0.1 started as root: vsftpd,
// nginx (WebDAV) and sshd (one cipher for both clients: aes128-gcm, whose tag is its MAC; one
// ed25519 user key for both logins, tvx-run's named by a data source in its data folder).
//
// Cases, each way (download and upload): one file of MIB mebibytes; a folder of FILES files of
// 1 to 64 KiB (curl given every name in one configuration, `sftp -r`); the same files spread over
// 10 folders of 10 folders each (curl given every path and told to make the folders). Over HTTP
// the 10x10 folders are downloaded a second time from a place without WebDAV, read through
// nginx's index pages (the page of each folder, a HEAD of every file it lists, then the files).
// Per case it prints the wall times, the processor times (user + system, the process and the children it waited for)
// and the peak resident memory of both, then the gates with PASS or FAIL:
//   one file: tvx-run's throughput at least 90% of the reference's;
//   folders:  at least 80%, and tvx-run's processor time at most twice the reference's;
//   both:     tvx-run's peak resident memory under 100 MB.
// Figures depend on the machine and its load: printed, never asserted; exit status 1 when a gate
// failed, 2 when the bench could not run. The trees the cases copied are kept until the end (see
// discard): with the defaults, about 3 GB a protocol.
//
//   sudo build/release/bench/transfer/rktstd_copy_pair_bench [runs] [MiB] [files] [protocols]
// defaults 5, 1024, 2000 and "ftp,http,sftp" (scripts/bench-copy-pair builds and runs it).
// The environment variable TVX_RUN names another tvx-run than this build's; PAIR_CASES keeps only
// the cases it names (any of "download-big,upload-big,download-tree,upload-tree,download-nested,
// upload-nested,download-nested-pages", the last over HTTP only); REF_RUN names
// a program that runs the reference's command line (a profiler's wrapper, as TVX_RUN can be);
// PAIR_EACH=1 prints every run's times as well as the best.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_init.h"
#include "http_peers.h"
#include "model/kt_ds_pool.h"
#include "model/kt_ds_sources.h"
#include "model/kt_ds_tree.h"
#include "sshd_peer.h"
#include "sshd_trust.h"
#include "test_pki.h"
#include "transfer_bench_util.h"
#include "vsftpd_peer.h"

namespace fs = std::filesystem;

namespace {

// What one process cost.
struct Cost {
    double wall = -1;
    double cpu = 0;
    long peak_kib = 0;
};

// Runs the program with its output into `log`; wall time, processor time of it and the children
// it waited for (wait4 counts them), peak resident memory. wall -1 when it failed.
Cost run_timed(const std::vector<std::string>& argv, const std::string& log) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    Cost c;
    const double t0 = benchutil::now_s();
    const pid_t pid = ::fork();
    if (pid < 0) return c;
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            (void)::dup2(fd, 1);
            (void)::dup2(fd, 2);
            ::close(fd);
        }
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) (void)::dup2(null, 0);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage ru {};
    if (::wait4(pid, &status, 0, &ru) != pid) return c;
    const double wall = benchutil::now_s() - t0;
    c.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    c.peak_kib = ru.ru_maxrss;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        c.wall = wall;
    } else {
        std::ifstream in(log);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        std::fprintf(stderr, "%s failed (status %d):\n%s\n", argv[0].c_str(), status,
                     text.substr(0, 2000).c_str());
    }
    return c;
}

std::uint64_t tree_bytes(const std::string& dir) {
    std::uint64_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file()) n += e.file_size();
    return n;
}

// Where the copies of trees go once a case is done with them: deleted only when the bench ends.
// A file system that holds back the numbers of files deleted a moment ago (ext4 without a journal
// passes over every such inode, one by one, at each file it creates, for a minute after the
// deletion) makes the program that runs next pay for the bench's own clean-up, the more so the
// more of its new files share a folder with the deleted ones. A folder of a few entries (one large
// file) is deleted at once: its deletion frees next to nothing.
std::string set_aside_dir;

void discard(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return;
    std::size_t entries = 0;
    for (auto it = fs::recursive_directory_iterator(path, ec);
         !ec && it != fs::recursive_directory_iterator() && entries <= 64; it.increment(ec))
        ++entries;
    static unsigned taken = 0;
    if (entries > 64 && !set_aside_dir.empty()) {
        fs::create_directories(set_aside_dir, ec);
        fs::rename(path, set_aside_dir + "/" + std::to_string(++taken), ec);
        if (!ec) return;
    }
    fs::remove_all(path, ec);
}

// An empty folder, given to the account (uid, gid) the server writes as.
void fresh_dir(const std::string& dir, unsigned uid, unsigned gid) {
    discard(dir);
    fs::create_directories(dir);
    (void)::chown(dir.c_str(), uid, gid);
}

// `count` files of 1 to 64 KiB (f<i>.bin); their paths below `dir`; the files and folders given
// to the account. `nested`: the files go in turn into 10 folders of 10 folders each (d<a>/d<b>/),
// so that a folder's own cost shows beside its files'.
std::vector<std::string> make_tree(const std::string& dir, unsigned count, unsigned uid,
                                   unsigned gid, bool nested = false) {
    fresh_dir(dir, uid, gid);
    if (nested)
        for (unsigned a = 0; a < 10; ++a)
            for (unsigned b = 0; b < 10; ++b) {
                const std::string d = dir + "/d" + std::to_string(a);
                fs::create_directories(d + "/d" + std::to_string(b));
                (void)::chown(d.c_str(), uid, gid);
                (void)::chown((d + "/d" + std::to_string(b)).c_str(), uid, gid);
            }
    std::string body(64 * 1024, '\0');
    std::uint32_t x = 2463534242u;
    for (char& ch : body) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        ch = static_cast<char>(x);
    }
    std::vector<std::string> names;
    for (unsigned i = 0; i < count; ++i) {
        const std::string name =
            (nested ? "d" + std::to_string(i % 100 / 10) + "/d" + std::to_string(i % 10) + "/"
                    : std::string()) +
            "f" + std::to_string(i) + ".bin";
        const std::string p = dir + "/" + name;
        const std::size_t size = 1024 + (static_cast<std::size_t>(i) * 7919u) % (63 * 1024 + 1);
        std::ofstream(p, std::ios::binary).write(body.data(), static_cast<std::streamsize>(size));
        (void)::chown(p.c_str(), uid, gid);
        names.push_back(name);
    }
    return names;
}

// One case: both programs, each after its `reset` (an empty destination), the result checked
// by the bytes that arrived.
struct Pair {
    std::string name;
    bool tree = false;
    std::string ref_name;  // "curl" or "sftp"
    std::function<void()> reset;
    std::vector<std::string> ours;
    std::vector<std::string> theirs;
    std::function<std::uint64_t()> arrived;
    std::uint64_t bytes = 0;
};

// The reference's command line behind REF_RUN's program when it is set.
std::vector<std::string> with_ref_run(std::vector<std::string> argv) {
    const char* wrapper = std::getenv("REF_RUN");
    if (wrapper && *wrapper) argv.insert(argv.begin(), wrapper);
    return argv;
}

struct Gates {
    bool pass = true;
    void run(const Pair& p, int runs, const std::string& log) {
        Cost best[2];
        long ours_peak = 0;
        const char* each_env = std::getenv("PAIR_EACH");
        const bool each = each_env && *each_env;
        for (int r = 0; r < runs; ++r) {
            // The two take the first place of a round in turns. The reset deletes the last
            // copy's gigabyte; its deletion is committed before the clock starts, so neither
            // program meets the disk's discard of the bench's own clean-up (a program that
            // syncs its journal would wait for it, one that syncs nothing would not).
            for (int k = 0; k < 2; ++k) {
                const int side = (r + k) % 2;
                p.reset();
                ::sync();
                const Cost c = run_timed(side == 0 ? p.ours : with_ref_run(p.theirs), log);
                const std::uint64_t got = c.wall < 0 ? 0 : p.arrived();
                if (c.wall < 0 || got != p.bytes) {
                    std::printf("%s: %s %s (%llu of %llu bytes arrived): FAIL\n", p.name.c_str(),
                                side == 0 ? "tvx-run" : p.ref_name.c_str(),
                                c.wall < 0 ? "failed" : "copied short",
                                static_cast<unsigned long long>(got),
                                static_cast<unsigned long long>(p.bytes));
                    std::fflush(stdout);
                    pass = false;
                    return;
                }
                if (each)
                    std::printf("  run %d %s: %.3f s, cpu %.2f s\n", r + 1,
                                side == 0 ? "tvx-run" : p.ref_name.c_str(), c.wall, c.cpu);
                if (best[side].wall < 0 || c.wall < best[side].wall) best[side].wall = c.wall;
                if (r == 0 || c.cpu < best[side].cpu) best[side].cpu = c.cpu;
                best[side].peak_kib = std::max(best[side].peak_kib, c.peak_kib);
                if (side == 0) ours_peak = std::max(ours_peak, c.peak_kib);
            }
        }
        const double ratio = best[1].wall / best[0].wall;
        const double gate = p.tree ? 0.8 : 0.9;
        const double cpu_ratio = best[0].cpu / std::max(best[1].cpu, 1e-3);
        const double peak_mb = static_cast<double>(ours_peak) * 1024 / 1e6;
        const bool speed_ok = ratio >= gate;
        const bool cpu_ok = !p.tree || cpu_ratio <= 2;
        const bool peak_ok = peak_mb < 100;
        const double mb = static_cast<double>(p.bytes) / 1e6;
        std::printf(
            "%s: tvx-run %.3f s (%.0f MB/s), cpu %.2f s, peak %.0f MB; %s %.3f s (%.0f "
            "MB/s), cpu %.2f s, peak %.0f MB\n",
            p.name.c_str(), best[0].wall, mb / best[0].wall, best[0].cpu, peak_mb,
            p.ref_name.c_str(), best[1].wall, mb / best[1].wall, best[1].cpu,
            static_cast<double>(best[1].peak_kib) * 1024 / 1e6);
        std::printf("  speed %.1f%% of %s (gate %.0f%%): %s", ratio * 100, p.ref_name.c_str(),
                    gate * 100, speed_ok ? "PASS" : "FAIL");
        if (p.tree)
            std::printf("; cpu %.2fx %s's (gate 2x): %s", cpu_ratio, p.ref_name.c_str(),
                        cpu_ok ? "PASS" : "FAIL");
        else
            std::printf("; cpu %.2fx %s's", cpu_ratio, p.ref_name.c_str());
        std::printf("; peak %.0f MB (gate 100 MB): %s\n", peak_mb, peak_ok ? "PASS" : "FAIL");
        std::fflush(stdout);
        pass = pass && speed_ok && cpu_ok && peak_ok;
    }
};

// A curl configuration: one url/output (download) or upload-file/url (upload) pair per name;
// names with folders make their folders (downloads locally, uploads on an FTP server; nginx makes
// a PUT's folders itself).
std::string curl_config(const std::string& path, const std::vector<std::string>& names,
                        const std::string& url_dir, const std::string& local_dir, bool upload) {
    std::ofstream out(path);
    if (std::any_of(names.begin(), names.end(),
                    [](const std::string& n) { return n.find('/') != std::string::npos; }))
        out << "create-dirs\nftp-create-dirs\n";
    for (const std::string& n : names) {
        if (upload)
            out << "upload-file = \"" << local_dir << "/" << n << "\"\nurl = \"" << url_dir << n
                << "\"\n";
        else
            out << "url = \"" << url_dir << n << "\"\noutput = \"" << local_dir << "/" << n
                << "\"\n";
    }
    return path;
}

// curl's command line of a case: `a` (the program and its options), then for a folder a
// configuration of every name (written into `cfg_dir`), else the one file; `url` is the server's
// folder (trailing separator), `local` the local folder of the files to send, `out` the one that
// receives.
std::vector<std::string> curl_case(std::vector<std::string> a, const std::string& url,
                                   const std::string& cfg_dir,
                                   const std::vector<std::string>& names, const std::string& local,
                                   const std::string& out, const std::string& what, bool upload,
                                   bool tree) {
    if (tree) {
        a.push_back("-K");
        a.push_back(curl_config(cfg_dir + "/curl-" + what + (upload ? "-up" : "-down"), names,
                                url + (upload ? "up/" : what + "/"),
                                upload ? local + "/" + what : out, upload));
    } else if (upload) {
        a.insert(a.end(), {"-T", local + "/big.bin", url + "up/big.bin"});
    } else {
        a.insert(a.end(), {"-o", out + "/big.bin", url + what + ".bin"});
    }
    return a;
}

// A data source "Bench" below the SFTP group of the data-source file in `data` (tvx-run's user
// data folder), written as the client's data-source window would: the server, the user and a
// login with the private key `key` (no password). Its address for tvx-run, with a trailing
// separator after `remote`; empty when the file was not written.
std::string sftp_key_source(const std::string& data, const std::string& server,
                            const std::string& user, const std::string& key,
                            const std::string& remote) {
    // Before tvx-run's first run, an empty file: the tree makes its default groups.
    const std::u16string_view name(KT_DsTree::kFileName);
    const std::string file = data + "/" + kt_utf8_from_utf16(name.data(), name.size());
    if (std::FILE* f = std::fopen(file.c_str(), "wx")) std::fclose(f);
    if (!KT_File::set_path(KT_PATH_USER_DATA, benchutil::k(data))) return {};
    KT_DsPool pool;  // no file managers
    KT_DsPool::set(&pool);
    bool ok = false;
    {
        KT_DsTree tree(nullptr);
        KT_DsTreeNode* group = tree.load(nullptr) ? tree.find(KT_DS_NODE_SFTP, true) : nullptr;
        KT_DsTreeNodeSftp node;
        node.set_name(u"Bench");
        node.params_sftp().set_addr_dst(benchutil::k(server));
        KT_SshLoginData& login = node.params_sftp().ldata_sftp();
        login.set_user(benchutil::k(user));
        login.set_auth(KT_SSH_AUTH_PUBLIC_KEY);
        login.set_pk_fname(benchutil::k(key));
        ok = group && tree.create(group, &node, 0, true) && tree.save();
    }
    KT_DsPool::set(nullptr);
    (void)KT_File::set_path(KT_PATH_USER_DATA, KT_String());
    return ok ? "tarvex://SFtp|Bench|" + remote + "/" : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    const unsigned nfiles = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 2000;
    const std::string protocols = argc > 4 ? argv[4] : "ftp,http,sftp";
    const auto wanted = [&](const char* p) {
        return ("," + protocols + ",").find("," + std::string(p) + ",") != std::string::npos;
    };
    if (!kt_init(u"C.UTF-8")) return 2;
    const std::string work = peers::temp_dir("copy-pair-bench");
    set_aside_dir = work + "/set-aside";
    const std::string user = work + "/user";
    const std::string log = work + "/run.log";
    const std::string local = work + "/local";
    const std::string out = work + "/out";
    fs::create_directories(user);
    fs::create_directories(local);
    const std::uint64_t big_bytes = mib * 1024 * 1024;
    benchutil::write_random(local + "/big.bin", big_bytes);
    (void)::truncate((local + "/big.bin").c_str(), static_cast<off_t>(big_bytes));
    const std::vector<std::string> flat_names = make_tree(local + "/tree", nfiles, 0, 0);
    const std::vector<std::string> nested_names =
        make_tree(local + "/nested", nfiles, 0, 0, true);
    const auto names_of = [&](const std::string& what) -> const std::vector<std::string>& {
        return what == "nested" ? nested_names : flat_names;
    };
    const std::uint64_t tree_size = tree_bytes(local + "/tree");
    // TVX_RUN names another build's tvx-run (to compare two builds on the same machine).
    const char* other = std::getenv("TVX_RUN");
    const std::string program = other && *other ? other : TVX_RUN_EXE;
    const char* cases = std::getenv("PAIR_CASES");
    const auto wanted_case = [&](const std::string& c) {
        return !cases || !*cases ||
               ("," + std::string(cases) + ",").find("," + c + ",") != std::string::npos;
    };
    const auto tvx = [&](const std::string& from, const std::string& to) {
        return std::vector<std::string>{
            program, "--data", user, "--timeout", "3600", "CP \"" + from + "\" \"" + to + "\""};
    };
    const auto reset_out = [&] { fresh_dir(out, 0, 0); };
    const auto out_bytes = [&] { return tree_bytes(out); };
    std::printf(
        "tvx-run beside curl and sftp: best of %d in turns; one file of %llu MiB, a folder "
        "of %u files (%llu bytes), the same in 10x10 folders\n",
        runs, static_cast<unsigned long long>(mib), nfiles,
        static_cast<unsigned long long>(tree_size));
    std::fflush(stdout);
    Gates gates;
    std::string why;

    // Every case of one server: `remote` is the server's folder, `ours_url` its address for
    // tvx-run (trailing separator), `theirs` the reference's command line of a case.
    const auto server_cases = [&](const std::string& proto, const std::string& remote,
                                  const std::string& ours_url, unsigned uid, unsigned gid,
                                  const std::function<std::vector<std::string>(
                                      const std::string& what, bool upload, bool tree)>& theirs,
                                  const std::string& ref_name) {
        fs::create_directories(remote);
        (void)::chown(remote.c_str(), uid, gid);
        fs::copy_file(local + "/big.bin", remote + "/big.bin",
                      fs::copy_options::overwrite_existing);
        (void)::chown((remote + "/big.bin").c_str(), uid, gid);
        (void)make_tree(remote + "/tree", nfiles, uid, gid);
        (void)make_tree(remote + "/nested", nfiles, uid, gid, true);
        const std::string up = remote + "/up";
        const auto reset_up = [&, up] { fresh_dir(up, uid, gid); };
        const auto up_bytes = [up] { return tree_bytes(up); };
        const std::string mibs = std::to_string(mib) + " MiB";
        const std::string files = std::to_string(nfiles) + " files";
        const std::string in_folders = files + " in 10x10 folders";
        for (const std::string what : {"big", "tree", "nested"}) {
            const bool tree = what != "big";
            for (const bool upload : {false, true}) {
                if (!wanted_case((upload ? "upload-" : "download-") + what)) continue;
                const std::string from = upload ? local + "/" + what : ours_url + what;
                const Pair p{
                    proto + (upload ? " upload " : " download ") +
                        (what == "big" ? mibs : what == "tree" ? files : in_folders),
                    tree,
                    ref_name,
                    upload ? std::function<void()>(reset_up) : reset_out,
                    tvx(from + (tree ? "/*" : ".bin"), upload ? ours_url + "up/" : out + "/"),
                    theirs(what, upload, tree),
                    upload ? std::function<std::uint64_t()>(up_bytes) : out_bytes,
                    tree ? tree_size : big_bytes};
                benchutil::warm(local + "/big.bin");
                benchutil::warm(remote + "/big.bin");
                gates.run(p, runs, log);
            }
        }
        fs::remove_all(remote + "/big.bin");
        discard(remote + "/tree");
        discard(remote + "/nested");
        discard(up);
    };

    if (wanted("ftp")) {
        peers::VsftpdSetup vs;
        if (!vs.prepare(why)) {
            std::fprintf(stderr, "vsftpd cannot run here: %s\n", why.c_str());
            return 2;
        }
        auto vsftpd = peers::Peer::start(peers::vsftpd_spec(vs, peers::VsftpdOptions{}), why);
        if (!vsftpd) {
            std::fprintf(stderr, "vsftpd did not start: %s\n", why.c_str());
            return 2;
        }
        const std::string host = "127.0.0.1:" + std::to_string(vsftpd->port());
        const std::string auth = vs.user + ":" + vs.password;
        // The login starts in the work folder: curl names paths from there, tvx-run whole.
        const std::string their_url = "ftp://" + host + "/";
        const auto theirs = [&](const std::string& what, bool upload, bool tree) {
            return curl_case({"/usr/bin/curl", "-s", "-S", "-f", "--disable-epsv", "-u", auth},
                             their_url, work, names_of(what), local, out, what, upload, tree);
        };
        server_cases("FTP", vs.work, "ftp://" + auth + "@" + host + vs.work + "/", vs.uid, vs.gid,
                     theirs, "curl");
    }

    if (wanted("http")) {
        auto pki = peers::TestPki::make(why);
        if (!pki) {
            std::fprintf(stderr, "no test certificates: %s\n", why.c_str());
            return 2;
        }
        const std::uint16_t tls_port = peers::free_port();
        auto nginx = peers::Peer::start(peers::nginx_spec(*pki, tls_port), why);
        if (!nginx || !peers::wait_port(tls_port, 10000, nginx->pid())) {
            std::fprintf(stderr, "nginx did not start: %s\n", why.c_str());
            return 2;
        }
        const std::string url = "http://127.0.0.1:" + std::to_string(nginx->port()) + "/";
        const auto theirs = [&](const std::string& what, bool upload, bool tree) {
            return curl_case({"/usr/bin/curl", "-s", "-S", "-f"}, url, work, names_of(what),
                             local, out, what, upload, tree);
        };
        server_cases("HTTP/WebDAV", nginx->dir() + "/www", url, 0, 0, theirs, "curl");
        if (wanted_case("download-nested-pages")) {
            // nginx's /plain/ lists its folders as index pages only.
            const std::string pages = nginx->dir() + "/www/plain";
            (void)make_tree(pages + "/nested", nfiles, 0, 0, true);
            const Pair p{"HTTP index pages download " + std::to_string(nfiles) +
                             " files in 10x10 folders",
                         true,
                         "curl",
                         reset_out,
                         tvx(url + "plain/nested/*", out + "/"),
                         curl_case({"/usr/bin/curl", "-s", "-S", "-f"}, url + "plain/", work,
                                   nested_names, local, out, "nested", false, true),
                         out_bytes,
                         tree_size};
            gates.run(p, runs, log);
            discard(pages + "/nested");
        }
    }

    if (wanted("sftp")) {
        peers::SshdSetup ss;
        if (!ss.prepare(why)) {
            std::fprintf(stderr, "sshd cannot run here: %s\n", why.c_str());
            return 2;
        }
        const std::string cipher = "aes128-gcm@openssh.com";
        auto sshd = peers::Peer::start(peers::sshd_spec(ss, peers::SshdConfig::kDefaults,
                                                        "Ciphers " + cipher + "\nCompression no\n"),
                                       why);
        if (!sshd) {
            std::fprintf(stderr, "sshd did not start: %s\n", why.c_str());
            return 2;
        }
        // tvx-run trusts the server as a user who once said so; sftp by its known-hosts file.
        if (!KT_File::set_path(KT_PATH_TRUST_KEYS, benchutil::k(user + "/trusted-pks.bin")) ||
            !peers::trust_sshd_keys(ss, sshd->port(), why)) {
            std::fprintf(stderr, "the host keys were not stored: %s\n", why.c_str());
            return 2;
        }
        (void)KT_File::set_path(KT_PATH_TRUST_KEYS, KT_String());
        const std::string key = ss.user_key("ed25519", false);
        const std::string remote = ss.work + "/bench";
        const auto theirs = [&](const std::string& what, bool upload, bool tree) {
            const std::string batch = work + "/batch-" + what + (upload ? "-up" : "-down");
            std::ofstream b(batch);
            if (tree && upload)
                b << "put -r " << local << "/" << what << " " << remote << "/up\n";
            else if (tree)
                b << "get -r " << remote << "/" << what << " " << out << "\n";
            else if (upload)
                b << "put " << local << "/big.bin " << remote << "/up/big.bin\n";
            else
                b << "get " << remote << "/big.bin " << out << "/big.bin\n";
            std::vector<std::string> a = {
                "/usr/bin/sftp", "-q", "-b", batch, "-i", key, "-P", std::to_string(sshd->port())};
            for (const std::string& option :
                 {"Ciphers=" + cipher, std::string("Compression=no"),
                  std::string("UserKnownHostsFile=/dev/null"),
                  std::string("StrictHostKeyChecking=no"), std::string("BatchMode=yes")}) {
                a.push_back("-o");
                a.push_back(option);
            }
            a.push_back(ss.user + "@127.0.0.1");
            return a;
        };
        // Both log in with the same key: tvx-run through a data source that names it.
        const std::string ours_url = sftp_key_source(
            user, "127.0.0.1:" + std::to_string(sshd->port()), ss.user, key, remote);
        if (ours_url.empty()) {
            std::fprintf(stderr, "the SFTP data source was not written\n");
            return 2;
        }
        server_cases("SFTP", remote, ours_url, ss.uid, ss.gid, theirs, "sftp");
    }

    peers::remove_tree(work);
    kt_cleanup();
    std::printf("tvx-run pair gates: %s\n", gates.pass ? "PASS" : "FAIL");
    return gates.pass ? 0 : 1;
}
