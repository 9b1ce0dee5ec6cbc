// The two drop actions of report links: the WHOIS hint and adding a spam referrer.
#include "analyser/app/drop_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/app/ole_dnd_state.h"
#include "analyser/common/i_engine.h"
#include "analyser/common/win_api.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/site/site_test_support.h"

namespace {
using site_test::ProgramState;
using ui_test::Boxes;

// An engine whose spam cache writes down what it is given.
struct SpamCache : IEngine {
    std::int32_t Spam_InitApp() override {
        calls.push_back("init");
        return 1;
    }
    std::int32_t Spam_SetBlackMinRatio(float r) override {
        calls.push_back("ratio " + std::to_string(r).substr(0, 3));
        return 1;
    }
    std::int32_t Spam_SetCacheFullPath(std::string_view p) override {
        calls.push_back(p.ends_with("SpamCache.CSV") ? "path" : "bad path " + std::string(p));
        return 1;
    }
    std::int32_t Spam_AddToCache(std::int32_t mode, std::int32_t black, std::int32_t white,
                                 std::string_view host, std::string_view path) override {
        calls.push_back("add " + std::to_string(mode) + " " + std::to_string(black) + " " +
                        std::to_string(white) + " " + std::string(host) + " " + std::string(path));
        return 1;
    }
    std::vector<std::string> calls;
};

TEST(DropActions, SpamReferrerIsAddedOnceTheValueIsReal) {
    ProgramState state;
    Boxes boxes(WinApi::vbOK);
    auto engine = std::make_shared<SpamCache>();
    Engine::SetCurrent(engine);
    const std::vector<std::string>& calls = engine->calls;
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
