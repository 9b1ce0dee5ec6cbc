/*
 * Checks which values ClsSettings reports and where it keeps them. Each test creates an
 * IsolatedHome before it touches any setting, so folders and stored values start out empty and the
 * expected defaults hold. Values then travel through a setter into the RegUtil store or the INI
 * file, and the tests read them back through a second ClsSettings or straight from the store.
 * Search definitions take another path: they come from an XML file and are refreshed by an
 * explicit reload.
 */
#include "analyser/site/cls_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "analyser/common/help.h"
#include "analyser/common/reg_util.h"
#include "platform/atomic_file.h"
#include "platform/ini_file.h"
#include "tests/analyser/common/test_env.h"

namespace {
namespace fs = std::filesystem;

TEST(ClsSettings, FirstStartOnEmptyFoldersGivesTheDefaults) {
    common_test::IsolatedHome home;
    ClsSettings settings;
    const std::string data = home.dir().str("data");
    // Roaming and local data share one folder here. The path checks below still build on the
    // matching accessor for each, so they keep telling the two roots apart.
    EXPECT_EQ(settings.AppDataRoamingDir(), data + "/Brindle Software/Logvane 2006");
    EXPECT_EQ(settings.AppDataLocalDir(), data + "/Brindle Software/Logvane 2006");
    EXPECT_TRUE(fs::is_directory(settings.AppDataRoamingDir()));
    EXPECT_TRUE(fs::is_directory(settings.AppDataLocalDir()));
    EXPECT_EQ(settings.DnsDays(), 60);
    EXPECT_FALSE(settings.DnsManual());
    EXPECT_EQ(settings.DnsManualHost(), "");
    EXPECT_EQ(settings.DnsMaxLookups(), 128);
    EXPECT_TRUE(settings.HighlightValidDates());
    EXPECT_TRUE(settings.UseTarvex());
    EXPECT_TRUE(settings.WiseUpdateEnabled());
    EXPECT_EQ(settings.WiseUpdateDays(), 7);
    EXPECT_EQ(settings.LastWebsiteId(), "");
    // Without Search.xml the definitions hold only the provider "Other".
    EXPECT_EQ(settings.SearchObjects().Engines().Count(), 0);
    ASSERT_EQ(settings.SearchObjects().Providers().Count(), 1);
    EXPECT_EQ(settings.SearchObjects().Providers().ItemById(1)->ProviderName, "Other");
    // The file names below are appended directly, so this value has to end in a slash.
    const std::string roaming = settings.AppDataRoamingDirWithSlash();
    EXPECT_EQ(settings.IniFileFullPath(), roaming + "Logvane 2006.INI");
    EXPECT_EQ(settings.Path_WebsitesFolderWithSlash(), roaming + "Websites/");
    EXPECT_EQ(settings.Path_DnsCacheFile(), roaming + "DnsCache.CSV");
    EXPECT_EQ(settings.Path_SpamCacheFile(), roaming + "SpamCache.CSV");
    EXPECT_EQ(settings.Path_DomainsFile(), roaming + "Domains.XML");
    EXPECT_EQ(settings.Path_OperatingSystemsXmlFile(), roaming + "OperatingSystems.XML");
    EXPECT_EQ(settings.Path_UserAgentsXmlFile(), roaming + "UserAgents.XML");
    EXPECT_EQ(settings.Path_TechDefaultsXmlFile(), roaming + "TechDefaults.XML");
    EXPECT_EQ(settings.Path_DownloadedLogsFolderWithSlash(),
              settings.AppDataLocalDirWithSlash() + "Downloaded Logs/");
    EXPECT_EQ(settings.Path_UnzippedLogsFolderWithSlash(),
              settings.AppDataLocalDirWithSlash() + "Unzipped Logs/");
    EXPECT_EQ(ClsSettings::ChartWidth, 700);
    EXPECT_EQ(ClsSettings::ChartHeight, 525);
}

TEST(ClsSettings, SettersWriteThroughAndReadBack) {
    common_test::IsolatedHome home;
    {
        // The inner scope destroys this object before the next one is built, so the values read
        // later must have come from the store and not from its members.
        ClsSettings settings;
        settings.SetDnsDays(14);
        settings.SetDnsManual(true);
        // Blanks around the text are trimmed, inside the host name and the website id alike; the
        // second object sees "ns.example.com" and "Website3".
        settings.SetDnsManualHost("  ns.example.com ");
        EXPECT_TRUE(settings.SetDnsMaxLookups(64));
        settings.SetHighlightValidDates(false);
        settings.SetUseTarvex(false);
        settings.SetWiseUpdateEnabled(false);
        settings.SetLastWebsiteId(" Website3 ");
        EXPECT_TRUE(settings.SetWiseUpdateDays(30));
    }
    ClsSettings again;
    EXPECT_EQ(again.DnsDays(), 14);
    EXPECT_TRUE(again.DnsManual());
    EXPECT_EQ(again.DnsManualHost(), "ns.example.com");
    EXPECT_EQ(again.DnsMaxLookups(), 64);
    EXPECT_FALSE(again.HighlightValidDates());
    EXPECT_FALSE(again.UseTarvex());
    EXPECT_FALSE(again.WiseUpdateEnabled());
    EXPECT_EQ(again.LastWebsiteId(), "Website3");
    EXPECT_EQ(again.WiseUpdateDays(), 30);
    // Booleans are stored as the word "True" and the lookup limit as decimal text, so a change of
    // either format would affect values already stored.
    EXPECT_EQ(RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "DnsManual"),
              "True");
    EXPECT_EQ(RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "MaxLookups"),
              "64");
}

