// The two drop actions of report links: the WHOIS hint and adding a spam referrer.
#include "analyser/app/drop_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyser/app/ole_dnd_state.h"
#include "analyser/common/engine_calls.h"
#include "analyser/common/win_api.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/site/site_test_support.h"

namespace {
using site_test::ProgramState;
using ui_test::Boxes;

TEST(DropActions, SpamReferrerIsAddedOnceTheValueIsReal) {
    ProgramState state;
    Boxes boxes(WinApi::vbOK);
    std::vector<std::string> calls;
    Engine::Calls().Spam_InitApp = [&] {
        calls.push_back("init");
        return 1;
    };
    Engine::Calls().Spam_SetBlackMinRatio = [&](float r) {
        calls.push_back("ratio " + std::to_string(r).substr(0, 3));
        return 1;
    };
    Engine::Calls().Spam_SetCacheFullPath = [&](const std::string& p) {
        calls.push_back(p.ends_with("SpamCache.CSV") ? "path" : "bad path " + p);
        return 1;
    };
    Engine::Calls().Spam_AddToCache = [&](int mode, int black, int white, const std::string& host,
                                          const std::string& path) {
        calls.push_back("add " + std::to_string(mode) + " " + std::to_string(black) + " " +
                        std::to_string(white) + " " + host + " " + path);
        return 1;
    };
    for (const char* value : {"-", "  ", " - "}) {
        OleDnd::CurrentDroppedValue = value;
        LvUtils::DoDropAction(102);
    }
    LvUtils::DoDropAction(7);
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
    EXPECT_TRUE(boxes.shown.back().key.empty());
    OleDnd::CurrentDroppedValue.clear();
}

}  // namespace
