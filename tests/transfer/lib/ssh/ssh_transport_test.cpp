// The SSH transport's building blocks: wire encodings, name-lists, the packet layer with every
// cipher and MAC, known answers for the algorithms no server here offers (single DES,
// HMAC-RIPEMD160, none), the offer record and the key exchange's derivation.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/kt_init.h"
#include "ssh/kt_ssh_crypto.h"
#include "ssh/kt_ssh_kex.h"
#include "ssh/kt_ssh_msg.h"
#include "ssh/kt_ssh_packet.h"
#include "ssh/kt_ssh_wire.h"
#include "tests/support/machine_needs.h"

namespace ssh_transport_test {

// Passing the length keeps zero bytes, which are common in wire data and would end a C string.
std::string bytes(const KT_Stream& s) {
    return std::string(reinterpret_cast<const char*>(s.data()), s.length());
}

// The loop variable is unsigned so that bytes from 0x80 up give a valid index: 0x80 >> 4 is 8,
// where a signed char would give a negative one.
std::string hex(std::string_view s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(SshWireTest, Mpints) {
    struct Case {
        unsigned long value;
        const char* wire;
    };
    // An mpint is signed, so 0x80 needs a zero byte in front and takes two bytes, while 0x7F fits
    // in one. Zero has no bytes at all, just the length 0.
    const Case cases[] = {{0x80,
                           "0000000200"
                           "80"},
                          {0x7F, "000000017f"},
                          {0, "00000000"},
                          {0x1234, "000000021234"}};
    for (const Case& c : cases) {
        BIGNUM* bn = BN_new();
        BN_set_word(bn, c.value);
        KT_Stream out(16);
        ASSERT_TRUE(ssh_write_mpint(bn, out));
        EXPECT_EQ(hex(bytes(out)), c.wire);
        BIGNUM* back = BN_new();
        KT_SshReader r(out);
        ASSERT_TRUE(r.mpint(back));
        EXPECT_EQ(BN_get_word(back), c.value);
        BN_free(bn);
        BN_free(back);
    }
    // Negative values and mpints above 8,193 bytes are refused.
    const std::string negative("\0\0\0\1\x80", 5);
    BIGNUM* bn = BN_new();
    // The single byte 0x80 has its top bit set with no zero in front, which makes the number
    // negative.
    KT_SshReader neg(negative);
    EXPECT_FALSE(neg.mpint(bn));
    // The length written below is 0x2328, which is 9000, and all 9000 bytes are there. The refusal
    // is therefore about size and not about missing data.
    std::string big(4 + 9000, '\x01');
    big[0] = 0;
    big[1] = 0;
    big[2] = 0x23;
    big[3] = 0x28;
    KT_SshReader huge(big);
    EXPECT_FALSE(huge.mpint(bn));
    BN_free(bn);
}

TEST(SshWireTest, ReaderNeverReadsPastTheEnd) {
    // The literal is split because a, b and c are hex digits and would be drawn into the \x05
    // escape. The explicit 7 keeps the leading zeros.
    const std::string data(
        "\0\0\0\x05"
        "abc",
        7);  // promises 5 bytes, holds 3
    KT_SshReader r(data);
    std::string_view v;
    EXPECT_FALSE(r.str(v));
    // The 4-byte length was readable, yet it must not be consumed either: all 7 bytes remain for a
    // later attempt.
    EXPECT_EQ(r.left(), 7u) << "a failed string read consumes nothing";
    std::uint64_t u = 0;
    // A u64 needs 8 bytes and 7 are left, so this just misses.
    EXPECT_FALSE(r.u64(u));
}

TEST(SshWireTest, ChooseTakesTheClientsFirstCommonName) {
    struct Case {
        const char* client;
        const char* server;
        const char* chosen;
    };
    const Case cases[] = {
        {"hmac-md5,hmac-sha1", "hmac-sha1,hmac-md5", "hmac-md5"},
        {"a, b ,c", "c,b", "b"},
        {"a,,b", "b", "b"},
        {"a", "b", ""},
        {"", "a", ""},
        {"zlib,none", "zlib@openssh.com,none", "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(ssh_choose(c.client, c.server), c.chosen) << c.client;
}

TEST(SshCryptoTest, TablesAndDisabledList) {
    const std::string all = KT_SshCipherDef::ciphers("");
    EXPECT_EQ(all.rfind("aes128-ctr,aes256-ctr,aes128-gcm@openssh.com,aes256-gcm@openssh.com,", 0),
              0u);
    // The space after the comma is deliberate: entries of the disabled list have to be trimmed
    // before they are compared.
    const std::string some = KT_SshCipherDef::ciphers("none, des,arcfour");
    EXPECT_EQ(some.find("arcfour"), std::string::npos);
    // The comma matters, because a bare "des" would also be found inside 3des-cbc, which must
    // stay. Disabling a cipher goes by its whole name.
    EXPECT_EQ(some.find(",des"), std::string::npos);
    EXPECT_EQ(some.find("none"), std::string::npos);
    EXPECT_NE(some.find("3des-cbc"), std::string::npos);
    EXPECT_EQ(KT_SshCipherDef::null_names(), "none");
    EXPECT_EQ(KT_SshMacDef::macs(false).rfind(
                  "hmac-sha2-256-etm@openssh.com,hmac-sha2-512-etm@openssh.com,hmac-sha2-256,", 0),
              0u);
    EXPECT_EQ(KT_SshMacDef::macs(false).find("none"), std::string::npos);
    // The flag changes the order and not the set: both names are offered either way, and the first
    // is preferred.
    EXPECT_EQ(KT_SshComp::names(true), "zlib,none");
    EXPECT_EQ(KT_SshComp::names(false), "none,zlib");
    // Names are matched with case, and an unknown one yields null, so callers have to check the
    // result.
    EXPECT_EQ(KT_SshComp::create("ZLIB"), nullptr);
}

// Known answers: single DES (FIPS 81: "Now is t" under 0123456789ABCDEF), HMAC-RIPEMD160 (RFC
// 2286, cases 1 and 2) and the null cipher.
TEST(SshCryptoTest, KnownAnswers) {
    const KT_SshCipherDef* des = KT_SshCipherDef::find("des");
    ASSERT_NE(des, nullptr);
    LV_NEEDS(des->available(), "OpenSSL's legacy provider is missing (scripts/packages/)");
    KT_SshCipherImpl c(*des);
    const unsigned char key[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const unsigned char iv[8] = {};
    // Key and IV are filled in before init(), which sets the cipher up from them.
    ASSERT_TRUE(c.key().append(key, 8) && c.iv().append(iv, 8));
    ASSERT_TRUE(c.init(true));
    unsigned char block[8];
    std::memcpy(block, "Now is t", 8);
    // Input and output are the same buffer, so this also covers encryption in place. The IV is all
    // zeros, so chaining would leave the first block as it is and the single-block answer holds.
    ASSERT_TRUE(c.update(8, block, block));
    EXPECT_EQ(hex(std::string_view(reinterpret_cast<char*>(block), 8)), "3fa40e8a984d4815");

    struct Mac {
        std::string key;
        std::string data;
        const char* expected;
    };
    const Mac macs[] = {
        {std::string(20, '\x0b'), "Hi There", "24cb4bd67d20fc1a5d2ed7732dcc39377f0a5668"},
        {"Jefe", "what do ya want for nothing?", "dda6c0213a485a9e24f4742064a7f033b43c4069"}};
    for (const Mac& m : macs) {
        // The MAC covers the sequence number first: the data's first 4 bytes stand in for it.
        auto mac = KT_SshMac::create("hmac-ripemd160");
        ASSERT_NE(mac, nullptr);
        std::string key = m.key;
        key.resize(mac->key_len(), '\0');  // HMAC pads short keys with zeros
        ASSERT_TRUE(mac->key().append(key.data(), key.size()));
        const auto* d = reinterpret_cast<const unsigned char*>(m.data.data());
        // The sequence number is a big-endian u32 ahead of the data. For "Hi There" the first four
        // bytes give 0x48692054 and compute() gets the remaining "here", so the MAC covers the
        // original text again.
        const std::uint32_t seq =
            std::uint32_t{d[0]} << 24 | std::uint32_t{d[1]} << 16 | std::uint32_t{d[2]} << 8 | d[3];
        unsigned char out[64];
        ASSERT_TRUE(mac->compute(seq, d + 4, m.data.size() - 4, out));
        EXPECT_EQ(hex(std::string_view(reinterpret_cast<char*>(out), mac->mac_len())), m.expected);
        // The key is kept for the next packet.
        ASSERT_TRUE(mac->compute(seq, d + 4, m.data.size() - 4, out));
        EXPECT_EQ(hex(std::string_view(reinterpret_cast<char*>(out), mac->mac_len())), m.expected);
    }

    // The null cipher takes no key or IV, and 5 bytes pass through unchanged, so there is no block
    // size to respect.
    KT_SshCipherImpl none(*KT_SshCipherDef::find("none"));
    ASSERT_TRUE(none.init(true));
    unsigned char text[5] = {'a', 'b', 'c', 'd', 'e'};
    ASSERT_TRUE(none.update(5, text, text));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 5), "abcde");
}

// Two directions with the same algorithms and keys, as the two ends of a connection.
struct Link {
    KT_SshDirParams out;
    KT_SshDirParams in;

    // A null name leaves that part unset, which is how a clear link or one without a MAC is made.
    Link(const char* cipher, const char* mac) {
        for (KT_SshDirParams* d : {&out, &in}) {
            if (cipher) {
                // The result of find() is dereferenced at once, so the name must be one from the
                // cipher table.
                d->cipher = std::make_unique<KT_SshCipherImpl>(*KT_SshCipherDef::find(cipher));
                // Both directions get the same fill bytes at the lengths the cipher asks for, so
                // whatever out encrypts, in can decrypt.
                std::string key(d->cipher->def().key_len, 'k');
                std::string iv(d->cipher->def().iv_len, 'i');
                (void)d->cipher->key().append(key.data(), key.size());
                (void)d->cipher->iv().append(iv.data(), iv.size());
            }
            if (mac) {
                d->mac = KT_SshMac::create(mac);
                std::string key(d->mac->key_len(), 'm');
                (void)d->mac->key().append(key.data(), key.size());
            }
        }
        // This comes after the loop because init() needs the key and IV. true sets up encryption
        // and false decryption.
        if (cipher) {
            (void)out.cipher->init(true);
            (void)in.cipher->init(false);
        }
    }
};

TEST(SshPacketTest, PaddingAndLengths) {
    // No cipher: 1 + 5 = 6 rounds to 8, padding 2 is below 4, so 10; packet length 12.
    KT_SshDirParams clear;
    KT_Stream wire(64);
    KT_String err;
    const unsigned char one = 42;
    ASSERT_TRUE(KT_SshPacket::write(clear, &one, 1, wire, err));
    // 4 bytes of length field plus 12: one padding length byte, one payload byte and 10 bytes of
    // padding.
    EXPECT_EQ(wire.length(), 16u);
    EXPECT_EQ(hex(bytes(wire).substr(0, 5)), "0000000c0a");
    // aes128-cbc: 11 + 5 = 16, padding 0 is raised to 16; packet length 28.
    Link cbc("aes128-cbc", nullptr);
    KT_Stream enc(64);
    const unsigned char eleven[11] = {};
    ASSERT_TRUE(KT_SshPacket::write(cbc.out, eleven, 11, enc, err));
    // 4 + 28 = 32, two whole AES blocks: the length field is encrypted too, so it counts towards
    // the alignment.
    EXPECT_EQ(enc.length(), 32u);
    KT_SshPacket p;
    ASSERT_EQ(p.read(cbc.in, enc, err), KT_SshPacket::Result::kReady);
    EXPECT_EQ(p.payload_len(), 11u);
}

TEST(SshPacketTest, LengthLimits) {
    struct Case {
        std::uint32_t length;
        bool refused;
    };
    // The upper limit is 262144, which is 256 * 1024, and one more is refused. The two accepted
    // values show that a length within the limits just waits for its data.
    const Case cases[] = {
        {4, true}, {262145, true}, {0x7FFFFFFF, true}, {262144, false}, {12, false}};
    for (const Case& c : cases) {
        KT_SshDirParams clear;
        KT_Stream in(64);
        // The length in big-endian order, then a padding length of 4. No payload follows, so an
        // accepted length can give no more than kNeedMore.
        const unsigned char head[5] = {
            static_cast<unsigned char>(c.length >> 24), static_cast<unsigned char>(c.length >> 16),
            static_cast<unsigned char>(c.length >> 8), static_cast<unsigned char>(c.length), 4};
        ASSERT_TRUE(in.append(head, 5));
        KT_SshPacket p;
        KT_String err;
        const auto r = p.read(clear, in, err);
        if (c.refused) {
            EXPECT_EQ(r, KT_SshPacket::Result::kError);
            // The message must carry the length as it was read, printed unsigned.
            EXPECT_EQ(err, KT_String::format_impl(u"Invalid packet length (%u).", c.length));
        } else {
            EXPECT_EQ(r, KT_SshPacket::Result::kNeedMore) << "nothing is allocated for it";
        }
    }
}

// Calls `body` with a link of every cipher and MAC pair OpenSSL provides here (AEAD ciphers
// without a MAC), the pair named in the trace.
template <typename Body>
void each_pair(Body body) {
    for (const KT_SshCipherDef& cipher : KT_SshCipherDef::table()) {
        if (!cipher.available()) continue;
        for (const KT_SshMacDef& mac : KT_SshMacDef::table()) {
            // AEAD ciphers authenticate by themselves and are paired with the null MAC alone.
            // Other ciphers meet each available MAC, the null one included.
            if (!mac.available() || (cipher.aead() && !mac.null())) continue;
            SCOPED_TRACE(std::string(cipher.name) + " " + mac.name);
            // Each pair gets a new link, so cipher state does not carry over from the pair before.
            // Null table entries become null pointers, which leaves that part of the link unset.
            Link link(cipher.null() ? nullptr : cipher.name, mac.null() ? nullptr : mac.name);
            // An ASSERT inside the body returns from the body alone, so the remaining pairs still
            // run.
            body(link);
        }
    }
}

// Every cipher with every MAC: a stream of packets cut at every third byte reads back whole,
// and a changed byte of the MAC or tag is refused.
TEST(SshPacketTest, EveryAlgorithmRoundTrips) {
    each_pair([](Link& link) {
        KT_Stream wire(4096);
        KT_String err;
        std::string payloads[3] = {std::string(1, '\x5e'), std::string(100, 'x'),
                                   std::string(5000, 'y')};
        for (const std::string& pl : payloads) {
            ASSERT_TRUE(KT_SshPacket::write(
                link.out, reinterpret_cast<const unsigned char*>(pl.data()), pl.size(), wire, err));
        }
        KT_Stream in(4096);
        KT_SshPacket p;
        std::size_t got = 0;
        // Three bytes match no cipher's block, so cuts fall inside the length field, the payload
        // and the trailer. The reader is called many times on an unfinished packet and must not
        // decrypt the same bytes twice.
        for (std::size_t pos = 0; pos < wire.length(); pos += 3) {
            ASSERT_TRUE(
                in.append(wire.data() + pos, std::min<std::size_t>(3, wire.length() - pos)));
            // A piece can end one packet and begin the next, so reading goes on until more data is
            // needed.
            for (;;) {
                const auto r = p.read(link.in, in, err);
                ASSERT_NE(r, KT_SshPacket::Result::kError) << kt_low_bytes(err);
                if (r == KT_SshPacket::Result::kNeedMore) break;
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.payload()), p.payload_len()),
                          payloads[got]);
                ++got;
                // The payload is compared first and the packet consumed after, since consuming
                // takes it off the stream and lets the next one be read.
                ASSERT_TRUE(p.consume(in));
            }
        }
        EXPECT_EQ(got, 3u);
        // Without a MAC or tag there is nothing that could reveal a changed byte.
        if (link.out.trailer() == 0) return;
        KT_Stream bad(256);
        // Written and read on the same link after the three good packets, so both ends are in step
        // and the flipped bit is the one thing that can fail.
        ASSERT_TRUE(KT_SshPacket::write(link.out, reinterpret_cast<const unsigned char*>("z"), 1,
                                        bad, err));
        bad.data()[bad.length() - 1] ^= 1;
        EXPECT_EQ(p.read(link.in, bad, err), KT_SshPacket::Result::kError);
        EXPECT_EQ(err, KT_String(u"Invalid MAC received."));
    });
}

