// What the main window needs of windows that other features build: the New Web Site wizard, the
// Web Site Properties dialog, the deletion options of a web site, the spam import of a report
// set, the Log Files view, and the items of the Tools, Links and Help menus. The main window
// reaches them only through IMainWindowDialogs, which the program installs at start-up
// (MainWindowDialogs::Install) before it makes the main window; tests install doubles.
//
// A window that Available() denies is not offered: its menu item, button or view stays disabled.
// Until something is installed, nothing is available and the menus stay empty.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analyser/app/new_site_answers.h"
#include "analyser/common/lv_date.h"

class ClsLogSets;
class ClsRunSettings;
class ClsWebsite;
class QMenu;
class QWidget;

// The Log Files view as the main window drives it. The view tells the main window what happened
// through the callbacks of Events, which the main window sets once after making the view.
class ILogFilesView {
public:
    struct Events {
        // The user took a file's dates over for analysis.
        std::function<void(const LvDate::Date& first, const LvDate::Date& last)>
            date_range_selected;
        // The user added a log folder: the main window adds it to the site's log sets.
        std::function<void(const std::string& folder)> folder_added;
        // Days with logs may have changed: the New Report Set view redraws its calendar.
        std::function<void()> please_update_calendar;
        // A dialog of the view is about to be shown: the main window centres it over itself.
        std::function<void(QWidget* dialog)> cascade_form;
    };

    virtual ~ILogFilesView() = default;
    // The view's widget, owned by the main window once placed.
    [[nodiscard]] virtual QWidget* Widget() = 0;
    virtual void SetEvents(Events events) = 0;
    // The open web site's log sets (nullptr while none is open); not owned.
    virtual void SetLogSets(ClsLogSets* log_sets) = 0;
    virtual void UpdateUi() = 0;
    // Refills the list of files (after a run re-scanned the folders).
    virtual void ListLogs_Fill() = 0;
    // The main window's "LogFile" pop-up menu: 0 open folder, 1 select date range, 2 view file,
    // 3 open file.
    virtual void MenuItemClicked(int index) = 0;
    virtual void SetViewEnabled(bool enabled) = 0;
};

class IMainWindowDialogs {
public:
    enum class Window {
        NewSiteWizard,
        WebsiteProperties,
        DeleteOptions,
        ImportSpam,
        LogFilesView,
    };

    virtual ~IMainWindowDialogs() = default;
    [[nodiscard]] virtual bool Available(Window window) const = 0;

    // The New Web Site wizard, modal over owner: the answers, or nullopt when cancelled.
    [[nodiscard]] virtual std::optional<NewSiteAnswers> ShowNewSiteWizard(QWidget* owner) = 0;
    // The Web Site Properties dialog on copy (a clone of the open site): 1 OK, 2 Cancel. On OK
    // the main window takes the copy over.
    [[nodiscard]] virtual int ShowWebsiteProperties(QWidget* owner, ClsWebsite& copy) = 0;
    // The deletion options of the web site with this id: 1 when it deleted something, else 2.
    [[nodiscard]] virtual int ShowDeleteOptions(QWidget* owner, const std::string& website_id) = 0;
    // The spam referrers of the run's referrer report, to add to the spam list.
    virtual void ShowImportSpam(QWidget* owner, ClsRunSettings& run) = 0;
    // A new Log Files view; nullptr when not available.
    [[nodiscard]] virtual std::unique_ptr<ILogFilesView> NewLogFilesView() = 0;
    // Adds the items of the Tools, Links and Help menus (the main window adds nothing of its own
    // to Tools and Links, and "About Logvane 2006" at the end of Help).
    virtual void AddMenuItems(QWidget* main_window, QMenu* tools, QMenu* links, QMenu* help) = 0;
};

namespace MainWindowDialogs {

// Installs the windows (nullptr: none available).
void Install(std::shared_ptr<IMainWindowDialogs> dialogs);
// The installed windows; one that offers nothing before Install.
[[nodiscard]] IMainWindowDialogs& Current();

}  // namespace MainWindowDialogs