// The lookup limit and the update interval are the user's own; a value an administrator stored
// machine-wide applies until the user sets one. A value that cannot be stored is said so and
// applies until the program ends.
TEST(ClsSettings, LookupLimitAndUpdateIntervalArePerUserOverMachineWide) {
    common_test::IsolatedHome home;
    // The two machine-wide values differ in kind and place: the limit is text under the product
    // key, the interval a DWORD under the update key.
    RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, RegUtil::kProductKey, "MaxLookups", "16");
    RegUtil::SetDword(RegUtil::HKEY_LOCAL_MACHINE, ClsSettings::kWiseUpdateKey, "CheckDays", 14);
    {
        ClsSettings settings;
        EXPECT_EQ(settings.DnsMaxLookups(), 16);
        EXPECT_EQ(settings.WiseUpdateDays(), 14);
        EXPECT_TRUE(settings.SetDnsMaxLookups(32));
        EXPECT_TRUE(settings.SetWiseUpdateDays(3));
    }
    ClsSettings again;
    EXPECT_EQ(again.DnsMaxLookups(), 32);
    EXPECT_EQ(again.WiseUpdateDays(), 3);
    // The setter wrote 32 for the user only; the machine-wide 16 stays as it was for other users.
    EXPECT_EQ(RegUtil::GetString(RegUtil::HKEY_LOCAL_MACHINE, RegUtil::kProductKey, "MaxLookups"),
              "16");

    // The per-user store cannot be written: its folder is a file.
    ASSERT_TRUE(platform::write_file_atomic(home.dir().str("blocked"), "not a folder"));
    // No folder can be created beneath a regular file, so every per-user write fails from here on.
    // The override is declared after home and therefore ends before home is destroyed.
    common_test::ScopedEnv blocked("XDG_CONFIG_HOME", home.dir().str("blocked"));
    // False reports only that storing failed. The new limit is still in force in this object, as
    // the next check shows.
    EXPECT_FALSE(again.SetDnsMaxLookups(8));
    EXPECT_EQ(again.DnsMaxLookups(), 8);
    EXPECT_FALSE(again.SetWiseUpdateDays(9));
    EXPECT_TRUE(again.SetDnsMaxLookups(500));  // out of range: ignored, nothing to store
}

// The address is read and set through static calls, so no ClsSettings object is needed.
TEST(ClsSettings, MakerWebAddressDefaultsToTheInstalledDocumentation) {
    common_test::IsolatedHome home;
    const std::string documentation = ClsSettings::MakerWebAddress();
    EXPECT_EQ(documentation, Help::HelpIndexUrl());
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(documentation.rfind("file:///", 0), 0u) << documentation;
    EXPECT_TRUE(documentation.ends_with("/index.html")) << documentation;
    ClsSettings::SetMakerWebAddress("  https://logvane.example/  ");
    EXPECT_EQ(ClsSettings::MakerWebAddress(), "https://logvane.example/");
    // A text of blanks only counts as no address and brings the documentation default back.
    ClsSettings::SetMakerWebAddress(" ");
    EXPECT_EQ(ClsSettings::MakerWebAddress(), documentation);
}

