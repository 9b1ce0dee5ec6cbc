// Compressed logs: classification, listing, the unzipped-log cache and its names, the archive
// limits and hostile or broken archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "analyser/logs/cls_log_sets.h"
#include "analyser/logs/local_cache.h"
#include "analyser/logs/log_dating.h"
#include "analyser/logs/zip_utils.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/logs/logs_test_support.h"

namespace {

using logs_test::FixturePath;
using logs_test::LogsHome;
using logs_test::Utc;
namespace fs = std::filesystem;

// Lists one level, folders included. The directory iterator has no fixed order, so the names are
// sorted to make comparisons stable.
std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder holding only the given fixture files, scanned as log set 1 of Website1.
struct ScannedFolder {
    // Everything happens in the constructor: copy the fixtures, set the limits, then scan. Only
    // the last part of a fixture name is kept, so "folder/logs.zip" lies in the set as "logs.zip".
    ScannedFolder(LogsHome& home, const std::vector<std::string>& fixtures,
                  const ArchiveLimits& limits = {}) {
        folder = home.root() / "set";
        fs::create_directories(folder);
        for (const std::string& name : fixtures)
            fs::copy_file(FixturePath(name), folder / fs::path(name).filename());
        LogSourceSite site = home.Site();
        // The limits must reach the site before the scan, because Update already expands the
        // archives.
        site.Limits = limits;
        sets.SetSite(site);
        sets.AddFolder(folder.string());
        changed = sets.Update(0);
    }
    // Looks the file up by its full path in log set 1. Sets and entries are counted from 1.
    [[nodiscard]] ClsLocalFso* File(const std::string& name) const {
        return sets.Item(1)->Item((folder / name).string());
    }
    fs::path folder;
    ClsLogSets sets;
    bool changed = false;
};

TEST(ZipUtils, ClassifiesByNameThenByContent) {
    LogsHome home;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is classified.
        std::ofstream(home.root() / name, std::ios::binary) << bytes;
        return (home.root() / name).string();
    };
    EXPECT_EQ(ZipUtils::ClassifyLogFile(""), ZipUtils::kFileNone);
    // These files do not exist, so the name alone decides, in upper or lower case.
    EXPECT_EQ(ZipUtils::ClassifyLogFile("/no/such/file.TXT"), ZipUtils::kFilePlain);
    EXPECT_EQ(ZipUtils::ClassifyLogFile("/no/such/file.GZ"), ZipUtils::kFileArchive);
    EXPECT_EQ(ZipUtils::ClassifyLogFile("/no/such/file.tgz"), ZipUtils::kFileArchive);
    // Text never passes for an archive, not even mtree-like or empty text.
    EXPECT_EQ(ZipUtils::ClassifyLogFile(write("a.1", "#mtree\n./a type=file\n")),
              ZipUtils::kFilePlain);
    EXPECT_EQ(ZipUtils::ClassifyLogFile(write("a.2", "")), ZipUtils::kFilePlain);
    EXPECT_EQ(ZipUtils::ClassifyLogFile(write("a.3", "1.2.3.4 - - [x] \"GET /\" 200 1\n")),
              ZipUtils::kFilePlain);
    // Archives and lone compressed streams without a telling name.
    fs::copy_file(home.logs() / "logs.zip", home.root() / "rotated.1");
    fs::copy_file(home.logs() / "access.log.2.gz", home.root() / "rotated.2");
    // The endings .1, .2 and .3 say nothing about the kind, so the content of the zip, gzip and
    // tar files has to decide.
    fs::copy_file(FixturePath("hostile.tar"), home.root() / "rotated.3");
    for (const char* name : {"rotated.1", "rotated.2", "rotated.3"})
        EXPECT_EQ(ZipUtils::ClassifyLogFile((home.root() / name).string()), ZipUtils::kFileArchive)
            << name;
}

