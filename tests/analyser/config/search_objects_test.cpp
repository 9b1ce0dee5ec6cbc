// Search providers and engines, their lists, and the search definitions with Search.xml: the
// name index, renumbering, dirty flags and the version, the provider "Other", and bad input.
#include "analyser/config/cls_search_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/analyser/config/config_test_support.h"

namespace {

using config_test::Fixture;

// The default provider 1 is the id that "Other" has in the fixture. The engine belongs to no list
// yet, so its EngineIndex is still 0.
std::shared_ptr<ClsSearchEngine> Engine(const std::string& name, int provider = 1) {
    auto engine = std::make_shared<ClsSearchEngine>();
    engine->EngineName = name;
    engine->ProviderId = provider;
    return engine;
}

std::shared_ptr<ClsSearchProvider> Provider(const std::string& name, int id) {
    auto provider = std::make_shared<ClsSearchProvider>();
    provider->ProviderName = name;
    provider->Id = id;
    return provider;
}

// Writes each engine as name#index in list order with a blank after each, so one comparison checks
// order, names and numbering. An index of 0 shows an engine that was never numbered.
std::string Names(const ClsSearchEngines& engines) {
    std::string out;
    for (const auto& e : engines) out += e->EngineName + "#" + std::to_string(e->EngineIndex) + " ";
    return out;
}

// Shows the id, not the Index, because ids are what engines refer to.
std::string Names(const ClsSearchProviders& providers) {
    std::string out;
    for (const auto& p : providers) out += p->ProviderName + "=" + std::to_string(p->Id) + " ";
    return out;
}

// Looks at direct children only and returns the first match, or null when there is none. The node
// belongs to the document of the parent, which has to outlive it.
xmlNode* ChildNamed(xmlNode* parent, const char* name) {
    for (xmlNode* child : ConfigXml::ChildElements(parent))
        if (ConfigXml::IsNamed(child, name)) return child;
    return nullptr;
}

// The Version element of a Search.xml file as XML text.
std::string VersionOf(const std::string& path) {
    auto doc = XMLUtils::ParseXml(config_test::ReadFile(path));
    return config_test::Dump(ChildNamed(xmlDocGetRootElement(doc.get()), "Version"));
}

// Fixes the day that the version code sees as today. The destructor goes back to the real day even
// when a failed ASSERT leaves the test early, so later tests are not affected.
class SearchTodayScope {
public:
    explicit SearchTodayScope(const LvDate::Date& day) { LvDate::SetTodayForTesting(day); }
    ~SearchTodayScope() { LvDate::SetTodayForTesting(std::nullopt); }
};

// ---- Lists -------------------------------------------------------------------------------------

TEST(ClsSearchEngines, NamesAreUniqueWithoutRegardToCase) {
    ClsSearchEngines engines;
    engines.Append(Engine("Google"));
    engines.Append(Engine("GOOGLE"));
    engines.Append(Engine(""));
    engines.Append(nullptr);
    engines.Append(Engine("Bing"));
    // The second spelling of Google, the empty name and the null pointer are all dropped without a
    // gap in the numbers, so Bing is 2.
    EXPECT_EQ(Names(engines), "Google#1 Bing#2 ");
    EXPECT_EQ(engines.ItemByName("google")->EngineName, "Google");
    EXPECT_EQ(engines.ItemByName(""), nullptr);
    // Positions start at 1. Removing an engine also frees its name, so "google" can be appended
    // afterwards, and that append renumbers the whole list: Bing goes from 2 to 1.
    engines.Remove(1);
    EXPECT_EQ(engines.ItemByName("Google"), nullptr);
    engines.Append(Engine("google"));
    EXPECT_EQ(Names(engines), "Bing#1 google#2 ");
}

TEST(ClsSearchEngines, InsertRenumbersAndMarksTheList) {
    ClsSearchEngines engines;
    engines.Append(Engine("A"));
    engines.Append(Engine("B"));
    // A position beyond the end is taken as the end: with two engines in the list, position 7 puts
    // "Last" third. "First" at 1 then moves the others up by one.
    engines.InsertAt(Engine("Last"), engines.Count() + 5);
    engines.InsertAt(Engine("First"), 1);
    EXPECT_EQ(Names(engines), "First#1 A#2 B#3 Last#4 ");
    EXPECT_EQ(engines.ItemByIndex(0), nullptr);
    EXPECT_EQ(engines.ItemByIndex(5), nullptr);
    engines.MarkClean();
    EXPECT_FALSE(engines.Dirty());
    engines.Remove(2);
    EXPECT_FALSE(engines.Dirty());  // Remove alone neither renumbers nor marks
    // The gap between 1 and 3 shows that the stored numbers are stale after Remove. A caller has
    // to follow it with RenumberIndices, which also marks the list as changed.
    EXPECT_EQ(Names(engines), "First#1 B#3 Last#4 ");
    engines.RenumberIndices();
    EXPECT_TRUE(engines.Dirty());
    EXPECT_EQ(Names(engines), "First#1 B#2 Last#3 ");
}

TEST(ClsSearchEngine, ParsingMethodAndCopies) {
    ClsSearchEngine engine;
    engine.EngineName = "E";
    engine.SetParsingMethod(2);
    // Values outside the accepted range are ignored and the method set before stays, so a bad
    // value does not reset it to 0.
    for (int bad : {3, -1}) {
        engine.SetParsingMethod(bad);
        EXPECT_EQ(engine.ParsingMethod(), 2) << bad;
    }
    engine.ServerNames.SetAsJoinedString("a.example b.example");
    engine.QueryVariables.SetAsJoinedString("q");
    engine.PathPartIndex = 3;
    engine.PathPrefix = "/s/";
    engine.Dirty = true;
    engine.EngineIndex = 7;
    auto copy = engine.Clone();
    // A copy belongs to no list, so its number starts again at 0, while its data and its Dirty
    // mark are carried over. Appending it below gives it the number 2.
    EXPECT_EQ(copy->EngineIndex, 0);
    EXPECT_EQ(copy->ServerNames.AsJoinedString(), "a.example b.example");
    EXPECT_EQ(copy->ParsingMethod(), 2);
    EXPECT_TRUE(copy->Dirty);
    ClsSearchEngines engines;
    engines.Append(Engine("X"));
    engines.Append(copy);
    EXPECT_EQ(copy->EngineIndex, 2);
}

TEST(ClsSearchProviders, IdsOtherAndRenumbering) {
    ClsSearchProviders providers;
    providers.Add(Provider("Other", 1));
    providers.Add(Provider("Five", 5));
    providers.Add(Provider("New A", 0));
    providers.Add(Provider("New B", 0));
    providers.Add(Provider("five", 9));
    providers.CreateNewIds();
    // "five" is dropped as a second spelling of "Five". Only providers with id 0 get a new id,
    // counting up from the largest one in use: 5 leads to 6 and 7. Existing ids stay, since
    // engines refer to them.
    EXPECT_EQ(Names(providers), "Other=1 Five=5 New A=6 New B=7 ");
    // "Other" stays in the list when its removal is asked for, and an unknown id such as 42 does
    // nothing, so the count is still 4.
    providers.RemoveById(1);
    providers.RemoveById(42);
    EXPECT_EQ(providers.Count(), 4);
    EXPECT_EQ(providers.OtherProvider()->ProviderName, "Other");
    providers.MarkClean();
    providers.RenumberIndices();
    // Unlike the engine list, renumbering the providers does not mark them as changed.
    EXPECT_FALSE(providers.Dirty());
    EXPECT_EQ(providers.ItemById(7)->Index, 4);
    providers.RemoveById(5);
    EXPECT_EQ(providers.ItemByName("FIVE"), nullptr);

    ClsSearchProviders only_new;
    only_new.Add(Provider("P", 0));
    only_new.CreateNewIds();
    // Without any id in use the first new one is 2, not 1, which is the id that
    // EnsureOtherProviderExists gives to "Other".
    EXPECT_EQ(only_new.ItemByIndex(1)->Id, 2);
    ClsSearchProviders largest;
    // This is the largest 32-bit signed number, so counting on from it would overflow. The new
    // provider gets the free id 3 instead.
    largest.Add(Provider("Max", 2147483647));
    largest.Add(Provider("Two", 2));
    largest.Add(Provider("New", 0));
    largest.CreateNewIds();
    EXPECT_EQ(largest.ItemByName("New")->Id, 3);
}

// ---- Search.xml --------------------------------------------------------------------------------

TEST(ClsSearchObjects, ShippedFileLoadsAndAnUnchangedSaveKeepsItsVersion) {
    common_test::TempDir dir;
    ui_test::Boxes boxes(MsgAnswer::Ok);
    const std::string shipped = config_test::Shipped("Search.xml");
    ClsSearchObjects search;
    ASSERT_TRUE(search.LoadFrom(shipped));
    search.EnsureOtherProviderExists();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_GE(search.Engines().Count(), 20);
    EXPECT_EQ(search.Providers().OtherProvider()->ProviderName, "Other");
    EXPECT_EQ(search.Engines().ItemByIndex(1)->EngineName, "Google");
    // Neither loading nor making sure of "Other" may mark the shipped definitions as changed.
    // Otherwise the save below would give them a new version.
    EXPECT_FALSE(search.Dirty());
    const std::string saved = dir.str("Search.xml");
    ASSERT_TRUE(search.SaveTo(saved));
    EXPECT_EQ(VersionOf(saved), VersionOf(shipped));
    // rfind with position 0 can only match at the very start, so this checks that the file begins
    // with the comment.
    EXPECT_EQ(config_test::ReadFile(saved).rfind("<!--Generated by Logvane 2006", 0), 0u);

    ClsSearchObjects back;
    ASSERT_TRUE(back.LoadFrom(saved));
    ASSERT_EQ(back.Engines().Count(), search.Engines().Count());
    ASSERT_EQ(back.Providers().Count(), search.Providers().Count());
    for (int i = 1; i <= back.Engines().Count(); ++i) {
        const auto& a = *search.Engines().ItemByIndex(i);
        const auto& b = *back.Engines().ItemByIndex(i);
        EXPECT_EQ(b.EngineName, a.EngineName);
        EXPECT_EQ(b.ProviderId, a.ProviderId);
        EXPECT_EQ(b.ServerNames.AsJoinedString(), a.ServerNames.AsJoinedString());
        EXPECT_EQ(b.QueryVariables.AsJoinedString(), a.QueryVariables.AsJoinedString());
    }
    ASSERT_TRUE(back.SaveTo(dir.str("again.xml")));
    // Saving what was just loaded gives the same bytes, so repeated loads and saves do not let the
    // file drift.
    EXPECT_EQ(config_test::ReadFile(dir.str("again.xml")), config_test::ReadFile(saved));
}

TEST(ClsSearchObjects, AChangedSaveMakesTheVersionCurrentAndEdited) {
    struct Case {
        LvDate::Date today;
        const char* id;
        int sub_build;
    };
    // The fixture's version is 2026-03-04-2. Saved on that same day it becomes sub-build 3; on
    // another day the count starts again at 1. The month and day of the first case also check the
    // leading zeros in the id.
    const Case cases[] = {
        {LvDate::MakeDate(2026, 3, 4), "2026-03-04-3", 3},    // the version's day: next sub-build
        {LvDate::MakeDate(2026, 12, 13), "2026-12-13-1", 1},  // a new day starts at 1
    };
    for (const Case& c : cases) {
        common_test::TempDir dir;
        ui_test::Boxes boxes(MsgAnswer::Ok);
        SearchTodayScope today(c.today);
        ClsSearchObjects search;
        ASSERT_TRUE(search.LoadFrom(Fixture("search_bad_provider_id.xml")));
        // The Options dialog edits a copy, marks the edited engine and is confirmed.
        auto copy = search.Clone();
        auto engine = copy->Engines().ItemByIndex(1);
        engine->EngineName = "Alpha Renamed";
        // EngineName is a plain member, so writing it marks nothing. Without this line the change
        // would not count as an edit.
        engine->Dirty = true;
        search.Absorb(*copy);
        ASSERT_TRUE(search.SaveTo(dir.str("Search.xml")));
        // A successful save clears the marks, so a second save without edits would not raise the
        // version again.
        EXPECT_FALSE(search.Dirty());
        ClsSearchObjects back;
        ASSERT_TRUE(back.LoadFrom(dir.str("Search.xml")));
        EXPECT_EQ(back.Version.Id, c.id);
        EXPECT_EQ(back.Version.BuildPart, c.sub_build);
        EXPECT_EQ(LvDate::FormatIsoDate(back.Version.VersionDate), LvDate::FormatIsoDate(c.today));
        EXPECT_TRUE(back.Version.UserEdited);
        EXPECT_EQ(back.Version.Comments, "Fixture");
        EXPECT_EQ(back.Engines().ItemByIndex(1)->EngineName, "Alpha Renamed");
    }
}

TEST(ClsSearchObjects, AnEngineWithABadProviderIdIsSkippedAndTheRestIsKept) {
    common_test::TempDir dir;
    ui_test::Boxes boxes(MsgAnswer::Ok);
    ClsSearchObjects search;
    ASSERT_TRUE(search.LoadFrom(Fixture("search_bad_provider_id.xml")));
    // The numbers are 0 because loading does not number the engines. ItemByIndex goes by position
    // instead: with Beta left out, Gamma is found at 2 below.
    EXPECT_EQ(Names(search.Engines()), "Alpha#0 Gamma#0 Delta#0 ");
    EXPECT_EQ(Names(search.Providers()), "Other=1 Alpha Inc=2 Gamma Ltd=3 ");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].prompt.find(
                  "line 19: SearchEngine \"Beta\": ProviderId \"two\" is not a number"),
              std::string::npos)
        << boxes.shown[0].prompt;
    const auto& gamma = *search.Engines().ItemByIndex(2);
    EXPECT_EQ(gamma.ServerNames.AsJoinedString(), "gamma.example *.gamma.[a-z][a-z]");
    EXPECT_EQ(gamma.QueryVariables.AsJoinedString(), "query q");
    const auto& delta = *search.Engines().ItemByIndex(3);
    EXPECT_EQ(delta.ProviderId, 3);
    EXPECT_EQ(delta.ParsingMethod(), 2);
    EXPECT_EQ(delta.PathPartIndex, 2);
    EXPECT_EQ(delta.PathPrefix, "/search/");

    // The save writes the list without Beta, so the second load finds nothing to complain about
    // and shows no box.
    ASSERT_TRUE(search.SaveTo(dir.str("Search.xml")));
    boxes.shown.clear();
    ClsSearchObjects back;
    ASSERT_TRUE(back.LoadFrom(dir.str("Search.xml")));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Names(back.Engines()), "Alpha#0 Gamma#0 Delta#0 ");
    EXPECT_EQ(Names(back.Providers()), "Other=1 Alpha Inc=2 Gamma Ltd=3 ");
    // Leaving out the bad engine is no edit of the user's.
    EXPECT_EQ(back.Version.Id, "2026-03-04-2");
    EXPECT_FALSE(back.Version.UserEdited);
}

