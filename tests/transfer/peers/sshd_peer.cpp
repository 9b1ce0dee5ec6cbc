/*
 * Prepares and describes an OpenSSH server for the tests. SshdSetup::prepare() must succeed first:
 * it makes the account, the host keys and the work folder that the other steps rely on.
 * sshd_spec() then turns the setup into a configuration whose placeholders Peer::start fills in,
 * and user_key() adds login keys to the authorized_keys file that configuration names. The last
 * two functions act on a running peer, cutting its connections or reading its log.
 */
#include "sshd_peer.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace peers {

namespace {

const char kSshd[] = "/usr/sbin/sshd";
const char kKeygen[] = "/usr/bin/ssh-keygen";

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An empty `pass` leaves the private key unencrypted. `pem` selects the older PEM container
// instead of OpenSSH's own format. The program's output is captured and dropped.
bool keygen(const std::string& type, const std::string& file, const std::string& pass, bool pem) {
    std::vector<std::string> argv = {kKeygen, "-q", "-t",       type, "-N",
                                     pass,    "-C", "tvx-test", "-f", file};
    if (type == "rsa") argv.insert(argv.end(), {"-b", "2048"});
    if (pem) argv.insert(argv.end(), {"-m", "PEM"});
    std::string out;
    return run_program(argv, &out) == 0;
}

}  // namespace

// The server's configuration points into both folders, so the setup has to outlive any peer
// started from it. After a prepare() that stopped early the paths may be empty, which
// remove_tree() skips.
SshdSetup::~SshdSetup() {
    remove_tree(keys);
    remove_tree(work);
}

bool SshdSetup::prepare(std::string& why) {
    if (!have_program(kSshd) || !have_program(kKeygen)) {
        why = "openssh-server is not installed";
        return false;
    }
    // Needs root, and comes before the lookup below because uid and gid are read from the
    // account's passwd entry.
    if (!ensure_account_retrying(user, password, why)) return false;
    const passwd* pw = ::getpwnam(user.c_str());
    if (!pw) {
        why = "the test account has no passwd entry";
        return false;
    }
    uid = pw->pw_uid;
    gid = pw->pw_gid;
    ::mkdir("/run/sshd", 0755);
    keys = temp_dir("sshd-keys");
    work = temp_dir("sftp-work");
    if (keys.empty() || work.empty()) {
        why = "no temporary folder";
        return false;
    }
    for (const char* type : {"ed25519", "ecdsa", "rsa", "dsa"}) {
        if (!keygen(type, keys + "/ssh_host_" + std::string(type) + "_key", "", false)) {
            why = std::string("ssh-keygen of a ") + type + " host key failed";
            return false;
        }
    }
    if (::chown(work.c_str(), uid, gid) != 0 || ::chmod(work.c_str(), 0755) != 0) {
        why = "the work folder cannot be given to the test account";
        return false;
    }
    // Starts with an empty file, so the path in the server's configuration exists before
    // user_key() adds a key.
    std::ofstream(work + "/authorized_keys").close();
    return true;
}

void SshdSetup::give(const std::string& path) const {
    if (::chown(path.c_str(), uid, gid) != 0) return;
}

// The options show in the file name: type "rsa" with `pem` and a passphrase gives id_rsa_pem_pw.
// The public half is appended, so keys made earlier keep working. Returns an empty string when
// ssh-keygen fails.
std::string SshdSetup::user_key(const std::string& type, bool pem, const std::string& pass) {
    const std::string file =
        work + "/id_" + type + (pem ? "_pem" : "") + (pass.empty() ? "" : "_pw");
    if (!keygen(type, file, pass, pem)) return {};
    std::ofstream(work + "/authorized_keys", std::ios::app) << read_file(file + ".pub");
    return file;
}

PeerSpec sshd_spec(const SshdSetup& setup, SshdConfig config, const std::string& extra, bool sftp) {
    // `extra` goes first because sshd keeps the first value it meets for most keywords:
    // "PasswordAuthentication no" in `extra` wins over the "yes" below.
    std::string conf = extra;
    if (!conf.empty() && conf.back() != '\n') conf += '\n';
    // The leading + adds these algorithms to sshd's defaults instead of replacing them. The DSA
    // host key is offered in this mode only.
    if (config == SshdConfig::kLegacy) {
        conf +=
            "KexAlgorithms +diffie-hellman-group1-sha1\n"
            "HostKeyAlgorithms +ssh-rsa,ssh-dss\n"
            "PubkeyAcceptedAlgorithms +ssh-rsa,ssh-dss\n"
            "Ciphers +3des-cbc,aes128-cbc,aes192-cbc,aes256-cbc\n"
            "MACs +hmac-md5,hmac-md5-96,hmac-sha1-96\n"
            "HostKey {keys}/ssh_host_dsa_key\n";
    }
    conf +=
        "Port {port}\n"
        "ListenAddress 127.0.0.1\n"
        "HostKey {keys}/ssh_host_ed25519_key\n"
        "HostKey {keys}/ssh_host_ecdsa_key\n"
        "HostKey {keys}/ssh_host_rsa_key\n"
        "PidFile {dir}/sshd.pid\n"
        "PasswordAuthentication yes\n"
        "KbdInteractiveAuthentication no\n"
        "UsePAM no\n"
        "AuthorizedKeysFile {work}/authorized_keys\n"
        "StrictModes no\n"
        "AllowUsers {user}\n"
        "LogLevel DEBUG1\n";
    if (sftp) conf += "Subsystem sftp internal-sftp\n";
    // -D keeps sshd in the foreground, so the pid the rig holds is the listener itself, which
    // sshd_kill_connections() starts from.
    return PeerSpec{.name = "sshd",
                    .argv = {kSshd, "-D", "-f", "{dir}/sshd_config", "-E", "{dir}/sshd.log"},
                    .files = {{"sshd_config", conf}},
                    .vars = {{"keys", setup.keys}, {"work", setup.work}, {"user", setup.user}},
                    .needs_root = true};
}

// Every descendant of the listener: the connection's monitor and its unprivileged child.
void sshd_kill_connections(const Peer& peer) {
    std::vector<std::pair<long, long>> procs;  // pid, parent
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = read_file(entry.path().string() + "/stat");
        // pid (comm) state ppid ...: the parent follows the closing parenthesis.
        const std::size_t close = stat.rfind(')');
        // A process may end between the listing and the read; its text is then empty and it is
        // skipped.
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long ppid = 0;
        rest >> state >> ppid;
        procs.emplace_back(std::stol(name), ppid);
    }
    // The list grows while it is walked, which is why it is indexed. With listener 100 and pairs
    // (200, 100) and (201, 200), it becomes 100, 200, 201.
    std::vector<long> doomed = {peer.pid()};
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        for (const auto& [pid, ppid] : procs) {
            if (ppid == doomed[i]) doomed.push_back(pid);
        }
    }
    // Starts at 1 to spare the listener, which can go on accepting new connections.
    for (std::size_t i = 1; i < doomed.size(); ++i) ::kill(static_cast<pid_t>(doomed[i]), SIGKILL);
}

std::string sshd_log(const Peer& peer) {
    return read_file(peer.dir() + "/sshd.log");
}

}  // namespace peers
