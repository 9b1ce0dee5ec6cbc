// What the main window needs of windows that other features build: the New Web Site wizard, the
// Web Site Properties dialog, the deletion options of a web site, the spam import of a report
// set, the Log Files view, and the items of the Tools, Links and Help menus. The main window
// reaches them only through IMainWindowDialogs: the program installs the real windows
// (FeatureWindows, feature_windows.h) before it makes the main window; tests install doubles.
// Until something is installed, every command does nothing and the Log Files view is an empty
// page, so a test that forgets to install doubles never blocks on a modal window.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analyser/common/lv_date.h"
#include "analyser/site/wizard_answers.h"

class ClsLogSets;
class ClsRunSettings;
class ClsWebsite;
class QMenu;
class QWidget;

// The Log Files view as the main window drives it. The view tells the main window what happened
// through the callbacks of Events, which the main window sets once after making the view. The
// view adds log folders to the log sets and centres its dialogs itself.
class ILogFilesView {
public:
    struct Events {
        // The user took a file's dates over for analysis.
        std::function<void(const LvDate::Date& first, const LvDate::Date& last)>
            date_range_selected;
        // Days with logs may have changed: the New Report Set view redraws its calendar.
        std::function<void()> please_update_calendar;
        // A re-scan of the log sets begins (true) and ends (false); events run meanwhile, so
        // the main window keeps everything that could switch the site or start a run disabled.
        std::function<void(bool busy)> busy_changed;
        // A line for the status bar while the log sets are re-scanned; "" clears it.
        std::function<void(const std::string& text)> status_text;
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
    virtual void SetViewEnabled(bool enabled) = 0;
};

class IMainWindowDialogs {
public:
    virtual ~IMainWindowDialogs() = default;

    // The New Web Site wizard, modal over owner: the answers, or nullopt when cancelled.
    [[nodiscard]] virtual std::optional<WizardAnswers> ShowNewSiteWizard(QWidget* owner) = 0;
    // The Web Site Properties dialog for site (the open one). The dialog works on a clone; after
    // OK the site has taken the clone over and saved itself (true), after Cancel it is unchanged
    // (false). The site is saved there and nowhere else.
    [[nodiscard]] virtual bool EditWebsiteProperties(QWidget* owner, ClsWebsite& site) = 0;
    // The deletion options of the web site with this id: 1 when it deleted something, else 2.
    [[nodiscard]] virtual int ShowDeleteOptions(QWidget* owner, const std::string& website_id) = 0;
    // The spam referrers of the run's referrer report, to add to the spam list.
    virtual void ShowImportSpam(QWidget* owner, const ClsRunSettings& run) = 0;
    // A new Log Files view.
    [[nodiscard]] virtual std::unique_ptr<ILogFilesView> NewLogFilesView() = 0;
    // Adds the items of the Tools, Links and Help menus (the main window adds nothing of its own
    // to Tools and Links, and "About Logvane 2006" at the end of Help).
    virtual void AddMenuItems(QWidget* main_window, QMenu* tools, QMenu* links, QMenu* help) = 0;
};

namespace MainWindowDialogs {

// The windows of the installed services (services.h: main_window_dialogs); without them, ones
// that do nothing.
[[nodiscard]] IMainWindowDialogs& Current();

}  // namespace MainWindowDialogs
