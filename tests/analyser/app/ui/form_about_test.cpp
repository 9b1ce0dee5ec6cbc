// The About box: version, the maker's link and drops passed on to the program's handler.
#include "analyser/ui/app/form_about.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>

#include <string>
#include <vector>

#include "analyser/app/ole_dnd_state.h"
#include "analyser/common/help.h"
#include "analyser/common/services.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/drop_hook.h"
#include "tests/analyser/common/test_env.h"
#include "tests/analyser/widgets/qt_app.h"

namespace {

// Builds the About box without showing it and checks its texts, its link and its handling of
// drops. The program's side is played by lambdas put in with Services::Replace, which record what
// the box asks of them. They hold references to locals of the test, so nullptr goes back in before
// those locals die. SetUp calls qt_test::App() ahead of the test body, because Qt allows no widget
// without an application object.
class AboutBox : public ::testing::Test {
protected:
    void SetUp() override { qt_test::App(); }
};

TEST_F(AboutBox, AboutShowsTheVersionAndOpensTheLink) {
    common_test::IsolatedHome home;
    std::vector<std::string> opened;
    Services::Replace(&Services::open_url, [&](std::string_view url) { opened.emplace_back(url); });
    FormAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Logvane 2006"));
    EXPECT_EQ(FormAbout::VersionText(QStringLiteral("2.0.51")), QStringLiteral("Version 2.0.51"));
    EXPECT_EQ(about.LabVersion()->text(),
              QStringLiteral("Version ") + QString::fromStdString(Globals::ProgramVersion()));
    // The link is the maker's web address setting, by default the installed documentation.
    EXPECT_NE(about.LabLink()->text().indexOf(QString::fromStdString(Help::HelpIndexUrl())), -1)
        << about.LabLink()->text().toStdString();
    // The address is changed after the first box was built, so a second box is made to show the
    // new one.
    ClsSettings::SetMakerWebAddress("https://logvane.example/");
    FormAbout changed;
    EXPECT_NE(changed.LabLink()->text().indexOf(QStringLiteral("https://logvane.example/")), -1);
    // Emitting the label's signal stands for a click, which would need the position of the link
    // inside the laid-out text.
    emit changed.LabLink()->linkActivated(QStringLiteral("https://logvane.example/"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://logvane.example/");
    Services::Replace(&Services::open_url, nullptr);
}

TEST_F(AboutBox, AboutPassesDropsToTheProgramHandler) {
    FormAbout about;
    EXPECT_NE(about.findChild<QLabel*>(QStringLiteral("ImgLogo")), nullptr);
    QMimeData data;
    data.setText(QString::fromUtf8(OleDnd::kFilterLinkPrefix.data(),
                                   static_cast<qsizetype>(OleDnd::kFilterLinkPrefix.size())) +
                 QStringLiteral("6,/a"));
    std::vector<bool> asked;
    // The handler gets drop as false when the box asks whether it would take the data, and as true
    // when the data is really dropped. One drag therefore records {false, true}.
    Services::Replace(&Services::drop, [&](const QMimeData* offered, bool drop) {
        EXPECT_EQ(offered, &data);
        asked.push_back(drop);
        return true;
    });
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&about, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&about, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    Services::Replace(&Services::drop, nullptr);
    // A fresh event is needed here, since the first one keeps its accepted state. With no handler
    // the same data is refused.
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&about, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

}  // namespace
