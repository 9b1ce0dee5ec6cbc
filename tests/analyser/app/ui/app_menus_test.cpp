// The Tools, Links and Help menus and the welcome and updater timers' jobs.
#include "analyser/ui/app/app_menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "analyser/app/app_links.h"
#include "analyser/ui/app/form_bug.h"
#include "analyser/ui/app/form_updater.h"
#include "analyser/common/help.h"
#include "analyser/common/launch_count.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/services.h"
#include "analyser/widgets/help_topics.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/site/site_test_support.h"
#include "tests/analyser/widgets/qt_app.h"

namespace {

// Stands in for the main window behind the menus. It notes each command as a word in calls, and
// only borrows the window, which must outlive any use of it.
struct Host final : IAppMenusHost {
    explicit Host(QWidget* window) : window_(window) {}
    QWidget* MainWindow() override { return window_; }
    void ShowSpamReferrers() override { calls.emplace_back("spam"); }
    void ShowUnzippedLogs() override { calls.emplace_back("unzipped"); }
    void ShowOptions() override { calls.emplace_back("options"); }
    void RunTransferClient() override { calls.emplace_back("tarvex"); }
    std::vector<std::string> calls;

private:
    QWidget* window_;
};

class AppMenusTest : public ::testing::Test {
protected:
    // The order matters: the application object must exist before any widget, and the host needs
    // the window and is itself needed by AddItems. The help opener is replaced last and captures
    // this fixture.
    void SetUp() override {
        qt_test::App();
        state_ = std::make_unique<site_test::ProgramState>();
        boxes_ = std::make_unique<ui_test::Boxes>(MsgAnswer::Ok);
        window_ = std::make_unique<QMainWindow>();
        host_ = std::make_unique<Host>(window_.get());
        QMenuBar* bar = window_->menuBar();
        menus_ = {.tools = bar->addMenu(QStringLiteral("&Tools")),
                  .links = bar->addMenu(QStringLiteral("Lin&ks")),
                  .help = bar->addMenu(QStringLiteral("&Help"))};
        AppMenus::AddItems(menus_, *host_);
        Services::Replace(&Services::help_opener,
                          [this](std::string_view topic) { topics_.emplace_back(topic); });
    }
    // Takes out the help opener first, because it points into this fixture, then releases the
    // members in the reverse order of their making.
    void TearDown() override {
        Services::Replace(&Services::help_opener, nullptr);
        host_.reset();
        window_.reset();
        boxes_.reset();
        state_.reset();
    }
    // Finds a menu item by its object name anywhere below the window. A missing name is reported
    // as a failure that does not end the test, and the result is then null.
    QAction* Action(const char* name) {
        auto* action = window_->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    std::unique_ptr<site_test::ProgramState> state_;
    std::unique_ptr<ui_test::Boxes> boxes_;
    std::unique_ptr<QMainWindow> window_;
    std::unique_ptr<Host> host_;
    AppMenus::Menus menus_;
    std::vector<std::string> topics_;
};

TEST_F(AppMenusTest, ToolsItemsReachTheHostAndLinksOpenTheirAddresses) {
    for (const char* name :
         {"ItemToolsSpamReferrers", "ItemToolsUnzippedLogs", "ItemToolsOptions", "ItemToolsTarvex"})
        Action(name)->trigger();
    // One word for each trigger, in the order of the loop, so a swapped or doubled connection
    // shows up.
    EXPECT_EQ(host_->calls, (std::vector<std::string>{"spam", "unzipped", "options", "tarvex"}));
    EXPECT_EQ(Action("ItemToolsTarvex")->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));

    // The blanks around the address are deliberate: the opened address below has none.
    AppLinks::SetAddress(AppLinks::Link::Support, " https://logvane.example/support/ ");
    AppLinks::SetAddress(AppLinks::Link::TransferClient, "https://tarvex.example/");
    Action("ItemLinks3")->trigger();
    Action("ItemLinksTarvex")->trigger();
    // This item and ItemHelpOnlineDocs share the documentation address, which is left unset here
    // so that both fall back to the help index.
    Action("ItemLinks2")->trigger();
    Action("ItemHelpOnlineDocs")->trigger();
    // Must stop the test on a wrong count, since the lines below index the list.
    ASSERT_EQ(boxes_->opened.size(), 4u);
    EXPECT_EQ(boxes_->opened[0], "https://logvane.example/support/");
    EXPECT_EQ(boxes_->opened[1], "https://tarvex.example/");
    // The documentation is the installed help unless set otherwise.
    EXPECT_EQ(boxes_->opened[2], Help::HelpIndexUrl());
    EXPECT_EQ(boxes_->opened[3], boxes_->opened[2]);

