// The log preparation of a run with a recording engine: the memory check and its ratio, a
// compressed log whose entry cannot be extracted, the order of a set's files, the one date rule
// that chooses the run's logs (RunLogs), and a run over a plain log and a zip of which the window
// takes one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "analyser/common/reg_util.h"
#include "analyser/common/win_api.h"
#include "analyser/logs/cls_log_sets.h"
#include "analyser/logs/zip_utils.h"
#include "analyser/run/cls_runner.h"
#include "analyser/run/run_logs.h"
#include "analyser/run/run_messages.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/run/run_test_support.h"

namespace {

using reports_test::ScopedEngine;
using run_test::FakeMainWindow;
using run_test::FakeProgress;
using run_test::RunEngine;
using run_test::RunSite;
namespace fs = std::filesystem;

constexpr Currency kByte = 10000;

// An engine whose memory figures the test chooses.
class MemoryEngine : public RunEngine {
public:
    Currency physical = 0;
    Currency virtual_memory = 0;
    MemoryFigures Lv2_GetMemoryAsCurrency() override {
        return {.available_physical = physical, .available_virtual = virtual_memory};
    }
};

class RunLogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {"SuperLog2_SetLogSetsCount", "SuperLog2_AddLog", "Reports_InitReport",
              "Dns2_SetCacheFullPath", "Spam_SetCacheFullPath", "SearchProviders_Add"})
            engine_->answers[name] = {1};
        // 100 bytes of log data in range.
        site_.AddLog("day1.log", std::string(60, 'a'), 1000, 1400);
        site_.AddLog("day2.log", std::string(40, 'b'), 1500, 1900);
    }

    std::unique_ptr<ClsRunner> Run() {
        auto runner = std::make_unique<ClsRunner>(progress_, main_);
        runner->LogSets = &site_.Site()->LogSets();
        runner->RunSettings = RunSite::NewRun({});
        runner->DoRun();
        return runner;
    }

    RunSite site_;
    std::shared_ptr<MemoryEngine> engine_ = std::make_shared<MemoryEngine>();
    ScopedEngine scoped_{engine_};
    FakeProgress progress_;
    FakeMainWindow main_;
};

TEST_F(RunLogsTest, TheMemoryWarningsFollowTheRatio) {
    struct Case {
        const char* ratio;  // "LogBytesToMemoryRatio"; nullptr: not set
        Currency physical;
        Currency virtual_memory;
        MsgAnswer answer;
        const char* warning;  // "physical", "virtual" or ""
        bool runs;
    };
    for (const Case& c : {
             // 100 bytes x 0.7 = 70 bytes needed.
             Case{nullptr, 80 * kByte, 200 * kByte, MsgAnswer::Cancel, "", true},
             Case{nullptr, 60 * kByte, 200 * kByte, MsgAnswer::Ok, "physical", true},
             Case{nullptr, 60 * kByte, 200 * kByte, MsgAnswer::Cancel, "physical", false},
             Case{nullptr, 60 * kByte, 65 * kByte, MsgAnswer::Cancel, "virtual", false},
             Case{nullptr, 60 * kByte, 65 * kByte, MsgAnswer::Ok, "virtual", true},
             // 50 %: 50 bytes; "0.7" rounds to 1 %: 1 byte; 150 % and a word keep 0.7.
             Case{"50", 60 * kByte, 200 * kByte, MsgAnswer::Cancel, "", true},
             Case{" 0.7 ", 2 * kByte, 200 * kByte, MsgAnswer::Cancel, "", true},
             Case{"150", 60 * kByte, 200 * kByte, MsgAnswer::Cancel, "physical", false},
             Case{"lots", 60 * kByte, 200 * kByte, MsgAnswer::Cancel, "physical", false},
         }) {
        SCOPED_TRACE(std::string(c.ratio != nullptr ? c.ratio : "(none)") + " " + c.warning);
        if (c.ratio != nullptr)
            RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey,
                               "LogBytesToMemoryRatio", c.ratio);
        else
            RegUtil::DeleteValue(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey,
                                 "LogBytesToMemoryRatio");
        engine_->physical = c.physical;
        engine_->virtual_memory = c.virtual_memory;
        progress_.events.clear();
        ui_test::Boxes boxes(c.answer);
        const auto runner = Run();

        const std::string warning = c.warning;
        if (warning.empty()) {
            EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].prompt;
        } else {
            ASSERT_FALSE(boxes.shown.empty());
            const RunMessages::MemoryFigures figures{.selected = 100 * kByte,
                                                     .needed = 70 * kByte,
                                                     .available_physical = c.physical,
                                                     .available_virtual = c.virtual_memory};
            EXPECT_EQ(boxes.shown[0].prompt,
                      warning == "physical" ? RunMessages::NeedsVirtualMemory(figures)
                                            : RunMessages::NeedsMoreThanVirtualMemory(figures));
            // Only the first warning can be silenced.
            EXPECT_EQ(boxes.shown[0].key, warning == "physical" ? "BnLv2006-VirtMem" : "");
        }
        EXPECT_EQ(runner->Result() != ClsRunner::Ending::Refused, c.runs);
        EXPECT_EQ(progress_.Saw("show"), c.runs) << "no window for a refused run";
    }
}

