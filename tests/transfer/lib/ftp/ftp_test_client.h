// A client of the FTP tests: an FTP manager wired to a recording informer, a file manager that
// answers login questions as the test says, an error handler that keeps the reports, and a
// request that can be stopped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/kt_err_handler.h"
#include "core/kt_file_data.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_sess_msg.h"
#include "core/kt_stoppable.h"
#include "core/kt_utf8.h"
#include "ftp/kt_ftp_man.h"
#include "model/kt_trans_opts.h"
#include "net/kt_file_man_base.h"
#include "net/kt_tls.h"
#include "test_text.h"

namespace ftptest {

// While it lives, certificates the test CA vouches for pass without the user's confirmation.
struct ChainTrust {
    bool was = KT_FileTransManOpts::trexpl_ftps();
    ChainTrust() { KT_FileTransManOpts::set_trexpl_ftps(false); }
    ~ChainTrust() { KT_FileTransManOpts::set_trexpl_ftps(was); }
    ChainTrust(const ChainTrust&) = delete;
    ChainTrust& operator=(const ChainTrust&) = delete;
};

// Keeps the session-log lines and the posted connection states; a login question gets the
// password in `login_pass` (empty: refused).
class Informer : public KT_Informer {
public:
    Informer() : KT_Informer(false) {}

    void send(KT_Msg* msg) override {
        std::unique_ptr<KT_Msg> owned(msg);
        std::lock_guard guard(m_);
        if (auto* log = dynamic_cast<KT_MsgSessLog*>(msg)) lines_.push_back(u8(log->log().msg()));
        if (auto* st = dynamic_cast<KT_MsgLoginStatNtf*>(msg))
            states_.push_back(static_cast<unsigned>(st->status()));
    }
    KT_ANS prompt(const KT_String&, KT_ANS, KT_ASK kind, void* params) override {
        std::lock_guard guard(m_);
        ++questions_;
        if (kind != KT_ASK_LOGIN || login_pass.empty()) return KT_ANS_NO;
        static_cast<KT_PassAsk*>(params)->pass = ku(login_pass);
        return KT_ANS_YES;
    }

    std::vector<std::string> lines() {
        std::lock_guard guard(m_);
        return lines_;
    }
    std::vector<unsigned> states() {
        std::lock_guard guard(m_);
        return states_;
    }
    int questions() {
        std::lock_guard guard(m_);
        return questions_;
    }
    std::size_t count(const std::string& part) {
        std::size_t n = 0;
        for (const auto& l : lines()) n += l.find(part) != std::string::npos;
        return n;
    }
    bool has(const std::string& part) { return count(part) > 0; }

    std::string login_pass;

private:
    std::mutex m_;
    std::vector<std::string> lines_;
    std::vector<unsigned> states_;
    int questions_ = 0;
};

class ErrRecorder : public KT_ErrHandler {
public:
    std::vector<std::string> texts() {
        std::lock_guard guard(m_);
        return texts_;
    }

protected:
    void process_err(unsigned char, const KT_String& text) override {
        std::lock_guard guard(m_);
        texts_.push_back(u8(text));
    }

private:
    std::mutex m_;
    std::vector<std::string> texts_;
};

struct Client {
    Informer informer;
    KT_FileManBase fman{&informer, KT_FileManId{}};
    ErrRecorder errors;
    KT_Stoppable request;
    KT_SSLCtxImpl tls;
    KT_FtpMan man;

    // `server`: "host:port"; short time-outs so that a fault shows quickly.
    Client(const std::string& server, const std::string& user, const std::string& pass,
           const std::string& acct = "") {
        man.set_informer(&informer);
        man.set_file_man(&fman);
        man.set_conn_params(KT_String(), ku(server), KT_ProxyOptsFtp());
        man.set_login_data(KT_FtpLoginData(ku(user), ku(pass), ku(acct)));
        man.opts().set_tmout_cmd_resp(10);
        man.opts().set_tmout_welcome(5);
        man.set_tmout(10000);
    }
    ~Client() { man.close_all(); }
    // TLS with a context that trusts `ca_file`.
    bool use_tls(KT_FTP_TLS mode, const std::string& ca_file) {
        KT_String error;
        if (!tls.init(KT_String(), KT_String(), KT_String(), ku(ca_file), KT_String(), &error))
            return false;
        man.set_tls_ctx(&tls);
        man.set_tls_mode(mode);
        return true;
    }
    bool exec(KT_FtpAct& act, bool no_connect = false) {
        return man.exec(&errors, &act, &request, no_connect);
    }
    // The PWD path after a successful PWD, "" otherwise.
    std::string pwd() {
        KT_FtpActPwd act;
        exec(act);
        return act.success() ? u8(man.pwd_path()) : std::string();
    }
};

// Stops the client's request from a thread of its own once `ready` holds (or 20 s have passed),
// as a user's stop comes while the worker waits; `active` false does nothing. The destructor
// waits for the thread.
class StopWhen {
public:
    StopWhen(Client& client, std::function<bool()> ready, bool active = true) {
        if (!active) return;
        thread_ = std::thread([&client, ready = std::move(ready)] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < until && !ready())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            client.request.stop(KT_STOP_2);
        });
    }
    ~StopWhen() { join(); }
    StopWhen(const StopWhen&) = delete;
    StopWhen& operator=(const StopWhen&) = delete;
    void join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

}  // namespace ftptest
