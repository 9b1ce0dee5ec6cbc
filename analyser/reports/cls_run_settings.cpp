/*
 * Holds one run's settings, creates its folder on disk, orders it among other runs and converts it
 * to and from XML. Commit claims a folder through MakeRunFolder, and the paths of the subfolders
 * then follow from that root folder. A run read by XmlToObject gets its root folder from the file
 * instead, without touching the disk. CompareTo supplies the order for sorted lists of runs.
 */
#include "analyser/reports/cls_run_settings.h"

#include <time.h>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "analyser/common/file_utils.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"
#include "platform/atomic_file.h"

namespace {

namespace fs = std::filesystem;

// How many names a commit tries before it gives up: far more than runs ever collide, few enough
// that a clock stuck on taken names cannot hang the program.
constexpr int kMaxNameAttempts = 100000;

// The two redirect pages of a run's Html folder.
constexpr std::string_view kRedirectPage =
    "<head>\r\n<meta http-equiv=\"refresh\" content=\"0; URL=SummaryData.htm\">\r\n</head>\r\n";

// A day as written to XML; a date-time with its time of day, or as a day at midnight.
std::string DayText(const LvDate::Date& day) {
    return LvDate::FormatIsoDate(day);
}
std::string DateTimeText(const LvDate::DateTime& when) {
    const LvDate::DateTime midnight = LvDate::AtMidnight(LvDate::DateOf(when));
    return when == midnight ? DayText(LvDate::DateOf(when)) : LvDate::FormatIsoDateTime(when);
}

// The whole trimmed text must be one decimal number that fits 64 bits. "12" is read, while "12a",
// "+5", an empty text and an overflowing number give nullopt.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
    const std::string_view t = TextCodec::TrimSpace(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (error != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
    return value;
}

xmlNode* Child(xmlNode* element, std::string_view name) {
    for (xmlNode* child = element->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(child->name))
            return child;
    return nullptr;
}

// Counts elements only, so the blanks and line breaks between them, which are text nodes, do not
// matter.
int ElementChildren(xmlNode* element) {
    int count = 0;
    for (xmlNode* child = element->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE) ++count;
    return count;
}

// Leaves the field as it was when the text is not a date, as ReadNumber does for numbers.
void ReadDay(xmlNode* element, std::string_view name, LvDate::Date& field) {
    if (const auto when = LvDate::ParseDateText(XMLUtils::GetNodeText(element, name)))
        field = LvDate::DateOf(*when);
}

void ReadNumber(xmlNode* element, std::string_view name, std::int64_t& field) {
    if (const auto number = WholeNumber(XMLUtils::GetNodeText(element, name))) field = *number;
}

// Resolves links and ".." so that two spellings of one folder compare equal. The last parts of the
// path need not exist. An error gives an empty path, which the caller must check for.
fs::path Resolved(std::string_view path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(fs::path(std::string(path)), ec);
    if (ec) return {};
    return resolved.lexically_normal();
}

}  // namespace

// The formats exist from the start and SetReportFormats ignores null, so the methods below use
// report_formats_ without a check.
ClsRunSettings::ClsRunSettings() : report_formats_(std::make_unique<ClsReportFormats>()) {}

ClsRunSettings::~ClsRunSettings() = default;

std::int32_t ClsRunSettings::MonotonicTickCount() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The milliseconds are cut to 32 bits and read as signed, so the count wraps about every 49.7
    // days and can be negative: 2147483648 ms becomes -2147483648.
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

// Takes the tick count as the folder's name and counts up until a name is free. With 5000 recorded
// in name_taken and a folder 5001 on disk, the run gets 5002. The root folder fields are set only
// once the folder has been created.
bool ClsRunSettings::MakeRunFolder(const RunFolderPlace& place) {
    const std::string reports = FileUtils::DirWithSlash(place.reports_folder);
    if (reports.empty() || !FileUtils::CreateFolderTree(reports)) return false;
    // Unsigned, so that counting up past the largest value wraps, where a signed overflow would be
    // undefined. The name is made from the signed form and may begin with a minus sign.
    std::uint32_t tick =
        static_cast<std::uint32_t>(place.tick_count ? place.tick_count() : MonotonicTickCount());
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt, ++tick) {
        const std::string name = std::to_string(static_cast<std::int32_t>(tick));
        // Asked before the disk, because a name can be recorded for a run whose folder no longer
        // exists.
        if (place.name_taken && place.name_taken(name)) continue;
        // create_directory claims the name: it fails for a folder that exists already.
        std::error_code ec;
        if (!fs::create_directory(reports + name, ec)) {
            // No error and an existing path mean that the name is in use, so the next one is
            // tried. With a real error, such as a missing permission, further names would not
            // help.
            if (ec || !fs::exists(reports + name, ec)) return false;
            continue;
        }
        root_folder_base_ext_ = name;
        root_folder_ = reports + name + "/";
        return true;
    }
    return false;
}