TEST(ZipUtils, AGzipWithoutAStoredNameTakesTheFileName) {
    LogsHome home;
    // gzip header without FNAME (flags 0), deflate of "x\n".
    const unsigned char bytes[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0x03, 0xab, 0xe0, 0x02, 0x00, 0x8b, 0x6d,
                                   0x34, 0xbd, 0x02, 0x00, 0x00, 0x00};
    const fs::path path = home.root() / "error.log.GZ";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    // The second argument allows 1 MiB, far more than the two bytes held here.
    const ZipUtils::Listing listing = ZipUtils::ListArchive(path.string(), 1 << 20);
    EXPECT_EQ(listing.error, "");
    ASSERT_EQ(listing.entries.size(), 1u);
    // The ending is dropped in upper case too: "error.log.GZ" gives "error.log".
    EXPECT_EQ(listing.entries[0].name, "error.log");
    EXPECT_EQ(listing.entries[0].size_expanded, 2);
}

TEST(LocalCache, NamesStayInTheCacheAndSitesKeepApart) {
    EXPECT_EQ(LocalCache::CacheFileName("Website1", 1, "logs.zip", "a-b.log"),
              "Website1~LogSet1~logs.zip~a-b.log");
    EXPECT_EQ(LocalCache::CacheFileName("Web/site", 2, "x/..zip", "../x"),
              "Web-site~LogSet2~x-..zip~..-x");
    const std::string long_name(600, 'e');
    const std::string shortened = LocalCache::CacheFileName("Website1", 1, "a.zip", long_name);
    // A shortened name keeps its readable start, which ties it to its site, set and archive. It
    // must come out the same each time so that the copy is found again, yet differ for 600 and 601
    // letters, so cutting off the end would not do.
    EXPECT_LE(shortened.size(), LocalCache::kMaxNameBytes);
    EXPECT_TRUE(shortened.starts_with("Website1~LogSet1~a.zip~"));
    EXPECT_EQ(shortened, LocalCache::CacheFileName("Website1", 1, "a.zip", long_name));
    EXPECT_NE(shortened, LocalCache::CacheFileName("Website1", 1, "a.zip", long_name + "f"));

    LogsHome home;
    const std::string folder = home.cache().string() + "/";
    // "Website10" begins with "Website1", so a match on the bare site name would mix up the two.
    // The separator has to be part of the comparison.
    std::ofstream(home.cache() / "Website10~LogSet1~a.zip~x") << "x";
    EXPECT_FALSE(LocalCache::SiteCacheExists(folder, "Website1"));
    std::ofstream(home.cache() / "Website1~LogSet1~a.zip~x") << "xy";
    EXPECT_TRUE(LocalCache::SiteCacheExists(folder, "Website1"));
    EXPECT_EQ(LocalCache::CachedFileSize(folder, "Website1~LogSet1~a.zip~x"), 2);
    EXPECT_EQ(LocalCache::CachedFileSize(folder, "absent"), 0);
    EXPECT_EQ(LocalCache::CachedFileSize(folder, ""), 0);
    // A file that is already gone counts as deleted.
    EXPECT_TRUE(LocalCache::DeleteCachedFile(folder, "absent"));
    EXPECT_TRUE(LocalCache::DeleteSiteCache(folder, "Website1"));
    // Deleting the cache of Website1 must leave the copy of Website10 alone.
    EXPECT_EQ(FolderNames(home.cache()), (std::vector<std::string>{"Website10~LogSet1~a.zip~x"}));
}

TEST(ClsZipEntry, ExpandReusesACompleteCopyAndReplacesAStaleOne) {
    LogsHome home;
    ScannedFolder scanned(home, {"folder/logs.zip"});
    // Item 1 is the entry with content, item 2 the empty one used at the end.
    ClsZipEntry& entry = *scanned.File("logs.zip")->ZipEntries()->Item(1);
    const fs::path copy = entry.UnzippedFullPath();
    // The scan has already made the copy, so Expand below meets an existing file.
    ASSERT_TRUE(fs::exists(copy));
    const std::int64_t size = entry.SizeExpanded;
    // The copy now holds five bytes and no longer matches SizeExpanded, so Expand must write it
    // again.
    std::ofstream(copy, std::ios::trunc) << "stale";
    ASSERT_TRUE(entry.Expand());
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(copy)), size);
    const auto when = fs::last_write_time(copy);
    ASSERT_TRUE(entry.Expand());
    // An unchanged write time shows that the complete copy was reused and not written anew.
    EXPECT_EQ(fs::last_write_time(copy), when);
    // The empty entry counts as complete without a copy.
    EXPECT_TRUE(scanned.File("logs.zip")->ZipEntries()->Item(2)->Expand());
}

