// Off-screen pictures of the question dialog and the traffic chart, written to the folder named
// by TARVEX_SCREENSHOT_DIR (docs/screenshots keeps the committed copies).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>

#include "qt_app.h"
#include "shot_path.h"
#include "transfer/client/requests/ui/oscope_ctrl.h"
#include "transfer/client/shell/ui/dlg_ask.h"

namespace screenshots_test {

using namespace tarvex;

using shot_path::ShotPath;

TEST(Screenshots, QuestionDialog) {
    qt_test::App();
    CDlgAsk dialog(QStringLiteral("The file \"access-2006-05-17.log\" already exists in the "
                                  "destination folder. Do you want to overwrite it?"),
                   AskAnswer::Yes, 1, nullptr);
    dialog.show();
    const QImage shot = dialog.grab().toImage();
    EXPECT_EQ(shot.size(), dialog.size());
    if (const QString path = ShotPath("tarvex-question.png"); !path.isEmpty()) {
        EXPECT_TRUE(shot.save(path));
    }
}

TEST(Screenshots, TrafficChart) {
    qt_test::App();
    COScopeCtrl chart(QColor(0, 0, 64), QStringLiteral("connection(s)"));
    chart.grid_colour = QColor(192, 192, 255);
    chart.series_colours = {QColor(255, 0, 0), QColor(0, 255, 0)};
    chart.series_names = {QStringLiteral("Download"), QStringLiteral("Upload")};
    chart.units = QStringLiteral("KB/sec");
    chart.lower_bound = 0.0;
    chart.connections = 3;
    std::int64_t now = 1800000000;
    chart.clock = [&now] { return now++; };
    chart.resize(500, 220);
    for (int i = 0; i < 50; ++i) {
        chart.AppendValue(20 + 15 * ((i * 7) % 5) + (i > 30 ? 10 : 0), 0);
        chart.AppendValue(4 + (i % 3), 1);
    }
    const QImage shot = chart.Render();
    EXPECT_EQ(shot.pixelColor(100, 100).blue(), 64);  // the plot background
    EXPECT_DOUBLE_EQ(chart.hi(), 100);
    if (const QString path = ShotPath("tarvex-traffic-chart.png"); !path.isEmpty()) {
        EXPECT_TRUE(shot.save(path));
    }
}

}  // namespace screenshots_test
