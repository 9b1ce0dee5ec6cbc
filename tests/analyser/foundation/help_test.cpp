/*
 * Exercises online help, drop actions, the reset of silenced message boxes and the launch counter
 * without a real window, browser or spam engine. Tests set up a ProgramState first and, where
 * boxes or pages matter, a recorder that takes over the UI hooks and answers every box with one
 * button. The functions under test then run, and the test compares the recorded prompts, keys,
 * addresses and engine calls. Hooks, engine calls, the dropped value and the stored settings are
 * shared by the whole program, so the order of set-up and the life of the recorder matter.
 */
#include "analyser/foundation/lv_utils_help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyser/foundation/engine_calls.h"
#include "analyser/foundation/ole_dnd_state.h"
#include "analyser/foundation/reg_util.h"
#include "analyser/foundation/spam_mgr.h"
#include "analyser/foundation/ui_hooks.h"
#include "analyser/foundation/win_api.h"
#include "site_test_support.h"

namespace {
using site_test::ProgramState;

// Records every message box and answers with a fixed button.
class Boxes {
public:
    // The hooks capture this, so the object must stay in place while they are set. Prompt and key
    // arrive as views and are copied, because the records outlive the call.
    explicit Boxes(int answer) {
        UiHooks::SetMessageBox([this, answer](std::string_view prompt, int buttons, int icon,
                                              std::string_view key, std::string_view) {
            shown.push_back({std::string(prompt), buttons, icon, std::string(key)});
            return answer;
        });
        UiHooks::SetOpenUrl([this](std::string_view url) { opened.emplace_back(url); });
    }
    // Also drops the active-window hook, which the constructor does not set but a test may.
    ~Boxes() {
        UiHooks::SetMessageBox(nullptr);
        UiHooks::SetOpenUrl(nullptr);
        UiHooks::SetActiveWindow(nullptr);
    }
    struct Box {
        std::string prompt;
        int buttons;
        int icon;
        std::string key;
    };
    std::vector<Box> shown;
    std::vector<std::string> opened;
};

TEST(Help, OnlineHelpOpensThePageOfTheActiveWindowAfterOk) {
    ProgramState state;
    Boxes boxes(WinApi::vbOK);
    UiHooks::SetActiveWindow([] {
        // Name and number are joined, so "FormOptions" and 2 ask for the page "FormOptions2".
        // Without a number the name stands alone.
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
    // A page passed in takes the place of the active window. It must be escaped, since a bare "&"
    // would end the page parameter in the address.
    LvUtils::ShowOnlineHelp("Filters & tests");
    EXPECT_EQ(boxes.opened.back().substr(boxes.opened.back().find("page=")),
              "page=Filters%20%26%20tests");
    UiHooks::SetActiveWindow(nullptr);
    LvUtils::ShowOnlineHelp();
    // With neither an argument nor an active window the page is "Unknown".
    EXPECT_EQ(boxes.opened.back().substr(boxes.opened.back().find("page=")), "page=Unknown");
}

TEST(Help, CancelOpensNothingAndSilencedHelpOpensAtOnce) {
    ProgramState state;
    {
        // The inner block ends the recorder, and with it the hooks, before the silenced case
        // below.
        Boxes boxes(WinApi::vbCancel);
        LvUtils::ShowOnlineHelp("x");
        EXPECT_TRUE(boxes.opened.empty());
        EXPECT_FALSE(LvUtils::ConfirmUrlBrowser());
        EXPECT_EQ(boxes.shown.back().key, "BnLv2006-UrlBrowser");
    }
    // Without the window hooks a silenced box answers as remembered.
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, WinApi::kSilencedBoxesKey, "BnLv2006-UrlBrowser",
                       "no");
    // The stored "no" silences the box; it is not a refusal, so the question counts as confirmed.
    EXPECT_TRUE(LvUtils::ConfirmUrlBrowser());
}

TEST(DropActions, SpamReferrerIsAddedOnceTheValueIsReal) {
    ProgramState state;
    Boxes boxes(WinApi::vbOK);
    std::vector<std::string> calls;
    Engine::Calls().Spam_InitApp = [&] {
        calls.push_back("init");
        return 1;
    };
    Engine::Calls().Spam_SetBlackMinRatio = [&](float r) {
        // to_string gives six decimals, as in "0.200000". Three characters are enough to compare.
        calls.push_back("ratio " + std::to_string(r).substr(0, 3));
        return 1;
    };
    Engine::Calls().Spam_SetCacheFullPath = [&](const std::string& p) {
        // The folder differs from run to run, so only the end of the path is checked.
        calls.push_back(p.ends_with("SpamCache.CSV") ? "path" : "bad path " + p);
        return 1;
    };
    Engine::Calls().Spam_AddToCache = [&](int mode, int black, int white, const std::string& host,
                                          const std::string& path) {
        calls.push_back("add " + std::to_string(mode) + " " + std::to_string(black) + " " +
                        std::to_string(white) + " " + host + " " + path);
        return 1;
    };
    // A lone dash or blanks mean that nothing was dropped, also when the dash has blanks around
    // it.
    for (const char* value : {"-", "  ", " - "}) {
        OleDnd::CurrentDroppedValue = value;
        LvUtils::DoDropAction(102);
    }
    LvUtils::DoDropAction(7);
    // Neither an empty value nor the unknown action 7 may even start the engine.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(boxes.shown.empty());

    OleDnd::CurrentDroppedValue = "  http://www.spam.example/casino/win.htm ";
    LvUtils::DoDropAction(102);
    LvUtils::DoDropAction(102);
    EXPECT_EQ(calls, (std::vector<std::string>{"init", "ratio 0.2", "path",
                                               "add 1 -1 -1 spam.example /casino/win.htm",
                                               "add 1 -1 -1 spam.example /casino/win.htm"}));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].key, "BnLv2006-Drop102");
    EXPECT_EQ(boxes.shown[0].prompt,
              "The referrer has been added to the master list of spam referrers.");

