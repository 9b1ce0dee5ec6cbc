/*
 * Configures and starts vsftpd servers for the FTP tests and shares them within a suite.
 * VsftpdSetup::prepare makes the account, PAM service and folders; vsftpd_spec turns these and the
 * options into a configuration that Peer::start runs. VsftpdPeers ties the two together: it
 * prepares once, makes the certificates, and starts each kind of server on first request. Failures
 * are remembered like successes until release(), so a failed step is reported again rather than
 * repeated.
 */
#include "vsftpd_peer.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

namespace peers {

namespace {

const char kVsftpd[] = "/usr/sbin/vsftpd";
const char kUsermod[] = "/usr/sbin/usermod";
// The account's home: vsftpd changes into it before local_root, so it must exist; every test
// process uses the same one and works in a folder of its own (local_root).
const char kHome[] = "/tmp/tvx-ftp-home";
// A PAM service that checks the password alone: the test account has no login shell, which
// Debian's "vsftpd" service (pam_shells) refuses.
const char kPamService[] = "tvx-vsftpd-test";
const char kPamText[] =
    "auth required pam_unix.so\naccount required pam_unix.so\nsession required pam_permit.so\n";

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Leaves a file that already has the right text alone. Otherwise it renames a new file over the
// old one, which swaps them in one step while other processes may be reading; the pid keeps the
// temporary files of parallel processes apart.
bool write_pam_service() {
    const std::string path = std::string("/etc/pam.d/") + kPamService;
    if (read_file(path) == kPamText) return true;
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        // The block closes the stream, which flushes the text, before the rename puts the file in
        // place.
        std::ofstream out(tmp);
        out << kPamText;
        if (!out) return false;
    }
    return ::rename(tmp.c_str(), path.c_str()) == 0;
}

// A passive port range of 40 ports that no other test process of this run is likely to pick,
// below the kernel's ports for outgoing connections (32768-60999 unless set otherwise): the many
// connections of a parallel run take those, and vsftpd gives up on a passive command ("OOPS:
// vsf_sysutil_bind") when the ports it tries of its range are taken.
unsigned pasv_base() {
    std::random_device rd;
    // The factor runs from 0 to 567, so the highest range is 32680 to 32719, still below 32768;
    // steps of 40 keep two different ranges from overlapping.
    return 10000 + (rd() % 568) * 40;
}

}  // namespace

VsftpdSetup::~VsftpdSetup() {
    remove_tree(work);
    remove_tree(empty);
}

bool VsftpdSetup::prepare(std::string& why) {
    if (!have_program(kVsftpd)) {
        why = "vsftpd is not installed";
        return false;
    }
    if (::geteuid() != 0) {
        why = "vsftpd needs root";
        return false;
    }
    if (!ensure_account_retrying(user, password, why)) return false;
    ::mkdir(kHome, 0755);
    const passwd* home = ::getpwnam(user.c_str());
    if (!home ||
        (std::string(home->pw_dir) != kHome && run_program({kUsermod, "-d", kHome, user}) != 0)) {
        why = "usermod of the test account failed";
        return false;
    }
    // Looked up again: getpwnam's result lies in static storage that a later call may overwrite,
    // and usermod may have changed the entry.
    const passwd* pw = ::getpwnam(user.c_str());
    if (!pw) {
        why = "the test account has no passwd entry";
        return false;
    }
    uid = pw->pw_uid;
    gid = pw->pw_gid;
    if (!write_pam_service()) {
        why = "the PAM service of the test server cannot be written";
        return false;
    }
    // The folder vsftpd's unprivileged parts change into: empty and root's.
    empty = temp_dir("ftp-empty");
    if (empty.empty() || ::chmod(empty.c_str(), 0755) != 0) {
        why = "no empty folder for vsftpd";
        return false;
    }
    work = temp_dir("ftp-work");
    if (work.empty() || ::chown(work.c_str(), uid, gid) != 0 || ::chmod(work.c_str(), 0755) != 0) {
        why = "no work folder for the test account";
        return false;
    }
    return true;
}

