/*
 * Builds the common head of a report's XML document and marks it with the address it counts as
 * saved from. WriteReportInfoHeader has to run first, because AddSavedFromUrl looks up the Domain
 * element it creates. Both read the open site from Globals at the time of the call. BeginReportRun
 * clears what an earlier run left behind and belongs before the reports.
 */
#include "analyser/site/report_info.h"

#include <fmt/format.h>

#include "analyser/common/display_text.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/url_text.h"
#include "analyser/common/xml_persist.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/date_text.h"
#include "analyser/reports/stylesheet_problems.h"
#include "analyser/reports/summary_top_pages.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"

namespace ReportInfo {

namespace {

// The four-digit length field of "saved from url" and the mark of the web.
std::string LengthField(std::string_view url) {
    // Counts code points, not UTF-8 bytes. The remainder keeps the field at four digits: 23 gives
    // "0023" and 10005 gives "0005".
    const std::size_t length = TextCodec::ToCodePoints(url).size();
    return fmt::format("{:04}", (length + 10000) % 10000);
}

xmlNode* Append(xmlNode* parent, xmlNode* child) {
    return XMLUtils::AppendChild(parent, child);
}

}  // namespace

xmlNode* WriteReportInfoHeader(xmlDoc* document, const IReport& report, const ClsRunSettings& run,
                               std::string_view mark_of_the_web) {
    using namespace XMLUtils;
    if (document == nullptr) return nullptr;
    xmlNode* info = NewElement(document, "ReportInfo");
    SetAttribute(info, "Version", "1");
    // libxml2 unlinks the former root and returns it, and the caller then owns it; without this
    // call it would leak.
    if (xmlNode* old = xmlDocSetRootElement(document, info)) xmlFreeNode(old);

    xmlNode* general = Append(info, NewElement(document, "General"));
    Append(general, NewTextElement(document, "Name", report.Title()));
    xmlNode* dates = NewElement(document, "DatesAnalyzed");
    SetAttribute(dates, "FirstDate", DateText::FormatGeneralDate(run.FirstDate));
    SetAttribute(dates, "LastDate", DateText::FormatGeneralDate(run.LastDate));
    Append(general, dates);
    xmlNode* created = NewElement(document, "CreateDate");
    SetAttribute(created, "Date", DateText::FormatGeneralDate(LvDate::DateOf(run.CreateDate)));
    SetAttribute(created, "DateTime", DateText::FormatGeneralDateTime(run.CreateDate));
    Append(general, created);
    const std::string_view comments = TextCodec::TrimBlanks(run.Comments);
    if (!comments.empty()) Append(general, NewCDataElement(document, comments, "Comments"));

    const ClsWebsite* site = Globals::CurrentWebsite();
    // Without an open site the URL and title are empty, but the Domain elements are still written,
    // so the layout stays the same.
    const std::string url = site != nullptr ? site->HomePageUrl.FullUrl() : std::string();
    xmlNode* domain = Append(general, NewElement(document, "Domain"));
    Append(domain, NewTextElement(document, "Name", site != nullptr ? site->Title : ""));
    Append(domain, NewTextElement(document, "UrlPrefix", UrlText::UrlWithoutSlash(url)));
    Append(domain, NewTextElement(document, "UrlPrefixSlash", url));
    Append(domain, NewTextElement(document, "MarkOfTheWeb", mark_of_the_web));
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
    // The search resumes at the same position because the second hyphen may start another pair:
    // "---" becomes "- --" and then "- - -".
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at))
        text.insert(at + 1, " ");
    // A hyphen at the end would run into the closing "-->", which XML does not allow.
    if (!text.empty() && text.back() == '-') text.push_back(' ');
    const std::string safe = TextCodec::XmlSafeText(text);
    // libxml2 copies the text, so the local string may go out of scope afterwards.
    xmlNode* comment = xmlNewDocComment(document, reinterpret_cast<const xmlChar*>(safe.c_str()));
    // Inserting before the first child puts the comment ahead of the root element; an empty
    // document simply receives it as its first node.
    if (document->children != nullptr)
        xmlAddPrevSibling(document->children, comment);
    else
        xmlAddChild(reinterpret_cast<xmlNode*>(document), comment);
    // This element carries the URL as it is, without the spaces put into the comment. If the
    // document has no Domain, only the comment is added.
    if (xmlNode* domain =
            SelectSingleNode(xmlDocGetRootElement(document), "/ReportInfo/General/Domain"))
        Append(domain, NewCDataElement(document, url, "SavedFromUrl"));
}

void BeginReportRun() {
    SummaryTopPages::ClearSavedTopPages();
    RunState::UnwrittenFiles().clear();
    StylesheetProblems::Forget();
    Globals::InitVersionStrings();
}

}  // namespace ReportInfo
