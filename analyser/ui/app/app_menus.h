// AppMenus: the main window's Tools, Links and Help menus, and the jobs of its welcome and
// updater timers, for the main window to build into its menu bar (through
// FeatureWindows::AddMenuItems).
//
// The dialogs of other features (spam referrers, unzipped logs, Options, the transfer client)
// are opened by the host; the updater, the support request and the About box are opened here,
// centred over the host's window. Links open the addresses of app_links.h; F1 opens the help of
// the main window's focused view or tab (HelpTopics::Topic) through the help opener (by default
// Help::ShowOnlineHelp).
//
// There is no program updater of another firm on this platform: "Update Logvane Program" says
// that updates come with the package manager, and the updater timer's job does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QMenu;
class QWidget;

class IAppMenusHost {
public:
    virtual ~IAppMenusHost() = default;
    // The main window, over which dialogs are centred.
    [[nodiscard]] virtual QWidget* MainWindow() = 0;
    virtual void ShowSpamReferrers() = 0;
    virtual void ShowUnzippedLogs() = 0;
    virtual void ShowOptions() = 0;
    virtual void RunTransferClient() = 0;
};

namespace AppMenus {

struct Menus {
    QMenu* tools = nullptr;
    QMenu* links = nullptr;
    QMenu* help = nullptr;
};
// Adds the items of the three menus (object names ItemToolsSpamReferrers, ItemLinks1 ...
// ItemHelpCreateSupportRequest) to menus the main window made; the main window adds "About
// Logvane 2006" to Help itself (ShowAbout). host must outlive the menus.
void AddItems(const Menus& menus, IAppMenusHost& host);

// Help topics open through the installed services' help opener (services.h: help_opener);
// without one through Help::ShowOnlineHelp.
using HelpOpener = std::function<void(std::string_view topic)>;

// Timers of the main window, one-shot, in milliseconds.
inline constexpr int kWelcomeTimerMs = 2000;
inline constexpr int kUpdaterTimerMs = 5000;
inline constexpr const char* kWelcomeShown = "WelcomeShown";
// Whether the welcome is still to be shown ("WelcomeShown" is not "1").
[[nodiscard]] bool WelcomeDue();
// TimerWelcome: greets the user when no site is open, and in every case writes "WelcomeShown".
void WelcomeTimerJob(bool site_open);
// TimerWiseUpdate: nothing (updates come with the package manager).
void UpdaterTimerJob();

// Moves dialog so that it is centred over owner's frame and inside that monitor's work area
// (nothing without an owner).
void CentreOver(const QWidget* owner, QWidget* dialog);
// A Tools or Help dialog: made over owner, centred, Init, shown modally, gone when it closes.
template <typename Form>
void ShowModalForm(QWidget* owner) {
    Form form(owner);
    CentreOver(owner, &form);
    form.Init();
    (void)form.ShowModal();
}

// The menu commands opened here.
void ShowUpdater(QWidget* owner);
void ShowSupportRequest(QWidget* owner);
void ShowAbout(QWidget* owner);
void ShowProgramUpdateNote();

}  // namespace AppMenus