TEST_F(RunLogsTest, AnEntryThatCannotBeExtractedIsLeftOutWithOneMessage) {
    // A compressed log whose bytes are not gzip any more; it was listed when it was sound.
    const std::string bytes = "\x1f\x8b this is not gzip any more";
    const std::string path = site_.LogFolder() + "/day3.log.gz";
    ASSERT_TRUE(platform::write_file_atomic(path, bytes));
    auto archive = std::make_unique<ClsLocalFso>();
    archive->Path = site_.LogFolder();
    archive->BaseExt = "day3.log.gz";
    archive->Size = static_cast<std::int64_t>(bytes.size());
    archive->SetFileType(2);
    archive->FirstDateTime_t = 1000;
    archive->LastDateTime_t = 1900;
    std::unique_ptr<ClsZipEntry> entry = archive->ZipEntries()->NewZipEntry();
    entry->SetPathBaseExt("day3.log");
    entry->SizeExpanded = 5000;
    entry->FirstDateTime_t = 1000;
    entry->LastDateTime_t = 1900;
    ClsZipEntry& listed = *entry;
    archive->ZipEntries()->Add(std::move(entry));
    site_.Set().AddAppend(std::move(archive));
    engine_->physical = engine_->virtual_memory = Currency{1} << 50;
    engine_->answers["SuperLog2_ProcessSomeLines"] = {0};
    ui_test::Boxes boxes(MsgAnswer::Ok);
    const auto runner = Run();

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].prompt, RunMessages::EntriesNotExtracted({path + ": day3.log"}));
    for (const std::string& call : engine_->CallsTo("SuperLog2_AddLog"))
        EXPECT_EQ(call.find(listed.UnzippedFullPath()), std::string::npos) << call;
    EXPECT_EQ(engine_->CallsTo("SuperLog2_AddLog").size(), 2u);
    EXPECT_EQ(runner->Result(), ClsRunner::Ending::Recorded);
    EXPECT_TRUE(progress_.Saw("done 1"));
}

}  // namespace

namespace {

// The engine reads a set's files in the order it is given them: a rotated set named
// access.log, access.log.1, access.log.10 goes to it oldest first by first request.
TEST_F(RunLogsTest, ASetsFilesGoToTheEngineOldestFirstWhateverTheirNames) {
    engine_->physical = engine_->virtual_memory = Currency{1} << 40;
    site_.AddLog("access.log", "newest\n", 1800, 1850);
    site_.AddLog("access.log.1", "older\n", 1600, 1700);
    site_.AddLog("access.log.10", "oldest\n", 1100, 1200);
    (void)Run();
    std::vector<std::string> order;
    for (const std::string& call : engine_->CallsTo("SuperLog2_AddLog")) {
        const auto name_start = call.rfind('/') + 1;
        order.push_back(call.substr(name_start, call.find(',', name_start) - name_start));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"day1.log", "access.log.10", "day2.log",
                                               "access.log.1", "access.log"}));
}

}  // namespace

