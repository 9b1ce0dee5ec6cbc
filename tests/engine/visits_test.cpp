// Hits, visitors and visits: time-out, trackers, redirect pruning, expiry order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine.h"
#include "visits/visits.h"

namespace {

// Keeps a copy of each closed visit in the order count_visit receives them, so tests can check the
// closing order as well as the number. The address is copied into a string, so a record does not
// depend on the Visitor after the call.
struct Recorder : lv2::VisitAccumulator {
    struct Visit {
        std::string ip;
        std::size_t hits;
        std::int32_t number;
    };
    std::vector<Visit> visits;
    void count_visit(const lv2::Visitor& v) override {
        visits.push_back({std::string(v.ip_or_host), static_cast<std::size_t>(v.kept_hit_count),
                          v.visit_number});
    }
};

// One site with its own statistics and recorder. site and stats are declared before visits because
// its constructor takes them, and the recorder is registered by address, so a Fixture must stay
// where it was built.
struct Fixture {
    lv2::SiteLists site;
    lv2::RunStats stats;
    lv2::Visits visits{site, stats, lv2::Engine::instance()};
    Recorder recorder;
    lv2::VisitOptions options;
    Fixture() { visits.add_accumulator(&recorder); }

    // Sends one request through process_line. Besides counting the hit, this can close visits of
    // other clients whose time-out lies before t, which is how the tests below move time forward.
    void hit(std::string ip, std::int64_t t, std::string url = "/a.htm", std::string agent = "UA",
             std::int32_t status = 200, std::string referrer = "-", std::string cookie = "") {
        store.push_back({ip, url, agent, referrer, cookie});
        auto& s = store.back();
        lv2::LogLine line;
        line.ip_or_host = s.ip;
        line.time = t;
        line.url = s.url;
        line.user_agent = s.agent;
        line.referrer = s.referrer;
        line.cookie = s.cookie;
        line.status = status;
        visits.process_line(line, options);
    }
    struct Texts {
        std::string ip, url, agent, referrer, cookie;
    };
    std::vector<Texts> store;
};

// The default time-out is 1800 seconds: a gap of 29 minutes (1740 s) stays in one visit, 31
// minutes (1860 s) starts a second one. Both visits belong to one visitor.
TEST(Visits, TimeOutSplitsVisits) {
    Fixture f;
    f.hit("1.1.1.1", 1000);
    f.hit("1.1.1.1", 1000 + 29 * 60);
    f.visits.expire_all(f.options);
    ASSERT_EQ(f.recorder.visits.size(), 1u);
    EXPECT_EQ(f.recorder.visits[0].hits, 2u);

    Fixture g;
    g.hit("1.1.1.1", 1000);
    g.hit("1.1.1.1", 1000 + 31 * 60);
    ASSERT_EQ(g.recorder.visits.size(), 1u);  // the first closed when the second hit arrived
    g.visits.expire_all(g.options);
    EXPECT_EQ(g.recorder.visits.size(), 2u);
    EXPECT_EQ(g.stats.visitors, 1);
}

// Address and page are equal and the hits are one second apart, so only the agent can tell the two
// visitors apart.
TEST(Visits, AgentsSeparateVisitorsBehindOneAddress) {
    Fixture f;
    f.hit("1.1.1.1", 1000, "/a.htm", "UA-1");
    f.hit("1.1.1.1", 1001, "/a.htm", "UA-2");
    f.visits.expire_all(f.options);
    EXPECT_EQ(f.stats.visitors, 2);
    EXPECT_EQ(f.recorder.visits.size(), 2u);
}

TEST(Visits, HitsWithoutClientShareOneVisitorPerAgent) {
    Fixture f;
    f.hit("", 1000, "/a.htm", "UA-1");
    f.hit("", 1001, "/b.htm", "UA-1");
    f.hit("", 1002, "/c.htm", "UA-2");
    f.visits.expire_all(f.options);
    EXPECT_EQ(f.stats.visitors, 2);
}

// The first, second and fourth hits carry the cookie and form one visitor over two addresses. The
// third has no cookie, so it becomes a visitor of its own although it shares address and agent
// with the first.
TEST(Visits, TrackerCookieJoinsAddresses) {
    Fixture f;
    f.site.trackers.push_back({"VISITOR", false, 2});
    f.hit("1.1.1.1", 1000, "/a.htm", "UA", 200, "-", "visitor=abc");
    f.hit("2.2.2.2", 1010, "/b.htm", "UA", 200, "-", "visitor=abc");
    f.hit("1.1.1.1", 1020, "/c.htm", "UA", 200, "-", "");
    f.hit("1.1.1.1", 1030, "/d.htm", "UA", 200, "-", "visitor=abc");
    f.visits.expire_all(f.options);
    EXPECT_EQ(f.stats.visitors, 2);
    ASSERT_EQ(f.recorder.visits.size(), 2u);
    // The closing order is not assumed: the visit with three hits is looked up, and 1 - tracked is
    // the other, which works because exactly two visits were asserted.
    std::size_t tracked = f.recorder.visits[0].hits == 3 ? 0 : 1;
    EXPECT_EQ(f.recorder.visits[tracked].hits, 3u);
    EXPECT_EQ(f.recorder.visits[1 - tracked].hits, 1u);
}

TEST(Visits, TrackerValuesKeepTheirCase) {
    Fixture f;
    f.site.trackers.push_back({"SID", false, 1});
    for (int i = 0; i < 5; ++i)
        f.hit(std::to_string(i) + ".0.0.1", 1000 + i, "/a.htm", "UA", 200, "-", "sid=MixedCase");
    f.visits.expire_all(f.options);
    EXPECT_EQ(f.stats.visitors, 1);
    ASSERT_EQ(f.recorder.visits.size(), 1u);
    EXPECT_EQ(f.recorder.visits[0].hits, 5u);
}

// The skipped request is still counted, but under its skip reason and not as a visitor.
TEST(Visits, IgnoredRequestsMakeNoVisitor) {
    Fixture f;
    f.site.file_types.push_back({".css", LV2_CONTENT_IGNORED, false});
    f.hit("1.1.1.1", 1000, "/s.css");
    f.visits.expire_all(f.options);
    EXPECT_EQ(f.stats.visitors, 0);
    EXPECT_EQ(f.stats.skipped[LV2_SKIP_IGNORED], 1);
}

// The first call closes both visits, so the second finds none open and the total stays at 2
// instead of 4.
TEST(Visits, ExpireAllTwiceReportsOnce) {
    Fixture f;
    f.hit("1.1.1.1", 1000);
    f.hit("2.2.2.2", 1000);
    f.visits.expire_all(f.options);
    f.visits.expire_all(f.options);
    EXPECT_EQ(f.recorder.visits.size(), 2u);
}

TEST(Visits, ExpiryClosesInKeyOrder) {
    Fixture f;
    f.hit("9.9.9.9", 1000);
    f.hit("1.1.1.1", 1001);
    f.hit("5.5.5.5", 1002);
    f.hit("0.0.0.0", 1000 + 3600);  // expires the three above in one go
    ASSERT_EQ(f.recorder.visits.size(), 3u);
    EXPECT_EQ(f.recorder.visits[0].ip, "1.1.1.1");
    EXPECT_EQ(f.recorder.visits[1].ip, "5.5.5.5");
    EXPECT_EQ(f.recorder.visits[2].ip, "9.9.9.9");
}

TEST(Visits, ExtendedVisitIsNotExpiredEarly) {
    Fixture f;
    f.hit("1.1.1.1", 1000);
    f.hit("1.1.1.1", 2500);         // extends the time-out to 4300
    f.hit("2.2.2.2", 1000 + 1801);  // past the first time-out, not the second
    EXPECT_TRUE(f.recorder.visits.empty());
    f.hit("2.2.2.2", 4301);
    ASSERT_EQ(f.recorder.visits.size(), 1u);
    EXPECT_EQ(f.recorder.visits[0].hits, 2u);
}

// The time-out follows the hit processed last, not the latest time seen: 1000 + 1800 = 2800.
// Counted from 5000 it would be 6800, and the hit at 2801 would close nothing.
TEST(Visits, OutOfOrderHitShortensTheTimeOut) {
    Fixture f;
    f.hit("1.1.1.1", 5000);
    f.hit("1.1.1.1", 1000);  // time-out becomes 2800
    f.hit("2.2.2.2", 2801);
    ASSERT_EQ(f.recorder.visits.size(), 1u);
}

// Time-outs filed in any order, near the last one filed or far before it, and moved later by a
// second hit: every visit closes at the first hit after its own time-out, none earlier.
TEST(Visits, ExpiryFindsEveryTimeOutWhateverOrderItWasFiledIn) {
    Fixture f;
    constexpr int kVisitors = 200;
    std::vector<std::int64_t> timeout(kVisitors);
    std::uint32_t seed = 12345;
    // A fixed seed makes every run file the same times. The low 8 bits are dropped because they
    // repeat with short periods in a generator of this kind.
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::int64_t>((seed >> 8) % range);
    };
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kVisitors; ++i) {
            // Round 0 gives each visitor a hit; round 1 gives a second one to every third visitor,
            // whose entry in timeout is then replaced.
            if (round == 1 && i % 3 != 0) continue;
            // Mostly close behind the latest time, now and then far before it.
            const std::int64_t t = 10000 + (i % 17 == 0 ? next(300) : 1000 + next(700));
            f.hit("10.0.0." + std::to_string(i), t);
            timeout[static_cast<std::size_t>(i)] = t + f.options.timeout_seconds;
        }
    }
    // Hit times lie between 10000 and 11699, so the earliest possible time-out is 11800 and no
    // visit may close while they are being filed.
    ASSERT_TRUE(f.recorder.visits.empty());
    // Probes start after the last filed time and run beyond the latest possible time-out, 11699 +
    // 1800 = 13499. They come 7 seconds apart, so the probe's own visit never ends and adds no
    // record.
    for (std::int64_t probe = 11700; probe <= 13600; probe += 7) {
        f.hit("probe", probe);
        std::size_t due = 0;
        // The comparison is strict: a visit whose time-out equals the probe's time is still open.
        for (std::int64_t t : timeout) due += t < probe ? 1u : 0u;
        ASSERT_EQ(f.recorder.visits.size(), due) << "at " << probe;
    }
}

