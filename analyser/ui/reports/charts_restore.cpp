/*
 * Restores the shared chart templates with two helpers of TemplateFolderPage: the question comes
 * first, then the run that writes the files and tells the outcome, so a refusal returns before
 * anything is written.
 */
#include "analyser/ui/reports/charts_restore.h"

#include "analyser/ui/reports/template_folder_page.h"
#include "analyser/site/site_reports.h"

namespace Charts {

bool RestoreChartTemplates() {
    if (!TemplateFolderPage::AskBeforeOverwriting("chart template files")) return false;
    return TemplateFolderPage::RunRestore(
        [](const std::function<void()>& between_reports) {
            return SiteReports::WriteChartTemplates(true, between_reports);
        },
        "The chart templates have been re-written with the most current standard files.",
        "An error occurred while trying to update the chart template files.");
}

}  // namespace Charts
