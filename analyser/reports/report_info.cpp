/*
 * Builds the front part of an analysis document and holds top-page rows between documents of a
 * run. BeginReportRun comes first: it sets the mark of the web that WriteReportInfoHeader writes,
 * and drops rows left from an earlier run. AddSavedFromUrl follows the header, since it adds to
 * the Domain element made there. KeepTopPagesForSummary stores copies of rows, which
 * AppendSavedTopPages later puts into another document and then forgets. The remaining functions
 * turn dates, durations and chart limits into the values reports show.
 */
#include "analyser/reports/report_info.h"

#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "analyser/common/lv_utils_text.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/xml_persist.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/stylesheet_problems.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"

namespace LvUtils {

namespace {

// Null means nothing was kept. A kept document without rows is not null, so HasSavedTopPages is
// still true for it.
std::unique_ptr<ClsStandaloneXmlDoc>& SavedTopPages() {
    static std::unique_ptr<ClsStandaloneXmlDoc> saved;
    return saved;
}

// The four-digit length field of "saved from url" and the mark of the web.
std::string LengthField(std::string_view url) {
    // Counts code points, not bytes. The remainder keeps the field at four digits: 27 gives 0027,
    // 10005 gives 0005.
    const std::size_t length = TextCodec::ToCodePoints(url).size();
    return fmt::format("{:04}", (length + 10000) % 10000);
}

xmlNode* Append(xmlNode* parent, xmlNode* child) {
    return XMLUtils::AppendChild(parent, child);
}

}  // namespace

// Month first and unpadded: 5 March 2024 gives 3/5/2024.
std::string FormatGeneralDate(const LvDate::Date& date) {
    return fmt::format("{}/{}/{}", LvDate::MonthOf(date), LvDate::DayOf(date),
                       LvDate::YearOf(date));
}

std::string FormatGeneralDateTime(const LvDate::DateTime& when) {
    const LvDate::Date day = LvDate::DateOf(when);
    const auto seconds = (when - LvDate::AtMidnight(day)).count();
    // Exactly midnight is written as the date alone, without 12:00:00 AM.
    if (seconds == 0) return FormatGeneralDate(day);
    const long hour = static_cast<long>(seconds / 3600);
    const long minute = static_cast<long>(seconds / 60 % 60);
    const long second = static_cast<long>(seconds % 60);
    // Hours 0 and 12 both read 12. For 47109 seconds the hour is 13, the minute 785 % 60 = 5 and
    // the second 9, giving 1:05:09 PM.
    const long hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return fmt::format("{} {}:{:02}:{:02} {}", FormatGeneralDate(day), hour12, minute, second,
                       hour < 12 ? "AM" : "PM");
}

xmlNode* WriteReportInfoHeader(xmlDoc* document, const IReport& report, const ClsRunSettings& run) {
    using namespace XMLUtils;
    if (document == nullptr) return nullptr;
    xmlNode* info = NewElement(document, "ReportInfo");
    SetAttribute(info, "Version", "1");
    // libxml2 hands back the replaced root unlinked, so it must be freed here or it leaks.
    if (xmlNode* old = xmlDocSetRootElement(document, info)) xmlFreeNode(old);

    xmlNode* general = Append(info, NewElement(document, "General"));
    Append(general, NewTextElement(document, "Name", report.Title()));
    xmlNode* dates = NewElement(document, "DatesAnalyzed");
    SetAttribute(dates, "FirstDate", FormatGeneralDate(run.FirstDate));
    SetAttribute(dates, "LastDate", FormatGeneralDate(run.LastDate));
    Append(general, dates);
    xmlNode* created = NewElement(document, "CreateDate");
    SetAttribute(created, "Date", FormatGeneralDate(LvDate::DateOf(run.CreateDate)));
    SetAttribute(created, "DateTime", FormatGeneralDateTime(run.CreateDate));
    Append(general, created);
    // Comments of blanks alone leave the element out altogether.
    const std::string_view comments = TextCodec::TrimBlanks(run.Comments);
    if (!comments.empty()) Append(general, NewCDataElement(document, comments, "Comments"));

    const ClsWebsite* site = Globals::CurrentWebsite();
    // Without an open site Domain is still written, with empty name and prefixes.
    const std::string url = site != nullptr ? site->HomePageUrl.FullUrl() : std::string();
    xmlNode* domain = Append(general, NewElement(document, "Domain"));
    Append(domain, NewTextElement(document, "Name", site != nullptr ? site->Title : ""));
    Append(domain, NewTextElement(document, "UrlPrefix", UrlWithoutSlash(url)));
    Append(domain, NewTextElement(document, "UrlPrefixSlash", url));
    Append(domain, NewTextElement(document, "MarkOfTheWeb", RunState::RunMarkOfTheWeb));
    return info;
}

void AddSavedFromUrl(xmlDoc* document) {
    using namespace XMLUtils;
    if (document == nullptr) return;
    const ClsWebsite* site = Globals::CurrentWebsite();
    if (site == nullptr) return;
    const std::string url = site->SavedFromUrl();
    if (url.empty()) return;
    // "--" may not stand inside an XML comment; a URL holding it is written with "- -".
    std::string text = "saved from url=(" + LengthField(url) + ")" + url;
    // Searching again from the same position handles longer runs of dashes: "---" becomes "- --",
    // then "- - -".
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at))
        text.insert(at + 1, " ");
    // A final dash would run into the comment's closing "-->", which XML forbids.
    if (!text.empty() && text.back() == '-') text.push_back(' ');
    const std::string safe = TextCodec::XmlSafeText(text);
    xmlNode* comment = xmlNewDocComment(document, reinterpret_cast<const xmlChar*>(safe.c_str()));
    // The comment has to precede the root and anything else already in the document.
    if (document->children != nullptr)
        xmlAddPrevSibling(document->children, comment);
    else
        xmlAddChild(reinterpret_cast<xmlNode*>(document), comment);
    // The element takes the URL as it is, without the blanks put between dashes for the comment.
    if (xmlNode* domain =
            SelectSingleNode(xmlDocGetRootElement(document), "/ReportInfo/General/Domain"))
        Append(domain, NewCDataElement(document, url, "SavedFromUrl"));
}