TEST(ClsSearchObjects, DeletingAProviderPointsItsEnginesAtOther) {
    ui_test::Boxes boxes(MsgAnswer::Ok);
    ClsSearchObjects search;
    ASSERT_TRUE(search.LoadFrom(Fixture("search_bad_provider_id.xml")));
    auto copy = search.Clone();
    // Gamma and Delta still carry the id 3 after this. CorrelateEnginesAndProviders then finds no
    // provider for it and points them at "Other".
    copy->Providers().RemoveById(3);
    copy->CorrelateEnginesAndProviders();
    EXPECT_FALSE(copy->Dirty());  // provider changes alone mark nothing
    // The Index values compared below have to match the list after the removal, so the providers
    // are renumbered first.
    copy->Providers().RenumberIndices();
    const int other_index = copy->Providers().OtherProvider()->Index;
    for (const char* name : {"Gamma", "Delta"}) {
        const auto engine = copy->Engines().ItemByName(name);
        ASSERT_NE(engine, nullptr) << name;
        EXPECT_EQ(engine->ProviderId, 1) << name;
        EXPECT_EQ(copy->Providers().ItemById(engine->ProviderId)->Index, other_index) << name;
    }
    // Alpha's provider still exists, so its id must not be touched.
    EXPECT_EQ(copy->Engines().ItemByName("Alpha")->ProviderId, 2);
}

