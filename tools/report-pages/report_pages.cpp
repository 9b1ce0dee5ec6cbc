/*
 * Sets up a sample web site and one run for July 2006 in the process-wide globals and services,
 * then passes ready-made analysis documents through the report classes into that run's folders.
 * The constructor copies the stylesheets and chart templates to where the site helpers look for
 * them, and commits the run that each later Render reuses. The destructor empties the same
 * services and the current website, so two of these objects must not be alive at once.
 */
#include "tools/report-pages/report_pages.h"

#include <filesystem>
#include <system_error>

#include "analyser/common/services.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/chart/chart_renderer.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/reports/report_host.h"
#include "analyser/reports/run_state.h"
#include "analyser/reports/xsl_transform.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/site/site_reports.h"

namespace fs = std::filesystem;

namespace {

// Copies the files of one level: a subfolder makes copy_file set the error code, and the loop goes
// on with the next entry. A source that cannot be opened gives an empty loop. The caller is not
// told of either.
void CopyFolder(const std::string& from, const std::string& to) {
    std::error_code error;
    fs::create_directories(to, error);
    for (const auto& entry : fs::directory_iterator(from, error))
        fs::copy_file(entry.path(), fs::path(to) / entry.path().filename(),
                      fs::copy_options::overwrite_existing, error);
}

}  // namespace

ReportPages::ReportPages(Folders folders, const std::string& formats)
    : folders_(std::move(folders)) {
    Globals::ClearCurrentWebsite();
    auto site = std::make_unique<ClsWebsite>(Globals::Settings());
    site->SetId("Website1");
    site->Title = "Example & Sons Shop";
    site->HomePageUrl.SetFullUrl("http://www.example.com/");
    // Must come before the move below, which leaves site null.
    const std::string xsl = SiteReports::XslFolderWithSlash(*site);
    Globals::SetCurrentWebsite(std::move(site));
    CopyFolder(folders_.stylesheets, xsl);
    Services::Replace(&Services::report_host, SiteReports::ProgramReportHost());
    Services::Replace(&Services::chart_renderer, ChartRenderer::ExportPng);
    CopyFolder(folders_.chart_templates, SiteReports::ChartsFolderWithSlash());
    EngineBinding::ResetSummaryTotals();

    run_ = std::make_unique<ClsRunSettings>();
    run_->FirstDate = LvDate::MakeDate(2006, 7, 1);
    run_->LastDate = LvDate::MakeDate(2006, 7, 31);
    run_->ResultsCount = 25;
    run_->RunOptions().CreateCharts = true;
    run_->ReportFormats().ApplySelectionsText(formats);
    RunFolderPlace place;
    place.reports_folder = folders_.output;
    place.common_files_folder = folders_.common_files;
    place.mark_of_the_web = RunState::MarkOfTheWebFor("http://www.example.com/");
    std::error_code error;
    fs::create_directories(place.reports_folder, error);
    (void)run_->Commit(place);
}

ReportPages::~ReportPages() {
    // These become null, not what they were before the constructor. run_ is still alive here, as
    // members are destroyed after this body.
    Services::Replace(&Services::chart_renderer, nullptr);
    Services::Replace(&Services::report_host, nullptr);
    Globals::ClearCurrentWebsite();
}

bool ReportPages::Render(const std::string& report_id, const std::string& document,
                         std::string& error) {
    std::unique_ptr<IReport> report = EngineBinding::NewReport(report_id);
    if (report == nullptr) {
        error = "no report " + report_id;
        return false;
    }
    report->InitRun(*run_);
    std::error_code copy_error;
    // The copy is named by the report, not by its source: a.xml rendered as R1 becomes R1.xml.
    // Overwriting lets one id be rendered again.
    fs::copy_file(document, run_->Path_XmlSubFolderWithSlash() + report_id + ".xml",
                  fs::copy_options::overwrite_existing, copy_error);
    if (copy_error) {
        error = document + ": " + copy_error.message();
        return false;
    }
    const ReportOutcome outcome = report->CreateReports(
        SiteReports::RunContextFor(Globals::CurrentWebsite(), Engine::Current()));
    // Replaces any text the caller's string held. A pass that is ok but carries a message still
    // returns false below.
    error = outcome.error;
    // An ok pass is believed only if the HTML page is on disk, so the run's formats must include
    // HTML.
    if (outcome.ok && !fs::exists(HtmlPage(report_id)))
        error = report_id + " has no report class yet";
    return outcome.ok && error.empty();
}

std::string ReportPages::HtmlPage(const std::string& report_id) const {
    return run_->Path_RunSubFolderWithSlash(ClsReportFormat::kHtml) + report_id + ".htm";
}

std::string ReportPages::HtmlPicture(const std::string& report_id) const {
    const std::string picture =
        run_->Path_RunSubFolderWithSlash(ClsReportFormat::kHtml) + report_id + ".png";
    return fs::exists(picture) ? picture : std::string();
}

// Deletes the site's copy, which the next constructor puts back from folders_.chart_templates. A
// template already gone is no error.
void ReportPages::RemoveChartTemplate(const std::string& report_id) const {
    std::error_code error;
    fs::remove(SiteReports::ChartsFolderWithSlash() + report_id + ".tee", error);
}
