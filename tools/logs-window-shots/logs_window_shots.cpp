// logs-window-shots OUTPUT_FOLDER: fills every window of the log sources with sample data in a
// temporary program state (its XDG folders must point at a scratch folder), lays it out off screen
// and saves it as OUTPUT_FOLDER/<ObjectName>[suffix].png.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/logs/cls_local_fso.h"
#include "analyser/logs/cls_log_sets.h"
#include "analyser/ui/logs/form_confirm_deletion.h"
#include "analyser/ui/logs/form_delete_options.h"
#include "analyser/ui/logs/form_log_set.h"
#include "analyser/ui/logs/form_tarvex.h"
#include "analyser/ui/logs/form_unzipped_logs.h"
#include "analyser/ui/logs/uc_log_files.h"
#include "analyser/reports/cls_run_library.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"

namespace {

namespace fs = std::filesystem;

// Times shown as UTC wall-clock times.
class UtcEngine : public IEngine {
public:
    // Breaks the time down as UTC despite the method's name, so the pictures show the same times
    // on a machine in any zone. The fields keep the tm conventions: months from 0 and years from
    // 1900.
    std::int32_t Lv2Date_localtime(EngineTime time, BrokenDownTime& out) override {
        const std::time_t t = static_cast<std::time_t>(time);
        std::tm tm{};
        gmtime_r(&t, &tm);
        out.tm_sec = tm.tm_sec;
        out.tm_min = tm.tm_min;
        out.tm_hour = tm.tm_hour;
        out.tm_mday = tm.tm_mday;
        out.tm_mon = tm.tm_mon;
        out.tm_year = tm.tm_year;
        return 1;
    }
};

// Saves one picture and reports whether that worked. The file name comes from the object name, so
// a window saved more than once needs a different suffix each time or the later picture replaces
// the earlier.
bool Save(QWidget& window, const QString& folder, const QString& suffix = {}) {
    window.show();
    // Lets Qt handle the pending show and layout events before the window is grabbed.
    QApplication::processEvents();
    const QString path =
        folder + QLatin1Char('/') + window.objectName() + suffix + QStringLiteral(".png");
    const bool ok = window.grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", path.toLocal8Bit().constData());
    window.hide();
    return ok;
}

// Creates the missing parent folders and writes size bytes of filler, replacing a file left by an
// earlier run.
void Touch(const fs::path& file, std::size_t size) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << std::string(size, 'x');
}

