/*
 * Shows numbered local HTML pages in a browser window and remembers between runs how far the user
 * got. The constructor loads the stored number, NextTip() moves it on and picks the page file, and
 * closeEvent() writes it back with the checkbox folded into its sign. The page path doubles as
 * state: while it is empty no page was found, and closing stores nothing.
 */
#include "transfer/client/shell/ui/start_tips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>

#include <cstdlib>

#include "core/kt_file.h"
#include "platform/registry.h"
#include "qtshared/window_fit.h"
#include "transfer/client/start/app_settings.h"
#include "transfer/client/start/program_folders.h"
#include "transfer/client/shell/ui/help_window.h"

namespace tarvex {

CStartTipsFrm::CStartTipsFrm(QWidget* owner) : QMainWindow(owner, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tarvex: Startup tips"));
    auto* bar = addToolBar(QStringLiteral("Tips"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* close_action = bar->addAction(QStringLiteral("Close"));
    QAction* back = bar->addAction(QStringLiteral("Back"));
    QAction* next = bar->addAction(QStringLiteral("Next tip"));
    view_ = new QTextBrowser(this);
    HelpWindow::RouteLinks(view_);
    setCentralWidget(view_);
    auto* bottom = new QToolBar(this);
    bottom->setMovable(false);
    no_tips_ = new QCheckBox(QStringLiteral("Don't show tips at startup."), bottom);
    bottom->addWidget(no_tips_);
    addToolBar(Qt::BottomToolBarArea, bottom);
    back->setEnabled(false);
    connect(close_action, &QAction::triggered, this, &QWidget::close);
    // Back follows the browser's history and leaves tip_number_ alone: after tips 4 and 5, Back
    // shows 4 and Next tip then asks for 6.
    connect(back, &QAction::triggered, view_, &QTextBrowser::backward);
    connect(view_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(next, &QAction::triggered, this, [this] {
        if (NextTip()) view_->setSource(QUrl::fromLocalFile(tip_path_));
    });
    // The sign only carries the checkbox, so it is dropped here: a stored -7 becomes 7 and the
    // first NextTip() tries tip 8. With nothing stored the count starts at 0, so tip 1 comes
    // first.
    tip_number_ = std::abs(UiNumber("StartTips", 0));
}

QString CStartTipsFrm::TipsFolder() {
    return QString::fromStdString(KT_File::native(KT_File::path(KT_PATH_INSTALL_DATA, true))) +
           QStringLiteral("help/tips/");
}

QString CStartTipsFrm::TipFile(int number) const {
    return TipsFolder() + QStringLiteral("tip%1.htm").arg(number);
}

bool CStartTipsFrm::NextTip() {
    ++tip_number_;
    tip_path_ = TipFile(tip_number_);
    // A gap in the numbering counts as the end of the series: without tip8.htm, the step from 7
    // goes to tip 1 even if tip9.htm exists.
    if (!QFileInfo(tip_path_).isFile()) {
        tip_number_ = 1;
        tip_path_ = TipFile(1);
    }
    if (QFileInfo(tip_path_).isFile()) return true;
    tip_path_.clear();
    return false;
}

CStartTipsFrm* CStartTipsFrm::ShowStartTips(QWidget* owner, bool in_front) {
    auto* frame = new CStartTipsFrm(owner);
    if (!frame->NextTip()) {
        // Deleting the frame sends no close event, so the stored number stays as it was.
        delete frame;
        return nullptr;
    }
    frame->resize(500, 370);
    frame->view_->setSource(QUrl::fromLocalFile(frame->tip_path_));
    if (owner != nullptr) {
        QtShared::CentreFormOver(owner, frame);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        frame->move(area.left() + (area.width() - 500) / 2, area.top() + (area.height() - 370) / 2);
    }
    frame->setAttribute(Qt::WA_ShowWithoutActivating, !in_front);
    frame->show();
    // The attribute only has to cover the first show(); left set, later shows would not activate
    // the window either.
    frame->setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (!in_front) frame->lower();
    return frame;
}

// Esc closes the tips as Close does; the tip page passes on the keys it does not use.
void CStartTipsFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void CStartTipsFrm::closeEvent(QCloseEvent* event) {
    if (!tip_path_.isEmpty()) {
        // Tip 8 with the box ticked becomes -8, which the cast to unsigned turns into 0xFFFFFFF8
        // for the registry value.
        const int stored = no_tips_->isChecked() ? -tip_number_ : tip_number_;
        (void)platform::Registry::write(
            platform::Hive::CurrentUser, kProfileUiKey, "StartTips",
            platform::RegValue::dword(static_cast<std::uint32_t>(stored)));
    }
    QMainWindow::closeEvent(event);
}

}  // namespace tarvex
