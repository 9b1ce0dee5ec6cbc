/*
 * Holds the settings of one web site, carries them to and from XML, and works out its quarters and
 * default pages. The Id decides where the site lives on disk: SetId creates the folder that
 * Path_SettingsFolder names, which is why ReadId checks an Id from a file before it is used.
 * Loading and copying pass the numeric settings through the range-checking setters, so a value out
 * of range leaves the present one in place.
 */
#include "analyser/site/cls_website.h"

#include <filesystem>

#include "analyser/common/display_text.h"
#include "analyser/common/file_utils.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/date_ranges.h"

namespace {

// A text that names one folder and nothing else: no separator, not "." or "..".
bool IsPlainFolderName(std::string_view name) {
    // A zero byte is refused as well, because system calls that take C strings would cut the name
    // there.
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

// The template folder is given as a callback and not as a path, since the Id is still empty here
// and arrives later through SetId. The callback holds this object's address, so the destructor
// calls UnInit while the members it reads still exist.
ClsWebsite::ClsWebsite(const ClsSettings* settings)
    : settings_(settings),
      run_library_(std::make_unique<ClsRunLibrary>()),
      log_sets_(std::make_unique<ClsLogSets>()) {
    // A site without its Id has no folder yet (never the web-sites folder itself).
    xsl_templates_.Init([this] { return id_.empty() ? std::string() : Path_SettingsFolder(); });
}

ClsWebsite::~ClsWebsite() {
    xsl_templates_.UnInit();
}

bool ClsWebsite::IsValidId(std::string_view id) {
    constexpr std::string_view kPrefix = "Website";
    // The prefix alone is refused, since at least one digit must follow: "Website12" passes, while
    // "Website", "Website1a" and "Website1/x" fail.
    if (id.size() <= kPrefix.size() || id.substr(0, kPrefix.size()) != kPrefix) return false;
    for (char c : id.substr(kPrefix.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

void ClsWebsite::SetId(std::string_view id) {
    id_ = id;
    // The Id is stored in every case; only the creation of the folder is held back. "Website10" is
    // not caught by the "Website0" test, because its last eight characters are "ebsite10".
    if (settings_ == nullptr || id_.empty() || id_.ends_with("Website0") || !IsPlainFolderName(id_))
        return;
    FileUtils::CreateFolderTree(Path_SettingsFolder());
}

std::string ClsWebsite::IdLcase() const {
    return TextCodec::AsciiLower(id_);
}

std::string ClsWebsite::Path_SettingsFolder() const {
    if (settings_ == nullptr) return {};
    return settings_->Path_WebsitesFolderWithSlash() + id_;
}

void ClsWebsite::SetDefaultPageNames(std::string_view names) {
    default_page_names_ = DisplayText::CollapseSpaces(names);
}

void ClsWebsite::PrependDefaultPageName(std::string_view name) {
    const std::string_view n = TextCodec::TrimBlanks(name);
    if (n.empty()) return;
    // The blank added to both texts ends the match at the end of a name: "index.htm " is not found
    // in "index.html ", yet it is found when it is the last name of the list.
    const std::string needle = TextCodec::AsciiLower(n) + " ";
    const std::string list = TextCodec::AsciiLower(default_page_names_) + " ";
    if (list.find(needle) != std::string::npos) return;
    SetDefaultPageNames(std::string(n) + " " + default_page_names_);
}

void ClsWebsite::SetSessionMinutes(std::int32_t minutes) {
    if (minutes >= 1) session_minutes_ = minutes;
}

void ClsWebsite::SetRedirectLogic(std::int32_t mode) {
    if (mode >= 1 && mode <= 3) redirect_logic_ = mode;
}

void ClsWebsite::SetQ1Month(std::int32_t month) {
    // The range test comes before the cast, so narrowing to 16 bits cannot change the value.
    if (month >= 1 && month <= 12) q1_month_ = static_cast<std::int16_t>(month);
}

void ClsWebsite::SetRunLibrary(std::unique_ptr<ClsRunLibrary> library) {
    // A null argument is ignored, which keeps the present library, at first the one made by the
    // constructor.
    if (library) run_library_ = std::move(library);
}

void ClsWebsite::SetHomePageUrl(std::string_view url_text) {
    const std::string_view text = TextCodec::TrimBlanks(url_text);
    // Blank text returns before anything is touched, so the referrer, the default page names and
    // the home page stay as they were.
    if (text.empty()) return;
    internal_referrer_.ExtractHostAndUri(text);
    const ClsUrl page(text);
    PrependDefaultPageName(page.BaseExt());
    HomePageUrl.SetFullUrl(page.ProtocolHostPathSlash());
}

std::string ClsWebsite::ExtractUri(const ClsUrl& url) const {
    // A URL on the home page's host is shortened to its URI; one on another host keeps its full
    // form, so the two cannot be confused.
    if (url.CompareHost(HomePageUrl.Host()) == 0) return url.Uri();
    return url.FullUrl();
}

LvDate::Date ClsWebsite::Q1Date(const LvDate::Date& today) const {
    const int year = LvDate::YearOf(today);
    const int month = LvDate::MonthOf(today);
    // Gives the latest start of a first quarter that is not after today. With q1_month_ 4, a day
    // in May yields 1 April of the same year, and a day in February yields 1 April of the year
    // before.
    return LvDate::MakeDate(month >= q1_month_ ? year : year - 1, q1_month_, 1);
}

LvDate::Date ClsWebsite::QxDate(int quarter, const LvDate::Date& today) const {
    const LvDate::Date first = Q1Date(today);
    if (quarter < 2) return first;
    // Quarters are counted from the start of the business year, so the result may fall in the next
    // calendar year or after today: with a first quarter from November, quarter 2 adds 3 months
    // and starts in February.
    return DateRanges::AddToDate(first, 0, 3 * (quarter - 1), 0);
}

int ClsWebsite::Q2Month() const {
    // The month is moved to 0-11 for the remainder and back to 1-12 afterwards. A start in
    // September gives (9 - 1 + 3) % 12 + 1 = 12; without the shift, December would come out as 0.
    return (q1_month_ - 1 + 3) % 12 + 1;
}
int ClsWebsite::Q3Month() const {
    return (q1_month_ - 1 + 6) % 12 + 1;
}
int ClsWebsite::Q4Month() const {
    return (q1_month_ - 1 + 9) % 12 + 1;
}

int ClsWebsite::QxMonth(int quarter) const {
    switch (quarter) {
        case 1:
            return q1_month_;
        case 2:
            return Q2Month();
        case 3:
            return Q3Month();
        case 4:
            return Q4Month();
        default:
            // 0 is no month, so a caller can tell a quarter outside 1-4 from a real answer; QxDate
            // instead treats a quarter below 2 as the first.
            return 0;
    }
}

// Copies settings only; the run library and the log sets of this object stay its own. Because the
// Id goes through SetId, absorbing a site can also create its folder on disk.
void ClsWebsite::Absorb(const ClsWebsite& other) {
    HomePageUrl.SetFullUrl(other.HomePageUrl.FullUrl());
    SetDefaultPageNames(other.DefaultPageNames());
    SetId(other.Id());
    ReportsFolder = other.ReportsFolder;
    Title = other.Title;
    internal_referrer_.Absorb(other.internal_referrer_);
    IgnoreSpamReferrers = other.IgnoreSpamReferrers;
    IgnoreExtended = other.IgnoreExtended;
    IgnoreHead = other.IgnoreHead;
    PostForcesScript = other.PostForcesScript;
    UseTrackers = other.UseTrackers;
    UserTrackers = other.UserTrackers;
    SessionTrackers = other.SessionTrackers;
    SetQ1Month(other.Q1Month());
    SetRedirectLogic(other.RedirectLogic());
    TrimDefaultPages = other.TrimDefaultPages;
    SetSessionMinutes(other.SessionMinutes());
    FileTypes.Absorb(other.FileTypes);
    PathTypes.Absorb(other.PathTypes);
}

std::unique_ptr<ClsWebsite> ClsWebsite::Clone() const {
    // The copy shares the settings pointer, which therefore has to outlive both objects, and
    // starts with the new run library and log sets that its constructor makes.
    auto copy = std::make_unique<ClsWebsite>(settings_);
    copy->Absorb(*this);
    return copy;
}

void ClsWebsite::LoadXmlNode(xmlNode* element, std::string_view id) {
    // The Id comes from the caller and not from the element, and it is set even when the element
    // is null. Beyond it only three texts are read, and the other settings keep their values.
    SetId(id);
    if (element == nullptr) return;
    HomePageUrl.SetFullUrl(XMLUtils::GetNodeText(element, "HomePageUrl"));
    Title = XMLUtils::GetNodeText(element, "Title");
    ReportsFolder = XMLUtils::GetNodeText(element, "ReportsFolder");
}

// The element names and their nesting must match what XmlToObject looks up: Q1Month and the five
// switches beside it belong under Options, the rest directly under the site.
xmlNode* ClsWebsite::ObjectToXml(xmlDoc* doc) const {
    using namespace XMLUtils;
    xmlNode* site = NewElement(doc, "Website");
    SetAttribute(site, "Id", id_);
    SetAttribute(site, "SerialNumber", std::to_string(SerialNumber));
    AppendChild(site, NewTextElement(doc, "HomePageUrl", HomePageUrl.FullUrl()));
    AppendChild(site, NewTextElement(doc, "DefaultPageNames", default_page_names_));
    AppendChild(site, NewTextElement(doc, "Title", Title));
    AppendChild(site, NewTextElement(doc, "ReportsFolder", ReportsFolder));
    AppendChild(site, NewTextElement(doc, "SessionMinutes", std::to_string(session_minutes_)));
    AppendChild(site, NewTextElement(doc, "RedirectLogic", std::to_string(redirect_logic_)));
    AppendChild(site, NewBoolElement(doc, "TrimDefaultPages", TrimDefaultPages));
    // NewCDataElement takes the text before the name, the reverse of NewTextElement. CDATA lets
    // the tracker text hold characters such as < and & without escaping.
    AppendChild(site, NewCDataElement(doc, UserTrackers, "UserTrackers"));
    AppendChild(site, NewCDataElement(doc, SessionTrackers, "SessionTrackers"));
    AppendChild(site, internal_referrer_.ObjectToXml(doc));
    xmlNode* options = AppendChild(site, NewElement(doc, "Options"));
    AppendChild(options, NewBoolElement(doc, "IgnoreSpamReferrers", IgnoreSpamReferrers));
    AppendChild(options, NewBoolElement(doc, "IgnoreExtended", IgnoreExtended));
    AppendChild(options, NewBoolElement(doc, "IgnoreHead", IgnoreHead));
    AppendChild(options, NewBoolElement(doc, "PostForcesScript", PostForcesScript));
    AppendChild(options, NewBoolElement(doc, "UseTrackers", UseTrackers));
    AppendChild(options, NewTextElement(doc, "Q1Month", std::to_string(q1_month_)));
    return site;
}

std::string ClsWebsite::OpenedFolderName() const {
    // The trailing slash has to go first, or the part after the last slash would be empty:
    // "Websites/Website3/" becomes "Websites/Website3" and then "Website3".
    const std::string folder = FileUtils::DirWithoutSlash(folder_with_slash_);
    const auto slash = folder.rfind('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

// The Id names the site's folder, so a file must not be able to point it elsewhere: only
// "Website<n>" is taken; an empty or refused Id becomes the name of the folder the site was
// opened from (when known). A missing attribute keeps the current Id.
void ClsWebsite::ReadId(xmlNode* element) {
    // Asked separately because the text from GetAttribute alone could not tell a missing attribute
    // from an empty one, and only the empty one may be replaced by the folder name.
    if (xmlHasProp(element, reinterpret_cast<const xmlChar*>("Id")) == nullptr) return;
    const std::string id = XMLUtils::GetAttribute(element, "Id", false);
    if (IsValidId(id)) {
        SetId(id);
        return;
    }
    const std::string folder = OpenedFolderName();
    // The looser test is enough here, since the name belongs to the folder the site was opened
    // from: a folder "Shop" is accepted although IsValidId would refuse it. With no folder known
    // the name is empty and the Id stays.
    if (IsPlainFolderName(folder)) SetId(folder);
}

bool ClsWebsite::XmlToObject(xmlNode* element) {
    using namespace XMLUtils;
    if (element == nullptr) return false;
    ReadId(element);
    // A serial number that does not parse leaves the present one unchanged.
    if (auto serial = RegUtil::TextToLong(GetAttribute(element, "SerialNumber", false)))
        SerialNumber = *serial;
    HomePageUrl.SetFullUrl(GetNodeText(element, "HomePageUrl"));
    SetDefaultPageNames(GetNodeText(element, "DefaultPageNames"));
    Title = GetNodeText(element, "Title");
    ReportsFolder = GetNodeText(element, "ReportsFolder");
    SetSessionMinutes(GetNodeLong(element, "SessionMinutes", session_minutes_));
    UserTrackers = GetNodeText(element, "UserTrackers");
    SessionTrackers = GetNodeText(element, "SessionTrackers");
    SetRedirectLogic(GetNodeLong(element, "RedirectLogic", redirect_logic_));
    TrimDefaultPages = GetNodeBool(element, "TrimDefaultPages", TrimDefaultPages);
    if (xmlNode* referrer = SelectSingleNode(element, "InternalReferrer"))
        internal_referrer_.XmlToObject(referrer);
    // Without an Options element the switches and the first-quarter month all keep their present
    // values.
    if (xmlNode* options = SelectSingleNode(element, "Options")) {
        IgnoreSpamReferrers = GetNodeBool(options, "IgnoreSpamReferrers", IgnoreSpamReferrers);
        IgnoreExtended = GetNodeBool(options, "IgnoreExtended", IgnoreExtended);
        IgnoreHead = GetNodeBool(options, "IgnoreHead", IgnoreHead);
        PostForcesScript = GetNodeBool(options, "PostForcesScript", PostForcesScript);
        UseTrackers = GetNodeBool(options, "UseTrackers", UseTrackers);
        SetQ1Month(GetNodeLong(options, "Q1Month", 1));
    }
    return true;
}
