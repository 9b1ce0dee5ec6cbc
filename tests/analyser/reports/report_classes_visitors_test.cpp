// The report classes on referrers, search, visitors, browsers and errors, beyond the contract:
// Parasite Pages' row without a referrer, the two-level lists' skipping and numbering, hostile
// log text, the domain names file, the error-codes page, and the chart points of each kind.
#include <gtest/gtest.h>

#include <libxml/xpath.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analyser/common/services.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/chart_model.h"
#include "analyser/reports/cls_reports.h"
#include "analyser/reports/domain_names.h"
#include "analyser/reports/engine_binding.h"
#include "tests/analyser/reports/fixture_engine.h"
#include "tests/analyser/reports/report_world.h"

namespace {

namespace fs = std::filesystem;
using reports_test::CapturedCharts;
using reports_test::Count;
using reports_test::FixtureEngine;
using reports_test::LoadFile;
using reports_test::LoadFixture;
using reports_test::ReportWorld;
using reports_test::ScopedEngine;
using reports_test::Text;

// The number of nodes an XPath selects, or its number ("count(...)").
std::string Number(xmlDoc* doc, const char* xpath) {
    // Only number and string results become text. A node set, a boolean or a failed expression
    // gives an empty string, so callers wrap node paths in count() or name().
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST xpath, context);
    std::string text;
    // The cast drops the fraction: std::to_string of the double 1.0 would read "1.000000", while
    // the tests compare with "1".
    if (result != nullptr && result->type == XPATH_NUMBER)
        text = std::to_string(static_cast<long long>(result->floatval));
    else if (result != nullptr && result->type == XPATH_STRING)
        text = reinterpret_cast<const char*>(result->stringval);
    // The text has been copied into the std::string by now, so both libxml2 objects can go.
    // xmlXPathFreeObject accepts the null result of a failed expression.
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return text;
}

// Builds an engine row with its url and counts alone. Text, attributes, children and inner rows
// keep their defaults until a test fills in those its report reads.
FixtureEngine::Row Row(std::string url, FixtureEngine::Counts counts) {
    FixtureEngine::Row row;
    row.url = std::move(url);
    row.counts = std::move(counts);
    return row;
}

// Gives each test a fresh world, chart capture and message list. A test puts a FixtureEngine in
// place with ScopedEngine, makes a run, and calls SavedDocument to save one report and read its
// XML back. The report stays in the fixture, so the test can go on to CreateReports with the same
// object.
class VisitorReports : public ::testing::Test {
protected:
    void SetUp() override {
        // Message boxes are answered with Ok and their prompts kept, so a test can count them. The
        // lambda holds a pointer to this fixture and must not stay installed once the fixture is
        // gone, hence the TearDown.
        Services::Replace(&Services::message_box,
                          [this](std::string_view prompt, MsgButtonSet, MsgIcon, std::string_view,
                                 std::string_view) {
                              messages.emplace_back(prompt);
                              return MsgAnswer::Ok;
                          });
    }
    void TearDown() override { Services::Replace(&Services::message_box, nullptr); }

    // The report saved from the engine's rows; its document.
    XMLUtils::XmlDocPtr SavedDocument(const std::string& id, ClsRunSettings& run) {
        // Replaces the report of an earlier call, so a test that saves several ids ends up holding
        // the last one. InitRun comes before the save because it tells the report which run it
        // works on.
        report = EngineBinding::NewReport(id);
        EXPECT_NE(report, nullptr) << id;
        report->InitRun(run);
        const ReportOutcome outcome = report->SaveAnalysisToDisk(reports_test::Context());
        EXPECT_TRUE(outcome.ok) << outcome.error;
        // The document is read from the file and not taken from memory, so the checks see what was
        // really serialised: a character XML forbids would make this load fail.
        return LoadFile(run.Path_XmlSubFolderWithSlash() + id + ".xml");
    }
    // The place in the roaming folder where the domain tests put, remove or damage the names file
    // before they save a report.
    static std::string DomainNamesPath() {
        return reports_test::RenderContext().roaming_folder + "Domains.XML";
    }

