// The SSH transport's parsers of outside input. The first byte picks the part:
//   0: the session itself: the server's identification, then packets in clear (KEXINIT,
//      KEXDH/ECDH replies with host keys and signatures, disconnect, ignore, debug, unknown
//      numbers, EXT_INFO, service and channel messages out of turn);
//   1-5: the binary packet layer with one algorithm set each (none, aes128-ctr with
//      hmac-sha2-256-etm, aes128-gcm, 3des-cbc with hmac-md5, zlib), fed in pieces;
//   6: name-lists and the algorithm offer;
//   7: key blobs and signature blobs.
// Nothing may crash, read out of bounds or allocate beyond what the input holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/kt_log.h"
#include "net/kt_socket.h"
#include "sftp/kt_sftp_man.h"
#include "ssh/kt_ssh_key.h"
#include "ssh/kt_ssh_msg.h"
#include "ssh/kt_ssh_packet.h"
#include "ssh/kt_ssh_sess.h"
#include "ssh/kt_ssh_wire.h"

namespace {

class FuzzSess : public KT_SshSess {
public:
    using KT_SshSess::KT_SshSess;
    using KT_SshSess::process_in;
};

void session(const std::uint8_t* data, std::size_t size) {
    static KT_SftpMan* man = [] {
        KT_LogMan::singleton().set_log_level(KT_LOG_OFF);
        auto* m = new KT_SftpMan();  // lives for the process, as a manager of a program would
        return m;
    }();
    KT_Socket socket;
    KT_InetAddr peer;
    FuzzSess sess(socket, peer, man, man);
    KT_Stream in(4096);
    KT_Stream out(4096);
    const std::string ident = "SSH-2.0-Fuzz\r\n";
    if (!in.append(ident.data(), ident.size()) || !in.append(data, size)) return;
    (void)sess.process_in(in, out);
    man->clear_last_err();
}

void packets(unsigned set, const std::uint8_t* data, std::size_t size) {
    KT_SshDirParams dir;
    static const char* const ciphers[] = {nullptr, "aes128-ctr", "aes128-gcm@openssh.com",
                                          "3des-cbc", nullptr};
    static const char* const macs[] = {nullptr, "hmac-sha2-256-etm@openssh.com", nullptr,
                                       "hmac-md5", nullptr};
    if (ciphers[set]) {
        dir.cipher = std::make_unique<KT_SshCipherImpl>(*KT_SshCipherDef::find(ciphers[set]));
        const std::string key(dir.cipher->def().key_len, 'k');
        const std::string iv(dir.cipher->def().iv_len, 'i');
        if (!dir.cipher->key().append(key.data(), key.size()) ||
            (!iv.empty() && !dir.cipher->iv().append(iv.data(), iv.size())) ||
            !dir.cipher->init(false))
            return;
    }
    if (macs[set]) {
        dir.mac = KT_SshMac::create(macs[set]);
        const std::string key(dir.mac->key_len(), 'm');
        if (!dir.mac->key().append(key.data(), key.size())) return;
    }
    if (set == 4) {
        dir.comp = KT_SshComp::create("zlib");
        if (!dir.comp->init(false)) return;
    }
    KT_SshPacket p;
    KT_Stream in(4096);
    KT_String err;
    // Fed in pieces of up to 97 bytes, as a network hands them over.
    for (std::size_t pos = 0; pos < size; pos += 97) {
        if (!in.append(data + pos, size - pos < 97 ? size - pos : 97)) return;
        for (;;) {
            const KT_SshPacket::Result r = p.read(dir, in, err);
            if (r == KT_SshPacket::Result::kError) return;
            if (r == KT_SshPacket::Result::kNeedMore) break;
            if (p.payload_len() > KT_SshComp::kMaxInflated) std::abort();
            if (!p.consume(in)) std::abort();
        }
    }
}

void lists(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = all.find('\n');
    const std::string chosen =
        ssh_choose(all.substr(0, cut),
                   cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1));
    if (!chosen.empty() && all.find(chosen) == std::string_view::npos) std::abort();
    KT_SshKeyEx offer;
    if (offer.read(all)) {
        KT_Stream out(1024);
        if (!offer.write(out)) std::abort();
    }
}

void keys(const std::uint8_t* data, std::size_t size) {
    KT_SshReader r(data, size);
    std::string_view blob;
    std::string_view sig;
    if (!r.str(blob)) return;
    KT_SshKeyImpl key;
    if (!key.from_blob(blob)) {
        if (!key.empty()) std::abort();
        return;
    }
    KT_SshKeyImpl again;
    if (!again.from_blob(key.blob()) || !(again == key)) std::abort();
    KT_String fp;
    if (!key.fingerprint(fp) || !key.fingerprint_sha256(fp)) std::abort();
    if (!r.str(sig)) return;
    KT_SshReader s(sig);
    std::string_view alg;
    if (s.str(alg)) (void)key.verify(alg, r.rest(), sig);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned part = data[0] % 8;
    ++data;
    --size;
    if (part == 0) {
        session(data, size);
    } else if (part <= 5) {
        packets(part - 1, data, size);
    } else if (part == 6) {
        lists(data, size);
    } else {
        keys(data, size);
    }
    return 0;
}
