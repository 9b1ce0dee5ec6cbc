// The analyser's windows as a new user first meets them on a 1024x768 screen: inside the
// screen's available area, at a size that shows their content, with no label, button, column
// header or list entry cut; boxes over the window they belong to; the main window restored inside
// the screen, its frame included; the New Web Site wizard walked step by step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analyser/common/reg_util.h"
#include "analyser/filters/cls_filter.h"
#include "analyser/ui/app/feature_windows.h"
#include "analyser/ui/app/form_main.h"
#include "analyser/ui/filters/form_filter.h"
#include "analyser/ui/filters/uc_filter_library.h"
#include "analyser/logs/cls_log_sets.h"
#include "analyser/ui/logs/form_delete_options.h"
#include "analyser/ui/logs/form_log_set.h"
#include "analyser/ui/logs/uc_log_files.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/ui/site/form_wizard_new.h"
#include "analyser/widgets/ui_hooks_widgets.h"
#include "analyser/widgets/utils_widgets.h"
#include "analyser/widgets/win_api_widgets.h"
#include "tests/analyser/app/ui/app_world.h"
#include "tests/analyser/filters/ui/filter_ui_test_support.h"
#include "tests/analyser/logs/ui/logs_ui_test_support.h"
#include "window_rules.h"

namespace lv_window_walk_test {

using window_rules::Breaches;
using window_rules::Dismiss;
using window_rules::Lines;
using window_rules::NotOver;
using window_rules::OnNextBox;
using window_rules::ShowAndCheck;

// The first start's welcome box comes two seconds after the main window is first activated; on a
// loaded machine that is within a test, where it would open over the boxes the test looks at.
void WelcomeAlreadyShown() {
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "WelcomeShown", "1");
}

class AnalyserWindows : public filters_ui_test::WindowTest {
protected:
    void SetUp() override {
        filters_ui_test::WindowTest::SetUp();
        WelcomeAlreadyShown();
    }
};

TEST_F(AnalyserWindows, TheScreenIsTheSmallDesktop) {
    EXPECT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1024, 768));
}

TEST_F(AnalyserWindows, FilterPropertiesShowsWhole) {
    ClsFilter filter;
    FormFilter form;
    form.SetFilter(&filter);
    form.UpdateUi(true);
    const auto found = ShowAndCheck(form);
    EXPECT_TRUE(found.empty()) << Lines(found);
}

// Filter Properties as the user opens it, from the Filter Library of the main window, which
// centres it over itself: whole (its Patterns column too) and over the main window.
TEST_F(AnalyserWindows, FilterPropertiesFromTheMainWindowShowsWholeOverIt) {
    FormMain main;
    main.Load();
    main.show();
    QApplication::processEvents();
    ClsFilter filter;
    bool seen = false;
    OnNextBox([&](QWidget* editor) {
        ASSERT_NE(editor, nullptr) << "Filter Properties did not open";
        seen = true;
        auto found = Breaches(*editor);
        const auto placed = NotOver(*editor, main);
        found.insert(found.end(), placed.begin(), placed.end());
        EXPECT_TRUE(found.empty()) << Lines(found);
        Dismiss(editor);
    });
    (void)main.FilterLibraryMain()->EditFilter(filter);
    EXPECT_TRUE(seen);
}

// A message box opens over the window in front, wherever that window stands (here the screen's
// top left), not at the screen's centre or corner.
TEST_F(AnalyserWindows, MessageBoxesOpenOverTheirWindow) {
    QDialog owner;
    owner.setWindowTitle(QStringLiteral("Owner"));
    owner.setGeometry(20, 30, 360, 260);
    owner.show();
    for (const bool never_again : {false, true}) {
        owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        OnNextBox([&](QWidget* box) {
            ASSERT_NE(box, nullptr) << "no box opened";
            const auto found = NotOver(*box, owner);
            EXPECT_TRUE(found.empty()) << Lines(found);
            Dismiss(box);
        });
        bool ticked = false;
        (void)WinApi::ShowBox("The filter library could not be saved to \"/home/someone/"
                              "FilterLibrary.xml\".",
                              MsgButtons::YesNo, MsgIcon::Question, "",
                              never_again ? &ticked : nullptr);
    }
}

