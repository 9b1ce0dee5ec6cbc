#include "analyser/reports/report_info.h"

#include <array>
#include <charconv>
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

struct ContentTypeRow {
    std::string_view xml_name;
    std::string_view singular;
    std::string_view plural;
};

// Index = content type number - 1.
constexpr std::array<ContentTypeRow, 11> kContentTypes = {{
    {.xml_name = "Other", .singular = "Other", .plural = "Other"},
    {.xml_name = "Page", .singular = "Page", .plural = "Pages"},
    {.xml_name = "Image", .singular = "Image", .plural = "Images"},
    {.xml_name = "Download", .singular = "Download", .plural = "Downloads"},
    {.xml_name = "Script", .singular = "Script", .plural = "Scripts"},
    {.xml_name = "MediaFile", .singular = "Media file", .plural = "Media files"},
    {.xml_name = "SupportFile", .singular = "Support file", .plural = "Support files"},
    {.xml_name = "Private", .singular = "Private file", .plural = "Private files"},
    {.xml_name = "WebService", .singular = "Web service", .plural = "Web services"},
    {.xml_name = "Attack", .singular = "Attack", .plural = "Attacks"},
    {.xml_name = "Ignored", .singular = "Ignored file", .plural = "Ignored files"},
}};
// Display texts that read back (types 1-7), lower case without blanks.
constexpr std::array<std::string_view, 7> kFromDisplayText = {
    "other", "page", "image", "download", "script", "mediafile", "supportfile"};

// The four-digit length field of "saved from url" and the mark of the web.
std::string LengthField(std::string_view url) {
    const std::size_t length = TextCodec::ToCodePoints(url).size();
    return fmt::format("{:04}", (length + 10000) % 10000);
}

xmlNode* Append(xmlNode* parent, xmlNode* child) {
    return XMLUtils::AppendChild(parent, child);
}

}  // namespace

xmlNode* WriteReportInfoHeader(xmlDoc* document, const IReport& report, const ClsRunSettings& run) {
    using namespace XMLUtils;
    if (document == nullptr) return nullptr;
    xmlNode* info = NewElement(document, "ReportInfo");
    SetAttribute(info, "Version", "1");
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
    const std::string_view comments = TextCodec::TrimBlanks(run.Comments);
    if (!comments.empty()) Append(general, NewCDataElement(document, comments, "Comments"));

    const ClsWebsite* site = Globals::CurrentWebsite();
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
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at))
        text.insert(at + 1, " ");
    if (!text.empty() && text.back() == '-') text.push_back(' ');
    const std::string safe = TextCodec::XmlSafeText(text);
    xmlNode* comment = xmlNewDocComment(document, reinterpret_cast<const xmlChar*>(safe.c_str()));
    if (document->children != nullptr)
        xmlAddPrevSibling(document->children, comment);
    else
        xmlAddChild(reinterpret_cast<xmlNode*>(document), comment);
    if (xmlNode* domain =
            SelectSingleNode(xmlDocGetRootElement(document), "/ReportInfo/General/Domain"))
        Append(domain, NewCDataElement(document, url, "SavedFromUrl"));
}

void BeginReportRun(const ClsWebsite* site) {
    const std::string url = site != nullptr ? site->HomePageUrl.FullUrl() : std::string();
    RunState::RunMarkOfTheWeb = url.empty() ? std::string() : RunState::MarkOfTheWebFor(url);
    ClearSavedTopPages();
    StylesheetProblems::Forget();
    Globals::InitVersionStrings();
}

std::string ContentTypeXmlName(int type) {
    if (type < 1 || type > 11) return "Unknown";
    return std::string(kContentTypes[static_cast<std::size_t>(type - 1)].xml_name);
}

int ContentTypeFromName(std::string_view text) {
    const std::string wanted = TextCodec::AsciiLower(TextCodec::TrimBlanks(text));
    for (std::size_t i = 0; i < kContentTypes.size(); ++i)
        if (TextCodec::AsciiLower(kContentTypes[i].xml_name) == wanted)
            return static_cast<int>(i + 1);
    const std::string_view number = TextCodec::TrimSpace(text);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end == number.data() || !std::isfinite(value) ||
        std::fabs(value) > 2147483647.0)
        return 0;
    return static_cast<int>(std::nearbyint(value));
}

std::string ContentTypeDisplayName(int type, bool plural) {
    if (type < 1 || type > 11) return "Unknown";
    const ContentTypeRow& row = kContentTypes[static_cast<std::size_t>(type - 1)];
    return std::string(plural ? row.plural : row.singular);
}

int ContentTypeFromText(std::string_view text) {
    std::string wanted;
    for (char c : TextCodec::AsciiLower(TextCodec::TrimBlanks(text)))
        if (c != ' ') wanted.push_back(c);
    for (std::size_t i = 0; i < kFromDisplayText.size(); ++i)
        if (kFromDisplayText[i] == wanted) return static_cast<int>(i + 1);
    return 0;
}

}  // namespace LvUtils
