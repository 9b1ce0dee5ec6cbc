// The report dispatcher with every slot enabled: cost per reported visit, over visits of a few
// hits each drawn from a fixed set of URLs (the shape of a busy site's traffic).
#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

#include "reports/report_set.h"
#include "site_lists.h"
#include "time_contexts.h"

namespace {

struct World {
    // A deque never moves its elements when push_back() adds more, so an entry built from
    // texts.back() stays good even if it refers to the string instead of copying it; a vector
    // could reallocate under it.
    std::deque<std::string> texts;
    std::vector<lv2::UrlEntry> urls;
    std::vector<lv2::ReferrerEntry> referrers;
    World() {
        const char* kinds[] = {".htm", ".gif", ".asp", ".zip", ".css"};
        const int types[] = {LV2_CONTENT_PAGE, LV2_CONTENT_IMAGE, LV2_CONTENT_SCRIPT,
                             LV2_CONTENT_DOWNLOAD, LV2_CONTENT_SUPPORT_FILE};
        // The same i % 5 picks the extension and the content type, so the two agree: i = 47 gives
        // /dir7/file47.asp with LV2_CONTENT_SCRIPT.
        for (int i = 0; i < 4000; ++i) {
            texts.push_back("/dir" + std::to_string(i % 40) + "/file" + std::to_string(i) +
                            kinds[i % 5]);
            urls.push_back({texts.back(), types[i % 5], 0});
        }
        for (int i = 0; i < 500; ++i) {
            texts.push_back("http://ref" + std::to_string(i) + ".example/page");
            referrers.push_back({texts.back(), false});
        }
    }
};

void DispatchAllSlots(benchmark::State& state) {
    // Static, because the benchmark library may call this function several times while it settles
    // the iteration count; the lists are built once and outside the timed loop.
    static World world;
    lv2::TimeContexts zones;
    lv2::RunNeeds needs;
    lv2::reports::ReportSet reports(zones, needs);
    lv2::reports::Dispatcher& d = reports.dispatcher;
    d.init_all();
    for (int i = 0; i < LV2_REPORT_COUNT; ++i) d.init_report(i, i, 1);
    lv2::HitPool pool;
    lv2::Visitor visitor;
    visitor.ip_or_host = "10.1.2.3";
    visitor.dns_name = "host.example.com";
    visitor.has_dns_name = true;
    std::uint64_t seed = 12345;
    // A linear congruential generator with a fixed seed, so each call draws the same traffic. The
    // shift keeps the top 31 bits, as the low bits of such a generator repeat quickly.
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(seed >> 33);
    };
    std::int64_t time = 1700000000;
    std::int64_t hits = 0;
    for (auto _ : state) {
        visitor.hits.clear(pool);
        visitor.visit_number++;
        visitor.user_agent.category =
            (next() % 4 == 0) ? LV2_CATEGORY_SEARCH_ENGINE : LV2_CATEGORY_BROWSER;
        const std::uint32_t n = 1 + next() % 8;
        for (std::uint32_t i = 0; i < n; ++i) {
            lv2::Hit h;
            h.url = &world.urls[next() % world.urls.size()];
            h.referrer = &world.referrers[next() % world.referrers.size()];
            h.time = time;
            // Time only moves forward, by 1 to 60 seconds a hit, and runs on from one visit into
            // the next.
            time += 1 + next() % 60;
            h.status = next() % 20 == 0 ? 404 : 200;
            h.is_success = h.status == 200;
            h.bytes = 100 + next() % 5000;
            visitor.hits.push_back(h, pool);
        }
        visitor.kept_hit_count = static_cast<std::int32_t>(n);
        d.count_visit(visitor);
        hits += n;
    }
    state.counters["hits/s"] =
        benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kIsRate);
    visitor.hits.clear(pool);
    d.uninit_all();
}
BENCHMARK(DispatchAllSlots);

}  // namespace

BENCHMARK_MAIN();