    ReportWorld world;
    // Holds the charts asked for while reports are created, so tests can check their number and
    // points without looking at a picture.
    CapturedCharts captured;
    // Set by SavedDocument, or by the test itself when it starts from an XML file already on disk.
    std::unique_ptr<IReport> report;
    // Prompts in the order they were shown. The list is not cleared between two saves in one test,
    // so counts add up.
    std::vector<std::string> messages;
};

// ---- Parasite Pages -----------------------------------------------------------------------------

TEST_F(VisitorReports, ParasitePagesGivesTheHitsWithoutReferrerApart) {
    auto engine = std::make_shared<FixtureEngine>();
    // The row "-" stands for hits without a referrer. The engine's totals include it, so the
    // report's own totals must come out smaller: 14 - 10 = 4 hits and 5800 - 5000 = 800 bytes.
    engine->rows = {Row("-", {{"Hits", Count(10)}, {"Bytes", Count(5000)}}),
                    Row("http://other.example/p.htm", {{"Hits", Count(4)}, {"Bytes", Count(800)}})};
    engine->totals = {{"Hits", Count(14)}, {"Bytes", Count(5800)}};
    ScopedEngine scoped(engine);
    // Selects the formats with ids 1 and 2, HTML and Word. Both can carry a chart, so a missing
    // picture below is due to the report and not to the format.
    auto run = world.NewRun(" 1  2 ");
    const auto doc = SavedDocument("ParasitePages", *run);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Number(doc.get(), "count(/ReportInfo/Results/Result)"), "1");
    // The row "-" comes first from the engine but uses up no number: the first row listed still
    // has index 1.
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result/@Index"), "1");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result/Uri2/Raw"), "http://other.example/p.htm");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/ResultsCount"), "1");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/Hits"), "4");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/Bytes"), "800");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/WithNoReferrer/Hits"), "10");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/WithNoReferrer/Bytes"), "5000");

    // No chart template, no picture: nothing that no page shows.
    EXPECT_TRUE(report->CreateReports(reports_test::Context()).ok);
    EXPECT_TRUE(captured.charts.empty());
    EXPECT_FALSE(fs::exists(run->Path_RunSubFolderWithSlash(1) + "ParasitePages.png"));
    EXPECT_FALSE(fs::exists(run->Path_RunSubFolderWithSlash(2) + "ParasitePages.png"));
}

TEST_F(VisitorReports, ReferrersListNoRowWithoutVisitsButCountItsHits) {
    // Here "-" is an ordinary row and is listed, unlike in Parasite Pages. The second row has a
    // hit but no visit: it is left out of the list, so ResultsCount is 1, while the hits total
    // stays at 2.
    auto engine = std::make_shared<FixtureEngine>();
    engine->rows = {Row("-", {{"Visits", Count(1)}, {"Hits", Count(1)}}),
                    Row("http://other.example/p.htm", {{"Visits", 0}, {"Hits", Count(1)}})};
    engine->totals = {{"Visits", Count(1)}, {"Hits", Count(2)}};
    ScopedEngine scoped(engine);
    auto run = world.NewRun();
    const auto doc = SavedDocument("Referrers", *run);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/ResultsCount"), "1");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result/Uri2/Raw"), "-");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/Hits"), "2");
}

// ---- Two-level lists ----------------------------------------------------------------------------

