// pyftpdlib (python3-pyftpdlib) as an FTP peer of the transfer tests, started by the rig
// (peer_rig.h) from the launcher ftp/pyftpd_peer.py: one account with full rights on a home
// folder, on 127.0.0.1, open to server-to-server transfers; explicit FTPS with a certificate.
#pragma once

#include <string>

#include "peer_rig.h"

namespace peers {

struct PyftpdConfig {
    std::string home;  // the account's folder (must exist)
    std::string user = "tvxftp";
    std::string password = "Tvx-ftp-4711";
    std::string host = "127.0.0.1";
    // Explicit FTPS when both are given.
    std::string cert;
    std::string key;
};

PeerSpec pyftpd_spec(const PyftpdConfig& config);

}  // namespace peers
