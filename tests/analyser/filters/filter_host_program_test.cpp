// The program's filter host: warnings go to the program's message box, and dropped values are
// read on the web site open in the main window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analyser/common/services.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/filters/filter_tests.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/filter_host_program.h"
#include "analyser/site/globals.h"

namespace {

TEST(ProgramFilterHost, WarnsThroughTheMessageBoxAndReadsDropsOnTheOpenSite) {
    std::string shown;
    MsgIcon icon = MsgIcon::None;
    // The lambda writes to this test's locals by reference, so it must not stay installed after
    // the test returns.
    Services::Replace(&Services::message_box,
                      [&](std::string_view prompt, MsgButtonSet, MsgIcon box_icon, std::string_view,
                          std::string_view) {
                          shown = std::string(prompt);
                          icon = box_icon;
                          return MsgAnswer::Ok;
                      });
    Services::Replace(&Services::filter_host, FilterHost::ProgramHost());

    FilterTests::NewTestById(10)->ShowSingleLineError();
    EXPECT_EQ(shown, "File names cannot contain a slash.");
    EXPECT_EQ(icon, MsgIcon::Exclamation);

    auto directory = FilterTests::NewTestById(9);
    // With no site open there is nothing to read the path against, and the dropped value comes
    // back unchanged.
    Globals::SetCurrentWebsite(nullptr);
    EXPECT_EQ(directory->GuessFromDroppedValue(9, "/docs/a.htm"), "/docs/a.htm");
    auto site = std::make_unique<ClsWebsite>();
    site->HomePageUrl.SetFullUrl("http://www.example.com/");
    // The home page is set before this move, which leaves site null. The same drop now shortens to
    // its directory, /docs/.
    Globals::SetCurrentWebsite(std::move(site));
    EXPECT_EQ(directory->GuessFromDroppedValue(9, "/docs/a.htm"), "/docs/");
    EXPECT_EQ(FilterTests::NewTestById(2)->GuessFromDroppedValue(18, "/x.htm"), "www.example.com");
    EXPECT_EQ(directory->EditForm(), nullptr);

    Globals::SetCurrentWebsite(nullptr);
    Services::Replace(&Services::filter_host, nullptr);
    Services::Replace(&Services::message_box, nullptr);
}

}  // namespace
