// The support request's model: number formats, the drive rows and the diagnostic rows.
#include "analyser/app/support_request.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/analyser/site/site_test_support.h"

namespace {

using SupportRequest::InfoRow;

// Each case sits on an edge of its format: zero, the last number without a comma, a value too wide
// for 32 bits, and the two hours a twelve-hour clock writes as 12.
TEST(SupportRequest, NumbersAreGroupedSixtyFourBitAndZeroPrintsZero) {
    EXPECT_EQ(SupportRequest::GroupedNumber(0), "0");
    EXPECT_EQ(SupportRequest::GroupedNumber(999), "999");
    EXPECT_EQ(SupportRequest::GroupedNumber(1234567), "1,234,567");
    // 2 to the power 34, which would come out as 0 if it were cut to 32 bits.
    EXPECT_EQ(SupportRequest::GroupedNumber(17179869184ull), "17,179,869,184");
    EXPECT_EQ(SupportRequest::Megabytes(0), "0.0 MB");
    EXPECT_EQ(SupportRequest::Megabytes(1048576), "1.0 MB");
    // 5 * 2^30 bytes divided by 1048576 is 5120, so the grouping applies to megabytes too.
    EXPECT_EQ(SupportRequest::Megabytes(5ull << 30), "5,120.0 MB");
    EXPECT_EQ(SupportRequest::Megabytes(1572864), "1.5 MB");
    // Hour 0 prints as 12 AM, hour 13 as 01 PM, while hour 12 stays 12 and turns to PM.
    EXPECT_EQ(SupportRequest::DateTimeText(2026, 12, 13, 0, 5, 9), "2026-12-13  12:05:09 AM");
    EXPECT_EQ(SupportRequest::DateTimeText(2026, 1, 2, 13, 0, 0), "2026-01-02  01:00:00 PM");
    EXPECT_EQ(SupportRequest::DateTimeText(2026, 1, 2, 12, 30, 0), "2026-01-02  12:30:00 PM");
    EXPECT_EQ(SupportRequest::InfoTypeName(3), "Drive status");
    EXPECT_EQ(SupportRequest::InfoTypeName(9), "Other");
}

TEST(SupportRequest, DriveRowsNameEachRealFileSystemOnce) {
    // Seven mount lines leave one row: "/" is mounted twice but named once, the kernel's own file
    // systems are left out, and so is the last line, whose \040 stands for a space in a folder
    // that does not exist.
    const std::vector<InfoRow> rows = SupportRequest::DriveRows(
        "overlay / overlay rw 0 0\n"
        "proc /proc proc rw 0 0\n"
        "sysfs /sys sysfs ro 0 0\n"
        "tmpfs /dev/shm tmpfs rw 0 0\n"
        "/dev/sda1 / ext4 rw 0 0\n"
        "cgroup2 /mnt/cg cgroup2 rw 0 0\n"
        "/dev/sdz9 /no\\040such\\040place ext4 rw 0 0\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, SupportRequest::kTypeDrive);
    // The sizes are those of the machine running the test, so only the fixed wording around them
    // is compared.
    EXPECT_TRUE(rows[0].value.starts_with("/ ")) << rows[0].value;
    EXPECT_NE(rows[0].value.find(" total; "), std::string::npos) << rows[0].value;
    EXPECT_TRUE(rows[0].value.ends_with(" free")) << rows[0].value;
    EXPECT_TRUE(rows[0].description.empty());
}

TEST(SupportRequest, DiagnosticsWithoutASiteLackTheSiteRows) {
    site_test::ProgramState state;
    const std::vector<InfoRow> rows = SupportRequest::GatherDiagnostics(nullptr);
    // Counts the rows with exactly this description, so 1 below also rules out a duplicate row.
    const auto described = [&](std::string_view text) {
        return std::count_if(rows.begin(), rows.end(),
                             [&](const InfoRow& r) { return r.description == text; });
    };
    EXPECT_EQ(described("Current web site ID"), 0);
    EXPECT_EQ(described("Settings file"), 0);
    EXPECT_EQ(described("Memory - total physical"), 1);
    EXPECT_EQ(described("Lv2Res.DLL version"), 1);
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(),
                      [](const InfoRow& r) { return r.type == SupportRequest::kTypeConfigFile; }),
        5);
    EXPECT_EQ(rows.front().description, "Current date and time (local)");
}

}  // namespace