namespace {

// A log set as a scan leaves it, in memory: a plain log and an archive of two entries.
struct ChosenSets {
    ChosenSets() {
        LogSourceSite site;
        site.SiteId = "Website1";
        site.UnzippedLogsFolderWithSlash = "/cache/";
        sets.SetSite(site);
        ClsLogSet& set = sets.AddFolder("/logs");
        Plain(set, "plain.log", 1000, 1400);
        auto archive = std::make_unique<ClsLocalFso>();
        archive->Path = "/logs";
        archive->BaseExt = "logs.zip";
        archive->SetFileType(ZipUtils::kFileArchive);
        archive->FirstDateTime_t = 500;
        archive->LastDateTime_t = 2500;
        for (const auto& [name, first, last] :
             {std::tuple{"early.log", 500, 999}, std::tuple{"late.log", 2000, 2500}}) {
            std::unique_ptr<ClsZipEntry> entry = archive->ZipEntries()->NewZipEntry();
            entry->SetPathBaseExt(name);
            entry->SizeExpanded = 100;
            entry->FirstDateTime_t = first;
            entry->LastDateTime_t = last;
            archive->ZipEntries()->Add(std::move(entry));
        }
        set.AddAppend(std::move(archive));
    }
    static void Plain(ClsLogSet& set, const std::string& name, std::int64_t first,
                      std::int64_t last) {
        auto file = std::make_unique<ClsLocalFso>();
        file->Path = set.Path();
        file->BaseExt = name;
        file->Size = 10;
        file->FirstDateTime_t = first;
        file->LastDateTime_t = last;
        file->SetFileType(ZipUtils::kFilePlain);
        set.AddAppend(std::move(file));
    }
    [[nodiscard]] std::vector<std::string> Names(std::int64_t start, std::int64_t after) const {
        std::vector<std::string> names;
        for (const RunLog& log : RunLogs::Choose(sets, start, after))
            names.push_back(std::to_string(log.set_index) + " " +
                            (log.IsArchiveEntry() ? log.entry->PathBaseExt() : log.file->BaseExt));
        return names;
    }
    ClsLogSets sets;
};

// The one date rule, for plain logs and archive entries alike: a log is read when its last line
// is not before the window's start and its first line is before the window's end. An entry goes
// by its own span, not its archive's.
// The message at a run's end names every folder and file it left out, each kind with its own
// sentence, and says whether a report set was made.
TEST(RunLogsLeftOut, EveryLogLeftOutIsNamedWithItsReason) {
    RunMessages::LeftOutLogs left_out;
    left_out.files = {{.path = "/logs/a.log", .reason = "Permission denied"},
                      {.path = "/logs/b.log", .reason = "Input/output error"}};
    left_out.undated = {{.path = "/logs/c.log", .reason = "Permission denied"}};
    const std::string text = RunMessages::LogsLeftOut(left_out, false);
    for (const char* part :
         {"2 log files of the selected dates cannot be read, so they were left out:", "/logs/a.log",
          "(Permission denied)", "/logs/b.log", "(Input/output error)",
          "A log file whose dates are unknown cannot be read", "/logs/c.log",
          "The report set was created from the other log files"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_EQ(text.find("first one"), std::string::npos) << text;
    EXPECT_LT(text.find("/logs/b.log"), text.find("/logs/c.log"));

    left_out = {};
    left_out.folders = {{.path = "/logs", .reason = "Permission denied"},
                        {.path = "/more", .reason = "No such file or directory"}};
    const std::string none = RunMessages::LogsLeftOut(left_out, true);
    EXPECT_NE(none.find("2 log folders cannot be read"), std::string::npos) << none;
    EXPECT_NE(none.find("/more"), std::string::npos) << none;
    EXPECT_NE(none.find("so no report set was created"), std::string::npos) << none;
}

TEST(RunLogsChoose, PlainLogsAndArchiveEntriesMeetTheWindowByTheirOwnSpans) {
    const ChosenSets chosen;
    struct Case {
        std::int64_t start, after;
        std::vector<std::string> names;
    };
    for (const Case& c : {
             Case{1000, 2000, {"0 plain.log"}},
             Case{999, 2000, {"0 plain.log", "0 early.log"}},
             Case{1000, 2001, {"0 plain.log", "0 late.log"}},
             Case{1401, 2000, {}},
             Case{0, 3000, {"0 plain.log", "0 early.log", "0 late.log"}},
         }) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.after));
        EXPECT_EQ(chosen.Names(c.start, c.after), c.names);
    }
}

