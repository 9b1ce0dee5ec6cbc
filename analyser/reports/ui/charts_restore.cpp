/*
 * Asks before overwriting, rewrites the chart templates while Qt events go on being processed,
 * then tells the user the outcome and returns it. Declining also returns false, but with nothing
 * written and no further message.
 */
#include "analyser/reports/ui/charts_restore.h"

#include <QCoreApplication>

#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/reports/site_reports.h"
#include "analyser/reports/ui/template_folder_page.h"
#include "analyser/widgets/screen_pointer.h"

namespace Charts {

bool RestoreChartTemplates() {
    if (!TemplateFolderPage::AskBeforeOverwriting("chart template files")) return false;
    bool written = false;
    {
        // The block ends the busy pointer's life before either message box opens.
        const BusyPointer busy;
        written = SiteReports::WriteChartTemplates(true, [] { QCoreApplication::processEvents(); });
    }
    if (written)
        (void)UiHooks::MessageBox(
            "The chart templates have been re-written with the most current standard files.",
            WinApi::vbOKOnly, WinApi::vbInformation);
    else
        (void)UiHooks::MessageBox(
            "An error occurred while trying to update the chart template files.", WinApi::vbOKOnly,
            WinApi::vbExclamation);
    return written;
}

}  // namespace Charts
