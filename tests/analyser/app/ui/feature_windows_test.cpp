// The main window with the real windows of the other features installed (FeatureWindows): every
// command is offered with a site open and reaches its window; New goes through the real wizard,
// Properties through the real dialog; the Log Files view shows the open site's log sets, keeps
// the window busy while it re-scans them and hands a file's dates to the New Report Set view.
// Drops on the window become filters or spam entries on the New Report Set view only; every
// Tools, Links and Help item is in place and opens its window, page or topic; the welcome shows
// once.
#include "analyser/ui/app/feature_windows.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analyser/app/app_links.h"
#include "analyser/app/ole_dnd.h"
#include "analyser/ui/app/app_menus.h"
#include "analyser/ui/app/form_about.h"
#include "analyser/ui/app/form_bug.h"
#include "analyser/ui/app/form_main.h"
#include "analyser/ui/app/form_updater.h"
#include "analyser/ui/app/form_websites.h"
#include "analyser/ui/app/ole_dnd_main.h"
#include "analyser/ui/app/uc_existing_reports.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/services.h"
#include "analyser/ui/config/form_options.h"
#include "analyser/filters/cls_filter.h"
#include "analyser/filters/cls_filters.h"
#include "analyser/filters/filter_host.h"
#include "analyser/ui/filters/filter_windows.h"
#include "analyser/logs/cls_log_set.h"
#include "analyser/logs/cls_log_sets.h"
#include "analyser/logs/spam_import.h"
#include "analyser/logs/tarvex.h"
#include "analyser/ui/logs/form_delete_options.h"
#include "analyser/ui/logs/form_import_spam.h"
#include "analyser/ui/logs/form_spam.h"
#include "analyser/ui/logs/form_unzipped_logs.h"
#include "analyser/ui/logs/uc_log_files.h"
#include "analyser/ui/run/uc_new_report.h"
#include "analyser/ui/site/form_website_properties.h"
#include "analyser/ui/site/form_wizard_new.h"
#include "analyser/ui/site/uc_website_general_properties.h"
#include "tests/analyser/app/spam_cache_engine.h"
#include "tests/analyser/app/ui/app_world.h"
#include "tests/analyser/app/ui/filter_link_drops.h"
#include "tests/analyser/config/ui/config_ui_test_support.h"