TEST(ClsSettings, OutOfRangeValuesAreIgnored) {
    common_test::IsolatedHome home;
    ClsSettings settings;
    // Valid limits run from 1 to 128, so 0 and 129 lie just outside. True here means that no write
    // failed, not that the value was accepted.
    EXPECT_TRUE(settings.SetDnsMaxLookups(0));
    EXPECT_TRUE(settings.SetDnsMaxLookups(129));
    EXPECT_EQ(settings.DnsMaxLookups(), 128);
    // The refused limits left no entry behind; only the accepted 128 below creates one.
    EXPECT_EQ(RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "MaxLookups"),
              "");
    EXPECT_TRUE(settings.SetDnsMaxLookups(128));
    EXPECT_EQ(RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "MaxLookups"),
              "128");
    settings.SetDnsDays(0);  // keeps the old value but rewrites it
    EXPECT_EQ(settings.DnsDays(), 60);
    // Unlike the lookup limit, a refused day count still causes a write, so the default 60 now
    // stands in the store as an explicit value.
    EXPECT_EQ(RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "DnsDays"),
              "60");
    EXPECT_TRUE(settings.SetWiseUpdateDays(0));
    EXPECT_EQ(settings.WiseUpdateDays(), 7);
}

TEST(ClsSettings, StoredBooleansAcceptWordsAndNumbers) {
    common_test::IsolatedHome home;
    // "yes" and "0" each give the opposite of the default (False for DnsManual, True for
    // UseTarvex), which proves that the stored text was read. "x" is neither a known word nor a
    // number, and the result equals the default True.
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "DnsManual", "yes");
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "UseTarvex", "0");
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "WiseUpdateEnabled", "x");
    ClsSettings settings;
    EXPECT_TRUE(settings.DnsManual());
    EXPECT_FALSE(settings.UseTarvex());
    EXPECT_TRUE(settings.WiseUpdateEnabled());
}

TEST(ClsSettings, SerialNumbersCountFromTheIniFile) {
    common_test::IsolatedHome home;
    ClsSettings settings;
    // The INI file holds the last number handed out: with no entry the first call returns 1 and
    // stores "1", and the next returns 2.
    EXPECT_EQ(settings.GetNewSerialNumber(ClsSettings::kSerialWebsites), 1);
    EXPECT_EQ(
        platform::ini::read_value(settings.IniFileFullPath(), "SerialNumbers", "Websites", ""),
        "1");
    EXPECT_EQ(settings.GetNewSerialNumber(ClsSettings::kSerialWebsites), 2);
    // Each kind has its own counter, so log sets start at 1 although websites have reached 2. A
    // kind without a name, such as 7, counts under "Unknown".
    EXPECT_EQ(settings.GetNewSerialNumber(ClsSettings::kSerialLogSets), 1);
    EXPECT_EQ(settings.GetNewSerialNumber(7), 1);
    EXPECT_EQ(platform::ini::read_value(settings.IniFileFullPath(), "SerialNumbers", "Unknown", ""),
              "1");
    ASSERT_TRUE(
        platform::ini::write_value(settings.IniFileFullPath(), "SerialNumbers", "Websites", "abc"));
    // Text that is not a number counts as zero, so the sequence starts again at 1.
    EXPECT_EQ(settings.GetNewSerialNumber(ClsSettings::kSerialWebsites), 1);
}

TEST(ClsSettings, SearchObjectsComeFromSearchXml) {
    common_test::IsolatedHome home;
    ClsSettings settings;
    const std::string path = settings.Path_SearchObjectsFile();
    ASSERT_TRUE(platform::write_file_atomic(
        path,
        "<SearchObjects><Version Id='3'/><SearchEngines><SearchEngine Name='E' "
        "ProviderId='7'/></SearchEngines></SearchObjects>"));
    // The file was written after the object was built, so the definitions must be reloaded before
    // they show its content.
    settings.ReloadSearchObjects();
    EXPECT_EQ(settings.SearchObjects().Version.Id, "3");
    // Positions count from 1. The engine keeps provider id 7 although the file defines no such
    // provider, and the provider "Other" is present without being listed.
    EXPECT_EQ(settings.SearchObjects().Engines().ItemByIndex(1)->ProviderId, 7);
    EXPECT_NE(settings.SearchObjects().Providers().OtherProvider(), nullptr);
}

}  // namespace
