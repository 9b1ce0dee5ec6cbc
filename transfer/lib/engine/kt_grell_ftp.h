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
#include "engine/kt_grell_remote.h"
#include "ftp/kt_ftp_man.h"
#include "model/kt_fman_opts.h"

class KT_FileManBase;
class KT_SSLCtxImpl;

class KT_API KT_GrellFtp : public KT_GrellRemoteOf<KT_FtpMan, KT_FtpManOpts> {
public:
    KT_GrellFtp(KT_Informer* informer, KT_FileManBase* man, KT_SSLCtxImpl* tls);
    ~KT_GrellFtp() override;

    // Besides a request of its own, a held worker refuses all but the request that names it.
    bool busy(KT_FileReq* req) override;
    bool held();

protected:
    bool op_pwd(KT_FileReqPwd* req) override;
    bool op_scan(KT_FileReqScan* req) override;
    bool op_dtrans(KT_FileReqDTrans* req) override;
    bool op_reslnk(KT_FileReqResLnk* req) override;
    // A server-to-server copy here, any other through the base.
    bool op_copy(KT_FileReqCopy* req) override;
    bool claims_parts_when_ready() const override { return true; }
    bool copy_get(KT_GrellCopy& copy) override;
    bool copy_put(KT_GrellCopy& copy) override;
    bool list_into(KT_FileReq* req, const KT_PathDef& dir, const KT_PathMan& man,
                   KT_FileListStore& store) override;

    // ---- KT_GrellRemote
    // With USE_CWD and `bare`, the last name after a CWD to its folder.
    bool arg_of(KT_FileReq* req, const KT_PathDef& path, bool bare, KT_String& arg) override;
    // A command named within the working directory runs on the connection that changed into it.
    bool run_step(KT_FileReq* req, const PathStep& step) override;
    bool manage(KT_FileReqUMan* req) override;
    bool lost() override;
    // A 5xx reply to CWD, LIST, MKD, RETR, STOR or DELE; a 4xx reply is not final.
    bool refused_for_good(const KT_FileReq& req) override;
    // The server's reply as it wrote it, with its code ("550 Failed to open file.").
    KT_String failure() override;
    // A held worker keeps showing "Busy".
    bool quiet_end() override { return held(); }
    // The control and the data connection: the next request starts on a fresh one.
    void drop_conns() override;

private:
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
    // The server check: whether the server accepts a restart offset.
    bool check_rest(KT_FileReqUMan* req);
    bool do_fxp(KT_FileReqCopy* req);
    // Holds the worker for a server-to-server transfer, or frees it (the queue looks again).
    void set_hold(bool on);

    KT_Lock hold_lock_;
    bool hold_ = false;
};