namespace {

namespace fs = std::filesystem;
using app_test::AppWorld;
using config_ui_test::ClickLater;
using config_ui_test::WhenShown;

// Two lines of a combined log, on 10 and 12 March 2024.
constexpr const char* kLog =
    "192.0.2.1 - - [10/Mar/2024:10:00:00 +0000] \"GET / HTTP/1.1\" 200 512 \"-\" \"Mozilla/5.0\"\n"
    "192.0.2.2 - - [12/Mar/2024:11:30:00 +0000] \"GET /a.htm HTTP/1.1\" 200 256 \"-\" "
    "\"Mozilla/5.0\"\n";

// Registers the real windows in place of any doubles. The tests call it after AppWorld is made and
// before FormMain, and AppWorld's destructor takes the registration out again, so most callers
// ignore the result.
std::shared_ptr<FeatureWindows> InstallRealWindows() {
    auto windows = std::make_shared<FeatureWindows>();
    Services::Replace(&Services::main_window_dialogs, windows);
    return windows;
}

// A dialog still open after its closing click (a refusal the test did not expect) is cancelled,
// so the test fails instead of waiting for ever.
void CancelIfStillOpen(QWidget* dialog, QPushButton* cancel) {
    // The dialog is the timer's context object, so a dialog destroyed within the three seconds
    // takes the pending call with it and the pointers are not used after its end.
    QTimer::singleShot(3000, dialog, [dialog, cancel] {
        if (dialog->isVisible()) cancel->click();
    });
}

// Looks through the items directly in the Tools menu, not in submenus, and gives null when none
// has the name; the callers assert on that before using it.
QAction* ToolsItem(const FormMain& main, const QString& name) {
    for (QAction* item : main.MenuTools()->actions())
        if (item->objectName() == name) return item;
    return nullptr;
}

// The site reopened at the next Load, with its reports folder in place.
std::string LastSite(AppWorld& world, const std::string& title) {
    // The title also names the reports folder, "Reports-Shop" for "Shop", which MakeSite stores in
    // the site without creating it; the next line creates that same folder.
    const std::string id = world.MakeSite(title);
    fs::create_directories(world.Folder("Reports-" + title));
    // Load reads this id to decide which site to reopen, so it must be set before the main window
    // loads.
    AppWorld::Settings().SetLastWebsiteId(id);
    return id;
}

// The cast succeeds only for the real view, so this also checks that InstallRealWindows took
// effect before the window was built.
UcLogFiles& LogFilesView(const FormMain& main) {
    auto* view = qobject_cast<UcLogFiles*>(main.LogFilesMain());
    EXPECT_NE(view, nullptr);
    return *view;
}

TEST(FeatureWindows, EveryCommandIsOfferedWithASiteOpen) {
    AppWorld world;
    InstallRealWindows();
    (void)LastSite(world, "Shop");
    FormMain main;
    main.Load();
    // The checks below mean nothing without an open site, so a failed reopening ends the test
    // here.
    ASSERT_EQ(main.AppState(), FormMain::kStateSiteOpen);
    for (QAction* item :
         {main.ItemWebsiteNewAction(), main.ItemWebsiteOpenAction(), main.ItemWebsiteCloseAction(),
          main.ItemWebsiteDeleteAction(), main.ItemWebsitePropertiesAction()})
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    // Walks the view numbers from the first to the last inclusive, which relies on the constants
    // being consecutive.
    for (int view = FormMain::kNewReport; view <= FormMain::kFilterLibrary; ++view)
        EXPECT_TRUE(main.ViewBarItem(view)->isEnabled()) << view;
    // The view object stays in place when the site is closed, so this reference serves again
    // further down.
    UcLogFiles& view = LogFilesView(main);
    EXPECT_TRUE(view.ButSelectFolder()->isEnabled());
    EXPECT_TRUE(view.ButRefresh()->isEnabled());
    QAction* spam = ToolsItem(main, QStringLiteral("ItemToolsSpamReferrers"));
    ASSERT_NE(spam, nullptr);
    EXPECT_EQ(spam->text(), QStringLiteral("&Spam Referrers..."));

    // Without a site the Log Files view's commands are off with the view.
    main.ItemWebsiteClose();
    EXPECT_FALSE(view.ButSelectFolder()->isEnabled());
    // New needs no open site and stays on, while Properties has nothing left to act on.
    EXPECT_TRUE(main.ItemWebsiteNewAction()->isEnabled());
    EXPECT_FALSE(main.ItemWebsitePropertiesAction()->isEnabled());
}

TEST(FeatureWindows, NewThroughTheWizardMakesTheSiteAndTheLogFilesViewScansIt) {
    // Binds the real engine, because the new site's stylesheets come from its template library.
    AppWorld world(true);
    InstallRealWindows();
    // Without options copy_file throws if the target exists, so this counts on the private
    // settings folder starting without the file.
    fs::copy_file(std::string(LV_CONFIG_DATA_DIR) + "/TechDefaults.XML",
                  AppWorld::Settings().Path_TechDefaultsXmlFile());
    const std::string logs = world.Folder("logs");
    const std::string reports = world.Folder("reports");
    fs::create_directories(logs);
    fs::create_directories(reports);
    // The temporary stream is closed at the end of this statement, so the log is complete on disk
    // before anything scans it.
    std::ofstream(logs + "/access.log") << kLog;

    FormMain main;
    main.Load();
    // Has to be set up before ItemWebsiteNew, which returns only after the wizard has closed. The
    // handler fills in one page at a time and moves on with the Next button, as a user would, so
    // each page's own checks run.
    const auto wizard = WhenShown<FormWizardNew>([&](FormWizardNew& form) {
        const auto next = [&form] { form.ButNext()->click(); };
        next();
        form.EditHomePageUrl()->setText(QStringLiteral("http://www.shop.example/"));
        next();
        form.EditWebSiteName()->setText(QStringLiteral("Example Shop"));
        next();
        form.EditReportsFolder()->setText(QString::fromStdString(reports));
        next();
        form.ButCheckAll()->click();
        next();
        // Five clicks on Next from step 1 lead to step 6; a page that refused its input would
        // leave the number lower.
        EXPECT_EQ(form.CurrentStep(), 6);
        form.OptWhere(WizardAnswers::kWhereLocal)->click();
        form.EditLocalFullPath()->setText(QString::fromStdString(logs));
        next();
        EXPECT_EQ(form.CurrentStep(), FormWizardNew::kLastStep);
        // Armed before the last click: if Finish is refused, the wizard would stay open and
        // ItemWebsiteNew would never return.
        CancelIfStillOpen(&form, form.ButCancel());
        next();  // Finish
    });
    main.ItemWebsiteNew();
    // Tells a wizard that never appeared apart from one that ran but made no site.
    ASSERT_TRUE(wizard.Answered());
    ASSERT_EQ(main.AppState(), FormMain::kStateSiteOpen);
    // The private state holds no site yet, so the first one gets the folder Website1.
    const std::string folder = AppWorld::Settings().Path_WebsitesFolderWithSlash() + "Website1";
    // The three files show that the settings, the log sets and the stylesheets all reached the
    // disk, not only the objects in memory.
    EXPECT_TRUE(fs::is_regular_file(folder + "/Settings.xml"));
    EXPECT_TRUE(fs::is_regular_file(folder + "/LogSets.xml"));
    EXPECT_TRUE(fs::is_regular_file(folder + "/Xsl/SummaryData-htm.xsl"));
    ClsWebsite& site = *Globals::CurrentWebsite();
    EXPECT_EQ(site.Title, "Example Shop");
    EXPECT_EQ(site.ReportsFolder, reports);
    EXPECT_GT(site.FileTypes.Count(), 0);
    ClsLogSets& sets = site.LogSets();
    // Item counts from 1, so the single log set is Item(1); the assertion guards the accesses
    // below.
    ASSERT_EQ(sets.Count(), 1);
    EXPECT_EQ(sets.Item(1)->Path(), logs);
    EXPECT_EQ(sets.Item(1)->RemoteLogSetInfo.Where, ClsRemoteLogSetInfo::kWhereLocal);
    EXPECT_EQ(main.CurrentView(), FormMain::kLogFiles);

    // The view lists the new site's log set, still without files.
    UcLogFiles& view = LogFilesView(main);
    ASSERT_EQ(view.ListLogs()->topLevelItemCount(), 1);
    EXPECT_EQ(view.ListLogs()->topLevelItem(0)->text(UcLogFiles::kColName),
              QStringLiteral("Log folder: ") + QString::fromStdString(logs));
    // Making the site registers the folder only; the file in it appears after the re-scan below.
    EXPECT_EQ(view.ListLogs()->topLevelItem(0)->childCount(), 0);

    // Re-scan: the window is busy meanwhile and the status bar names the folder.
    struct Seen {
        bool website_menu;
        bool tools_menu;
        bool view_bar;
        QString status;
    };
    // Filled from inside the scan, because the busy state is over by the time the click returns
    // and could not be seen from here.
    std::vector<Seen> seen;
    (void)sets.LogSetsUpdateProgress.Subscribe(
        [&](const std::string&, std::int32_t, std::int32_t, std::int32_t) {
            // Copies the states at this moment; the first entry shows whether the window was
            // locked before the first progress report.
            seen.push_back({main.MenuWebsite()->isEnabled(), main.MenuTools()->isEnabled(),
                            main.ViewBarItem(FormMain::kNewReport)->isEnabled(),
                            main.statusBar()->currentMessage()});
        });
    // The scan is finished when this returns, so the results can be checked without waiting.
    view.ButRefresh()->click();
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(seen.front().website_menu);
    EXPECT_FALSE(seen.front().tools_menu);
    EXPECT_FALSE(seen.front().view_bar);
    EXPECT_TRUE(seen.front().status.startsWith(QStringLiteral("Scanning ")))
        << seen.front().status.toStdString();
    // The menus are released and the message is cleared once the scan has ended.
    EXPECT_TRUE(main.MenuWebsite()->isEnabled());
    EXPECT_TRUE(main.MenuTools()->isEnabled());
    EXPECT_TRUE(main.statusBar()->currentMessage().isEmpty());
    QTreeWidgetItem* set_row = view.ListLogs()->topLevelItem(0);
    // The folder row had no children before the scan and now has the one log file.
    ASSERT_EQ(set_row->childCount(), 1);
    QTreeWidgetItem* file_row = set_row->child(0);
    EXPECT_EQ(file_row->text(UcLogFiles::kColName), QStringLiteral("access.log"));

    // A file's dates go to the New Report Set view, which is then shown.
    view.ListLogs()->clearSelection();
    file_row->setSelected(true);
    view.MenuItemClicked(UcLogFiles::kSelectDateRange);
    EXPECT_EQ(main.CurrentView(), FormMain::kNewReport);
    main.close();
}

TEST(FeatureWindows, PropertiesThroughTheDialogChangeAndSaveTheOpenSiteOnlyOnOk) {
    AppWorld world;
    InstallRealWindows();
    const std::string id = LastSite(world, "Shop");
    FormMain main;
    main.Load();
    // Prepares the answer to the next properties dialog. The name and the choice are captured by
    // value, as the handler runs after this lambda has returned, and the result must be kept until
    // the dialog has been answered.
    const auto edit = [](const QString& name, bool ok) {
        return WhenShown<FormWebsiteProperties>([name, ok](FormWebsiteProperties& form) {
            form.GeneralTab()->EditHomePageUrl()->setText(
                QStringLiteral("http://www.shop.example/"));
            form.GeneralTab()->EditName()->setText(name);
            // Guards against an OK the dialog refuses, which would leave ItemWebsiteProperties
            // waiting.
            CancelIfStillOpen(&form, form.ButCancel());
            ClickLater(ok ? form.ButOK() : form.ButCancel());
        });
    };
    {
        // Its block ends before the next answer is set up, so only one handler at a time waits for
        // this kind of dialog.
        const auto cancelled = edit(QStringLiteral("Never"), false);
        main.ItemWebsiteProperties();
        EXPECT_TRUE(cancelled.Answered());
    }
    // The dialog was given "Never" and then cancelled, so nothing of it may reach the open site.
    EXPECT_EQ(Globals::CurrentWebsite()->Title, "Shop");
    {
        const auto renamed = edit(QStringLiteral("Renamed"), true);
        main.ItemWebsiteProperties();
        EXPECT_TRUE(renamed.Answered());
    }
    EXPECT_EQ(Globals::CurrentWebsite()->Title, "Renamed");
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Renamed - Logvane 2006"));
    // A second object reads the site from its folder, which proves the change was saved and not
    // merely applied to the open site.
    ClsWebsite stored(&AppWorld::Settings());
    ASSERT_TRUE(stored.OpenViaSubfolder(id, false));
    EXPECT_EQ(stored.Title, "Renamed");
    EXPECT_EQ(stored.HomePageUrl.FullUrl(), "http://www.shop.example/");
}

TEST(FeatureWindows, DeleteWebSiteReachesTheDeletionOptionsOfTheChosenSite) {
    AppWorld world;
    InstallRealWindows();
    (void)LastSite(world, "Shop");
    const std::string other = world.MakeSite("Other");
    FormMain main;
    main.Load();
    // Set by the first handler and used by the second, which has to close the list after the
    // options dialog in front of it is gone.
    FormDeleteWebsites* list = nullptr;
    const auto pick = WhenShown<FormDeleteWebsites>([&](FormDeleteWebsites& dialog) {
        list = &dialog;
        // Picks the site that is not open, so the id checked below can only come from the choice
        // in the list.
        dialog.ListWebsites_Select(other);
        ClickLater(dialog.ButDelete());
    });
    QString shown_id;
    const auto options = WhenShown<FormDeleteOptions>([&](FormDeleteOptions& dialog) {
        shown_id = dialog.LabWebsiteId()->text();
        ClickLater(dialog.ButCancel());
        // The list is modal as well and has to be closed for ItemWebsiteDelete to return. The
        // delay lets the cancelled options dialog close first; the captured variable is still
        // alive because that call has not returned.
        QTimer::singleShot(50, list, [&list] { list->ButClose()->click(); });
    });
    main.ItemWebsiteDelete();
    EXPECT_TRUE(pick.Answered());
    EXPECT_TRUE(options.Answered());
    EXPECT_EQ(shown_id.toStdString(), other);
    // The options were cancelled, so the site's folder must still be there.
    EXPECT_TRUE(fs::is_directory(AppWorld::Settings().Path_WebsitesFolderWithSlash() + other));
}

TEST(FeatureWindows, ImportSpamOpensTheRunsReferrersDocument) {
    AppWorld world;
    InstallRealWindows();
    // One run is enough: it becomes the first row of the list and Item(1) of the run library.
    app_test::Library library(
        world, {{LvDate::MakeDate(2024, 3, 1), LvDate::MakeDate(2024, 3, 7), " 1 ", false}});
    // Built from the run's own XML folder, so it follows wherever the commit placed the run.
    const std::string expected = library.site->RunLibrary().Item(1)->Path_XmlSubFolderWithSlash() +
                                 SpamImport::kReferrersXmlName;
    // The library has already opened the site, but the main window goes by the stored id when it
    // loads.
    AppWorld::Settings().SetLastWebsiteId(library.site->Id());
    FormMain main;
    main.Load();
    main.SelectView(FormMain::kExistingReports);
    UcExistingReports& view = *main.ExistingReportsMain();
    // The spam button depends on the current row, so the row is chosen before the button is
    // checked.
    view.ListReports()->setCurrentItem(view.ListReports()->topLevelItem(0));
    ASSERT_TRUE(view.ButSpam()->isEnabled());
    std::string path;
    const auto import = WhenShown<FormImportSpam>([&path](FormImportSpam& form) {
        // Copied out here because the form is not available once the click has returned.
        path = form.ReferrersXmlPath;
        ClickLater(form.ButCancel());
    });
    view.ButSpam()->click();
    EXPECT_TRUE(import.Answered());
    EXPECT_EQ(path, expected);
}

TEST(FeatureWindows, SpamReferrersOpensFromTheToolsMenu) {
    AppWorld world(true);
    InstallRealWindows();
    FormMain main;
    main.Load();
    QAction* spam = ToolsItem(main, QStringLiteral("ItemToolsSpamReferrers"));
    ASSERT_NE(spam, nullptr);
    // Waits for the window before the trigger, which blocks until the form is closed.
    const auto list = WhenShown<FormSpam>([](FormSpam& form) { ClickLater(form.ButClose()); });
    spam->trigger();
    EXPECT_TRUE(list.Answered());
}

// Drags text over the main window's status bar and drops it, as the desktop delivers a drop;
// whether the drag-over and the drop were taken.
std::pair<bool, bool> DropOn(FormMain& main, const QString& text) {
    // The events only point to this object, so it has to outlive both of them.
    QMimeData data;
    data.setText(text);
    const QPoint at = main.StatusPanel(1)->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the answer can be read from the event afterwards. The drop is
    // sent even if the drag was refused, which lets a test check both refusals.
    QApplication::sendEvent(&main, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

// The main window with the program's filter windows and an open site, every message box answered
// Yes, and the engine's spam cache recorded.
class MainWindowWired : public ::testing::Test {
protected:
    // Services come before the window that uses them, and the drop services are attached before
    // Load. Whatever start-up recorded is cleared at the end, so the tests may compare whole
    // lists.
    void SetUp() override {
        world_ = std::make_unique<AppWorld>(false, MsgAnswer::Yes);
        InstallRealWindows();
        Services::Replace(&Services::filter_host, FilterWindows::ProgramHost());
        (void)LastSite(*world_, "Shop");
        Services::Replace(&Services::engine, engine_);
        main_ = std::make_unique<FormMain>();
        // As the program does: its drop services attached to the window's drops.
        drops_->Attach(main_->Drops());
        // AddTo fills in a separate set of services, so it starts from the current ones; otherwise
        // Install would lose the engine and the windows registered above.
        Services services = Services::Current();
        ProgramDrops::AddTo(services, drops_);
        Services::Install(std::move(services));
        main_->Load();
        ASSERT_EQ(main_->AppState(), FormMain::kStateSiteOpen);
        // What the start-up told the engine and the user is not the tests' business.
        engine_->calls.clear();
        world_->boxes.shown.clear();
    }
    // Undoes SetUp: the engine and the drop services are taken out while the window still exists,
    // the filter host only after the window is gone, and the private program state goes last.
    void TearDown() override {
        Services::Replace(&Services::engine, nullptr);
        Services::Replace(&Services::drop, nullptr);
        Services::Replace(&Services::filter_views, nullptr);
        main_.reset();
        Services::Replace(&Services::filter_host, nullptr);
        world_.reset();
    }
    // Counts the boxes whose prompt contains the text, so a question asked twice gives 2 where a
    // plain search would hide it.
    [[nodiscard]] std::size_t Asked(const std::string& part) const {
        std::size_t count = 0;
        for (const auto& box : world_->boxes.shown)
            count += box.prompt.find(part) != std::string::npos ? 1 : 0;
        return count;
    }

    std::unique_ptr<AppWorld> world_;
    std::unique_ptr<FormMain> main_;
    std::shared_ptr<ProgramDrops> drops_ = std::make_shared<ProgramDrops>();
    // Shared with the registered services, yet kept here so that the tests can read the recorded
    // calls.
    std::shared_ptr<app_test::SpamCache> engine_ = std::make_shared<app_test::SpamCache>();
};

TEST_F(MainWindowWired, ADroppedFilterLinkBecomesAFilterOfTheNewReportSet) {
    ClsFilters& filters = main_->NewReportMain()->Filters();
    // Has to exist before the drop, since the filter's window opens later from a timer. The number
    // 18 is the same in the link, here and in the test looked up at the end.
    app_test::FilterLinkAnswers answers(18);
    EXPECT_EQ(DropOn(*main_, app_test::FilterLink("18,http://ref.example/")),
              std::make_pair(true, true));
    // The drop is accepted first and handled afterwards, so the event loop must run before the
    // filter appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return filters.Count() == 1; }, 5000));
    // Repeats the condition as an assertion, because Item(1) below needs the filter to be there.
    ASSERT_EQ(filters.Count(), 1);
    EXPECT_EQ(answers.taken, QStringLiteral("http://ref.example/"));
    EXPECT_EQ(filters.Item(1)->Tests().ItemById(18)->TestPatterns().Count(), 1);
}

TEST_F(MainWindowWired, ADroppedSpamLinkIsAskedForOnceAndAdded) {
    const std::string question = "Add this referrer to the master list of spam referrers?";
    EXPECT_EQ(DropOn(*main_, app_test::FilterLink("102,http://spam.example/")),
              std::make_pair(true, true));
    // Waits for at least one question, not exactly one, so that a second one is left for the count
    // below to catch.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Asked(question) >= 1; }, 3000));
    // Both drop timers have long run out: nothing asks a second time.
    QTest::qWait(300);
    EXPECT_EQ(Asked(question), 1u);
    // The address has been split into host and path: "spam.example" and "/" follow the three
    // numbers 1, -1 and -1 in the recorded line.
    EXPECT_EQ(
        std::count(engine_->calls.begin(), engine_->calls.end(), "add 1 -1 -1 spam.example /"), 1);
    // A spam link must not be taken for a filter link as well.
    EXPECT_EQ(main_->NewReportMain()->Filters().Count(), 0);
}

TEST_F(MainWindowWired, TheSameDropsOnTheLogFilesViewAreRefused) {
    main_->SelectView(FormMain::kLogFiles);
    // The same two links that the tests above see accepted, so the refusal can only come from the
    // view shown.
    for (const char* body : {"18,http://ref.example/", "102,http://spam.example/"})
        EXPECT_EQ(DropOn(*main_, app_test::FilterLink(body)), std::make_pair(false, false)) << body;
    // Gives a drop that was wrongly queued the time to ask its question or reach the engine before
    // the lists are checked.
    QTest::qWait(300);
    EXPECT_TRUE(world_->boxes.shown.empty());
    EXPECT_TRUE(engine_->calls.empty());
    EXPECT_EQ(main_->NewReportMain()->Filters().Count(), 0);
}

// The items of a menu in order, separators as "-".
std::vector<std::string> Items(const QMenu* menu) {
    std::vector<std::string> names;
    for (const QAction* item : menu->actions())
        names.push_back(item->isSeparator() ? "-" : item->objectName().toStdString());
    return names;
}

// Triggers item and answers the modal window it opens by closing it; the window's class, or ""
// when none opened.
std::string OpenedBy(QAction* item) {
    // Stays empty when the item opens no modal window, since trigger then returns without a tick
    // having found one.
    std::string opened;
    QTimer closer;
    // Ticks within the modal window's event loop while trigger is blocked. The name is read before
    // reject, and the timer is stopped so that the window is noted only once.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal == nullptr) return;
        opened = modal->metaObject()->className();
        closer.stop();
        modal->reject();
    });
    closer.start(20);
    item->trigger();
    closer.stop();
    return opened;
}

TEST_F(MainWindowWired, EveryToolsLinksAndHelpItemIsInPlaceAndOpensItsWindow) {
    // The whole list is compared, so a missing, extra or moved item or separator fails the test.
    EXPECT_EQ(Items(main_->MenuTools()),
              (std::vector<std::string>{"ItemToolsSpamReferrers", "ItemToolsUnzippedLogs", "-",
                                        "ItemToolsUpdateProgram", "ItemToolsUpdateConfigFiles", "-",
                                        "ItemToolsOptions", "-", "ItemToolsTarvex"}));
    EXPECT_EQ(Items(main_->MenuLinks()),
              (std::vector<std::string>{"ItemLinks1", "ItemLinks2", "ItemLinks3", "ItemLinks4",
                                        "ItemLinks5", "-", "ItemLinksTarvex"}));
    EXPECT_EQ(Items(main_->MenuHelp()),
              (std::vector<std::string>{"ItemHelpThisWindow", "ItemHelpOnlineDocs", "-",
                                        "ItemHelpCreateSupportRequest", "-", "ItemHelpAbout"}));
    const auto item = [this](const char* name) {
        auto* action = main_->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    };

    // The names come from the classes themselves, and OpenedBy reports the actual class of the
    // window, so a base class or another dialog does not match.
    const struct {
        const char* item;
        const char* window;
    } windows[] = {
        {"ItemToolsSpamReferrers", FormSpam::staticMetaObject.className()},
        {"ItemToolsUnzippedLogs", FormUnzippedLogs::staticMetaObject.className()},
        {"ItemToolsUpdateConfigFiles", FormUpdater::staticMetaObject.className()},
        {"ItemToolsOptions", FormOptions::staticMetaObject.className()},
        {"ItemHelpCreateSupportRequest", FormBug::staticMetaObject.className()},
        {"ItemHelpAbout", FormAbout::staticMetaObject.className()},
    };
    for (const auto& row : windows) EXPECT_EQ(OpenedBy(item(row.item)), row.window) << row.item;

    item("ItemToolsUpdateProgram")->trigger();
    EXPECT_EQ(Asked("package manager"), 1u);

    // The transfer client named by its setting is started.
    const std::string started = world_->Folder("tarvex-started");
    const std::string client = world_->Folder("tarvex");
    {
        // The block closes the stream, so the script is complete on disk before it is made
        // executable and started.
        std::ofstream script(client);
        script << "#!/bin/sh\ntouch '" << started << "'\n";
    }
    // A file written through a stream is not executable, and the system would refuse to start it.
    fs::permissions(client, fs::perms::owner_all);
    RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue,
                       client);
    // The client runs as a process of its own; the file it creates is the only sign of its start,
    // hence the wait.
    item("ItemToolsTarvex")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(started); }, 5000));

    // ItemLinks2 and ItemHelpOnlineDocs share one link. The expected text comes from AppLinks, so
    // this checks which link an item opens, not the address itself.
    const struct {
        const char* item;
        AppLinks::Link link;
    } links[] = {
        {"ItemLinks1", AppLinks::Link::ProductHome},
        {"ItemLinks2", AppLinks::Link::Documentation},
        {"ItemLinks3", AppLinks::Link::Support},
        {"ItemLinks4", AppLinks::Link::Sales},
        {"ItemLinks5", AppLinks::Link::MakerHome},
        {"ItemLinksTarvex", AppLinks::Link::TransferClient},
        {"ItemHelpOnlineDocs", AppLinks::Link::Documentation},
    };
    for (const auto& row : links) {
        // Leaves only the address of the item triggered next, so opening two addresses would fail
        // as well.
        world_->boxes.opened.clear();
        item(row.item)->trigger();
        EXPECT_EQ(world_->boxes.opened, std::vector<std::string>{AppLinks::Address(row.link)})
            << row.item;
    }

    // F1 asks for the page of the view shown, on New Report Set that of its tab.
    std::vector<std::string> topics;
    // Refers to the local list above and is therefore taken out again before the test ends.
    Services::Replace(&Services::help_opener,
                      [&topics](std::string_view topic) { topics.emplace_back(topic); });
    main_->SelectView(FormMain::kLogFiles);
    item("ItemHelpThisWindow")->trigger();
    main_->SelectView(FormMain::kNewReport);
    // Tabs count from 0, so this is the second one, and its page is asked for in place of the page
    // of the view as a whole.
    main_->NewReportMain()->TabMain()->setCurrentIndex(1);
    item("ItemHelpThisWindow")->trigger();
    main_->SelectView(FormMain::kFilterLibrary);
    item("ItemHelpThisWindow")->trigger();
    Services::Replace(&Services::help_opener, nullptr);
    EXPECT_EQ(topics,
              (std::vector<std::string>{"UcLogFiles", "UcNewReportFilters", "UcFilterLibrary"}));
}

