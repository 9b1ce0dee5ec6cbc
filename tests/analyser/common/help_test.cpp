#include "analyser/common/help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "analyser/common/file_utils.h"
#include "analyser/common/launch_count.h"
#include "analyser/common/notices.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/services.h"
#include "analyser/common/silenced_messages.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/common/test_env.h"

namespace {
using common_test::IsolatedHome;
using ui_test::Boxes;

// The help pages of this build: the source tree's docs/help, since the test is not installed.
std::string Page(const std::string& name) {
    return FileUtils::FileUrl(Help::HelpFolder() + "/" + name + ".html");
}

TEST(Help, OnlineHelpOpensTheInstalledPageOfTheActiveWindowAfterOk) {
    IsolatedHome home;
    Boxes boxes(MsgAnswer::Ok);
    Services::Replace(&Services::active_window, [] {
        return std::optional<UiHooks::ActiveWindowInfo>({"FormOptions", 2});
    });
    Help::ShowOnlineHelp();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].key, "BnLv2006-OnlineHelp");
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::OkCancel);
    ASSERT_EQ(boxes.opened.size(), 1u);
    // No page of its own for the third tab: the window's page.
    EXPECT_EQ(boxes.opened[0], Page("FormOptions"));
    EXPECT_EQ(boxes.opened[0].rfind("file:///", 0), 0u);
    Help::ShowOnlineHelp("FormTestUrl8");
    EXPECT_EQ(boxes.opened.back(), Page("FormTestUrl"));
    Help::ShowOnlineHelp("Filters & tests");
    EXPECT_EQ(boxes.opened.back(), Page("index"));
    Services::Replace(&Services::active_window, nullptr);
    Help::ShowOnlineHelp();
    EXPECT_EQ(boxes.opened.back(), Page("index"));
}

TEST(Help, PagesAreChosenAmongTheFilesOfTheHelpFolder) {
    common_test::TempDir dir;
    const std::string folder = dir.str("help");
    std::filesystem::create_directories(folder);
    EXPECT_EQ(Help::HelpPagePath(folder, "FormOptions"), "");  // no index: no help
    for (const char* name : {"index", "FormTest", "FormTestUrl", "FormOptions", "FormOptions3"})
        ASSERT_TRUE(platform::write_file_atomic(folder + "/" + name + ".html", "<html></html>"));
    ASSERT_TRUE(platform::write_file_atomic(dir.str("secret.html"), "<html></html>"));
    struct Case {
        const char* topic;
        const char* page;
    };
    for (const Case& c : {Case{"FormOptions3", "FormOptions3"}, Case{"FormOptions2", "FormOptions"},
                          Case{"FormTestUrl8", "FormTestUrl"}, Case{"FormTest8", "FormTest"},
                          Case{"FormTestString3", "FormTest"}, Case{"Unknown", "index"},
                          Case{"", "index"}, Case{"../secret", "index"},
                          Case{"FormTest/../../secret", "index"}, Case{"Form Test", "index"}})
        EXPECT_EQ(Help::HelpPagePath(folder, c.topic), folder + "/" + c.page + ".html") << c.topic;
    EXPECT_EQ(Help::HelpPagePath("", "index"), "");
}

TEST(Help, InstalledPagesComeBeforeTheSourceTree) {
    common_test::TempDir dir;
    const std::string installed = dir.str("usr/share/logvane/help");
    std::filesystem::create_directories(installed);
    std::filesystem::create_directories(dir.str("usr/bin"));
    // Without an index the installed folder does not count.
    const std::string source = Help::HelpFolderFor({});
    ASSERT_FALSE(source.empty());
    EXPECT_TRUE(source.ends_with("docs/help")) << source;
    EXPECT_EQ(Help::HelpFolderFor(dir.str("usr/bin")), source);
    ASSERT_TRUE(platform::write_file_atomic(installed + "/index.html", "<html></html>"));
    EXPECT_EQ(Help::HelpFolderFor(dir.str("usr/bin")), installed);
}

