/*
 * Holds one process-wide pass phrase behind a mutex, fetches a user and password through a file
 * manager, and builds Basic credentials from them.
 */
#include "net/kt_login.h"

#include <mutex>

#include "core/kt_utf8.h"
#include "net/kt_file_man_base.h"

namespace {

std::mutex g_key_lock;

KT_String& key_setting() {
    // The library's default pass phrase (23 characters); a setting, so a host can choose its own.
    static KT_String key(u"tarvex:login:store:2006");
    return key;
}

}  // namespace

KT_String KT_LoginData::bf_key() {
    std::lock_guard guard(g_key_lock);
    return key_setting();
}

void KT_LoginData::set_bf_key(const KT_String& key) {
    std::lock_guard guard(g_key_lock);
    key_setting() = key;
}

bool KT_LoginData::set(KT_FileManBase* man, std::uint8_t flags) {
    if (!man) return true;
    // The manager fills a copy, so a refusal leaves the stored user and password as they were.
    KT_LoginData answer(*this);
    if (!man->get_ldata(answer, flags)) return false;
    user_ = answer.user_;
    pass_ = answer.pass_;
    return true;
}

bool KT_LoginData::reset_pass(KT_FileManBase* man, bool id_changed) {
    return man ? man->login_failed(*this, id_changed) : true;
}

// User "a" with password "b" becomes "a:b" in UTF-8 and then "Basic YTpi"; a failed step gives an
// empty string.
KT_String KT_HttpLoginData::basic_credentials() const {
    const KT_String plain = user() + u":" + pass();
    std::string bytes;
    if (!kt_utf8_encode(plain.view(), bytes)) return KT_String();
    KT_Stream raw;
    if (!raw.append(bytes.data(), bytes.size())) return KT_String();
    KT_String b64;
    if (!b64.encode_base64(raw)) return KT_String();
    return KT_String(u"Basic ") + b64;
}
