/*
 * Checks where reports go: to an installed hook together with its context pointer, or, with none
 * installed, to standard error. The hook and the debug switch are shared by the whole process, so
 * each test sets what it needs and resets it at the end.
 */
#include "platform/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ReportSeen {
    std::vector<std::string> lines;
};

void record_report(platform::ReportKind kind, std::string_view caption, std::string_view text,
            void* context) {
    auto* seen = static_cast<ReportSeen*>(context);
    seen->lines.push_back((kind == platform::ReportKind::Failure ? "F:" : "D:") +
                          std::string(caption) + ":" + std::string(text));
}

TEST(Report, InstalledHookReceivesFailuresAndDebugTexts) {
    ReportSeen seen;
    platform::set_report_hook(record_report, &seen);
    platform::report_failure("SuperLog2_AddLog", "cannot open 'x.log'");
    platform::report_debug("line 3 skipped");
    platform::set_report_hook(nullptr, nullptr);
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"F:SuperLog2_AddLog:cannot open 'x.log'",
                                                    "D::line 3 skipped"}));
}

TEST(Report, DefaultHookWritesFailuresToStandardErrorAndDebugOnlyWhenEnabled) {
    // A null hook selects the default one.
    platform::set_report_hook(nullptr, nullptr);
    platform::set_debug_enabled(false);
    ::testing::internal::CaptureStderr();
    // Failures are printed even while debug output is off.
    platform::report_failure("Caption", "text");
    platform::report_debug("hidden");
    platform::set_debug_enabled(true);
    platform::report_debug("shown");
    platform::set_debug_enabled(false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Caption: text\ndebug: shown\n");
}

}  // namespace
