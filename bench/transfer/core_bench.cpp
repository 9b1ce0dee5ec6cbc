// Costs of the transfer library's core types on the paths that run per file entry or per block:
// string copies and formatting, the binary string encoding, map lookups, sorted inserts and the
// ASCII line-end conversion; and the growth of the containers, each beside the standard container
// doing the same (guidance: within 2x of it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/kt_aconv.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_string_std.h"
#include "core/kttl_hmap.h"
#include "core/kttl_list.h"

namespace {

// Google Benchmark times the body of the state loop in these functions, so inputs made before the
// loop cost nothing, while containers constructed inside it pay for their growth from empty and
// their destruction on each pass. DoNotOptimize keeps the compiler from dropping a result that
// nobody reads. A failed operation is reported through SkipWithError, which marks the run as
// failed but does not leave the function. The growth benchmarks come in pairs that share their
// size constants and report the same amount of work, so their rates compare directly.
void BM_StringCopy(benchmark::State& state) {
    const KT_String s(u"/home/user/logs/access.log.2006-12-31.gz");
    for (auto _ : state) {
        KT_String copy = s;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_StringCopy);

void BM_StringFormat(benchmark::State& state) {
    const KT_String name(u"access.log");
    for (auto _ : state) {
        // Arguments must follow the conversions in order and width: %I64d takes a 64-bit integer,
        // hence the LL suffix, and %u an unsigned one, hence 42u. The doubled percent sign stands
        // for a literal one.
        KT_String s = KT_String::format_impl(u"%s: %I64d bytes in %u ms (%.1f%%)", name,
                                             123456789LL, 42u, 99.5);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StringFormat);

void BM_StringBinaryRoundTrip(benchmark::State& state) {
    const KT_String s(u"/home/user/logs/access.log.2006-12-31.gz");
    // One stream serves all passes, so its construction is not timed. What write_bin puts in has
    // to be taken out by read_bin in the same pass, or the next pass would read an older string.
    KT_Stream stream(4096);
    for (auto _ : state) {
        KT_String back;
        if (!s.write_bin(stream) || !back.read_bin(stream))
            state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(back.data());
    }
}
BENCHMARK(BM_StringBinaryRoundTrip);

void BM_HashMapLookup(benchmark::State& state) {
    KTTL::KT_HMapVal<unsigned, unsigned> map;
    // The registered arguments are 512 and 8192. The value must not be zero, because it is the
    // divisor of the key step below.
    const auto n = static_cast<unsigned>(state.range(0));
    for (unsigned k = 0; k < n; ++k) {
        if (!map.insert(k, k)) state.SkipWithError("insert failed");
    }
    unsigned key = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.lookup(key));
        // Both sizes are powers of two and the step is odd, so the walk visits all n keys before
        // it repeats, and each lookup hits. With n = 512 the keys run 0, 239, 478, 205:
        // neighbouring lookups are far apart instead of following the insertion order.
        key = (key + 7919) % n;
    }
}
BENCHMARK(BM_HashMapLookup)->Arg(512)->Arg(8192);

void BM_SortedListAppend(benchmark::State& state) {
    for (auto _ : state) {
        KTTL::KT_ListValSrt<unsigned> list;
        for (unsigned i = 0; i < 1000; ++i) {
            // The product wraps modulo 2^32, which is well defined for unsigned, and the remainder
            // lies in 0 to 10006. The first values are 0, 8962 and 4993, so keys arrive out of
            // order and the list must find a place for them rather than extend its end.
            if (!list.append((i * 2654435761u) % 10007)) state.SkipWithError("append failed");
        }
        benchmark::DoNotOptimize(list.entries());
    }
}
BENCHMARK(BM_SortedListAppend);

void BM_AsciiConversion(benchmark::State& state) {
    std::string block;
    // A line is 64 bytes long with its CR LF, so 256 of them fill exactly 16384 bytes. The block
    // therefore ends on a complete line end, and no CR is split from its LF between two passes.
    while (block.size() < 16384)
        block += "127.0.0.1 - - [31/Dec/2006:23:59:59] \"GET / HTTP/1.0\" 200 1234\r\n";
    // The converter is kept across passes, so its construction stays out of the timing.
    KT_AConv conv(true);
    for (auto _ : state) {
        std::size_t n = 0;
        benchmark::DoNotOptimize(conv.read(reinterpret_cast<const unsigned char*>(block.data()),
                                           block.size(), n, KT_TRANS_ASCII));
    }
    // The rate counts input bytes, 16384 per pass, not the bytes that come out of the conversion.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_AsciiConversion);

// 1 MiB appended in 64-byte pieces to a stream with the default step of 1.
constexpr std::size_t kMiB = 1 << 20;
// The piece size has to divide kMiB, because the loops advance by it while the rate is computed
// from kMiB: 1048576 / 64 gives 16384 appends per pass.
constexpr std::size_t kPiece = 64;

void BM_StreamAppend64(benchmark::State& state) {
    const std::string piece(kPiece, 'x');
    for (auto _ : state) {
        KT_Stream s;
        for (std::size_t n = 0; n < kMiB; n += kPiece) {
            if (!s.append(piece.data(), kPiece)) state.SkipWithError("append failed");
        }
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}
BENCHMARK(BM_StreamAppend64);

void BM_StdStringAppend64(benchmark::State& state) {
    const std::string piece(kPiece, 'x');
    for (auto _ : state) {
        std::string s;
        for (std::size_t n = 0; n < kMiB; n += kPiece) s.append(piece);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}
BENCHMARK(BM_StdStringAppend64);

// The stream as a receive queue: 64 bytes in, 48 bytes out, until 1 MiB went through, then the
// rest drained.
void BM_StreamQueue64(benchmark::State& state) {
    const std::string piece(kPiece, 'x');
    // Smaller than the 64 bytes appended per round, so the queue keeps growing while it is being
    // read and never settles at empty.
    unsigned char out[48];
    for (auto _ : state) {
        KT_Stream s;
        for (std::size_t n = 0; n < kMiB; n += kPiece) {
            if (!s.append(piece.data(), kPiece)) state.SkipWithError("append failed");
            benchmark::DoNotOptimize(s.read(out, sizeof out, KT_TRANS_BINARY));
        }
        // Each round leaves 16 bytes behind, so 16384 rounds leave 262144 bytes. That is 5461 full
        // reads and one of 16 bytes, after which a read returning 0 ends the loop.
        while (s.read(out, sizeof out, KT_TRANS_BINARY) > 0) {
        }
    }
    // Bytes are counted once for their whole way through the queue, not once in and once out. The
    // vector version counts the same way.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}
BENCHMARK(BM_StreamQueue64);

// The same queue on a std::vector with a read offset, compacted when half is consumed.
void BM_StdVectorQueue64(benchmark::State& state) {
    const std::string piece(kPiece, 'x');
    unsigned char out[48];
    for (auto _ : state) {
        std::vector<unsigned char> q;
        std::size_t head = 0;
        // Takes up to 48 bytes from the front and returns how many. On an empty queue it copies
        // nothing and returns 0, which is what ends the drain loop.
        auto take = [&] {
            const std::size_t n = std::min(sizeof out, q.size() - head);
            std::memcpy(out, q.data() + head, n);
            head += n;
            // Erasing when at least half is consumed means the bytes moved down never outnumber
            // those already read, which keeps the moving cost in proportion to the reading. After
            // the first round head is 48 of 64 and the 16 left are moved. In the fourth, 48 of 112
            // is under half, so the offset stays until the next round.
            if (head * 2 >= q.size()) {
                q.erase(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(head));
                head = 0;
            }
            return n;
        };
        for (std::size_t n = 0; n < kMiB; n += kPiece) {
            q.insert(q.end(), piece.begin(), piece.end());
            benchmark::DoNotOptimize(take());
        }
        while (take() > 0) {
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}
BENCHMARK(BM_StdVectorQueue64);

// A string of 1M characters built one character at a time.
constexpr std::size_t kChars = 1 << 20;

void BM_StringAppendChars(benchmark::State& state) {
    for (auto _ : state) {
        KT_String s;
        // The letters cycle from a to z and start again at i = 26. The cast is needed because the
        // sum has the type of i, which is wider than char16_t.
        for (std::size_t i = 0; i < kChars; ++i) s += static_cast<char16_t>(u'a' + i % 26);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kChars));
}
BENCHMARK(BM_StringAppendChars);

void BM_StdU16StringAppendChars(benchmark::State& state) {
    for (auto _ : state) {
        std::u16string s;
        for (std::size_t i = 0; i < kChars; ++i) s += static_cast<char16_t>(u'a' + i % 26);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kChars));
}
BENCHMARK(BM_StdU16StringAppendChars);

// A list of 1M integers built by appends.
constexpr unsigned kElements = 1u << 20;

// The list starts empty in each pass and gets no size in advance, like the vector below, so both
// pay for all their reallocations.
void BM_ListAppend(benchmark::State& state) {
    for (auto _ : state) {
        KTTL::KT_ListVal<unsigned> list;
        for (unsigned i = 0; i < kElements; ++i) {
            if (!list.append(i)) state.SkipWithError("append failed");
        }
        benchmark::DoNotOptimize(list.entries());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kElements));
}
BENCHMARK(BM_ListAppend);

void BM_StdVectorAppend(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<unsigned> list;
        for (unsigned i = 0; i < kElements; ++i) list.push_back(i);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kElements));
}
BENCHMARK(BM_StdVectorAppend);

}  // namespace