TEST(ClsZipEntries, AnEntryPastTheCapLeavesNothingInTheCacheAndIsToldOnce) {
    LogsHome home;
    ui_test::Boxes boxes(MsgAnswer::Ok);
    ArchiveLimits limits;
    // A cap of 1 MiB on one entry, which the one in bomb.zip exceeds.
    limits.max_entry_bytes = 1 << 20;
    ScannedFolder scanned(home, {"bomb.zip", "folder/logs.zip"}, limits);
    EXPECT_TRUE(scanned.changed);
    // The refused archive does not stop the scan: logs.zip from the same folder is still expanded.
    // Its empty entry leaves no file.
    EXPECT_EQ(FolderNames(home.cache()),
              (std::vector<std::string>{"Website1~LogSet1~logs.zip~old-access-2006-11-01.log"}));
    ClsLocalFso* bomb = scanned.File("bomb.zip");
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->ZipEntries()->Count(), 0);
    // With no entry left, the archive gets the special first time of an archive without entries.
    EXPECT_EQ(bomb->FirstDateTime_t, ClsZipEntries::kNoEntriesFirst);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The message names both the entry and the full path of its archive.
    EXPECT_NE(boxes.shown[0].prompt.find("big.log in " + (scanned.folder / "bomb.zip").string()),
              std::string::npos);

    // The same archive under the limit of a whole archive.
    LogsHome other;
    // From here on the boxes go to the second recorder, and the second home has a cache of its
    // own, so neither count is mixed with the first part.
    ui_test::Boxes more(MsgAnswer::Ok);
    ArchiveLimits archive_limit;
    // 100 bytes for the archive as a whole, less than its log needs.
    archive_limit.max_archive_bytes = 100;
    ScannedFolder second(other, {"folder/logs.zip"}, archive_limit);
    EXPECT_EQ(second.File("logs.zip")->ZipEntries()->Count(), 1);  // only the empty entry fits
    EXPECT_TRUE(FolderNames(other.cache()).empty());
    ASSERT_EQ(more.shown.size(), 1u);
}

TEST(ClsZipEntries, NothingIsExpandedWithoutFreeSpaceToSpare) {
    LogsHome home;
    ui_test::Boxes boxes(MsgAnswer::Ok);
    ArchiveLimits limits;
    // A reserve of 2 to the power of 60 bytes is more than a normal disk can have free. The cast
    // comes first because the shift would overflow an int.
    limits.free_space_reserve_bytes = std::int64_t{1} << 60;
    ScannedFolder scanned(home, {"folder/logs.zip"}, limits);
    EXPECT_TRUE(FolderNames(home.cache()).empty());
    // The entry is still listed, but without an expanded copy no time was read from it, so its
    // first time stays 0.
    EXPECT_EQ(scanned.File("logs.zip")->ZipEntries()->Item(1)->FirstDateTime_t, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].prompt.find("not enough free space"), std::string::npos);
}

