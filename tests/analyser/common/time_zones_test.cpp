/*
 * Checks how zone names, offsets and database entries are turned into one another, and how the
 * zone list is built, searched and extended. A bias is counted in minutes from local time to UTC,
 * so zones west of Greenwich are positive: GMT-05:00 is 300. The list is state shared by the whole
 * process, so the tests that load it call ResetForTesting before Init and again at the end.
 */
#include "analyser/common/time_zones/time_zones.h"
#include "tests/support/machine_needs.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// 15 January 2026, 12:00 UTC.
constexpr std::int64_t kWinter2026 = 1768478400;

TEST(TimeZones, NamesAndOffsets) {
    EXPECT_EQ(TimeZones::ZoneName(-60, 4), "GMT+01:00DST");
    // The runtime name carries the opposite sign, as POSIX TZ strings do, where a positive offset
    // lies west of Greenwich.
    EXPECT_EQ(TimeZones::RuntimeTzName("GMT+01:00DST"), "GMT-01:00DST");
    EXPECT_EQ(TimeZones::ZoneName(0, 0), "GMT+00:00");
    EXPECT_EQ(TimeZones::FormatOffset(300), "-05:00");
    EXPECT_EQ(TimeZones::FormatOffset(-330), "+05:30");
    EXPECT_EQ(TimeZones::RuntimeTzName("GMT"), "GMT");
    struct Row {
        const char* name;
        int bias;
    };
    // The bias has the opposite sign of the name: " gmt-0930 " gives 9 * 60 + 30 = 570. An
    // unreadable offset gives 0, the same as plain GMT, so the result alone cannot tell the two
    // apart.
    for (const Row& row : {Row{"GMT-05:00DST", 300}, Row{"GMT+05:30", -330}, Row{"GMT+5", 0},
                           Row{"GMT", 0}, Row{"GMT-5DST", 300}, Row{" gmt-0930 ", 570},
                           Row{"GMT+12:45", -765}, Row{"GMT-xx:00", 0}})
        EXPECT_EQ(TimeZones::ParseOffset(row.name), row.bias) << row.name;
}

TEST(TimeZones, EntriesComeFromTheZoneDatabase) {
    LV_NEEDS(QTimeZone(QByteArrayLiteral("America/New_York")).isValid(),
             "no time-zone database (tzdata)");
    // The fixed instant keeps the result independent of the day the test runs. For a zone from the
    // database, RuntimeTz is the zone's own id, not the name with its sign turned.
    const TimeZoneEntry ny = TimeZones::EntryForZone("America/New_York", kWinter2026);
    EXPECT_EQ(ny.Name, "GMT-05:00DST");
    EXPECT_EQ(ny.RuntimeTz, "America/New_York");
    EXPECT_EQ(ny.BiasMinutes, 300);
    EXPECT_EQ(ny.BiasSeconds, 18000);
    EXPECT_TRUE(ny.HasDst);
    EXPECT_EQ(ny.DisplayName, "(GMT-05:00) America/New_York");
    const TimeZoneEntry kolkata = TimeZones::EntryForZone("Asia/Kolkata", kWinter2026);
    EXPECT_EQ(kolkata.Name, "GMT+05:30");  // had daylight time in the 1940s, not now
    EXPECT_FALSE(kolkata.HasDst);
    EXPECT_EQ(kolkata.BiasMinutes, -330);
    const TimeZoneEntry sydney = TimeZones::EntryForZone("Australia/Sydney", kWinter2026);
    EXPECT_EQ(sydney.Name, "GMT+10:00DST");  // January is summer there: the standard offset counts
    EXPECT_EQ(TimeZones::EntryForZone("No/Such_Zone", kWinter2026).RuntimeTz, "");
}