TEST_F(VisitorReports, InnerRowsRestartAtOneAndRowsWithoutHitsAreLeftOutAtBothLevels) {
    // The phrase has three engines with 3, 0 and 2 hits. "Nobody" must be dropped, which leaves
    // two elements, while EnginesCount stays at the 3 given here.
    auto engine = std::make_shared<FixtureEngine>();
    FixtureEngine::Row first = Row("", {{"Hits", Count(5)}, {"EnginesCount", Count(3)}});
    // Contains the end mark of a CDATA section, markup characters and quotes, so a phrase written
    // without proper escaping would not read back the same.
    first.text = "cheap ]]> <deals> & \"more\"";
    // Only the first element names std::pair. It settles the element type, and the bare braces
    // after it are converted to that type.
    for (const auto& [name, hits] : {std::pair{"Google", 3}, {"Nobody", 0}, {"Local", 2}}) {
        FixtureEngine::Row site = Row("", {{"Hits", Count(hits)}});
        site.attributes = {{"Name", name}, {"HomePageUrl", ""}};
        first.inner.push_back(site);
    }
    // Has no hits but a full inner list. If the report read that list in spite of skipping the
    // phrase, the call count at the end would rise above 8.
    FixtureEngine::Row skipped = Row("", {{"Hits", 0}});
    skipped.inner = first.inner;
    FixtureEngine::Row second = first;
    second.text = "second";
    engine->rows = {first, skipped, second};
    engine->totals = {{"Hits", Count(10)}};
    ScopedEngine scoped(engine);
    auto run = world.NewRun();
    const auto doc = SavedDocument("SearchEnginesPerPhrase", *run);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/ResultsCount"), "2");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Phrase[1]"), "cheap ]]> <deals> & \"more\"")
        << "the phrase reloads intact";
    // "second" is the third row of the engine but the second one written, so the index counts
    // written phrases and has no gap.
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Phrase[2]/@Index"), "2");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Phrase[2]"), "second");
    EXPECT_EQ(Number(doc.get(), "count(/ReportInfo/Results/Phrase[2]/Engine)"), "2");
    // Inner numbers start again at 1 under each phrase, and "Local" gets 2 although it is third in
    // the engine's list.
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Phrase[2]/Engine[1]/@Index"), "1");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Phrase[2]/Engine[2]/@Index"), "2");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Phrase[2]/Engine[2]/@Name"), "Local");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Phrase[1]/@EnginesCount"), "3")
        << "the engine's count, not the elements written";
    // The inner list of the skipped phrase is never read: 3 + 3 inner rows and two ends.
    EXPECT_EQ(engine->CallsTo("ReportSearchEnginesPerPhrase_NextEngine").size(), 8U);
}

// Unlike EnginesCount, these counts are not taken from the engine. The rows give none, and an
// inner row without hits is not counted: the first url has two referrers and shows 1, the second
// has one and shows 0.
TEST_F(VisitorReports, CountsOfInnerListsAreTheRowsWritten) {
    auto engine = std::make_shared<FixtureEngine>();
    FixtureEngine::Row url = Row("/missing.htm", {{"Hits", Count(3)}});
    url.inner = {Row("http://a.example/", {{"Hits", Count(3)}}), Row("-", {{"Hits", 0}})};
    FixtureEngine::Row lonely = Row("/lonely.htm", {{"Hits", Count(1)}});
    lonely.inner = {Row("-", {{"Hits", 0}})};
    engine->rows = {url, lonely};
    engine->totals = {{"Hits", Count(4)}};
    ScopedEngine scoped(engine);
    auto run = world.NewRun();
    const auto bad_urls = SavedDocument("BadUrls", *run);
    ASSERT_NE(bad_urls, nullptr);
    EXPECT_EQ(Text(bad_urls.get(), "/ReportInfo/Results/Result[1]/Referrers/@Count"), "1");
    EXPECT_EQ(Text(bad_urls.get(), "/ReportInfo/Results/Result[2]/Referrers/@Count"), "0");
    EXPECT_EQ(Number(bad_urls.get(), "count(/ReportInfo/Results/Result[2]/Referrers/*)"), "0");

    // The engine is shared with the ScopedEngine, so changing its rows here changes what the next
    // save reads. This report takes a name from each outer row, and the inner referrers stay as
    // they were.
    engine->rows[0].attributes = {{"Name", "Google"}, {"HomePageUrl", ""}};
    engine->rows[1].attributes = {{"Name", "Local"}, {"HomePageUrl", ""}};
    const auto bad_referrers = SavedDocument("BadReferrersFromSearchEngines", *run);
    ASSERT_NE(bad_referrers, nullptr);
    // The count sits on the Result element itself here, not on a Referrers element inside it as in
    // BadUrls.
    EXPECT_EQ(Text(bad_referrers.get(), "/ReportInfo/Results/Result[1]/@ReferrersCount"), "1");
    EXPECT_EQ(Text(bad_referrers.get(), "/ReportInfo/Results/Result[2]/@ReferrersCount"), "0");
    EXPECT_EQ(Text(bad_referrers.get(), "/ReportInfo/Results/Result[1]/Referrer/Uri2/Raw"),
              "http://a.example/");
}