TEST(RunLogsChoose, AnEntryIsReadThroughItsCachedCopyAndCountsItsExpandedSize) {
    const ChosenSets chosen;
    const RunLogs logs = RunLogs::Choose(chosen.sets, 0, 3000);
    ASSERT_EQ(logs.Count(), 3);
    const RunLog& entry = *std::next(logs.begin());
    ASSERT_TRUE(entry.IsArchiveEntry());
    EXPECT_EQ(entry.path, "/cache/" + entry.entry->CacheKey());
    EXPECT_EQ(entry.file->BaseExt, "logs.zip");
    EXPECT_EQ(entry.size, 100);
    EXPECT_EQ(entry.first_time, 500);
    EXPECT_EQ(entry.last_time, 999);
    EXPECT_EQ(logs.Bytes(), 10 + 100 + 100);
    EXPECT_EQ(logs.OfSet(0).size(), 3u);
    EXPECT_TRUE(logs.OfSet(1).empty());
}

// Two sets of one folder list the same files: each file is read once, with the first set.
TEST(RunLogsChoose, AFileTwoSetsHoldIsReadOnce) {
    ChosenSets chosen;
    ClsLogSet& again = chosen.sets.AddFolder("/logs");
    ChosenSets::Plain(again, "plain.log", 1000, 1400);
    ChosenSets::Plain(again, "other.log", 1000, 1400);
    EXPECT_EQ(chosen.Names(1000, 2000), (std::vector<std::string>{"0 plain.log", "1 other.log"}));
}

// A run over a log set holding a plain log (client 192.0.2.1) and a zip holding a log (client
// 192.0.2.2), in the window of RunSite::NewRun (times 1000 to 2000). The log the window takes is
// read by every step of the run alike: the extraction makes the copy of an entry the window
// takes, the reverse-DNS pre-pass asks the engine's cache about that log's addresses only, and
// the engine is handed that log only, an entry through its cached copy.
struct Span {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// Dates a copy of zipped.log as the test says, as the engine dates it when a scan expands the
// archive.
class DatingEngine : public RunEngine {
public:
    Span zipped_log;
    LogFileDateRange GetLogFileDateRange2(std::string_view path, std::int64_t,
                                          std::string_view) override {
        if (!path.ends_with("zipped.log")) return {};
        return {.result = 1, .first = zipped_log.first, .last = zipped_log.last};
    }
};

class ArchiveRun {
public:
    static constexpr std::int64_t kZippedLogBytes = 267;  // zipped.log in the fixture zip

    ArchiveRun() {
        for (const char* name :
             {"SuperLog2_SetLogSetsCount", "SuperLog2_AddLog", "Dns2_SetCacheFullPath",
              "Spam_SetCacheFullPath", "SearchProviders_Add"})
            engine_->answers[name] = {1};
    }

    // The plain log and the zip as the last scan left them, its entry dated `listed`. A zip
    // rewritten since (`rewritten`) is listed and dated again by the run's re-scan, its entry
    // then dated `now`. The path of the entry's cached copy.
    std::string AddLogs(Span plain, Span listed, bool rewritten, Span now) {
        site_.AddLog("plain.log", PlainLine(), plain.first, plain.last);
        const std::string zip = site_.LogFolder() + "/zipped.zip";
        fs::copy_file(FixtureFolder() + "/archive/zipped.zip", zip);
        auto archive = std::make_unique<ClsLocalFso>();
        archive->Path = site_.LogFolder();
        archive->BaseExt = "zipped.zip";
        archive->Size = rewritten ? 1 : static_cast<std::int64_t>(fs::file_size(zip));
        archive->SetFileType(ZipUtils::kFileArchive);
        archive->FirstDateTime_t = listed.first;
        archive->LastDateTime_t = listed.last;
        std::unique_ptr<ClsZipEntry> entry = archive->ZipEntries()->NewZipEntry();
        entry->SetPathBaseExt("zipped.log");
        entry->SizeExpanded = kZippedLogBytes;
        entry->FirstDateTime_t = listed.first;
        entry->LastDateTime_t = listed.last;
        const ClsZipEntry& added = *entry;
        archive->ZipEntries()->Add(std::move(entry));
        site_.Set().AddAppend(std::move(archive));
        engine_->zipped_log = now;
        return added.UnzippedFullPath();
    }

