/*
 * Checks the byte containers and the conversions built on them: KT_Stream as buffer and queue,
 * number and string formats, the hex dump, Blowfish encryption, and text transfer through
 * KT_AConv. Reading from a stream removes the bytes read, so many tests write, read back and then
 * look at what is left. ChunkedSource gives short reads, which shows whether a reader keeps asking
 * until it gets 0. ClosedStorage stands for a target that is not open. The exact capacities are
 * part of what is checked, so a change to the growth rules shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/kt_aconv.h"
#include "core/kt_storage.h"
#include "core/kt_string_std.h"
#include "log_capture.h"
#include "test_text.h"

namespace storage_test {

// step is the growth step of the buffer. EXPECT is used because the ASSERT macros return without a
// value and do not compile in a function that returns one.
KT_Stream stream_of(const std::string& bytes, unsigned step = 1) {
    KT_Stream s(step);
    EXPECT_TRUE(s.append(bytes.data(), bytes.size()));
    return s;
}

// A storage that hands out its bytes in reads of at most `chunk` bytes, like a file or socket.
class ChunkedSource : public KT_Storage {
public:
    ChunkedSource(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
    std::size_t read(void* buffer, std::size_t size, KT_TRANS_MODE mode) override {
        // Text mode goes to the base class's read_text, so the tests run the library's own
        // handling of line ends.
        if (mode == KT_TRANS_ASCII) return read_text(buffer, size);
        // The smallest of the three limits applies, so pos_ cannot pass the end and a finished
        // source returns 0.
        const std::size_t n = std::min({size, chunk_, bytes_.size() - pos_});
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    std::size_t write(const void*, std::size_t) override { return 0; }

private:
    std::string bytes_;
    std::size_t chunk_;
    std::size_t pos_ = 0;
};

// Keeps all the behaviour of a stream but says it is not open, so that refusals can be tested
// without a real file.
class ClosedStorage : public KT_Stream {
public:
    bool opened() const override { return false; }
};

TEST(KtStream, GrowthAndRemoval) {
    // The first append takes a whole step, 512 for 3 bytes. A first append larger than the step
    // gets exactly its size, 600 below.
    KT_Stream s(512);
    ASSERT_TRUE(s.append("abc", 3));
    EXPECT_EQ(s.capacity(), 512u);
    KT_Stream big(512);
    const std::string six_hundred(600, 'x');
    ASSERT_TRUE(big.append(six_hundred.data(), 600));
    EXPECT_EQ(big.capacity(), 600u);
    ASSERT_TRUE(big.append("y", 1));
    // The 601st byte makes the buffer grow to the larger of 600 + 512 and 2 * 600.
    EXPECT_EQ(big.capacity(), 1200u) << "at least doubles";

    LogCapture log;
    // Asking to remove more than is held is refused as a whole and logged; the stream does not
    // simply become empty.
    EXPECT_FALSE(s.remove(4));
    EXPECT_EQ(bytes_of(s), "abc");
    EXPECT_EQ(log.lines().size(), 1u);
    ASSERT_TRUE(s.remove(1));
    EXPECT_EQ(bytes_of(s), "bc");
    EXPECT_EQ(s.capacity(), 512u) << "a buffer of one step is kept";
    // Taking out the last bytes frees the buffer, so data() is null for a stream that has been
    // emptied.
    ASSERT_TRUE(s.remove(2));
    EXPECT_EQ(s.data(), nullptr);
    EXPECT_EQ(s.capacity(), 0u);

    KT_Stream small(1);
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    ASSERT_TRUE(small.append(letters.data(), letters.size()));
    // 36 - 20 leaves 16 bytes, above a quarter of 36, and the buffer stays. Removing 7 more leaves
    // 9, exactly a quarter, and it shrinks to 9.
    ASSERT_TRUE(small.remove(20));
    EXPECT_EQ(small.capacity(), 36u) << "more than a quarter is in use";
    ASSERT_TRUE(small.remove(7));
    EXPECT_EQ(small.capacity(), 9u) << "shrinks to the bytes held once a quarter or less is used";
    EXPECT_EQ(bytes_of(small), "123456789");
    EXPECT_FALSE(small.append(nullptr, 1));
}

// A stream that will only hold a known small amount takes just that; a stream with a buffer keeps
// it, and growth past the reserved bytes follows the steps again.
TEST(KtStream, ReserveSizesOnlyAnEmptyStream) {
    KT_Stream s(256 * 1024);
    ASSERT_TRUE(s.reserve(1000));
    EXPECT_EQ(s.capacity(), 1000u);
    // extend counts the 1000 bytes as held at once and returns where they start, so the caller has
    // to fill them.
    unsigned char* at = s.extend(1000);
    ASSERT_NE(at, nullptr);
    std::memset(at, 'a', 1000);
    EXPECT_EQ(s.capacity(), 1000u) << "the reserved bytes are filled without a new buffer";
    ASSERT_TRUE(s.reserve(5));
    EXPECT_EQ(s.capacity(), 1000u) << "a stream with a buffer is unchanged";
    ASSERT_TRUE(s.append("b", 1));
    // Here the step decides the growth: 1000 + 262144 is more than twice 1000.
    EXPECT_EQ(s.capacity(), 1000u + 256 * 1024) << "then the usual step";
    EXPECT_EQ(bytes_of(s), std::string(1000, 'a') + "b");
    KT_Stream none(16);
    ASSERT_TRUE(none.reserve(0));
    EXPECT_EQ(none.capacity(), 0u);
}

// Used as a queue (append at the back, read from the front) the stream keeps its bytes in order
// and its buffer bounded by the bytes in flight, whatever the step.
TEST(KtStream, QueueKeepsOrderAndBoundedBuffer) {
    KT_Stream q;
    std::string expected;
    std::size_t next = 0;
    std::size_t largest = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string piece;
        for (int k = 0; k < 37; ++k) piece.push_back(static_cast<char>('a' + (next++ % 26)));
        ASSERT_TRUE(q.append(piece.data(), piece.size()));
        expected += piece;
        char out[29];
        // Each round adds 37 bytes and takes 29, so the queue grows by 8 and ends with 16000
        // bytes.
        const std::size_t got = q.read(out, sizeof out, KT_TRANS_BINARY);
        ASSERT_EQ(std::string(out, got), expected.substr(0, got));
        expected.erase(0, got);
        largest = std::max(largest, q.capacity());
    }
    EXPECT_EQ(bytes_of(q), expected);
    // The limit is 4 * 16000 + 64 = 64064 bytes. 74000 bytes pass through in all, so a buffer that
    // did not reuse the room freed at the front would go over it.
    EXPECT_LE(largest, 4 * expected.size() + 64);
}

TEST(KtStream, GetFindAndCompare) {
    LogCapture log;
    KT_Stream s = stream_of("Hello World");
    EXPECT_EQ(s.at(4), 'o');
    // A position past the end gives 0 and logs nothing, as the count of one log line further down
    // shows.
    EXPECT_EQ(s.at(40), 0);
    std::size_t pos = 0;
    EXPECT_TRUE(s.find('W', pos));
    EXPECT_EQ(pos, 6u);
    EXPECT_TRUE(s.find("world", pos, false));
    EXPECT_EQ(pos, 6u);
    EXPECT_FALSE(s.find("world", pos, true));
    // An empty search text counts as found and leaves pos alone; 77 is a value that no match in
    // this stream could give.
    pos = 77;
    EXPECT_TRUE(s.find("", pos, true));
    EXPECT_EQ(pos, 77u);
    EXPECT_EQ(s.get(), 'H');
    EXPECT_EQ(bytes_of(s), "ello World");
    KT_Stream e;
    // get on an empty stream returns 0, the same as for a zero byte, but it also logs a line.
    EXPECT_EQ(e.get(), 0);
    EXPECT_EQ(log.lines().size(), 1u);
    KT_Stream copy(s);
    EXPECT_TRUE(copy == s);
    ASSERT_TRUE(copy.append("!", 1));
    EXPECT_FALSE(copy == s);
    ASSERT_TRUE(copy.assign(s));
    EXPECT_TRUE(copy == s);
    // The source is the very buffer that may be replaced while growing, so append must still copy
    // the old bytes correctly.
    ASSERT_TRUE(copy.append(copy));
    EXPECT_EQ(bytes_of(copy), "ello Worldello World");
}

TEST(KtStream, ReadBinaryAndReadBin) {
    KT_Stream s = stream_of("0123456789");
    char buf[4];
    EXPECT_EQ(s.read(buf, 4, KT_TRANS_BINARY), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(bytes_of(s), "456789");

    std::string data(10000, '\0');
    // Multiplying by 7 runs through all 256 byte values, zero included, before the pattern
    // repeats.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    // The 10000 bytes arrive 1000 at a time, so read_bin must not take a short read for the end.
    ChunkedSource src(data, 1000);
    KT_Stream all;
    ASSERT_TRUE(all.read_bin(src));
    EXPECT_EQ(bytes_of(all), data);
    KT_Stream out;
    ASSERT_TRUE(all.write_bin(out));
    EXPECT_TRUE(out == all);
}

TEST(KtStorage, NetworkOrder) {
    // The length is given because the text starts with zero bytes, which would otherwise end it.
    // Highest byte first, 01 02 is 1 * 256 + 2 = 258.
    KT_Stream s = stream_of(std::string("\x00\x00\x01\x02", 4));
    std::uint32_t v = 0;
    ASSERT_TRUE(s.read_nbo(&v, 4));
    EXPECT_EQ(v, 258u);
    KT_Stream out;
    ASSERT_TRUE(out.write_nbo(&v, 4));
    EXPECT_EQ(bytes_of(out), std::string("\x00\x00\x01\x02", 4));
    LogCapture log;
    KT_Stream short_input = stream_of("\x01");
    EXPECT_FALSE(short_input.read_nbo(&v, 4));
}

TEST(KtStorage, LittleEndianValues) {
    KT_Stream s;
    ASSERT_TRUE(s.write_le<std::uint16_t>(0x0102));
    ASSERT_TRUE(s.write_le<std::int32_t>(-2));
    ASSERT_TRUE(s.write_le(true));
    ASSERT_TRUE(s.write_le<std::uint64_t>(0x0102030405060708ULL));
    // 2 + 4 + 1 + 8 = 15 bytes, lowest byte first and without padding: -2 is FE FF FF FF and the
    // bool takes one byte.
    EXPECT_EQ(bytes_of(s),
              std::string("\x02\x01\xFE\xFF\xFF\xFF\x01\x08\x07\x06\x05\x04\x03\x02\x01", 15));
    std::uint16_t a = 0;
    std::int32_t b = 0;
    bool c = false;
    std::uint64_t d = 0;
    ASSERT_TRUE(s.read_le(a) && s.read_le(b) && s.read_le(c) && s.read_le(d));
    EXPECT_EQ(a, 0x0102);
    EXPECT_EQ(b, -2);
    EXPECT_TRUE(c);
    EXPECT_EQ(d, 0x0102030405060708ULL);
    // The four reads used up the stream, so a further value has to be refused.
    EXPECT_FALSE(s.read_le(a));
}

TEST(KtStringBinary, Encoding) {
    KT_Stream s;
    ASSERT_TRUE(KT_String(u"abc").write_bin(s));
    // Four bytes count the 16-bit units, then each unit follows with its low byte first: 4 + 3 * 2
    // = 10 bytes, with no zero at the end.
    EXPECT_EQ(bytes_of(s), std::string("\x03\0\0\0a\0b\0c\0", 10));
    KT_Stream e;
    ASSERT_TRUE(KT_String().write_bin(e));
    EXPECT_EQ(bytes_of(e), std::string(4, '\0'));
    // The old text shows that reading replaces the string, also when the stored one is empty.
    KT_String back(u"stale");
    ASSERT_TRUE(back.read_bin(s));
    EXPECT_EQ(back, u"abc");
    ASSERT_TRUE(back.read_bin(e));
    EXPECT_TRUE(back.empty());
}

TEST(KtStringBinary, RefusedInputs) {
    LogCapture log;
    struct Row {
        const char* name;
        std::string bytes;
    };
    // 00 00 10 00 is 1 << 20, the first count refused. A count of FF FF FF FF must be turned down
    // by its value, not by trying to get that much memory. The other rows end inside the count or
    // inside the units they promise.
    const Row rows[] = {
        {"count at the cap", std::string("\x00\x00\x10\x00", 4)},
        {"huge count", std::string("\xFF\xFF\xFF\xFF", 4) + "ab"},
        {"short count", std::string("\x01\x00", 2)},
        {"short units", std::string("\x03\0\0\0a\0b", 7)},
        {"odd trailing byte", std::string("\x01\0\0\0a", 5)},
    };
    for (const auto& r : rows) {
        KT_Stream s = stream_of(r.bytes);
        KT_String out(u"stale");
        EXPECT_FALSE(out.read_bin(s)) << r.name;
        // A failed read leaves an empty string, neither the old text nor the part that could be
        // read.
        EXPECT_TRUE(out.empty()) << r.name;
    }
    ClosedStorage closed;
    KT_String out;
    EXPECT_FALSE(out.read_bin(closed));
    EXPECT_FALSE(KT_String(u"x").write_bin(closed));
}

TEST(KtStringBinary, LargestAcceptedCount) {
    // One below the first refused count, so this test and the row "count at the cap" fix the limit
    // from both sides.
    const std::uint32_t count = (1u << 20) - 1;
    std::string bytes(4 + std::size_t{count} * 2, 'z');
    // Writes the count over the first four filler bytes, lowest byte first.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(count >> (8 * i));
    // 3001 is odd, so some reads end in the middle of a 16-bit unit.
    ChunkedSource src(bytes, 3001);
    KT_String out;
    ASSERT_TRUE(out.read_bin(src));
    EXPECT_EQ(out.length(), count);
    // Both bytes of the unit are 'z', which makes it 0x7A7A.
    EXPECT_EQ(out.data(0), u'z' | (u'z' << 8));
}

TEST(KtStream, HexDump) {
    KT_Stream s = stream_of("ABCDEFGHIJKLMNOPQ");
    const std::string dump = u8(s.hex_dump());
    const std::string line1 = "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 ABCDEFGHIJKLMNOP";
    // The hexadecimal column is 16 * 3 = 48 characters wide. A short line is filled up to it, here
    // with 2 + 46, so the text column stays aligned.
    const std::string line2 = "51" + std::string(46, ' ') + "Q";
    EXPECT_EQ(dump, line1 + "\n" + line2);
    // A byte that cannot be printed appears as a dot in the text column.
    EXPECT_EQ(u8(stream_of(std::string("\x01\x41", 2)).hex_dump()),
              "01 41" + std::string(43, ' ') + ".A");
    // The argument limits the dump to that many bytes from the start.
    EXPECT_EQ(u8(s.hex_dump(2)), "41 42" + std::string(43, ' ') + "AB");
}

TEST(KtStream, BlowfishEnvelope) {
    struct Row {
        std::string plain;
        std::size_t encrypted_size;
    };
    // The size is the plain length plus 4, padded to the next multiple of 8, and a full block is
    // added when it is already on one: 3 + 4 = 7 gives 8, while 4 + 4 = 8 gives 16.
    const Row rows[] = {{"abcd", 16}, {"abc", 8}, {std::string(12, 'q'), 24}, {"x", 8}};
    for (const auto& r : rows) {
        KT_Stream s = stream_of(r.plain);
        ASSERT_TRUE(s.encrypt_bf(u"secret key"));
        EXPECT_EQ(s.length(), r.encrypted_size) << r.plain;
        EXPECT_NE(bytes_of(s).substr(0, 4), r.plain.substr(0, 4));
        ASSERT_TRUE(s.decrypt_bf(u"secret key"));
        EXPECT_EQ(bytes_of(s), r.plain);
    }
    LogCapture log;
    int refused = 0;
    for (int k = 0; k < 20; ++k) {
        KT_Stream s = stream_of("some private bytes");
        ASSERT_TRUE(s.encrypt_bf(u"right"));
        const std::u16string wrong = u"wrong" + std::u16string(1, static_cast<char16_t>(u'a' + k));
        if (!s.decrypt_bf(KT_String(std::u16string_view(wrong)))) {
            ++refused;
            // A refused decryption leaves the stream empty, so neither the encrypted bytes nor
            // half-decoded ones can be taken for the result.
            EXPECT_TRUE(s.empty());
        }
    }
    // The test asks for 18 refusals in 20, not for all of them, so success from decrypt_bf does
    // not prove that the key was the right one.
    EXPECT_GE(refused, 18);
    KT_Stream empty;
    // An empty stream is encrypted to an empty stream, without the extra block that other lengths
    // get.
    EXPECT_TRUE(empty.encrypt_bf(u"k"));
    EXPECT_TRUE(empty.empty());
    KT_Stream no_key = stream_of("abc");
    // An empty key is refused before the bytes are touched.
    EXPECT_FALSE(no_key.encrypt_bf(KT_String()));
    EXPECT_EQ(bytes_of(no_key), "abc");
}

TEST(KtStorage, TextModeNeverSplitsCrLf) {
    // Holds ordinary line ends, an empty line, a CR inside a line and a CR as the very last byte.
    const std::string text = "line one\r\nline two\r\n\r\nx\ry\r\n\r";
    for (std::size_t block : {1u, 2u, 3u, 4u, 7u, 9u, 10u, 64u}) {
        for (std::size_t chunk : {1u, 3u, 100u}) {
            SCOPED_TRACE("block " + std::to_string(block) + " chunk " + std::to_string(chunk));
            ChunkedSource src(text, chunk);
            KT_AConv conv(true);
            std::string joined;
            std::string converted;
            std::vector<char> buf(block);
            for (;;) {
                const std::size_t n = src.read(buf.data(), block, KT_TRANS_ASCII);
                // 0 means the end, so a read that holds back a CR to wait for its LF must not
                // return 0 while bytes remain.
                if (n == 0) break;
                joined.append(buf.data(), n);
                std::size_t out_n = 0;
                const unsigned char* out = conv.read(
                    reinterpret_cast<const unsigned char*>(buf.data()), n, out_n, KT_TRANS_ASCII);
                ASSERT_NE(out, nullptr);
                converted.append(reinterpret_cast<const char*>(out), out_n);
            }
            // Reading in text mode only chooses where a block ends; the bytes themselves are
            // changed later, by conv.
            EXPECT_EQ(joined, text);
            // A block of one byte cannot hold CR and LF together, so the converter does not see
            // the pair and the converted text is not checked.
            if (block >= 2) {
                EXPECT_EQ(converted, "line one\nline two\n\nx\ry\n\r");
            }
        }
    }
}

TEST(KtAConv, LineEnds) {
    struct Row {
        bool upload;
        std::string in;
        std::string out;
    };
    // Only the CR directly before an LF is dropped, so x CR CR LF keeps one CR. A CR alone or at
    // the end of the block stays. In the other direction each LF gets a CR.
    const Row rows[] = {
        {true, "a\r\nb\r\n", "a\nb\n"},
        {false, "a\n\n", "a\r\n\r\n"},
        {true, "ends in cr\r", "ends in cr\r"},
        {true, "lone\rcr", "lone\rcr"},
        {true, "x\r\r\n", "x\r\n"},
        {true, "", ""},
    };
    for (const auto& r : rows) {
        KT_AConv conv(true);
        std::size_t n = 0;
        const auto* in = reinterpret_cast<const unsigned char*>(r.in.data());
        const unsigned char* out = r.upload ? conv.read(in, r.in.size(), n, KT_TRANS_ASCII)
                                            : conv.write(in, r.in.size(), n, KT_TRANS_ASCII);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), n), r.out) << r.in;
    }
    KT_AConv conv(true);
    std::size_t n = 0;
    const std::string up = "a\r\nb\r\n";
    conv.read(reinterpret_cast<const unsigned char*>(up.data()), up.size(), n, KT_TRANS_ASCII);
    EXPECT_EQ(n, 4u);
    // Both sums count the form with single LFs: reading counts the 4 bytes left of 6, and writing
    // counts the 3 bytes given, not the 5 produced.
    EXPECT_EQ(conv.sz_in_sum(), 4);
    const std::string down = "a\n\n";
    conv.write(reinterpret_cast<const unsigned char*>(down.data()), down.size(), n, KT_TRANS_ASCII);
    EXPECT_EQ(conv.sz_out_sum(), 3);
    const unsigned char* same =
        conv.read(reinterpret_cast<const unsigned char*>(up.data()), up.size(), n, KT_TRANS_BINARY);
    // Binary mode returns the caller's own pointer, so the result lives no longer than the input
    // buffer.
    EXPECT_EQ(same, reinterpret_cast<const unsigned char*>(up.data()));
    EXPECT_EQ(n, up.size());
    EXPECT_EQ(conv.sz_in_sum(), 4) << "binary mode counts nothing";
    KT_AConv copy(conv);
    EXPECT_EQ(copy.sz_out_sum(), 3);
    conv.reset();
    EXPECT_EQ(conv.sz_in_sum(), 0);

    // Without the argument the local line end is LF. Text mode then has nothing to convert, but it
    // still counts the 6 bytes.
    KT_AConv local_lf;
    const unsigned char* through = local_lf.read(reinterpret_cast<const unsigned char*>(up.data()),
                                                 up.size(), n, KT_TRANS_ASCII);
    EXPECT_EQ(through, reinterpret_cast<const unsigned char*>(up.data()))
        << "local LF: ASCII mode hands the bytes through";
    EXPECT_EQ(local_lf.sz_in_sum(), 6);
}

TEST(KtStringText, ReadTxt) {
    KT_Stream s = stream_of(" x\r\n\ny");
    KT_String line;
    // With false as the last argument empty lines are skipped. The return value says whether the
    // separator was found, so the last line, y, comes with false and is still filled in.
    EXPECT_TRUE(line.read_txt(s, '\n', false));
    EXPECT_EQ(line, u"x");
    EXPECT_FALSE(line.read_txt(s, '\n', false));
    EXPECT_EQ(line, u"y");
    KT_Stream k = stream_of(" x\r\n\ny");
    EXPECT_TRUE(line.read_txt(k, '\n', true));
    EXPECT_EQ(line, u"x");
    // With true the empty line is delivered as a line of its own.
    EXPECT_TRUE(line.read_txt(k, '\n', true));
    EXPECT_TRUE(line.empty());
    EXPECT_FALSE(line.read_txt(k, '\n', true));
    EXPECT_EQ(line, u"y");
    // At the end of the data false comes with an empty line, and that is how a caller tells it
    // from a last line without a separator.
    EXPECT_FALSE(line.read_txt(k, '\n', true));
    EXPECT_TRUE(line.empty());
    // Each byte becomes the character with the same number, E9 giving U+00E9; this reader does not
    // decode UTF-8.
    KT_Stream high = stream_of("\xE9t\xE9\n");
    EXPECT_TRUE(line.read_txt(high, '\n', false));
    EXPECT_EQ(line, u"\u00e9t\u00e9");
}

TEST(KtStringText, ReadAndWriteUtf8) {
    KT_Stream s = stream_of("\n\n  h\xC3\xA9 \nrest");
    KT_String line;
    // Empty lines are skipped and blanks trimmed, and the bytes after the line feed stay in the
    // stream for the next call.
    EXPECT_TRUE(line.read_utf8(s));
    EXPECT_EQ(line, u"h\u00e9");
    EXPECT_EQ(bytes_of(s), "rest");
    // Unlike read_txt, a last line without a line feed returns true here; false comes once nothing
    // is left.
    EXPECT_TRUE(line.read_utf8(s));
    EXPECT_EQ(line, u"rest");
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(line.read_utf8(s));

    KT_Stream out;
    ASSERT_TRUE(KT_String(u"h\u00e9\u20ac").write_utf8(out));
    // é takes two bytes and the euro sign three, and no line feed is added.
    EXPECT_EQ(bytes_of(out), "h\xC3\xA9\xE2\x82\xAC");
}

}  // namespace storage_test
