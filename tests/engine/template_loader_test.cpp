/*
 * Checks the functions that load a template library at run time and pass requests for its
 * resources on to it. The loaded library is state shared by the whole process: Lv2Res_Init sets
 * it, the other calls use it, and Lv2Res_UnInit answers 1 when it released one and 0 when there
 * was none. The fixture therefore empties that state after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lv2dll.h"
#include "platform/atomic_file.h"
#include "test_files.h"

namespace {

// Takes the length from the four bytes in front of the text instead of stopping at the first zero
// byte, then frees the text. Null becomes "<null>", so a missing answer fails a comparison and
// does not crash.
std::string Text(BSTR text) {
    std::string out = text != nullptr ? std::string(text, *reinterpret_cast<uint32_t*>(text - 4))
                                      : std::string("<null>");
    Lv2_FreeBstr(text);
    return out;
}

class TemplateLoader : public ::testing::Test {
protected:
    // Releases until the answer is 0, so a test that stops early leaves no library for the next
    // one.
    void TearDown() override {
        while (Lv2Res_UnInit() != 0) {
        }
    }
};

TEST_F(TemplateLoader, ForwardersAnswerNothingWithoutALibrary) {
    EXPECT_EQ(Lv2Res_GetRcData("TopUrls-htm.xsl"), nullptr);
    EXPECT_EQ(Lv2Res_GetFileVersionBstr(), nullptr);
    engine_test::TempDir dir;
    const std::string file = dir.file("never-written.xsl");
    EXPECT_EQ(Lv2Res_SaveRcDataToDisk("TopUrls-htm.xsl", file.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(Lv2Res_UnInit(), 0);
}

TEST_F(TemplateLoader, ServesTheRealLibraryAndReleasesItOnce) {
    ASSERT_NE(Lv2Res_Init(LV_TEST_LV2RES_PATH), 0);
    EXPECT_EQ(Text(Lv2Res_GetFileVersionBstr()), "2.0.0.16");  // SetFullPath was called
    // The name is written in a different case from the other lookups, so this also shows that
    // resource names ignore case.
    const std::string sheet = Text(Lv2Res_GetRcData("topurls-HTM.xsl"));
    EXPECT_NE(sheet.find("xsl:stylesheet"), std::string::npos);
    EXPECT_EQ(Lv2Res_GetRcData("NoSuchReport-htm.xsl"), nullptr);

    engine_test::TempDir dir;
    const std::string file = dir.file("TopUrls.tee");
    EXPECT_EQ(Lv2Res_SaveRcDataToDisk("TopUrls.tee", file.c_str()), 1);
    EXPECT_TRUE(platform::read_file(file).has_value());

    EXPECT_EQ(Lv2Res_UnInit(), 1);
    EXPECT_EQ(Lv2Res_UnInit(), 0);
    EXPECT_EQ(Lv2Res_GetRcData("TopUrls-htm.xsl"), nullptr);
}

// Each function is looked up on its own: the missing ones answer null or 0, while Lv2Res_GetRcData
// still works.
TEST_F(TemplateLoader, ALibraryWithoutSomeFunctionsLoadsAndAnswersNothingForThem) {
    ASSERT_NE(Lv2Res_Init(LV_TEST_PARTIAL_LIBRARY_PATH), 0);
    EXPECT_EQ(Text(Lv2Res_GetRcData("x")), "x");
    EXPECT_EQ(Lv2Res_GetFileVersionBstr(), nullptr);
    engine_test::TempDir dir;
    const std::string file = dir.file("never-written.tee");
    EXPECT_EQ(Lv2Res_SaveRcDataToDisk("x", file.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(TemplateLoader, EmptyPathChangesNothingAndAFailedLoadLeavesNoLibrary) {
    ASSERT_NE(Lv2Res_Init(LV_TEST_LV2RES_PATH), 0);
    EXPECT_EQ(Lv2Res_Init(""), 0);
    EXPECT_EQ(Lv2Res_Init(nullptr), 0);
    EXPECT_EQ(Text(Lv2Res_GetFileVersionBstr()), "2.0.0.16") << "an empty path keeps the library";

    // Unlike an empty path, a path that cannot be loaded costs the library already in place, so
    // the release below finds nothing.
    EXPECT_EQ(Lv2Res_Init("/nonexistent/libLv2Res.so"), 0);
    EXPECT_EQ(Lv2Res_GetRcData("TopUrls-htm.xsl"), nullptr);
    EXPECT_EQ(Lv2Res_UnInit(), 0);
}

TEST_F(TemplateLoader, ASecondInitReleasesTheFirstLibrary) {
    ASSERT_NE(Lv2Res_Init(LV_TEST_LV2RES_PATH), 0);
    ASSERT_NE(Lv2Res_Init(LV_TEST_PARTIAL_LIBRARY_PATH), 0);
    EXPECT_EQ(Lv2Res_UnInit(), 1);
    // Nothing of the first library is still counted as loaded.
    EXPECT_EQ(Lv2Res_UnInit(), 0);
}

}  // namespace
