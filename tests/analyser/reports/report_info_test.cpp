/*
 * Checks the General header that opens a report's XML, and the helpers around a report run:
 * categories, kept top pages, marks of the web, point counts, time labels and content types. The
 * header tests put a website into Globals, let WriteReportInfoHeader combine it with a run and a
 * fake report, and read the result back by XPath. The current site, the engine service and the
 * kept top pages are shared by the whole program. Tests that touch the site or the engine
 * therefore start with a ProgramState, and the top pages test clears the list before it begins.
 */
#include "analyser/site/report_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analyser/common/content_types.h"
#include "analyser/common/services.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/chart_points.h"
#include "analyser/reports/date_text.h"
#include "analyser/reports/report_categories.h"
#include "analyser/reports/summary_top_pages.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/site/site_reports.h"
#include "tests/analyser/site/site_test_support.h"

namespace {
using site_test::FakeReport;
using site_test::ProgramState;

// A run over July 2006, created the next day at 9:15:02. The tests vary the comments, and one of
// them sets another creation time.
std::unique_ptr<ClsRunSettings> JulyRun(std::string comments) {
    auto run = std::make_unique<ClsRunSettings>();
    run->FirstDate = LvDate::MakeDate(2006, 7, 1);
    run->LastDate = LvDate::MakeDate(2006, 7, 31);
    // Midnight plus 9 * 3600 + 15 * 60 + 2 = 33302 seconds, which the header has to show as
    // "9:15:02 AM".
    run->CreateDate = LvDate::AtMidnight(LvDate::MakeDate(2006, 8, 1)) +
                      std::chrono::seconds(9 * 3600 + 15 * 60 + 2);
    run->Comments = std::move(comments);
    return run;
}

// Makes a site the current one and hands its ownership to Globals. The header functions find it
// there, since it is not passed to them.
void OpenSite(const std::string& title, const std::string& home_page) {
    auto site = std::make_unique<ClsWebsite>();
    site->Title = title;
    site->HomePageUrl.SetFullUrl(home_page);
    Globals::SetCurrentWebsite(std::move(site));
}

// An xmlDoc begins with the same fields as an xmlNode, so libxml2 lets a document stand in as the
// node where a query starts.
std::string InfoText(xmlDoc* doc, const char* xpath) {
    return XMLUtils::GetNodeText(reinterpret_cast<xmlNode*>(doc), xpath);
}

TEST(ReportInfo, HeaderHasTheLayoutTheStylesheetsRead) {
    ProgramState state;
    OpenSite("Example & Sons Shop", "http://www.example.com/");
    auto doc = XMLUtils::NewDocument();
    // The run is a temporary that is gone after this statement, so the document must hold copies
    // of its dates and comments.
    xmlNode* info = ReportInfo::WriteReportInfoHeader(
        doc.get(), FakeReport("TopUrls", "Top URLs"), *JulyRun("  July figures, first pass "),
        RunState::SiteMarkOfTheWeb("http://www.example.com/"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(xmlDocGetRootElement(doc.get()), info);
    EXPECT_EQ(XMLUtils::GetAttribute(info, "Version", false), "1");
    EXPECT_EQ(InfoText(doc.get(), "/ReportInfo/General/Name"), "Top URLs");
    xmlNode* dates = XMLUtils::SelectSingleNode(info, "/ReportInfo/General/DatesAnalyzed");
    // Dates are written month first and without leading zeros.
    EXPECT_EQ(XMLUtils::GetAttribute(dates, "FirstDate", false), "7/1/2006");
    EXPECT_EQ(XMLUtils::GetAttribute(dates, "LastDate", false), "7/31/2006");
    xmlNode* created = XMLUtils::SelectSingleNode(info, "/ReportInfo/General/CreateDate");
    EXPECT_EQ(XMLUtils::GetAttribute(created, "Date", false), "8/1/2006");
    EXPECT_EQ(XMLUtils::GetAttribute(created, "DateTime", false), "8/1/2006 9:15:02 AM");
    EXPECT_EQ(InfoText(doc.get(), "/ReportInfo/General/Comments"), "July figures, first pass");
    EXPECT_EQ(InfoText(doc.get(), "/ReportInfo/General/Domain/Name"), "Example & Sons Shop");
    // The prefix has no slash at the end and UrlPrefixSlash has exactly one, so each can be joined
    // with a path of the matching form.
    EXPECT_EQ(InfoText(doc.get(), "/ReportInfo/General/Domain/UrlPrefix"), "http://www.example.com");
    EXPECT_EQ(InfoText(doc.get(), "/ReportInfo/General/Domain/UrlPrefixSlash"),
              "http://www.example.com/");
    EXPECT_EQ(InfoText(doc.get(), "/ReportInfo/General/Domain/MarkOfTheWeb"),
              "(0023)http://www.example.com/ ");
    // Children of General in order; Domain sits inside General.
    std::string order;
    // Walks over all child nodes, not just elements. Blank text between the elements would show up
    // as "text" in the order and fail the check.
    for (xmlNode* n = XMLUtils::SelectSingleNode(info, "General")->children; n; n = n->next)
        order += std::string(reinterpret_cast<const char*>(n->name)) + " ";
    EXPECT_EQ(order, "Name DatesAnalyzed CreateDate Comments Domain ");
    EXPECT_EQ(XMLUtils::SelectSingleNode(info, "/ReportInfo/Domain"), nullptr);
}

TEST(ReportInfo, BlankCommentsAndNoSiteAndMidnight) {
    ProgramState state;
    // Comments made of blanks alone count as none: the element is left out altogether and not
    // written empty.
    const auto july = JulyRun("    ");
    ClsRunSettings& run = *july;
    // A creation time of exactly midnight is shown as a date alone, so DateTime has no "12:00:00
    // AM".
    run.CreateDate = LvDate::AtMidnight(LvDate::MakeDate(2006, 12, 25));
    auto doc = XMLUtils::NewDocument();
    ASSERT_NE(ReportInfo::WriteReportInfoHeader(doc.get(), FakeReport("Errors", "Errors"), run, ""),
              nullptr);
    EXPECT_EQ(
        XMLUtils::SelectSingleNode(xmlDocGetRootElement(doc.get()), "/ReportInfo/General/Comments"),
        nullptr);
    xmlNode* created = XMLUtils::SelectSingleNode(xmlDocGetRootElement(doc.get()),
                                                  "/ReportInfo/General/CreateDate");
    EXPECT_EQ(XMLUtils::GetAttribute(created, "DateTime", false), "12/25/2006");
    EXPECT_EQ(InfoText(doc.get(), "/ReportInfo/General/Domain/Name"), "");
    // Without a document there is nothing to write into, and the null result tells the caller so.
    EXPECT_EQ(ReportInfo::WriteReportInfoHeader(nullptr, FakeReport("Errors", "Errors"), run, ""),
              nullptr);
}

TEST(ReportInfo, LogTextStaysWellFormed) {
    ProgramState state;
    // Control characters and a doubled slash at the end of the address. The first must vanish
    // without leaving a gap, and both slashes must be missing from UrlPrefix.
    OpenSite(std::string("Shop\x01\x1f name"), "http://www.example.com//");
    auto doc = XMLUtils::NewDocument();
    ReportInfo::WriteReportInfoHeader(doc.get(), FakeReport("Referrers", "Refs \x0b"),
                                      *JulyRun("a ]]> b\x02 <script>"), "");
    // The tree in memory could hold characters that a parser refuses. Only writing it out and
    // parsing it again shows that the text is well formed.
    const std::string xml = XMLUtils::SerializeXml(doc.get());
    auto reread = XMLUtils::ParseXml(xml);
    ASSERT_NE(reread, nullptr) << xml;
    EXPECT_EQ(Text(reread.get(), "/ReportInfo/General/Comments"), "a ]]> b <script>");
    EXPECT_EQ(Text(reread.get(), "/ReportInfo/General/Domain/Name"), "Shop name");
    EXPECT_EQ(Text(reread.get(), "/ReportInfo/General/Domain/UrlPrefix"), "http://www.example.com");
}

TEST(ReportInfo, SavedFromUrlCommentComesFirst) {
    ProgramState state;
    OpenSite("Shop", "http://www.example.com/");
    auto doc = XMLUtils::NewDocument();
    ReportInfo::WriteReportInfoHeader(doc.get(), FakeReport("EntryPages", "Entry pages"),
                                      *JulyRun(""), "");
    // Needs the header to be there already, because it also adds a SavedFromUrl element inside
    // Domain. The header was given an empty mark here, so the address comes from the current site.
    ReportInfo::AddSavedFromUrl(doc.get());
    xmlNode* first = doc->children;
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->type, XML_COMMENT_NODE);
    // The same form as the mark in the header, but without the blank at the end.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first->content)),
              "saved from url=(0023)http://www.example.com/");
    EXPECT_EQ(first->next, xmlDocGetRootElement(doc.get()));
    EXPECT_EQ(InfoText(doc.get(), "/ReportInfo/General/Domain/SavedFromUrl"),
              "http://www.example.com/");

    // With no current site no comment is added, and the root element stays the first node of the
    // document.
    Globals::SetCurrentWebsite(nullptr);
    auto other = XMLUtils::NewDocument();
    ReportInfo::WriteReportInfoHeader(other.get(), FakeReport("EntryPages", "Entry pages"),
                                      *JulyRun(""), "");
    ReportInfo::AddSavedFromUrl(other.get());
    EXPECT_EQ(other->children->type, XML_ELEMENT_NODE);
    ReportInfo::AddSavedFromUrl(nullptr);
}

TEST(ReportInfo, CategoriesPassesAndHiddenReport) {
    EXPECT_EQ(ReportCategories::AllReportIds().size(), 61u);
    struct Row {
        const char* id;
        int category;
    };
    // Report ids are compared with their letter case, so "topurls" is not found. 0 is the answer
    // for any id that is not in the table.
    for (const Row& row :
         {Row{"SummaryData", 1}, Row{"TopUrls", 2}, Row{"ExitPages", 2}, Row{"SecondaryDomains", 3},
          Row{"SearchPhrasesPerProvider", 4}, Row{"BandwidthByHour", 5},
          Row{"OperatingSystemsDetail", 6}, Row{"ErrorCodes", 7}, Row{"topurls", 0}, Row{"", 0}})
        EXPECT_EQ(ReportCategories::ReportCategory(row.id), row.category) << row.id;
    EXPECT_EQ(ReportCategories::ReportCategoryName(4), "Referrer reports");
    // Category numbers run from 1 to 7. The values on both sides of that range have the name
    // "Unknown".
    EXPECT_EQ(ReportCategories::ReportCategoryName(0), "Unknown");
    EXPECT_EQ(ReportCategories::ReportCategoryName(8), "Unknown");
    // The fake reports have empty titles, so the pass group and the hidden flag can depend on the
    // id alone.
    EXPECT_EQ(ReportCategories::ReportPassGroup(FakeReport("SummaryData", "")), 2);
    EXPECT_EQ(ReportCategories::ReportPassGroup(FakeReport("TopPageViews", "")), 1);
    EXPECT_TRUE(ReportCategories::IsHiddenReport(FakeReport("ErrorCodes", "")));
    EXPECT_FALSE(ReportCategories::IsHiddenReport(FakeReport("Errors", "")));
}

// Makes pages numbered from 1, with addresses such as "/page1.htm" and nothing in split.
std::vector<SummaryTopPages::KeptTopPage> Pages(int rows) {
    std::vector<SummaryTopPages::KeptTopPage> pages;
    for (int i = 1; i <= rows; ++i)
        pages.push_back({.index = i, .url = "/page" + std::to_string(i) + ".htm", .split = {}});
    return pages;
}

TEST(ReportInfo, TopPagesAreKeptOnceAndClearedAtRunStart) {
    // The kept pages belong to the whole program, and an earlier test in the same process may have
    // left some behind.
    SummaryTopPages::ClearSavedTopPages();
    EXPECT_TRUE(SummaryTopPages::TakeSavedTopPages().empty());
    SummaryTopPages::KeepTopPagesForSummary(Pages(4));
    // Taking the pages also empties the store, so a second call gets none and one run's pages
    // cannot be used twice.
    const std::vector<SummaryTopPages::KeptTopPage> taken = SummaryTopPages::TakeSavedTopPages();
    ASSERT_EQ(taken.size(), 4U);
    EXPECT_EQ(taken.front().index, 1);
    EXPECT_TRUE(SummaryTopPages::TakeSavedTopPages().empty()) << "handed over once";

    SummaryTopPages::KeepTopPagesForSummary(Pages(40));
    EXPECT_TRUE(SummaryTopPages::HasSavedTopPages());
    SummaryTopPages::ClearSavedTopPages();  // a new run begins: no pages of the last run
    EXPECT_TRUE(SummaryTopPages::TakeSavedTopPages().empty());

    SummaryTopPages::KeepTopPagesForSummary(Pages(40));
    // 40 pages are offered and 10 come back, while the 4 above were returned in full.
    EXPECT_EQ(SummaryTopPages::TakeSavedTopPages().size(), 10U) << "at most ten are kept";
}

TEST(ReportInfo, BeginReportRunForgetsTheLastRun) {
    ProgramState state;
    // The engine is replaced by one that reports a known version, so the value found in Globals
    // must have been read from it by BeginReportRun.
    Services::Replace(&Services::engine,
                      std::make_shared<site_test::VersionedTemplateLibrary>("2.0.0.16"));
    SummaryTopPages::KeepTopPagesForSummary(Pages(3));
    ReportInfo::BeginReportRun();
    EXPECT_FALSE(SummaryTopPages::HasSavedTopPages());
    EXPECT_EQ(Globals::DllVersion, "2.0.0.16");
}

// The mark of the web is the run's: each run's context has its own site's, whatever another run
// was given, and nothing of it stays in the program.
TEST(ReportInfo, EachRunContextCarriesItsOwnMarkOfTheWeb) {
    ProgramState state;
    ClsWebsite shop;
    shop.HomePageUrl.SetFullUrl("http://www.example.com/");
    ClsWebsite other;
    other.HomePageUrl.SetFullUrl("http://other.example.org/start/");
    // Has no home page. Its mark is empty, the same as for no site at all, and not a mark with
    // length 0.
    ClsWebsite without;
    const RunContext first = SiteReports::RunContextFor(&shop, Engine::Current());
    const RunContext second = SiteReports::RunContextFor(&other, Engine::Current());
    EXPECT_EQ(first.mark_of_the_web, "(0023)http://www.example.com/ ");
    EXPECT_EQ(second.mark_of_the_web, "(0031)http://other.example.org/start/ ");
    EXPECT_EQ(SiteReports::RunContextFor(&without, Engine::Current()).mark_of_the_web, "");
    EXPECT_EQ(SiteReports::RunContextFor(nullptr, Engine::Current()).mark_of_the_web, "");
    // Asked again after three more contexts were made, to show that a context keeps its own text
    // and does not refer to shared state.
    EXPECT_EQ(first.mark_of_the_web, "(0023)http://www.example.com/ ");

    // The current site is the shop, yet the header for the second context must show the other
    // site's mark: the mark comes from the argument alone. The second context is tried first, so
    // nothing it leaves behind may show up in the first.
    OpenSite("Shop", "http://www.example.com/");
    const auto header_of = [](const RunContext& context) {
        auto doc = XMLUtils::NewDocument();
        (void)ReportInfo::WriteReportInfoHeader(doc.get(), FakeReport("TopUrls", "Top URLs"),
                                                *JulyRun(""), context.mark_of_the_web);
        return InfoText(doc.get(), "/ReportInfo/General/Domain/MarkOfTheWeb");
    };
    EXPECT_EQ(header_of(second), "(0031)http://other.example.org/start/ ");
    EXPECT_EQ(header_of(first), "(0023)http://www.example.com/ ");
}

TEST(ReportInfo, ChartPointsAndTimeLabels) {
    // The arguments are the wanted number, the rows at hand and the default. -1 asks for the
    // default of 25, 10 is taken as it is, and 50 is cut to the 7 rows there are.
    EXPECT_EQ(ChartPoints::ChartPointCount(-1, 40, 25), 25);
    EXPECT_EQ(ChartPoints::ChartPointCount(10, 40, 25), 10);
    EXPECT_EQ(ChartPoints::ChartPointCount(50, 7, 25), 7);
    struct Row {
        // Times are counted in ten-thousandths of a second, so 65 seconds are 650000.
        std::int64_t seconds_x10000;
        const char* text;
    };
    // Hours go on past 24: 360000 seconds are "100:00:00". Fractions are rounded before the time
    // is split up, so 59.6 seconds become 60 and carry over to "00:01:00", while 2.5 seconds give
    // 2.
    for (const Row& row : {Row{65 * 10000LL, "00:01:05"}, Row{3725 * 10000LL, "01:02:05"},
                           Row{360000 * 10000LL, "100:00:00"}, Row{0, "00:00:00"},
                           Row{596000, "00:01:00"}, Row{25000, "00:00:02"}})
        EXPECT_EQ(DateText::FormatSecondsHms(row.seconds_x10000), row.text) << row.seconds_x10000;
}

TEST(ReportInfo, ContentTypeNames) {
    EXPECT_EQ(ContentTypes::ContentTypeXmlName(6), "MediaFile");
    EXPECT_EQ(ContentTypes::ContentTypeXmlName(12), "Unknown");
    EXPECT_EQ(ContentTypes::ContentTypeDisplayName(8, true), "Private files");
    EXPECT_EQ(ContentTypes::ContentTypeDisplayName(1, true), "Other");
    EXPECT_EQ(ContentTypes::ContentTypeDisplayName(0, false), "Unknown");
    struct Row {
        const char* text;
        // Expected from ContentTypeFromName, which knows XML names and numbers. The next field is
        // for ContentTypeFromText, which also accepts names as they are displayed, such as "Media
        // file".
        int from_name;
        int from_text;
    };
    // This loop checks from_name only. Blanks around a name are ignored, "3.6" is rounded to 4,
    // and "12" is returned as 12 although that number has no XML name of its own. A text that is
    // not recognised gives 0.
    for (const Row& row :
         {Row{"  MediaFile ", 6, 6}, Row{"12", 12, 0}, Row{"pages", 0, 0}, Row{"Media file", 0, 6},
          Row{"Support File", 0, 7}, Row{"Web service", 0, 0}, Row{"attack", 10, 0},
          Row{"3.6", 4, 0}, Row{"", 0, 0}})
        EXPECT_EQ(ContentTypes::ContentTypeFromName(row.text), row.from_name) << row.text;
    // Checks from_text only. "MediaFile" and "Media file" both lead to 6 here, while the loop
    // above finds 0 for the second spelling.
    for (const Row& row : {Row{"  MediaFile ", 6, 6}, Row{"Media file", 0, 6},
                           Row{"Support File", 0, 7}, Row{"Pages", 0, 0}, Row{"Web service", 0, 0}})
        EXPECT_EQ(ContentTypes::ContentTypeFromText(row.text), row.from_text) << row.text;
}

}  // namespace