// A payload given as a message header and its data (how channel data go out: encrypted from
// where the data lie with GCM and CTR, copied first with the other forms) reads back whole for
// every cipher and MAC, at data lengths around the cipher's blocks and OpenSSL's bulk sizes,
// and the padding's random bytes keep coming over many packets.
TEST(SshPacketTest, HeaderAndDataInTwoPartsRoundTrip) {
    // The lengths sit on and next to multiples of 16: 96 is 6 blocks and 288 is 18. With the
    // 9-byte header, 6 and 7 bytes of data give payloads of 15 and 16.
    const std::size_t lengths[] = {1, 6, 7, 15, 16, 17, 95, 96, 287, 288, 289, 5000, 32768};
    each_pair([&](Link& link) {
        KT_Stream wire(4096);
        KT_String err;
        std::vector<std::string> sent;
        // Laid out like channel data: message 94, channel 7, data length 1. That length stays 1
        // whatever n is, because the packet layer carries the payload without interpreting it.
        const unsigned char head[9] = {94, 0, 0, 0, 7, 0, 0, 0, 1};
        // 30 rounds of 13 lengths put 390 packets on the wire before the first is read.
        for (int round = 0; round < 30; ++round) {
            for (const std::size_t n : lengths) {
                std::string data(n, '\0');
                // Each byte depends on its position, the length and the round, so a shifted, stale
                // or swapped piece shows. For n = 6 in round 0 the data begin 6, 37, 68.
                for (std::size_t i = 0; i < n; ++i)
                    data[i] =
                        static_cast<char>((i * 31 + n + static_cast<std::size_t>(round)) & 0xFF);
                ASSERT_TRUE(KT_SshPacket::write(link.out, head, sizeof head,
                                                reinterpret_cast<const unsigned char*>(data.data()),
                                                n, wire, err));
                sent.push_back(std::string(reinterpret_cast<const char*>(head), sizeof head) +
                               data);
            }
        }
        KT_SshPacket p;
        std::size_t got = 0;
        for (;;) {
            const auto r = p.read(link.in, wire, err);
            ASSERT_NE(r, KT_SshPacket::Result::kError) << kt_low_bytes(err);
            if (r == KT_SshPacket::Result::kNeedMore) break;
            // Checked before the index below, so a surplus packet fails the test and does not read
            // past the vector.
            ASSERT_LT(got, sent.size());
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(p.payload()), p.payload_len()),
                      sent[got]);
            ++got;
            ASSERT_TRUE(p.consume(wire));
        }
        EXPECT_EQ(got, sent.size());
        // Nothing may be left behind: each consume() has to take the padding and trailer along
        // with the payload.
        EXPECT_TRUE(wire.empty());
    });
}

