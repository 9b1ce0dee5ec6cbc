// KT_FileManBase: the file manager as a connection sees it: the trust decision that the TLS and
// SSH checks take once per manager, the count of open network operations, the login data to use,
// the record of rejected logins and the case rule of file names. Connections and protocol managers
// hold a KT_FileManBase; KT_FileMan (kt_file_man.h) derives from it and reads the answers from
// the file manager of a data source, without changing these operations' meaning.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_informer.h"
#include "core/kt_locked.h"
#include "core/kt_string.h"

class KT_LoginData;

// Manager notifications posted to the informer.
enum KT_MAN_NTF : std::uint32_t {
    KT_MAN_NTF_PANE_INFO = 3,  // the pane layouts of the new settings differ from the old ones
    KT_MAN_NTF_IDLE = 8,       // the last open network operation ended
    KT_MAN_NTF_DOC_CRAWL = 9,  // an HTTP worker's crawl found a server path
    KT_MAN_NTF_DOC_ADD = 10,   // an HTTP worker found a server path
    KT_MAN_NTF_DOC_DEL = 11,   // a server path is gone
    KT_MAN_NTF_REFUSED = 15,   // the user refused a server or a login
};

// Flags of get_ldata: ask when the user name or the password is missing.
enum KT_LDATA_FLAGS : std::uint8_t {
    KT_LDATA_ASK_USER = 1,
    KT_LDATA_ASK_PASS = 2,
};

class KT_API KT_FileManBase {
public:
    KT_FileManBase(KT_Informer* informer, const KT_FileManId& id, bool case_sensitive = true);
    virtual ~KT_FileManBase();
    KT_FileManBase(const KT_FileManBase&) = delete;
    KT_FileManBase& operator=(const KT_FileManBase&) = delete;

    // Asks once per manager whether to trust a server (default answer 1). Answers 1 and 2 make
    // the manager trusting; any other refuses it for good and posts KT_MAN_NTF_REFUSED. True
    // when the manager trusts now; `ans` is written only when the question was asked.
    bool ask_trust(const KT_String& text, KT_ASK kind, KT_ANS& ans);
    bool trusted() const { return trust_.get(&Trust::trusted); }
    void set_trusted() { trust_.set(&Trust::trusted, true); }
    bool refused() const { return trust_.get(&Trust::refused); }
    // The server refused a connection of the manager in a way its settings will meet again (its
    // host key changed since it was trusted, the key of a key login was rejected); the next
    // accepted login clears it. Unlike a refusal, it asks and blocks nothing.
    void set_server_refuses(bool on) { server_refuses_ = on; }
    // Failed work is not tried again: the manager is refused, or its server refuses it.
    bool refuses_work() { return server_refuses_.load() || refused(); }

    // Open network operations, never below 0; reaching 0 gives the idle note (`idle`). An
    // operation is work a connection does for someone (a request of a worker, a resolution, a
    // question to the user); a connection that merely stays open between them is not one.
    void conn_count(bool up);
    unsigned conns() const { return conns_.get(); }

    // The login data to use: the stored ones, or, while no login is marked accepted, the user's
    // answer to a login question after a rejection recorded by login_failed (or when the flags
    // ask for a missing part). An answer starts the count of rejections again. A refusal marks
    // the manager refused, and a refused manager asks nothing more. False when the user refused.
    // One question at a time: connections that need a login while it is open wait for its
    // answer and take it (or the refusal). A question after a rejection the server gave a
    // reason for says it ("The server refused the login: 530 Login incorrect.") and offers no
    // password: the refused one is not handed back.
    bool get_ldata(KT_LoginData& ldata, std::uint8_t flags);
    // Records a rejected login; true when the user must be asked (through get_ldata). `force`
    // drops the accepted-login mark; without it the mark goes only when the manager's identity
    // changed since that login. Only a rejection of the stored login data counts: at once
    // (asking at the next login) unless login_retry() lets the manager try them once more.
    // `why` is the server's answer to the login, for the next question.
    bool login_failed(const KT_LoginData& ldata, bool force, const KT_String& why = KT_String());
    // Records an accepted login: marks it accepted for the present identity, the count of
    // rejected ones starts again.
    void login_ok();
    bool login_accepted() const { return logins_.get(&Logins::accepted); }

    bool case_sensitive() const { return case_sensitive_; }
    const KT_FileManId& id() const { return id_; }
    // The raw-listing switch (off at start): while it is on, the listings of the manager's
    // connections write every entry as a listing line of the session log.
    bool raw_list() const { return raw_list_.load(); }
    void set_raw_list(bool on) { raw_list_.store(on); }
    void neg_raw_list() {
        bool on = raw_list_.load();
        while (!raw_list_.compare_exchange_weak(on, !on)) {
        }
    }
    KT_Informer* informer() const { return informer_; }

protected:
    // Around a question to the user: while it is open (`on`) the manager must stay.
    virtual void hold(bool /*on*/) {}
    // The last open network operation ended: KT_MAN_NTF_IDLE to the informer. Any thread.
    virtual void idle();
    // The manager's present identity (it may change after construction).
    virtual KT_FileManId login_id() { return id_; }
    // The login data of the manager's settings; false when it has none to compare with (a
    // rejected login then counts whatever data it used).
    virtual bool stored_login(KT_LoginData& /*out*/) { return false; }
    // Whether a rejection of the stored data is tried once more before the user is asked.
    virtual bool login_retry(const KT_LoginData& /*ldata*/) { return false; }

private:
    void post(KT_MAN_NTF ntf);

    // The trust decision, held while the trust question is open.
    struct Trust {
        bool trusted = false;
        bool refused = false;
    };
    // The logins of the manager's connections.
    struct Logins {
        unsigned failures = 0;  // rejections of the stored login data since the last acceptance
        bool accepted = false;
        KT_FileManId id_at_login;
        // The server's answer to the last rejected login, until a login is accepted or answered.
        KT_String rejection;
        // The answers to login questions so far, and the last one.
        unsigned answers = 0;
        KT_String answer_user;
        KT_String answer_pass;
    };

    KT_Informer* informer_;
    KT_FileManId id_;
    bool case_sensitive_;
    // Held while a login question is open (before the locks of the records below).
    std::mutex l_ask_;
    KT_Locked<Trust> trust_;
    KT_Locked<unsigned> conns_;
    KT_Locked<Logins> logins_;
    std::atomic<bool> raw_list_{false};
    std::atomic<bool> server_refuses_{false};
};