// Every page of the help folder is reachable from the contents page, and every link of a page
// leads to a page that exists.
TEST(Help, ContentsPageLinksEveryPageAndNoLinkIsBroken) {
    const std::filesystem::path folder = Help::HelpFolder();
    const std::string index = platform::read_file(folder / "index.html").value_or("");
    ASSERT_FALSE(index.empty());
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".html") continue;
        const std::string name = entry.path().filename().string();
        const std::string text = platform::read_file(entry.path()).value_or("");
        EXPECT_NE(text.find("<title>"), std::string::npos) << name;
        for (std::size_t at = text.find("href=\""); at != std::string::npos;
             at = text.find("href=\"", at + 1)) {
            const std::size_t start = at + 6;
            const std::string target = text.substr(start, text.find('"', start) - start);
            EXPECT_TRUE(std::filesystem::is_regular_file(folder / target))
                << name << " links to " << target;
        }
        if (name == "index.html") continue;
        ++pages;
        EXPECT_NE(index.find("href=\"" + name + "\""), std::string::npos) << name;
    }
    EXPECT_GE(pages, 40);
    // The windows built so far have their page.
    for (const char* window : {"FormAbout", "FormEditComments", "FormOptions", "FormMain"})
        EXPECT_EQ(Help::HelpPagePath(folder.string(), window),
                  (folder / (std::string(window) + ".html")).string());
}

TEST(Help, CancelOpensNothingAndSilencedHelpOpensAtOnce) {
    IsolatedHome home;
    {
        Boxes boxes(MsgAnswer::Cancel);
        Help::ShowOnlineHelp("x");
        EXPECT_TRUE(boxes.opened.empty());
        EXPECT_FALSE(Notices::ConfirmUrlBrowser());
        EXPECT_EQ(boxes.shown.back().key, "BnLv2006-UrlBrowser");
    }
    // Without the window hooks a silenced box answers as remembered.
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, WinApi::kSilencedBoxesKey, "BnLv2006-UrlBrowser",
                       "no");
    EXPECT_TRUE(Notices::ConfirmUrlBrowser());
}

TEST(Messages, ResetDeletesEverySilencedKeyAfterOk) {
    IsolatedHome home;
    EXPECT_EQ(SilencedMessages::SilencedMessageKeys().size(), 24u);
    for (std::string_view key : SilencedMessages::SilencedMessageKeys())
        RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, WinApi::kSilencedBoxesKey, key, "no");
    {
        Boxes cancel(MsgAnswer::Cancel);
        SilencedMessages::ResetMessageBoxes();
        EXPECT_EQ(cancel.shown.size(), 1u);
        EXPECT_TRUE(WinApi::IsBoxSilenced("BnLv2006-VirtMem"));
    }
    Boxes ok(MsgAnswer::Ok);
    SilencedMessages::ResetMessageBoxes();
    EXPECT_EQ(ok.shown.size(), 2u);
    for (std::string_view key : SilencedMessages::SilencedMessageKeys())
        EXPECT_FALSE(WinApi::IsBoxSilenced(key)) << key;
}

TEST(LaunchCount, ReadsLeniently) {
    IsolatedHome home;
    EXPECT_EQ(LaunchCount::GetLaunchCount(), 0);
    EXPECT_EQ(LaunchCount::IncrementLaunchCount(), 1);
    EXPECT_EQ(LaunchCount::IncrementLaunchCount(), 2);
    struct Row {
        const char* stored;
        int count;
    };
    for (const Row& row : {Row{" 12 ", 12}, Row{"abc", 0}, Row{"", 0}, Row{"7.5", 8},
                           Row{"12 starts", 12}, Row{"-", 0}}) {
        RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "LaunchCount",
                           row.stored);
        EXPECT_EQ(LaunchCount::GetLaunchCount(), row.count) << row.stored;
    }
    LaunchCount::SetLaunchCount(41);
    EXPECT_EQ(LaunchCount::IncrementLaunchCount(), 42);
    EXPECT_EQ(RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "LaunchCount"),
              "42");
}

}  // namespace