TEST(ClsSearchObjects, LoadedListsKeepDuplicatesAndCopiesKeepTheFirst) {
    // The root is called Definitions here, while the saved files use SearchObjects: the name of
    // the root element is not checked. The provider called "Other" has the id 5 instead of 1.
    auto doc = XMLUtils::ParseXml(
        "<Definitions><SearchProviders><SearchProvider Id='5' Name='Other'/>"
        "</SearchProviders><SearchEngines><SearchEngine Name='Twin' ProviderId='5'/>"
        "<SearchEngine Name='twin' ProviderId='1'/></SearchEngines></Definitions>");
    ClsSearchObjects search;
    ASSERT_TRUE(search.XmlToObject(xmlDocGetRootElement(doc.get())));
    // Loading does not apply the rule of unique names, so both spellings stay in the list. Looking
    // the name up finds neither of them.
    EXPECT_EQ(Names(search.Engines()), "Twin#0 twin#0 ");
    EXPECT_EQ(search.Engines().ItemByName("Twin"), nullptr);
    search.EnsureOtherProviderExists();
    // "Other" is looked for by its id: the one with id 5 does not count, so a second one with id 1
    // is added.
    EXPECT_EQ(Names(search.Providers()), "Other=5 Other=1 ");
    auto copy = search.Clone();
    // Clone builds its lists under the rule of unique names. The first of each pair wins, so the
    // provider "Other" with id 1 is lost again and the one with id 5 stays. The copied engines are
    // numbered too.
    EXPECT_EQ(Names(copy->Engines()), "Twin#1 ");
    EXPECT_EQ(Names(copy->Providers()), "Other=5 ");
    // A missing element counts as empty definitions: the call succeeds and clears both lists.
    // ClsInternalReferrer returns false in the same situation.
    EXPECT_TRUE(search.XmlToObject(nullptr));
    EXPECT_EQ(search.Engines().Count() + search.Providers().Count(), 0);
}