    ClsRunner::Ending Run() {
        ClsRunner runner(progress_, main_);
        runner.LogSets = &site_.Site()->LogSets();
        runner.RunSettings = RunSite::NewRun({});
        runner.RunSettings->RunOptions().DoDnsLookups = true;
        runner.DoRun();
        return runner.Result();
    }

    static std::string PlainLine() {
        return "192.0.2.1 - - [01/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.1\" 200 100 \"-\" "
               "\"-\"\n";
    }
    [[nodiscard]] const RunSite& Site() const { return site_; }
    [[nodiscard]] const DatingEngine& Engine() const { return *engine_; }
    [[nodiscard]] const FakeProgress& Progress() const { return progress_; }

private:
    static std::string FixtureFolder() {
        const char* env = std::getenv("LV_TEST_DATA_DIR");
        return std::string(env != nullptr && *env != '\0' ? env : "tests/data") + "/run";
    }

    RunSite site_;
    std::shared_ptr<DatingEngine> engine_ = std::make_shared<DatingEngine>();
    ScopedEngine scoped_{engine_};
    FakeProgress progress_;
    FakeMainWindow main_;
};

TEST(RunOverAnArchive, TheLogTheWindowTakesIsReadByEveryStep) {
    constexpr Span kIn{1500, 1900};
    constexpr Span kOut{2500, 2600};
    struct Case {
        const char* what;
        Span plain;      // the plain log
        Span listed;     // the zip's entry as the last scan dated it
        bool rewritten;  // the zip changed since: the run's re-scan lists and dates it again
        Span now;        // the entry as the re-scan dates it
        bool plain_read;
        bool zipped_read;
    };
    for (const Case& c : {
             Case{"the plain log in, the entry out", kIn, kOut, false, kOut, true, false},
             Case{"the plain log out, the entry in", kOut, kIn, false, kIn, false, true},
             // The re-scan lists the rewritten zip afresh: its entry, now in the window, is read
             // as a new plain log would be.
             Case{"the entry in once the zip is listed again", kIn, kOut, true, kIn, true, true},
         }) {
        SCOPED_TRACE(c.what);
        ui_test::Boxes boxes(MsgAnswer::Ok);
        ArchiveRun world;
        const std::string cached = world.AddLogs(c.plain, c.listed, c.rewritten, c.now);
        EXPECT_EQ(world.Run(), ClsRunner::Ending::Recorded);

        for (const auto& box : boxes.shown) ADD_FAILURE() << box.prompt;
        const auto call = [](const std::string& path, std::size_t size, Span span) {
            return "SuperLog2_AddLog(0, " + path + ", " + std::to_string(size) + ", " +
                   std::to_string(span.first) + ", " + std::to_string(span.last) + ")";
        };
        std::vector<std::string> handed;
        std::vector<std::string> asked;
        if (c.plain_read) {
            handed.push_back(call(world.Site().LogFolder() + "/plain.log",
                                  ArchiveRun::PlainLine().size(), c.plain));
            asked.push_back("Dns2_CheckCache(192.0.2.1)");
        }
        if (c.zipped_read) {
            handed.push_back(call(cached, ArchiveRun::kZippedLogBytes, c.now));
            asked.insert(asked.end(), 3, "Dns2_CheckCache(192.0.2.2)");
        }
        EXPECT_EQ(world.Engine().CallsTo("SuperLog2_AddLog"), handed);
        EXPECT_EQ(world.Engine().CallsTo("Dns2_CheckCache"), asked);
        // The extraction makes the copy of an entry the window takes; a rewritten zip's entries
        // are all expanded by the re-scan, to be dated.
        EXPECT_EQ(fs::exists(cached), c.zipped_read || c.rewritten);
        if (c.zipped_read) {
            EXPECT_EQ(fs::file_size(cached), ArchiveRun::kZippedLogBytes);
        }
        EXPECT_TRUE(world.Progress().Saw("done 1"));
    }
}

}  // namespace
