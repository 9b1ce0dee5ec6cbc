// Every supported layout end to end through the C interface: one fixture file per layout,
// read with the engine's defaults (time-out 30 minutes, redirect pruning mode 1).
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "lv2dll.h"
#include "reports_run.h"
#include "test_files.h"

namespace {

Lv2RunStats run_fixture(const std::string& name, const char* zone = "UTC", int join_query = 0,
                        const char* tracker = nullptr) {
    const Lv2RunStats stats = reports_test::run_logs(
        {engine_test::fixture(name)},
        [&] {
            SetOption_Long(LV2_OPT_JOIN_QUERY, join_query);
            FileTypes_Init();
            FileTypes_Add(".htm", LV2_CONTENT_PAGE, 0);
            FileTypes_Add(".html", LV2_CONTENT_PAGE, 0);
            FileTypes_Add(".asp", LV2_CONTENT_PAGE, 1);
            FileTypes_Add(".gif", LV2_CONTENT_IMAGE, 0);
            if (tracker != nullptr) TrackerDefs_Add(tracker, LV2_TRACKER_SESSION);
        },
        {}, zone);
    Lv2Date_SetLocalZone("UTC");
    return stats;
}

struct Expect {
    const char* file;
    int kind;
    int64_t parsed, hits, visitors, visits, bytes, first_time;
};

TEST(Layouts, EveryLayoutEndToEnd) {
    const Expect cases[] = {
        // 1.2.3.4 comes back after an hour: two visits; the 5.6.7.8 visit is a third.
        {"ncsa_combined.log", 10, 4, 4, 2, 3, 3826, 971211336},
        {"ncsa_common.log", 10, 2, 2, 1, 1, 2426, 971211336},
        {"w3c_iis.log", 4, 3, 3, 2, 2, 1343, 1152784800},
        {"w3c_other.log", 2, 2, 2, 1, 1, 512, 1152784800},
        {"webstar.log", 1, 2, 2, 1, 1, 1000, 1152784800},
        {"webstar21.log", 9, 1, 1, 1, 1, 700, 1152784800},
        {"iis_comma.log", 3, 2, 2, 1, 1, 2050, 1152784800},
        {"tab13.log", 5, 2, 2, 1, 1, 500, 1152784800},
        {"tab6.log", 6, 2, 2, 1, 1, 300, 1152784800},
        {"netscape.log", 7, 2, 2, 1, 1, 444, 1152784800},
    };
    for (const Expect& c : cases) {
        Lv2RunStats s = run_fixture(c.file);
        EXPECT_EQ(s.lines_by_layout[c.kind], c.parsed) << c.file;
        EXPECT_EQ(s.hits, c.hits) << c.file;
        EXPECT_EQ(s.visitors, c.visitors) << c.file;
        EXPECT_EQ(s.visits_reported, c.visits) << c.file;
        EXPECT_EQ(s.hit_bytes, c.bytes) << c.file;
        EXPECT_EQ(s.first_time, c.first_time) << c.file;
    }
}

TEST(Layouts, IisCommaSkipsOtherServices) {
    Lv2RunStats s = run_fixture("iis_comma.log");
    EXPECT_EQ(s.skipped[LV2_SKIP_WRONG_SERVICE], 1);
}

TEST(Layouts, LocalTimeLogsFollowDaylightSaving) {
    // H-Sphere writes local time: 12:00 in Berlin is 10:00 UTC in July and 11:00 UTC in January.
    Lv2RunStats s = run_fixture("hsphere.log", "Europe/Berlin");
    EXPECT_EQ(s.hits, 2);
    EXPECT_EQ(s.last_time, 1152784800);   // 2006-07-13 10:00:00 UTC
    EXPECT_EQ(s.first_time, 1137150000);  // 2006-01-13 11:00:00 UTC
    Lv2RunStats tab = run_fixture("tab13.log", "America/New_York");
    EXPECT_EQ(tab.first_time, 1152784800 + 4 * 3600);  // 10:00 EDT
}

TEST(Layouts, BytesCountedFromEveryHit) {
    Lv2RunStats s = run_fixture("ncsa_combined.log");
    EXPECT_EQ(s.bytes_reported, 3826);
    EXPECT_EQ(s.hits_reported, 4);
    EXPECT_EQ(s.lines_read, 4);
}

}  // namespace

namespace {

TEST(Layouts, TrackerCookieJoinsAddressesAndRedirectsArePruned) {
    // 1.1.1.1 and 2.2.2.2 share the cookie value: one visitor; 1.1.1.1 without a cookie is
    // another; 3.3.3.3's 302 is followed 2 s later by a hit with the same referrer.
    Lv2RunStats with = run_fixture("ncsa_cookie.log", "UTC", 0, "VISITOR");
    EXPECT_EQ(with.visitors, 3);
    EXPECT_EQ(with.redirects_pruned, 1);
    EXPECT_EQ(with.hits_reported, 4);
    Lv2RunStats without = run_fixture("ncsa_cookie.log");
    EXPECT_EQ(without.visitors, 3);  // by address and agent: 1.1.1.1, 2.2.2.2, 3.3.3.3
    EXPECT_EQ(without.visits_reported, 3);
}

}  // namespace
