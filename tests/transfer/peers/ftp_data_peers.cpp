#include "ftp_data_peers.h"

#include <fstream>
#include <sstream>

namespace peers {

PeerSpec pyftpd_spec(const PyftpdConfig& config) {
    PeerSpec spec{.name = "pyftpdlib",
                  .argv = {"/usr/bin/python3", TVX_FTP_PEERS "/pyftpd_peer.py", "--port", "{port}",
                           "--user", config.user, "--password", config.password, "--home",
                           config.home, "--host", config.host, "--log", "{dir}/pyftpd.log"}};
    if (!config.cert.empty() && !config.key.empty()) {
        spec.argv.insert(spec.argv.end(), {"--cert", config.cert, "--key", config.key});
    }
    return spec;
}

PeerSpec ftp_data_script_spec(const std::string& scenario_json, const std::string& host) {
    return PeerSpec{.name = "data-ftp-peer",
                    .argv = {"/usr/bin/python3", TVX_FTP_PEERS "/data_ftp_peer.py", "--port",
                             "{port}", "--scenario", "{dir}/scenario.json", "--log",
                             "{dir}/commands.txt", "--host", host},
                    .files = {{"scenario.json", scenario_json}}};
}

std::vector<std::string> ftp_data_script_commands(const Peer& peer) {
    std::ifstream in(peer.dir() + "/commands.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace peers
