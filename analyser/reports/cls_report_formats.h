// ClsReportFormats: the three output formats with the user's choice among them. The choice is
// remembered in the registry (value "ReportFormats": the selected ids, each with a blank on both
// sides, " 1  3 " for HTML and CSV), stored in a run's "RunSettings" as the element
// "ReportFormats" ("1 3"), and the selected formats get their folders when a run is committed.
// The check list of the New Report Set view is filled from it (ui/reports/report_lists.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/xml_persist.h"
#include "analyser/reports/cls_report_format.h"

class ClsReportFormats : public IXmlObject {
public:
    static constexpr const char* kRegistryValue = "ReportFormats";

    ClsReportFormats();  // runs Init

    // The three formats, HTML alone selected.
    void Init();
    ClsReportFormat& Add(std::int32_t id, std::string_view key, std::string_view title,
                         bool includes_chart, bool includes_html, std::string_view ext,
                         std::string_view xsl_ext, bool selected);
    // By position from 1 (the format's Id for the built-in set); nullptr out of range.
    [[nodiscard]] ClsReportFormat* ItemById(std::int32_t id);
    [[nodiscard]] const ClsReportFormat* ItemById(std::int32_t id) const;
    [[nodiscard]] ClsReportFormat* ItemByKey(std::string_view key);
    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    void Remove(std::int32_t position);
    void Remove(std::string_view key);

    // Whether a selected format shows charts, is rendered as HTML.
    [[nodiscard]] bool IncludesChart() const;
    [[nodiscard]] bool IncludesHtml() const;

    // InitSubFolder of every selected format of the run's own formats; true when all succeeded.
    static bool InitSubFolders(ClsRunSettings& run, std::string_view common_files_folder,
                               std::string_view mark_of_the_web);

    // The registry form of the selection (" 1  3 ", "  " for none) and its reading: a format is
    // selected when its id stands between blanks; an empty text changes nothing.
    [[nodiscard]] std::string SelectionsText() const;
    void ApplySelectionsText(std::string_view text);
    void Selections_ReadFromRegistry();
    void Selections_SaveToRegistry() const;

    // "ReportFormats" with the selected ids in ascending order, separated by blanks.
    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Deselects all, then selects the format at the position of each blank-separated number;
    // false at a piece that is not a number from 1 to Count (the ones before it stay selected).
    bool XmlToObject(xmlNode* element) override;

    [[nodiscard]] auto begin() { return items_.begin(); }
    [[nodiscard]] auto end() { return items_.end(); }
    [[nodiscard]] auto begin() const { return items_.begin(); }
    [[nodiscard]] auto end() const { return items_.end(); }

private:
    std::vector<ClsReportFormat> items_;
};
