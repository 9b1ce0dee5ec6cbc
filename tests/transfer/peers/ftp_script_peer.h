// The scripted FTP peer (ftp/scripted_ftp_peer.py) in the rig: a scenario of expected commands and
// canned replies for what no real server sends (multi-line welcomes, SYST variants, 202, 332 with
// ACCT, 421), and an FTP proxy of the "USER user@host:port" kind that relays to a real server. The
// scenario format is described in the script.
#pragma once

#include <string>
#include <vector>

#include "peer_rig.h"

namespace peers {

// A scenario in the script's JSON form.
PeerSpec ftp_script_spec(const std::string& scenario_json);
// The relaying FTP proxy.
PeerSpec ftp_proxy_spec();
// The command lines the peer received so far ("! ..." lines note what went wrong).
std::vector<std::string> ftp_script_commands(const Peer& peer);
// A JSON string literal of the text (quotes and escapes added).
std::string json_text(const std::string& text);

}  // namespace peers
