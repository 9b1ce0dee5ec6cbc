// The binding made from the list of exports: the list checked against the engine's headers (at
// compile time, export_checks.h), every member of the list reaching a fake under its export's name,
// and the real library bound by name with texts and records crossing both ways.
#include "analyser/engine/engine_library.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analyser/engine/export_checks.h"
#include "tests/analyser/common/test_env.h"
#include "tests/analyser/reports/recording_engine.h"

namespace {

using reports_test::RecordingEngine;

// A value of each parameter kind to call a member with.
#define LV_TEST_ARG_I32(name) 7
// The braces give the argument its exact type, so an export that takes a 64-bit number is called
// with a std::int64_t and not with a plain int.
#define LV_TEST_ARG_I64(name) \
    std::int64_t {            \
        7                     \
    }
#define LV_TEST_ARG_F32(name) 0.5F
#define LV_TEST_ARG_TIME(name) \
    EngineTime {               \
        7                      \
    }
#define LV_TEST_ARG_TEXT(name) "t"
#define LV_TEST_ARG_BYTES(name) "b"
#define LV_TEST_ARG_OPT_TEXT(name) std::nullopt
#define LV_TEST_ARG_ENGINE(name) \
    SearchEngineHandle {         \
        7                        \
    }
// Names a variable instead of a value: the code that expands the list must have a BrokenDownTime
// called tm in scope.
#define LV_TEST_ARG_TM_OUT(name) tm
// Pastes the kind onto the macro name, so LV_TEST_ARG(I32, x) becomes LV_TEST_ARG_I32(x) and then
// 7. A kind without a macro above does not compile.
#define LV_TEST_ARG(kind, name) LV_TEST_ARG_##kind(name)

// Expands the list of exports into one call for each member, collecting the names alongside, and
// then compares the two sequences place by place.
TEST(EngineListTest, EveryMemberOfTheListReachesAFakeUnderItsExportsName) {
    RecordingEngine fake;
    IEngine& engine = fake;
    BrokenDownTime tm;
    std::vector<std::string> names;
// For Lv2Date_localtime this becomes engine.Lv2Date_localtime(EngineTime{7}, tm) followed by
// storing its name. The result is cast to void because only the recording matters.
#define LV_CALL_MEMBER(result, name, ...)                     \
    (void)engine.name(LV_MAP_LIST(LV_TEST_ARG, __VA_ARGS__)); \
    names.emplace_back(#name);
    LV2_ANALYSER_EXPORTS(LV_CALL_MEMBER)
#undef LV_CALL_MEMBER
    ASSERT_EQ(fake.calls.size(), names.size());
    // rfind from position 0 tests for a prefix. The added "(" keeps a name from matching a longer
    // one that begins the same way.
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(fake.calls[i].rfind(names[i] + "(", 0), 0u) << fake.calls[i];
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size())
        << "an export is listed twice";
    // An absent optional text is recorded as (null), which keeps it apart from an empty one.
    EXPECT_EQ(fake.CallsTo("SearchEngines_Add"),
              (std::vector<std::string>{"SearchEngines_Add(7, t, t, 7, 7, (null))"}));
    EXPECT_EQ(fake.CallsTo("Lv2Date_localtime"), (std::vector<std::string>{"Lv2Date_localtime(7)"}))
        << "a record the engine fills is no argument";
}

TEST(EngineListTest, FallbacksAnswerTheScriptedNumberOrNothing) {
    RecordingEngine fake;
    fake.answers["Dns2_CheckCache"] = {4};
    fake.answers["Lv2Res_Init"] = {1};
    fake.answers["SearchEngines_Add"] = {42};
    fake.answers["ReportTopScripts_NextResult"] = {1};
    IEngine& engine = fake;
    // The scripted number is turned into each member's own result type: a plain 4 here, then true
    // for 1, then a handle holding 42.
    EXPECT_EQ(engine.Dns2_CheckCache("10.0.0.1"), 4);
    EXPECT_TRUE(engine.Lv2Res_Init("/lib.so"));
    EXPECT_EQ(engine.SearchEngines_Add(1, "n", "h", 0, 0, "p"), SearchEngineHandle{42});
    EXPECT_EQ(engine.ReportTopScripts_NextResult(), std::nullopt) << "rows are never scripted";
    // Without a script a text comes back empty, and the totals below come back as zeros.
    EXPECT_EQ(engine.Lv2Dll_GetFileVersionBstr(), "");
    EXPECT_EQ(engine.ReportTopScripts_Totals().hits, 0);
}

// Opens the real library anew for each test. If it cannot be loaded, the fatal check in SetUp
// keeps the test body from running on a null pointer.
class EngineLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        library_ = EngineLibrary::Open(LV2DLL_LIBRARY_PATH, error);
        ASSERT_NE(library_, nullptr) << error;
    }
    std::unique_ptr<EngineLibrary> library_;
    common_test::TempDir dir_;
};

