// Off-screen pictures of the question dialog and the traffic chart, written to the folder named
// by TARVEX_SCREENSHOT_DIR (docs/screenshots keeps the committed copies) once they show what
// they are for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>

#include <vector>

#include "qt_app.h"
#include "shot_checks.h"
#include "shot_path.h"
#include "transfer/client/requests/ui/oscope_ctrl.h"
#include "transfer/client/shell/ui/dlg_ask.h"

namespace screenshots_test {

using namespace tarvex;

using shot_path::ShotPath;

// The picture is of a question and its answers: the question whole in its band, above the
// buttons, and every button shown whole.
TEST(Screenshots, QuestionDialog) {
    qt_test::App();
    const QString question = QStringLiteral(
        "The file \"access-2006-05-17.log\" already exists in the destination folder. Do you "
        "want to overwrite it?");
    CDlgAsk dialog(question, AskAnswer::Yes, 1, nullptr);
    dialog.show();
    QApplication::processEvents();
    std::vector<const QWidget*> buttons;
    for (const int id : {CDlgAsk::kYes, CDlgAsk::kYesToAll, CDlgAsk::kNo, CDlgAsk::kNoToAll})
        buttons.push_back(dialog.button(id));
    EXPECT_EQ(window_rules::Lines(shot_checks::PictureFaults(dialog, buttons)), "");
    const QRect band = dialog.text_rect();
    EXPECT_TRUE(dialog.rect().contains(band));
    const QRect text =
        dialog.fontMetrics().boundingRect(QRect(band.topLeft(), QSize(band.width(), 0)),
                                          Qt::TextWordWrap, question);
    EXPECT_LE(text.width(), band.width()) << "the question is cut at the side";
    EXPECT_LE(text.height(), band.height()) << "the question is cut at the bottom";
    for (const QWidget* button : buttons) {
        if (button) {
            EXPECT_GT(button->y(), band.bottom()) << window_rules::Name(button);
        }
    }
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
