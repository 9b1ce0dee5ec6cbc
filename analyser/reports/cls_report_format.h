// ClsReportFormat: one output format of a run (1 HTML, 2 Word, 3 CSV): its name, file extension,
// stylesheet family, folder inside the run and the stylesheet parameters it adds. Word is the
// HTML stylesheets' output saved under ".doc" with the dynamic parts switched off.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class ClsRunSettings;
class XslParameters;

class ClsReportFormat {
public:
    static constexpr std::int32_t kHtml = 1;
    static constexpr std::int32_t kWord = 2;
    static constexpr std::int32_t kCsv = 3;

    ClsReportFormat() = default;
    // The built-in format with this id as ClsReportFormats::Init makes it; an id outside 1-3
    // gives a format with that id and nothing else.
    [[nodiscard]] static ClsReportFormat Standard(std::int32_t id);

    void Init(std::int32_t id, std::string_view key, std::string_view title, bool includes_chart,
              bool includes_html, std::string_view ext, std::string_view xsl_ext, bool selected);

    [[nodiscard]] std::int32_t Id() const { return id_; }
    [[nodiscard]] const std::string& Key() const { return key_; }
    [[nodiscard]] const std::string& Title() const { return title_; }
    [[nodiscard]] const std::string& Ext() const { return ext_; }
    [[nodiscard]] const std::string& DotExt() const { return dot_ext_; }
    // The stylesheet family: a report's stylesheet is Id + "-" + XslExt + ".xsl".
    [[nodiscard]] const std::string& XslExt() const { return xsl_ext_; }

    bool IncludesChart = false;
    bool IncludesHtml = false;
    bool Selected = false;
    // The web site highlights table rows on mouse-over (HTML only); off adds "HighlightRows" 0.
    bool HighlightRows = true;

    // HTML: IncludeDynamic 1; Word: IncludeDynamic 0; CSV: IncludeHeader 1; other ids none.
    void AddParameters(XslParameters& processor) const;

    // Creates the format's folder in the run's root folder ("Html", "Word", "CSV") and keeps it.
    // HTML and Word get a "CommonFiles" folder with the files of common_files_folder (scripts
    // for HTML only, an older copy going to the trash first); HTML's "tableAct.htc" gets the
    // run's mark of the web. An id outside 1-3 shows "Invalid Id (n)" and answers false; folder
    // and copy failures are not reported.
    bool InitSubFolder(const ClsRunSettings& run, std::string_view common_files_folder,
                       std::string_view mark_of_the_web);
    // The folder InitSubFolder made, ending in "/"; "" before.
    [[nodiscard]] const std::string& Path_RunSubFolderWithSlash() const { return run_subfolder_; }
    void SetRunSubFolderWithSlash(std::string folder) { run_subfolder_ = std::move(folder); }

    // The folder name inside a run of the format with this id ("Html", "Word", "CSV"; "" for
    // any other id).
    [[nodiscard]] static std::string SubFolderName(std::int32_t id);

private:
    std::int32_t id_ = 0;
    std::string key_;
    std::string title_;
    std::string ext_;
    std::string dot_ext_;
    std::string xsl_ext_;
    std::string run_subfolder_;
};
