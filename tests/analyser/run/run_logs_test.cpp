// The log preparation of a run with a recording engine: the memory check and its ratio, and a
// compressed log whose entry cannot be extracted.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analyser/common/reg_util.h"
#include "analyser/common/win_api.h"
#include "analyser/run/cls_runner.h"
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

    EXPECT_FALSE(listed.Selected);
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
