// KT_FileManSftp: an SFTP server as a file manager: a request queue with a pool of SFTP workers,
// each with one SSH connection, the connection settings it hands to a worker before each request,
// and the login and trust answers of its user (KT_FileMan). Resumed downloads and uploads follow
// the options alone; the other answers of KT_FileManCaps are the network defaults.
#pragma once

#include "core/kt_export.h"
#include "core/kt_login.h"
#include "engine/kt_file_man_of.h"
#include "model/kt_proxy_opts.h"
#include "model/kt_sftp_opts.h"
#include "net/kt_file_man.h"

// The connection settings of an SFTP data source.
struct KT_API KT_FileManSftpConn {
    KT_String server;  // "host" or "host:port"
    KT_SshLoginData login;
    KT_ProxyOptsSsh proxy;
    KT_FileManSftpOpts opts;
};

class KT_API KT_FileManSftp : public KT_FileManOf<KT_FileManSftpConn> {
public:
    explicit KT_FileManSftp(const KT_FileManId& id = KT_FileManId());
    ~KT_FileManSftp() override;

    KT_FILE_MAN_TYPE type() const override { return KT_FILE_MAN_SFTP; }

    // The login and trust answers of this manager.
    KT_FileMan& user() { return user_; }

protected:
    KT_FileManBase* conn_man() override { return &user_; }
    KT_Grell* create_grell() override;
    const KT_FileReqManOpts& req_opts(const KT_FileManSftpConn& conn) const override {
        return conn.opts;
    }
    const KT_FileManNetOpts* net_opts(const KT_FileManSftpConn& conn) const override {
        return &conn.opts;
    }
    bool push(KT_Grell* grell, const KT_FileManSftpConn& conn) override;
    // The connection settings of a data source's SFTP parameters.
    bool settings_of(const KT_FileManParams& params, KT_FileManSftpConn& out) const override;

private:
    KT_FileMan user_;
};