TEST(ClsSearchObjects, ValuesAreReadWithTheirFallbacks) {
    auto doc = XMLUtils::ParseXml(
        "<SearchObjects><SearchEngines>"
        "<SearchEngine Name=' A ' ProviderId='2.5'><ParsingMethod>2.6x</ParsingMethod>"
        "<PathPartIndex>3x</PathPartIndex></SearchEngine>"
        "<SearchEngine Name='B' ProviderId='1'><ParsingMethod>1 </ParsingMethod></SearchEngine>"
        "<SearchEngine Name='C'/></SearchEngines><SearchProviders>"
        "<SearchProvider Id='x' Name=' Spaced '/></SearchProviders></SearchObjects>");
    ClsSearchObjects search;
    ASSERT_TRUE(search.XmlToObject(xmlDocGetRootElement(doc.get())));
    ASSERT_EQ(search.Engines().Count(), 2);
    const auto& a = *search.Engines().ItemByIndex(1);
    // The name of an engine is trimmed, while the name of a provider keeps its blanks, as the last
    // check of this test shows.
    EXPECT_EQ(a.EngineName, "A");
    EXPECT_EQ(a.ProviderId, 2);  // rounded half to even
    // "2.6x" falls back to 0, whereas PathPartIndex takes the leading 3 from "3x". A blank behind
    // the number, as in "1 ", does no harm to the method.
    EXPECT_EQ(a.ParsingMethod(), 0);
    EXPECT_EQ(a.PathPartIndex, 3);
    EXPECT_EQ(search.Engines().ItemByIndex(2)->ParsingMethod(), 1);
    // An engine without a ProviderId is left out and reported. A provider with an unusable id is
    // kept with the id 0 and not reported, and 0 is the value that CreateNewIds replaces.
    EXPECT_EQ(search.LastReadProblems().Items(),
              std::vector<std::string>{"line 1: SearchEngine \"C\": ProviderId \"\" is missing"});
    EXPECT_EQ(search.Providers().ItemByIndex(1)->Id, 0);
    EXPECT_EQ(search.Providers().ItemByIndex(1)->ProviderName, " Spaced ");
}

