// The Options dialog, off screen: filling from the settings, the checks of the number fields and
// of the DNS server (tables), OK storing the settings and writing Search.xml, Cancel dropping the
// search edits, the server box, the transfer client's note, a lookup limit that cannot be stored,
// and the two DNS cache actions (the cache file sent to the freedesktop trash).
#include "analyser/ui/config/form_options.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>

#include "analyser/common/reg_util.h"
#include "analyser/config/cls_search_objects.h"
#include "analyser/ui/config/uc_search_engines.h"
#include "analyser/logs/tarvex.h"
#include "analyser/site/cls_settings.h"
#include "platform/atomic_file.h"
#include "tests/analyser/config/ui/config_ui_test_support.h"
#include "tests/analyser/reports/recording_engine.h"

namespace {

namespace fs = std::filesystem;

// An engine whose system name server is 10.0.0.53.
class EngineWithNameServer : public reports_test::RecordingEngine {
public:
    std::string Dns2_GetDnsServerAddr(std::int32_t n) override {
        return n == 1 ? " 10.0.0.53 " : "";
    }
};

// Shared ground for the dialog tests. A form reads and writes the settings held by Globals, so a
// test changes Settings() before Init to control what is shown, and reads it after a button click
// to see what was stored. The message boxes a form raises end up in boxes_, where shown can be
// cleared between rounds and yes_no sets the reply to a question.
class OptionsDialog : public ::testing::Test {
protected:
    // Fetched from Globals on each call and dereferenced at once, so the global settings must
    // exist by then.
    ClsSettings& Settings() { return *Globals::Settings(); }
    // The freedesktop layout keeps trashed files in Trash/files below the data folder, which is
    // the test's own "data" directory here.
    [[nodiscard]] std::string TrashFolder() const {
        return state_.dir().str("data") + "/Trash/files";
    }

    // Declared before boxes_, so the program state is built first and torn down last.
    config_ui_test::ProgramState state_;
    config_ui_test::Boxes boxes_;
};

TEST_F(OptionsDialog, InitShowsTheSettings) {
    Settings().SetDnsManual(true);
    Settings().SetDnsManualHost("ns1.example.net");
    Settings().SetDnsDays(30);
    // This setter reports whether the limit could be stored, and the other setters here are not
    // asked. A failure would make the 64 expected below meaningless, hence the ASSERT.
    ASSERT_TRUE(Settings().SetDnsMaxLookups(64));
    Settings().SetHighlightValidDates(false);
    FormOptions form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Options"));
    form.Init();
    EXPECT_EQ(form.TabMain()->objectName(), QStringLiteral("TabMain"));
    EXPECT_EQ(form.TabMain()->count(), 4);
    EXPECT_EQ(form.TabMain()->tabText(2), QStringLiteral("DNS Lookup"));
    EXPECT_TRUE(form.OptResolver(1)->isChecked());  // filling the box left the choice alone
    EXPECT_EQ(form.EditResolvingHost()->text(), QStringLiteral("ns1.example.net"));
    EXPECT_EQ(form.EditDnsMaxLookups()->text(), QStringLiteral("64"));
    EXPECT_EQ(form.EditDnsDays()->text(), QStringLiteral("30"));
    EXPECT_EQ(form.EditWiseUpdateDays()->text(), QStringLiteral("7"));
    EXPECT_FALSE(form.CheckHighlightValidDates()->isChecked());
    EXPECT_TRUE(form.CheckUseTarvex()->isChecked());
    EXPECT_EQ(form.LabAutoNameOrIp()->text(),
              QStringLiteral("(None currently available; please manually specify a server below)"));
    // The form is never shown, so isVisible would be false for every child. isHidden tells whether
    // the label itself was hidden.
    EXPECT_FALSE(form.LabTarvexIsInstalled()->isHidden());  // no client here

    // Installed after the first form was filled and before the second one is, so only the second
    // Init meets this name server.
    reports_test::ScopedEngine engine(std::make_shared<EngineWithNameServer>());
    const std::string client = state_.dir().str("tarvex");
    ASSERT_TRUE(platform::write_file_atomic(client, "#!/bin/sh\n"));
    // The stored path has a blank on each side, and the note is still expected to vanish, so the
    // dialog has to cope with padding around the path.
    RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue,
                       " " + client + " ");
    FormOptions again;
    again.Init();
    EXPECT_EQ(again.LabAutoNameOrIp()->text(), QStringLiteral("(Currently using 10.0.0.53)"));
    EXPECT_TRUE(again.LabTarvexIsInstalled()->isHidden());
}

