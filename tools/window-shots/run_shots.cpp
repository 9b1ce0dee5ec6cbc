/*
 * Takes the pictures of a report set being prepared and then created for real. SaveRunWindows
 * binds the engine, builds a scanned sample site with MakeSampleSite, installs the run services
 * and then opens the view, which is drawn once per tab. Pressing on from there, the view hands its
 * run settings back through a signal, and the harness runs them while a callback grabs the
 * progress window in mid-run. Engine, services and singletons are process-wide state, so the
 * closing lines take them down for the code that runs next.
 */
#include "run_shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/filters/cls_filter.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/reports/report_host.h"
#include "analyser/ui/run/form_running.h"
#include "analyser/ui/run/run_harness.h"
#include "analyser/ui/run/uc_new_report.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_singletons.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/site/site_reports.h"
#include "tools/window-shots/sample_filters.h"

namespace {

namespace fs = std::filesystem;

// Grabs the widget as it stands, without showing or hiding it, so it can be called from inside the
// running form's stage callback. QPixmap::save creates no folders: the target folder must exist,
// or the result is false.
bool Saved(QWidget& window, const QString& path) {
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", path.toStdString().c_str());
    return saved;
}

// A web site whose log folder holds the fixture logs, scanned; its stylesheets, and the program's
// tables, chart templates and CommonFiles where the program keeps them.
bool MakeSampleSite(const std::string& folder) {
    ClsSettings* settings = Globals::Settings();
    auto made = std::make_unique<ClsWebsite>(settings);
    made->Title = "Example Shop";
    made->SetHomePageUrl("http://www.example.com/");
    made->ReportsFolder = folder + "/Reports";
    fs::create_directories(made->ReportsFolder);
    if (!made->Realize()) return false;
    // The site is opened again by its id and made current. The steps below work on that object, no
    // longer on made.
    Globals::SetCurrentWebsite(Globals::Singletons()->OpenWebsiteBySubfolderBaseExt(made->Id()));
    ClsWebsite* site = Globals::CurrentWebsite();
    if (site == nullptr) return false;
    // The file types of every technology, as the New Web Site wizard gives them.
    (void)site->FileTypes.RestoreDefaults(true, "*",
                                          std::string(LV_CONFIG_DATA_DIR) + "/TechDefaults.XML");
    const std::string logs = folder + "/logs";
    // The run works on a copy in the temporary folder, so the fixtures stay as they are. This
    // overload throws when copying fails, which leaves the function with an exception and not with
    // false.
    fs::copy(LV_RUN_FIXTURE_LOGS_DIR, logs, fs::copy_options::recursive);
    site->LogSets().AddFolder(logs);
    (void)site->LogSets().Update(0);
    (void)site->LogSets().SaveTo(site->LogSets().Path_SettingsFile());
    const std::string xsl = site->XslTemplates().Path_WithSlash();
    fs::create_directories(xsl);
    // The file name is appended straight to xsl, which must therefore end in a slash. Without
    // overwrite_existing, a stylesheet already in the folder would make copy_file throw.
    for (const auto& entry : fs::directory_iterator(LV_GENERATED_XSL_DIR))
        fs::copy_file(entry.path(), xsl + entry.path().filename().string(),
                      fs::copy_options::overwrite_existing);
    return RunHarness::InstallProgramFiles(LV_CONFIG_DATA_DIR, LV_CHART_TEMPLATES_DIR,
                                           LV_COMMON_FILES_DIR);
}

}  // namespace

bool SaveRunWindows(const QString& folder) {
    // Declared first and so destroyed last: the folder with the site, its logs and its reports is
    // removed after the view and the harness are gone.
    QTemporaryDir work;
    Globals::ClearCurrentWebsite();
    std::string error;
    if (!EngineBinding::BindEngine(LV2DLL_LIBRARY_PATH, "UTC", error)) {
        std::printf("FAILED the engine library: %s\n", error.c_str());
        return false;
    }
    (void)Engine::Current().Lv2_InitProgram();
    RunHarness::AnswerOnConsole();
    // A failure here is remembered in ok but does not stop the pictures that follow.
    bool ok = MakeSampleSite(work.path().toStdString());
    RunHarness::InstallRunServices();

    UcNewReport view;
    view.resize(900, 640);
    view.InitListDateRanges();
    view.SelectDateRange(LvDate::MakeDate(2024, 3, 1), LvDate::MakeDate(2024, 3, 3));
    view.AddFilter(SampleFilter("Office addresses", ClsFilter::kExclude, 2, "192.0.2.*"));
    view.AddFilter(SampleFilter("Shop pages", ClsFilter::kInclude, 9, "/shop/"));
    view.EditComments()->setPlainText(QStringLiteral("First three days of March"));
    view.show();
    QApplication::processEvents();
    // Saved stands left of && so that it runs even when ok is already false; one failed step
    // spoils the result without skipping the next picture.
    ok = Saved(view, folder + QStringLiteral("/UcNewReport.png")) && ok;
    view.TabMain()->setCurrentIndex(1);
    QApplication::processEvents();
    ok = Saved(view, folder + QStringLiteral("/UcNewReport-Filters.png")) && ok;
    view.TabMain()->setCurrentIndex(0);

    // Filled by the lambda below when the view emits its signal during CreateReports. It stays
    // null if no signal came, and the function then gives up before the run.
    std::shared_ptr<ClsRunSettings> run;
    QObject::connect(&view, &UcNewReport::createButtonClicked,
                     [&run](std::shared_ptr<ClsRunSettings> made) { run = std::move(made); });
    view.CheckCreateCharts()->setChecked(true);
    for (int row = 0; row < view.ListFormats()->count(); ++row)
        view.ListFormats()->item(row)->setCheckState(Qt::Checked);
    view.CreateReports();
    view.hide();
    if (!run) return false;
    // The sample filters were there for the picture of the Filters tab. Emptying the list keeps
    // them from narrowing what the reports count.
    run->Filters->Clear();
    RunHarness harness;
    FormRunning& form = harness.Form();
    form.resize(460, form.sizeHint().height());
    // The picture is taken once the create pass is under way.
    bool saved = false;
    const QString picture = folder + QStringLiteral("/FormRunning-Run.png");
    // Must be set before harness.Run, which triggers it. The picture is taken when the create
    // stage shows exactly 12; if that value never comes up, saved stays false and so does the
    // final result. Once a picture is saved, a second 12 changes nothing.
    form.StageValueShown = [&](int stage, std::int32_t value) {
        if (stage == IRunProgress::kCreate && value == 12 && !saved) saved = Saved(form, picture);
    };
    const auto runner = harness.Run(run);
    // Success takes three things: the picture from mid-run, a run that ended as Recorded, and no
    // failure before it.
    ok = saved && runner->Result() == ClsRunner::Ending::Recorded && ok;

    (void)Engine::Current().Lv2_UnInitProgram();
    // The engine's slot is emptied last: Lv2_UnInitProgram is called through it, and the
    // singletons are released while it is still filled.
    Services::Replace(&Services::report_host, nullptr);
    Services::Replace(&Services::message_box, nullptr);
    Services::Replace(&Services::open_url, nullptr);
    Globals::ReleaseSingletons();
    Services::Replace(&Services::engine, nullptr);
    return ok;
}