TEST(ClsSearchObjects, ControlCharactersAndStrangeElementsAreLeftOutAndToldOnce) {
    common_test::TempDir dir;
    ui_test::Boxes boxes(MsgAnswer::Ok);
    // The tab and the line feed are written as character references. A plain line break inside an
    // attribute would be turned into a blank by the XML parser and never reach the check.
    const std::string path = config_test::WriteFile(
        dir, "Search.xml",
        "<SearchObjects>\n<SearchEngines>\n"
        "<SearchEngine Name='Tab' ProviderId='1'><ServerNames>a&#9;b</ServerNames>"
        "</SearchEngine>\n<SearchEngine Name='Good' ProviderId='1'/>\n<Engine Name='Odd'/>\n"
        "</SearchEngines>\n<SearchProviders>\n<SearchProvider Id='2' Name='Line&#10;Feed'/>\n"
        "<SearchEngine Name='Lost' ProviderId='1'/>\n</SearchProviders>\n</SearchObjects>");
    ClsSearchObjects search;
    ASSERT_TRUE(search.LoadFrom(path));
    EXPECT_EQ(Names(search.Engines()), "Good#0 ");
    EXPECT_EQ(search.Providers().Count(), 0);
    // All four problems come in a single box, however many there are.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(search.LastReadProblems().Items(),
              (std::vector<std::string>{
                  "line 3: SearchEngine \"Tab\": \"a?b\" holds a control character",
                  "line 5: unexpected element \"Engine\" in SearchEngines",
                  "line 8: SearchProvider \"Line?Feed\": \"Line?Feed\" holds a control character",
                  "line 9: unexpected element \"SearchEngine\" in SearchProviders"}));
}