// The Log Files view of the main window at its first size: file names, dates and byte counts whole.
TEST_F(AnalyserWindows, TheLogFilesListShowsEveryColumnWhole) {
    Services::Replace(&Services::engine, std::make_shared<logs_ui_test::UtcEngine>());
    ClsLogSets sets;
    ClsLogSet& set = sets.AddFolder("/var/log/apache2");
    constexpr std::int64_t kDay = 1162465200;  // 2006-11-02 11:00:00 UTC
    set.AddAppend(logs_ui_test::File("/var/log/apache2", "access.log.1", 277'777'777LL, kDay,
                                     kDay + 86'399));
    set.AddAppend(logs_ui_test::File("/var/log/apache2", "access.log", 1'234'567'890LL,
                                     kDay + 86'400, kDay + 2 * 86'400));
    Services::Replace(&Services::main_window_dialogs, std::make_shared<FeatureWindows>());
    {
        FormMain main;
        main.Load();
        main.SelectView(FormMain::kLogFiles);
        auto* view = main.findChild<UcLogFiles*>();
        ASSERT_NE(view, nullptr);
        view->SetLogSets(&sets);
        view->UpdateUi();
        const auto found = ShowAndCheck(main);
        EXPECT_TRUE(found.empty()) << Lines(found);
        view->SetLogSets(nullptr);
    }
    Services::Replace(&Services::main_window_dialogs, nullptr);
    Services::Replace(&Services::engine, nullptr);
}

// Deletion Options opens over the window it was asked from, wherever that stands, and shows why a
// folder is kept without the scroll bar.
TEST_F(AnalyserWindows, DeletionOptionsOpensOverItsWindowWithItsReasonsWhole) {
    const std::filesystem::path reports = dir().path() / "Documents";
    std::filesystem::create_directories(reports);
    std::ofstream(reports / "letter.odt") << "x";  // not a report: the folder is kept
    ClsWebsite site(Globals::Settings());
    site.Title = "Shop";
    site.ReportsFolder = reports.string();
    ASSERT_TRUE(site.Realize());
    QDialog owner;
    owner.setWindowTitle(QStringLiteral("Owner"));
    owner.setGeometry(20, 30, 300, 200);
    owner.show();
    QApplication::processEvents();
    bool seen = false;
    OnNextBox([&](QWidget* box) {
        ASSERT_NE(box, nullptr) << "Deletion Options did not open";
        seen = true;
        auto found = Breaches(*box);
        const auto placed = NotOver(*box, owner);
        found.insert(found.end(), placed.begin(), placed.end());
        EXPECT_TRUE(found.empty()) << Lines(found);
        Dismiss(box);
    });
    (void)FormDeleteOptions::DeleteWebsite(&owner, site.Id());
    EXPECT_TRUE(seen);
}

// A main window stored partly below the screen comes back with its whole frame, the title bar and
// the status bar, inside the screen's available area.
TEST_F(AnalyserWindows, TheMainWindowComesBackInsideTheScreenWithItsFrame) {
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    {
        FormMain main;
        main.Load();
        main.show();
        QApplication::processEvents();
        main.move(desk.left() + 40, desk.bottom() - main.frameGeometry().height() / 2);
        QApplication::processEvents();
        Utils::SaveFormPosition(&main, FormMain::kPositionValue);
    }
    FormMain main;
    main.Load();
    main.show();
    const bool inside = QTest::qWaitFor([&] { return desk.contains(main.frameGeometry()); }, 2000);
    const QRect outer = main.frameGeometry();
    EXPECT_TRUE(inside) << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height()
        << " outside the screen's " << desk.width() << "x" << desk.height();
}

// The boxes of the program itself, not the recording ones of the tests.
class WidgetBoxes {
public:
    WidgetBoxes() {
        Services services = Services::Current();
        UiHooks::AddWidgetUiHooks(services);
        Services::Replace(&Services::message_box, services.message_box);
    }
    ~WidgetBoxes() { Services::Replace(&Services::message_box, saved_); }
    WidgetBoxes(const WidgetBoxes&) = delete;
    WidgetBoxes& operator=(const WidgetBoxes&) = delete;

private:
    UiHooks::MessageBoxFn saved_ = Services::Current().message_box;
};

// Deactivates the program's windows, the keyboard focus gone, as the window it watches hides.
class LeavesNoWindowActive : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Hide) return QObject::eventFilter(watched, event);
        QApplication::setActiveWindow(nullptr);
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        return QObject::eventFilter(watched, event);
    }
};

