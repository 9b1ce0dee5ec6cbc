// Help on every window: the Help button of each window class that has one, and F1 in it, open
// that window's own page of docs/help; F1 on each view of the main window, and on each tab of the
// New Report Set view, opens that view's or tab's page, wherever the focus is inside it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyser/ui/app/app_menus.h"
#include "analyser/ui/app/feature_windows.h"
#include "analyser/ui/app/form_bug.h"
#include "analyser/ui/app/form_main.h"
#include "analyser/ui/app/form_updater.h"
#include "analyser/ui/app/form_websites.h"
#include "analyser/common/file_utils.h"
#include "analyser/common/help.h"
#include "analyser/common/services.h"
#include "analyser/ui/config/form_alternate_method_settings.h"
#include "analyser/ui/config/form_file_type.h"
#include "analyser/ui/config/form_internal_referrer_properties.h"
#include "analyser/ui/config/form_options.h"
#include "analyser/ui/config/form_path_type.h"
#include "analyser/ui/config/form_search_engine.h"
#include "analyser/ui/config/form_search_provider.h"
#include "analyser/ui/config/form_search_providers.h"
#include "analyser/ui/config/form_tech_file_types.h"
#include "analyser/ui/config/form_tech_trackers.h"
#include "analyser/ui/filters/form_filter.h"
#include "analyser/ui/filters/form_ip_addr.h"
#include "analyser/ui/filters/form_return_codes.h"
#include "analyser/ui/filters/form_select_test.h"
#include "analyser/ui/filters/form_test.h"
#include "analyser/ui/filters/pattern_forms.h"
#include "analyser/ui/filters/set_test_forms.h"
#include "analyser/ui/logs/form_confirm_deletion.h"
#include "analyser/ui/logs/form_delete_options.h"
#include "analyser/ui/logs/form_import_spam.h"
#include "analyser/ui/logs/form_log_set.h"
#include "analyser/ui/logs/form_spam.h"
#include "analyser/ui/logs/form_spam_referrer.h"
#include "analyser/ui/logs/form_tarvex.h"
#include "analyser/ui/logs/form_unzipped_logs.h"
#include "analyser/ui/reports/form_report_options.h"
#include "analyser/ui/run/form_running.h"
#include "analyser/ui/run/uc_new_report.h"
#include "analyser/ui/site/form_website_properties.h"
#include "analyser/ui/site/form_wizard_new.h"
#include "analyser/widgets/form_edit_comments.h"
#include "analyser/widgets/form_url_browser.h"
#include "analyser/widgets/help_topics.h"
#include "analyser/widgets/ui_hooks_widgets.h"
#include "tests/analyser/app/ui/app_world.h"
#include "tests/analyser/widgets/help_probe.h"

namespace help_pages_test {

using help_probe::Activate;

namespace fs = std::filesystem;
using app_test::AppWorld;

// The address of a page of the help folder the program uses.
std::string PageUrl(const std::string& page) {
    // Built from the same folder and the same conversion to a file address as the program uses, so
    // addresses can be compared as whole strings.
    return FileUtils::FileUrl((fs::path(Help::HelpFolder()) / (page + ".html")).string());
}

bool PageExists(const std::string& page) {
    return fs::is_regular_file(fs::path(Help::HelpFolder()) / (page + ".html"));
}

QPushButton* HelpButton(const QWidget& window) {
    // findChildren goes through nested widgets too. The window() test skips buttons that belong to
    // another window parented to this one, whose help page would be a different one. A null result
    // means the window has no Help button of its own.
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("&Help") && button->window() == &window) return button;
    return nullptr;
}

// One name serves as object name, page name and trace text, so renaming a window class in this
// table means renaming its page too.
struct WindowRow {
    const char* name;  // the window's object name and its page
    // A factory and not a finished window: widgets need the application and services that the
    // fixture sets up, and this way one window exists at a time.
    std::function<std::unique_ptr<QWidget>()> make;
};

template <typename Form>
WindowRow Row(const char* name) {
    // Form must have a constructor without arguments. The lambda captures nothing, so a row can be
    // copied freely.
    return {.name = name, .make = [] { return std::make_unique<Form>(); }};
}

