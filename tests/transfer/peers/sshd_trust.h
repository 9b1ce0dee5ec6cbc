// The peer sshd's host keys among the library's trusted keys, as a user who once answered
// "always trust this server" has them: written into the store that KT_PATH_TRUST_KEYS names.
// Header only: the tests that include it link the transfer library.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "core/kt_storage.h"
#include "core/kt_utf8.h"
#include "ssh/kt_ssh_key.h"
#include "sshd_peer.h"

namespace peers {

// False with the reason when a key could not be read or stored.
inline bool trust_sshd_keys(const SshdSetup& setup, std::uint16_t port, std::string& why) {
    const auto ku = [](const std::string& s) {
        return utf8_to_str(s.data(), static_cast<std::uint32_t>(s.size()));
    };
    KT_SshKeyMan store;
    for (const char* type : {"ed25519", "ecdsa", "rsa"}) {
        // "<key type> <base64 of the key's blob> <comment>"
        std::ifstream file(setup.keys + "/ssh_host_" + type + "_key.pub", std::ios::binary);
        std::istringstream line(std::string{std::istreambuf_iterator<char>(file), {}});
        std::string kind, encoded;
        line >> kind >> encoded;
        KT_Stream blob;
        KT_SshKeyImpl key;
        if (!ku(encoded).decode_base64(blob) ||
            !key.from_blob(
                std::string_view(reinterpret_cast<const char*>(blob.data()), blob.length()))) {
            why = std::string("host key not readable: ") + type;
            return false;
        }
        if (!store.add(key, ku("127.0.0.1:" + std::to_string(port)), ku(kind))) {
            why = std::string("host key not stored: ") + type;
            return false;
        }
    }
    return true;
}

}  // namespace peers
