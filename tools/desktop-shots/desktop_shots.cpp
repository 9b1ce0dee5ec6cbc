// desktop-shots SCENE: shows one window in a scene of sample data on the display it is given and
// keeps it open until the process ends, for scripts/desktop-shots to take its picture on a real X
// server. Its XDG folders must point at a scratch folder (the scene writes web sites there). Once
// everything the picture needs is on screen it prints "ready" on standard output.
//
// Scenes:
//   wizard-long-name          the New Web Site wizard at step 3 with a 300-character name
//   wizard-long-name-refused  the same after Next: the message refusing the name
//   delete-foreign-folder     the deletion options of a site whose reports folder is a folder
//                             of the user's (other files, another site's reports in it)
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "analyser/common/services.h"
#include "analyser/logs/cls_log_sets.h"
#include "analyser/ui/logs/form_delete_options.h"
#include "analyser/reports/cls_run_library.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/ui/site/form_wizard_new.h"
#include "analyser/widgets/ui_hooks_widgets.h"
#include "platform/app_dirs.h"

namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "sample\n";
}

// Prints "ready" once when ready() first answers true, polling the event loop.
void AnnounceWhen(std::function<bool()> ready) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready = std::move(ready)] {
        if (!ready()) return;
        timer->stop();
        // The window manager frames and maps the window before it is drawn in full.
        QTimer::singleShot(700, [] {
            std::printf("ready\n");
            std::fflush(stdout);
        });
    });
    timer->start(50);
}

// A dialog other than the given window is shown (the message box).
bool OtherDialogShown(const QWidget* window) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && qobject_cast<QDialog*>(top) != nullptr)
            return true;
    return false;
}

int WizardLongName(bool refused) {
    FormWizardNew wizard;
    wizard.TechDefaultsPath = std::string(LV_CONFIG_DATA_DIR) + "/TechDefaults.XML";
    wizard.Init();
    wizard.SetAnswer_HomePageUrl("http://www.example.com/");
    wizard.ShowStep(3);
    std::string name;
    while (name.size() < 300) name += "Example Shop of Very Long Names ";
    name.resize(300);
    wizard.EditWebSiteName()->setText(QString::fromStdString(name));
    wizard.show();
    if (refused) {
        QTimer::singleShot(300, wizard.ButNext(), [&wizard] { wizard.ButNext()->click(); });
        AnnounceWhen([&wizard] { return OtherDialogShown(&wizard); });
    } else {
        AnnounceWhen([&wizard] { return wizard.isVisible(); });
    }
    return QApplication::exec();
}

// A run of the site committed into the folder and recorded in the site's report-set library.
void AddRun(const ClsWebsite& site, const std::string& reports) {
    const std::string file = site.Path_SettingsFolder() + "/ReportSets.xml";
    ClsRunLibrary library;
    (void)library.LoadFrom(file);
    auto run = std::make_shared<ClsRunSettings>();
    const RunFolderPlace place{.reports_folder = reports,
                               .common_files_folder = {},
                               .name_taken = {},
                               .tick_count = [] { return 1234; }};
    if (!run->Commit(place)) return;
    library.AddSorted(run);
    (void)library.SaveTo(file);
}

int DeleteForeignFolder() {
    ClsSettings& settings = *Globals::Settings();
    const fs::path documents = platform::home_dir() / "Documents";
    Touch(documents / "Thesis.odt");
    Touch(documents / "Tax return 2006.pdf");
    Touch(documents / "Logvane 2006 Reports" / "Blog" / "1180" / "Html" / "index.htm");

    ClsWebsite site(&settings);
    site.Title = "..";
    site.SetHomePageUrl("http://www.example.com/");
    site.ReportsFolder = documents.string();
    if (!site.Realize()) return 1;
    AddRun(site, documents.string());
    const std::string downloads =
        settings.Path_DownloadedLogsFolderWithSlash() + site.Id() + "/LogSet1";
    Touch(fs::path(downloads) / "ex061102.log");
    ClsLogSets sets;
    ClsLogSet& set = sets.AddFolder(downloads);
    set.RemoteLogSetInfo.Where = ClsRemoteLogSetInfo::kWhereRemote;
    (void)sets.SaveTo(site.Path_SettingsFolder() + "/LogSets.xml");

    FormDeleteOptions form;
    if (!form.Init(site.Id())) return 1;
    form.resize(1000, 440);
    form.show();
    AnnounceWhen([&form] { return form.isVisible(); });
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    {
        Services widget_hooks = Services::Current();
        UiHooks::AddWidgetUiHooks(widget_hooks);
        Services::Install(std::move(widget_hooks));
    }
    const std::string_view scene = argc > 1 ? argv[1] : "";
    Globals::ClearCurrentWebsite();
    if (scene == "wizard-long-name") return WizardLongName(false);
    if (scene == "wizard-long-name-refused") return WizardLongName(true);
    if (scene == "delete-foreign-folder") return DeleteForeignFolder();
    std::fprintf(stderr,
                 "usage: desktop-shots wizard-long-name|wizard-long-name-refused|"
                 "delete-foreign-folder\n");
    return 2;
}
