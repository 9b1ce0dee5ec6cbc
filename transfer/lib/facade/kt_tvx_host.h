// KT_TvxHost: what a host program reaches of the library outside its top-level object KT_Tvx:
// the start-up steps that come before the object exists (the library's own defaults, the
// temporary-file manager), the two trust stores (the server certificates and the SSH host keys,
// as KT_CKMan lists the trust windows show and edit), the SSH ciphers in the order of
// preference, the HTTP site map's export, the check of a notification mail's address and the
// remote-control socket of the running instance (forwarding a command line to it). Each is a
// thin door onto the layer that owns it, so that the host includes the facade and not that layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"

class KT_CKMan;

class KT_API KT_TvxHost {
public:
    // ---- start of the library (after KT_Tvx::init, before the object) ----
    // Puts the library's own thread creation and local-folder test back in force
    // (core/kt_host_defaults.h: threads one step below normal priority), in place of functions
    // installed earlier.
    static void use_own_defaults();
    // Starts the temporary-file manager (its folder in the user data folder); false on failure.
    static bool init_tmp_files();
    // Loads the trust stores from the user data folder (a missing or unreadable store stays
    // empty).
    static void load_trust_stores();

    // ---- trust stores ----
    // The pass phrase under which the host keeps the private key's pass phrase in its settings
    // (Blowfish, KT_String::encrypt_bf).
    static KT_String key_passphrase_key();
    // The system's root certificates, used while the program folders name no CA file.
    static KT_String default_ca_file();
    // The trusted server certificates.
    static KT_CKMan& certificates();
    // The trusted SSH host keys.
    static KT_CKMan& host_keys();

    // ---- lists and checks ----
    // The SSH ciphers' names, in the client's order of preference.
    static std::vector<std::string> ssh_cipher_names();
    // Writes the site map of `server` over the documents `paths` (web pages only when `web_only`)
    // in `format` into `out`; false when nothing could be written.
    static bool export_site_map(const KT_String& server, const std::vector<KT_String>& paths,
                                bool web_only, KT_Stream& out, std::uint8_t format);
    // How an FTP data source's connection is secured, from the security word of its parameters
    // (KT_FileManParamsFtp::security): not, with TLS from the first byte, or after AUTH.
    enum class FtpTls : std::uint8_t { kNone, kImplicit, kExplicit };
    static FtpTls ftp_tls(std::uint32_t security);
    // Whether a notification mail's recipient is an addr-spec the mail may go to.
    static bool mail_addr_ok(const KT_String& addr);

    // ---- the running instance ----
    // The path of the remote-control socket of this user's running instance.
    static KT_String remote_ctrl_path();
    // Sends a command line to the running instance and waits for its confirmation; false when
    // no instance answered.
    static bool send_remote_command(const KT_String& line);
};
