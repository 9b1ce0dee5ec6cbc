/*
 * Exercises a web site's life: program-wide singletons, the numbered folder a site is saved in,
 * reopening it, listing saved sites, and copying support files beside its reports. A ProgramState
 * comes first in each test, because it isolates the folders and recreates the singletons that
 * later calls to Globals rely on. Sites get a folder from Realize or SetId and are read back from
 * disk into a second object, so the checks cover what was saved and not what is still in memory.
 * Engines and message boxes are swapped through Services to record calls and prompts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_singletons.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/cls_website_summaries.h"
#include "analyser/site/globals.h"
#include "analyser/site/site_reports.h"
#include "analyser/site/website_folders.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/site/site_test_support.h"

namespace {
namespace fs = std::filesystem;
using site_test::ProgramState;

// The path ends with a slash, so callers append a folder name directly. It needs live settings:
// after ReleaseSingletons, Settings() is null until ClearCurrentWebsite creates it again.
std::string WebsitesFolder() {
    return Globals::Settings()->Path_WebsitesFolderWithSlash();
}

// The site exists only in memory and has no id yet; Realize picks one and writes its files. The
// title is what tells sites apart once they are read back.
std::unique_ptr<ClsWebsite> NewSite(const std::string& title) {
    auto site = std::make_unique<ClsWebsite>(Globals::Settings());
    site->Title = title;
    site->SetHomePageUrl("http://www.example.com/shop/");
    site->ReportsFolder = "/tmp/reports";
    return site;
}

// ProgramState has already called ClearCurrentWebsite once, which created the objects. The second
// call must drop the current site yet keep the same pointers, since other code may hold them.
TEST(Globals, ClearCurrentWebsiteCreatesTheSingletonsOnce) {
    ProgramState state;
    ClsSingletons* singletons = Globals::Singletons();
    ClsSettings* settings = Globals::Settings();
    ASSERT_NE(singletons, nullptr);
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(singletons->DnsMgr(), nullptr);
    Globals::SetCurrentWebsite(NewSite("a"));
    Globals::ClearCurrentWebsite();
    EXPECT_EQ(Globals::Singletons(), singletons);
    EXPECT_EQ(Globals::Settings(), settings);
    EXPECT_EQ(Globals::CurrentWebsite(), nullptr);
    EXPECT_EQ(singletons->Settings(), settings);
}

TEST(Globals, ReleaseEndsTheSpamCacheAndVersionsComeFromTheInstalledLibrary) {
    ProgramState state;
    struct CountingUninit : site_test::VersionedTemplateLibrary {
        CountingUninit() : VersionedTemplateLibrary("2.0.0.16") {}
        // Counts the calls, so that ending the spam cache twice would show up as 2.
        std::int32_t Spam_UnInitApp() override { return ++uninit; }
        int uninit = 0;
    };
    auto engine = std::make_shared<CountingUninit>();
    Services::Replace(&Services::engine, engine);
    // These references are read after the singletons are released. They stay valid because the
    // local shared_ptr keeps the engine alive until the test ends.
    const int& uninit = engine->uninit;
    const std::string& asked_path = engine->asked_path;
    {
        // The variable names the library to ask for, so it must be set before InitVersionStrings
        // looks for it. The path recorded by the engine shows that it was used unchanged.
        common_test::ScopedEnv lib("LV_LV2RES_PATH", "/usr/lib/logvane/libLv2Res.so");
        Globals::InitVersionStrings();
    }
    EXPECT_EQ(Globals::DllVersion, "2.0.0.16");
    EXPECT_EQ(asked_path, "/usr/lib/logvane/libLv2Res.so");
    EXPECT_EQ(Globals::ExeVersion, Globals::ProgramVersion());
    // Two dots mean a version of three parts, such as 1.2.3, unlike the library's four.
    EXPECT_EQ(std::count(Globals::ExeVersion.begin(), Globals::ExeVersion.end(), '.'), 2);
    // ProgramState's destructor releases again at the end of the test, so a release with nothing
    // left must also work.
    Globals::ReleaseSingletons();
    EXPECT_EQ(uninit, 1);
    EXPECT_EQ(Globals::Singletons(), nullptr);
    EXPECT_EQ(Globals::Settings(), nullptr);
}

TEST(Globals, TemplateLibraryIsNeverTakenFromTheRoamingFolder) {
    ProgramState state;
    const std::string path = Engine::TemplateLibraryPath();
    ASSERT_FALSE(path.empty());
    // A search with rfind from position 0 can match at the start alone, so npos means that the
    // path does not begin with the roaming folder.
    EXPECT_EQ(path.rfind(Globals::Settings()->AppDataRoamingDir(), 0), std::string::npos) << path;
}

// Each answer first removes the pending lookup and then adds a cache entry. The order matters here
// because both calls are recorded in one list.
TEST(ClsSingletons, EveryDnsAnswerGoesToTheEngineCache) {
    ProgramState state;
    struct DnsCache : IEngine {
        std::int32_t Dns2_RemovePendingLookup(std::string_view address) override {
            calls.push_back("remove " + std::string(address));
            return 1;
        }
        std::int32_t Dns2_AddToCache(std::string_view address, std::string_view host_name,
                                     EngineTime expiry, std::int32_t flag) override {
            calls.push_back("add " + std::string(address) + " " + std::string(host_name) + " " +
                            std::to_string(expiry) + " " + std::to_string(flag));
            return 1;
        }
        std::vector<std::string> calls;
    };
    auto engine = std::make_shared<DnsCache>();
    Services::Replace(&Services::engine, engine);
    const std::vector<std::string>& calls = engine->calls;
    Globals::Singletons()->DnsMgr()->RaiseReverseLookupFound("10.1.2.3", "host.example.com");
    // A lookup that is found with "-" as its name is still an answer and is stored with flag 0. An
    // abandoned one also stores "-" but with flag 1, so the flag is what separates the two.
    Globals::Singletons()->DnsMgr()->RaiseReverseLookupFound("10.1.2.4", "-");
    Globals::Singletons()->DnsMgr()->RaiseReverseLookupAbandoned("10.1.2.5");
    EXPECT_EQ(calls,
              (std::vector<std::string>{"remove 10.1.2.3", "add 10.1.2.3 host.example.com 1 0",
                                        "remove 10.1.2.4", "add 10.1.2.4 - 1 0",
                                        "remove 10.1.2.5", "add 10.1.2.5 - 1 1"}));
}

// A run's pass of lookups answers into the run's engine, never the program's; once the pass has
// ended, answers go to the program's again.
TEST(ClsSingletons, TheAnswersOfAPassOfLookupsGoToItsEngine) {
    ProgramState state;
    struct DnsCache : IEngine {
        std::int32_t Dns2_AddToCache(std::string_view address, std::string_view /*host_name*/,
                                     EngineTime /*expiry*/, std::int32_t /*flag*/) override {
            added.emplace_back(address);
            return 1;
        }
        std::vector<std::string> added;
    };
    auto program = std::make_shared<DnsCache>();
    Services::Replace(&Services::engine, program);
    // Init_Lookups takes this engine by reference, so it has to outlive the pass that
    // CancelPendingLookups ends below.
    DnsCache run;
    ClsDnsMgr& dns = *Globals::Singletons()->DnsMgr();
    EXPECT_EQ(&dns.LookupsEngine(), program.get()) << "outside a pass";
    dns.Init_Lookups(run);
    EXPECT_EQ(&dns.LookupsEngine(), &run);
    dns.RaiseReverseLookupFound("10.1.2.3", "host.example.com");
    dns.RaiseReverseLookupAbandoned("10.1.2.4");
    dns.CancelPendingLookups();
    dns.RaiseReverseLookupFound("10.1.2.5", "-");
    EXPECT_EQ(run.added, (std::vector<std::string>{"10.1.2.3", "10.1.2.4"}));
    EXPECT_EQ(program->added, (std::vector<std::string>{"10.1.2.5"}));
    EXPECT_EQ(&dns.LookupsEngine(), program.get()) << "the pass has ended";
}

