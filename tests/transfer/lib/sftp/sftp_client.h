// The client side of the SFTP tests: an SFTP manager with a file manager (for the trust and login
// questions), a recording informer, an error handler that keeps the reported texts, and a
// known-host-key store in a temporary file.
#pragma once

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/kt_err_handler.h"
#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_stoppable.h"
#include "core/kt_utf8.h"
#include "net/kt_file_man.h"
#include "net_test_util.h"
#include "peer_rig.h"
#include "sftp/kt_sftp_man.h"
#include "sftp/kt_sftp_trans.h"
#include "ssh/kt_ssh_sess.h"
#include "test_text.h"

namespace sftptest {

class RecordingEh : public KT_ErrHandler {
public:
    std::vector<std::string> texts;

protected:
    void process_err(unsigned char, const KT_String& text) override {
        texts.push_back(kt_utf8_from_utf16(text.data(), text.length()));
    }
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string sha256(const std::string& bytes) {
    unsigned char md[32];
    unsigned n = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(md), n);
}

inline std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// The known-host-key store in a file of its own, emptied before and after.
class KeyStoreScope {
public:
    KeyStoreScope() : dir_(peers::temp_dir("keys")) {
        (void)KT_File::set_path(KT_PATH_TRUST_KEYS, ku(dir_ + "/trusted-pks.bin"));
        KT_SshSess::man_key().clear();
    }
    ~KeyStoreScope() {
        KT_SshSess::man_key().clear();
        (void)KT_File::set_path(KT_PATH_TRUST_KEYS, KT_String());
        peers::remove_tree(dir_);
    }
    std::string file() const { return dir_ + "/trusted-pks.bin"; }

private:
    std::string dir_;
};

class Client {
public:
    Client(std::uint16_t port, const std::string& user, const std::string& pass)
        : fm(&informer, KT_FileManId{}) {
        informer.answer = KT_ANS_YES_ALL;
        KT_Informer::set_interactive(true);
        man.set_informer(&informer);
        man.set_file_man(&fm);
        man.set_tmout(20000);
        man.set_conn_params(KT_String(), KT_ProxyOptsSsh(), ku("127.0.0.1:" + std::to_string(port)));
        KT_SshLoginData login(ku(user), ku(pass));
        man.set_login_data(login);
        // The tests name every algorithm they want; the weak ones are allowed here.
        man.sftp_opts().set_ciphers(KT_String(u"none"));
    }
    ~Client() { man.close_all(); }

    // Runs the action; true when it completed.
    bool run(KT_SftpAct& act) {
        eh.texts.clear();
        (void)man.exec(&eh, act, &parent);
        return act.executed();
    }
    std::string error() const { return eh.texts.empty() ? std::string() : eh.texts.back(); }
    void use_key(const std::string& file, const std::string& pass = "") {
        KT_SshLoginData login = man.login_data();
        login.set_auth(KT_SSH_AUTH_PUBLIC_KEY);
        login.set_pk_fname(ku(file));
        login.set_pk_pass(ku(pass));
        man.set_login_data(login);
    }
    KT_SshAlgs algs() {
        KT_SshSess* s = man.session();
        return s ? s->algs() : KT_SshAlgs{};
    }

    nettest::RecordingInformer informer;
    KT_FileMan fm;
    KT_SftpMan man;
    RecordingEh eh;
    KT_Stoppable parent;
};

}  // namespace sftptest
