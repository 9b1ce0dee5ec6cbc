/*
 * Gathers what the report classes need from the open site and the settings, and passes it to them
 * as plain arguments. Run folders, the report library page, the render context and the engine's
 * tables are all supplied this way. Functions that need the settings look them up on each call and
 * have an answer for the time before they exist. A run context reads the version texts as they
 * stand, so ReportInfo::BeginReportRun has to come before it.
 */
#include "analyser/site/site_reports.h"

#include "analyser/reports/charts.h"
#include "analyser/reports/run_state.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"

namespace SiteReports {

RunFolderPlace RunFolderPlaceFor(ClsWebsite& site, const ClsSettings& settings) {
    // The name check below keeps this pointer, so the returned place must not be used after the
    // site is closed. It asks the library when called, so names recorded in the meantime count as
    // taken.
    const ClsRunLibrary* library = &site.RunLibrary();
    return {
        .reports_folder = site.ReportsFolder,
        .common_files_folder = settings.AppDataRoamingDirWithSlash() + "CommonFiles",
        .mark_of_the_web = RunState::SiteMarkOfTheWeb(site.HomePageUrl.FullUrl()),
        .name_taken = [library](std::string_view name) { return library->RecordsRunName(name); },
        .tick_count = {}};
}

bool CommitRun(ClsRunSettings& run, std::string_view mark_of_the_web) {
    ClsWebsite* site = Globals::CurrentWebsite();
    const ClsSettings* settings = Globals::Settings();
    // Both are needed: the site gives the reports folder and the settings give the CommonFiles
    // folder.
    if (site == nullptr || settings == nullptr) return false;
    RunFolderPlace place = RunFolderPlaceFor(*site, *settings);
    // The caller's mark replaces the one RunFolderPlaceFor derived from the current home page, so
    // the run keeps a single mark throughout.
    place.mark_of_the_web = std::string(mark_of_the_web);
    return run.Commit(place);
}

LibraryDomain DomainOf(const ClsWebsite& site, std::string_view mark_of_the_web) {
    return {.name = site.Title,
            .home_page_url = site.HomePageUrl.FullUrl(),
            .mark_of_the_web = std::string(mark_of_the_web)};
}

LibraryPage LibraryPageOf(ClsWebsite& site) {
    return {.stylesheet = site.XslTemplates().Path_ExistingReportsXslFile(),
            .output = site.Path_LibraryToC(),
            .website_name = site.Title};
}

bool CommitLibrary(ClsWebsite& site, std::string_view mark_of_the_web) {
    ClsRunLibrary& library = site.RunLibrary();
    // The domain goes in first, since Commit receives only the file path and the page and has to
    // find the domain in the library.
    library.SetDomain(DomainOf(site, mark_of_the_web));
    return library.Commit(site.Path_ExistingReportsXmlFile(), LibraryPageOf(site));
}

bool CommitLibrary(ClsWebsite& site) {
    // Outside a run the page keeps the mark of the web of the site's last run recorded.
    const std::string mark = site.RunLibrary().Domain().mark_of_the_web;
    // The mark is held as a copy because the overload called here replaces the library's domain,
    // which is where it came from.
    return CommitLibrary(site, mark);
}

// Unlike CommitLibrary, this sets no domain beforehand; the library keeps the one it has.
bool UpdateLibraryToC(ClsWebsite& site) {
    return site.RunLibrary().UpdateLibraryToC(site.Path_ExistingReportsXmlFile(),
                                              LibraryPageOf(site));
}

std::string XslFolderWithSlash(const ClsWebsite& site) {
    return site.XslTemplates().Path_WithSlash();
}

// Works without a site or settings: the folders that depend on them are then empty strings, and
// the version texts and renderer are still filled in.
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

namespace {

std::string MarkOfTheWebOf(const ClsWebsite* site) {
    return site != nullptr ? RunState::SiteMarkOfTheWeb(site->HomePageUrl.FullUrl())
                           : std::string();
}

}  // namespace

RunContext RunContextFor(const ClsWebsite* site, IEngine& engine) {
    return {.engine = engine,
            .mark_of_the_web = MarkOfTheWebOf(site),
            .render = RenderContextFor(site)};
}

RunContext RunContextFor(const ClsWebsite* site, IEngine& engine, SummaryHandOver& summary) {
    return {.engine = engine,
            .mark_of_the_web = MarkOfTheWebOf(site),
            .render = RenderContextFor(site),
            .summary = summary};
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
    // Without settings there is no path to read, so a default result is returned and the engine is
    // left alone.
    if (settings == nullptr) return {};
    return EngineBinding::LoadUserAgents(engine, settings->Path_UserAgentsXmlFile());
}

EngineBinding::TableLoad LoadOperatingSystems(IEngine& engine) {
    const ClsSettings* settings = Globals::Settings();
    // Here the loader is called even without settings, with an empty argument, so the outcome is
    // decided there and not in this function.
    if (settings == nullptr) return EngineBinding::LoadOperatingSystems(engine, {});
    return EngineBinding::LoadOperatingSystems(engine, settings->Path_OperatingSystemsXmlFile());
}

}  // namespace SiteReports