// The main window in the screen's bottom right, away from its centre and top left corner, where
// a box placed without its window would open.
void PlaceBottomRight(QWidget& window) {
    window.show();
    QApplication::processEvents();
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    window.move(desk.right() - window.frameGeometry().width(),
                desk.bottom() - window.frameGeometry().height());
    QApplication::processEvents();
}

// Answers every message box as it opens; for each one that opens once the wizard (when shown) is
// gone, records its first words and "over" when it lies over the window (with centred, centred
// over it), else where it lies. A box placed at the screen's centre may still lie over a large
// window: its centre shows it. (A box larger than a window in a corner is moved back onto the
// screen, off its centre.)
class BoxesAfterWizard {
public:
    BoxesAfterWizard(const QWidget& window, bool centred, const QPointer<QWidget>& wizard) {
        // A box is judged on the tick after the one that found it, once it has placed itself as
        // it is shown. No events are processed inside the tick: a box opened from there (by
        // another timer) would wait for a tick that cannot come while this one runs.
        QObject::connect(&timer_, &QTimer::timeout, [this, &window, centred, &wizard] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            if (found_ != box) {
                found_ = box;
                return;
            }
            found_ = nullptr;
            if (wizard.isNull() || !wizard->isVisible()) seen.push_back(Verdict(*box, window, centred));
            Dismiss(box);
        });
        timer_.start(10);
    }

    std::vector<std::string> seen;

private:
    static std::string Verdict(const QMessageBox& box, const QWidget& window, bool centred) {
        const std::string words = box.text().left(20).toStdString() + ": ";
        const auto found = NotOver(box, window);
        if (!found.empty()) return words + found.front();
        const QPoint off = box.frameGeometry().center() - window.frameGeometry().center();
        if (!centred || off.manhattanLength() <= 2) return words + "over";
        return words + "off centre by " + std::to_string(off.x()) + "," + std::to_string(off.y());
    }

    QTimer timer_;
    QPointer<QMessageBox> found_;
};

// The box the Log Folder wizard ends with opens over the window that ran the wizard, though the
// wizard is gone by then.
TEST_F(AnalyserWindows, TheLogFolderWizardsClosingBoxOpensOverItsWindow) {
    ClsWebsite* site = logs_ui_test::OpenNewSite();
    ASSERT_NE(site, nullptr);
    const std::filesystem::path logs = dir().path() / "logs";
    std::filesystem::create_directories(logs);
    std::ofstream(logs / "access.log") << "127.0.0.1 - - [02/Nov/2006:11:00:00 +0000] \"GET / "
                                          "HTTP/1.0\" 200 5\n";
    // The Log Files view as a window of its own: the window the wizard's boxes belong over.
    UcLogFiles main;
    main.setWindowTitle(QStringLiteral("Log Files"));
    main.resize(380, 280);
    auto* view = &main;
    view->SetLogSets(&site->LogSets());
    view->UpdateUi();
    PlaceBottomRight(main);
    const WidgetBoxes real_boxes;
    // Every box is answered; those after the wizard closed are checked.
    QPointer<QWidget> shown_wizard;
    BoxesAfterWizard boxes_after(main, false, shown_wizard);
    // As under a window manager that hands the focus back a moment later: once the wizard hides,
    // no window of the program is active.
    LeavesNoWindowActive none_active;
    auto finish = logs_ui_test::WhenShown<FormLogSet>([&](FormLogSet& wizard) {
        shown_wizard = &wizard;
        wizard.installEventFilter(&none_active);
        wizard.ButNext()->click();  // "No": straight to the local folder
        wizard.EditLocalFullPath()->setText(QString::fromStdString(logs.string()));
        logs_ui_test::ClickLater(wizard.ButNext());
    });
    view->ButSelectFolder_Click();
    ASSERT_EQ(boxes_after.seen.size(), 1U);
    EXPECT_TRUE(boxes_after.seen.front().ends_with(": over")) << boxes_after.seen.front();
    view->SetLogSets(nullptr);
}

