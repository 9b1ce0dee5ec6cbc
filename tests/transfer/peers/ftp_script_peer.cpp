/*
 * Describes how to start one Python FTP script in two roles and reads back its log. Both roles
 * share one builder and differ in the scenario text alone: the proxy is a scenario with proxy set
 * to true. The reader opens the commands.log that the builder names, so the two names must stay
 * equal.
 */
#include "ftp_script_peer.h"

#include <fstream>

namespace peers {

namespace {

const char kPython[] = "/usr/bin/python3";

PeerSpec spec_of(const std::string& scenario) {
    return PeerSpec{.name = "ftp-script",
                    .argv = {kPython, TVX_FTP_SCRIPT_PEER, "--port", "{port}", "--scenario",
                             "{dir}/scenario.json", "--log", "{dir}/commands.log"},
                    .files = {{"scenario.json", scenario}, {"commands.log", ""}}};
}

}  // namespace

PeerSpec ftp_script_spec(const std::string& scenario_json) {
    return spec_of(scenario_json);
}

PeerSpec ftp_proxy_spec() {
    return spec_of("{\"proxy\": true}");
}

std::vector<std::string> ftp_script_commands(const Peer& peer) {
    std::ifstream in(peer.dir() + "/commands.log");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Escapes quotes, backslashes, newlines and carriage returns and copies other bytes unchanged: a"b
// becomes "a\"b".
std::string json_text(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

}  // namespace peers
