// A process that copies one server file into a local folder through a copy request and its
// journal, as the program does, so that a test can kill it in the middle of the transfer and
// restart the copy from the journal in a process of its own.
//
//   rktstd_copy_child ftp|sftp|http <host:port> <user> <remote folder> <name> <local folder>
//                     <journal folder> <bytes per second> [up]
//
// With "up" the file goes from the local folder to the server, resumable there. An HTTP site is
// the data source "site" (its paths carry that prefix); its user and password are not used.
// The password comes in the environment (TVX_CHILD_PASSWORD), not on the command line. The child
// prints "journal <file name>" once the journal exists, and exits 0 when the copy is ready.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/kt_file.h"
#include "core/kt_init.h"
#include "core/kt_thread.h"
#include "detached_threads.h"
#include "engine/kt_file_man_ftp.h"
#include "engine/kt_file_man_http.h"
#include "engine/kt_file_man_sftp.h"
#include "engine/kt_file_man_std.h"
#include "engine/kt_grell_trans.h"
#include "net/kt_session.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_tmp_file_man.h"

namespace {

KT_String text(const char* s) {
    return KT_File::from_native(s);
}

KT_PathDef path(const char* s) {
    KT_PathDef p;
    (void)KT_PathMan().split_path(text(s), p);
    return p;
}

KT_FileManId man_id(const char16_t* name) {
    return KT_FileManId(KT_DsId(1, KT_String(name), KT_String(), KT_String()), 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 9 && argc != 10) {
        std::fprintf(stderr,
                     "usage: %s ftp|sftp|http host:port user remote name local journals bps [up]\n",
                     argv[0]);
        return 2;
    }
    const bool up = argc == 10 && std::string(argv[9]) == "up";
    const std::string proto = argv[1];
    const char* password = std::getenv("TVX_CHILD_PASSWORD");
    if (!password || (proto != "ftp" && proto != "sftp" && proto != "http")) return 2;
    if (!kt_init(u"C.UTF-8")) return 3;
    KT_ThreadMan::set_impl(&tvx_test::start_detached);
    if (!KT_File::set_path(KT_PATH_REQUESTS, text(argv[7])) ||
        !KT_TmpFileMan::singleton().init())
        return 3;

    KT_FileManFtp ftp;
    KT_FileManSftp sftp;
    KT_FileManHttp http;
    KT_FileReqMan* server = nullptr;
    KT_PathDef remote = path(argv[4]);
    if (proto == "http") {
        KT_FileManParamsHttp p;
        p.set_addr_dst(text(argv[2]));
        p.set_name(KT_String(u"site"));
        p.opts_http().set_ngrells(1);
        if (!p.set_docs(KT_String(u"/"))) return 3;
        http.set_params(p);
        KT_PathMan rules(u'/');
        rules.set_dir_pre(KT_String(u"site"));
        remote.clear();
        if (!rules.split_path(text(argv[4]), remote) || !remote.set_dir_pre(rules)) return 3;
        server = &http;
    } else if (proto == "ftp") {
        KT_FileManFtpConn c;
        c.server = text(argv[2]);
        c.login = KT_FtpLoginData(text(argv[3]), text(password), KT_String());
        c.opts.ftp().set_tmout_cmd_resp(10);
        c.opts.set_can_resume_put(true);
        c.opts.set_ngrells(1);
        c.opts.set_ngrells_rsrv(0);
        ftp.set_params(c);
        server = &ftp;
    } else {
        sftp.user().set_trusted();
        KT_FileManSftpConn c;
        c.server = text(argv[2]);
        c.login = KT_SshLoginData(text(argv[3]), text(password));
        c.opts.set_can_resume_put(true);
        c.opts.set_ngrells(1);
        c.opts.set_ngrells_rsrv(0);
        sftp.set_params(c);
        server = &sftp;
    }
    KT_FileManStd local;
    KTTL::KT_ListVal<KT_String> names;
    if (!names.append(text(argv[5]))) return 3;
    KT_FileTransQueue queue;
    const KTTL::KT_ListVal<KT_String> all;
    auto* req = up ? new KT_FileReqTransCp(&local, server, KT_TransFileSet(path(argv[6]), names),
                                           KT_TransFileSet(remote, all), KT_FileReqTransParamsCp())
                   : new KT_FileReqTransCp(server, &local, KT_TransFileSet(remote, names),
                                           KT_TransFileSet(path(argv[6]), all),
                                           KT_FileReqTransParamsCp());
    if (up) {
        req->set_man_ids(man_id(u"local"), man_id(u"server"));
    } else {
        req->set_man_ids(man_id(u"server"), man_id(u"local"));
    }
    if (!req->req_preadd()) return 4;
    const std::string journal = KT_File::native(req->log().file_name());
    std::printf("journal %s\n", journal.c_str());
    std::fflush(stdout);
    // The limit starts its meter now: the time spent starting up gives no credit of bytes.
    const double limit = std::strtod(argv[8], nullptr);
    if (up) {
        KT_Session::set_bwt_speed_out(limit);
    } else {
        KT_Session::set_bwt_speed_in(limit);
    }
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    if (!queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id)) return 4;
    obs.wait();
    return obs.status() == KT_REQ_STAT_READY ? 0 : 5;
}