// The boxes that follow the New Web Site wizard (the site is about to be made, it was made, what
// to do next) open over the main window, though the wizard is gone and no window is active.
TEST_F(AnalyserWindows, TheNewWebSiteBoxesOpenOverTheMainWindow) {
    app_test::AppWorld world(true);  // the template library a new site's stylesheets come from
    WelcomeAlreadyShown();
    Services::Replace(&Services::main_window_dialogs, std::make_shared<FeatureWindows>());
    const char* data = std::getenv("LV_TEST_DATA_DIR");
    std::filesystem::copy_file(
        std::string(data != nullptr ? data : "tests/data") + "/site/wizard/TechDefaults.XML",
        app_test::AppWorld::Settings().Path_TechDefaultsXmlFile());
    // As installed: the files every report set shares, copied into a new site's reports folder.
    std::filesystem::create_directories(
        app_test::AppWorld::Settings().AppDataRoamingDirWithSlash() + "CommonFiles");
    const QString logs = QString::fromStdString(world.Folder("logs"));
    const QString reports = QString::fromStdString(world.Folder("reports"));
    std::filesystem::create_directories(logs.toStdString());
    std::ofstream(logs.toStdString() + "/access.log")
        << "127.0.0.1 - - [02/Nov/2006:11:00:00 +0000] \"GET / HTTP/1.0\" 200 5\n";
    std::filesystem::create_directories(reports.toStdString());
    FormMain main;
    main.Load();
    main.resize(480, 360);
    PlaceBottomRight(main);
    const WidgetBoxes real_boxes;
    QPointer<QWidget> shown_wizard;
    BoxesAfterWizard boxes_after(main, true, shown_wizard);
    LeavesNoWindowActive none_active;
    auto finish = logs_ui_test::WhenShown<FormWizardNew>([&](FormWizardNew& wizard) {
        shown_wizard = &wizard;
        wizard.installEventFilter(&none_active);
        // A step that refuses its entries ends the wizard, so the test fails and does not hang.
        QTimer::singleShot(5000, &wizard, [&wizard] {
            if (wizard.isVisible()) wizard.ButCancel()->click();
        });
        const auto next = [&wizard] { wizard.ButNext()->click(); };
        next();
        wizard.EditHomePageUrl()->setText(QStringLiteral("http://www.example.com/"));
        next();
        wizard.EditWebSiteName()->setText(QStringLiteral("Example"));
        next();
        wizard.EditReportsFolder()->setText(reports);
        next();
        wizard.ButCheckAll()->click();
        next();
        wizard.OptWhere(WizardAnswers::kWhereLocal)->click();
        wizard.EditLocalFullPath()->setText(logs);
        next();
        logs_ui_test::ClickLater(wizard.ButNext());  // Finish
    });
    main.ItemWebsiteNew();
    EXPECT_EQ(main.AppState(), FormMain::kStateSiteOpen);
    EXPECT_EQ(boxes_after.seen, (std::vector<std::string>{"Logvane will now cre: over",
                                                     "Your web site was su: over",
                                                     "You have successfull: over"}));
    main.close();
    Services::Replace(&Services::main_window_dialogs, nullptr);
}

TEST_F(AnalyserWindows, TheNewWebSiteWizardShowsEveryStepWhole) {
    const char* data = std::getenv("LV_TEST_DATA_DIR");
    FormWizardNew wizard;
    wizard.TechDefaultsPath =
        std::string(data != nullptr ? data : "tests/data") + "/site/wizard/TechDefaults.XML";
    wizard.Init();
    const auto first = ShowAndCheck(wizard);
    EXPECT_TRUE(first.empty()) << Lines(first);
    const QString folder = QString::fromStdString(dir().path().string() + "/reports");
    for (int step = 2; step <= 6; ++step) {
        wizard.ButNext()->click();
        if (step == 2) wizard.EditHomePageUrl()->setText(QStringLiteral("http://www.example.com/"));
        if (step == 3) wizard.EditWebSiteName()->setText(QStringLiteral("Example"));
        if (step == 4) wizard.EditReportsFolder()->setText(folder);
        if (step == 5) (void)wizard.SetTechnologyTicked(2, true);
        const auto found = ShowAndCheck(wizard);
        EXPECT_TRUE(found.empty()) << "step " << wizard.CurrentStep() << "\n" << Lines(found);
    }
}

}  // namespace lv_window_walk_test