// The library page carries the mark of the web of the run it records; committed outside a run (a
// report set deleted) it keeps the mark of its own site's last run recorded, never another site's.
TEST(SiteReports, TheLibraryKeepsTheMarkOfTheWebOfItsSitesLastRun) {
    ProgramState state;
    ui_test::Boxes boxes{MsgAnswer::Ok};
    // Builds a site with a fixed id and its own reports folder, which is created up front so that
    // the library has somewhere to be written.
    const auto site_of = [](const std::string& id, const std::string& home_page) {
        auto site = std::make_unique<ClsWebsite>(Globals::Settings());
        site->SetId(id);
        site->HomePageUrl.SetFullUrl(home_page);
        site->ReportsFolder = WebsitesFolder() + id + "/Reports";
        fs::create_directories(site->ReportsFolder);
        return site;
    };
    // Returns the line from the element's start to the next line break. A missing file reads as
    // empty text and gives "(none)", which keeps it apart from an element that is present but
    // empty.
    const auto mark_in = [](const ClsWebsite& site) {
        const std::string text = platform::read_file(site.Path_ExistingReportsXmlFile()).value_or("");
        const std::size_t at = text.find("<MarkOfTheWeb");
        return at == std::string::npos ? std::string("(none)")
                                       : text.substr(at, text.find('\n', at) - at);
    };
    const auto shop = site_of("Website1", "http://www.example.com/");
    const auto other = site_of("Website2", "http://other.example.org/");
    ASSERT_TRUE(SiteReports::CommitLibrary(*shop, "(0023)http://www.example.com/ "));
    EXPECT_EQ(mark_in(*shop), "<MarkOfTheWeb>(0023)http://www.example.com/ </MarkOfTheWeb>");
    ASSERT_TRUE(SiteReports::CommitLibrary(*other));
    EXPECT_EQ(mark_in(*other), "<MarkOfTheWeb/>") << "no run of its own yet";
    // No mark is passed, and the other site was committed in between. A mark remembered for the
    // whole program would be lost or mixed up here; the one kept for this site survives.
    ASSERT_TRUE(SiteReports::CommitLibrary(*shop));
    EXPECT_EQ(mark_in(*shop), "<MarkOfTheWeb>(0023)http://www.example.com/ </MarkOfTheWeb>");
}

