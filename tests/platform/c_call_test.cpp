/*
 * Checks the wrapper that keeps exceptions from leaving an exported function. c_call runs a body
 * and returns its result; if the body throws, it reports the text under the export's name and
 * returns the failure value given by the caller.
 */
#include "platform/c_call.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/report.h"

namespace {

struct Seen {
    std::vector<std::string> failures;
};

// context is the Seen handed over with the hook; reports of other kinds are dropped.
void record(platform::ReportKind kind, std::string_view caption, std::string_view text,
            void* context) {
    if (kind == platform::ReportKind::Failure)
        static_cast<Seen*>(context)->failures.push_back(std::string(caption) + ": " +
                                                        std::string(text));
}

TEST(CCall, AnswersTheBodyOrTheFailureValueAndReportsWhatWasThrown) {
    Seen seen;
    platform::set_report_hook(record, &seen);
    EXPECT_EQ(platform::c_call("Export_Ok", -1, [] { return 7; }), 7);
    EXPECT_EQ(platform::c_call("Export_Runtime", -1,
                               []() -> int { throw std::runtime_error("broken table"); }),
              -1);
    EXPECT_EQ(platform::c_call("Export_Memory", 0, []() -> int { throw std::bad_alloc(); }), 0);
    EXPECT_EQ(platform::c_call("Export_Other", 5, []() -> int { throw 42; }), 5);
    bool ran = false;
    // A body without a result takes no failure value; the exception is only reported.
    platform::c_call("Export_Void", [&] {
        ran = true;
        throw std::logic_error("half done");
    });
    // The hook goes before the first ASSERT, which may leave the test while the hook still points
    // to the local seen.
    platform::set_report_hook(nullptr, nullptr);
    EXPECT_TRUE(ran);
    // Five calls, four reports: Export_Ok adds none.
    ASSERT_EQ(seen.failures.size(), 4u);
    EXPECT_EQ(seen.failures[0], "Export_Runtime: stopped by an exception: broken table");
    // Only the start is compared, since the text of bad_alloc differs between standard libraries.
    EXPECT_EQ(seen.failures[1].rfind("Export_Memory: stopped by an exception: ", 0), 0u);
    EXPECT_EQ(seen.failures[2],
              "Export_Other: stopped by an exception: an exception of an unknown type");
    EXPECT_EQ(seen.failures[3], "Export_Void: stopped by an exception: half done");
}

}  // namespace