    // Updating the program opens no window and only tells the user about the package manager, in a
    // single box.
    Action("ItemToolsUpdateProgram")->trigger();
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_NE(boxes_->shown[0].prompt.find("package manager"), std::string::npos);
}

TEST_F(AppMenusTest, F1OpensTheTopicOfTheFocusedPartOfTheWindow) {
    QAction* help = Action("ItemHelpThisWindow");
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    // The object name is the topic asked for as long as the central widget has no help page of its
    // own.
    window_->setObjectName(QStringLiteral("FormMain"));
    auto* view = new QWidget;
    window_->setCentralWidget(view);
    help->trigger();
    // Once the page is set on the central widget it wins over the window's name, so the second
    // trigger asks for another topic.
    HelpTopics::SetPage(view, "UcLogFiles");
    help->trigger();
    EXPECT_EQ(topics_, (std::vector<std::string>{"FormMain", "UcLogFiles"}));
}

TEST_F(AppMenusTest, TheUpdaterAndTheSupportRequestOpenModallyOverTheWindow) {
    std::vector<QString> seen;
    QTimer closer;
    // Runs inside the event loop of the modal window, because trigger does not return until that
    // window is closed. Each tick looks for an active modal window, notes it and closes it through
    // its own button.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* updater = qobject_cast<FormUpdater*>(modal)) {
            // The step is appended to the name, so "FormUpdater1" below means the updater opened
            // at step 1.
            seen.push_back(updater->objectName() + QString::number(updater->Step()));
            updater->ButCancel()->click();
        } else if (auto* bug = qobject_cast<FormBug*>(modal)) {
            // The appended digit is a truth value: "FormBug1" means the list had at least one row.
            seen.push_back(bug->objectName() +
                           QString::number(bug->ListMain()->topLevelItemCount() > 0));
            bug->findChild<QPushButton*>(QStringLiteral("ButClose"))->click();
        }
    });
    // Has to start before the triggers, which block until a tick closes the window they opened.
    closer.start(20);
    Action("ItemToolsUpdateConfigFiles")->trigger();
    Action("ItemHelpCreateSupportRequest")->trigger();
    closer.stop();
    EXPECT_EQ(seen,
              (std::vector<QString>{QStringLiteral("FormUpdater1"), QStringLiteral("FormBug1")}));
}

TEST_F(AppMenusTest, TheWelcomeShowsOnceWithoutASiteAndTheUpdaterTimerDoesNothing) {
    LaunchCount::SetLaunchCount(3);
    AppMenus::UpdaterTimerJob();
    EXPECT_TRUE(boxes_->shown.empty());

    EXPECT_TRUE(AppMenus::WelcomeDue());
    AppMenus::WelcomeTimerJob(true);  // a site reopened at start: no greeting, still recorded
    EXPECT_TRUE(boxes_->shown.empty());
    // The job has written its mark although it showed nothing, so the welcome is no longer due.
    EXPECT_FALSE(AppMenus::WelcomeDue());
    EXPECT_EQ(RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "WelcomeShown"),
              "1");

    // Without the mark the welcome is due again, which lets the same test go through the case with
    // no site open.
    RegUtil::DeleteValue(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "WelcomeShown");
    ASSERT_TRUE(AppMenus::WelcomeDue());
    AppMenus::WelcomeTimerJob(false);
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_TRUE(boxes_->shown[0].prompt.starts_with("Thank you for evaluating Logvane 2006!\n\n"));
    EXPECT_TRUE(boxes_->shown[0].key.empty());
    EXPECT_FALSE(AppMenus::WelcomeDue());
}

}  // namespace