TEST(ClsWebsite, RealizeTakesTheFirstFreeNumberAndItsOwnSerialNumber) {
    ProgramState state;
    // Folders 1 and 3 are taken, so the first site fills the gap at 2 and the second, finding 1 to
    // 3 in use, gets 4. The serial numbers run 1 and 2 regardless, as bare folders do not count
    // towards them.
    fs::create_directories(WebsitesFolder() + "Website1");
    fs::create_directories(WebsitesFolder() + "Website3");
    auto first = NewSite("First");
    ASSERT_TRUE(first->Realize());
    EXPECT_EQ(first->Id(), "Website2");
    EXPECT_EQ(first->SerialNumber, 1);
    EXPECT_TRUE(fs::is_regular_file(WebsitesFolder() + "Website2/Settings.xml"));
    EXPECT_TRUE(fs::is_regular_file(WebsitesFolder() + "Website2/FileTypes.xml"));
    EXPECT_TRUE(fs::is_regular_file(WebsitesFolder() + "Website2/PathTypes.xml"));
    auto second = NewSite("Second");
    ASSERT_TRUE(second->Realize());
    EXPECT_EQ(second->Id(), "Website4");
    EXPECT_EQ(second->SerialNumber, 2);
    // The serial number was saved too.
    ClsWebsite reread(Globals::Settings());
    // A second object reads the folder, so the values can come from the saved settings alone.
    ASSERT_TRUE(reread.OpenViaSubfolder("Website4", false));
    EXPECT_EQ(reread.SerialNumber, 2);
    EXPECT_EQ(reread.Title, "Second");
}

