// Which help page the focus asks for: the page a widget or its nearest parent names, the shown
// tab or view of a widget that holds pages, else the window's name and tab; and F1 in a window.
#include "analyser/widgets/help_topics.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "analyser/common/help.h"
#include "analyser/common/services.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/widgets/ui_hooks_widgets.h"
#include "tests/analyser/widgets/help_probe.h"
#include "tests/analyser/widgets/qt_app.h"

namespace help_topics_test {

using help_probe::Activate;

// A main window as the program's: a view bar, and a stack of two views, the first with two tabs
// ("TabMain") that name their pages, the second naming its own.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window_.setObjectName(QStringLiteral("FormMain"));
        bar_ = window_.addToolBar(QStringLiteral("View"));
        bar_button_ = new QLineEdit(bar_);
        bar_->addWidget(bar_button_);
        stack_ = new QStackedWidget(&window_);
        window_.setCentralWidget(stack_);
        auto* first = new QWidget;
        HelpTopics::SetPage(first, "ViewOne");
        tabs_ = new QTabWidget(first);
        tabs_->setObjectName(QStringLiteral("TabMain"));
        for (const char* page : {"ViewOneTabA", "ViewOneTabB"}) {
            auto* tab = new QWidget;
            HelpTopics::SetPage(tab, page);
            tab_edits_.push_back(new QLineEdit(tab));
            tabs_->addTab(tab, QString::fromLatin1(page));
        }
        below_tabs_ = new QLineEdit(first);
        auto* layout = new QVBoxLayout(first);
        layout->addWidget(tabs_);
        layout->addWidget(below_tabs_);
        auto* second = new QWidget;
        HelpTopics::SetPage(second, "ViewTwo");
        second_edit_ = new QLineEdit(second);
        stack_->addWidget(first);
        stack_->addWidget(second);
        Activate(window_);
    }
    std::string TopicWith(QWidget* focus) {
        focus->setFocus();
        QApplication::processEvents();
        return HelpTopics::Topic(&window_);
    }

    QApplication& app_ = qt_test::App();
    QMainWindow window_;
    QToolBar* bar_ = nullptr;
    QLineEdit* bar_button_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    std::vector<QLineEdit*> tab_edits_;
    QLineEdit* below_tabs_ = nullptr;
    QLineEdit* second_edit_ = nullptr;
};

TEST_F(MainWindow, TheFocusedViewOrTabNamesThePage) {
    EXPECT_EQ(TopicWith(tab_edits_[0]), "ViewOneTabA");
    tabs_->setCurrentIndex(1);
    EXPECT_EQ(TopicWith(tab_edits_[1]), "ViewOneTabB");
    // Beside the tabs, on the tab bar and on the view bar: the tab shown.
    EXPECT_EQ(TopicWith(below_tabs_), "ViewOneTabB");
    tabs_->tabBar()->setFocusPolicy(Qt::StrongFocus);
    EXPECT_EQ(TopicWith(tabs_->tabBar()), "ViewOneTabB");
    EXPECT_EQ(TopicWith(bar_button_), "ViewOneTabB");
    stack_->setCurrentIndex(1);
    EXPECT_EQ(TopicWith(second_edit_), "ViewTwo");
    EXPECT_EQ(TopicWith(bar_button_), "ViewTwo");
}

TEST(HelpTopics, WithoutNamedPagesTheWindowAndItsTabAreTheTopic) {
    qt_test::App();
    QWidget window;
    window.setObjectName(QStringLiteral("FormOptions"));
    auto* tabs = new QTabWidget(&window);
    tabs->setObjectName(QStringLiteral("TabMain"));
    for (int i = 0; i < 3; ++i) tabs->addTab(new QLineEdit, QString::number(i));
    tabs->setCurrentIndex(2);
    Activate(window);
    tabs->currentWidget()->setFocus();
    EXPECT_EQ(HelpTopics::Topic(&window), "FormOptions2");
    QWidget plain;
    plain.setObjectName(QStringLiteral("FormAbout"));
    EXPECT_EQ(HelpTopics::Topic(&plain), "FormAbout");
    EXPECT_EQ(HelpTopics::Topic(nullptr), "");
}

// F1 in a window clicks its Help button, so a window that picks its page by step keeps doing so;
// in a window without one it opens the window's page.
TEST(HelpTopics, F1AsksForHelpAsTheHelpButtonDoes) {
    qt_test::App();
    HelpTopics::InstallHelpKey();
    std::vector<std::string> opened;
    Services::Replace(&Services::open_url, [&](std::string_view url) { opened.emplace_back(url); });
    Services::Replace(&Services::message_box,
                      [](std::string_view, MsgButtonSet, MsgIcon, std::string_view,
                         std::string_view) { return MsgAnswer::Ok; });
    Services::Replace(&Services::active_window,
                      [] { return UiHooks::DescribeWindow(QApplication::activeWindow()); });

    QWidget wizard;
    wizard.setObjectName(QStringLiteral("FormLogSet"));
    auto* help = new QPushButton(QStringLiteral("&Help"), &wizard);
    help->setObjectName(QStringLiteral("ButHelp"));
    auto* edit = new QLineEdit(&wizard);
    new QVBoxLayout(&wizard);
    wizard.layout()->addWidget(help);
    wizard.layout()->addWidget(edit);
    int clicks = 0;
    QObject::connect(help, &QPushButton::clicked, [&clicks] { ++clicks; });
    Activate(wizard);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F1);
    EXPECT_EQ(clicks, 1);
    QTest::keyClick(edit, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(clicks, 1) << "Shift+F1 is not help";
    wizard.hide();

    QWidget about;
    about.setObjectName(QStringLiteral("FormAbout"));
    Activate(about);
    QTest::keyClick(&about, Qt::Key_F1);
    EXPECT_EQ(opened, std::vector<std::string>{Help::HelpUrl("FormAbout", std::nullopt)});
    Services::Replace(&Services::open_url, nullptr);
    Services::Replace(&Services::message_box, nullptr);
    Services::Replace(&Services::active_window, nullptr);
}

}  // namespace help_topics_test