TEST_F(OptionsDialog, NumberFieldsAreChecked) {
    // One row is the text typed into the three number fields plus the expected outcome. For a
    // refusal, tab is the page that must come to the front.
    struct Case {
        const char* lookups;
        const char* days;
        const char* update_days;
        int tab;              // -1: accepted
        const char* message;  // the start of the message
    };
    // The rows sit on both sides of the limits: 129 fails and 128 passes, 366 fails and 365
    // passes, 1000 fails and 999 passes. Text without a number and an empty field are refused like
    // 0. In the row with 0, 366 and 1000 all three fields are wrong and the lookup message is
    // expected, so that field is checked first. "12 lookups" passes because the leading number is
    // enough.
    const Case cases[] = {
        {"129", "60", "7", FormOptions::kTabDnsLookup, "Please enter a number between 1 and 128"},
        {"0", "60", "7", FormOptions::kTabDnsLookup, "Please enter a number between 1 and 128"},
        {"abc", "60", "7", FormOptions::kTabDnsLookup, "Please enter a number between 1 and 128"},
        {"", "60", "7", FormOptions::kTabDnsLookup, "Please enter a number between 1 and 128"},
        {"128", "366", "7", FormOptions::kTabDnsLookup, "Please enter a number between 1 and 365"},
        {"128", "60", "1000", FormOptions::kTabOtherOptions,
         "Please enter a number between 1 and 999"},
        {"0", "366", "1000", FormOptions::kTabDnsLookup, "Please enter a number between 1 and 128"},
        {"128", "365", "999", -1, nullptr},
        {"12 lookups", "1", "1", -1, nullptr},
    };
    for (const Case& c : cases) {
        FormOptions form;
        form.Init();
        // Starts on a page that no row expects, so the page found after a refusal must have been
        // chosen by the check.
        form.TabMain()->setCurrentIndex(FormOptions::kTabSearchEngines);
        form.EditDnsMaxLookups()->setText(QString::fromLatin1(c.lookups));
        form.EditDnsDays()->setText(QString::fromLatin1(c.days));
        form.EditWiseUpdateDays()->setText(QString::fromLatin1(c.update_days));
        // The recorder is shared by all rows, so it is emptied to make the count below belong to
        // this row alone.
        boxes_.shown.clear();
        const bool valid = form.ValuesAreValid();
        EXPECT_EQ(valid, c.tab < 0) << c.lookups << " " << c.days << " " << c.update_days;
        if (valid) continue;
        EXPECT_EQ(form.TabMain()->currentIndex(), c.tab) << c.lookups;
        // Checking stops at the first bad field: even the row with three bad values gives one box.
        // The ASSERT also guards the index used next.
        ASSERT_EQ(boxes_.shown.size(), 1u);
        // Searching with rfind from position 0 can match only at the start, so this tests a prefix
        // and leaves the rest of the message open.
        EXPECT_EQ(boxes_.shown[0].prompt.rfind(c.message, 0), 0u) << boxes_.shown[0].prompt;
    }
}

TEST_F(OptionsDialog, OkStoresTheSettingsAndWritesSearchXml) {
    const std::string search_file = Settings().Path_SearchObjectsFile();
    // Without this the later check that the file exists could pass on a file that was there before
    // OK.
    ASSERT_FALSE(fs::exists(search_file));
    FormOptions form;
    form.Init();
    // Typing has two effects before OK: it chooses "Use this server" and lower-cases the text. The
    // blanks survive in the field and are dropped only on storing, so "  2001:DB8::53 " becomes "
    // 2001:db8::53 " on screen and "2001:db8::53" in the settings.
    form.EditResolvingHost()->setText(QStringLiteral("  2001:DB8::53 "));
    EXPECT_TRUE(form.OptResolver(1)->isChecked());
    EXPECT_EQ(form.EditResolvingHost()->text(), QStringLiteral("  2001:db8::53 "));
    form.EditDnsMaxLookups()->setText(QStringLiteral("16"));
    form.EditDnsDays()->setText(QStringLiteral("90"));
    form.EditWiseUpdateDays()->setText(QStringLiteral("14"));
    form.CheckUseTarvex()->setChecked(false);
    form.CheckWiseUpdateEnabled()->setChecked(false);
    form.ButOK()->click();
    EXPECT_EQ(form.Result(), 1);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_TRUE(fs::exists(search_file));  // written even though nothing was edited
    EXPECT_TRUE(Settings().DnsManual());
    EXPECT_EQ(Settings().DnsManualHost(), "2001:db8::53");
    EXPECT_EQ(Settings().DnsMaxLookups(), 16);
    EXPECT_EQ(Settings().DnsDays(), 90);
    EXPECT_EQ(Settings().WiseUpdateDays(), 14);
    EXPECT_FALSE(Settings().UseTarvex());
    EXPECT_FALSE(Settings().WiseUpdateEnabled());
    // Reads the stored value directly, to show that the limit was written out as the text "16" and
    // not just kept in memory.
    EXPECT_EQ(RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "MaxLookups"),
              "16");
}

