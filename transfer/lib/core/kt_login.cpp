#include "core/kt_login.h"

#include <mutex>

#include "core/kt_utf8.h"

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
