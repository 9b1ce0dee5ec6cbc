// The main window: start-up with and without a site, a second copy, the app states and views,
// New from the wizard's answers, Open, Properties, runs from the window and the status panels.
#include "analyser/ui/app/form_main.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "analyser/app/single_instance.h"
#include "analyser/ui/app/form_websites.h"
#include "analyser/ui/app/program_start.h"
#include "analyser/ui/app/uc_existing_reports.h"
#include "analyser/common/help.h"
#include "analyser/common/launch_count.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/services.h"
#include "analyser/ui/filters/form_filter.h"
#include "analyser/ui/filters/uc_filter_library.h"
#include "analyser/logs/cls_log_set.h"
#include "analyser/logs/cls_log_sets.h"
#include "analyser/logs/tarvex.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/ui/run/form_running.h"
#include "analyser/ui/run/uc_new_report.h"
#include "analyser/site/cls_singletons.h"
#include "analyser/widgets/drop_hook.h"
#include "tests/analyser/app/ui/app_world.h"

namespace {

namespace fs = std::filesystem;
using app_test::AppWorld;
using app_test::StubDialogs;

// Drives the main window through its own methods and actions and checks its state, its panels and
// what reaches the disk and the settings. A typical test makes an AppWorld, installs the stub
// dialogs, prepares the sites or settings that a start should find, and then builds a FormMain and
// calls Load. The stubs are shared between Services and the test, which sets their answers
// beforehand and reads their records afterwards. Message boxes are collected in world.boxes.shown,
// so a test can search them or clear those of the start. Restarts are played by closing one
// window, clearing the current website and loading a second window.
std::shared_ptr<StubDialogs> InstallStubs() {
    auto stubs = std::make_shared<StubDialogs>();
    Services::Replace(&Services::main_window_dialogs, stubs);
    return stubs;
}

WizardAnswers FtpAnswers(const AppWorld& world) {
    WizardAnswers answers;
    answers.LocalFullPath = world.Folder("logs/shop");
    answers.ReportsFolder = world.Folder("reports/shop");
    answers.HomePageUrl = "http://www.shop.example/";
    answers.WebSiteName = "Example Shop";
    answers.TechnologiesIndices = "*";
    answers.Where = WizardAnswers::kWhereDownload;
    answers.FtpHostName = "ftp.shop.example";
    answers.FtpUserName = "logs";
    // The user name and the anonymous flag are set together on purpose of the checks below: the
    // log set stores both, while the address given to the transfer client starts with "anonymous@"
    // and not "logs@".
    answers.FtpAnonymous = true;
    answers.FtpLogsDir = "/var/log/www";
    return answers;
}

// Makes a site and sets it as the one to reopen, as a former run of the program left it.
std::string LastSite(AppWorld& world, const std::string& title) {
    const std::string id = world.MakeSite(title);
    // Load opens the site with this id, so it has to be stored before the window loads.
    AppWorld::Settings().SetLastWebsiteId(id);
    return id;
}

// Without a site the commands that make, open or delete one stay enabled, while Close, Properties
// and the views, which work on an open site, are off.
TEST(FormMain, StartWithEmptySettingsHasNoSiteOpen) {
    AppWorld world;
    auto stubs = InstallStubs();
    FormMain main;
    main.Load();
    EXPECT_EQ(main.AppState(), FormMain::kStateNoSite);
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Logvane 2006"));
    EXPECT_EQ(main.CurrentView(), FormMain::kNewReport);
    EXPECT_FALSE(main.NewReportMain()->ViewEnabled());
    EXPECT_FALSE(main.ExistingReportsMain()->ViewEnabled());
    EXPECT_FALSE(stubs->log_files->enabled);
    EXPECT_FALSE(main.MenuView()->isEnabled());
    for (int view = 1; view <= 4; ++view) EXPECT_FALSE(main.ViewBarItem(view)->isEnabled());
    EXPECT_TRUE(main.ItemWebsiteNewAction()->isEnabled());
    EXPECT_TRUE(main.ItemWebsiteOpenAction()->isEnabled());
    EXPECT_TRUE(main.ItemWebsiteDeleteAction()->isEnabled());
    EXPECT_FALSE(main.ItemWebsiteCloseAction()->isEnabled());
    EXPECT_FALSE(main.ItemWebsitePropertiesAction()->isEnabled());
    EXPECT_TRUE(main.StatusPanel(3)->text().isEmpty());
    EXPECT_EQ(main.StatusPanel(3)->toolTip(),
              QStringLiteral("Shows the ID for the currently-open website"));
    // Loading the window counts the launch. The test of the second copy expects 0, as it gets no
    // further than the instance check.
    EXPECT_EQ(LaunchCount::GetLaunchCount(), 1);
    EXPECT_TRUE(main.TimerMemory().isActive());
    EXPECT_TRUE(main.StatusPanel(1)->text().startsWith(QStringLiteral("Memory usage: Current = ")));
    EXPECT_TRUE(main.ShowWelcome());
}

TEST(FormMain, SecondStartShowsTheMessageAndWritesNothing) {
    AppWorld world;
    // This object plays the first copy and must outlive the second start, as it both holds the
    // instance and receives the message.
    SingleInstance running;
    ASSERT_EQ(running.Acquire(), SingleInstance::Start::First) << running.Problem();
    SingleInstance second;
    EXPECT_FALSE(ProgramStart::TakeInstance(second));
    ASSERT_EQ(world.boxes.shown.size(), 1u);
    EXPECT_EQ(world.boxes.shown[0].prompt, ProgramStart::kAlreadyRunning);
    EXPECT_EQ(world.boxes.shown[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(LaunchCount::GetLaunchCount(), 0);
    std::optional<std::string> message;
    // The message may come in after TakeInstance has returned, so it is polled up to 100 times
    // with 10 ms between, about a second in all. If none comes, the optional stays empty and
    // differs from kActivate.
    for (int attempt = 0; attempt < 100 && !message; ++attempt) {
        message = running.TakeMessage();
        if (!message) QTest::qWait(10);
    }
    EXPECT_EQ(message, std::string(SingleInstance::kActivate));
}

TEST(FormMain, NewFromWizardAnswersCreatesOpensAndReopensTheSite) {
    AppWorld world(true);
    auto stubs = InstallStubs();
    stubs->answers = FtpAnswers(world);
    // The first site made in an empty world gets the id Website1, so its folder can be named
    // before the wizard runs.
    const std::string site_folder =
        AppWorld::Settings().Path_WebsitesFolderWithSlash() + "Website1";
    {
        FormMain main;
        main.Load();
        main.ItemWebsiteNew();
        EXPECT_EQ(stubs->wizard_calls, 1);
        // The lines below use the current website through its pointer, so the test must stop here
        // if no site was opened.
        ASSERT_EQ(main.AppState(), FormMain::kStateSiteOpen);
        EXPECT_TRUE(fs::is_regular_file(site_folder + "/Settings.xml"));
        EXPECT_TRUE(fs::is_regular_file(site_folder + "/LogSets.xml"));
        EXPECT_TRUE(fs::is_regular_file(site_folder + "/Xsl/SummaryData-htm.xsl"));
        EXPECT_TRUE(fs::is_directory(world.Folder("logs/shop")));
        EXPECT_EQ(AppWorld::Settings().LastWebsiteId(), "Website1");
        EXPECT_EQ(main.windowTitle(), QStringLiteral("Example Shop - Logvane 2006"));
        EXPECT_EQ(main.StatusPanel(3)->text(), QStringLiteral("Website1"));
        EXPECT_EQ(main.CurrentView(), FormMain::kLogFiles);
        EXPECT_TRUE(world.SawBox("Logvane will now create the new web site"));
        EXPECT_TRUE(world.SawBox("Your web site was successfully created."));
        ASSERT_FALSE(world.boxes.shown.empty());
        EXPECT_EQ(world.boxes.shown.back().key, "BnLv2006-NewWebsiteDefined");
        ClsLogSets& sets = Globals::CurrentWebsite()->LogSets();
        ASSERT_EQ(sets.Count(), 1);
        // Log sets are numbered from 1, so the single set is Item(1).
        const ClsRemoteLogSetInfo& remote = sets.Item(1)->RemoteLogSetInfo;
        EXPECT_EQ(sets.Item(1)->Path(), world.Folder("logs/shop"));
        EXPECT_EQ(remote.Where, 2);
        EXPECT_EQ(remote.Server, "ftp.shop.example");
        EXPECT_EQ(remote.UserName, "logs");
        EXPECT_TRUE(remote.Anonymous);
        EXPECT_EQ(remote.LogsDir, "/var/log/www");
        // Comparing addresses shows that the log files view works on the open site's own sets and
        // not on a copy, whose changes the site would miss.
        EXPECT_EQ(stubs->log_files->log_sets, &sets);
        main.close();
    }
    // The restart reopens it.
    Globals::ClearCurrentWebsite();
    FormMain again;
    // The current website was cleared before, so the site found after this Load was opened by it
    // from the stored id.
    again.Load();
    ASSERT_EQ(again.AppState(), FormMain::kStateSiteOpen);
    EXPECT_EQ(Globals::CurrentWebsite()->Id(), "Website1");
    EXPECT_EQ(again.windowTitle(), QStringLiteral("Example Shop - Logvane 2006"));
    EXPECT_EQ(LaunchCount::GetLaunchCount(), 2);
}

// The transfer client knows a download log set as soon as its site opens: the New Web Site
// wizard's at once, and an older one the client lacks at the next start. A stand-in client
// records its starts and answers each with success; it keeps no data sources, so each opening
// registers the set again.
TEST(FormMain, OpeningASiteRegistersItsDownloadSetWithTheClient) {
    AppWorld world(true);
    auto stubs = InstallStubs();
    stubs->answers = FtpAnswers(world);
    // The client is a small shell script, and args is the file to which each start of it adds one
    // line.
    const std::string script = world.Folder("bin/tarvex");
    const std::string args = world.Folder("client-args.txt");
    fs::create_directories(world.Folder("bin"));
    // The script takes the path after /Result= from its arguments and later writes its answer
    // there, three lines ended by CR LF. Before that it logs the arguments joined by spaces, with
    // the result path replaced by R, so that a path that differs between starts does not spoil the
    // comparison. The temporary stream closes at the end of the statement, which leaves the script
    // complete before it is started.
    std::ofstream(script) << "#!/bin/sh\n"
                             "r=\n"
                             "for a do case \"$a\" in /Result=*) r=${a#/Result=};; esac; done\n"
                             "printf '%s\\n' \"$*\" | sed 's|/Result=[^ ]*|/Result=R|' >> '"
                          << args
                          << "'\n"
                             "[ -n \"$r\" ] && printf '1.0\\r\\n1\\r\\nReady\\r\\n' > \"$r\"\n";
    // A file written by a stream is not executable, so the right to run it has to be added.
    fs::permissions(script, fs::perms::owner_all);
    RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue,
                       script);
    // Reads the log afresh at every call. A client that was not started has left no file, which
    // gives an empty list and not an error.
    const auto starts = [&] {
        std::vector<std::string> lines;
        std::ifstream in(args);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    // One whole logged line is expected, so the order of the switches counts too. The last
    // argument names the program, the site and the log set, each followed by a bar.
    const std::string reg =
        "reg /Result=R /NoInfo /RdOnly /UseNew ftp://anonymous@ftp.shop.example/var/log/www "
        "Logvane|Website1|LogSet1|";
    {
        FormMain main;
        main.Load();
        main.ItemWebsiteNew();
        ASSERT_EQ(main.AppState(), FormMain::kStateSiteOpen);
        EXPECT_EQ(starts(), std::vector<std::string>{reg}) << "the wizard's site";
        main.close();
    }
    Globals::ClearCurrentWebsite();
    FormMain again;
    again.Load();
    ASSERT_EQ(again.AppState(), FormMain::kStateSiteOpen);
    EXPECT_EQ(starts(), (std::vector<std::string>{reg, reg})) << "at the start";
}

// A dialog that chose its opening size keeps it when the main window centres it (Filter
// Properties opens wide enough for its patterns); one that did not takes its content's size.
TEST(FormMain, CentringADialogKeepsTheSizeItChose) {
    AppWorld world;
    FormMain main;
    main.Load();
    FormFilter editor(&main);
    const QSize chosen = editor.size();
    // Guards the meaning of the test: the size compared below must be the wide one that the editor
    // chose while it was built.
    ASSERT_GE(chosen.width(), 600);
    main.CenterOverMe(&editor);
    EXPECT_EQ(editor.size(), chosen);
    editor.show();
    // Lets the events of showing run first, so that the column width is read from a dialog that
    // has been laid out.
    QApplication::processEvents();
    const QString patterns = editor.ListMain()->headerItem()->text(1);
    EXPECT_EQ(patterns, QStringLiteral("Patterns"));
    // The column must be wider than the bare text, as a heading also needs room around it.
    EXPECT_GT(editor.ListMain()->columnWidth(1),
              editor.ListMain()->fontMetrics().horizontalAdvance(patterns))
        << "the Patterns heading shows whole";
    editor.hide();

    QDialog plain(&main);
    auto* layout = new QVBoxLayout(&plain);
    layout->addWidget(new QLabel(QStringLiteral("A line of text in a dialog"), &plain));
    // Nothing has given this dialog a size, so centring it must apply the size hint that its
    // layout works out from the label.
    main.CenterOverMe(&plain);
    EXPECT_EQ(plain.size(), plain.sizeHint());
}

TEST(FormMain, NewWithLocalLogsSetsOnlyTheKindAndKeepsDefaultPageNames) {
    AppWorld world(true);
    auto stubs = InstallStubs();
    WizardAnswers answers = FtpAnswers(world);
    // The server and user name stay in the answers although the logs are local, which lets the
    // checks below show that they are not copied into the log set.
    answers.Where = WizardAnswers::kWhereLocal;
    // An empty answer must not wipe the page names a new site starts with, default.htm among them.
    answers.DefaultPageNames = "";
    stubs->answers = answers;
    FormMain main;
    main.Load();
    main.ItemWebsiteNew();
    ClsWebsite* site = Globals::CurrentWebsite();
    ASSERT_NE(site, nullptr);
    const ClsRemoteLogSetInfo& remote = site->LogSets().Item(1)->RemoteLogSetInfo;
    EXPECT_EQ(remote.Where, 1);
    EXPECT_TRUE(remote.Server.empty());
    EXPECT_TRUE(remote.UserName.empty());
    EXPECT_NE(site->DefaultPageNames().find("default.htm"), std::string::npos);
}

TEST(FormMain, NewStopsWhenTheLogFolderCannotBeMade) {
    AppWorld world(true);
    auto stubs = InstallStubs();
    WizardAnswers answers = FtpAnswers(world);
    // A file where a folder of the path must go.
    std::ofstream(world.Folder("blocked")) << "x";
    // No folder can be made below a plain file, whatever rights the user has, so the failure does
    // not depend on the account that runs the tests.
    answers.LocalFullPath = world.Folder("blocked/logs");
    stubs->answers = answers;
    FormMain main;
    main.Load();
    main.ItemWebsiteNew();
    EXPECT_EQ(main.AppState(), FormMain::kStateNoSite);
    EXPECT_TRUE(world.SawBox("The following local log files folder could not be created:\n\n\t" +
                             answers.LocalFullPath));
    // The failed attempt must leave no site folder behind.
    EXPECT_FALSE(fs::exists(AppWorld::Settings().Path_WebsitesFolderWithSlash() + "Website1"));
}

TEST(FormMain, ViewsMenuRadioAndLastWorkView) {
    AppWorld world;
    auto stubs = InstallStubs();
    const std::string id = LastSite(world, "Shop");
    FormMain main;
    main.Load();
    ASSERT_EQ(main.AppState(), FormMain::kStateSiteOpen);
    // Triggering the action takes the same way as a user's choice. The menu and the bar must then
    // agree on the view, whichever of them it was chosen from.
    main.ViewMenuItem(FormMain::kLogFiles)->trigger();
    EXPECT_EQ(main.CurrentView(), FormMain::kLogFiles);
    EXPECT_TRUE(main.ViewMenuItem(FormMain::kLogFiles)->isChecked());
    EXPECT_TRUE(main.ViewBarItem(FormMain::kLogFiles)->isChecked());
    EXPECT_FALSE(main.ViewMenuItem(FormMain::kNewReport)->isChecked());
    main.ViewBarItem(FormMain::kFilterLibrary)->trigger();
    EXPECT_EQ(main.CurrentView(), FormMain::kFilterLibrary);
    // The filter library does not count as a work view, so going there keeps the log files as the
    // view to return to.
    EXPECT_EQ(main.LastWorkView(), FormMain::kLogFiles);
    EXPECT_EQ(main.ViewMenuItem(FormMain::kLogFiles)->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_F3));
    // Neither 0 nor 5 is a state of the window, so both calls must leave the open site as it is.
    main.SetAppState(0);
    main.SetAppState(5);
    EXPECT_EQ(main.AppState(), FormMain::kStateSiteOpen);
}

TEST(FormMain, OpeningAnotherSiteReplacesLastWebsiteAndAMissingOneClosesAll) {
    AppWorld world;
    auto stubs = InstallStubs();
    // A title of blanks alone counts as none: the window then shows the program's name without a
    // dash before it.
    const std::string first = world.MakeSite("   ");
    const std::string second = world.MakeSite("Second");
    FormMain main;
    main.Load();
    // Only what opening says counts (the spam cache of the unbound engine complains at start).
    world.boxes.shown.clear();
    ASSERT_TRUE(main.TryToOpenWebsite(first, true));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Logvane 2006"));
    ASSERT_TRUE(main.TryToOpenWebsite(second, true));
    EXPECT_EQ(AppWorld::Settings().LastWebsiteId(), second);
    // The library view points into the open website, so it has to follow a change of site and go
    // back to null when the site is closed, or it would keep the address of an object that is
    // gone.
    EXPECT_EQ(main.FilterLibraryMain()->Filters(), &Globals::CurrentWebsite()->FilterLibrary);
    fs::remove_all(AppWorld::Settings().Path_WebsitesFolderWithSlash() + first);
    // A failed opening does not fall back to the second site, which was open until now. Everything
    // is closed and the stored id is emptied, so the next start has no site to reopen.
    EXPECT_FALSE(main.TryToOpenWebsite(first, true));
    EXPECT_EQ(main.AppState(), FormMain::kStateNoSite);
    EXPECT_EQ(Globals::CurrentWebsite(), nullptr);
    EXPECT_EQ(main.FilterLibraryMain()->Filters(), nullptr);
    EXPECT_EQ(AppWorld::Settings().LastWebsiteId(), "");
    // TryToOpenWebsite reports failure by its result alone and leaves the message to its caller,
    // as the Open command in the next test shows. The prompt after << is evaluated only if the
    // check fails, so front() is not called on an empty list.
    EXPECT_TRUE(world.boxes.shown.empty()) << world.boxes.shown.front().prompt;
}

TEST(FormMain, OpenDialogOpensTheChosenSiteOrTellsItIsGone) {
    AppWorld world;
    auto stubs = InstallStubs();
    const std::string shop = world.MakeSite("Shop");
    const std::string gone = world.MakeSite("Gone");
    FormMain main;
    main.Load();
    world.boxes.shown.clear();
    // Picks the row titled title in the Open dialog, removing remove's folder first.
    const auto pick = [](const QString& title, const std::string& remove) {
        // ItemWebsiteOpen blocks until its dialog is closed, so the choice is queued before the
        // call and runs in the dialog's own event loop. The lambda captures copies, because pick
        // has returned by then.
        QTimer::singleShot(0, [title, remove] {
            auto* dialog = qobject_cast<FormWebsites*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            const auto rows = dialog->ListWebsites()->findItems(title, Qt::MatchExactly);
            ASSERT_EQ(rows.size(), 1);
            rows[0]->setSelected(true);
            // The folder goes after the dialog has filled its list: the row can still be chosen,
            // but the site behind it no longer exists.
            if (!remove.empty())
                fs::remove_all(AppWorld::Settings().Path_WebsitesFolderWithSlash() + remove);
            dialog->ButOK()->click();
        });
    };
    pick(QStringLiteral("Shop"), {});
    main.ItemWebsiteOpen();
    ASSERT_NE(Globals::CurrentWebsite(), nullptr);
    EXPECT_EQ(Globals::CurrentWebsite()->Id(), shop);
    EXPECT_TRUE(world.boxes.shown.empty());
    pick(QStringLiteral("Gone"), gone);
    main.ItemWebsiteOpen();
    // Shop was open before this attempt and is closed by it, although the site that failed was
    // another one.
    EXPECT_EQ(main.AppState(), FormMain::kStateNoSite);
    EXPECT_TRUE(world.SawBox("The web site " + gone + " could not be opened."));
}

TEST(FormMain, PropertiesTakeTheCopyOverOnlyOnOk) {
    AppWorld world;
    auto stubs = InstallStubs();
    const std::string id = LastSite(world, "Shop");
    FormMain main;
    main.Load();
    // The stub edits the copy that the dialog is given. The first call ends without OK, so the new
    // title must stay in that copy and be dropped with it.
    stubs->edit_properties = [](ClsWebsite& copy) { copy.Title = "Renamed"; };
    main.ItemWebsiteProperties();
    EXPECT_EQ(Globals::CurrentWebsite()->Title, "Shop");
    stubs->properties_ok = true;
    main.ItemWebsiteProperties();
    EXPECT_EQ(Globals::CurrentWebsite()->Title, "Renamed");
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Renamed - Logvane 2006"));
    // A second object reads the site from its folder, which shows that the new title was saved and
    // not just changed in memory.
    ClsWebsite stored(&AppWorld::Settings());
    ASSERT_TRUE(stored.OpenViaSubfolder(id, false));
    EXPECT_EQ(stored.Title, "Renamed");
}

TEST(FormMain, RunFromTheWindowIsSingleAndShowsItsElapsedTime) {
    AppWorld world;
    auto stubs = InstallStubs();
    const std::string id = LastSite(world, "Shop");
    FormMain main;
    main.Load();
    main.SelectView(FormMain::kExistingReports);
    // The window is left on another view, so the existing reports seen at the end were brought up
    // by the run and are not left over.
    main.SelectView(FormMain::kFilterLibrary);
    int runs = 0;
    bool second_refused = false;
    bool locked_during_run = false;
    // A fixed time makes the panel's text known: 90 seconds are one minute and 30 seconds, shown
    // as 00:01:30.
    main.SetElapsedSeconds([] { return 90; });
    // This function takes the place of the real run. It looks at the window while the run is on,
    // when a further run must be refused and the views and the Website menu locked, and then
    // reports completion as a run would.
    main.SetRunFunction(
        [&](ClsLogSets* sets, std::shared_ptr<ClsRunSettings> run, IRunMainWindow& window) {
            ++runs;
            EXPECT_EQ(sets, &Globals::CurrentWebsite()->LogSets());
            EXPECT_NE(run, nullptr);
            second_refused = !main.CreateButtonClicked(std::make_shared<ClsRunSettings>());
            locked_during_run = !main.NewReportMain()->ViewEnabled() &&
                                !main.MenuWebsite()->isEnabled() &&
                                !main.ViewBarItem(FormMain::kNewReport)->isEnabled();
            window.RunCompleted();
        });
    ASSERT_TRUE(main.CreateButtonClicked(std::make_shared<ClsRunSettings>()));
    // Asked again straight after the first request was accepted, the window must already refuse.
    // The wait below keeps the event loop going until the run has ended, and runs then shows that
    // just one took place.
    EXPECT_FALSE(main.CreateButtonClicked(std::make_shared<ClsRunSettings>()));
    QTRY_VERIFY(!main.RunInProgress());
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(second_refused);
    EXPECT_TRUE(locked_during_run);
    EXPECT_EQ(main.StatusPanel(2)->text(), QStringLiteral("Last report elapsed time = 00:01:30"));
    EXPECT_EQ(main.CurrentView(), FormMain::kExistingReports);
    EXPECT_TRUE(main.NewReportMain()->ViewEnabled());
    EXPECT_TRUE(main.MenuWebsite()->isEnabled());
    EXPECT_TRUE(world.SawBox("A report set is being created."));
}

TEST(FormMain, RunThatIsNotRecordedKeepsTheLastDuration) {
    AppWorld world;
    auto stubs = InstallStubs();
    (void)LastSite(world, "Shop");
    FormMain main;
    main.Load();
    // Stands for the duration of an earlier run. The run below ends without calling RunCompleted,
    // so these five seconds must still be shown afterwards.
    main.SetDuration(5);
    main.SetRunFunction([](ClsLogSets*, std::shared_ptr<ClsRunSettings>, IRunMainWindow& window) {
        // The refill is first asked for and then carried out, and the log files view must see
        // exactly one.
        window.SetRefillListLogs(true);
        window.HandleListLogsRefill();
    });
    ASSERT_TRUE(main.CreateButtonClicked(std::make_shared<ClsRunSettings>()));
    QTRY_VERIFY(!main.RunInProgress());
    EXPECT_EQ(main.StatusPanel(2)->text(), QStringLiteral("Last report elapsed time = 00:00:05"));
    EXPECT_EQ(stubs->log_files->refills, 1);
}

TEST(FormMain, DurationShowsTotalHoursAndMemoryTheRunFormat) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // Hours are not wrapped into days: 90000 / 3600 gives 25. 323 seconds are 5 * 60 + 23, and a
    // negative time is shown as zero.
    for (const Case& c : {Case{0, "00:00:00"}, Case{90, "00:01:30"}, Case{323, "00:05:23"},
                          Case{90000, "25:00:00"}, Case{-3, "00:00:00"}})
        EXPECT_EQ(FormMain::DurationText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    // Sizes are divided by 1024 * 1024 and shown with one decimal: 1536 KB give 1.5. Below one the
    // leading zero is left out, and thousands are separated by a comma.
    EXPECT_EQ(FormRunning::Megabytes(1536 * 1024), QStringLiteral("1.5"));
    EXPECT_EQ(FormRunning::Megabytes(512 * 1024), QStringLiteral(".5"));
    EXPECT_EQ(FormRunning::Megabytes(1024ULL * 1024 * 1024), QStringLiteral("1,024.0"));
}

TEST(FormMain, ShutdownKeepsTheSiteAndSavesThePosition) {
    AppWorld world;
    auto stubs = InstallStubs();
    const std::string id = LastSite(world, "Shop");
    // A position that cannot be read must not stop the start, and closing must replace it with a
    // real one.
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "Pos_Main", "bad");
    QRect closed_at;
    {
        FormMain main;
        main.Load();
        main.show();
        // Clear of the screen's top edge, where a title bar goes.
        const QRect work = main.screen()->availableGeometry();
        main.move(work.left() + 40, work.top() + 60);
        // Taken just before closing, as this is the geometry the next window has to come back to.
        closed_at = main.geometry();
        main.close();
    }
    // Closing also lets go of the global settings object, so the last website id checked below has
    // to come from what was stored.
    EXPECT_EQ(Globals::Settings(), nullptr);
    const std::string position =
        RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "Pos_Main");
    EXPECT_NE(position, "bad");
    Globals::ClearCurrentWebsite();
    EXPECT_EQ(AppWorld::Settings().LastWebsiteId(), id);
    // The next start puts the window back exactly where it was closed.
    FormMain next;
    next.Load();
    next.show();
    // In Qt geometry() leaves out the window frame, so this compares the place and size of the
    // inner area. A shift by the height of the title bar at each restart would show here.
    EXPECT_EQ(next.geometry(), closed_at);
    next.close();
}

