// Pictures of the report framework's windows for the documentation: with LV_SCREENSHOT_DIR set
// (scripts/screenshots-reports), each window is drawn off screen and saved there as
// "<ObjectName>.png"; without it the test only checks that each window draws.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>

#include "analyser/reports/cls_run_options.h"
#include "analyser/reports/ui/form_report_options.h"
#include "analyser/reports/ui/uc_chart_templates.h"
#include "analyser/reports/ui/uc_xsl_templates.h"
#include "tests/analyser/reports/ui/pages_test_support.h"

namespace {

using reports_ui_test::PagesTest;

// Shows the window off screen at the given width and the height its layout asks for there, then
// draws it.
void Save(QWidget& window, const QString& name, int width) {
    window.show();
    const int height =
        window.hasHeightForWidth() ? window.heightForWidth(width) : window.sizeHint().height();
    window.resize(width, std::max(height, window.minimumSizeHint().height()));
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    ASSERT_FALSE(picture.isNull()) << name.toStdString();
    EXPECT_GT(picture.width(), 200);
    const QString folder = qEnvironmentVariable("LV_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

TEST_F(PagesTest, ScreenshotsOfTheWindows) {
    ClsRunOptions options;
    options.CreateCharts = true;
    FormReportOptions form;
    form.RunOptions = &options;
    form.Init();
    Save(form, QStringLiteral("FormReportOptions"), 460);

    // The pages as their dialogs hold them: one tab of a tab control.
    QTabWidget xsl_tabs;
    auto* xsl = new UcXslTemplates;
    xsl->Website = site_.get();
    xsl->Init();
    xsl_tabs.addTab(xsl, QStringLiteral("XSL Templates"));
    Save(xsl_tabs, QStringLiteral("UcXslTemplates"), 560);

    QTabWidget chart_tabs;
    auto* charts = new UcChartTemplates;
    charts->Init();
    chart_tabs.addTab(charts, QStringLiteral("Chart Templates"));
    Save(chart_tabs, QStringLiteral("UcChartTemplates"), 560);
}

}  // namespace
