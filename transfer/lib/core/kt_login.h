// Login records: KT_LoginData (user name and password) and the protocol variants KT_FtpLoginData
// (account), KT_SshLoginData (method and private key) and KT_HttpLoginData (the state of HTTP
// authentication). Plain values copied into every manager and request that needs them. The
// records hold the password in clear; stored passwords are encrypted with the pass phrase of
// `bf_key`, which is a process-wide setting (the host may set its own).
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"

class KT_FileManBase;

class KT_API KT_LoginData {
public:
    KT_LoginData() = default;
    KT_LoginData(const KT_String& user, const KT_String& pass) : user_(user), pass_(pass) {}

    // The pass phrase under which stored passwords are encrypted (KT_String::encrypt_bf). A
    // setting: the default is the library's value; the host may replace it before it reads or
    // writes stored passwords.
    static KT_String bf_key();
    static void set_bf_key(const KT_String& key);

    void set_user(const KT_String& user) { user_ = user.trim(); }
    void set_pass(const KT_String& pass) { pass_ = pass.trim(); }
    const KT_String& user() const { return user_; }
    const KT_String& pass() const { return pass_; }
    bool empty() const { return user_.empty() && pass_.empty(); }
    void clear() {
        user_ = KT_String();
        pass_ = KT_String();
    }
    bool operator==(const KT_LoginData& o) const { return user_ == o.user_ && pass_ == o.pass_; }

    // Takes the user name and password the file manager gives now (the stored ones or the
    // user's answer); false when the user refused. Without a file manager nothing changes.
    // Both belong to the network layer, which asks the questions: they are defined with the file
    // manager (net/kt_file_man_base.cpp) and used only by the sessions above core.
    bool set(KT_FileManBase* man, std::uint8_t flags);
    // Records a rejected login at the file manager, with the server's answer when it gave one:
    // whether the user must be asked again.
    bool reset_pass(KT_FileManBase* man, bool force, const KT_String& why = KT_String());

private:
    KT_String user_;
    KT_String pass_;
};

class KT_API KT_FtpLoginData : public KT_LoginData {
public:
    KT_FtpLoginData() = default;
    KT_FtpLoginData(const KT_String& user, const KT_String& pass, const KT_String& acct)
        : KT_LoginData(user, pass), acct_(acct) {}
    KT_FtpLoginData& operator=(const KT_LoginData& plain) {
        KT_LoginData::operator=(plain);
        return *this;
    }
    bool operator==(const KT_FtpLoginData& o) const {
        return KT_LoginData::operator==(o) && acct_ == o.acct_;
    }
    const KT_String& acct() const { return acct_; }
    void set_acct(const KT_String& acct) { acct_ = acct; }

private:
    KT_String acct_;
};

enum KT_SSH_AUTH : std::uint32_t {
    KT_SSH_AUTH_PASSWORD = 0,
    KT_SSH_AUTH_PUBLIC_KEY = 1,
};

// Two SSH records are equal when user name and password are: method and key do not count.
class KT_API KT_SshLoginData : public KT_LoginData {
public:
    KT_SshLoginData() = default;
    KT_SshLoginData(const KT_String& user, const KT_String& pass) : KT_LoginData(user, pass) {}
    KT_SshLoginData& operator=(const KT_LoginData& plain) {
        KT_LoginData::operator=(plain);
        return *this;
    }
    bool operator==(const KT_SshLoginData& o) const { return KT_LoginData::operator==(o); }
    KT_SSH_AUTH auth() const { return auth_; }
    void set_auth(KT_SSH_AUTH auth) { auth_ = auth; }
    const KT_String& pk_fname() const { return pk_fname_; }
    void set_pk_fname(const KT_String& name) { pk_fname_ = name; }
    const KT_String& pk_pass() const { return pk_pass_; }
    void set_pk_pass(const KT_String& pass) { pk_pass_ = pass; }

private:
    KT_SSH_AUTH auth_ = KT_SSH_AUTH_PASSWORD;
    KT_String pk_fname_;
    KT_String pk_pass_;
};

enum KT_HTTP_AUTH_TYPE : std::uint32_t {
    KT_HTTP_AUTH_NONE = 0,
    KT_HTTP_AUTH_BASIC = 1,
    KT_HTTP_AUTH_NTLM = 2,
    KT_HTTP_AUTH_DIGEST = 3,
};

// The authentication state is filled and used by the HTTP engine; the record keeps and copies it.
class KT_API KT_HttpLoginData : public KT_LoginData {
public:
    KT_HttpLoginData() = default;
    KT_HttpLoginData(const KT_String& user, const KT_String& pass) : KT_LoginData(user, pass) {}
    KT_HttpLoginData& operator=(const KT_LoginData& plain) {
        KT_LoginData::operator=(plain);
        return *this;
    }

    KT_HTTP_AUTH_TYPE auth_type() const { return auth_type_; }
    void set_auth_type(KT_HTTP_AUTH_TYPE type) { auth_type_ = type; }
    const KT_String& auth_alg() const { return alg_; }
    void set_auth_alg(const KT_String& v) { alg_ = v; }
    const KT_String& auth_realm() const { return realm_; }
    void set_auth_realm(const KT_String& v) { realm_ = v; }
    const KT_String& auth_cnonce() const { return cnonce_; }
    void set_auth_cnonce(const KT_String& v) { cnonce_ = v; }
    const KT_String& auth_nonce() const { return nonce_; }
    // A new nonce restarts the nonce count.
    void set_auth_nonce(const KT_String& v) {
        nonce_ = v;
        nonce_cnt_ = KT_String();
    }
    const KT_String& auth_nonce_cnt() const { return nonce_cnt_; }
    void set_auth_nonce_cnt(const KT_String& v) { nonce_cnt_ = v; }
    const KT_String& auth_qop() const { return qop_; }
    void set_auth_qop(const KT_String& v) { qop_ = v; }
    const KT_String& auth_opaque() const { return opaque_; }
    void set_auth_opaque(const KT_String& v) { opaque_ = v; }
    const KT_String& auth_sess_key() const { return sess_key_; }
    void set_auth_sess_key(const KT_String& v) { sess_key_ = v; }
    const KT_Stream& challenge() const { return challenge_; }
    KT_Stream& challenge() { return challenge_; }
    bool authenticating() const { return authenticating_; }
    void set_authenticating(bool on) { authenticating_ = on; }
    std::uint32_t flags() const { return flags_; }
    void set_flags(std::uint32_t f) { flags_ = f; }

    // "Basic " and the Base64 of "user:password" (UTF-8), RFC 7617.
    KT_String basic_credentials() const;

private:
    KT_HTTP_AUTH_TYPE auth_type_ = KT_HTTP_AUTH_NONE;
    KT_String alg_;
    KT_String realm_;
    KT_String cnonce_;
    KT_String nonce_;
    KT_String nonce_cnt_;
    KT_String qop_;
    KT_String opaque_;
    KT_String sess_key_;
    KT_Stream challenge_;
    bool authenticating_ = false;
    std::uint32_t flags_ = 0;
};
