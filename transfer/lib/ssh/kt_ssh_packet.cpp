/*
 * Turns payloads into SSH packets and back under one direction's cipher, MAC and compression.
 * Writing compresses, pads and then encrypts and authenticates in the output stream, and takes the
 * reserved bytes off again when padding or encryption fails. Reading decodes the length once and
 * remembers it, so a call on an incomplete packet returns kNeedMore and a later call goes on from
 * there. After kReady the payload points into the input stream or the decompression buffer, so the
 * caller finishes with it and calls consume() before the next read.
 */
#include "ssh/kt_ssh_packet.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstring>

namespace {

// Reads a big-endian number: 00 00 01 2C gives 300. Bytes are widened to unsigned before the
// shift, since a top byte of 0x80 or more would not fit a signed int.
std::uint32_t be32(const unsigned char* b) {
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

void put32(unsigned char* b, std::uint32_t v) {
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
}

const char16_t kEncryptFailed[] = u"Couldn't encrypt the outgoing message.";
const char16_t kDecryptFailed[] = u"Couldn't decrypt the incoming message.";
const char16_t kMacFailed[] = u"Couldn't compute the MAC.";
const char16_t kMacInvalid[] = u"Invalid MAC received.";

}  // namespace

// ---- KT_SshDirParams ---------------------------------------------------------------------------

void KT_SshDirParams::move_to(KT_SshDirParams& active) {
    active.cipher = std::move(cipher);
    active.comp = std::move(comp);
    active.mac = std::move(mac);
    // fill() in the session compares this count with the rekey limit; left as it was, it would ask
    // for another key exchange right after this one.
    active.bytes = 0;
}

std::uint32_t KT_SshDirParams::block() const {
    // No cipher is set before the first key exchange, and the block is 8 then.
    const std::uint32_t b = cipher ? cipher->def().block_size : 8;
    return b < 8 ? 8 : b;
}

KT_SshDirParams::~KT_SshDirParams() {
    OPENSSL_cleanse(pad_pool_, sizeof pad_pool_);
}

bool KT_SshDirParams::padding(unsigned char* out, std::size_t n) {
    if (n > 255) return false;
    // A refill overwrites the whole pool, so the few bytes left, fewer than n, are given up rather
    // than joined to new ones.
    if (pad_left_ < n) {
        if (RAND_bytes(pad_pool_, static_cast<int>(kPadPool)) != 1) return false;
        pad_left_ = kPadPool;
    }
    // Taken from the end, so every byte is used once.
    pad_left_ -= n;
    std::memcpy(out, pad_pool_ + pad_left_, n);
    return true;
}

std::uint32_t KT_SshDirParams::trailer() const {
    if (aead()) return cipher->def().tag_len();
    return mac ? mac->mac_len() : 0;
}

// ---- writing -----------------------------------------------------------------------------------

bool KT_SshPacket::write(KT_SshDirParams& dir, const unsigned char* head, std::size_t head_n,
                         const unsigned char* body, std::size_t body_n, KT_Stream& out,
                         KT_String& error) {
    // Declared outside the branch because `head` points into it until the packet is built.
    KT_Stream compressed(4096);
    if (dir.comp && dir.comp->active()) {
        KT_Stream joined(4096);
        if (!joined.append(head, head_n) || (body_n && !joined.append(body, body_n))) return false;
        if (!dir.comp->process(joined.data(), joined.length(), compressed)) return false;
        head = compressed.data();
        head_n = compressed.length();
        body_n = 0;
    }
    const std::size_t n = head_n + body_n;
    // Leaves 64 bytes under the limit for the padding count and the padding. Like the other early
    // returns it sets no error text; the session puts in a general one.
    if (n + 64 > KT_SshDirParams::kMaxPacket) return false;
    // The padding makes the encrypted part a multiple of the block (the length field is left
    // out of it when it travels in clear), at least 4 bytes (RFC 4253, section 6).
    const std::uint32_t b = dir.block();
    const std::size_t clear_len = (dir.aead() || dir.etm()) ? 4 : 0;
    // With a block of 16, the length in clear and n = 20, (5 + 20 - 4) % 16 is 5, so pad is 11 and
    // packet_len 32. With a block of 8, no cipher and n = 10, pad comes out as 1 and is raised to
    // 9, which makes 24 bytes with the length field.
    std::size_t pad = b - ((5 + n - clear_len) % b);
    if (pad < 4) pad += b;
    const auto packet_len = static_cast<std::uint32_t>(1 + n + pad);
    const std::uint32_t trailer = dir.trailer();
    const std::size_t wire = 4 + packet_len + trailer;
    unsigned char* p = out.extend(wire);
    if (!p) return false;
    put32(p, packet_len);
    p[4] = static_cast<unsigned char>(pad);
    if (head_n > 0) std::memcpy(p + 5, head, head_n);
    // The data are encrypted from where they lie when the cipher takes a packet in parts of any
    // length (GCM, or a stream cipher whose MAC covers the encrypted packet); else copied first.
    const bool parts =
        body_n > 0 && dir.cipher &&
        (dir.aead() || (dir.etm() && dir.cipher->def().mode == KT_SshCipherMode::kStream));
    if (body_n > 0 && !parts) std::memcpy(p + 5 + head_n, body, body_n);
    if (!dir.padding(p + 5 + n, pad)) {
        out.shrink_tail(wire);
        return false;
    }
    // The number is used up even if encryption fails below. It wraps to 0 after 2^32 - 1, as RFC
    // 4253 has it.
    const std::uint32_t seq = dir.seq++;
    dir.bytes += wire;
    unsigned char* enc = p + 4;
    unsigned char* tail = p + 4 + packet_len;
    bool ok = true;
    const char16_t* why = nullptr;
    // The parts must follow one another without a gap: 1 + head_n, body_n and pad add up to
    // packet_len. The length field goes in first, through seal_begin().
    if (dir.aead() && parts) {
        KT_SshCipherImpl& c = *dir.cipher;
        ok = c.seal_begin(p) && c.seal_part(enc, 1 + head_n, enc) &&
             c.seal_part(body, body_n, enc + 1 + head_n) &&
             c.seal_part(enc + 1 + n, pad, enc + 1 + n) && c.seal_end(tail);
        why = kEncryptFailed;
    } else if (dir.aead()) {
        ok = dir.cipher->seal(p, enc, packet_len, enc, tail);
        why = kEncryptFailed;
    } else if (dir.etm()) {
        if (parts) {
            KT_SshCipherImpl& c = *dir.cipher;
            ok = c.update(1 + head_n, enc, enc) && c.update(body_n, body, enc + 1 + head_n) &&
                 c.update(pad, enc + 1 + n, enc + 1 + n);
        } else {
            ok = !dir.cipher || dir.cipher->update(packet_len, enc, enc);
        }
        why = kEncryptFailed;
        // The MAC covers the length and the encrypted bytes, so it has to wait until the
        // encryption is done.
        if (ok) {
            ok = dir.mac->compute(seq, p, 4 + packet_len, tail);
            why = kMacFailed;
        }
    } else {
        // Here the MAC covers the clear packet, so it is computed before the cipher overwrites
        // those same bytes.
        if (dir.mac) {
            ok = dir.mac->compute(seq, p, 4 + packet_len, tail);
            why = kMacFailed;
        }
        if (ok && dir.cipher) {
            ok = dir.cipher->update(4 + packet_len, p, p);
            why = kEncryptFailed;
        }
    }
    if (!ok) {
        out.shrink_tail(wire);
        error = why;
    }
    return ok;
}

// ---- reading -----------------------------------------------------------------------------------

KT_SshPacket::Result KT_SshPacket::fail(KT_String& error, const KT_String& text) {
    error = text;
    hdr_ = false;
    return Result::kError;
}

bool KT_SshPacket::decode_header(KT_SshDirParams& dir, KT_Stream& in, KT_String& error) {
    const std::uint32_t b = dir.block();
    const bool clear_len = dir.aead() || dir.etm() || !dir.cipher;
    if (clear_len) {
        packet_len_ = be32(in.data());
    } else {
        // Decrypted once into its own buffer, so the cipher's chaining state stays right.
        first_len_ = b;
        // The clear block goes to first_ and the input keeps its encrypted bytes; read() puts the
        // clear block in place once the whole packet is there. A block larger than first_ (32
        // bytes) is refused.
        if (b > sizeof first_ || !dir.cipher->update(b, in.data(), first_)) {
            error = kDecryptFailed;
            return false;
        }
        packet_len_ = be32(first_);
    }
    // The encrypted part must be whole blocks: the length in clear is left out of it.
    const std::uint32_t aligned = (dir.aead() || dir.etm()) ? packet_len_ : packet_len_ + 4;
    // The least length is 5: the padding count and 4 bytes of padding. With a block of 16, a
    // classic packet of length 28 passes (28 + 4 = 32), while with the length in clear it must be
    // 32 itself.
    if (packet_len_ < 5 || packet_len_ > KT_SshDirParams::kMaxPacket ||
        (dir.cipher && aligned % b != 0)) {
        error.format(u"Invalid packet length (%u).", packet_len_);
        return false;
    }
    wire_len_ = 4 + std::size_t{packet_len_} + dir.trailer();
    hdr_ = true;
    return true;
}

KT_SshPacket::Result KT_SshPacket::read(KT_SshDirParams& dir, KT_Stream& in, KT_String& error) {
    const bool clear_len = dir.aead() || dir.etm() || !dir.cipher;
    if (!hdr_) {
        if (in.length() < (clear_len ? 4u : dir.block())) return Result::kNeedMore;
        if (!decode_header(dir, in, error)) return fail(error, error);
    }
    if (in.length() < wire_len_) return Result::kNeedMore;
    // Taken once the packet is complete, so calls that return kNeedMore do not advance the number
    // the MAC depends on.
    seq_ = dir.seq++;
    dir.bytes += wire_len_;
    unsigned char* p = in.data();
    unsigned char* body = p + 4;
    const unsigned char* tail = p + 4 + packet_len_;
    if (dir.aead()) {
        if (!dir.cipher->open(p, body, packet_len_, body, tail)) return fail(error, kMacInvalid);
    } else if (dir.etm()) {
        unsigned char mac[64];
        if (!dir.mac->compute(seq_, p, 4 + packet_len_, mac)) return fail(error, kMacFailed);
        // Checked before the decryption below, so a packet with a wrong MAC never reaches the
        // cipher.
        if (CRYPTO_memcmp(mac, tail, dir.mac->mac_len()) != 0) return fail(error, kMacInvalid);
        if (dir.cipher && !dir.cipher->update(packet_len_, body, body)) {
            return fail(error, kDecryptFailed);
        }
    } else {
        if (dir.cipher) {
            // The first block has already been through the cipher. For length 28 and a first block
            // of 16, 32 - 16 = 16 bytes remain.
            const std::size_t rest = 4 + std::size_t{packet_len_} - first_len_;
            if (!dir.cipher->update(rest, p + first_len_, p + first_len_)) {
                return fail(error, kDecryptFailed);
            }
            // The MAC below is taken over the clear packet from its first byte, so the saved clear
            // block must be back in place by now.
            std::memcpy(p, first_, first_len_);
        }
        if (dir.mac) {
            unsigned char mac[64];
            if (!dir.mac->compute(seq_, p, 4 + packet_len_, mac)) return fail(error, kMacFailed);
            if (CRYPTO_memcmp(mac, tail, dir.mac->mac_len()) != 0) return fail(error, kMacInvalid);
        }
    }
    hdr_ = false;
    const std::uint32_t pad = p[4];
    // Refuses a padding count that leaves no payload: with length 12, a count of 11 fails and 10
    // leaves one byte. The session can therefore read the message type without a check.
    if (pad + 1u >= packet_len_) return fail(error, KT_String());
    payload_ = p + 5;
    payload_len_ = packet_len_ - pad - 1;
    if (dir.comp && dir.comp->active()) {
        inflated_.clear();
        if (!dir.comp->process(payload_, payload_len_, inflated_) || inflated_.empty()) {
            return fail(error, KT_String());
        }
        payload_ = inflated_.data();
        payload_len_ = inflated_.length();
    }
    return Result::kReady;
}

bool KT_SshPacket::consume(KT_Stream& in) {
    // The pointer would dangle once the bytes are removed. wire_len_ still holds the size of the
    // packet that read() delivered.
    payload_ = nullptr;
    payload_len_ = 0;
    return in.remove(wire_len_);
}
