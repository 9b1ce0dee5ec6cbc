// SiteReports: the report framework's model bound to the open web site and the program settings:
// where a run of the site goes, the site's report library and its page, the chart templates and
// the user-agent and operating-system tables of the roaming folder. What the model classes take
// as arguments, these read from Globals and the web site.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "analyser/reports/cls_run_library.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/reports/report_render_context.h"
#include "analyser/reports/run_context.h"

class ClsSettings;
class IReportHost;
class ClsWebsite;

namespace SiteReports {

// The site's reports folder, the program's CommonFiles (roaming folder + "CommonFiles"), the mark
// of the web of a run of the site (RunState::SiteMarkOfTheWeb of its home page) and the run names
// the site's library records.
[[nodiscard]] RunFolderPlace RunFolderPlaceFor(ClsWebsite& site, const ClsSettings& settings);
// Commits the run in the open web site's reports folder, its tableAct.htc marked with the run's
// mark of the web (RunContext::mark_of_the_web); false without an open site.
[[nodiscard]] bool CommitRun(ClsRunSettings& run, std::string_view mark_of_the_web);

// The site as the library page shows it (title, home page, the mark of the web given).
[[nodiscard]] LibraryDomain DomainOf(const ClsWebsite& site, std::string_view mark_of_the_web);
// The site's Reports-htm.xsl, its Reports.htm and its title.
[[nodiscard]] LibraryPage LibraryPageOf(ClsWebsite& site);
// Saves the site's library to its ReportSets.xml and renders its Reports.htm, the page carrying
// the mark of the web of the run being recorded.
bool CommitLibrary(ClsWebsite& site, std::string_view mark_of_the_web);
// The same outside a run (a report set deleted): the mark of the web of the site's last run
// recorded while it has been open ("" before one).
bool CommitLibrary(ClsWebsite& site);
bool UpdateLibraryToC(ClsWebsite& site);

// The site's stylesheet folder: its settings folder + "/Xsl/" ("" while the site has no Id).
[[nodiscard]] std::string XslFolderWithSlash(const ClsWebsite& site);
// What the reports render with, as the program stands now: the site's stylesheet folder ("" for
// no site), the roaming folder and its chart templates (Globals::Settings), the version texts
// (Globals::ExeVersion and DllVersion, refreshed when a run begins) and the installed chart
// renderer; no stylesheet cache. Called on the user-interface thread.
[[nodiscard]] ReportRenderContext RenderContextFor(const ClsWebsite* site);
// The context of a run of the site with the engine: the site's mark of the web as it stands
// (RunState::SiteMarkOfTheWeb of its home page; "" for no site), RenderContextFor(site), and the
// run's record of what the reports hand the Summary Data report (without one, the standing record
// of contexts built outside a run). Called when the run begins, after the version texts were
// refreshed.
[[nodiscard]] RunContext RunContextFor(const ClsWebsite* site, IEngine& engine);
[[nodiscard]] RunContext RunContextFor(const ClsWebsite* site, IEngine& engine,
                                       SummaryHandOver& summary);

// The roaming folder + "Charts/" ("" before the settings exist).
[[nodiscard]] std::string ChartsFolderWithSlash();
bool WriteChartTemplates(bool overwrite, const std::function<void()>& between_reports = {});

// The program's report host (report_host.h): headers from the open web site. The program puts it
// in its services at start-up (services.h: report_host).
[[nodiscard]] std::shared_ptr<IReportHost> ProgramReportHost();

// The tables of the roaming folder (ClsSettings::Path_UserAgentsXmlFile and
// Path_OperatingSystemsXmlFile) handed to the run's engine.
EngineBinding::TableLoad LoadUserAgents(IEngine& engine);
EngineBinding::TableLoad LoadOperatingSystems(IEngine& engine);

}  // namespace SiteReports
