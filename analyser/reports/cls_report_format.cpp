/*
 * Describes the output formats and prepares each one's folder within a run. Standard copies a row
 * of kFormats into a ClsReportFormat, while AddParameters and SubFolderName go back to the table
 * by id. InitSubFolder needs the run's root folder to be set, and it fills run_subfolder_ only
 * after its checks pass.
 */
#include "analyser/reports/cls_report_format.h"

#include <array>

#include "analyser/common/file_utils.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/xsl_parameters.h"

namespace {

// The last three fields are not copied into a ClsReportFormat but looked up by id when needed, so
// id must be unique.
struct FormatRow {
    std::int32_t id;
    std::string_view key;
    std::string_view title;
    bool includes_chart;
    bool includes_html;
    std::string_view ext;
    std::string_view xsl_ext;
    bool selected;
    std::string_view subfolder;
    std::string_view parameter;
    std::string_view parameter_value;
};

// The three formats, in the order of their ids.
constexpr std::array<FormatRow, 3> kFormats = {{
    {.id = ClsReportFormat::kHtml,
     .key = "html",
     .title = "HTML (.htm)",
     .includes_chart = true,
     .includes_html = true,
     .ext = "htm",
     .xsl_ext = "htm",
     .selected = true,
     .subfolder = "Html",
     .parameter = "IncludeDynamic",
     .parameter_value = "1"},
    {.id = ClsReportFormat::kWord,
     .key = "word",
     .title = "Microsoft Word (.doc)",
     .includes_chart = true,
     .includes_html = true,
     .ext = "doc",
     .xsl_ext = "htm",
     .selected = false,
     .subfolder = "Word",
     .parameter = "IncludeDynamic",
     .parameter_value = "0"},
    {.id = ClsReportFormat::kCsv,
     .key = "csv",
     .title = "Microsoft Excel (.csv)",
     .includes_chart = false,
     .includes_html = false,
     .ext = "csv",
     .xsl_ext = "csv",
     .selected = false,
     .subfolder = "CSV",
     .parameter = "IncludeHeader",
     .parameter_value = "1"},
}};

// Returns nullptr for an unknown id, which callers must test; a found row is static and stays
// valid.
const FormatRow* RowOf(std::int32_t id) {
    for (const FormatRow& row : kFormats)
        if (row.id == id) return &row;
    return nullptr;
}

}  // namespace

// An unknown id still yields an object, carrying just that id, so that InitSubFolder can name it
// in its message.
ClsReportFormat ClsReportFormat::Standard(std::int32_t id) {
    ClsReportFormat format;
    const FormatRow* row = RowOf(id);
    if (row == nullptr) {
        format.id_ = id;
        return format;
    }
    format.Init(row->id, row->key, row->title, row->includes_chart, row->includes_html, row->ext,
                row->xsl_ext, row->selected);
    return format;
}

void ClsReportFormat::Init(std::int32_t id, std::string_view key, std::string_view title,
                           bool includes_chart, bool includes_html, std::string_view ext,
                           std::string_view xsl_ext, bool selected) {
    id_ = id;
    key_ = key;
    title_ = title;
    IncludesChart = includes_chart;
    IncludesHtml = includes_html;
    ext_ = ext;
    // Derived from ext_, so it must follow that assignment: "doc" gives ".doc".
    dot_ext_ = "." + ext_;
    xsl_ext_ = xsl_ext;
    Selected = selected;
}

void ClsReportFormat::AddParameters(XslParameters& processor) const {
    const FormatRow* row = RowOf(id_);
    if (row == nullptr) return;
    processor.AddParameter(row->parameter, row->parameter_value);
    // HTML with HighlightRows off gets IncludeDynamic 1 and HighlightRows 0; with it on, the
    // second parameter is not sent at all. Word and CSV get their table parameter alone.
    if (id_ == kHtml && !HighlightRows) processor.AddParameter("HighlightRows", "0");
}

std::string ClsReportFormat::SubFolderName(std::int32_t id) {
    const FormatRow* row = RowOf(id);
    return row != nullptr ? std::string(row->subfolder) : std::string();
}

// Returns false for an id outside the table, after a message box, and for a run without a root
// folder, silently.
bool ClsReportFormat::InitSubFolder(const ClsRunSettings& run,
                                    std::string_view common_files_folder,
                                    std::string_view mark_of_the_web) {
    const std::string name = SubFolderName(id_);
    if (name.empty()) {
        (void)UiHooks::MessageBox("Invalid Id (" + std::to_string(id_) + ")", MsgButtons::Ok,
                                  MsgIcon::Critical, {}, "ClsReportFormat::InitSubFolder");
        return false;
    }
    // A run without its root folder has nowhere to put the format (never the working folder).
    if (run.Path_RunRootFolderWithSlash().empty()) return false;
    // The root already ends in a slash: "runs/a/" with HTML gives "runs/a/Html", stored below as
    // "runs/a/Html/".
    const std::string folder = run.Path_RunRootFolderWithSlash() + name;
    (void)FileUtils::CreateFolderTree(folder);
    run_subfolder_ = folder + "/";
    // CSV skips this block and gets no CommonFiles folder.
    if (id_ == kHtml || id_ == kWord) {
        const std::string common = run_subfolder_ + "CommonFiles";
        (void)FileUtils::CreateFolderTree(common);
        (void)FileUtils::CopyFolderFiles(common_files_folder, common, id_ == kHtml);
        // The mark goes on the copy in the run, so it has to follow the copying.
        if (id_ == kHtml)
            FileUtils::AddMarkOfTheWeb(common + "/tableAct.htc", mark_of_the_web);
    }
    return true;
}