bool ClsRunSettings::Commit(const RunFolderPlace& place) {
    // A run gets its folder once; later calls succeed without creating anything.
    if (committed_) return true;
    // Must come first: the subfolders, the XML folder and the redirect pages are all placed under
    // the root folder it sets.
    if (!MakeRunFolder(place)) return false;
    (void)ClsReportFormats::InitSubFolders(*this, place.common_files_folder, place.mark_of_the_web);
    xml_folder_ = root_folder_ + "XML/";
    (void)FileUtils::CreateFolderTree(xml_folder_);
    const ClsReportFormat* html = report_formats_->ItemById(ClsReportFormat::kHtml);
    // Only a run with HTML output gets the two redirect pages, and failing to write either one
    // fails the commit.
    if (html != nullptr && html->Selected) {
        const std::string folder = Path_RunSubFolderWithSlash(ClsReportFormat::kHtml);
        for (const char* page : {"index.htm", "default.htm"})
            if (!platform::write_file_atomic(folder + page, kRedirectPage,
                                             platform::FileAccess::kShared))
                return false;
    }
    // Set last, so a commit that returned false is not taken for a finished one.
    committed_ = true;
    return true;
}

// Returns 0 when this run sorts before other, 2 when it sorts after and 1 when all keys are equal;
// a null other gives 0. The larger value goes first, and a later key counts only while the earlier
// ones tie. For two runs alike in dates and DNS lookups, one with 40 results against one with 25
// gives 0. Since true is larger than false, a run with DNS lookups precedes one without.
std::int32_t ClsRunSettings::CompareTo(const ClsRunSettings* other) const {
    if (other == nullptr) return 0;
    const auto result = [](auto mine, auto theirs) -> std::int32_t {
        if (mine < theirs) return 2;
        if (theirs < mine) return 0;
        return 1;
    };
    std::int32_t order = result(FirstDate, other->FirstDate);
    if (order == 1) order = result(LastDate, other->LastDate);
    if (order == 1) order = result(CreateDate, other->CreateDate);
    if (order == 1) order = result(run_options_.DoDnsLookups, other->run_options_.DoDnsLookups);
    if (order == 1) order = result(ResultsCount, other->ResultsCount);
    if (order == 1) order = result(run_options_.CreateCharts, other->run_options_.CreateCharts);
    if (order == 1) order = result(Comments, other->Comments);
    return order;
}

// A format whose subfolder name is empty has its files in the root folder itself.
std::string ClsRunSettings::Path_RunSubFolderWithSlash(std::int32_t format_id) const {
    const std::string name = ClsReportFormat::SubFolderName(format_id);
    return name.empty() ? root_folder_ : root_folder_ + name + "/";
}

std::string ClsRunSettings::Path_XmlSubFolderWithSlash() const {
    // Set by Commit. A run that was only read from XML has no stored value, so the path is built
    // from its root folder, or is empty without one.
    if (!xml_folder_.empty()) return xml_folder_;
    return root_folder_.empty() ? std::string() : root_folder_ + "XML/";
}

// True only for a direct child. For reports in "/site/reports", the run folder "/site/reports/123"
// passes, while "/site/reports" itself and "/site/reports/a/123" do not. Empty or unresolvable
// paths give false.
bool ClsRunSettings::RunFolderIsInside(std::string_view reports_folder) const {
    if (root_folder_.empty() || TextCodec::TrimBlanks(reports_folder).empty()) return false;
    // The trailing slash has to go, or parent_path would return the run folder itself and not the
    // folder above it.
    const fs::path run = Resolved(FileUtils::DirWithoutSlash(root_folder_));
    const fs::path reports = Resolved(FileUtils::DirWithoutSlash(reports_folder));
    if (run.empty() || reports.empty() || !run.has_filename()) return false;
    return run.parent_path() == reports;
}

ClsReports& ClsRunSettings::Reports() {
    // Built on first use, so runs that are merely listed do not each carry a full set of report
    // objects.
    if (!reports_) reports_ = std::make_unique<ClsReports>();
    return *reports_;
}

