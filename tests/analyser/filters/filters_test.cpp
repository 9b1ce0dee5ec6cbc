// Filters and filter collections: order, duplicates, counts, automatic names, comparison, the
// filter text, and FilterLibrary.xml (round trip of every kind, files of older versions, dates,
// control characters, unreadable files).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "analyser/common/services.h"
#include "analyser/common/xml_utils.h"
#include "analyser/filters/cls_filters.h"
#include "analyser/filters/filter_tests.h"
#include "filters_test_support.h"
#include "platform/atomic_file.h"

namespace {

using namespace filters_test;
namespace fs = std::filesystem;

LvDate::DateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
    return LvDate::AtMidnight(LvDate::MakeDate(y, m, d)) + std::chrono::hours(h) +
           std::chrono::minutes(min) + std::chrono::seconds(s);
}

std::shared_ptr<ClsFilter> MakeFilter(int action, std::string_view name, LvDate::DateTime when,
                                      std::string_view url_line = "/a/") {
    auto filter = std::make_shared<ClsFilter>();
    filter->SetAction(action);
    filter->SetName(name);
    filter->SetLastUsedDateTime(when);
    filter->Tests().ItemById(8)->SetAsSingleLine(url_line);
    return filter;
}

std::vector<std::string> Names(const ClsFilters& filters) {
    std::vector<std::string> names;
    for (const auto& f : filters) names.push_back(f->Name());
    return names;
}