// Setting the id is enough to create the folder, before anything is saved. Website0 is accepted as
// an id but leaves nothing on disk.
TEST(ClsWebsite, SettingAnIdCreatesItsFolderExceptWebsite0) {
    ProgramState state;
    ClsWebsite site(Globals::Settings());
    site.SetId("Website0");
    EXPECT_FALSE(fs::exists(WebsitesFolder() + "Website0"));
    site.SetId("Website7");
    EXPECT_TRUE(fs::is_directory(WebsitesFolder() + "Website7"));
    EXPECT_EQ(site.Path_SettingsFile(), WebsitesFolder() + "Website7/Settings.xml");
}

TEST(ClsWebsite, OpenViaSubfolderLoadsEverythingFromTheOpenedFolder) {
    ProgramState state;
    auto site = NewSite("Shop");
    ASSERT_TRUE(site->Realize());
    const std::string folder = WebsitesFolder() + site->Id() + "/";
    // The lists are written by hand after Realize, so the contents found below must have been
    // loaded from the folder and not left over from the first object.
    ASSERT_TRUE(platform::write_file_atomic(
        folder + "LogSets.xml", "<LogSets><LogSet Id=\"4\"><Path>/logs</Path></LogSet></LogSets>"));
    ASSERT_TRUE(platform::write_file_atomic(
        folder + "ReportSets.xml",
        "<RunLibrary><RunSettings RunId=\"17\"><FirstDate>2006-07-01</FirstDate>"
        "<LastDate>2006-07-31</LastDate><AfterDate>2006-08-01</AfterDate>"
        "<CreateDate>2006-08-01T09:15:02</CreateDate><ResultsCount>25</ResultsCount>"
        "</RunSettings></RunLibrary>"));

    auto opened = Globals::Singletons()->OpenWebsiteBySubfolderBaseExt(site->Id());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Title, "Shop");
    EXPECT_EQ(opened->Path_FolderWithSlash(), folder);
    EXPECT_EQ(opened->LogSets().Path_SettingsFile(), folder + "LogSets.xml");
    ASSERT_EQ(opened->LogSets().Count(), 1);
    // Item counts from 1, while Id is the value in the file: the first set has Id 4.
    EXPECT_EQ(opened->LogSets().Item(1)->Id, 4);
    // The log sets carry their own copy of site details, which opening must fill in as well.
    EXPECT_EQ(opened->LogSets().Site().SiteId, site->Id());
    EXPECT_EQ(opened->LogSets().Site().UnzippedLogsFolderWithSlash,
              Globals::Settings()->Path_UnzippedLogsFolderWithSlash());
    ASSERT_EQ(opened->RunLibrary().Count(), 1);
    // The run's folder name comes from its RunId, 17, and not from its place in the list.
    EXPECT_EQ(opened->RunLibrary().Item(1)->RootFolderBaseExt(), "17");
    EXPECT_EQ(opened->XslTemplates().Path_WithSlash(), folder + "Xsl/");

    ClsWebsite summary(Globals::Settings());
    // With false the log sets are left unread, although LogSets.xml holds one. This is the light
    // form of opening, enough for the title and the other settings.
    ASSERT_TRUE(summary.OpenViaSubfolder(site->Id(), false));
    EXPECT_EQ(summary.LogSets().Count(), 0);
}