void ClsRunSettings::SetReports(std::unique_ptr<ClsReports> reports) {
    // Null is allowed: the next call of Reports then builds a fresh list.
    reports_ = std::move(reports);
}

void ClsRunSettings::SetReportFormats(std::unique_ptr<ClsReportFormats> formats) {
    if (formats) report_formats_ = std::move(formats);
}

xmlNode* ClsRunSettings::ObjectToXml(xmlDoc* doc) const {
    using namespace XMLUtils;
    xmlNode* element = NewElement(doc, "RunSettings");
    if (element == nullptr) return nullptr;
    SetAttribute(element, "RunId", root_folder_base_ext_);
    SetAttribute(element, "MarkedSpam", MarkedSpam ? "True" : "False");
    // Written only when true; on reading, a missing attribute leaves the field at the value it
    // has.
    if (Incomplete) SetAttribute(element, "Incomplete", "True");
    const auto text = [&](std::string_view name, std::string_view value) {
        AppendChild(element, NewTextElement(doc, name, value));
    };
    text("FirstDate", DayText(FirstDate));
    text("LastDate", DayText(LastDate));
    text("AfterDate", DayText(AfterDate));
    text("FirstDateTime_t", std::to_string(FirstDateTime_t));
    text("LastDateTime_t", std::to_string(LastDateTime_t));
    text("AfterDateTime_t", std::to_string(AfterDateTime_t));
    text("CreateDate", DateTimeText(CreateDate));
    text("RunRootFolderWithSlash", root_folder_);
    text("ResultsCount", std::to_string(ResultsCount));
    text("FirstHtmlReportBaseExt", FirstHtmlReportBaseExt);
    text("FirstReportId", FirstReportId);
    AppendChild(element, run_options_.ObjectToXml(doc));
    AppendChild(element, report_formats_->ObjectToXml(doc));
    // The comments are free text, and CDATA keeps their markup characters readable in the file.
    AppendChild(element, NewCDataElement(doc, Comments, "Comments"));
    return element;
}

bool ClsRunSettings::XmlToObject(xmlNode* element) {
    using namespace XMLUtils;
    // An element with fewer than five child elements is refused before any field is changed.
    if (element == nullptr || ElementChildren(element) < 5) return false;
    if (xmlHasProp(element, reinterpret_cast<const xmlChar*>("RunId")) != nullptr)
        root_folder_base_ext_ = GetAttribute(element, "RunId", false);
    // The current value is passed as the fallback for an attribute that is not there.
    MarkedSpam = GetAttributeBool(element, "MarkedSpam", MarkedSpam);
    Incomplete = GetAttributeBool(element, "Incomplete", Incomplete);
    ReadDay(element, "FirstDate", FirstDate);
    ReadDay(element, "LastDate", LastDate);
    ReadDay(element, "AfterDate", AfterDate);
    ReadNumber(element, "FirstDateTime_t", FirstDateTime_t);
    ReadNumber(element, "LastDateTime_t", LastDateTime_t);
    ReadNumber(element, "AfterDateTime_t", AfterDateTime_t);
    if (const auto when = LvDate::ParseDateText(GetNodeText(element, "CreateDate")))
        CreateDate = *when;
    root_folder_ = GetNodeText(element, "RunRootFolderWithSlash");
    std::int64_t results_count = ResultsCount;
    ReadNumber(element, "ResultsCount", results_count);
    // Read as 64 bits and then range-checked, so a count such as 3000000000 is dropped and not cut
    // to a wrong 32-bit number.
    if (results_count >= INT32_MIN && results_count <= INT32_MAX)
        ResultsCount = static_cast<std::int32_t>(results_count);
    Comments = GetNodeText(element, "Comments");
    FirstReportId = GetNodeText(element, "FirstReportId");
    // Both first-report fields get a fallback, so a run stored without them still names a report
    // and a page to open.
    if (FirstReportId.empty()) FirstReportId = "SummaryData";
    FirstHtmlReportBaseExt = GetNodeText(element, "FirstHtmlReportBaseExt");
    if (FirstHtmlReportBaseExt.empty()) FirstHtmlReportBaseExt = "index.htm";
    // A formats or options child that does not read keeps what it read so far: skipped.
    if (xmlNode* formats = Child(element, "ReportFormats"))
        (void)report_formats_->XmlToObject(formats);
    // Reading the options resets them to their defaults first, so this happens only when the child
    // exists; without it the run keeps its present options.
    if (xmlNode* options = Child(element, "RunOptions")) (void)run_options_.XmlToObject(options);
    return true;
}
