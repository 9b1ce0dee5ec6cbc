// main-window-shots OUTPUT_FOLDER: starts the program's services off screen, opens the demo web
// site in the main window, runs its report set, and saves OUTPUT_FOLDER/FormMain-<View>.png for
// each of the four views, FormMain-MenuTools.png, FormMain-MenuLinks.png and FormMain-MenuHelp.png
// (the window with that menu drawn open below its title), then FormWebsites.png and
// FormDeleteWebsites.png (the demo site preselected). Message boxes are printed and answered OK.
// Run it in private XDG folders (scripts/main-window-shots does).
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>

#include <chrono>
#include <cstdio>
#include <thread>

#include "analyser/app/single_instance.h"
#include "analyser/ui/app/feature_windows.h"
#include "analyser/ui/app/form_main.h"
#include "analyser/ui/app/form_websites.h"
#include "analyser/ui/app/ole_dnd_main.h"
#include "analyser/ui/app/program_start.h"
#include "analyser/ui/run/run_harness.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"

namespace {

bool Save(QWidget& widget, const QString& path) {
    QApplication::processEvents();
    if (widget.grab().save(path)) return true;
    std::fprintf(stderr, "main-window-shots: %s could not be saved\n", qPrintable(path));
    return false;
}

// The window with menu drawn open below its title in the menu bar (an open menu is a window of its
// own, which a grab of the main window leaves out).
bool SaveMenu(QMainWindow& window, QMenu* menu, const QString& path) {
    QApplication::processEvents();
    QPixmap picture = window.grab();
    menu->adjustSize();
    const QRect title = window.menuBar()->actionGeometry(menu->menuAction());
    QPainter painter(&picture);
    painter.drawPixmap(window.menuBar()->mapTo(&window, title.bottomLeft()), menu->grab());
    painter.end();
    if (picture.save(path)) return true;
    std::fprintf(stderr, "main-window-shots: %s could not be saved\n", qPrintable(path));
    return false;
}

template <typename Dialog>
bool SaveDialog(const QString& folder, QWidget* owner) {
    Dialog dialog(owner);
    dialog.WebsiteId = Globals::CurrentWebsite() != nullptr ? Globals::CurrentWebsite()->Id() : "";
    dialog.Init();
    dialog.resize(dialog.sizeHint().expandedTo(dialog.minimumSize()));
    dialog.show();
    const bool saved =
        Save(dialog, folder + QLatin1Char('/') + dialog.objectName() + QStringLiteral(".png"));
    dialog.hide();
    dialog.UnInit();
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: main-window-shots OUTPUT_FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const auto drops = std::make_shared<ProgramDrops>();
    std::string engine_error;
    Services::Install(ProgramStart::AssembleServices(true, drops, engine_error));
    SingleInstance instance;
    if (!ProgramStart::TakeInstance(instance) || !ProgramStart::StartServices(engine_error))
        return 1;

    bool ok = true;
    {
        FormMain window;
        drops->Attach(window.Drops());
        window.Load();
        window.show();
        if (!ProgramStart::ShowDemo(window, true)) return 1;
        while (window.RunInProgress()) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        window.show();
        const struct {
            int view;
            const char* name;
        } views[] = {{FormMain::kNewReport, "FormMain-NewReport"},
                     {FormMain::kExistingReports, "FormMain-ExistingReports"},
                     {FormMain::kLogFiles, "FormMain-LogFiles"},
                     {FormMain::kFilterLibrary, "FormMain-FilterLibrary"}};
        for (const auto& shot : views) {
            window.SelectView(shot.view);
            ok = Save(window, folder + QLatin1Char('/') + QString::fromUtf8(shot.name) +
                                  QStringLiteral(".png")) &&
                 ok;
        }
        window.SelectView(FormMain::kNewReport);
        const struct {
            QMenu* menu;
            const char* name;
        } menus[] = {{window.MenuTools(), "FormMain-MenuTools"},
                     {window.MenuLinks(), "FormMain-MenuLinks"},
                     {window.MenuHelp(), "FormMain-MenuHelp"}};
        for (const auto& shot : menus)
            ok = SaveMenu(window, shot.menu,
                          folder + QLatin1Char('/') + QString::fromUtf8(shot.name) +
                              QStringLiteral(".png")) &&
                 ok;
        ok = SaveDialog<FormWebsites>(folder, &window) && ok;
        ok = SaveDialog<FormDeleteWebsites>(folder, &window) && ok;
        window.close();
    }
    return ok ? 0 : 1;
}
