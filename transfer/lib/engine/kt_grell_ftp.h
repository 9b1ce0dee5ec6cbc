// KT_GrellFtp: the connection worker of an FTP data source. It owns the FTP engine of one server
// connection (KT_FtpMan) and turns each request into FTP actions run through it: make, rename and
// delete entries (MKD, RNFR/RNTO, RMD, DELE), change permissions (SITE CHMOD), report the current
// directory (PWD), list folders (CWD, LIST), resolve links (CWD into the target), download and
// upload one file (RETR, STOR), and the connection commands: keep alive, connect, disconnect, a
// user's command and the server checks (whether the server accepts restarts). Before each
// request its file manager hands it the connection settings.
//
// With the option USE_CWD, a command names its entry within the working directory after a CWD to
// the entry's folder; the worker remembers the folder it changed into, so that a run of commands
// in one folder sends one CWD (the engine forgets it with every new login). Listings always change
// into the folder first.
//
// A server-to-server copy (FXP) runs on two workers: the source side opens a passive data port
// (TYPE I, PASV), keeps its address in the sub-journal and holds its worker for the transfer; the
// destination side sends PORT with that address and STOR, then has the held worker send RETR (a
// request of type 11 that names it) and finally release it. A held worker takes no other request
// and shows "Busy".
//
// Every operation is announced with a status notification, and every request ends with "Ready" or
// "Error" and the server's last reply as detail. A worker without a logged-in connection is not
// counted as proven.
#pragma once

#include "core/kt_export.h"
#include "engine/kt_grell.h"
#include "ftp/kt_ftp_man.h"
#include "model/kt_fman_opts.h"

class KT_FileManBase;
class KT_SSLCtxImpl;

class KT_API KT_GrellFtp : public KT_Grell {
public:
    KT_GrellFtp(KT_Informer* informer, KT_FileManBase* man, KT_SSLCtxImpl* tls);
    ~KT_GrellFtp() override;

    bool is_trans() const override { return false; }
    void set_id(std::uint32_t id) override;
    // Besides a request of its own, a held worker refuses all but the request that names it.
    bool busy(KT_FileReq* req) override;
    bool held();
    // The file manager's network and FTP options, before a request; the engine takes the FTP
    // part.
    void set_opts(const KT_FileManFtpOpts& opts);
    // The FTP engine; the file manager sets its connection settings before a request.
    KT_FtpMan& ftp() { return ftp_; }

protected:
    bool exec_req(KT_FileReq* req) override;
    void set_result(KT_FileReq* req, bool ok) override;
    bool op_mkdir(KT_FileReqMkdir* req) override;
    bool op_ren(KT_FileReqRen* req) override;
    bool op_chmod(KT_FileReqChmod* req) override;
    bool op_pwd(KT_FileReqPwd* req) override;
    bool op_rm(KT_FileReqRm* req) override;
    bool op_scan(KT_FileReqScan* req) override;
    bool op_uman(KT_FileReqUMan* req) override;
    bool op_dtrans(KT_FileReqDTrans* req) override;
    bool op_reslnk(KT_FileReqResLnk* req) override;
    // A server-to-server copy here, any other through the base.
    bool op_copy(KT_FileReqCopy* req) override;
    bool claims_parts_when_ready() const override { return true; }
    bool copy_get(KT_GrellCopy& copy) override;
    bool copy_put(KT_GrellCopy& copy) override;
    bool list_into(KT_FileReq* req, const KT_PathDef& dir, const KT_PathMan& man,
                   KT_FileListStore& store) override;

private:
    bool no_login();
    // Runs the action for the request; its success joins the request's executed flag. False only
    // when the engine could not run it at all.
    bool exec(KT_FileReq* req, KT_FtpAct& act, bool no_connect = false);
    // The argument of a command on the path: the whole path, or with `use_cwd` the path's last
    // name after a CWD to its folder (`want_name` false: the whole path is the folder, and
    // `arg` is left empty). `dir` receives the folder.
    bool path_arg(KT_FileReq* req, const KT_PathDef& path, bool use_cwd, bool want_name,
                  KT_String& arg, KT_String* dir = nullptr);
    // CWD unless the folder is the working directory already. `tolerate`: a refusal on a live
    // connection leaves the request executed.
    bool change_dir(KT_FileReq* req, const KT_PathMan& man, const KT_String& dir, bool tolerate,
                    bool log_link);
    bool do_fxp(KT_FileReqCopy* req);
    // Holds the worker for a server-to-server transfer, or frees it (the queue looks again).
    void set_hold(bool on);
    // Drops the control and data connections: the next request starts on a fresh one.
    void drop_conns();

    KT_FtpMan ftp_;
    KT_FileManFtpOpts opts_;
    KT_Lock hold_lock_;
    bool hold_ = false;
};
