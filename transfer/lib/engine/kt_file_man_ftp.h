// KT_FileManFtp: an FTP or FTPS server as a file manager: a request queue with a pool of FTP
// workers, the connection settings it hands to a worker before each request, one TLS context that
// all its connections share (set up once, when the first secured connection needs it), the login
// and trust answers of its user (KT_FileMan), the server check, which learns once per manager
// whether the server accepts restarts, and the names the server listed in 8-bit text, which every
// connection sends back as they were listed (ftp/kt_ftp_names.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/kt_export.h"
#include "core/kt_login.h"
#include "engine/kt_file_man_of.h"
#include "ftp/kt_ftp_ctl.h"
#include "ftp/kt_ftp_names.h"
#include "model/kt_fman_opts.h"
#include "model/kt_fman_params.h"
#include "model/kt_proxy_opts.h"
#include "net/kt_file_man.h"
#include "net/kt_tls.h"

// The connection settings of an FTP data source.
struct KT_API KT_FileManFtpConn {
    KT_String server;  // "host" or "host:port"
    KT_FtpLoginData login;
    KT_FTP_TLS tls = KT_FTP_TLS_NONE;
    KT_FileManFtpOpts opts;
    // The proxy the data source takes from its group (or the root's general one).
    KT_ProxyOptsFtp proxy;
};

class KT_API KT_FileManFtp : public KT_FileManOf<KT_FileManFtpConn> {
public:
    explicit KT_FileManFtp(const KT_FileManId& id = KT_FileManId());
    ~KT_FileManFtp() override;

    // Runs the server check once as a child of the request and waits for it; the request stays
    // executed only when the check could run on a logged-in connection.
    bool server_check(KT_FileReq& req) override;
    bool server_check_ok() override;
    // Resumed downloads need the option and a passed server check; resumed uploads the option
    // and either REST (with a passed check) or APPE; the copy's own broken-off upload only the
    // latter.
    bool can_resume_get() override;
    bool can_resume_put() override;
    bool can_resume_own_put() override;
    std::uint8_t put_resume_form() override { return resume_form_.load(); }
    void set_put_resume_form(std::uint8_t form) override { resume_form_.store(form); }
    KT_FILE_MAN_TYPE type() const override { return KT_FILE_MAN_FTP; }

    // The login and trust answers of this manager.
    KT_FileMan& user() { return user_; }
    KT_SSLCtxImpl& tls() { return tls_; }

protected:
    KT_FileManBase* conn_man() override { return &user_; }
    KT_Grell* create_grell() override;
    const KT_FileReqManOpts& req_opts(const KT_FileManFtpConn& conn) const override {
        return conn.opts;
    }
    const KT_FileManNetOpts* net_opts(const KT_FileManFtpConn& conn) const override {
        return &conn.opts;
    }
    bool push(KT_Grell* grell, const KT_FileManFtpConn& conn) override;
    bool settings_of(const KT_FileManParams& params, KT_FileManFtpConn& out) const override;

private:
    bool tls_init_ = false;  // under the settings lock
    std::mutex l_check_;
    std::uint32_t check_result_ = 0;  // 0 not run, 1 passed, 2 failed
    std::atomic<std::uint8_t> resume_form_{0};  // KT_FTP_RESUME
    KT_SSLCtxImpl tls_;
    KT_FileMan user_;
    // The names the server's listings gave in 8-bit text, on any of the manager's connections.
    std::shared_ptr<KT_FtpNames> names_ = std::make_shared<KT_FtpNames>();
};
