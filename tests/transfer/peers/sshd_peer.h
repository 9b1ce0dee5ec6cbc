// OpenSSH's sshd as a peer of the SSH and SFTP tests: a test account, host keys of every kind made
// for the run, a work folder the account owns, and the server's configuration in two forms:
// Debian's defaults, and the defaults with the legacy algorithms added (a DSA host key, group-1
// key exchange, ssh-rsa and ssh-dss, the CBC ciphers, the MD5 and truncated MACs). sshd runs as
// root from its absolute path in the foreground, logging at DEBUG1 into "sshd.log" of the
// peer's folder.
#pragma once

#include <string>

#include "peer_rig.h"

namespace peers {

struct SshdSetup {
    std::string user = "tvxsftp";
    std::string password = "Tvx-sftp-4711";
    std::string keys;  // host keys (root's, 0700)
    bool own_keys = false;
    std::string work;  // the account's folder: files of the tests, authorized_keys
    unsigned uid = 0;
    unsigned gid = 0;

    ~SshdSetup();
    // Account, host keys, work folder and /run/sshd; false with the reason. The host keys are
    // made once a process and shared by its setups (ssh-keygen is the slow part of a test's
    // start); `own_keys` makes a set of this setup's own, for a server whose keys must differ.
    bool prepare(std::string& why, bool own_keys = false);
    // Makes a user key with ssh-keygen ("rsa", "ecdsa", "ed25519", "dsa") in the work folder
    // (owned by root, 0600), in PEM form or OpenSSH's own, with a pass phrase or none, and
    // adds its public half to authorized_keys. The private key's path, or "" on failure.
    std::string user_key(const std::string& type, bool pem, const std::string& pass = "");
    // Gives a file of the work folder to the account.
    void give(const std::string& path) const;
};

enum class SshdConfig { kDefaults, kLegacy };

// The peer spec; `extra` lines come first (the first value of a keyword wins in sshd_config).
// Without `sftp` the server has no SFTP subsystem.
PeerSpec sshd_spec(const SshdSetup& setup, SshdConfig config, const std::string& extra = "",
                   bool sftp = true);
// Kills the server's connection processes (each runs in a session of its own, so stopping the
// listener leaves them); the listener goes on.
void sshd_kill_connections(const Peer& peer);
// The server's own log so far.
std::string sshd_log(const Peer& peer);

}  // namespace peers
