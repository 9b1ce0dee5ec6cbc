// A PROPFIND listing read into members, the way a WebDAV folder is listed: 1,000 and 10,000
// members as a server writes them (href, time, size, tag, resource type, no locks), read by the
// expat reader (every listing in UTF-8 or Latin-1) and by the Xerces one (the encodings expat
// hands on). Time per listing and members per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "http/kt_dav_reader.h"

namespace {

std::string listing(int members) {
    std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\">\n";
    for (int i = 0; i < members; ++i) {
        const bool dir = i % 10 == 0;
        body += "<D:response><D:href>/dir/Gr%C3%B6%C3%9Fe%20" + std::to_string(i) +
                (dir ? "/" : ".bin") +
                "</D:href><D:propstat><D:prop>"
                "<D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified>" +
                (dir ? "<D:resourcetype><D:collection/></D:resourcetype>"
                     : "<D:getcontentlength>" + std::to_string(1000 + i) +
                           "</D:getcontentlength><D:resourcetype/>") +
                "<D:getetag>\"5e1-" + std::to_string(i) +
                "\"</D:getetag><D:lockdiscovery/></D:prop>"
                "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>\n";
    }
    return body + "</D:multistatus>\n";
}

template <bool kXerces>
void BM_DavListing(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    const std::string body = listing(members);
    std::vector<KT_HttpDavItem> items;
    std::string error;
    for (auto _ : state) {
        items.clear();
        const bool ok =
            kXerces ? kt_dav_read_multistatus_xerces(body, KT_String(), "/dir/", true, items, error)
                    : kt_dav_read_multistatus_expat(body, KT_String(), "/dir/", true, items,
                                                    error) == KT_DavRead::kRead;
        if (!ok || items.size() != static_cast<std::size_t>(members)) {
            state.SkipWithError("the listing was not read");
            break;
        }
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * members);
}
BENCHMARK(BM_DavListing<false>)->Name("BM_DavListingExpat")->Arg(1000)->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DavListing<true>)->Name("BM_DavListingXerces")->Arg(1000)->Arg(10000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