TEST(FormMain, PositionIsRestoredOnlyFromTwoNumbers) {
    struct Case {
        const char* stored;
        bool restored;
    };
    for (const Case& c : {Case{"10,5", true}, Case{"10,5,7", false}, Case{"10", false}}) {
        AppWorld world;
        RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "Pos_Main", c.stored);
        FormMain main;
        // Read before Load, which is where a stored position is applied. With one number or three,
        // the window must stay at this place.
        const QPoint design = main.pos();
        main.Load();
        EXPECT_EQ(main.pos(), c.restored ? QPoint(10, 5) : design) << c.stored;
    }
}

TEST(FormMain, BrokenReportLibraryIsKeptAsItStands) {
    AppWorld world;
    auto stubs = InstallStubs();
    const std::string id = LastSite(world, "Shop");
    const std::string folder = AppWorld::Settings().Path_WebsitesFolderWithSlash() + id;
    // The text breaks off with both elements still open, so it is not well-formed XML.
    std::ofstream(folder + "/ReportSets.xml") << "<RunLibrary><RunSettings>";
    FormMain main;
    main.Load();
    // An unreadable library does not keep the site from opening; its report list is just empty.
    EXPECT_EQ(main.AppState(), FormMain::kStateSiteOpen);
    EXPECT_EQ(main.ExistingReportsMain()->ListReports()->topLevelItemCount(), 0);
    std::ifstream kept(folder + "/ReportSets.xml");
    // Stream buffer iterators read the bytes as they are, white space included. The extra
    // parentheses keep the line from being parsed as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(kept)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "<RunLibrary><RunSettings>");
    bool copy = false;
    // The end of the copy's name is not fixed, so the copy is found by the part before it.
    for (const auto& entry : fs::directory_iterator(folder))
        copy = copy || entry.path().filename().string().starts_with("ReportSets.xml.unreadable-");
    EXPECT_TRUE(copy);
}

TEST(FormMain, DropsOnTheWindowGoToTheProgramHandlers) {
    AppWorld world;
    // Load is not called, so the window must pass drops on even before a site or a view has been
    // set up.
    FormMain main;
    std::vector<bool> asked;
    Services::Replace(&Services::drop, [&](const QMimeData*, bool drop) {
        asked.push_back(drop);
        return true;
    });
    QMimeData data;
    data.setText(QStringLiteral("text"));
    // The point lies on a status panel, but both events are sent to the window itself, which has
    // to answer them.
    const QPoint at = main.StatusPanel(1)->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &drop);
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    // The handler refers to asked, so it is taken out before that vector goes out of scope.
    Services::Replace(&Services::drop, nullptr);
}

}  // namespace