TEST(ClsZipEntries, HostileEntryNamesStayInsideTheCache) {
    LogsHome home;
    ui_test::Boxes boxes(MsgAnswer::Ok);
    ScannedFolder scanned(home, {"hostile.tar"});
    ClsLocalFso* tar = scanned.File("hostile.tar");
    ASSERT_NE(tar, nullptr);
    // Type 2 stands for an archive; the broken ones further down are expected to have it as well.
    ASSERT_EQ(tar->FileType(), 2);
    std::vector<std::string> names;
    for (const auto& entry : *tar->ZipEntries()) names.push_back(entry->PathBaseExt());
    // Folders and links are not entries; Latin-1 bytes become text.
    EXPECT_EQ(names,
              (std::vector<std::string>{"../../escape.log", "/etc/abs.log", "caf\xc3\xa9.log"}));
    // The entries keep their own names, and only the cache names have the slashes replaced. The
    // order differs from the list above because these names are sorted, and a dash sorts before a
    // dot.
    EXPECT_EQ(FolderNames(home.cache()),
              (std::vector<std::string>{"Website1~LogSet1~hostile.tar~-etc-abs.log",
                                        "Website1~LogSet1~hostile.tar~..-..-escape.log",
                                        "Website1~LogSet1~hostile.tar~caf\xc3\xa9.log"}));
    // Nothing new may appear beside the test's own folders.
    EXPECT_EQ(FolderNames(home.root()), (std::vector<std::string>{"cache", "logs", "set"}));
    EXPECT_EQ(tar->FirstDateTime_t, logs_test::Utc(2006, 11, 1, 1, 0, 0));
    EXPECT_TRUE(boxes.shown.empty());

    // The names survive LogSets.xml, so the copies are found again.
    const std::string file = (home.root() / "LogSets.xml").string();
    ASSERT_TRUE(scanned.sets.SaveTo(file));
    ClsLogSets reloaded;
    // The site is set before loading, so that the reloaded entries look for their copies in the
    // same cache.
    reloaded.SetSite(home.Site());
    ASSERT_TRUE(reloaded.LoadFrom(file));
    const ClsZipEntries& entries = *reloaded.Item(1)->Item(1)->ZipEntries();
    ASSERT_EQ(entries.Count(), 3);
    // The third name holds a non-ASCII letter, which has to come through the XML file unchanged.
    EXPECT_EQ(entries.Item(3)->PathBaseExt(), "caf\xc3\xa9.log");
    EXPECT_TRUE(entries.Item(3)->Expand());
    fs::remove(home.root() / "LogSets.xml");
}

TEST(ClsZipEntries, BrokenArchivesAreReportedAndKeepWhatCouldBeRead) {
    LogsHome home;
    ui_test::Boxes boxes(MsgAnswer::Ok);
    const fs::path folder = home.root() / "set";
    fs::create_directories(folder);
    {
        const std::string whole = platform::read_file((home.logs() / "logs.zip").string()).value();
        // A zip keeps its directory of entries at the end, so half a file has lost it.
        std::ofstream(folder / "cut.zip", std::ios::binary) << whole.substr(0, whole.size() / 2);
        std::ofstream(folder / "junk.gz", std::ios::binary) << "this is not gzip at all\n";
        const std::string gz =
            platform::read_file((home.logs() / "access.log.2.gz").string()).value();
        // A gzip stream ends with eight bytes of checksum and length. Taking off twelve removes
        // these and the last four bytes of compressed data.
        std::ofstream(folder / "cut.log.gz", std::ios::binary) << gz.substr(0, gz.size() - 12);
    }
    ClsLogSets sets;
    sets.SetSite(home.Site());
    sets.AddFolder(folder.string());
    EXPECT_TRUE(sets.Update(0));
    const ClsLogSet& set = *sets.Item(1);
    // All three broken files stay in the set and still count as archives.
    ASSERT_EQ(set.Count(), 3);
    for (const auto& file : set) EXPECT_EQ(file->FileType(), 2) << file->BaseExt;
    // The problems are gathered into a single box, so both gzip names must be found in the same
    // prompt.
    ASSERT_EQ(boxes.shown.size(), 1u);
    for (const char* name : {"junk.gz", "cut.log.gz"})
        EXPECT_NE(boxes.shown[0].prompt.find((folder / name).string()), std::string::npos)
            << name << "\n"
            << boxes.shown[0].prompt;
    // Only whole entries reach the cache.
    for (const std::string& name : FolderNames(home.cache()))
        EXPECT_FALSE(name.starts_with(".unzip-")) << name;
    // How much of the halved zip can be read is left open, so no copy and one copy are both
    // accepted.
    EXPECT_LE(FolderNames(home.cache()).size(), 1u);
}

