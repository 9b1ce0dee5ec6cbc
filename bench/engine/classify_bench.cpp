// What the classification caches save: a user agent classified against the shipped tables from
// scratch versus looked up in the per-text cache, and a search referrer matched against the
// shipped engines versus answered from its interned stamp.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "classify/search.h"
#include "classify/user_agents.h"
#include "config_files.h"

namespace {

using namespace lv2::classify;

// Loads the shipped classification tables once, then times agent and referrer lookups over them
// with and without remembered results. The lv2drive loaders read each XML file and call back into
// Sink, which passes every item on to its agent, operating-system or search table. tables() owns
// the one Sink that all four benchmarks share. The remembered results live in an AgentCache or in
// ReferrerEntry objects that belong to a single benchmark call, so no results carry over from one
// call to the next.
class Sink final : public lv2drive::ConfigSink {
public:
    AgentTests tests;
    OsRules os;
    SearchTables search;
    void add_user_agent(std::int32_t c, const std::string& p) override { tests.add_category_test(c, p); }
    void add_browser(std::int32_t b, const std::string& p, const std::string& m) override {
        tests.add_browser_test(b, p, m);
    }
    void os_init() override { os.init(); }
    void os_add(const std::string& s, const std::string& f, const std::string& d) override {
        os.add(s, f, d);
    }
    void os_init_default() override { os.init_default(); }
    std::int32_t add_provider(const std::string& n, const std::string& h) override {
        return search.add_provider(n, h);
    }
    // The loader holds the new engine as an untyped pointer and hands it back as e to
    // add_host_name and add_variable, which cast it to SearchEngine. Only a pointer returned from
    // here may be passed to them.
    void* add_engine(std::int32_t p, const std::string& n, const std::string& h, std::int32_t m,
                     std::int32_t part, const std::string& prefix) override {
        return search.add_engine(p, n, h, m, part, prefix.c_str());
    }
    void add_host_name(void* e, const std::string& h) override {
        (void)search.add_host_name(static_cast<SearchEngine*>(e), h);
    }
    void add_variable(void* e, const std::string& v) override {
        (void)search.add_variable(static_cast<SearchEngine*>(e), v);
    }
};

Sink& tables() {
    static Sink sink;
    // A static initialiser runs on the first call only, so the files are parsed once. The
    // benchmarks call tables() before their loops, which keeps the loading out of the measured
    // time.
    static const bool loaded = [] {
        std::string dir = std::string(LV_CONFIG_DATA_DIR) + "/";
        return lv2drive::load_user_agents(dir + "UserAgents.XML", sink).loaded &&
               lv2drive::load_operating_systems(dir + "OperatingSystems.XML", sink).loaded &&
               lv2drive::load_search(dir + "Search.xml", sink).loaded;
    }();
    (void)loaded;
    return sink;
}

const std::vector<std::string> kAgents = {
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Safari/537.36",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
    "Gecko) Version/17.6 Mobile/15E148 Safari/604.1",
    "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
    "Mozilla/5.0 (X11; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0",
    "curl/8.5.0",
};

void BM_ClassifyAgentUncached(benchmark::State& state) {
    Sink& s = tables();
    std::size_t i = 0;
    for (auto _ : state) {
        AgentClass c = s.tests.classify(kAgents[i++ % kAgents.size()]);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_ClassifyAgentUncached);

void BM_ClassifyAgentCached(benchmark::State& state) {
    Sink& s = tables();
    // The cache starts empty and outlives the loop: the first five iterations meet new texts, and
    // from the sixth on each text has been looked up before. Creating it inside the loop would
    // measure misses only.
    AgentCache cache;
    std::size_t i = 0;
    for (auto _ : state) {
        const AgentCache::Entry& e = cache.lookup(kAgents[i++ % kAgents.size()], s.tests);
        benchmark::DoNotOptimize(&e);
    }
}
BENCHMARK(BM_ClassifyAgentCached);

// The first two addresses carry search words in q; the other two have no query at all, so the
// average also covers referrers without search words.
const std::vector<std::string> LV2_REPORT_REFERRERS = {
    "https://www.google.co.uk/search?hl=en&q=tea%20shop",
    "https://www.bing.com/search?q=log+analyser&form=QBLH",
    "https://example.org/blog/some-article-about-logs",
    "https://duckduckgo.com/",
};

void BM_MatchReferrerUncached(benchmark::State& state) {
    Sink& s = tables();
    std::size_t i = 0;
    for (auto _ : state) {
        auto m = s.search.match_referrer(LV2_REPORT_REFERRERS[i++ % LV2_REPORT_REFERRERS.size()]);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MatchReferrerUncached);

void BM_MatchReferrerStamped(benchmark::State& state) {
    Sink& s = tables();
    // The entries must persist across iterations, because the stamp is kept with the entry. With
    // four of them, the fifth iteration is the first to meet one that was matched before.
    std::vector<lv2::ReferrerEntry> entries(LV2_REPORT_REFERRERS.size());
    for (std::size_t k = 0; k < entries.size(); ++k) entries[k].text = LV2_REPORT_REFERRERS[k];
    std::size_t i = 0;
    for (auto _ : state) {
        const SearchMatch* m = s.search.match(entries[i++ % entries.size()]);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MatchReferrerStamped);

}  // namespace
