/*
 * Supplies the XSL wording to TemplateFolderPage and ties the page to one web site through
 * Website. Init takes the folder from that site, so Website has to be set first; a later change
 * shows only after another Init. An install click asks and then has the site's XslTemplates
 * rewrite the files under RunRestore.
 */
#include "analyser/ui/reports/uc_xsl_templates.h"

#include "analyser/reports/cls_xsl_templates.h"
#include "analyser/site/cls_website.h"

UcXslTemplates::UcXslTemplates(QWidget* parent)
    : TemplateFolderPage(
          {.overview_first = tr("Logvane always saves the initial analysis results in XML files. "
                                "Logvane then applies XSL files to transform the data in each XML "
                                "result file into the appropriate output format (HTML, CSV, DOC)."),
           .overview_second =
               tr("When each web site is defined within Logvane it gets its own copy of the "
                  "standard XSL files, which can be modified if desired. (This is recommended "
                  "only for users with advanced XSL knowledge.)"),
           .folder = tr("The XSL files for this web site are located in this folder:"),
           .install = tr("Click this button to install the latest version of the XSL files (for "
                         "this web site). You can also use this button if you made a mistake "
                         "while manually editing the XSL files and need to restore them."),
           .install_button = tr("&Install XSL Files"),
           .install_button_name = QStringLiteral("ButRestoreXslFiles")},
          parent) {
    setObjectName(QStringLiteral("UcXslTemplates"));
}

void UcXslTemplates::Init() {
    // Without a site an empty path is passed on, which clears the folder shown for an earlier
    // site.
    ShowFolder(Website != nullptr ? Website->XslTemplates().Path_WithSlash() : std::string());
}

void UcXslTemplates::Install() {
    // The null test stands first, so without a site the question is not asked and the lambda below
    // does not run.
    if (Website == nullptr || !AskBeforeOverwriting("XSL template files")) return;
    (void)RunRestore(
        [this](const std::function<void()>& between_reports) {
            return Website->XslTemplates().RestoreFiles(true, between_reports);
        },
        "The XSL templates have been re-written with the most current standard files.",
        "An error occurred while trying to update the XSL template files.");
}
