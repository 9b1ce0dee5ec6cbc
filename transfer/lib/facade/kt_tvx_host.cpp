/*
 * Static entry points without state of their own, which forward to the thread, file, TLS, SSH,
 * mail and remote-control code. The certificate and host-key lists they return are the same
 * objects that load_trust_stores fills, so an edit through the reference changes what the library
 * holds.
 */
#include "facade/kt_tvx_host.h"

#include "core/kt_file_data.h"
#include "core/kt_host_defaults.h"
#include "core/kt_thread.h"
#include "core/kt_trust.h"
#include "engine/kt_grell_trans_watch.h"
#include "ftp/kt_ftp_ctl.h"
#include "http/kt_sitemap.h"
#include "net/kt_remote_ctrl.h"
#include "net/kt_tls.h"
#include "requests/kt_tmp_file_man.h"
#include "ssh/kt_ssh_crypto.h"
#include "ssh/kt_ssh_key.h"
#include "ssh/kt_ssh_sess.h"

void KT_TvxHost::use_own_defaults() {
    KT_ThreadMan::set_impl(&kt_start_below_normal);
    KT_FileData::set_impl_dir_nempty(&kt_local_dir_nempty);
}

bool KT_TvxHost::init_tmp_files() {
    return KT_TmpFileMan::singleton().init();
}

void KT_TvxHost::load_trust_stores() {
    (void)KT_SSLSessImpl::man_cert().load();
    (void)KT_SshSess::man_key().load();
}

KT_String KT_TvxHost::key_passphrase_key() {
    return KT_SSLCtxImpl::bf_key();
}

KT_String KT_TvxHost::default_ca_file() {
    return KT_String(KT_SSLCtxImpl::kDefaultCaFile);
}

KT_CKMan& KT_TvxHost::certificates() {
    return KT_SSLSessImpl::man_cert();
}

KT_CKMan& KT_TvxHost::host_keys() {
    return KT_SshSess::man_key();
}

std::vector<std::string> KT_TvxHost::ssh_cipher_names() {
    std::vector<std::string> names;
    // The names are copied in the order of the table, so the result does not point into it.
    for (const KT_SshCipherDef& def : KT_SshCipherDef::table()) names.emplace_back(def.name);
    return names;
}

bool KT_TvxHost::export_site_map(const KT_String& server, const std::vector<KT_String>& paths,
                                 bool web_only, KT_Stream& out, std::uint8_t format) {
    return KT_SiteMapExpMan::export_map(server, paths, web_only, out, format);
}

KT_TvxHost::FtpTls KT_TvxHost::ftp_tls(std::uint32_t security) {
    if (security == KT_FTP_TLS_NONE) return FtpTls::kNone;
    // Any word other than none and implicit counts as explicit, so an unknown value still asks for
    // TLS.
    return security == KT_FTP_TLS_IMPLICIT ? FtpTls::kImplicit : FtpTls::kExplicit;
}

bool KT_TvxHost::mail_addr_ok(const KT_String& addr) {
    return KT_GrellTransWatch::mail_addr_ok(addr);
}

KT_String KT_TvxHost::remote_ctrl_path() {
    return KT_RemoteCtrlServer::sys_path();
}

bool KT_TvxHost::send_remote_command(const KT_String& line) {
    KT_RemoteCtrlClient client(true);
    // The send is skipped when the connection could not be set up; the disconnect below runs
    // either way.
    const bool sent = client.init_local(nullptr) && client.send(KT_RemoteCtrlMsgCmd(line));
    client.disconnect();
    return sent;
}
