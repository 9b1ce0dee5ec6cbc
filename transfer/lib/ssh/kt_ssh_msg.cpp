#include "ssh/kt_ssh_msg.h"

#include <openssl/rand.h>

#include "ssh/kt_ssh_wire.h"

KT_SshKeyEx::KT_SshKeyEx() : cookie(16, '\0') {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(cookie.data()), 16) != 1) cookie.clear();
}

bool KT_SshKeyEx::write(KT_Stream& out) const {
    if (cookie.size() != 16) return false;
    KT_SshWriter w(out);
    w.u8(KT_SSH_MSG_KEXINIT).raw(cookie.data(), 16);
    for (const std::string& list : lists) w.str(list);
    w.boolean(first_kex_follows).u32(reserved);
    return w.ok();
}

bool KT_SshKeyEx::read(std::string_view body) {
    KT_SshReader r(body);
    std::string_view c;
    if (!r.raw(16, c)) return false;
    cookie.assign(c);
    for (std::string& list : lists) {
        std::string_view v;
        if (!r.str(v)) return false;
        list.assign(v);
    }
    return r.boolean(first_kex_follows) && r.u32(reserved);
}