class FilterFiles : public FilterTest {
protected:
    void SetUp() override {
        FilterTest::SetUp();
        folder_ = fs::path(::testing::TempDir()) /
                  ("filters-" + std::string(::testing::UnitTest::GetInstance()
                                                ->current_test_info()
                                                ->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        Services::Replace(&Services::unreadable_file, nullptr);
        fs::remove_all(folder_);
        FilterTest::TearDown();
    }
    std::string Path(std::string_view name) const { return (folder_ / name).string(); }

private:
    fs::path folder_;
};

// --- the filter text -------------------------------------------------------------------------

TEST(FilterText, TheWorkedExampleByteForByte) {
    ClsFilter filter;
    filter.Tests().ItemById(2)->SetAsSingleLine("192.168.1.5 10.0.0.*");
    filter.Tests().ItemById(14)->SetAsSingleLine("404");
    const std::string expected = GS + "n" + GS + RS + "02iw" + US + "192.168.1.5" + US +
                                 "10.0.0.*" + US + RS + GS + RS + "14iw" + US + "404" + US + RS +
                                 GS;
    EXPECT_EQ(Visible(filter.GetFilter3String()), Visible(expected));
    const std::string bytes = {0x1D, 'n', 0x1D, 0x1E, '0', '2', 'i', 'w', 0x1F,
                               '1',  '9', '2',  '.',  '1', '6', '8', '.', '1',
                               '.',  '5', 0x1F, '1',  '0', '.', '0', '.', '0',
                               '.',  '*', 0x1F, 0x1E, 0x1D, 0x1E, '1', '4', 'i',
                               'w',  0x1F, '4', '0',  '4', 0x1F, 0x1E, 0x1D};
    EXPECT_EQ(filter.GetFilter3String(), bytes);
}

TEST(FilterText, NoContributingTestGivesNoText) {
    ClsFilter filter;
    EXPECT_EQ(filter.GetFilter3String(), "");
    filter.Tests().ItemById(8)->TestPatterns().Add("", false);
    EXPECT_EQ(filter.GetFilter3String(), "");
}

TEST(FilterText, ActionLetters) {
    ClsFilter filter;
    filter.Tests().ItemById(4)->SetAsSingleLine("bob");
    for (const auto& [action, letter] :
         std::vector<std::pair<int, char>>{{1, 'n'}, {0, 'x'}, {-1, 'x'}, {7, 'x'}}) {
        filter.SetAction(action);
        EXPECT_EQ(filter.GetFilter3String()[1], letter) << action;
    }
}

TEST(FilterText, BlocksFollowTheFixedOrderWhateverTheOrderOfFilling) {
    ClsFilter filter;
    filter.Tests().ItemById(21)->SetAsSingleLine("3");
    filter.Tests().ItemById(5)->SetAsSingleLine("/in.htm");
    filter.Tests().ItemById(9)->SetAsSingleLine("/d/");
    const std::string expected = GS + "n" + GS + RS + "05iw" + US + "/in.htm" + US + RS + GS + RS +
                                 "09iw" + US + "/d/*" + US + RS + GS + RS + "21iw" + US + "3" +
                                 US + RS + GS;
    EXPECT_EQ(Visible(filter.GetFilter3String()), Visible(expected));
}

// --- ClsFilter --------------------------------------------------------------------------------

TEST(ClsFilter, NewAndClearedFilters) {
    ClsFilter filter;
    EXPECT_EQ(filter.Action(), 1);
    EXPECT_TRUE(filter.AutoName());
    EXPECT_EQ(filter.Tests().Count(), 16);
    filter.SetAction(0);
    filter.SetName("n");
    filter.SetAutoName(false);
    filter.Tests().ItemById(2)->SetAsSingleLine("1.2.3.4");
    filter.Clear();
    EXPECT_EQ(filter.Action(), 1);
    EXPECT_EQ(filter.Name(), "");
    EXPECT_TRUE(filter.AutoName());
    EXPECT_EQ(filter.Tests().ItemById(2)->AsSingleLine(), "");
}

TEST(ClsFilter, ActionAsText) {
    ClsFilter filter;
    const std::vector<std::pair<std::string, int>> rows = {
        {"Include", 1}, {"EXCLUDE", 0}, {"include ", -1}, {"", -1}, {"Unknown", -1}};
    for (const auto& [text, action] : rows) {
        filter.SetActionAsString(text);
        EXPECT_EQ(filter.Action(), action) << text;
    }
    filter.SetAction(2);
    EXPECT_EQ(filter.Action(), -1);
    EXPECT_EQ(filter.ActionAsString(), "Unknown");
    filter.SetAction(0);
    EXPECT_EQ(filter.ActionAsString(), "Exclude");
}

TEST(ClsFilter, AutomaticName) {
    ClsFilter filter;
    filter.SetName("kept?");
    filter.DoAutoName();
    EXPECT_EQ(filter.Name(), "");
    filter.Tests().ItemById(14)->SetAsSingleLine("404");
    filter.Tests().ItemById(2)->SetAsSingleLine("10.0.0.1");
    filter.DoAutoName();
    EXPECT_EQ(filter.Name(), "Client IP address or DNS name: 10.0.0.1, Return code: 404");
    filter.SetAutoName(false);
    filter.SetName("Mine");
    filter.DoAutoName();
    EXPECT_EQ(filter.Name(), "Mine");
}

TEST(ClsFilter, Comparisons) {
    auto include = MakeFilter(1, "b", At(2020, 1, 1));
    auto exclude = MakeFilter(0, "b", At(2020, 1, 1));
    EXPECT_EQ(include->CompareTo(exclude.get()), 2);
    EXPECT_EQ(exclude->CompareTo(include.get()), 0);
    EXPECT_EQ(include->CompareTo(nullptr), 0);
    auto same = MakeFilter(1, "b", At(2021, 5, 5));
    same->SetComments("other comments");
    same->SetAutoName(false);
    EXPECT_EQ(include->CompareTo(same.get()), 1);
    EXPECT_EQ(include->CompareTo(MakeFilter(1, "c", At(2020, 1, 1)).get()), 2);
    EXPECT_EQ(include->CompareTo(MakeFilter(1, "B", At(2020, 1, 1)).get()), 0);
    EXPECT_EQ(include->CompareTo(MakeFilter(1, "b", At(2020, 1, 1), "/b/").get()), 2);
    EXPECT_EQ(include->CompareDateTo(same.get()), 2);
    EXPECT_EQ(same->CompareDateTo(include.get()), 0);
    EXPECT_EQ(include->CompareDateTo(include.get()), 1);
    EXPECT_EQ(include->CompareDateTo(nullptr), 0);
}

TEST(ClsFilter, CloneCopiesEverything) {
    auto filter = MakeFilter(0, "n", At(2019, 3, 4, 5, 6, 7), "/x/ /y/");
    filter->SetComments("c");
    filter->SetAutoName(false);
    filter->Tests().ItemById(8)->SetUseWildcards(false);
    auto copy = filter->Clone();
    EXPECT_EQ(copy->CompareTo(filter.get()), 1);
    EXPECT_EQ(copy->Comments(), "c");
    EXPECT_FALSE(copy->AutoName());
    EXPECT_EQ(copy->LastUsedDateTime(), filter->LastUsedDateTime());
    EXPECT_FALSE(copy->Tests().ItemById(8)->UseWildcards());
    copy->Tests().ItemById(8)->SetAsSingleLine("/z/");
    EXPECT_EQ(filter->Tests().ItemById(8)->AsSingleLine(), "/x/ /y/");
    copy->Absorb(nullptr);
    EXPECT_EQ(copy->Name(), "n");
}

TEST(ClsTests, CollectionRules) {
    ClsTests tests;
    EXPECT_EQ(tests.Count(), 16);
    EXPECT_EQ(tests.ItemByIndex(1)->Id(), 2);
    EXPECT_EQ(tests.ItemByIndex(16)->Id(), 21);
    EXPECT_EQ(tests.ItemByIndex(17), nullptr);
    EXPECT_EQ(tests.GetOrCreateById(12), nullptr);
    tests.Remove(1);
    EXPECT_EQ(tests.ItemById(2), nullptr);
    EXPECT_THROW(tests.Remove(16), std::out_of_range);
    ClsTests full;
    EXPECT_EQ(tests.CompareTo(&full), 2);
    EXPECT_EQ(full.CompareTo(&tests), 0);
    ITest* again = tests.GetOrCreateById(2);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(tests.ItemByIndex(16)->Id(), 2);
    ClsTests copy;
    tests.ItemById(8)->SetAsSingleLine("/u");
    copy.Absorb(&tests);
    EXPECT_EQ(copy.Count(), 16);
    EXPECT_EQ(copy.ItemByIndex(1)->Id(), 2);
    EXPECT_EQ(copy.ItemById(8)->AsSingleLine(), "/u");
}

// --- ClsFilters -------------------------------------------------------------------------------

TEST(ClsFilters, IncludeFiltersStandBeforeExcludeFiltersNewestFirst) {
    ClsFilters filters;
    filters.Add(MakeFilter(1, "i-old", At(2020, 1, 1), "/1"), false);
    filters.Add(MakeFilter(0, "x-old", At(2020, 1, 1), "/2"), false);
    EXPECT_EQ(Names(filters), (std::vector<std::string>{"i-old", "x-old"}));
    filters.Add(MakeFilter(1, "i-new", At(2021, 1, 1), "/3"), false);
    filters.Add(MakeFilter(1, "i-oldest", At(2019, 1, 1), "/4"), false);
    filters.Add(MakeFilter(0, "x-new", At(2022, 1, 1), "/5"), false);
    filters.Add(MakeFilter(0, "x-same-date", At(2020, 1, 1), "/6"), false);
    EXPECT_EQ(Names(filters), (std::vector<std::string>{"i-new", "i-old", "i-oldest", "x-new",
                                                        "x-same-date", "x-old"}));
    EXPECT_EQ(filters.IncludeFiltersCount(), 3);
    EXPECT_EQ(filters.ExcludeFiltersCount(), 3);
}

TEST(ClsFilters, AnIncludeFilterGoesBeforeTheFirstExcludeFilter) {
    ClsFilters filters;
    filters.Add(MakeFilter(0, "x", At(2020, 1, 1), "/1"), false);
    filters.Add(MakeFilter(1, "i", At(2000, 1, 1), "/2"), false);
    EXPECT_EQ(Names(filters), (std::vector<std::string>{"i", "x"}));
}

TEST(ClsFilters, UnknownActionCountsAsExcludeAndIsAppended) {
    ClsFilters filters;
    filters.Add(MakeFilter(1, "i", At(2020, 1, 1), "/1"), false);
    filters.Add(MakeFilter(0, "x", At(2020, 1, 1), "/2"), false);
    filters.Add(MakeFilter(-1, "u", At(2030, 1, 1), "/3"), false);
    EXPECT_EQ(Names(filters), (std::vector<std::string>{"i", "x", "u"}));
    EXPECT_EQ(filters.ExcludeFiltersCount(), 2);
}

TEST(ClsFilters, DuplicatesAreNotAddedAndAddFiltersNeverDoubles) {
    ClsFilters library;
    library.Add(MakeFilter(1, "a", At(2020, 1, 1), "/1"), false);
    library.Add(MakeFilter(0, "b", At(2020, 1, 1), "/2"), false);
    auto copy = MakeFilter(1, "a", At(2025, 1, 1), "/1");
    copy->SetComments("different");
    library.Add(copy, false);
    EXPECT_EQ(library.Count(), 2);
    EXPECT_EQ(library.IncludeFiltersCount(), 1);
    ClsFilters run;
    run.Add(MakeFilter(1, "a", At(2024, 1, 1), "/1"), false);
    run.Add(MakeFilter(1, "c", At(2024, 1, 1), "/3"), false);
    library.AddFilters(run);
    library.AddFilters(run);
    library.AddFilters(library);
    EXPECT_EQ(Names(library), (std::vector<std::string>{"c", "a", "b"}));
    library.Add(nullptr, false);
    EXPECT_EQ(library.Count(), 3);
}

TEST(ClsFilters, BulkLoadKeepsOrderAndDuplicates) {
    ClsFilters filters;
    filters.Add(MakeFilter(0, "x", At(2020, 1, 1)), true);
    filters.Add(MakeFilter(1, "i", At(2020, 1, 1)), true);
    filters.Add(MakeFilter(1, "i", At(2020, 1, 1)), true);
    EXPECT_EQ(Names(filters), (std::vector<std::string>{"x", "i", "i"}));
    EXPECT_EQ(filters.IncludeFiltersCount(), 2);
}

TEST(ClsFilters, PositionsThatDoNotExistThrowAndLeaveTheCounts) {
    ClsFilters filters;
    filters.Add(MakeFilter(1, "i", At(2020, 1, 1)), false);
    EXPECT_THROW(filters.Remove(0), std::out_of_range);
    EXPECT_THROW(filters.Remove(2), std::out_of_range);
    EXPECT_THROW((void)filters.Item(2), std::out_of_range);
    EXPECT_EQ(filters.IncludeFiltersCount(), 1);
    EXPECT_EQ(filters.Item(1)->Name(), "i");
    filters.Remove(1);
    EXPECT_EQ(filters.Count(), 0);
    EXPECT_EQ(filters.IncludeFiltersCount(), 0);
}

// --- FilterLibrary.xml ------------------------------------------------------------------------

// A filter using every kind, with patterns and flags that differ from the defaults.
std::shared_ptr<ClsFilter> EveryKindFilter() {
    auto filter = std::make_shared<ClsFilter>();
    filter->SetAction(0);
    filter->SetName("All <kinds> & ]]> \"quoted\" caf\xC3\xA9");
    filter->SetAutoName(false);
    filter->SetComments("line one\nline two");
    filter->SetLastUsedDateTime(At(2007, 2, 15, 14, 5, 9));
    const std::vector<std::pair<int, std::vector<std::string>>> patterns = {
        {2, {"10.0.0.*", "*.example.org"}},
        {3, {"Mozilla/5.0 (X11; Linux x86_64)", "caf\xC3\xA9 agent"}},
        {4, {"bob", "ALICE"}},
        {5, {"/index.htm"}},
        {6, {"/bye.htm", "*thanks*"}},
        {7, {"http://www.google.com/*"}},
        {8, {"/shop/*", "/a]]>b"}},
        {9, {"/images/", "*"}},
        {10, {"default.htm", "/x/a.htm"}},
        {11, {"id=5", "lang"}},
        {13, {"2", "5"}},
        {14, {"404", "500"}},
        {18, {"https://ref.example.com/"}},
        {19, {"3", "18"}},
        {20, {"www.example.com"}},
        {21, {"3", "7"}},
    };
    bool flip = false;
    for (const auto& [id, list] : patterns) {
        ITest* test = filter->Tests().ItemById(id);
        for (const auto& p : list) test->TestPatterns().Add(p, true);
        test->SetCaseSensitive(flip);
        test->SetUseWildcards(!flip);
        flip = !flip;
    }
    return filter;
}

TEST_F(FilterFiles, EveryKindRoundTripsThroughTheFile) {
    ClsFilters library;
    library.Add(EveryKindFilter(), false);
    library.Add(MakeFilter(1, "second", At(2001, 1, 1, 0, 0, 0)), false);
    ASSERT_TRUE(library.Commit(Path("FilterLibrary.xml")));

    ClsFilters read;
    ASSERT_TRUE(read.LoadFrom(Path("FilterLibrary.xml")));
    ASSERT_EQ(read.Count(), 2);
    EXPECT_TRUE(host().warnings.empty());
    for (int i = 1; i <= 2; ++i) {
        const auto& a = *library.Item(i);
        const auto& b = *read.Item(i);
        EXPECT_EQ(b.CompareTo(&a), 1) << i;
        EXPECT_EQ(b.Action(), a.Action());
        EXPECT_EQ(b.Name(), a.Name());
        EXPECT_EQ(b.AutoName(), a.AutoName());
        EXPECT_EQ(b.Comments(), a.Comments());
        EXPECT_EQ(b.LastUsedDateTime(), a.LastUsedDateTime());
        for (const auto& test : a.Tests()) {
            const ITest* other = b.Tests().ItemById(test->Id());
            EXPECT_EQ(other->AsSingleLine(), test->AsSingleLine()) << test->Id();
            EXPECT_EQ(other->CaseSensitive(), test->CaseSensitive()) << test->Id();
            EXPECT_EQ(other->UseWildcards(), test->UseWildcards()) << test->Id();
        }
        EXPECT_EQ(Visible(b.GetFilter3String()), Visible(a.GetFilter3String()));
    }
    EXPECT_EQ(read.IncludeFiltersCount(), 1);
    EXPECT_EQ(read.Item(2)->Tests().ItemById(8)->TestPatterns().Item(2), "/a]]>b");
}

TEST_F(FilterFiles, TheFileHoldsTheCommentIsoDatesAndSixteenTests) {
    ClsFilters library;
    library.Add(EveryKindFilter(), false);
    ASSERT_TRUE(library.SaveTo(Path("FilterLibrary.xml")));
    const auto bytes = platform::read_file(Path("FilterLibrary.xml"));
    ASSERT_TRUE(bytes);
    const std::string& text = *bytes;
    EXPECT_LT(text.find("<!--Generated by Logvane 2006, do not edit by hand!-->"),
              text.find("<Filters>"));
    EXPECT_NE(text.find("<Action>Exclude</Action>"), std::string::npos);
    EXPECT_NE(text.find("<LastUsedDateTime>2007-02-15T14:05:09</LastUsedDateTime>"),
              std::string::npos);
    EXPECT_NE(text.find("<Name AutoName=\"False\"><![CDATA[All <kinds>"), std::string::npos);
    std::size_t tests = 0;
    for (std::size_t at = text.find("<Test Id="); at != std::string::npos;
         at = text.find("<Test Id=", at + 1))
        ++tests;
    EXPECT_EQ(tests, 16U);
    const auto order = {"<Action>", "<Comments>", "<LastUsedDateTime>", "<Name ", "<Tests>"};
    std::size_t last = 0;
    for (const char* tag : order) {
        const std::size_t at = text.find(tag);
        EXPECT_GT(at, last) << tag;
        last = at;
    }
}

TEST_F(FilterFiles, AFileOfAnOlderVersionIsReadWhole) {
    ClsFilters library;
    ASSERT_TRUE(library.LoadFrom(std::string(LV_FILTERS_TEST_DATA) + "/legacy-library.xml"));
    ASSERT_EQ(library.Count(), 3);  // the filter with a foreign date and all after it are kept

    const auto& office = *library.Item(1);
    EXPECT_EQ(office.Action(), 1);
    EXPECT_EQ(office.Name(), "Office network");
    EXPECT_FALSE(office.AutoName());
    EXPECT_EQ(office.Comments(), "from the old version");
    EXPECT_EQ(office.LastUsedDateTime(), At(2007, 2, 15, 14, 5, 9));
    EXPECT_EQ(office.Tests().Count(), 16);
    EXPECT_EQ(office.Tests().ItemById(2)->AsSingleLine(), "192.168.*.* 10.0.0.1");

    const auto& no_action = *library.Item(2);
    EXPECT_EQ(no_action.Action(), -1);
    EXPECT_FALSE(no_action.AutoName());
    EXPECT_TRUE(no_action.Tests().ItemById(14)->CaseSensitive());
    EXPECT_TRUE(no_action.Tests().ItemById(14)->UseWildcards());  // missing: default kept
    EXPECT_GT(no_action.LastUsedDateTime(), At(2020, 1, 1));      // unreadable: the present

    const auto& robots = *library.Item(3);
    EXPECT_EQ(robots.Action(), 0);
    EXPECT_TRUE(robots.AutoName());
    EXPECT_EQ(robots.LastUsedDateTime(), At(2006, 12, 31));
    EXPECT_EQ(robots.Tests().ItemById(19)->AsSingleLine(), "6 11");
    EXPECT_FALSE(robots.Tests().ItemById(19)->UseWildcards());
    // The patterns holding a tab and a line break were left out, the filter kept.
    EXPECT_EQ(robots.Tests().ItemById(3)->AsSingleLine(), "Good agent");
    ASSERT_EQ(host().warnings.size(), 1U);
    EXPECT_EQ(host().warnings[0].substr(0, 34), "2 patterns in the filter library\n\n");

    // Written back: every filter, the unknown action as "Unknown", dates in ISO 8601.
    ASSERT_TRUE(library.SaveTo(Path("FilterLibrary.xml")));
    ClsFilters again;
    ASSERT_TRUE(again.LoadFrom(Path("FilterLibrary.xml")));
    ASSERT_EQ(again.Count(), 3);
    EXPECT_EQ(again.Item(2)->ActionAsString(), "Unknown");
    EXPECT_EQ(again.Item(1)->LastUsedDateTime(), At(2007, 2, 15, 14, 5, 9));
    EXPECT_EQ(host().warnings.size(), 1U);
}

TEST_F(FilterFiles, AMissingFileGivesAnEmptyLibrary) {
    ClsFilters library;
    library.Add(MakeFilter(1, "old", At(2020, 1, 1)), false);
    EXPECT_TRUE(library.LoadFrom(Path("none.xml")));
    EXPECT_EQ(library.Count(), 0);
    EXPECT_EQ(library.IncludeFiltersCount(), 0);
}

TEST_F(FilterFiles, AnUnreadableFileIsNotReplacedByAnEmptyLibrary) {
    const std::string path = Path("FilterLibrary.xml");
    const std::string broken = "<Filters><Filter><Action>Include</Action>";
    ASSERT_TRUE(platform::write_file_atomic(path, broken));
    ClsFilters library;
    EXPECT_TRUE(library.LoadFrom(path));
    EXPECT_EQ(library.Count(), 0);
    library.Add(MakeFilter(1, "new", At(2020, 1, 1)), false);
    EXPECT_FALSE(library.Commit(path));
    EXPECT_EQ(*platform::read_file(path), broken);
    bool copy_kept = false;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        copy_kept |= entry.path().filename().string().starts_with("FilterLibrary.xml.unreadable-");
    EXPECT_TRUE(copy_kept);

    // The user chooses to start from an empty library: the next save writes over the file.
    Services::Replace(&Services::unreadable_file, [](const XmlPersist::UnreadableFile&) {
        return XmlPersist::UnreadableChoice::StartFromDefaults;
    });
    EXPECT_TRUE(library.LoadFrom(path));
    library.Add(MakeFilter(1, "new", At(2020, 1, 1)), false);
    EXPECT_TRUE(library.Commit(path));
    ClsFilters read;
    ASSERT_TRUE(read.LoadFrom(path));
    EXPECT_EQ(Names(read), (std::vector<std::string>{"new"}));
}

TEST_F(FilterFiles, OnlyTheDocumentsOwnFiltersElementIsRead) {
    auto doc = XMLUtils::ParseXml(
        "<Other><Filters><Filter><Action>Include</Action></Filter></Filters></Other>");
    ASSERT_NE(doc, nullptr);
    ClsFilters filters;
    xmlNode* inner = xmlDocGetRootElement(doc.get())->children;
    EXPECT_TRUE(filters.XmlToObject(inner));
    EXPECT_EQ(filters.Count(), 0);
    EXPECT_FALSE(filters.XmlToObject(nullptr));

    auto own = XMLUtils::ParseXml("<Filters><Filter/><Filter><Action>Exclude</Action></Filter>"
                                  "</Filters>");
    xmlNode* second = xmlDocGetRootElement(own.get())->children->next;
    EXPECT_TRUE(filters.XmlToObject(second));  // absolute: every filter of the document
    EXPECT_EQ(filters.Count(), 2);
    EXPECT_EQ(filters.ExcludeFiltersCount(), 2);
}

TEST(ClsFilterXml, NameAndDateRules) {
    struct Row {
        const char* xml;
        bool auto_name;
        const char* name;
    };
    const Row rows[] = {
        {"<Filter><Name AutoName=\"no\">x</Name></Filter>", false, "x"},
        {"<Filter><Name AutoName=\"-1\">x</Name></Filter>", true, "x"},
        {"<Filter><Name AutoName=\"maybe\">x</Name></Filter>", true, "x"},
        {"<Filter><Name>y</Name></Filter>", true, "y"},
        {"<Filter/>", true, ""},
    };
    for (const auto& row : rows) {
        auto doc = XMLUtils::ParseXml(row.xml);
        ClsFilter filter;
        EXPECT_TRUE(filter.XmlToObject(xmlDocGetRootElement(doc.get())));
        EXPECT_EQ(filter.AutoName(), row.auto_name) << row.xml;
        EXPECT_EQ(filter.Name(), row.name) << row.xml;
        EXPECT_EQ(filter.Action(), -1);
    }
    ClsFilter filter;
    EXPECT_FALSE(filter.XmlToObject(nullptr));
    const std::vector<std::pair<std::string, LvDate::DateTime>> dates = {
        {"2007-02-15T14:05:09", At(2007, 2, 15, 14, 5, 9)},
        {"2007-02-15 14:05", At(2007, 2, 15, 14, 5)},
        {"2/15/2007 2:05:09 PM", At(2007, 2, 15, 14, 5, 9)},
        {"12/31/2006", At(2006, 12, 31)},
    };
    for (const auto& [text, when] : dates) {
        auto doc = XMLUtils::ParseXml("<Filter><LastUsedDateTime>" + text +
                                      "</LastUsedDateTime></Filter>");
        ASSERT_TRUE(filter.XmlToObject(xmlDocGetRootElement(doc.get())));
        EXPECT_EQ(filter.LastUsedDateTime(), when) << text;
    }
}

}  // namespace