// Every window class with a Help button.
std::vector<WindowRow> WindowsWithHelp() {
    // A new window with a Help button has to be added here by hand; nothing finds it
    // automatically. The string must equal the object name the window gives itself, which the test
    // checks.
    return {
        Row<FormBug>("FormBug"),
        Row<FormUpdater>("FormUpdater"),
        Row<FormWebsites>("FormWebsites"),
        Row<FormDeleteWebsites>("FormDeleteWebsites"),
        Row<FormAlternateMethodSettings>("FormAlternateMethodSettings"),
        Row<FormFileType>("FormFileType"),
        Row<FormInternalReferrerProperties>("FormInternalReferrerProperties"),
        Row<FormOptions>("FormOptions"),
        Row<FormPathType>("FormPathType"),
        Row<FormSearchProviders>("FormSearchProviders"),
        Row<FormSearchProvider>("FormSearchProvider"),
        Row<FormSearchEngine>("FormSearchEngine"),
        Row<FormTechFileTypes>("FormTechFileTypes"),
        Row<FormTechTrackers>("FormTechTrackers"),
        Row<FormFilter>("FormFilter"),
        Row<FormIpAddr>("FormIpAddr"),
        Row<FormReturnCodes>("FormReturnCodes"),
        Row<FormSelectTest>("FormSelectTest"),
        Row<FormTest>("FormTest"),
        Row<FormTestString>("FormTestString"),
        Row<FormTestUrl>("FormTestUrl"),
        Row<FormPatternReferrer>("FormPatternReferrer"),
        Row<FormPatternDirectory>("FormPatternDirectory"),
        Row<FormPatternQueryParam>("FormPatternQueryParam"),
        Row<FormContentTypes>("FormContentTypes"),
        Row<FormBrowserBrands>("FormBrowserBrands"),
        Row<FormUserAgentCategories>("FormUserAgentCategories"),
        Row<FormConfirmDeletion>("FormConfirmDeletion"),
        Row<FormDeleteOptions>("FormDeleteOptions"),
        Row<FormImportSpam>("FormImportSpam"),
        Row<FormLogSet>("FormLogSet"),
        Row<FormSpam>("FormSpam"),
        Row<FormSpamReferrer>("FormSpamReferrer"),
        Row<FormTarvex>("FormTarvex"),
        Row<FormUnzippedLogs>("FormUnzippedLogs"),
        Row<FormReportOptions>("FormReportOptions"),
        Row<FormRunning>("FormRunning"),
        Row<FormWebsiteProperties>("FormWebsiteProperties"),
        Row<FormWizardNew>("FormWizardNew"),
        Row<FormUrlBrowser>("FormUrlBrowser"),
        Row<FormEditComments>("FormEditComments"),
    };
}

class HelpPages : public ::testing::Test {
protected:
    void SetUp() override {
        // Describes the window Qt holds to be active at the moment of the call. That is why the
        // tests activate their window before pressing F1.
        Services::Replace(&Services::active_window,
                          [] { return UiHooks::DescribeWindow(QApplication::activeWindow()); });
        // Installs the F1 handling. Without it the key would open nothing, and just the Help
        // buttons would work.
        HelpTopics::InstallHelpKey();
    }
    // Built before SetUp runs, as a member, so its services are in place before SetUp replaces one
    // of them. Its boxes record the pages opened, and the tests clear that record before each key
    // press.
    AppWorld world_;
};

TEST_F(HelpPages, EveryHelpButtonAndF1OpenTheWindowsOwnPage) {
    for (const WindowRow& row : WindowsWithHelp()) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<QWidget> window = row.make();
        EXPECT_EQ(window->objectName().toStdString(), row.name);
        EXPECT_TRUE(PageExists(row.name));
        QPushButton* help = HelpButton(*window);
        // A missing button ends the whole test, since the click below needs it; the windows after
        // it are then not examined.
        ASSERT_NE(help, nullptr);
        Activate(*window);
        world_.boxes.opened.clear();
        // The click and the key each have to open the page once. The expected record is therefore
        // the same address twice, and a window that answered F1 twice would give three entries and
        // fail.
        help->click();
        QTest::keyClick(window.get(), Qt::Key_F1);
        EXPECT_EQ(world_.boxes.opened,
                  (std::vector<std::string>{PageUrl(row.name), PageUrl(row.name)}));
        // Takes the window off the screen before the next one is made and activated.
        window->hide();
    }
}

// The main window with the real views, a site open and the Help menu of the program.
class MainWindowHelp : public HelpPages {
protected:
    void SetUp() override {
        HelpPages::SetUp();
        // The real feature windows take the place of the dialogs service, and FormMain is created
        // after that, so it runs with them.
        Services::Replace(&Services::main_window_dialogs, std::make_shared<FeatureWindows>());
        // The last site id has to be stored before Load, which opens that site; the state check
        // below confirms it. Without an open site the views under test would not be reached.
        AppWorld::Settings().SetLastWebsiteId(world_.MakeSite("Shop"));
        main_ = std::make_unique<FormMain>();
        main_->Load();
        ASSERT_EQ(main_->AppState(), FormMain::kStateSiteOpen);
        Activate(*main_);
    }
    // Destroys the main window while world_ and its services still exist.
    void TearDown() override { main_.reset(); }

