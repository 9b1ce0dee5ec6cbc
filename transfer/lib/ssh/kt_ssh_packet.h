// The binary packet protocol of RFC 4253, section 6: one direction's algorithms in force
// (`KT_SshDirParams`) and the packet reader and writer.
//
// Three packet forms: the classic one (the whole packet encrypted, the MAC over the clear packet),
// encrypt-then-MAC (RFC 4253 layout with the length in clear and the MAC over the encrypted
// packet, as OpenSSH's "-etm@openssh.com" MACs define it) and AES-GCM (the length in clear as
// additional data, a 16-byte tag instead of a MAC, RFC 5647).
//
// Reading decrypts in place in the input stream and hands out the payload where it lies, so a
// received packet is decrypted once and copied nowhere; `consume` then drops it from the input.
// Writing with AES-GCM or a stream cipher (CTR) encrypts the payload's data from where it lies
// straight into the output; other forms copy it there first.
// Lengths are checked before anything is decrypted or allocated, MACs are compared in constant
// time, and padding comes from OpenSSL's generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "ssh/kt_ssh_crypto.h"

class KT_API KT_SshDirParams {
public:
    // The largest packet length accepted (OpenSSH's limit too).
    static constexpr std::uint32_t kMaxPacket = 256 * 1024;

    KT_SshDirParams() = default;
    virtual ~KT_SshDirParams();
    KT_SshDirParams(const KT_SshDirParams&) = delete;
    KT_SshDirParams& operator=(const KT_SshDirParams&) = delete;

    std::unique_ptr<KT_SshCipherImpl> cipher;
    std::unique_ptr<KT_SshComp> comp;
    std::unique_ptr<KT_SshMac> mac;
    std::uint32_t seq = 0;
    // Bytes carried since these keys were taken (the trigger of a new key exchange).
    std::uint64_t bytes = 0;

    // Hands cipher, compression and MAC over to `active` (whatever it held is destroyed) and
    // leaves this record empty; sequence numbers stay, the byte count of `active` restarts.
    void move_to(KT_SshDirParams& active);

    // The padding block: the cipher's block size, at least 8.
    std::uint32_t block() const;
    bool aead() const { return cipher && cipher->def().aead(); }
    bool etm() const { return mac && mac->etm(); }
    // Bytes after the packet: the MAC or the tag.
    std::uint32_t trailer() const;
    // n random bytes of padding (n at most 255). They come from OpenSSL's generator a few
    // kilobytes at a time: a draw for each packet cost more than the packet's encryption.
    [[nodiscard]] bool padding(unsigned char* out, std::size_t n);

private:
    static constexpr std::size_t kPadPool = 4096;
    unsigned char pad_pool_[kPadPool] = {};
    std::size_t pad_left_ = 0;
};

class KT_API KT_SshPacket {
public:
    enum class Result { kNeedMore, kReady, kError };

    // Encrypts and authenticates one payload into `out`; the error text when it fails.
    [[nodiscard]] static bool write(KT_SshDirParams& dir, const unsigned char* payload,
                                    std::size_t n, KT_Stream& out, KT_String& error) {
        return write(dir, payload, n, nullptr, 0, out, error);
    }
    // The payload given in two parts (a message header and its data), joined in the packet
    // without an intermediate copy.
    [[nodiscard]] static bool write(KT_SshDirParams& dir, const unsigned char* head,
                                    std::size_t head_n, const unsigned char* body,
                                    std::size_t body_n, KT_Stream& out, KT_String& error);

    // Decodes the next packet of `in` as far as it is there. kReady: payload() and
    // payload_len() hold the message until consume(); kError: the text says why (empty for a
    // malformed packet that has no text of its own).
    Result read(KT_SshDirParams& dir, KT_Stream& in, KT_String& error);
    // Drops the packet that read() delivered from the input.
    [[nodiscard]] bool consume(KT_Stream& in);

    const unsigned char* payload() const { return payload_; }
    std::size_t payload_len() const { return payload_len_; }
    std::uint32_t seq() const { return seq_; }
    bool header_decoded() const { return hdr_; }

private:
    Result fail(KT_String& error, const KT_String& text);
    bool decode_header(KT_SshDirParams& dir, KT_Stream& in, KT_String& error);

    bool hdr_ = false;
    std::uint32_t packet_len_ = 0;
    std::uint32_t seq_ = 0;
    std::size_t wire_len_ = 0;
    // The first block of a classic encrypted packet, decrypted once to learn the length.
    unsigned char first_[32] = {};
    std::uint32_t first_len_ = 0;
    const unsigned char* payload_ = nullptr;
    std::size_t payload_len_ = 0;
    KT_Stream inflated_{64 * 1024};
};