// Describes a log in memory only; no file is created on disk, so size and dates can be anything a
// picture needs.
std::unique_ptr<ClsLocalFso> File(const std::string& folder, const std::string& name,
                                  std::int64_t size, std::int64_t first, std::int64_t last) {
    auto file = std::make_unique<ClsLocalFso>();
    file->Path = folder;
    file->BaseExt = name;
    file->Size = size;
    file->FirstDateTime_t = first;
    file->LastDateTime_t = last;
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    // The platform is chosen when QApplication is constructed, so this has to come first. A value
    // set by the user is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after QApplication is constructed, because that removes Qt's own options from argc
    // and argv and leaves the folder at argv[1].
    if (argc < 2) {
        std::fprintf(stderr, "usage: logs-window-shots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // Replaced before any window is built, so that times go through the UTC version from the
    // start.
    Services::Replace(&Services::engine, std::make_shared<UtcEngine>());
    Globals::ClearCurrentWebsite();
    ClsSettings& settings = *Globals::Settings();
    const fs::path scratch = fs::path(settings.AppDataLocalDir()) / "shots";
    bool ok = true;

    auto site = std::make_unique<ClsWebsite>(&settings);
    site->Title = "Example Shop";
    site->ReportsFolder = (scratch / "Reports").string();
    (void)site->Realize();
    const std::string logs = (scratch / "Logs" / "www.example.com").string();
    ClsLogSet& set = site->LogSets().AddFolder(logs);
    set.RemoteLogSetInfo.Where = ClsRemoteLogSetInfo::kWhereRemote;
    set.RemoteLogSetInfo.Server = "ftp.example.com";
    set.RemoteLogSetInfo.UserName = "webmaster";
    set.RemoteLogSetInfo.LogsDir = "/logs/www";
    const std::int64_t day = 1162425600;  // 2006-11-02 00:00 UTC
    // The offsets are seconds from midnight on 2 November: 12 is 00:00:12 and 86390 is 23:59:50.
    // The next two files start 86405 and 172801 seconds in, on 3 and 4 November.
    set.AddAppend(File(logs, "ex061102.log", 18'734'112, day + 12, day + 86390));
    set.AddAppend(File(logs, "ex061103.log", 21'004'551, day + 86405, day + 172788));
    set.AddAppend(File(logs, "ex061104.log.gz", 3'120'774, day + 172801, day + 259170));
    // Size and both times are 0, which gives the list an entry without dates beside the dated
    // ones.
    set.AddAppend(File(logs, "upload-in-progress.tmp", 0, 0, 0));
    ClsLogSet& local = site->LogSets().AddFolder((scratch / "Logs" / "shop").string());
    local.AddAppend(File(local.Path(), "access.log", 2'048'000'000, day + 3600, day + 250000));
    // Taken before the move, which leaves site empty; the view below still needs the website's log
    // sets.
    ClsWebsite* open = site.get();
    Globals::SetCurrentWebsite(std::move(site));

    UcLogFiles view;
    view.SetLogSets(&open->LogSets());
    view.UpdateUi();
    view.resize(760, 420);
    // Needs a first log set with at least two entries, since Qt returns null for an item that does
    // not exist.
    view.ListLogs()->topLevelItem(0)->child(1)->setSelected(true);
    // Save stands to the left of && so that it runs even after an earlier picture failed; the
    // other order would skip the remaining windows.
    ok = Save(view, folder) && ok;

    // The wizard gets a pointer to this separate set rather than one of the website's. It is
    // declared before the wizard and so outlives it.
    ClsLogSet edited;
    edited.Id = 1;
    edited.SetPath(logs);
    edited.RemoteLogSetInfo.Absorb(set.RemoteLogSetInfo);
    FormLogSet wizard;
    wizard.LogSet = &edited;
    wizard.Init();
    ok = Save(wizard, folder, QStringLiteral("Step1")) && ok;
    // Each click moves the same window on by a step, so the pictures must be taken in this order.
    wizard.ButNext()->click();
    ok = Save(wizard, folder, QStringLiteral("Step2")) && ok;
    wizard.ButNext()->click();
    ok = Save(wizard, folder, QStringLiteral("Step3")) && ok;

    FormTarvex download;
    download.Init();
    ok = Save(download, folder) && ok;

    const fs::path cache(settings.Path_UnzippedLogsFolderWithSlash());
    // The two files, 122880 bytes together, are on disk before the window is initialised and its
    // total updated.
    Touch(cache / "Website1~LogSet1~ex061104.log.gz~ex061104.log", 40960);
    Touch(cache / "Website1~LogSet1~ex061105.zip~ex061105.log", 81920);
    FormUnzippedLogs unzipped;
    unzipped.Init();
    unzipped.UpdateTotalSpaceUsed();
    ok = Save(unzipped, folder) && ok;

    // A second site to delete, with a run in its reports folder and a download log set.
    auto other = std::make_unique<ClsWebsite>(&settings);
    other->Title = "Old Blog";
    other->ReportsFolder = (scratch / "Reports-Blog").string();
    (void)other->Realize();
    // The run is recorded in the site's report-set library and the logs are downloaded into the
    // program's folder for the site: both may go with it.
    auto run = std::make_shared<ClsRunSettings>();
    // The fixed tick count keeps the clock out of the sample run. The library is written only if
    // the commit succeeds.
    if (run->Commit({.reports_folder = other->ReportsFolder,
                     .common_files_folder = {},
                     .name_taken = {},
                     .tick_count = [] { return 1234; }})) {
        ClsRunLibrary library;
        library.AddSorted(run);
        (void)library.SaveTo(other->Path_SettingsFolder() + "/ReportSets.xml");
    }
    // The options window is given just the site's id, so the log sets are saved to the site's
    // settings folder instead of being handed over as an object.
    ClsLogSets other_sets;
    ClsLogSet& other_set = other_sets.AddFolder(settings.Path_DownloadedLogsFolderWithSlash() +
                                                other->Id() + "/LogSet1");
    other_set.RemoteLogSetInfo.Where = ClsRemoteLogSetInfo::kWhereRemote;
    (void)other_sets.SaveTo(other->Path_SettingsFolder() + "/LogSets.xml");
    FormDeleteOptions options;
    (void)options.Init(other->Id());
    // Ticks the third row, so the list must have at least three.
    options.ListMain()->topLevelItem(2)->setCheckState(0, Qt::Checked);
    ok = Save(options, folder) && ok;

    // Like the options window, this one is only filled, shown and saved; no button is pressed in
    // either.
    FormConfirmDeletion confirm;
    confirm.InitAll(true);
    confirm.Init(other->Path_SettingsFolder(), "Dir");
    ok = Save(confirm, folder) && ok;

    // The view lives until main returns, so it lets go of the website's log sets before the global
    // objects are released.
    view.SetLogSets(nullptr);
    Globals::ReleaseSingletons();
    // A single failed picture makes the exit code 1; Save has already printed which one it was.
    return ok ? 0 : 1;
}
