#include "analyser/common/lv_utils_help.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "analyser/common/reg_util.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/common/test_env.h"

namespace {
using common_test::IsolatedHome;
using ui_test::Boxes;

TEST(Help, OnlineHelpOpensThePageOfTheActiveWindowAfterOk) {
    IsolatedHome home;
    Boxes boxes(WinApi::vbOK);
    UiHooks::SetActiveWindow([] {
        return std::optional<UiHooks::ActiveWindowInfo>({"FormOptions", 2});
    });
    LvUtils::ShowOnlineHelp();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].key, "BnLv2006-OnlineHelp");
    EXPECT_EQ(boxes.shown[0].buttons, WinApi::vbOKCancel);
    ASSERT_EQ(boxes.opened.size(), 1u);
    EXPECT_EQ(boxes.opened[0],
              std::string(LvUtils::kMakerSite) + "/go/lv2006-helpdocs.asp?page=FormOptions2");
    UiHooks::SetActiveWindow([] {
        return std::optional<UiHooks::ActiveWindowInfo>({"FormOptions", std::nullopt});
    });
    LvUtils::ShowOnlineHelp();
    EXPECT_EQ(boxes.opened.back().substr(boxes.opened.back().find("page=")), "page=FormOptions");
    LvUtils::ShowOnlineHelp("Filters & tests");
    EXPECT_EQ(boxes.opened.back().substr(boxes.opened.back().find("page=")),
              "page=Filters%20%26%20tests");
    UiHooks::SetActiveWindow(nullptr);
    LvUtils::ShowOnlineHelp();
    EXPECT_EQ(boxes.opened.back().substr(boxes.opened.back().find("page=")), "page=Unknown");
}

TEST(Help, CancelOpensNothingAndSilencedHelpOpensAtOnce) {
    IsolatedHome home;
    {
        Boxes boxes(WinApi::vbCancel);
        LvUtils::ShowOnlineHelp("x");
        EXPECT_TRUE(boxes.opened.empty());
        EXPECT_FALSE(LvUtils::ConfirmUrlBrowser());
        EXPECT_EQ(boxes.shown.back().key, "BnLv2006-UrlBrowser");
    }
    // Without the window hooks a silenced box answers as remembered.
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, WinApi::kSilencedBoxesKey, "BnLv2006-UrlBrowser",
                       "no");
    EXPECT_TRUE(LvUtils::ConfirmUrlBrowser());
}

TEST(Messages, ResetDeletesEverySilencedKeyAfterOk) {
    IsolatedHome home;
    EXPECT_EQ(LvUtils::SilencedMessageKeys().size(), 24u);
    for (std::string_view key : LvUtils::SilencedMessageKeys())
        RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, WinApi::kSilencedBoxesKey, key, "no");
    {
        Boxes cancel(WinApi::vbCancel);
        LvUtils::ResetMessageBoxes();
        EXPECT_EQ(cancel.shown.size(), 1u);
        EXPECT_TRUE(WinApi::IsBoxSilenced("BnLv2006-VirtMem"));
    }
    Boxes ok(WinApi::vbOK);
    LvUtils::ResetMessageBoxes();
    EXPECT_EQ(ok.shown.size(), 2u);
    for (std::string_view key : LvUtils::SilencedMessageKeys())
        EXPECT_FALSE(WinApi::IsBoxSilenced(key)) << key;
}

TEST(LaunchCount, ReadsLeniently) {
    IsolatedHome home;
    EXPECT_EQ(LvUtils::GetLaunchCount(), 0);
    EXPECT_EQ(LvUtils::IncrementLaunchCount(), 1);
    EXPECT_EQ(LvUtils::IncrementLaunchCount(), 2);
    struct Row {
        const char* stored;
        int count;
    };
    for (const Row& row : {Row{" 12 ", 12}, Row{"abc", 0}, Row{"", 0}, Row{"7.5", 8},
                           Row{"12 starts", 12}, Row{"-", 0}}) {
        RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "LaunchCount",
                           row.stored);
        EXPECT_EQ(LvUtils::GetLaunchCount(), row.count) << row.stored;
    }
    LvUtils::SetLaunchCount(41);
    EXPECT_EQ(LvUtils::IncrementLaunchCount(), 42);
    EXPECT_EQ(RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "LaunchCount"),
              "42");
}

}  // namespace
