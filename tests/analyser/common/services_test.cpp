// The services record: what the accessors of the analyser's base read from it, the defaults of an
// empty record, and changing one member or a whole record for a scope.
#include "analyser/common/services.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/common/ui_hooks.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/common/test_services.h"

namespace {

// An engine that counts the calls it did not answer itself.
class CountingEngine final : public IEngine {
public:
    int unbound = 0;

protected:
    std::int64_t Unbound(const EngineCall& /*call*/) override {
        ++unbound;
        return 7;
    }
};

TEST(Services, AnEmptyRecordGivesEveryDefault) {
    test_services::Scoped scope{Services{}};
    // The engine that calls nothing answers 0.
    EXPECT_EQ(Engine::Current().Lv2_InitRun(), 0);
    // Without a message box an OK-only box answers OK and a question is declined.
    EXPECT_EQ(UiHooks::MessageBox("note", MsgButtons::Ok, MsgIcon::Information), MsgAnswer::Ok);
    EXPECT_NE(UiHooks::MessageBox("sure?", MsgButtons::YesNo, MsgIcon::Question), MsgAnswer::Yes);
    EXPECT_FALSE(UiHooks::ActiveWindow().has_value());
}

TEST(Services, TheAccessorsReadTheInstalledRecord) {
    auto engine = std::make_shared<CountingEngine>();
    ui_test::Boxes boxes(MsgAnswer::Yes);
    Services record;
    record.engine = engine;
    boxes.AddTo(record);
    record.active_window = [] { return UiHooks::ActiveWindowInfo{.name = "FormMain", .tab = 2}; };
    {
        test_services::Scoped scope(record);
        EXPECT_EQ(&Engine::Current(), engine.get());
        EXPECT_EQ(Engine::Current().Lv2_InitRun(), 7);
        EXPECT_EQ(engine->unbound, 1);
        EXPECT_EQ(UiHooks::MessageBox("sure?", MsgButtons::YesNo, MsgIcon::Question),
                  MsgAnswer::Yes);
        UiHooks::OpenUrl("https://example.com/");
        ASSERT_TRUE(UiHooks::ActiveWindow().has_value());
        EXPECT_EQ(UiHooks::ActiveWindow()->tab, 2);
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].prompt, "sure?");
    EXPECT_EQ(boxes.opened, std::vector<std::string>{"https://example.com/"});
    // The scope put the record before it back: the engine is no longer called.
    EXPECT_NE(&Engine::Current(), engine.get());
}

TEST(Services, ReplaceChangesOneMemberAndKeepsTheOthers) {
    auto first = std::make_shared<CountingEngine>();
    auto second = std::make_shared<CountingEngine>();
    Services record;
    record.engine = first;
    record.open_url = [](std::string_view) {};
    test_services::Scoped scope(record);
    Services::Replace(&Services::engine, second);
    EXPECT_EQ(Services::Current().engine, second);
    EXPECT_TRUE(static_cast<bool>(Services::Current().open_url));
    Services::Replace(&Services::engine, nullptr);
    EXPECT_EQ(Engine::Current().Lv2_InitRun(), 0);
    EXPECT_EQ(first->unbound + second->unbound, 0);
}

}  // namespace