// Calls prune_redirects on a visitor built by hand. Mode 1 looks at both delay and distance; mode
// 2 keeps the redirect even at 4 seconds, and mode 3 removes it even at 100.
TEST(RedirectPruning, Modes) {
    struct Case {
        std::int32_t mode;
        std::int64_t follow_after;
        int follower_position;  // 1 = right after the redirect
        // Hits left after pruning, fillers included. With the follower in third place there are 1
        // redirect + 2 fillers + 1 follower = 4 hits, and 3 remain once the redirect is removed.
        std::int32_t kept;
    } cases[] = {
        {1, 4, 1, 1},   // same referrer 4 s later: redirect removed
        {1, 11, 1, 2},  // 11 s later: stays
        {1, 4, 4, 5},   // matching hit is the fourth after it: stays
        {1, 4, 3, 3},   // third after it: removed
        {2, 4, 1, 2},  {3, 100, 1, 1},
    };
    for (auto& c : cases) {
        lv2::Visitor v;
        lv2::ReferrerEntry same{.text = "http://r/"}, other{.text = "http://o/"};
        lv2::Hit redirect;
        redirect.time = 100;
        redirect.is_redirect = true;
        redirect.referrer = &same;
        lv2::HitPool pool;
        v.hits.push_back(redirect, pool);
        // Fillers carry the other referrer, so they only push the follower back and are no match
        // themselves.
        for (int i = 1; i < c.follower_position; ++i) {
            lv2::Hit filler;
            filler.time = 100;
            filler.referrer = &other;
            v.hits.push_back(filler, pool);
        }
        lv2::Hit follower;
        follower.time = 100 + c.follow_after;
        follower.referrer = &same;
        v.hits.push_back(follower, pool);
        // The count is set by hand since no process_line ran; pruning has to lower it together
        // with the list, and both are checked below.
        v.kept_hit_count = static_cast<std::int32_t>(v.hits.size());
        lv2::VisitOptions opts;
        opts.redirect_mode = c.mode;
        lv2::Visits::prune_redirects(v, opts, pool);
        EXPECT_EQ(v.kept_hit_count, c.kept)
            << "mode " << c.mode << " after " << c.follow_after << " pos " << c.follower_position;
        EXPECT_EQ(static_cast<std::int32_t>(v.hits.size()), c.kept);
        // The list gives its hits back while the pool still exists: pool is declared after v and
        // is therefore destroyed first.
        v.hits.clear(pool);
    }
}

}  // namespace