TEST(TimeZones, InitListsZonesAndTheCurrentOne) {
    TimeZones::ResetForTesting();
    TimeZones::Init();
    ASSERT_TRUE(TimeZones::Loaded());
    const auto& zones = TimeZones::Zones();
    ASSERT_FALSE(zones.empty());
    // CurrentZone refers into the list by Index. The count below leaves out the last entry from
    // the order check only when it is the current zone and its bias is larger than its
    // neighbour's, which a descending list could not contain.
    const TimeZoneEntry& current = TimeZones::CurrentZone();
    // A system zone the list leaves out (e.g. "Etc/UTC") is appended after the sorted list.
    const std::size_t sorted = current.Index == static_cast<std::int16_t>(zones.size()) &&
                                       zones.size() > 1 &&
                                       zones[zones.size() - 2].BiasMinutes < current.BiasMinutes
                                   ? zones.size() - 1
                                   : zones.size();
    // Index is the position plus one, which leaves 0 free to mean "not found". Biases descend, so
    // the list runs from west to east: 300 stands before -330.
    for (std::size_t i = 0; i < zones.size(); ++i) {
        EXPECT_EQ(zones[i].Index, static_cast<std::int16_t>(i + 1));
        if (i > 0 && i < sorted) {
            EXPECT_GE(zones[i - 1].BiasMinutes, zones[i].BiasMinutes);
        }
        EXPECT_EQ(zones[i].Name, TimeZones::ZoneName(zones[i].BiasMinutes, zones[i].HasDst));
    }
    EXPECT_FALSE(current.RuntimeTz.empty());
    ASSERT_GE(current.Index, 1);
    EXPECT_EQ(zones[static_cast<std::size_t>(current.Index - 1)].RuntimeTz, current.RuntimeTz);
    const std::size_t count = zones.size();
    TimeZones::Init();  // once per run
    EXPECT_EQ(TimeZones::Zones().size(), count);
    TimeZones::ResetForTesting();
}

TEST(TimeZones, FindOrAddZone) {
    TimeZones::ResetForTesting();
    TimeZones::Init();
    const auto& zones = TimeZones::Zones();
    // Two listed zones that share a name: the display name picks one, else the first wins.
    const TimeZoneEntry* first = nullptr;
    const TimeZoneEntry* second = nullptr;
    // Compares neighbours only and stops at the first pair with equal names.
    for (std::size_t i = 1; i < zones.size() && second == nullptr; ++i) {
        if (zones[i].Name == zones[i - 1].Name) {
            first = &zones[i - 1];
            second = &zones[i];
        }
    }
    // Has to stop the test here, since both pointers are dereferenced next.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TimeZones::FindOrAddZone(second->Name, second->DisplayName, true), second->Index);
    EXPECT_EQ(TimeZones::FindOrAddZone(second->Name, "(none of them)", true), first->Index);

    // Taken before anything is added, because zones refers to the live list. The two pointers
    // above are not used after this point, as adding an entry may move the others.
    const std::size_t count = zones.size();
    // Without the add flag an unknown name gives 0 and leaves the list alone; an empty name gives
    // 0 even with the flag.
    EXPECT_EQ(TimeZones::FindOrAddZone("GMT+03:17", "x", false), 0);
    EXPECT_EQ(TimeZones::FindOrAddZone("", "x", true), 0);
    const std::int16_t added = TimeZones::FindOrAddZone("GMT+03:17", "(B)", true);
    EXPECT_EQ(added, static_cast<std::int16_t>(count + 1));
    // A copy, so it stays valid when a later call extends the list. The display text "(B)" passed
    // in is not kept, and the bias is -(3 * 60 + 17) = -197.
    const TimeZoneEntry entry = TimeZones::Zones().back();
    EXPECT_EQ(entry.DisplayName, "(GMT+03:17) Unknown time zone");
    EXPECT_FALSE(entry.HasDst);
    EXPECT_EQ(entry.BiasMinutes, -197);
    EXPECT_EQ(entry.RuntimeTz, "GMT-03:17");
    EXPECT_EQ(entry.StandardName, "Unknown time zone");
    // Now found without the add flag, although the display name differs.
    EXPECT_EQ(TimeZones::FindOrAddZone("GMT+03:17", "(other)", false), added);
    // Holds whether the name was already listed or is added now: the DST ending sets HasDst.
    EXPECT_TRUE(TimeZones::Zones()[static_cast<std::size_t>(
                                       TimeZones::FindOrAddZone("GMT-04:00DST", "(Q)", true) - 1)]
                    .HasDst);
    TimeZones::ResetForTesting();
}

}  // namespace