// Deep copies let the rows outlive the document of results. Null results or a count of 0 still
// replace what was kept before, with an empty document.
void KeepTopPagesForSummary(xmlNode* results, int count) {
    auto kept = std::make_unique<ClsStandaloneXmlDoc>();
    xmlNode* child = results != nullptr ? results->children : nullptr;
    for (int position = 1; position <= count && child != nullptr; ++position) {
        xmlNode* copy = xmlDocCopyNode(child, kept->Document(), 1);
        if (copy != nullptr) xmlAddChild(kept->Root(), copy);
        child = child->next;
    }
    SavedTopPages() = std::move(kept);
}

void AppendSavedTopPages(xmlNode* target) {
    std::unique_ptr<ClsStandaloneXmlDoc>& saved = SavedTopPages();
    // With a null target the kept rows stay for a later call.
    if (!saved || target == nullptr) return;
    for (xmlNode* row = saved->Root()->children; row != nullptr; row = row->next) {
        xmlNode* copy = xmlDocCopyNode(row, target->doc, 1);
        if (copy != nullptr) xmlAddChild(target, copy);
    }
    // The rows are handed out once; a second call appends nothing.
    saved.reset();
}

void ClearSavedTopPages() {
    SavedTopPages().reset();
}

bool HasSavedTopPages() {
    return SavedTopPages() != nullptr;
}

void BeginReportRun(const ClsWebsite* site) {
    const std::string url = site != nullptr ? site->HomePageUrl.FullUrl() : std::string();
    RunState::RunMarkOfTheWeb = url.empty() ? std::string() : RunState::MarkOfTheWebFor(url);
    ClearSavedTopPages();
    StylesheetProblems::Forget();
    Globals::InitVersionStrings();
}

// A limit of -1 means no limit of its own: with 40 rows and a maximum of 30 it gives 30, while a
// limit of 10 gives 10.
long ChartPointCount(long limit, long rows, long maximum) {
    const long points = std::min(rows, maximum);
    return limit == -1 ? points : std::min(limit, points);
}

std::string FormatSecondsHms(std::int64_t seconds_currency) {
    // Whole seconds first (halves to even), so 59.6 s reads 00:01:00 and never 00:00:00.
    const std::int64_t total =
        static_cast<std::int64_t>(std::nearbyint(static_cast<double>(seconds_currency) / 10000.0));
    // Hours are not wrapped into days: 900000000 is 90000 seconds and reads 25:00:00.
    return fmt::format("{:02}:{:02}:{:02}", total / 3600, total / 60 % 60, total % 60);
}

}  // namespace LvUtils
