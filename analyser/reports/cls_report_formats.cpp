/*
 * Keeps the list of output formats with the user's choice among them, and moves that choice in and
 * out of two text forms. The registry form puts blanks around each id so that it can be searched,
 * while the XML form is a plain list that is read piece by piece. Both readers write the Selected
 * flags, which the chart and HTML questions and the folder creation then read.
 */
#include "analyser/reports/cls_report_formats.h"

#include <algorithm>

#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/cls_run_settings.h"

ClsReportFormats::ClsReportFormats() {
    Init();
}

void ClsReportFormats::Init() {
    items_.clear();
    for (std::int32_t id : {ClsReportFormat::kHtml, ClsReportFormat::kWord, ClsReportFormat::kCsv})
        items_.push_back(ClsReportFormat::Standard(id));
}

ClsReportFormat& ClsReportFormats::Add(std::int32_t id, std::string_view key,
                                       std::string_view title, bool includes_chart,
                                       bool includes_html, std::string_view ext,
                                       std::string_view xsl_ext, bool selected) {
    // The reference points into the vector, so a later Add, Remove or Init can leave it dangling.
    // The same holds for the pointers ItemById and ItemByKey return.
    ClsReportFormat& format = items_.emplace_back();
    format.Init(id, key, title, includes_chart, includes_html, ext, xsl_ext, selected);
    return format;
}

ClsReportFormat* ClsReportFormats::ItemById(std::int32_t id) {
    if (id < 1 || id > Count()) return nullptr;
    return &items_[static_cast<std::size_t>(id - 1)];
}

const ClsReportFormat* ClsReportFormats::ItemById(std::int32_t id) const {
    if (id < 1 || id > Count()) return nullptr;
    return &items_[static_cast<std::size_t>(id - 1)];
}

ClsReportFormat* ClsReportFormats::ItemByKey(std::string_view key) {
    for (ClsReportFormat& format : items_)
        if (format.Key() == key) return &format;
    return nullptr;
}

void ClsReportFormats::Remove(std::int32_t position) {
    if (position < 1 || position > Count()) return;
    // Positions count from 1 and close up: after Remove(1) the former second format answers to
    // ItemById(1), though its own Id is still 2.
    items_.erase(items_.begin() + (position - 1));
}

void ClsReportFormats::Remove(std::string_view key) {
    std::erase_if(items_, [&](const ClsReportFormat& format) { return format.Key() == key; });
}

bool ClsReportFormats::IncludesChart() const {
    return std::any_of(items_.begin(), items_.end(), [](const ClsReportFormat& format) {
        return format.Selected && format.IncludesChart;
    });
}

bool ClsReportFormats::IncludesHtml() const {
    return std::any_of(items_.begin(), items_.end(), [](const ClsReportFormat& format) {
        return format.Selected && format.IncludesHtml;
    });
}

bool ClsReportFormats::InitSubFolders(ClsRunSettings& run, std::string_view common_files_folder,
                                      std::string_view mark_of_the_web) {
    bool all = true;
    // Works on the run's own formats, not on an instance of this class. InitSubFolder stands
    // before "&& all", so one failure does not keep the remaining folders from being made.
    for (ClsReportFormat& format : run.ReportFormats())
        if (format.Selected)
            all = format.InitSubFolder(run, common_files_folder, mark_of_the_web) && all;
    return all;
}

std::string ClsReportFormats::SelectionsText() const {
    std::string text = " ";
    bool first = true;
    for (const ClsReportFormat& format : items_) {
        if (!format.Selected) continue;
        // The leading blank of the text serves the first id; later ids bring their own. With 1 and
        // 3 selected the text grows from " " to " 1 " to " 1  3 ".
        text += (first ? "" : " ") + std::to_string(format.Id()) + " ";
        first = false;
    }
    // Two blanks rather than an empty text, because ApplySelectionsText ignores an empty one and
    // would not clear the selection.
    return first ? "  " : text;
}

void ClsReportFormats::ApplySelectionsText(std::string_view text) {
    if (text.empty()) return;
    // The blanks belong to the search: " 1 " is not found in " 11 ", so an id never matches inside
    // a longer number.
    for (ClsReportFormat& format : items_)
        format.Selected = text.find(" " + std::to_string(format.Id()) + " ") != std::string::npos;
}

void ClsReportFormats::Selections_ReadFromRegistry() {
    ApplySelectionsText(
        RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kRegistryValue));
}

void ClsReportFormats::Selections_SaveToRegistry() const {
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kRegistryValue,
                       SelectionsText());
}

xmlNode* ClsReportFormats::ObjectToXml(xmlDoc* doc) const {
    std::string ids;
    for (const ClsReportFormat& format : items_) {
        if (!format.Selected) continue;
        if (!ids.empty()) ids += " ";
        ids += std::to_string(format.Id());
    }
    return XMLUtils::NewTextElement(doc, "ReportFormats", ids);
}

bool ClsReportFormats::XmlToObject(xmlNode* element) {
    if (element == nullptr) return false;
    for (ClsReportFormat& format : items_) format.Selected = false;
    const std::string text(TextCodec::TrimBlanks(XMLUtils::GetNodeText(element, ".")));
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t blank = text.find(' ', start);
        if (blank == std::string::npos) blank = text.size();
        const std::optional<std::int32_t> id =
            RegUtil::TextToLong(std::string_view(text).substr(start, blank - start));
        ClsReportFormat* format = id ? ItemById(*id) : nullptr;
        if (format == nullptr) return false;
        format->Selected = true;
        // The last piece has no blank after it, so start ends up past the text and stops the loop.
        // "1 3" gives the pieces at 0 and 2, then start is 4. An empty element selects nothing and
        // still answers true.
        start = blank + 1;
    }
    return true;
}