// Shows the window as activated and lets its welcome timer run out now.
void RunWelcomeTimer(FormMain& main) {
    // The welcome timer starts only after the window is shown and active, so activation is forced
    // here rather than left to the desktop. A failed assertion leaves this helper only; the
    // calling test goes on.
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.TimerWelcome().isActive(); }, 3000));
    // Restarting replaces the remaining interval with one millisecond, so the real job runs
    // without the normal delay.
    main.TimerWelcome().start(1);
    // The job marks the welcome as shown whether or not it greets, so its mark says it has run.
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            return RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey,
                                      "WelcomeShown") == "1";
        },
        5000));
}

TEST(FeatureWindows, TheWelcomeShowsOnceAndOnlyWithNoSiteOpen) {
    const std::string welcome = "Thank you for evaluating Logvane 2006!";
    AppWorld world;
    InstallRealWindows();
    {
        // Lives in a block of its own, so the first window is gone before the next one reads the
        // stored mark.
        FormMain main;
        main.Load();
        ASSERT_EQ(main.AppState(), FormMain::kStateNoSite);
        // Checked before the timer runs, because the job itself sets the mark that ends the
        // welcome.
        ASSERT_TRUE(main.ShowWelcome());
        RunWelcomeTimer(main);
    }
    EXPECT_TRUE(world.SawBox(welcome));
    EXPECT_EQ(RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "WelcomeShown"),
              "1");
    {
        FormMain main;
        main.Load();
        // The second window finds the mark of the first and has nothing to show, so no timer is
        // awaited here.
        EXPECT_FALSE(main.ShowWelcome());
    }

    // With a site reopened at start there is no greeting, and it counts as shown all the same.
    RegUtil::DeleteValue(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "WelcomeShown");
    // The greeting of the first window is still in the list, and SawBox would find it below.
    world.boxes.shown.clear();
    (void)LastSite(world, "Shop");
    FormMain main;
    main.Load();
    ASSERT_EQ(main.AppState(), FormMain::kStateSiteOpen);
    // Returns once the mark is written, so the missing box below means the job ran and stayed
    // silent, not that it was still waiting.
    RunWelcomeTimer(main);
    EXPECT_FALSE(world.SawBox(welcome));
    EXPECT_EQ(RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "WelcomeShown"),
              "1");
}

}  // namespace