TEST(SshPacketTest, ZlibKeepsOneStreamPerDirection) {
    KT_SshDirParams out;
    KT_SshDirParams in;
    out.comp = KT_SshComp::create("zlib");
    in.comp = KT_SshComp::create("zlib");
    // true makes the compressing end and false the expanding one. Both must be set up before the
    // first packet.
    ASSERT_TRUE(out.comp->init(true) && in.comp->init(false));
    KT_Stream wire(4096);
    KT_String err;
    const std::string text(20000, 'q');
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(KT_SshPacket::write(out, reinterpret_cast<const unsigned char*>(text.data()),
                                        text.size(), wire, err));
    }
    // Three times 20000 equal bytes is 60000 before compression.
    EXPECT_LT(wire.length(), 1000u);
    KT_SshPacket p;
    // The packets are read in the order written: a later one may refer back to data that an
    // earlier one put into the shared stream.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(p.read(in, wire, err), KT_SshPacket::Result::kReady);
        EXPECT_EQ(p.payload_len(), text.size());
        ASSERT_TRUE(p.consume(wire));
    }
}

TEST(SshMsgTest, OfferRoundTripsAndShortOnesFail) {
    KT_SshKeyEx a;
    KT_SshKeyEx b;
    // A new record already has its cookie, and two of them differ, so it is filled on construction
    // with a fresh value each time.
    EXPECT_NE(a.cookie, b.cookie);
    a.lists[KT_SshKeyEx::kKex] = "curve25519-sha256";
    a.lists[KT_SshKeyEx::kCompCtoS] = "none";
    a.first_kex_follows = true;
    KT_Stream out(256);
    ASSERT_TRUE(a.write(out));
    EXPECT_EQ(out.data()[0], KT_SSH_MSG_KEXINIT);
    // write() puts the message number first while read() expects the body after it, so the first
    // byte is dropped.
    const std::string body = bytes(out).substr(1);
    KT_SshKeyEx back;
    ASSERT_TRUE(back.read(body));
    EXPECT_EQ(back.cookie, a.cookie);
    EXPECT_EQ(back.lists[KT_SshKeyEx::kKex], "curve25519-sha256");
    EXPECT_TRUE(back.first_kex_follows);
    // The reserved field comes last, so losing one byte must fail the whole read even though the
    // lists before it are complete.
    EXPECT_FALSE(back.read(body.substr(0, body.size() - 1))) << "the reserved u32 cut short";
}

