// Costs of the transfer library's core types on the paths that run per file entry or per block:
// string copies and formatting, the binary string encoding, map lookups, sorted inserts and the
// ASCII line-end conversion.
#include <benchmark/benchmark.h>

#include <string>

#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_string_std.h"
#include "core/kttl_hmap.h"
#include "core/kttl_list.h"

namespace {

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
        KT_String s = KT_String::format_impl(u"%s: %I64d bytes in %u ms (%.1f%%)", name,
                                             123456789LL, 42u, 99.5);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StringFormat);

void BM_StringBinaryRoundTrip(benchmark::State& state) {
    const KT_String s(u"/home/user/logs/access.log.2006-12-31.gz");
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
    const auto n = static_cast<unsigned>(state.range(0));
    for (unsigned k = 0; k < n; ++k) {
        if (!map.insert(k, k)) state.SkipWithError("insert failed");
    }
    unsigned key = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.lookup(key));
        key = (key + 7919) % n;
    }
}
BENCHMARK(BM_HashMapLookup)->Arg(512)->Arg(8192);

void BM_SortedListAppend(benchmark::State& state) {
    for (auto _ : state) {
        KTTL::KT_ListValSrt<unsigned> list;
        for (unsigned i = 0; i < 1000; ++i) {
            if (!list.append((i * 2654435761u) % 10007)) state.SkipWithError("append failed");
        }
        benchmark::DoNotOptimize(list.entries());
    }
}
BENCHMARK(BM_SortedListAppend);

void BM_AsciiConversion(benchmark::State& state) {
    std::string block;
    while (block.size() < 16384)
        block += "127.0.0.1 - - [31/Dec/2006:23:59:59] \"GET / HTTP/1.0\" 200 1234\r\n";
    KT_AConv conv;
    for (auto _ : state) {
        std::size_t n = 0;
        benchmark::DoNotOptimize(conv.read(reinterpret_cast<const unsigned char*>(block.data()),
                                           block.size(), n, KT_TRANS_ASCII));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_AsciiConversion);

}  // namespace