TEST(ClsSearchObjects, FilesInOtherEncodingsAreRead) {
    common_test::TempDir dir;
    // In ISO-8859-1 the byte FC is the letter u with two dots. Names are held as UTF-8, where the
    // same letter takes the two bytes C3 BC that are expected below.
    const std::string latin1 = config_test::WriteFile(
        dir, "latin1.xml",
        "<?xml version='1.0' encoding='ISO-8859-1'?><SearchObjects><SearchEngines>"
        "<SearchEngine Name='M\xFCller' ProviderId='1'/></SearchEngines></SearchObjects>");
    // FF FE is the byte order mark of little-endian UTF-16. The text is plain ASCII, so each
    // character becomes its own byte followed by a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<?xml version='1.0' encoding='UTF-16'?><SearchObjects>"
                              "<SearchEngines><SearchEngine Name='Wide' ProviderId='1'/>"
                              "</SearchEngines></SearchObjects>")) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    const std::string wide = config_test::WriteFile(dir, "utf16.xml", utf16);
    ClsSearchObjects search;
    ASSERT_TRUE(search.LoadFrom(latin1));
    EXPECT_EQ(search.Engines().ItemByIndex(1)->EngineName, "M\xC3\xBCller");
    ASSERT_TRUE(search.LoadFrom(wide));
    // The same object is loaded twice, and the second file replaces the first: "Wide" is at
    // position 1, not behind the earlier engine.
    EXPECT_EQ(search.Engines().ItemByIndex(1)->EngineName, "Wide");
}

TEST(ClsSearchObjects, LongValuesAreSavedWhole) {
    common_test::TempDir dir;
    ClsSearchObjects search;
    auto engine = Engine("Long");
    // The long texts would show a value cut off at some buffer size. Prefix and comment also hold
    // "]]>", which must not end a CDATA section too early.
    engine->HomePageUrl = "https://long.example/" + std::string(100000, 'x');
    engine->PathPrefix = "/a]]>b/";
    search.Engines().Append(engine);
    search.Version.Comments = "<p>]]></p>" + std::string(5000, 'c');
    ASSERT_TRUE(search.SaveTo(dir.str("Search.xml")));
    ClsSearchObjects back;
    ASSERT_TRUE(back.LoadFrom(dir.str("Search.xml")));
    EXPECT_EQ(back.Engines().ItemByIndex(1)->HomePageUrl, engine->HomePageUrl);
    EXPECT_EQ(back.Engines().ItemByIndex(1)->PathPrefix, "/a]]>b/");
    EXPECT_EQ(back.Version.Comments, search.Version.Comments);
}

TEST(ClsSearchObjects, AnUnreadableFileIsKeptAndItsVersionUntouched) {
    common_test::TempDir dir;
    // The elements are never closed, so the file cannot be parsed at all. That leads to the
    // question answered by LeaveFile, not to a list of problems.
    const std::string broken = "<SearchObjects><Version Id='1'>";
    const std::string path = config_test::WriteFile(dir, "Search.xml", broken);
    config_test::UnreadableAnswers answers(XmlPersist::UnreadableChoice::LeaveFile);
    ClsSearchObjects search;
    // The load counts as successful although nothing was read, since the user chose to go on and
    // leave the file as it is.
    EXPECT_TRUE(search.LoadFrom(path));
    EXPECT_EQ(answers.asked, 1);
    search.EnsureOtherProviderExists();
    search.Engines().Append(Engine("New"));
    // After that choice SaveTo refuses to write, even though an engine was added, so the user's
    // broken file is kept byte for byte.
    EXPECT_FALSE(search.SaveTo(path));
    EXPECT_EQ(config_test::ReadFile(path), broken);
    // The refused save must not move the version on or clear the marks: the added engine is still
    // unsaved.
    EXPECT_EQ(search.Version.BuildPart, 0);
    EXPECT_TRUE(search.Dirty());
}

}  // namespace
