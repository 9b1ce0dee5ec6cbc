/*
 * Checks the Blowfish functions, the string encryption built on them and the Base64 conversion, by
 * known answers and by round trips. Vectors are kept as hexadecimal text; from_hex turns them into
 * bytes for a call, and to_hex turns the result back so that a failure prints readable text. The
 * raw cipher works in place, so a buffer just encrypted is also the input of the decryption that
 * follows. The KT_String tests then take the raw cipher as their reference for the enciphered
 * values.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/kt_blowfish.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "log_capture.h"

namespace crypto_test {

// Two digits make one byte, so "4E" gives 78. The bound i + 1 < size leaves out a single trailing
// digit, and an empty string gives an empty vector. std::stoi throws on a pair that doesn't start
// with a hexadecimal digit.
std::vector<unsigned char> from_hex(const std::string& hex) {
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The high four bits come first, and letters are upper case to match the vector tables. Code that
// compares with encrypt_bf has to lower them first.
std::string to_hex(const unsigned char* b, std::size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

// Eric Young's published Blowfish ECB test vectors (key, plaintext, ciphertext).
struct Vector {
    // Sixteen digits each, which is 8 bytes: an 8-byte key and exactly one Blowfish block.
    const char* key;
    const char* plain;
    const char* cipher;
};
const Vector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

TEST(Blowfish, PublishedEcbVectors) {
    for (const auto& v : kEcbVectors) {
        SCOPED_TRACE(v.key);
        const auto key = from_hex(v.key);
        auto block = from_hex(v.plain);
        kt_bf_ecb_encrypt(block.data(), block.size(), key.data(), key.size());
        EXPECT_EQ(to_hex(block.data(), block.size()), v.cipher);
        // Decrypts what the call above produced, not the table's ciphertext, so the plaintext
        // comes back only if both directions agree.
        kt_bf_ecb_decrypt(block.data(), block.size(), key.data(), key.size());
        EXPECT_EQ(to_hex(block.data(), block.size()), v.plain);
    }
}

// Published variable-key-length vectors: prefixes of one key, plaintext FEDCBA9876543210.
TEST(Blowfish, VariableKeyLength) {
    const auto key = from_hex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    const char* expected[] = {"F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3",
                              "BE1E639408640F05", "B39E44481BDB1E6E", "9457AA83B1928C0D",
                              "8BB77032F960629D", "E87A244E2CC85E82"};
    // The key buffer stays the same and only the length passed changes: length 1 uses F0, length 2
    // uses F0E1. Lengths start at 1, hence the index len - 1.
    for (std::size_t len = 1; len <= std::size(expected); ++len) {
        auto block = from_hex("FEDCBA9876543210");
        kt_bf_ecb_encrypt(block.data(), block.size(), key.data(), len);
        EXPECT_EQ(to_hex(block.data(), 8), expected[len - 1]) << "key length " << len;
    }
    auto block = from_hex("FEDCBA9876543210");
    // The full key is 48 digits, so 24 bytes, longer than the eight prefixes tried above.
    kt_bf_ecb_encrypt(block.data(), block.size(), key.data(), key.size());
    EXPECT_EQ(to_hex(block.data(), 8), "05044B62FA52D080");
}

// Published CBC and CFB64 vectors: key 0123456789ABCDEFF0E1D2C3B4A59687, IV FEDCBA9876543210,
// plaintext "7654321 Now is the time for " and its terminating NUL (29 bytes, zero-padded to 32
// for CBC).
TEST(Blowfish, CbcAndCfbVectors) {
    const auto key = from_hex("0123456789ABCDEFF0E1D2C3B4A59687");
    const auto iv = from_hex("FEDCBA9876543210");
    const std::string text = "7654321 Now is the time for ";
    std::vector<unsigned char> data(32, 0);
    std::copy(text.begin(), text.end(), data.begin());
    KT_BfKey schedule;
    // One schedule serves all four calls below without being set again. The CFB result matches its
    // vector only if the CBC calls leave the initial vector in the schedule unchanged.
    kt_bf_set_key(schedule, iv.data(), key.data(), key.size());
    auto cbc = data;
    kt_bf_encrypt(KT_BF_CBC, cbc.size(), cbc.data(), schedule);
    EXPECT_EQ(to_hex(cbc.data(), 32),
              "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC");
    // The size comes before the mode here, while kt_bf_encrypt takes the mode first.
    kt_bf_decrypt(cbc.size(), KT_BF_CBC, cbc.data(), schedule);
    EXPECT_EQ(cbc, data);
    auto cfb = data;
    kt_bf_encrypt(KT_BF_CFB, cfb.size(), cfb.data(), schedule);
    // In CFB a byte of output doesn't depend on later input, so the first 29 bytes match the
    // vector although the buffer is padded to 32.
    EXPECT_EQ(to_hex(cfb.data(), 29), "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3");
    kt_bf_decrypt(cfb.size(), KT_BF_CFB, cfb.data(), schedule);
    EXPECT_EQ(cfb, data);
}

TEST(Blowfish, ArgumentErrors) {
    KT_BfKey schedule;
    const unsigned char iv[8] = {};
    const unsigned char key[1] = {1};
    // A try block instead of EXPECT_THROW, because the message text is checked as well as the
    // type.
    try {
        kt_bf_set_key(schedule, iv, key, 0);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Incorrect key length");
    }
    // One byte is the shortest key accepted. The schedule has to be valid from here on, so that
    // the errors below come from the buffer length: 12 is no multiple of 8.
    kt_bf_set_key(schedule, iv, key, 1);
    unsigned char buf[12] = {};
    try {
        kt_bf_encrypt(KT_BF_ECB, 12, buf, schedule);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Incorrect buffer length");
    }
    // A length of 0 is an error too, not a call that does nothing.
    EXPECT_THROW(kt_bf_decrypt(0, KT_BF_ECB, buf, schedule), std::invalid_argument);
}

TEST(Blowfish, KeysAreCutTo56Bytes) {
    std::vector<unsigned char> key(60);
    // The step of 13 makes the 60 bytes differ from one another. Byte 56 is 729 mod 256 = 217, so
    // the part to be ignored isn't just zeros.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i * 13 + 1);
    unsigned char a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    kt_bf_ecb_encrypt(a, 8, key.data(), 60);
    kt_bf_ecb_encrypt(b, 8, key.data(), 56);
    EXPECT_EQ(to_hex(a, 8), to_hex(b, 8));
}

TEST(ValueEncryption, RoundTripsAndSizes) {
    struct Row {
        const char16_t* text;
        std::uint32_t hex_digits;
    };
    // A character takes 2 bytes and a block gives 16 digits. "abc" is 6 bytes and fits one block;
    // "abcd" fills 8 bytes exactly and still takes a second block, hence 32.
    const Row rows[] = {
        {u"abc", 16}, {u"abcd", 32}, {u"a", 16}, {u"abcdefg", 32}, {u"\u00e9\u20ac\u4e2d", 16}};
    for (const auto& r : rows) {
        const KT_String plain(r.text);
        const KT_String enc = plain.encrypt_bf(u"library key");
        SCOPED_TRACE(u8(plain) + " -> " + u8(enc));
        EXPECT_EQ(enc.length(), r.hex_digits);
        EXPECT_EQ(enc, enc.lower());
        for (char16_t c : enc.view())
            EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
        EXPECT_EQ(enc.decrypt_bf(u"library key"), plain);
        // With another key the result must be a different text; no error is expected.
        EXPECT_NE(enc.decrypt_bf(u"other key"), plain);
    }
    EXPECT_TRUE(KT_String().encrypt_bf(u"k").empty());
    EXPECT_TRUE(KT_String().decrypt_bf(u"k").empty());
}

// The hexadecimal form of a value is the ECB encryption of its UTF-16LE units, zero-padded.
TEST(ValueEncryption, MatchesTheCipher) {
    const KT_String enc = KT_String(u"abc").encrypt_bf(u"k");
    // Each letter is followed by its zero high byte, and the last two bytes are the padding. The
    // key u"k" enters the cipher as the single byte 'k', not as a UTF-16 unit.
    unsigned char block[8] = {'a', 0, 'b', 0, 'c', 0, 0, 0};
    const unsigned char key[] = {'k'};
    kt_bf_ecb_encrypt(block, 8, key, 1);
    std::string hex = to_hex(block, 8);
    for (char& c : hex) c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(u8(enc), hex);
}

TEST(ValueEncryption, DamagedHexDoesNotCrash) {
    const KT_String enc = KT_String(u"password").encrypt_bf(u"k");
    // Covers characters that aren't hexadecimal, odd lengths (1 and 17 digits) and characters
    // outside ASCII. The results are dropped because returning at all is what counts here.
    for (const char16_t* bad : {u"zz", u"1", u"xyz123", u"0123456789abcdef0", u"\u4e2d\u4e2d"}) {
        (void)KT_String(bad).decrypt_bf(u"k");
    }
    EXPECT_EQ(enc.part(0, enc.length()).decrypt_bf(u"k"), u"password");
    LogCapture log;
    // An empty key gives an empty result in both directions, even though the input isn't empty.
    EXPECT_TRUE(KT_String(u"abc").encrypt_bf(KT_String()).empty());
    EXPECT_TRUE(enc.decrypt_bf(KT_String()).empty());
}

TEST(Base64, Rfc4648Vectors) {
    struct Row {
        std::string plain;
        const char16_t* encoded;
    };
    // The last row has an explicit length so that its zero byte counts: FF FE 00 splits into the
    // 6-bit groups 63, 63, 56, 0, which are "//4A".
    const Row rows[] = {{"", u""},
                        {"f", u"Zg=="},
                        {"fo", u"Zm8="},
                        {"foo", u"Zm9v"},
                        {"foob", u"Zm9vYg=="},
                        {"fooba", u"Zm9vYmE="},
                        {"foobar", u"Zm9vYmFy"},
                        {"Man", u"TWFu"},
                        {"Ma", u"TWE="},
                        {"M", u"TQ=="},
                        {std::string("\xFF\xFE\x00", 3), u"//4A"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.plain);
        KT_Stream s;
        if (!r.plain.empty()) {
            ASSERT_TRUE(s.append(r.plain.data(), r.plain.size()));
        }
        // Starts with old text to show that encoding replaces the target; the empty row would
        // otherwise leave "stale" behind.
        KT_String text(u"stale");
        ASSERT_TRUE(text.encode_base64(s));
        EXPECT_EQ(text, r.encoded);
        KT_String carried;
        ASSERT_TRUE(
            carried.append(r.plain.data(), static_cast<std::uint32_t>(r.plain.size()), false));
        EXPECT_EQ(carried.encode_base64(), r.encoded);
        KT_Stream back;
        ASSERT_TRUE(KT_String(r.encoded).decode_base64(back));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.data()), back.length()), r.plain);
    }
}

TEST(Base64, DecodingEdges) {
    KT_Stream out;
    ASSERT_TRUE(out.append("x", 1));
    // "TWE=" decodes to "Ma" and the "TWFu" after it is ignored. The "x" already in the stream
    // stays in front.
    ASSERT_TRUE(KT_String(u"TWE=TWFu").decode_base64(out));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), out.length()), "xMa")
        << "appends, stops at =";
    KT_Stream odd;
    // 'T' is 19 and '!' counts as 0. Two characters without padding carry one whole byte: 19 << 2
    // = 76.
    ASSERT_TRUE(KT_String(u"T!").decode_base64(odd));
    EXPECT_EQ(odd.length(), 1u);
    EXPECT_EQ(odd.at(0), 19 << 2) << "an unknown character counts as 0";
}

}  // namespace crypto_test