TEST(ClsWebsite, SaveTellsTheUserWhenARuleListCannotBeWritten) {
    ProgramState state;
    auto site = NewSite("Shop");
    ASSERT_TRUE(site->Realize());
    const std::string folder = WebsitesFolder() + site->Id() + "/";
    // A folder where the file should be: the file types cannot be written.
    fs::remove(folder + "FileTypes.xml");
    // The regular file has to be removed first, because a directory cannot be created under a name
    // that a file already holds.
    fs::create_directories(folder + "FileTypes.xml");
    ui_test::Boxes boxes(MsgAnswer::Ok);
    // One failed list makes the whole save report failure, with a single message naming the list
    // and its path.
    EXPECT_FALSE(site->Save());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].prompt.find("The file types of the web site could not be saved"),
              std::string::npos)
        << boxes.shown[0].prompt;
    EXPECT_NE(boxes.shown[0].prompt.find(folder + "FileTypes.xml"), std::string::npos);
    // The other files are still written.
    EXPECT_TRUE(fs::is_regular_file(folder + "PathTypes.xml"));
    // The blocking folder is empty, so a plain remove is enough. The recorded boxes are cleared
    // next, so the last check sees the second save alone.
    fs::remove(folder + "FileTypes.xml");
    boxes.shown.clear();
    EXPECT_TRUE(site->Save());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(ClsWebsite, OpenWithoutSettingsFileFailsAndChangesNothing) {
    ProgramState state;
    fs::create_directories(WebsitesFolder() + "Website4");
    ClsWebsite site(Globals::Settings());
    // A marker value: if a failed opening had already switched folders, this path would be gone.
    site.SetPath_FolderWithSlash("/before/");
    // Covers a folder without settings, one that does not exist, an empty name, and names that
    // would step out of the websites folder or stay on it. Website4 exists, so "../Website4" must
    // not be reached by way of the parent.
    for (const char* name : {"Website4", "Website9", "", "..", "../Website4", "."})
        EXPECT_FALSE(site.OpenViaSubfolder(name, true)) << name;
    EXPECT_EQ(site.Path_FolderWithSlash(), "/before/");
    EXPECT_EQ(Globals::Singletons()->OpenWebsiteBySubfolderBaseExt(""), nullptr);
    EXPECT_EQ(Globals::Singletons()->OpenWebsiteBySubfolderBaseExt("Website4"), nullptr);
}

TEST(ClsWebsiteSummaries, ListsOnlyFoldersWithSettings) {
    ProgramState state;
    {
        ClsWebsiteSummaries empty(Globals::Settings());  // folder missing or empty
        EXPECT_EQ(empty.Count(), 0);
    }
    ASSERT_TRUE(NewSite("One")->Realize());                 // Website1
    ASSERT_TRUE(NewSite("Two")->Realize());                 // Website2
    fs::create_directories(WebsitesFolder() + "Website4");  // no Settings.xml
    fs::create_directories(WebsitesFolder() + ".hidden");
    // This folder does have settings, so it is its leading dot that keeps it out of the list.
    ASSERT_TRUE(
        platform::write_file_atomic(WebsitesFolder() + ".hidden/Settings.xml", "<Website/>"));
    ASSERT_TRUE(platform::write_file_atomic(WebsitesFolder() + "notes.txt", "x"));
    ClsWebsiteSummaries list(Globals::Settings());
    ASSERT_EQ(list.Count(), 2);
    // Items are numbered from 1, which leaves 0 free to mean not found.
    EXPECT_EQ(list.GetIndexOfItem(""), 0);
    EXPECT_EQ(list.GetIndexOfItem("Website9"), 0);
    // Ids are matched without regard to case.
    const std::int32_t two = list.GetIndexOfItem("WEBSITE2");
    // Stops the test here if the site is missing, as Item would then return null and the next line
    // would dereference it.
    ASSERT_GE(two, 1);
    EXPECT_EQ(list.Item(two)->Title, "Two");
    EXPECT_EQ(list.Item(0), nullptr);
    EXPECT_EQ(list.Item(3), nullptr);
    // Takes the entry out of the list in memory; the site's folder and settings stay on disk.
    list.Remove(two);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetIndexOfItem("Website2"), 0);
    EXPECT_TRUE(fs::exists(WebsitesFolder() + "Website2/Settings.xml"));
    int seen = 0;
    for (const auto& site : list) seen += site->Title == "One" ? 1 : 0;
    EXPECT_EQ(seen, 1);
}

