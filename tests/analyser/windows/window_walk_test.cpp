// The analyser's windows as a new user first meets them on a 1024x768 screen: inside the
// screen's available area, at a size that shows their content, with no label, button or column
// header cut; the New Web Site wizard walked step by step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <string>

#include "analyser/filters/cls_filter.h"
#include "analyser/ui/app/form_main.h"
#include "analyser/ui/filters/form_filter.h"
#include "analyser/ui/filters/uc_filter_library.h"
#include "analyser/ui/site/form_wizard_new.h"
#include "analyser/widgets/win_api_widgets.h"
#include "tests/analyser/filters/ui/filter_ui_test_support.h"
#include "window_rules.h"

namespace lv_window_walk_test {

using window_rules::Breaches;
using window_rules::Dismiss;
using window_rules::Lines;
using window_rules::NotOver;
using window_rules::OnNextBox;
using window_rules::ShowAndCheck;

class AnalyserWindows : public filters_ui_test::WindowTest {};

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
