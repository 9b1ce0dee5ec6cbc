// FTP peers of the data-side tests, started by the rig (peer_rig.h) from the launchers in ftp/:
// pyftpdlib (python3-pyftpdlib) with one account with full rights on a home folder, on 127.0.0.1,
// open to server-to-server transfers and with explicit FTPS given a certificate; and a scripted
// server (ftp/data_ftp_peer.py) for the data-connection faults no real server shows (odd 227 and
// 229 replies, stalled data, a late 226). The scenario format is described in the script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Nothing uses the port on 127.0.0.1 now.
bool port_bindable(std::uint16_t port);
// The first of `count` consecutive ports on 127.0.0.1 that nothing uses now (below 62000); 0 when
// none was found.
std::uint16_t free_port_range(unsigned count);

// The scripted data peer with a scenario in the script's JSON form, on `host` (127.0.0.1 or ::1).
PeerSpec ftp_data_script_spec(const std::string& scenario_json,
                              const std::string& host = "127.0.0.1");
// The command lines it received so far ("! ..." lines note what happened on the data side).
std::vector<std::string> ftp_data_script_commands(const Peer& peer);

}  // namespace peers
