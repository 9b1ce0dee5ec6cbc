// vsftpd as a peer of the FTP tests: a local test account whose home is a work folder, a PAM
// service of its own (Debian's "vsftpd" service refuses accounts without a login shell), and the
// server's configuration for plain FTP, explicit FTPS (AUTH, also serving plain logins) and
// implicit FTPS, on 127.0.0.1 or ::1. vsftpd runs as root in the foreground, logging the protocol
// into "vsftpd.log" of the peer's folder; its default require_ssl_reuse=YES stays, so data
// connections must resume the control connection's TLS session.
//
// Starting a server costs little, but a suite starts each kind once (VsftpdPeers) and its tests
// share them.
#pragma once

#include <memory>
#include <string>

#include "peer_rig.h"
#include "test_pki.h"

namespace peers {

struct VsftpdSetup {
    std::string user = "tvxftp";
    std::string password = "Tvx-ftp-4711";
    std::string work;   // where a login starts (local_root): files of the tests
    std::string empty;  // vsftpd's secure_chroot_dir
    unsigned uid = 0;
    unsigned gid = 0;

    ~VsftpdSetup();
    // Account, PAM service, work folder; false with the reason.
    bool prepare(std::string& why);
};

enum class VsftpdTls { kNone, kExplicit, kImplicit };

struct VsftpdOptions {
    VsftpdTls tls = VsftpdTls::kNone;
    std::string cert{}, key{};  // PEM files for TLS
    bool ipv6 = false;          // listens on ::1 only
    std::string extra{};        // more configuration lines
};

PeerSpec vsftpd_spec(const VsftpdSetup& setup, const VsftpdOptions& options);
// The server's protocol log so far.
std::string vsftpd_log(const Peer& peer);

// The servers of one test suite, started on first use and stopped with the suite: "plain" on
// 127.0.0.1 with explicit FTPS available (certificate for localhost and 127.0.0.1), "implicit" on
// 127.0.0.1 with implicit FTPS, "ipv6" on ::1 (explicit FTPS with a certificate for another name).
class VsftpdPeers {
public:
    static VsftpdPeers& get();
    // The test account, its home and the certificates, made once, without starting a server
    // (for a test that starts servers of its own); false with the reason when they cannot be.
    bool ready(std::string& why);
    // Null with the reason when the server could not start.
    Peer* plain(std::string& why);
    Peer* implicit(std::string& why);
    Peer* ipv6(std::string& why);
    const VsftpdSetup& setup() const { return setup_; }
    const TestPki* pki() const { return pki_.get(); }
    // Stops every server (the suite's TearDownTestSuite).
    static void release();

private:
    Peer* start(std::unique_ptr<Peer>& slot, std::string& failed, const VsftpdOptions& options,
                std::string& why);

    VsftpdSetup setup_;
    std::unique_ptr<TestPki> pki_;
    bool prepared_ = false;
    std::string prep_why_;
    std::unique_ptr<Peer> plain_, implicit_, ipv6_;
    std::string plain_why_, implicit_why_, ipv6_why_;
};

}  // namespace peers