// A plain file named Website2 blocks that number just as a folder would, so with 1 and 2 in use
// the answer is 3, the lowest gap, and not 5.
TEST(WebsiteFolders, NextFreeWebsiteFolderCountsFilesToo) {
    ProgramState state;
    fs::create_directories(WebsitesFolder() + "Website1");
    ASSERT_TRUE(platform::write_file_atomic(WebsitesFolder() + "Website2", "a file"));
    fs::create_directories(WebsitesFolder() + "Website4");
    EXPECT_EQ(WebsiteFolders::NextFreeWebsiteFolder(), "Website3");
}

// Records each message box and answers Ok, so tests can check warnings without a user. The
// recorder outlasts the creation of ProgramState in the test body, which resets the engine but not
// the message box.
class CommonFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Services::Replace(&Services::message_box,
                          [this](std::string_view prompt, MsgButtonSet, MsgIcon icon,
                                 std::string_view, std::string_view) {
                              messages.emplace_back(prompt);
                              icons.push_back(icon);
                              return MsgAnswer::Ok;
                          });
    }
    // The recorder captures this fixture, so it must be taken out before the fixture is destroyed,
    // or a later message would write into freed memory.
    void TearDown() override { Services::Replace(&Services::message_box, nullptr); }
    std::vector<std::string> messages;
    std::vector<MsgIcon> icons;
};

TEST_F(CommonFilesTest, CopiesSupportFilesButNoScriptsOnce) {
    ProgramState state;
    const std::string source = Globals::Settings()->AppDataRoamingDirWithSlash() + "CommonFiles/";
    fs::create_directories(source);
    ASSERT_TRUE(platform::write_file_atomic(source + "report.css", "body{}"));
    ASSERT_TRUE(platform::write_file_atomic(source + "menu.js", "x()"));
    ClsWebsite site(Globals::Settings());
    site.ReportsFolder = state.dir().str("reports/site");
    // The style sheet is copied and the script is left out, although both lie in the source
    // folder.
    ASSERT_TRUE(site.WriteReportsHtmCommonFiles());
    EXPECT_TRUE(fs::exists(site.ReportsFolder + "/CommonFiles/report.css"));
    EXPECT_FALSE(fs::exists(site.ReportsFolder + "/CommonFiles/menu.js"));
    EXPECT_EQ(site.Path_LibraryToC(), site.ReportsFolder + "/Reports.htm");
    // A target that exists is left untouched.
    ASSERT_TRUE(platform::write_file_atomic(source + "new.css", "p{}"));
    // The target folder now exists, so the call succeeds without copying: new.css does not appear,
    // and no warning is shown.
    ASSERT_TRUE(site.WriteReportsHtmCommonFiles());
    EXPECT_FALSE(fs::exists(site.ReportsFolder + "/CommonFiles/new.css"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(CommonFilesTest, MissingSourceOrUncreatableTargetWarns) {
    ProgramState state;
    ClsWebsite site(Globals::Settings());
    site.ReportsFolder = state.dir().str("reports");
    // Nothing has created the source folder yet, so this call fails before the target matters.
    EXPECT_FALSE(site.WriteReportsHtmCommonFiles());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("The source CommonFiles folder could not be found:", 0), 0u);
    EXPECT_NE(messages[0].find("re-installing"), std::string::npos);
    EXPECT_EQ(icons[0], MsgIcon::Exclamation);

    fs::create_directories(Globals::Settings()->AppDataRoamingDirWithSlash() + "CommonFiles");
    // With the source in place, the copy gets as far as creating its target. A regular file cannot
    // have folders below it, so blocker/reports is bound to fail.
    ASSERT_TRUE(platform::write_file_atomic(state.dir().str("blocker"), "file"));
    site.ReportsFolder = state.dir().str("blocker/reports");
    EXPECT_FALSE(site.WriteReportsHtmCommonFiles());
    // The messages add up over both calls, so the new warning is the second.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].rfind("The following folder could not be created:", 0), 0u);
}

}  // namespace
