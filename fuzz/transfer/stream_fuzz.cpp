// Feeds arbitrary bytes to every reader of the library's stream encodings: binary strings,
// network-order and little-endian integers, text lines, UTF-8 lines, the Blowfish envelope,
// text-mode reads with line-end conversion, Base64 and value decryption.
#include <cstddef>
#include <cstdint>

#include "core/kt_aconv.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_string_std.h"

namespace {

// Reads take bytes off a stream, so each block below asks for its own copy. A failed append gives
// an empty stream, and empty input skips the append.
KT_Stream stream_of(const std::uint8_t* data, std::size_t size) {
    KT_Stream s(64);
    if (size > 0 && !s.append(data, size)) s.clear();
    return s;
}

}  // namespace

// Results are not compared here, so a fault shows only as a crash, a hang or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        KT_Stream s = stream_of(data, size);
        KT_String text;
        while (text.read_bin(s)) {
            KT_Stream again;
            if (text.write_bin(again)) (void)text.read_bin(again);
        }
    }
    {
        KT_Stream s = stream_of(data, size);
        std::uint32_t big = 0;
        std::uint16_t small = 0;
        bool flag = false;
        // The reads sit in the condition, so the first one that fails ends the loop.
        while (s.read_nbo(&big, 4) && s.read_le(small) && s.read_le(flag)) {
        }
    }
    {
        KT_Stream s = stream_of(data, size);
        KT_String line;
        // The result is ignored, so only an empty stream or the cap ends this loop; the last
        // argument alternates with each call.
        for (int i = 0; i < 10000 && !s.empty(); ++i) (void)line.read_txt(s, '\n', (i & 1) != 0);
    }
    {
        KT_Stream s = stream_of(data, size);
        KT_String line;
        // Here a refused line ends the loop, and the cap bounds it otherwise.
        for (int i = 0; i < 10000 && line.read_utf8(s); ++i) {
        }
    }
    {
        KT_Stream s = stream_of(data, size);
        (void)s.decrypt_bf(u"fuzz key");
        (void)stream_of(data, size).hex_dump(64);
    }
    {
        KT_Stream s = stream_of(data, size);
        KT_AConv conv(true);
        // A block this small makes longer input take several reads, so line ends can fall at block
        // edges while one converter sees them all.
        unsigned char block[7];
        std::size_t n = 0;
        std::size_t out = 0;
        while ((n = s.read(block, sizeof block, KT_TRANS_ASCII)) > 0) {
            (void)conv.read(block, n, out, KT_TRANS_ASCII);
            (void)conv.write(block, n, out, KT_TRANS_ASCII);
        }
    }
    {
        KT_String text;
        if (text.append(reinterpret_cast<const char*>(data), static_cast<std::uint32_t>(size),
                        false)) {
            KT_Stream decoded;
            (void)text.decode_base64(decoded);
            (void)text.decrypt_bf(u"fuzz key");
        }
    }
    return 0;
}