// A log whose lines are not in time order can end earlier than it begins. Its span runs from the
// earlier end to the later, as a plain file and as an archive entry, so that a window holding only
// the earlier end (January 2006 for the H-Sphere log) still takes the file; an inverted span met
// no window but one holding both ends.
TEST(LogDating, ALogOutOfTimeOrderSpansFromItsEarlierEndToItsLater) {
    LogsHome home;
    ui_test::Boxes boxes(MsgAnswer::Ok);
    // The zone must be set before the scan, because that is when the times are read. The expected
    // values below are in UTC.
    ASSERT_EQ(Lv2Date_SetLocalZone("UTC"), 0);
    ScannedFolder scanned(home, {"unordered/hsphere.log", "unordered/archived-hsphere.log.gz",
                                 "unordered/late-lines.log"});
    ASSERT_TRUE(scanned.changed);
    EXPECT_TRUE(boxes.shown.empty());
    const std::int64_t january = Utc(2006, 1, 13, 12, 0, 0);
    const std::int64_t july = Utc(2006, 7, 13, 12, 0, 0);
    const ClsLocalFso& plain = *scanned.File("hsphere.log");
    EXPECT_EQ(plain.FirstDateTime_t, january);
    EXPECT_EQ(plain.LastDateTime_t, july);
    const ClsLocalFso& archive = *scanned.File("archived-hsphere.log.gz");
    ASSERT_EQ(archive.ZipEntries()->Count(), 1);
    const ClsZipEntry& entry = *archive.ZipEntries()->Item(1);
    EXPECT_EQ(entry.FirstDateTime_t, january);
    EXPECT_EQ(entry.LastDateTime_t, july);
    // The archive has a single entry, so it takes over that entry's span.
    EXPECT_EQ(archive.FirstDateTime_t, january);
    EXPECT_EQ(archive.LastDateTime_t, july);
    // The window covers January only. The early end on 13 January lies inside it and the late end
    // in July does not, so an overlap must be enough.
    const std::int64_t from = Utc(2006, 1, 1, 0, 0, 0), to = Utc(2006, 2, 1, 0, 0, 0);
    EXPECT_TRUE(plain.InRange_t(from, to));
    EXPECT_TRUE(archive.InRange_t(from, to));
    EXPECT_TRUE(entry.InRange_t(from, to));

    const ClsLocalFso& late = *scanned.File("late-lines.log");
    // Here the span is 17 seconds, from 10:05:18 to 10:05:35, and again the earlier time must come
    // first.
    EXPECT_EQ(late.FirstDateTime_t, Utc(2015, 5, 17, 10, 5, 18));
    EXPECT_EQ(late.LastDateTime_t, Utc(2015, 5, 17, 10, 5, 35));
}

// Only a span with both ends found is put in order: a time not found (0) stays, and so does the
// span of an archive without entries, which meets no window.
TEST(LogDating, OnlyASpanWithBothEndsFoundIsPutInOrder) {
    struct Case {
        EngineTime first, last, ordered_first, ordered_last;
    };
    // The pair 200, 100 is swapped and 150, 150 stays. The pair 2147483647, 0 looks inverted as
    // well, but swapping it would give a span from 0 to the largest value, which would meet nearly
    // every window.
    for (const Case& c :
         {Case{100, 200, 100, 200}, Case{200, 100, 100, 200}, Case{150, 150, 150, 150},
          Case{0, 0, 0, 0}, Case{0, 100, 0, 100}, Case{2147483647, 0, 2147483647, 0}}) {
        const LogFileDateRange ordered =
            LogDating::Ordered({.result = 1, .first = c.first, .last = c.last});
        // Ordering touches only the two times; the result code passes through unchanged.
        EXPECT_EQ(ordered.result, 1);
        EXPECT_EQ(ordered.first, c.ordered_first) << c.first << "-" << c.last;
        EXPECT_EQ(ordered.last, c.ordered_last) << c.first << "-" << c.last;
    }
}

}  // namespace
