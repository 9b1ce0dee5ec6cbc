// The main of every test binary: GoogleTest's (with gMock's flags), and two things for CTest and
// scripts/test, each asked for through the environment:
// - LV_SKIP_EXIT_CODE: a run where nothing failed but a test was skipped exits with this code,
//   which CTest shows as "Skipped" (cmake/LvGtestSuites.cmake sets it and SKIP_RETURN_CODE);
// - LV_SKIP_LOG: each skipped test appends a line "Suite.Test: reason" to this file, which
//   scripts/test prints at the end of its run.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// The skip's reason: the message of its "skipped" result, on one line.
std::string SkipReason(const testing::TestResult& result) {
    for (int i = 0; i < result.total_part_count(); ++i) {
        const testing::TestPartResult& part = result.GetTestPartResult(i);
        if (!part.skipped()) continue;
        std::string text = part.message();
        for (char& c : text) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    return {};
}

class SkipLog : public testing::EmptyTestEventListener {
public:
    explicit SkipLog(const char* path) : path_(path) {}

    void OnTestEnd(const testing::TestInfo& info) override {
        const testing::TestResult* result = info.result();
        if (!result || !result->Skipped()) return;
        std::string line = std::string(info.test_suite_name()) + "." + info.name();
        const std::string reason = SkipReason(*result);
        if (!reason.empty()) line += ": " + reason;
        line += '\n';
        // One write of a line opened for appending: the suites run side by side.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return;
        (void)!::write(fd, line.data(), line.size());
        ::close(fd);
    }

private:
    std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const char* log = std::getenv("LV_SKIP_LOG");
    if (log && *log) testing::UnitTest::GetInstance()->listeners().Append(new SkipLog(log));
    const int status = RUN_ALL_TESTS();
    const char* code = std::getenv("LV_SKIP_EXIT_CODE");
    if (status == 0 && code && *code && testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return std::atoi(code);
    return status;
}
