// KT_GrellSftp: the connection worker of an SFTP data source. It owns the SFTP engine of one SSH
// connection (KT_SftpMan), which connects and logs in on demand, and turns each request into SFTP
// actions: make, rename and delete entries, change permissions, report the current directory,
// list folders, resolve links, download and upload one file, and the connection commands.
//
// Permissions are numeric: a change keeps the set-user-id, set-group-id and sticky bits that the
// listing showed. File times are the protocol's unsigned 32-bit seconds (1970 to 2106); a time
// outside is never written.
//
// Every operation is announced with a status notification, and every request ends with "Ready"
// or "Error" and the engine's last error as detail. A request that failed because no connection
// could be made ends as Restarting when it may be retried, and the worker is no longer counted as
// connected.
#pragma once

#include <memory>

#include "core/kt_export.h"
#include "engine/kt_grell_remote.h"
#include "model/kt_sftp_opts.h"
#include "sftp/kt_sftp_man.h"

class KT_FileManBase;
class KT_SftpActPut;

class KT_API KT_GrellSftp : public KT_GrellRemoteOf<KT_SftpMan, KT_SftpManOpts> {
public:
    KT_GrellSftp(KT_Informer* informer, KT_FileManBase* man);
    ~KT_GrellSftp() override;

protected:
    bool op_pwd(KT_FileReqPwd* req) override;
    bool op_scan(KT_FileReqScan* req) override;
    bool op_reslnk(KT_FileReqResLnk* req) override;
    // A copy that carries more files (KT_FileReqCopy::more) runs them all on the connection
    // together, a few open at once (KT_SftpActMany), each ending with its own result.
    bool op_copy(KT_FileReqCopy* req) override;
    bool copy_get(KT_GrellCopy& copy) override;
    bool copy_put(KT_GrellCopy& copy) override;
    bool list_into(KT_FileReq* req, const KT_PathDef& dir, const KT_PathMan& man,
                   KT_FileListStore& store) override;

    // ---- KT_GrellRemote: paths are always whole
    bool arg_of(KT_FileReq* req, const KT_PathDef& path, bool bare, KT_String& arg) override;
    bool run_step(KT_FileReq* req, const PathStep& step) override;
    bool manage(KT_FileReqUMan* req) override;
    bool lost() override;
    // A listing refused on a live connection (no such folder, no access), and other work refused
    // with no such file, permission denied or failure.
    bool refused_for_good(const KT_FileReq& req) override;
    KT_String failure() override;
    void begin_req() override;

private:
    // The upload action of a copy, the source's time set beside its CLOSE when asked for; true in
    // `times` when it is.
    std::unique_ptr<KT_SftpActPut> put_act(KT_GrellCopy& copy, bool& times) const;
    // Runs an action for the request; its outcome joins the request's executed flag.
    void exec_act(KT_FileReq* req, KT_SftpAct& act);
};