TEST_F(EngineLibraryTest, BindsEveryListedExportOfTheRealLibrary) {
    EXPECT_EQ(library_->Path(), LV2DLL_LIBRARY_PATH);
    EXPECT_FALSE(library_->Lv2Dll_GetFileVersionBstr().empty());
    EXPECT_EQ(library_->Lv2_InitRun(), 1);
    // The lowest 64-bit number is passed as the extreme case for a wide argument.
    EXPECT_EQ(library_->SetOption_Int64(1, INT64_MIN), 1);
    EXPECT_EQ(library_->Lv2_UnInitRun(), 1);
    std::string error;
    // A missing file gives null and a message in error; nothing is thrown.
    EXPECT_EQ(EngineLibrary::Open(dir_.str("nothing.so"), error), nullptr);
    EXPECT_NE(error.find("could not be loaded"), std::string::npos) << error;
}

TEST_F(EngineLibraryTest, TextsAndRecordsCrossBothWays) {
    // A host with a letter outside ASCII goes in as the engine's bytes and comes back as text,
    // through a record the engine fills (its texts freed by the binding).
    ASSERT_EQ(library_->Spam_InitApp(), 1);
    // Points the cache at the test's own temporary directory before the first entry is added.
    ASSERT_EQ(library_->Spam_SetCacheFullPath(dir_.str("SpamCache.CSV")), 1);
    // The literal is split after \xBC because a hex escape takes in every hex digit that follows,
    // and the c of "cher" is one.
    ASSERT_EQ(library_->Spam_AddToCache(1, -1, -1,
                                        "b\xC3\xBC"
                                        "cher.example",
                                        "/p"),
              1);
    ASSERT_EQ(library_->Spam_EnumInit(), 1);
    std::vector<SpamCacheEntry> entries;
    while (std::optional<SpamCacheEntry> entry = library_->Spam_EnumNext())
        entries.push_back(*entry);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].host_pattern,
              "b\xC3\xBC"
              "cher.example");
    EXPECT_EQ(entries[0].path_pattern, "/p");
    EXPECT_EQ(entries[0].mode, 1);
    EXPECT_EQ(library_->Spam_DeleteFromCache("b\xC3\xBC"
                                             "cher.example",
                                             "/p"),
              1);
    // EnumInit gave 1 while there was an entry; with the only one deleted it gives 0.
    EXPECT_EQ(library_->Spam_EnumInit(), 0);
    EXPECT_EQ(library_->Spam_UnInitApp(), 1);

    BrokenDownTime tm;
    // Fixes the zone, so the hour below does not depend on the machine. These date calls report
    // success with 0, unlike the Spam calls above, which use 1.
    ASSERT_EQ(library_->Lv2Date_SetLocalZone("UTC"), 0);
    // 86400 + 3661 seconds is one day, one hour, one minute and one second, so 2 January 1970,
    // 01:01:01. The text form below must lead back to the same number.
    EXPECT_EQ(library_->Lv2Date_localtime(86400 + 3661, tm), 0);
    EXPECT_EQ(tm.tm_mday, 2);
    EXPECT_EQ(tm.tm_hour, 1);
    EXPECT_EQ(library_->Lv2Date_UtcStringToUtc("1970-01-02 01:01:01"), 86400 + 3661);
}

}  // namespace
