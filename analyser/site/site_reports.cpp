#include "analyser/site/site_reports.h"

#include "analyser/reports/charts.h"
#include "analyser/reports/run_state.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"

namespace SiteReports {

RunFolderPlace RunFolderPlaceFor(ClsWebsite& site, const ClsSettings& settings) {
    const ClsRunLibrary* library = &site.RunLibrary();
    return {
        .reports_folder = site.ReportsFolder,
        .common_files_folder = settings.AppDataRoamingDirWithSlash() + "CommonFiles",
        .name_taken = [library](std::string_view name) { return library->RecordsRunName(name); },
        .tick_count = {}};
}

bool CommitRun(ClsRunSettings& run) {
    ClsWebsite* site = Globals::CurrentWebsite();
    const ClsSettings* settings = Globals::Settings();
    if (site == nullptr || settings == nullptr) return false;
    return run.Commit(RunFolderPlaceFor(*site, *settings));
}

LibraryDomain DomainOf(const ClsWebsite& site) {
    return {.name = site.Title,
            .home_page_url = site.HomePageUrl.FullUrl(),
            .mark_of_the_web = RunState::RunMarkOfTheWeb};
}

LibraryPage LibraryPageOf(ClsWebsite& site) {
    return {.stylesheet = site.XslTemplates().Path_ExistingReportsXslFile(),
            .output = site.Path_LibraryToC(),
            .website_name = site.Title};
}

bool CommitLibrary(ClsWebsite& site) {
    ClsRunLibrary& library = site.RunLibrary();
    library.SetDomain(DomainOf(site));
    return library.Commit(site.Path_ExistingReportsXmlFile(), LibraryPageOf(site));
}

bool UpdateLibraryToC(ClsWebsite& site) {
    return site.RunLibrary().UpdateLibraryToC(site.Path_ExistingReportsXmlFile(),
                                              LibraryPageOf(site));
}

std::string XslFolderWithSlash(const ClsWebsite& site) {
    return site.XslTemplates().Path_WithSlash();
}

ReportRenderContext RenderContextFor(const ClsWebsite* site) {
    const ClsSettings* settings = Globals::Settings();
    return {.xsl_folder = site != nullptr ? XslFolderWithSlash(*site) : std::string(),
            .roaming_folder =
                settings != nullptr ? settings->AppDataRoamingDirWithSlash() : std::string(),
            .charts_folder = ChartsFolderWithSlash(),
            .exe_version = Globals::ExeVersion,
            .dll_version = Globals::DllVersion,
            .chart_renderer = ChartExport::Installed()};
}

RunContext RunContextFor(const ClsWebsite* site, IEngine& engine) {
    return {.engine = engine, .render = RenderContextFor(site)};
}

RunContext RunContextFor(const ClsWebsite* site, IEngine& engine, SummaryHandOver& summary) {
    return {.engine = engine, .render = RenderContextFor(site), .summary = summary};
}

std::string ChartsFolderWithSlash() {
    const ClsSettings* settings = Globals::Settings();
    return settings != nullptr ? Charts::Path_FolderWithSlash(settings->AppDataRoamingDir())
                               : std::string();
}

bool WriteChartTemplates(bool overwrite, const std::function<void()>& between_reports) {
    return Charts::WriteChartTemplates(ChartsFolderWithSlash(), overwrite, between_reports);
}

EngineBinding::TableLoad LoadUserAgents(IEngine& engine) {
    const ClsSettings* settings = Globals::Settings();
    if (settings == nullptr) return {};
    return EngineBinding::LoadUserAgents(engine, settings->Path_UserAgentsXmlFile());
}

EngineBinding::TableLoad LoadOperatingSystems(IEngine& engine) {
    const ClsSettings* settings = Globals::Settings();
    if (settings == nullptr) return EngineBinding::LoadOperatingSystems(engine, {});
    return EngineBinding::LoadOperatingSystems(engine, settings->Path_OperatingSystemsXmlFile());
}

}  // namespace SiteReports