// ---- Hostile text -------------------------------------------------------------------------------

TEST_F(VisitorReports, LogTextOfAnyKindGivesAWellFormedDocumentThatReadsBack) {
    // The texts cover a CDATA end mark, markup, control characters that XML 1.0 forbids, bytes
    // that are not UTF-8, a line break and quotes. The "-" after \x1b and the blank after \xfe
    // also end the hex escapes, which would otherwise swallow the letters that follow.
    const std::vector<std::string> texts = {
        "a]]>b",    "<script>alert(1)</script>", "ctl\x01\x08\x1b-end", "bad \xff\xfe bytes",
        "cr\r\nlf", "\"quotes' & amps"};
    auto engine = std::make_shared<FixtureEngine>();
    for (const std::string& text : texts) {
        // The same text goes into the url, a child, an attribute and the row's text. Whichever of
        // these a report reads, it meets the hostile form.
        FixtureEngine::Row row = Row(text, {{"Visits", Count(1)}, {"Hits", Count(1)}});
        row.children = {{"UserAgent", text}};
        row.attributes = {{"Category", "1"}, {"Brand", "0"}, {"DnsName", text}};
        row.text = text;
        engine->rows.push_back(row);
    }
    ScopedEngine scoped(engine);
    auto run = world.NewRun();
    for (const char* id : {"Referrers", "UserAgentDetail", "SearchPhrases", "VisitorDnsNames",
                           "AllBrowserVersions"}) {
        const auto doc = SavedDocument(id, *run);
        ASSERT_NE(doc, nullptr) << id << " wrote no well-formed document";
        // All six rows must arrive: none may be dropped or cut short because of its text.
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/ResultsCount"), "6") << id;
    }
    // Only the first two texts are compared exactly. They consist of characters XML can carry, so
    // escaping must bring them back unchanged, which cannot be asked of control characters or
    // broken bytes.
    const auto agents = SavedDocument("UserAgentDetail", *run);
    EXPECT_EQ(Text(agents.get(), "/ReportInfo/Results/Result[1]/UserAgent"), "a]]>b");
    EXPECT_EQ(Text(agents.get(), "/ReportInfo/Results/Result[2]/UserAgent"),
              "<script>alert(1)</script>");
}

// ---- Domains ------------------------------------------------------------------------------------