    LvUtils::DoDropAction(101);
    EXPECT_NE(boxes.shown.back().prompt.find("WHOIS"), std::string::npos);
    // This box has no key, unlike that of action 102.
    EXPECT_TRUE(boxes.shown.back().key.empty());
    // The dropped value is shared, so it is emptied for the tests that follow.
    OleDnd::CurrentDroppedValue.clear();
}

TEST(Messages, ResetDeletesEverySilencedKeyAfterOk) {
    ProgramState state;
    // The count is fixed on purpose: a key added to or taken from the list must be changed here
    // too.
    EXPECT_EQ(LvUtils::SilencedMessageKeys().size(), 24u);
    for (std::string_view key : LvUtils::SilencedMessageKeys())
        RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, WinApi::kSilencedBoxesKey, key, "no");
    {
        Boxes cancel(WinApi::vbCancel);
        LvUtils::ResetMessageBoxes();
        // One box is the question itself. After Cancel the keys must still be there, checked on
        // one of them.
        EXPECT_EQ(cancel.shown.size(), 1u);
        EXPECT_TRUE(WinApi::IsBoxSilenced("BnLv2006-VirtMem"));
    }
    Boxes ok(WinApi::vbOK);
    LvUtils::ResetMessageBoxes();
    // After OK a second box follows the question.
    EXPECT_EQ(ok.shown.size(), 2u);
    for (std::string_view key : LvUtils::SilencedMessageKeys())
        EXPECT_FALSE(WinApi::IsBoxSilenced(key)) << key;
}

TEST(LaunchCount, ReadsLeniently) {
    ProgramState state;
    EXPECT_EQ(LvUtils::GetLaunchCount(), 0);
    EXPECT_EQ(LvUtils::IncrementLaunchCount(), 1);
    EXPECT_EQ(LvUtils::IncrementLaunchCount(), 2);
    struct Row {
        const char* stored;
        int count;
    };
    // Blanks are skipped and a leading number is enough, so "12 starts" gives 12. A fraction is
    // rounded, 7.5 to 8, and text without a number gives 0.
    for (const Row& row : {Row{" 12 ", 12}, Row{"abc", 0}, Row{"", 0}, Row{"7.5", 8},
                           Row{"12 starts", 12}, Row{"-", 0}}) {
        RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "LaunchCount",
                           row.stored);
        EXPECT_EQ(LvUtils::GetLaunchCount(), row.count) << row.stored;
    }
    LvUtils::SetLaunchCount(41);
    // The counter goes on from the stored 41 and is written back as text.
    EXPECT_EQ(LvUtils::IncrementLaunchCount(), 42);
    EXPECT_EQ(RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "LaunchCount"),
              "42");
}

}  // namespace