TEST(SshKexTest, DerivationLengthsAndGroupOneExponent) {
    const KT_SshKexDef* def = KT_SshKexDef::find("diffie-hellman-group1-sha1");
    ASSERT_NE(def, nullptr);
    KT_SshKex kex(*def);
    ASSERT_TRUE(kex.start(64)) << "the exponent is capped below the 1024-bit prime";
    // A server value of 2 is inside the group.
    KT_Stream f(16);
    // The server's value travels as an mpint, here 00000001 02, and finish() takes it in that
    // encoded form.
    KT_SshWriter(f).mpint_bytes(reinterpret_cast<const unsigned char*>("\x02"), 1);
    ASSERT_TRUE(kex.finish(bytes(f)));
    KT_Stream key(64);
    ASSERT_TRUE(kex.derive('A', std::string(20, 'h'), std::string(20, 's'), 32, key));
    // One SHA-1 digest has 20 bytes, too few for 32, so a second is added and the surplus stays.
    // Callers must take the length they need and not the stream's length as the key size.
    EXPECT_EQ(key.length(), 40u) << "SHA-1 blocks: 32 bytes asked, 40 made";
    // 1 and p - 1 are refused.
    KT_SshKex bad(*def);
    ASSERT_TRUE(bad.start(16));
    KT_Stream one(16);
    KT_SshWriter(one).mpint_bytes(reinterpret_cast<const unsigned char*>("\x01"), 1);
    // With a server value of 1 the shared secret would be 1 whatever the client's exponent is.
    EXPECT_FALSE(bad.finish(bytes(one)));
    EXPECT_EQ(KT_SshKexDef::offer().rfind("curve25519-sha256,", 0), 0u);
    // This is no exchange method but the marker with which a client says it accepts extension info
    // messages; it travels in the same name-list.
    EXPECT_NE(KT_SshKexDef::offer().find("ext-info-c"), std::string::npos);
}

