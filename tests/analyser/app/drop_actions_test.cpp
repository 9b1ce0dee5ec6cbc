// The two drop actions of report links: the WHOIS hint and adding a spam referrer.
#include "analyser/app/drop_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/app/ole_dnd_state.h"
#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/common/win_api.h"
#include "tests/analyser/app/spam_cache_engine.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/site/site_test_support.h"

namespace {
using app_test::SpamCache;
using site_test::ProgramState;
using ui_test::Boxes;

// Drives the drop handler with a recording engine and recorded message boxes, so the order of
// engine calls and the exact questions can be compared.
TEST(DropActions, SpamReferrerIsShownAskedForAndAddedOnceTheValueIsReal) {
    ProgramState state;
    Boxes boxes(MsgAnswer::Yes);
    auto engine = std::make_shared<SpamCache>();
    Services::Replace(&Services::engine, engine);
    // A reference, not a copy, so later checks see the calls made in the meantime.
    const std::vector<std::string>& calls = engine->calls;
    // A dash or blanks stand for no value: neither a box nor an engine call may follow.
    for (const char* value : {"-", "  ", " - "}) {
        OleDnd::CurrentDroppedValue = value;
        DropActions::DoDropAction(102);
    }
    // An action number without a handler does nothing.
    DropActions::DoDropAction(7);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(boxes.shown.empty());

    OleDnd::CurrentDroppedValue = "  http://www.spam.example/casino/win.htm ";
    DropActions::DoDropAction(102);
    DropActions::DoDropAction(102);
    EXPECT_EQ(calls, (std::vector<std::string>{"init", "ratio 0.2", "path",
                                               "add 1 -1 -1 spam.example /casino/win.htm",
                                               "add 1 -1 -1 spam.example /casino/win.htm"}));
    // Two drops with a question and a notice each make four boxes.
    ASSERT_EQ(boxes.shown.size(), 4u);
    // The question shows the value and can never be silenced.
    EXPECT_EQ(boxes.shown[0].prompt,
              "Add this referrer to the master list of spam referrers?\n\n"
              "http://www.spam.example/casino/win.htm");
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(boxes.shown[0].key.empty());
    // Unlike the question, the notice carries a key.
    EXPECT_EQ(boxes.shown[1].key, "BnLv2006-Drop102");
    EXPECT_EQ(boxes.shown[1].prompt,
              "The referrer has been added to the master list of spam referrers.");

    DropActions::DoDropAction(101);
    EXPECT_NE(boxes.shown.back().prompt.find("WHOIS"), std::string::npos);
    EXPECT_TRUE(boxes.shown.back().key.empty());
    // The dropped value is shared by the whole program, so it is cleared for the tests that
    // follow.
    OleDnd::CurrentDroppedValue.clear();
}

TEST(DropActions, SpamReferrerIsNotAddedWhenRefusedOrHoldingControlCharacters) {
    ProgramState state;
    auto engine = std::make_shared<SpamCache>();
    Services::Replace(&Services::engine, engine);
    {
        // The block ends this object before the one answering Yes is made.
        Boxes no(MsgAnswer::No);
        OleDnd::CurrentDroppedValue = "http://spam.example/";
        DropActions::DoDropAction(102);
        ASSERT_EQ(no.shown.size(), 1u);
        EXPECT_EQ(no.shown[0].buttons, MsgButtons::YesNo);
    }
    // With Yes as the answer, only the value itself can be the reason that nothing is added.
    Boxes yes(MsgAnswer::Yes);
    for (const char* value :
         {"http://spam.example/\nhttp://other.example/", "http://a\x01.example/"}) {
        OleDnd::CurrentDroppedValue = value;
        DropActions::DoDropAction(102);
    }
    EXPECT_TRUE(engine->calls.empty());
    // One box for each of the two values: the refusal is shown in place of the question.
    ASSERT_EQ(yes.shown.size(), 2u);
    EXPECT_NE(yes.shown[0].prompt.find("control character"), std::string::npos);
    OleDnd::CurrentDroppedValue.clear();
}

}  // namespace
