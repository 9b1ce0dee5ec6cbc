// KT_GrellFtp: the connection worker of an FTP data source. It owns the FTP engine of one server
// connection (KT_FtpMan) and carries out the worker-management commands on it: keep alive,
// connect, disconnect and the server checks (whether the server accepts restarts). Before each
// request its file manager hands it the connection settings.
//
// Every operation is announced with a status notification, and every request ends with "Ready" or
// "Error" and the server's last reply as detail. A worker without a logged-in connection is not
// counted as proven.
#pragma once

#include "core/kt_export.h"
#include "engine/kt_grell.h"
#include "ftp/kt_ftp_man.h"

class KT_FileManBase;
class KT_FileReqUMan;
class KT_SSLCtxImpl;

class KT_API KT_GrellFtp : public KT_Grell {
public:
    KT_GrellFtp(KT_Informer* informer, KT_FileManBase* man, KT_SSLCtxImpl* tls);
    ~KT_GrellFtp() override;

    bool is_trans() const override { return false; }
    void set_id(std::uint32_t id) override;
    // The FTP engine; the file manager sets its connection settings before a request.
    KT_FtpMan& ftp() { return ftp_; }

protected:
    bool exec_req(KT_FileReq* req) override;
    void set_result(KT_FileReq* req, bool ok) override;

private:
    bool no_login();
    bool do_uman(KT_FileReqUMan* req);
    bool exec(KT_FileReq* req, KT_FtpAct& act);

    KT_FtpMan ftp_;
};
