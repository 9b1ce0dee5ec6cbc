/*
 * Supplies the chart-template wording and folder to TemplateFolderPage, which builds the page and
 * runs its buttons. Init has to follow construction, since the folder label stays empty until
 * then. An install click goes to Charts::RestoreChartTemplates, which does the asking and the
 * reporting.
 */
#include "analyser/ui/reports/uc_chart_templates.h"

#include "analyser/ui/reports/charts_restore.h"
#include "analyser/site/site_reports.h"

UcChartTemplates::UcChartTemplates(QWidget* parent)
    : TemplateFolderPage(
          {.overview_first = tr("Logvane uses chart template files to create charts. From time to "
                                "time, new chart templates may be made available by Brindle "
                                "Software."),
           .overview_second = tr("When new chart templates are available, you can use the button "
                                 "below to install them."),
           .folder = tr("The chart template files are located in this folder:"),
           .install = tr("Click this button to install the latest version of the chart templates:"),
           .install_button = tr("&Install Chart Templates"),
           .install_button_name = QStringLiteral("ButRestoreFiles")},
          parent) {
    setObjectName(QStringLiteral("UcChartTemplates"));
}

void UcChartTemplates::Init() {
    ShowFolder(SiteReports::ChartsFolderWithSlash());
}

// The result can be dropped: the user has either cancelled or already been told the outcome.
void UcChartTemplates::Install() {
    (void)Charts::RestoreChartTemplates();
}
