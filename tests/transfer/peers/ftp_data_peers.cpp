/*
 * Builds start descriptions for two FTP peers and picks free loopback ports. The spec functions
 * start nothing: they return arguments in which marks such as {port} and {dir} still stand. The
 * scripted peer is told to log into commands.txt, and the command reader later opens that same
 * name in the peer's folder, so both must change together.
 */
#include "ftp_data_peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace peers {

// Without SO_REUSEADDR, a port with old connections in TIME_WAIT counts as taken too. The probe
// socket is closed again, so a true result reserves nothing.
bool port_bindable(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

std::uint16_t free_port_range(unsigned count) {
    for (unsigned tries = 0; tries < 200; ++tries) {
        // The process id spreads parallel tests: id 1000 tries 45000, then 53729. The remainder
        // keeps the base within 30000 to 61999.
        const auto base = static_cast<std::uint16_t>(
            30000 + (static_cast<unsigned>(::getpid()) * 7919u + tries * 104729u) % 32000u);
        bool ok = true;
        // Probing the whole range first avoids spending claims on one with a busy port.
        for (unsigned i = 0; ok && i < count; ++i)
            ok = port_bindable(static_cast<std::uint16_t>(base + i));
        // Claimed one by one: a range another test process holds a part of is passed over (the
        // parts claimed here stay unused).
        for (unsigned i = 0; ok && i < count; ++i)
            ok = claim_port(static_cast<std::uint16_t>(base + i));
        if (ok) return base;
    }
    return 0;
}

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
    PeerSpec spec{.name = "data-ftp-peer",
                  .argv = {"/usr/bin/python3", TVX_FTP_PEERS "/data_ftp_peer.py", "--port",
                           "{port}", "--scenario", "{dir}/scenario.json", "--log",
                           "{dir}/commands.txt", "--host", host},
                  .files = {{"scenario.json", scenario_json}}};
    spec.loopback6 = host == "::1";
    return spec;
}

std::vector<std::string> ftp_data_script_commands(const Peer& peer) {
    std::ifstream in(peer.dir() + "/commands.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace peers