TEST_F(VisitorReports, TopLevelDomainsAreDescribedFromTheDomainNamesFile) {
    fs::copy_file(reports_test::TestData("reports/config/Domains.XML"), DomainNamesPath(),
                  fs::copy_options::overwrite_existing);
    auto engine = std::make_shared<FixtureEngine>();
    // The rows try one rule each: a known key, the same key in capitals, a key with several
    // entries, a key without Desc, a quote that would end an XPath string literal, and the mark
    // for no domain.
    for (const char* domain : {".com", ".COM", ".de", ".zz", "x'y", "-"}) {
        FixtureEngine::Row row = Row("", {{"Visits", Count(2)}, {"Hits", Count(3)}});
        row.attributes = {{"Domain", domain}};
        engine->rows.push_back(row);
    }
    ScopedEngine scoped(engine);
    auto run = world.NewRun();
    const auto doc = SavedDocument("TopLevelDomains", *run);
    ASSERT_NE(doc, nullptr);
    // Result positions are XPath positions and start at 1, so text(1) belongs to ".com".
    const auto text = [&](int n) {
        return Text(doc.get(), ("/ReportInfo/Results/Result[" + std::to_string(n) + "]").c_str());
    };
    EXPECT_EQ(text(1), "Commercial") << "blanks around a Desc are trimmed";
    EXPECT_EQ(text(2), "Unknown") << "letter case counts";
    EXPECT_EQ(text(3), "Germany") << "the first entry of a key counts";
    // A key that is found but has no Desc gives an empty text. "Unknown" is kept for keys that are
    // not found.
    EXPECT_EQ(text(4), "") << "an entry without Desc";
    EXPECT_EQ(text(5), "Unknown") << "a domain text is a key, never part of a query";
    EXPECT_EQ(text(6), "Unknown");
    EXPECT_TRUE(messages.empty());

    // The same engine and run are saved again without the file. Descriptions from the first save
    // must not live on, and the rows must still be written with their raw domain.
    fs::remove(DomainNamesPath());
    const auto without = SavedDocument("TopLevelDomains", *run);
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(Number(without.get(), "count(/ReportInfo/Results/Result[.='Unknown'])"), "6");
    EXPECT_EQ(Text(without.get(), "/ReportInfo/Results/Result[5]/@Domain"), "x'y");
    // The message comes once for each save and not once for each of the six rows.
    ASSERT_EQ(messages.size(), 1U) << "one message for the missing file";
    EXPECT_NE(messages[0].find("Domains.XML"), std::string::npos);

    // The file exists now but breaks off inside a tag. This counts like a missing file:
    // descriptions fall back to "Unknown" and one more message is shown, which makes two in all.
    ASSERT_TRUE(platform::write_file_atomic(DomainNamesPath(), "<Domains><Domains><Domain"));
    const auto broken = SavedDocument("TopLevelDomains", *run);
    EXPECT_EQ(Text(broken.get(), "/ReportInfo/Results/Result[1]"), "Unknown");
    EXPECT_EQ(messages.size(), 2U);

    // The rows below the top level are no descriptions.
    const auto primary = SavedDocument("PrimaryDomains", *run);
    // The text is empty here and not "Unknown": this report does not look its domains up at all.
    EXPECT_EQ(Text(primary.get(), "/ReportInfo/Results/Result[1]"), "");
    EXPECT_EQ(engine->CallsTo("ReportsDomains_InitResults").back(),
              "ReportsDomains_InitResults(26)");
}

TEST(ShippedDomainNames, DescribeTheRootZonesDomains) {
    // Loads the file from the configuration folder itself, not the small test copy used above, so
    // a damaged or incomplete list shows up here.
    const DomainNames names =
        DomainNames::Load(std::string(LV_REPORTS_CONFIG_DIR) + "/Domains.XML");
    ASSERT_TRUE(names.Loaded()) << names.Error();
    EXPECT_EQ(names.Describe(".com"), "Commercial");
    EXPECT_EQ(names.Describe(".de"), "Germany");
    EXPECT_EQ(names.Describe(".uk"), "United Kingdom");
    // Domains in other scripts are looked up by their encoded "xn--" form, as it stands after the
    // dot.
    EXPECT_EQ(names.Describe(".xn--p1ai"), "Russian Federation");
    // The expected name is spelled as UTF-8 bytes: C3 B4 is the single letter o with a circumflex.
    EXPECT_EQ(names.Describe(".ci"), "C\xC3\xB4te d'Ivoire");
    EXPECT_EQ(names.Describe(".shop"), "Generic top-level domain");
    EXPECT_EQ(names.Describe(".DE"), "Unknown");
}

// ---- Error Codes --------------------------------------------------------------------------------

