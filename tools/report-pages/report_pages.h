// ReportPages: renders analysis documents (the fixture documents of tests/data/reports) through
// the report classes' create pass, as the program does after a run: the chart through the chart
// renderer and the page through the site's stylesheets, into OUTPUT/Html (with CommonFiles) and,
// when asked, OUTPUT/Word and OUTPUT/CSV. For a look by eye at what a user sees
// (scripts/render-report-pngs) and for the chart pictures of docs/screenshots (window-shots).
//
// It opens a sample web site ("Example & Sons Shop", http://www.example.com/) in the program's
// settings folders (point XDG_DATA_HOME and XDG_CONFIG_HOME somewhere temporary), with the given
// stylesheets and chart templates. Needs a QGuiApplication.
#pragma once

#include <memory>
#include <string>

class ClsRunSettings;

class ReportPages {
public:
    struct Folders {
        std::string output;           // Html/, Word/, CSV/ and XML/ go here
        std::string stylesheets;      // the generated "<Id>-htm.xsl" and "<Id>-csv.xsl"
        std::string chart_templates;  // "<Id>.tee"
        std::string common_files;     // the pages' CommonFiles
    };

    // formats as the registry writes them (" 1 " for HTML alone).
    ReportPages(Folders folders, const std::string& formats);
    ~ReportPages();
    ReportPages(const ReportPages&) = delete;
    ReportPages& operator=(const ReportPages&) = delete;

    // Copies the document in as the report's analysis file and runs the report's create pass.
    // False, with the reason in error, when the report has no class yet or the pass failed.
    [[nodiscard]] bool Render(const std::string& report_id, const std::string& document,
                              std::string& error);
    // The HTML page of a report in the run's Html folder.
    [[nodiscard]] std::string HtmlPage(const std::string& report_id) const;
    // The picture the last Render wrote into Html ("" when none).
    [[nodiscard]] std::string HtmlPicture(const std::string& report_id) const;
    // Removes one chart template (to show the picture of a missing template).
    void RemoveChartTemplate(const std::string& report_id) const;

private:
    Folders folders_;
    std::unique_ptr<ClsRunSettings> run_;
};