    // The page F1 opened with the focus on the widget.
    std::string F1With(QWidget* focus) {
        focus->setFocus();
        // Lets the pending focus events run, so that the key press meets the new focus and not the
        // previous one.
        QApplication::processEvents();
        world_.boxes.opened.clear();
        // The key is sent to the main window and not to the focused widget, so the page depends on
        // the focus the help code finds.
        QTest::keyClick(main_.get(), Qt::Key_F1);
        // "none" equals no page address, so a comparison fails both when F1 opened nothing and
        // when it opened more than one page.
        return world_.boxes.opened.size() == 1 ? world_.boxes.opened[0] : std::string("none");
    }

    std::unique_ptr<FormMain> main_;
};

TEST_F(MainWindowHelp, F1OpensThePageOfTheFocusedViewOrTab) {
    struct Case {
        int view;
        int tab;  // of the New Report Set view
        const char* page;
    };
    // The New Report Set view appears twice because its two tabs have separate pages. The tab
    // number 0 in the other rows has no bearing on the page expected.
    for (const Case& c : {Case{FormMain::kNewReport, 0, "UcNewReportOptions"},
                          Case{FormMain::kNewReport, 1, "UcNewReportFilters"},
                          Case{FormMain::kExistingReports, 0, "UcExistingReports"},
                          Case{FormMain::kLogFiles, 0, "UcLogFiles"},
                          Case{FormMain::kFilterLibrary, 0, "UcFilterLibrary"}}) {
        SCOPED_TRACE(c.page);
        EXPECT_TRUE(PageExists(c.page));
        main_->SelectView(c.view);
        QTabWidget* tabs = main_->NewReportMain()->TabMain();
        // Set for each case, also when another view is shown; the tab index then changes nothing
        // visible.
        tabs->setCurrentIndex(c.tab);
        QWidget* view =
            main_->findChild<QStackedWidget*>(QStringLiteral("ShapeMain"))->currentWidget();
        // A control inside the view or tab, the tab bar, and the view itself.
        QWidget* inner = c.view == FormMain::kNewReport ? tabs->currentWidget() : view;
        std::vector<QWidget*> focused;
        // Takes the first control that is visible and accepts focus. The visibility test leaves
        // out children of hidden tabs and panels inside the view.
        for (QWidget* child : inner->findChildren<QWidget*>())
            if (child->focusPolicy() != Qt::NoFocus && child->isVisible()) {
                focused.push_back(child);
                break;
            }
        // Without a control to focus, the loop below would try just the outer widgets and say
        // nothing about focus inside the view.
        ASSERT_FALSE(focused.empty());
        // The tab bar lies outside the tab's own page, yet F1 there has to open the page of the
        // selected tab.
        if (c.view == FormMain::kNewReport) focused.push_back(tabs->tabBar());
        focused.push_back(view);
        for (QWidget* focus : focused) {
            // Gives the view itself a focus policy, as a container may have none; the other
            // widgets get back the policy they already had.
            focus->setFocusPolicy(focus == view ? Qt::StrongFocus : focus->focusPolicy());
            EXPECT_EQ(F1With(focus), PageUrl(c.page)) << focus->metaObject()->className();
        }
    }
}

TEST_F(MainWindowHelp, F1WithNothingFocusedInAViewOpensThePageOfTheViewShown) {
    // Chosen before the focus moves to the toolbar, as the toolbar button itself does not say
    // which page is wanted.
    main_->SelectView(FormMain::kLogFiles);
    auto* bar = main_->findChild<QToolBar*>(QStringLiteral("ListViews"));
    ASSERT_NE(bar, nullptr);
    // value(0) returns a null pointer for an empty list, which the next check catches; indexing
    // would be undefined there.
    QWidget* button = bar->findChildren<QToolButton*>().value(0);
    ASSERT_NE(button, nullptr);
    button->setFocusPolicy(Qt::StrongFocus);
    // The button lies in the toolbar and in no view, so the page has to come from the view shown:
    // UcLogFiles.
    EXPECT_EQ(F1With(button), PageUrl("UcLogFiles"));
}

}  // namespace help_pages_test
