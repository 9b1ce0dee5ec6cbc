// The internal referrer end to end: derived or typed in the analyser, handed to the engine
// library through its C interface (SetOption_String), and seen in the referrers the engine
// counts: an internal referrer is counted nowhere.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/config/cls_internal_referrer.h"
#include "lv2dll.h"
#include "lv2dll_reports.h"
#include "tests/analyser/config/config_test_support.h"

namespace {

// The position of an id in kLv2ReportIds is the report number that Reports_InitReport takes. The
// comparison is exact, case included, and an id that is not in the table gives -1.
int ReportNumber(const char* id) {
    for (int i = 0; i < LV2_REPORT_COUNT; ++i)
        if (std::strcmp(kLv2ReportIds[i], id) == 0) return i;
    return -1;
}

// The second is written behind a fixed 0, so it has to be a single digit: 3 gives 10:00:03, while
// 10 would give the malformed 10:00:010. Address and agent are the same in each line.
std::string CombinedLine(int second, const std::string& url, const std::string& referrer) {
    return "10.0.0.1 - - [13/Jul/2006:10:00:0" + std::to_string(second) + " +0000] \"GET " + url +
           " HTTP/1.1\" 200 100 \"" + referrer + "\" \"Agent/1.0\"\n";
}

// The referrers the engine counts in a run over the log, with the referrer set handed over.
std::set<std::string> CountedReferrers(const ClsInternalReferrer& referrer,
                                       const std::string& log_path) {
    EXPECT_EQ(Lv2Date_SetLocalZone("UTC"), 0);
    Lv2_InitRun();
    SetOption_Long(1, 0);
    SetOption_Long(2, INT32_MAX);
    FileTypes_Init();
    FileTypes_Add(".htm", 2, 0);
    // The referrer options are set inside the initialised run and before the first log line is
    // processed, so the whole log is counted under them.
    referrer.SetLv2Options();
    EXPECT_EQ(Reports_InitReport(ReportNumber("Referrers"), 25, 1), 1);
    EXPECT_EQ(SuperLog2_SetLogSetsCount(1), 1);
    EXPECT_EQ(SuperLog2_AddLog(0, log_path.c_str(), 0, 0, 0), 1);
    while (SuperLog2_ProcessSomeLines(100) == 1) {
    }
    Visitors_ExpireAll();
    std::set<std::string> counted;
    if (ReportReferrers_InitResults() == 1) {
        int32_t more = 1;
        // The flag is tested after the call and before the row is used: a call that clears it
        // delivers no row, so nothing from that last call is counted.
        while (true) {
            Lv2ReferrerRow row{};
            ReportReferrers_NextResult(&row, &more);
            if (!more) break;
            // The text is copied into the set before Lv2_FreeBstr releases it. A null referrer is
            // kept as an empty string, so it would still show up in a comparison.
            counted.insert(row.referrer != nullptr ? row.referrer : "");
            Lv2_FreeBstr(row.referrer);
        }
    }
    Lv2_UnInitRun();
    return counted;
}

// The analyser's engine interface over the engine library linked into this test, for the one
// call the internal referrer makes.
class LinkedEngine : public IEngine {
public:
    // A string_view need not end in a zero byte, so the text is copied before its c_str() goes to
    // the C interface. No value is passed on as a null pointer, which keeps it distinct from an
    // empty text. The leading :: picks the library function; without it the method would call
    // itself.
    std::int32_t SetOption_String(std::int32_t id, std::optional<std::string_view> text) override {
        const std::string bytes(text.value_or(""));
        return ::SetOption_String(id, text ? bytes.c_str() : nullptr);
    }
};

class InternalReferrerEngine : public ::testing::Test {
protected:
    void SetUp() override {
        Services::Replace(&Services::engine, std::make_shared<LinkedEngine>());
        // Four different referrers: the site's own host, a foreign host, another host under the
        // same domain, and the own host below /~site/. Each test tells by the ones left over how
        // far the internal referrer reaches.
        log_ = config_test::WriteFile(
            dir_, "access.log",
            CombinedLine(0, "/a.htm", "http://www.example.com/a.htm") +
                CombinedLine(1, "/b.htm", "http://other.example/") +
                CombinedLine(2, "/c.htm", "http://shop.example.com/x.htm") +
                CombinedLine(3, "/d.htm", "http://www.example.com/~site/d.htm"));
    }
    void TearDown() override { Services::Replace(&Services::engine, nullptr); }

    common_test::TempDir dir_;
    std::string log_;
};

TEST_F(InternalReferrerEngine, TheHomePageMakesItsHostInternal) {
    ClsInternalReferrer referrer;
    referrer.ExtractHostAndUri("http://WWW.Example.COM/");
    // The derived host is example.com without its www, so shop.example.com is internal too and
    // only the foreign host is left.
    EXPECT_EQ(CountedReferrers(referrer, log_), std::set<std::string>{"http://other.example/"});
}

TEST_F(InternalReferrerEngine, AnInitialPathNarrowsIt) {
    ClsInternalReferrer referrer;
    referrer.ExtractHostAndUri("http://www.example.com/~site/index.htm");
    EXPECT_EQ(CountedReferrers(referrer, log_),
              (std::set<std::string>{"http://other.example/", "http://shop.example.com/x.htm",
                                     "http://www.example.com/a.htm"}));
}

TEST_F(InternalReferrerEngine, ATypedHostInCapitalsStillMatches) {
    ClsInternalReferrer referrer;
    referrer.AutoCalc = false;
    // A typed host keeps its www, unlike a derived one, so shop.example.com is no longer covered
    // and is counted.
    referrer.SetHostName("WWW.Example.com");
    EXPECT_EQ(CountedReferrers(referrer, log_),
              (std::set<std::string>{"http://other.example/", "http://shop.example.com/x.htm"}));
}

TEST_F(InternalReferrerEngine, WithoutAHostNoReferrerIsInternal) {
    ClsInternalReferrer referrer;
    EXPECT_EQ(CountedReferrers(referrer, log_).size(), 4u);
}

}  // namespace