// The server field holds an IP address whenever "Use this server" is chosen or it is filled in;
// a refusal names the field, brings the DNS tab to the front and stores nothing.
TEST_F(OptionsDialog, TheDnsServerMustBeAnIpAddress) {
    struct Case {
        bool manual;
        const char* server;
        bool accepted;
    };
    // A port after the address is allowed and a host name is not. An empty field passes only while
    // "Use this server" is not chosen, and a wrong address is refused even then. The last row ends
    // in a tab, which is refused although surrounding blanks are accepted elsewhere.
    const Case cases[] = {
        {.manual = true, .server = "192.0.2.53", .accepted = true},
        {.manual = true, .server = "127.0.0.1:5353", .accepted = true},
        {.manual = false, .server = "", .accepted = true},
        {.manual = true, .server = "not-an-ip", .accepted = false},
        {.manual = false, .server = "not-an-ip", .accepted = false},
        {.manual = true, .server = "ns1.example.net", .accepted = false},
        {.manual = true, .server = "  ", .accepted = false},
        {.manual = true, .server = "192.0.2.53\t", .accepted = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        // An accepted row stores its values in the same global settings, so each round first puts
        // back a known server, choice and limit.
        Settings().SetDnsManual(false);
        Settings().SetDnsManualHost("10.1.1.1");
        ASSERT_TRUE(Settings().SetDnsMaxLookups(64));
        FormOptions form;
        form.Init();
        form.TabMain()->setCurrentIndex(FormOptions::kTabSearchEngines);
        form.EditResolvingHost()->setText(QString::fromLatin1(c.server));
        // Must follow the text above: filling in the server chooses option 1 by itself, so setting
        // the option first would turn the rows with manual = false into manual ones.
        form.OptResolver(c.manual ? 1 : 0)->setChecked(true);
        // A valid change in another field. When the server is refused, the limit must still be 64,
        // which shows that OK checks everything before it stores anything.
        form.EditDnsMaxLookups()->setText(QStringLiteral("16"));
        boxes_.shown.clear();
        form.ButOK()->click();
        // Result 0 means that the dialog is still open after the refusal.
        EXPECT_EQ(form.Result(), c.accepted ? 1 : 0);
        // The choice was reset to false above, so it may be true only when a row was accepted with
        // "Use this server" chosen.
        EXPECT_EQ(Settings().DnsManual(), c.accepted && c.manual);
        if (c.accepted) {
            EXPECT_TRUE(boxes_.shown.empty());
            continue;
        }
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_NE(boxes_.shown[0].prompt.find("\"Use this server\""), std::string::npos)
            << boxes_.shown[0].prompt;
        EXPECT_EQ(form.TabMain()->currentIndex(), FormOptions::kTabDnsLookup);
        EXPECT_EQ(Settings().DnsManualHost(), "10.1.1.1") << "nothing stored";
        EXPECT_EQ(Settings().DnsMaxLookups(), 64) << "nothing stored";
    }
}

TEST_F(OptionsDialog, CancelDropsTheSearchEdits) {
    FormOptions form;
    form.Init();
    auto* tab = form.SearchEnginesMain();
    const int providers = Settings().SearchObjects().Providers().Count();
    auto provider = std::make_shared<ClsSearchProvider>();
    provider->ProviderName = "Typed";
    // The tab works on its own copy of the search objects. The new provider lives there until OK
    // hands the copy over, which is why the count in the settings stays the same after Cancel.
    tab->SearchObjects->Providers().Add(provider);
    form.ButCancel()->click();
    EXPECT_EQ(form.Result(), 2);
    EXPECT_EQ(Settings().SearchObjects().Providers().Count(), providers);
    EXPECT_FALSE(fs::exists(Settings().Path_SearchObjectsFile()));

    FormOptions accepted;
    accepted.Init();
    // A clone gives the second dialog its own provider object, since the first form is still alive
    // and its list holds the original.
    accepted.SearchEnginesMain()->SearchObjects->Providers().Add(provider->Clone());
    accepted.ButOK()->click();
    EXPECT_EQ(Settings().SearchObjects().Providers().Count(), providers + 1);
    // Reading the file into a fresh object shows that the provider was saved, apart from what the
    // settings hold in memory. Items are numbered from 1, so the added one sits at the new count,
    // providers + 1.
    ClsSearchObjects saved;
    ASSERT_TRUE(saved.LoadFrom(Settings().Path_SearchObjectsFile()));
    EXPECT_NE(saved.Providers().ItemByIndex(providers + 1), nullptr);
}

TEST_F(OptionsDialog, ALookupLimitThatCannotBeStoredIsSaidSo) {
    FormOptions form;
    form.Init();
    form.EditDnsMaxLookups()->setText(QStringLiteral("8"));
    // A plain file stands where the configuration folder should be, so nothing can be created
    // below it. Unlike a missing write permission, this also stops a root user.
    ASSERT_TRUE(platform::write_file_atomic(state_.dir().str("blocked"), "not a folder"));
    // Redirected only after Init, so the form fills normally and the trouble begins when OK tries
    // to store.
    common_test::ScopedEnv blocked("XDG_CONFIG_HOME", state_.dir().str("blocked"));
    form.ButOK()->click();
    // The failed write does not hold the dialog open: it ends as accepted, and the user is told by
    // a message naming the field.
    EXPECT_EQ(form.Result(), 1);
    ASSERT_FALSE(boxes_.Messages().empty());
    const std::string told = boxes_.Messages().back().prompt;
    EXPECT_NE(told.find("Maximum number of simultaneous lookups"), std::string::npos) << told;
    EXPECT_EQ(Settings().DnsMaxLookups(), 8);  // applies until the program ends
}

TEST_F(OptionsDialog, ClearingTheDnsCacheSendsTheFileToTheTrash) {
    FormOptions form;
    form.Init();
    // With no cache file there is nothing to confirm, so the dialog says so.
    form.ButClearDnsCache()->click();
    EXPECT_EQ(boxes_.LastPrompt(),
              "There is no local DNS cache file at this point, so there is nothing to delete.");

    const std::string cache = Settings().Path_DnsCacheFile();
    ASSERT_TRUE(platform::write_file_atomic(cache, "; cache\n10.0.0.1,2000000000,host.example\n"));
    boxes_.yes_no = MsgAnswer::No;
    form.ButClearDnsCache()->click();
    EXPECT_EQ(boxes_.LastPrompt(),
              "Are you sure that you want to clear the entire local DNS cache?");
    EXPECT_TRUE(fs::exists(cache));

    boxes_.yes_no = MsgAnswer::Yes;
    // The same form is used for all three clicks, so the button has to look for the file again
    // each time and not rely on what Init found.
    form.ButClearDnsCache()->click();
    EXPECT_FALSE(fs::exists(cache));
    // The file keeps its name in the trash, so it can be recognised and put back.
    EXPECT_TRUE(fs::exists(TrashFolder() + "/DnsCache.CSV"));
    EXPECT_EQ(boxes_.LastPrompt(),
              "The DNS cache has been deleted.  (It was sent to the Recycle Bin.)");
}

TEST_F(OptionsDialog, ACacheFileThatCannotGoToTheTrashIsKept) {
    const std::string cache = Settings().Path_DnsCacheFile();
    ASSERT_TRUE(platform::write_file_atomic(cache, "; cache\n"));
    // The trash cannot be made: where its folder belongs stands a file.
    ASSERT_TRUE(platform::write_file_atomic(state_.dir().str("data") + "/Trash", "in the way"));
    FormOptions form;
    form.Init();
    // yes_no is left at its default here, and that default lets the deletion go ahead, as the
    // failure message below shows.
    form.ButClearDnsCache()->click();
    // When the trash is out of reach the file stays: the dialog must not fall back to deleting it
    // for good.
    EXPECT_TRUE(fs::exists(cache));
    EXPECT_EQ(boxes_.LastPrompt().rfind("The DNS cache file could not be sent to the trash", 0),
              0u);
}

TEST_F(OptionsDialog, PurgingAsksFirst) {
    FormOptions form;
    form.Init();
    form.ButPurgeDashes()->click();
    EXPECT_EQ(boxes_.LastPrompt(),
              "There is no local DNS cache file at this point, so there is nothing to delete.");
    ASSERT_TRUE(platform::write_file_atomic(Settings().Path_DnsCacheFile(), "; cache\n"));
    form.ButPurgeDashes()->click();
    // Guards the index below. With a single entry, size() - 2 would wrap round to a huge unsigned
    // number.
    ASSERT_GE(boxes_.shown.size(), 2u);
    // The question comes last but one because the report of success follows it.
    EXPECT_EQ(boxes_.shown[boxes_.shown.size() - 2].prompt,
              "Are you sure that you want to clear unresolved IP addresses from the local DNS "
              "cache?");
    EXPECT_EQ(boxes_.LastPrompt(), "The DNS cache has been purged of unresolved IP addresses.");
}

}  // namespace