// The legacy ciphers come from a library context of their own; the default context (TLS's)
// is left as it was.
TEST(SshCryptoTest, LegacyProviderInItsOwnContext) {
    ASSERT_NE(kt_ssl_legacy_ctx(), nullptr);
    EVP_CIPHER* bf = EVP_CIPHER_fetch(kt_ssl_legacy_ctx(), "BF-CBC", nullptr);
    EXPECT_NE(bf, nullptr) << "python3-asyncssh and old servers need it";
    EVP_CIPHER_free(bf);
    // AES comes from OpenSSL's default provider, not the legacy one, so this shows that both are
    // loaded in the separate context.
    EVP_CIPHER* aes = EVP_CIPHER_fetch(kt_ssl_legacy_ctx(), "AES-128-CTR", nullptr);
    EXPECT_NE(aes, nullptr);
    EVP_CIPHER_free(aes);
    // A null context means the default one. Finding Blowfish here would mean the legacy provider
    // had been loaded for the whole process.
    EVP_CIPHER* none = EVP_CIPHER_fetch(nullptr, "BF-CBC", nullptr);
    EXPECT_EQ(none, nullptr) << "the default context has no legacy provider";
    EVP_CIPHER_free(none);
    // The failed fetch leaves an entry in OpenSSL's error queue, which later code on this thread
    // could take for its own error.
    ERR_clear_error();
}

}  // namespace ssh_transport_test
