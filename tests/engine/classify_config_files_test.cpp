// The loader that hands UserAgents.XML, OperatingSystems.XML and Search.xml to the engine as the
// analyser does: numbers, missing parts, files that cannot be loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "classify_config_sink.h"

namespace lv2::classify {
namespace {

// Loads hand-written XML through the real loader into the engine's own tables. googletest builds a
// new fixture object for each test, so the tables start empty every time, and the sink only
// borrows them through pointers to its sibling members.
class ConfigFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two test processes running at the same time out of each other's
        // files. Within one process the name repeats, which works because TearDown removes the
        // directory before the next test starts.
        dir_ = std::filesystem::temp_directory_path() /
               ("classify_config_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        // The sink calls through these pointers without a null check, so they have to be set
        // before any load.
        sink_.tests = &tests_;
        sink_.os = &os_;
        sink_.search = &search_;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Returns the full path, ready for a loader. The stream is a temporary that is flushed and
    // closed at the end of its statement, so the text is complete on disk before the path is
    // handed out.
    std::string write(const char* name, const std::string& text) {
        std::string path = (dir_ / name).string();
        std::ofstream(path) << text;
        return path;
    }
    std::filesystem::path dir_;
    AgentTests tests_;
    OsRules os_;
    SearchTables search_;
    testing::TablesSink sink_;
};

TEST_F(ConfigFiles, NumbersAreTheLeadingDecimalPartRounded) {
    // Halves go to the even neighbour: "3.5" gives 4 but "2.5" gives 2. Reading stops at the first
    // character that is not part of a decimal number, so "0x10" is 0, and a value beyond 32 bits
    // such as 99999999999 gives 0 instead of the nearest limit.
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {{" 3 ", 3}, {"3.5", 4}, {"2.5", 2}, {"7abc", 7}, {"", 0},
                 {"abc", 0}, {"0x10", 0}, {"-1", -1}, {"inf", 0}, {"99999999999", 0}};
    for (const Case& c : cases) EXPECT_EQ(lv2drive::leading_number(c.text), c.value) << c.text;
}

TEST_F(ConfigFiles, UserAgentRowsWithMissingPartsAreStillHandedOver) {
    std::string path = write("UserAgents.XML", R"(<?xml version="1.0"?>
<UserAgentsAndBrowsers><Version Id="x"/>
  <UserAgents><UserAgent>*nocategory*</UserAgent><UserAgent Category=" 3 ">*Mozilla*</UserAgent></UserAgents>
  <Browsers><Browser Brand="2"><BrandPattern>*msie*</BrandPattern></Browser></Browsers>
</UserAgentsAndBrowsers>)");
    lv2drive::LoadResult r = lv2drive::load_user_agents(path, sink_);
    ASSERT_TRUE(r.loaded);
    // Two UserAgent rows and one Browser row make 3; the Version element is not a row.
    EXPECT_EQ(r.rows, 3);
    // The first row has no Category attribute and is kept with category 0 instead of being
    // skipped.
    EXPECT_EQ(tests_.classify("x nocategory x").category, 0);
    AgentClass ie = tests_.classify("Mozilla/4.0 (compatible; MSIE 6.0)");
    EXPECT_EQ(ie.category, 3);
    EXPECT_EQ(ie.brand, 2);
    EXPECT_EQ(ie.version, "");  // no version marker
}

TEST_F(ConfigFiles, FilesThatCannotBeLoaded) {
    // The elements are never closed, so the text is not well-formed XML and every loader must
    // refuse it.
    std::string broken = write("broken.xml", "<OperatingSystems><OperatingSystem>");
    EXPECT_FALSE(lv2drive::load_user_agents(broken, sink_).loaded);
    // A refused file must leave the user-agent tests untouched; unlike operating systems, they get
    // no replacement rows.
    EXPECT_EQ(tests_.category_test_count(), 0u);
    // Operating systems fall back to the engine's built-in rules.
    EXPECT_FALSE(lv2drive::load_operating_systems(broken, sink_).loaded);
    EXPECT_EQ(os_.size(), 14u);
    // A file without rows leaves the table empty.
    std::string empty = write("OperatingSystems.XML", "<OperatingSystems><Version/></OperatingSystems>");
    // This load follows the fallback above, so the size going from 14 to 0 also shows that a
    // loaded file replaces the earlier rules instead of adding to them.
    EXPECT_TRUE(lv2drive::load_operating_systems(empty, sink_).loaded);
    EXPECT_TRUE(os_.exists());
    EXPECT_EQ(os_.size(), 0u);
    // An external entity is not loaded.
    std::string secret = write("secret.txt", "Windows");
    // The entity names a file holding the word "Windows". Were it expanded, the rule's substring
    // would be "Windows" and would match the text below. The load result is not checked, since
    // refusing the file and loading it without the entity's text are both accepted.
    std::string entity = write("entity.xml", "<!DOCTYPE x [<!ENTITY e SYSTEM \"file://" + secret +
                                                 "\">]><OperatingSystems><OperatingSystem>"
                                                 "<Substring>&e;</Substring></OperatingSystem>"
                                                 "</OperatingSystems>");
    lv2drive::load_operating_systems(entity, sink_);
    const OsRules::Rule* rule = os_.match("Windows NT");
    EXPECT_TRUE(rule == nullptr || rule->substring != "Windows");
}

TEST_F(ConfigFiles, SearchDefinitionsAsTheRunHandsThemOver) {
    std::string path = write("Search.xml", R"(<SearchObjects><Version Id="1"/>
  <SearchEngines>
    <SearchEngine Index="1" Name="Ex" ProviderId="5"><HomePageUrl>http://ex/</HomePageUrl>
      <ServerNames>Example.com, ex.org  example.COM</ServerNames><QueryVariables>q,Q p</QueryVariables>
      <ParsingMethod>0</ParsingMethod><PathPartIndex>0</PathPartIndex><PathPrefix/></SearchEngine>
    <SearchEngine Index="2" Name="Orphan" ProviderId="9"><ServerNames>orphan.test</ServerNames></SearchEngine>
    <SearchEngine Index="3" Name="Path" ProviderId="5"><ServerNames>path.test</ServerNames>
      <ParsingMethod>2</ParsingMethod><PathPartIndex>2</PathPartIndex><PathPrefix>/s/</PathPrefix></SearchEngine>
  </SearchEngines>
  <SearchProviders><SearchProvider Id="5" Name="Five"><HomePageUrl/></SearchProvider></SearchProviders>
</SearchObjects>)");
    lv2drive::LoadResult r = lv2drive::load_search(path, sink_);
    ASSERT_TRUE(r.loaded);
    EXPECT_EQ(r.rows, 2);
    // Engine "Orphan" names provider 9, which the file does not define. It is left out of
    // engines() and named in the message, while the load as a whole still succeeds.
    EXPECT_NE(r.message.find("Orphan"), std::string::npos);
    ASSERT_EQ(search_.providers().size(), 2u);  // "Other" (id 1) added after "Five"
    EXPECT_EQ(search_.providers()[1].name, "Other");
    ASSERT_EQ(search_.engines().size(), 2u);
    const SearchEngine& ex = search_.engines()[0];
    EXPECT_EQ(ex.hosts.size(), 2u);  // the repeated name (other case) is dropped
    EXPECT_EQ(ex.variables.size(), 2u);
    EXPECT_EQ(search_.engines()[1].path_prefix.value_or(""), "/s/*");
    // The variable list decides, not the order in the query string: q is listed before p, so
    // "found" wins although p=x comes first in the address.
    auto m = search_.match_referrer("http://www.ex.org/find?p=x&q=found");
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->phrase->text, "found");
    // Engines find their provider by the Id attribute, here 5, even though the providers stand
    // after the engines in the file.
    EXPECT_EQ(m->engine->provider->name, "Five");
    // Part 2 is the text after the second slash of the path, so "/s/cars" gives "cars". The last
    // check uses "/t/cars", which has the same shape but fails the prefix.
    m = search_.match_referrer("http://path.test/s/cars");
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->phrase->text, "cars");
    EXPECT_FALSE(search_.match_referrer("http://path.test/t/cars").has_value());
}

}  // namespace
}  // namespace lv2::classify
