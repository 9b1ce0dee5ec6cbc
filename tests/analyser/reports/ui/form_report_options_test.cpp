// The "Advanced Options" dialog: showing and saving the run options, the checks of OK, Cancel and
// the refused close box.
#include "analyser/ui/reports/form_report_options.h"
#include "analyser/common/services.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <string>
#include <vector>

#include "analyser/common/ui_hooks.h"
#include "analyser/reports/cls_run_options.h"
#include "tests/analyser/widgets/qt_app.h"

namespace {

// Drives the dialog through its own widgets and checks the run options object it was given. Each
// test points RunOptions at a local object and calls Init, which fills the widgets from it; OK
// validates the fields and writes them back, while Cancel and a refused close leave the object
// alone. The message box service is replaced by one that records the prompt and answers Ok, so a
// rejected field appears in messages instead of blocking the run. That hook captures the fixture
// and must be removed in TearDown.
class FormReportOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is constructed.
        qt_test::App();
        Services::Replace(&Services::message_box,
                          [this](std::string_view prompt, MsgButtonSet, MsgIcon, std::string_view,
                                 std::string_view) {
                              messages.emplace_back(prompt);
                              return MsgAnswer::Ok;
                          });
    }
    void TearDown() override { Services::Replace(&Services::message_box, nullptr); }

    std::vector<std::string> messages;
};

TEST_F(FormReportOptionsTest, InitShowsTheOptionsAndOkWritesThemBack) {
    ClsRunOptions options;
    options.DoDnsLookups = true;
    options.TopDirectoriesDepth = 3;
    FormReportOptions form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Advanced Options"));
    // The form holds only a pointer, so options is declared before it and outlives it. The pointer
    // must be set before Init reads it.
    form.RunOptions = &options;
    form.Init();
    EXPECT_FALSE(form.CheckCreateCharts()->isChecked());
    EXPECT_TRUE(form.CheckDnsLookups()->isChecked());
    EXPECT_TRUE(form.CheckWrapUrls()->isChecked());
    EXPECT_EQ(form.EditPathAnalysisDepth()->text(), QStringLiteral("20"));
    EXPECT_EQ(form.EditTopDirsLevels()->text(), QStringLiteral("3"));
    EXPECT_TRUE(form.OptNetClrAllBrands(0)->isChecked());

    QTest::mouseClick(form.CheckCreateCharts(), Qt::LeftButton);
    form.CheckWrapUrls()->setTristate(true);
    // For a grey box Qt's isChecked() returns true, so the dialog has to look at the full check
    // state to save WrapUrls as off.
    form.CheckWrapUrls()->setCheckState(Qt::PartiallyChecked);
    // Depths are trimmed and rounded, with halves going to the even number: " 2.5 " becomes 2,
    // where rounding up would give 3, and "0.6" becomes 1, where truncating would give 0.
    form.EditPathAnalysisDepth()->setText(QStringLiteral(" 2.5 "));
    form.EditTopDirsLevels()->setText(QStringLiteral("0.6"));
    form.OptNetClrAllBrands(1)->setChecked(true);
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    // ModalValue is 1 after an accepted OK, 2 after Cancel and 0 while the dialog is still open.
    EXPECT_EQ(form.ModalValue(), 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(options.CreateCharts);
    EXPECT_TRUE(options.DoDnsLookups);
    EXPECT_FALSE(options.WrapUrls) << "a grey check box counts as off";
    EXPECT_EQ(options.PathAnalysisDepth, 2);
    EXPECT_EQ(options.TopDirectoriesDepth, 1);
    EXPECT_TRUE(options.NetClrAllBrands);
    EXPECT_EQ(options.ToXmlText(),
              "<RunOptions><CreateCharts>True</CreateCharts><DoDnsLookups>True</DoDnsLookups>"
              "<ShowQueryStrings>False</ShowQueryStrings><WrapUrls>False</WrapUrls>"
              "<PathAnalysisDepth>2</PathAnalysisDepth><TopDirectoriesDepth>1</TopDirectoriesDepth>"
              "<NetClrAllBrands>True</NetClrAllBrands></RunOptions>");
}

TEST_F(FormReportOptionsTest, BadDepthsKeepTheDialogOpenTopDirectoriesFirst) {
    ClsRunOptions options;
    FormReportOptions form;
    form.RunOptions = &options;
    form.Init();
    // Both fields are wrong at once, so the single message and the focus show which check runs
    // first and that it stops there.
    form.EditPathAnalysisDepth()->setText(QStringLiteral("0"));
    form.EditTopDirsLevels()->setText(QStringLiteral("none"));
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    EXPECT_EQ(form.ModalValue(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "Please choose how many directories deep the Top Directories report should "
              "analyze.");
    EXPECT_EQ(form.focusWidget(), form.EditTopDirsLevels());

    form.EditTopDirsLevels()->setText(QStringLiteral("99999999999"));
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    EXPECT_EQ(messages.size(), 2u) << "a depth beyond 32 bits is refused too";
    // Text after a leading number is tolerated: "12abc" passes, and the check moves on to the "0"
    // still in the path depth field, which is refused.
    form.EditTopDirsLevels()->setText(QStringLiteral("12abc"));
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2],
              "Please choose the maximum length of paths analyzed by the Path Analysis report.");
    EXPECT_EQ(form.focusWidget(), form.EditPathAnalysisDepth());
    EXPECT_EQ(options, ClsRunOptions()) << "nothing saved while the dialog stays open";
}

TEST_F(FormReportOptionsTest, CancelAndTheCloseBox) {
    ClsRunOptions options;
    FormReportOptions form;
    form.RunOptions = &options;
    form.Init();
    form.CheckCreateCharts()->setChecked(true);
    // A new close event starts out accepted, so finding it not accepted afterwards proves that the
    // form refused it. sendEvent delivers it at once, without an event loop.
    QCloseEvent close;
    QApplication::sendEvent(&form, &close);
    EXPECT_FALSE(close.isAccepted()) << "closing from the title bar is refused";
    EXPECT_EQ(form.ModalValue(), 0);
    QTest::mouseClick(form.ButCancel(), Qt::LeftButton);
    EXPECT_EQ(form.ModalValue(), 2);
    // The ticked box changed only the widget; options still equals a default object.
    EXPECT_EQ(options, ClsRunOptions());
}

}  // namespace
