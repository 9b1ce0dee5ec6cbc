// FeatureWindows: the windows that other features build, as the main window reaches them
// (IMainWindowDialogs): the New Web Site wizard and Web Site Properties of the web-site windows,
// the deletion options of a web site, the spam import of a run and the Log Files view of the
// log-source windows, and the items of the Tools, Links and Help menus. The program installs it
// before it makes the main window (ProgramStart::Main).
//
// The Log Files view is UcLogFiles behind an adapter that is also its LogFilesHost: the view's
// date range and calendar signals, its re-scan (busy) and its status line reach the main window
// through ILogFilesView::Events. The log sets' progress is not passed on: the view lets events
// run at each step itself, as the main window does for the log sets it holds.
#pragma once

#include "analyser/ui/app/main_window_dialogs.h"

class FeatureWindows final : public IMainWindowDialogs {
public:
    std::optional<WizardAnswers> ShowNewSiteWizard(QWidget* owner) override;
    bool EditWebsiteProperties(QWidget* owner, ClsWebsite& site) override;
    int ShowDeleteOptions(QWidget* owner, const std::string& website_id) override;
    void ShowImportSpam(QWidget* owner, const ClsRunSettings& run) override;
    std::unique_ptr<ILogFilesView> NewLogFilesView() override;
    // The items of AppMenus (app_menus.h); their spam list, unzipped logs, Options and transfer
    // client are the windows of the logs and options features.
    void AddMenuItems(QWidget* main_window, QMenu* tools, QMenu* links, QMenu* help) override;
};
