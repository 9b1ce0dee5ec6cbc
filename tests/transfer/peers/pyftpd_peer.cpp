/*
 * Builds the launch description of the FTP peer, leaving {port} and {dir} for Peer::start to fill
 * in.
 */
#include "pyftpd_peer.h"

namespace peers {

PeerSpec pyftpd_spec(const PyftpdConfig& config) {
    PeerSpec spec{.name = "pyftpdlib",
                  .argv = {"/usr/bin/python3", TVX_FTP_PEERS "/pyftpd_peer.py", "--port", "{port}",
                           "--user", config.user, "--password", config.password, "--home",
                           config.home, "--host", config.host, "--log", "{dir}/pyftpd.log"}};
    // A certificate without a key, or the reverse, adds neither option.
    if (!config.cert.empty() && !config.key.empty()) {
        spec.argv.insert(spec.argv.end(), {"--cert", config.cert, "--key", config.key});
    }
    return spec;
}

}  // namespace peers