// The placeholders {work} and {empty} are filled from vars below; {dir} and {port} are not among
// them and are left to the peer rig. Each call draws a new passive port range.
PeerSpec vsftpd_spec(const VsftpdSetup& setup, const VsftpdOptions& options) {
    const unsigned base = pasv_base();
    std::string conf =
        "background=NO\n"
        "seccomp_sandbox=NO\n"
        "anonymous_enable=NO\n"
        "local_enable=YES\n"
        "write_enable=YES\n"
        "local_umask=022\n"
        "local_root={work}\n"
        "userlist_enable=NO\n"
        "pam_service_name=" +
        std::string(kPamService) +
        "\n"
        "secure_chroot_dir={empty}\n"
        "utf8_filesystem=YES\n"
        "pasv_enable=YES\n"
        "pasv_min_port=" +
        std::to_string(base) + "\npasv_max_port=" + std::to_string(base + 39) +
        "\n"
        "port_enable=YES\n"
        "connect_from_port_20=NO\n"
        "log_ftp_protocol=YES\n"
        "xferlog_enable=YES\n"
        "xferlog_std_format=NO\n"
        "vsftpd_log_file={dir}/vsftpd.log\n"
        "listen_port={port}\n";
    // vsftpd does not accept listen and listen_ipv6 together, so each branch turns on one.
    if (options.ipv6) {
        conf += "listen=NO\nlisten_ipv6=YES\nlisten_address6=::1\n";
    } else {
        conf += "listen=YES\nlisten_address=127.0.0.1\n";
    }
    // With both force options off, a client may log in and transfer without TLS, so an explicit
    // server also serves plain FTP.
    if (options.tls != VsftpdTls::kNone) {
        conf +=
            "ssl_enable=YES\n"
            "rsa_cert_file=" +
            options.cert + "\nrsa_private_key_file=" + options.key +
            "\n"
            "ssl_ciphers=HIGH\n"
            "ssl_request_cert=NO\n"
            "allow_anon_ssl=NO\n"
            "force_local_logins_ssl=NO\n"
            "force_local_data_ssl=NO\n";
        if (options.tls == VsftpdTls::kImplicit) conf += "implicit_ssl=YES\n";
    }
    // Extra lines come last so that they override the settings above: vsftpd keeps the last value
    // of a repeated setting.
    conf += options.extra;
    if (!conf.empty() && conf.back() != '\n') conf += '\n';
    return PeerSpec{.name = "vsftpd",
                    .argv = {kVsftpd, "{dir}/vsftpd.conf"},
                    .files = {{"vsftpd.conf", conf}},
                    .vars = {{"work", setup.work}, {"empty", setup.empty}},
                    .needs_root = true,
                    .loopback6 = options.ipv6};
}

std::string vsftpd_log(const Peer& peer) {
    return read_file(peer.dir() + "/vsftpd.log");
}

// ---- VsftpdPeers --------------------------------------------------------------------------------

namespace {
VsftpdPeers* g_peers = nullptr;
}

VsftpdPeers& VsftpdPeers::get() {
    if (!g_peers) g_peers = new VsftpdPeers();
    return *g_peers;
}

// Members are destroyed in reverse order of declaration, so the servers go before the certificates
// and folders they use. Pointers handed out earlier are invalid afterwards, and the next get()
// begins with a fresh setup.
void VsftpdPeers::release() {
    delete g_peers;
    g_peers = nullptr;
}

// prepared_ is set before the attempt, so a failure is kept and not retried. A null pki_ stands
// for the failure of either step, with the reason in prep_why_.
bool VsftpdPeers::ready(std::string& why) {
    if (!prepared_) {
        prepared_ = true;
        if (setup_.prepare(prep_why_)) {
            pki_ = TestPki::make(prep_why_);
        } else {
            prep_why_ = prep_why_.empty() ? "the test account could not be made" : prep_why_;
        }
    }
    if (!pki_) {
        why = prep_why_;
        return false;
    }
    return true;
}

// Returns the slot's server or its remembered failure; Peer::start is reached at most once for a
// slot.
Peer* VsftpdPeers::start(std::unique_ptr<Peer>& slot, std::string& failed,
                         const VsftpdOptions& options, std::string& why) {
    if (slot) return slot.get();
    if (!failed.empty()) {
        why = failed;
        return nullptr;
    }
    if (!ready(why)) return nullptr;
    slot = Peer::start(vsftpd_spec(setup_, options), failed);
    // Gives failed a text even when the rig left none, since an empty one would make the next call
    // try again.
    if (!slot) why = failed.empty() ? (failed = "vsftpd did not start") : failed;
    return slot.get();
}

// ready() comes first because the options read pki_, which is null until the certificates exist.
Peer* VsftpdPeers::plain(std::string& why) {
    if (!ready(why)) return nullptr;
    return start(plain_, plain_why_,
                 {.tls = VsftpdTls::kExplicit, .cert = pki_->leaf_cert, .key = pki_->leaf_key},
                 why);
}

Peer* VsftpdPeers::implicit(std::string& why) {
    if (!ready(why)) return nullptr;
    return start(implicit_, implicit_why_,
                 {.tls = VsftpdTls::kImplicit, .cert = pki_->leaf_cert, .key = pki_->leaf_key},
                 why);
}

Peer* VsftpdPeers::ipv6(std::string& why) {
    if (!ready(why)) return nullptr;
    return start(ipv6_, ipv6_why_,
                 {.tls = VsftpdTls::kExplicit,
                  .cert = pki_->other_cert,
                  .key = pki_->other_key,
                  .ipv6 = true},
                 why);
}

}  // namespace peers
