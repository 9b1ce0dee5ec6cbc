/*
 * Turns an SFTP parameter record into connection settings and hands them to a worker through push
 * when their generation has changed.
 */
#include "engine/kt_file_man_sftp.h"

#include "engine/kt_grell_sftp.h"

KT_FileManSftp::KT_FileManSftp(const KT_FileManId& id)
    : KT_FileManOf<KT_FileManSftpConn>(id), user_(&informer(), id) {
    // The login callback takes the settings lock through params(), so it must not run under that
    // lock.
    user_.set_login_source([this] { return this->id(); },
                           [this] { return KT_LoginData(params().login); });
    user_.set_idle_note([this] { conns_idle(); });
    adopt_case();
}

KT_FileManSftp::~KT_FileManSftp() {
    // Workers point to user_, which is destroyed before the base destructor's own close().
    close();
}

KT_Grell* KT_FileManSftp::create_grell() {
    auto* grell = new KT_GrellSftp(&informer(), &user_);
    grell->set_host(this);
    return grell;
}

bool KT_FileManSftp::push(KT_Grell* grell, const KT_FileManSftpConn& conn) {
    auto* sftp = static_cast<KT_GrellSftp*>(grell);
    sftp->engine().set_conn_params(KT_String(), conn.proxy, conn.server);
    sftp->engine().set_login_data(conn.login);
    sftp->set_opts(conn.opts.sftp());
    return true;
}

bool KT_FileManSftp::settings_of(const KT_FileManParams& params, KT_FileManSftpConn& out) const {
    const auto* sftp = dynamic_cast<const KT_FileManParamsSftp*>(&params);
    // Another record type leaves out untouched, and adopt then keeps the installed settings.
    if (!sftp) return false;
    out.server = sftp->addr();
    out.login = sftp->ldata_sftp();
    out.proxy = sftp->proxy();
    out.opts = sftp->opts_sftp();
    return true;
}