TEST_F(VisitorReports, ErrorCodesIsAHeaderPageForHtmlAndWordEvenForAnEmptyRun) {
    // The HTML and Word pages are made with stylesheets, so these have to be in place before
    // CreateReports runs.
    world.InstallStylesheets(LV_GENERATED_XSL_DIR);
    auto engine = std::make_shared<FixtureEngine>();
    ScopedEngine scoped(engine);
    // All three formats are selected. The CSV file missing below is therefore the report's own
    // decision and not a matter of the selection.
    auto run = world.NewRun(" 1  2  3 ", -1);
    const auto doc = SavedDocument("ErrorCodes", *run);
    ASSERT_NE(doc, nullptr);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Number(doc.get(), "count(/ReportInfo/*)"), "1") << "the header alone";
    // name() gives an XPath string and not a number, the second kind of result that Number can
    // turn into text.
    EXPECT_EQ(Number(doc.get(), "name(/ReportInfo/*)"), "General");
    EXPECT_TRUE(engine->calls.empty()) << "it asks the engine for nothing";

    EXPECT_TRUE(report->CreateReports(reports_test::Context()).ok);
    const std::string html = run->Path_RunSubFolderWithSlash(1) + "ErrorCodes.htm";
    const std::string word = run->Path_RunSubFolderWithSlash(2) + "ErrorCodes.doc";
    EXPECT_TRUE(fs::exists(html));
    EXPECT_TRUE(fs::exists(word));
    EXPECT_FALSE(fs::exists(run->Path_RunSubFolderWithSlash(3) + "ErrorCodes.csv"));
    // An unreadable file would become an empty text and pass this check, so the check that the
    // file exists has to stand before it.
    EXPECT_EQ(platform::read_file(html).value_or("").find("No data"), std::string::npos);

    ClsReports reports;
    for (const ReportTreeNode& node : reports.TreeNodes())
        EXPECT_NE(node.tag, "ErrorCodes") << "never offered in the report tree";
}

// ---- Charts -------------------------------------------------------------------------------------

struct ChartCase {
    // Serves three purposes: the report to create, the name of its fixture XML file, and the
    // suffix of the test's name.
    const char* id;
    std::vector<std::string> labels;  // the points' labels, "" for the template's blank point
};

// Adds a ChartCase to the fixture, so the one test body runs once for each report listed below,
// with a world of its own each time.
class VisitorCharts : public VisitorReports, public ::testing::WithParamInterface<ChartCase> {};

TEST_P(VisitorCharts, PointsOfTheFixtureRows) {
    const ChartCase& c = GetParam();
    const auto fixture = LoadFixture(c.id);
    ASSERT_NE(fixture, nullptr);
    const std::string xml_name = std::string(c.id) + ".xml";
    // The engine has no rows. The points can only come from the XML file, which shows that charts
    // are drawn from the saved analysis.
    ScopedEngine scoped(std::make_shared<FixtureEngine>());
    auto run = world.NewRun();
    report = EngineBinding::NewReport(c.id);
    report->InitRun(*run);
    // Takes the place of SaveAnalysisToDisk: the fixture file goes where the report would have
    // saved its own, and CreateReports picks it up from there.
    fs::copy_file(reports_test::TestData("reports/" + xml_name),
                  run->Path_XmlSubFolderWithSlash() + xml_name);
    EXPECT_TRUE(report->CreateReports(reports_test::Context()).ok);
    // Has to stop the test on failure, because charts[0] is read next.
    ASSERT_EQ(captured.charts.size(), 1U) << c.id;
    std::vector<std::string> labels;
    for (const auto& point : captured.charts[0].Points(0)) labels.push_back(point.label);
    EXPECT_EQ(labels, c.labels) << c.id;
}

// The order of the labels matters. The three lists that start with "" belong to templates with a
// blank first point. The report id can be used as the test name because it has only letters, and
// googletest allows letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Kinds, VisitorCharts,
    ::testing::Values(
        ChartCase{"UserAgentCategories", {"Browsers", "Other", "Unknown"}},
        ChartCase{"BrowsersByBrand", {"Microsoft Internet Explorer", "Firefox", "Opera"}},
        ChartCase{"SearchEngines", {"Google", "Local Search", "Evil"}},
        ChartCase{"OperatingSystemFamilies", {"Windows", "Linux", "Mac OS"}},
        ChartCase{"OperatingSystemsDetail", {"", "Windows XP", "Linux", "Mac OS X"}},
        ChartCase{"FirefoxVersions", {"", "Firefox 6.0", "Firefox 5.0", "Firefox 4.0"}},
        ChartCase{"TopLevelDomains", {"", ".com", ".de", "Unknown", ".zz"}}),
    [](const auto& info) { return std::string(info.param.id); });

}  // namespace
