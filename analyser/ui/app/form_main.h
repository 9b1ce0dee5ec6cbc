// FormMain: the analyser's main window. It holds the program-wide current web site (only opening
// a site sets it, only closing one clears it), switches between the four views on its view bar
// (New Report Set, Existing Reports, Log Files, Filter Library), carries the Web Site and View
// menus and the places of the Tools, Links and Help menus, shows memory use, the last run's
// elapsed time and the open site's id in its status bar, and starts runs from its 10 ms timer.
//
// App states: 1 a web site is open (views and the Web Site menu's five commands enabled), 2 none
// is open (views disabled; New, Open and Delete only). While a run goes on, the views, the view
// bar and the Web Site menu are disabled as well and a second start is refused, since the run
// lets events through and a switch of site or a second run would enter the engine mid-run.
//
// Windows of other features (the New Web Site wizard, Web Site Properties, the deletion options,
// the spam import, the Log Files view, the Tools/Links/Help items) come through
// MainWindowDialogs (main_window_dialogs.h). While the Log Files view re-scans the log sets, the
// window is as busy as during a run; the Tools menu is off then too.
//
// Drops: the window forwards drags over itself to DropHook, whose handler is the window's
// MainWindowDrops (ole_dnd_main.h) once the program attaches it to its services (ProgramDrops),
// which also answers the filter windows for the main window and runs the two drop timers. The
// welcome and updater timers run AppMenus' jobs.
//
// Texts from stored files (site titles, ids, comments) are shown as plain text.
#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "analyser/common/lv_date.h"
#include "analyser/run/run_windows.h"
#include "analyser/site/wizard_answers.h"

class ClsLogSets;
class ClsRunner;
class ClsRunSettings;
class FormRunning;
class ILogFilesView;
class MainWindowDrops;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSocketNotifier;
class QStackedWidget;
class QToolBar;
class SingleInstance;
class UcExistingReports;
class UcFilterLibrary;
class UcNewReport;

class FormMain final : public QMainWindow, public IRunMainWindow {
    Q_OBJECT

public:
    static constexpr int kStateSiteOpen = 1;
    static constexpr int kStateNoSite = 2;
    enum View : int { kNewReport = 1, kExistingReports = 2, kLogFiles = 3, kFilterLibrary = 4 };
    static constexpr int kClientWidth = 697;
    static constexpr int kClientHeight = 554;
    static constexpr const char* kPositionValue = "Pos_Main";
    static constexpr const char* kProgramTitle = "Logvane 2006";

    // Places a dialog over the main window; a dialog that chose its own size keeps it.
    void CenterOverMe(QWidget* dialog) const;

    // Runs one report set synchronously on the log sets and tells main_window how it went.
    using RunFunction = std::function<void(
        ClsLogSets* log_sets, std::shared_ptr<ClsRunSettings> run, IRunMainWindow& main_window)>;

    explicit FormMain(QWidget* parent = nullptr);
    ~FormMain() override;

    // Start-up after the single-instance check: launch count, position, program initialisation
    // (reopens the last web site), the New Report Set view, the welcome flag and the timers.
    void Load();
    // Program-level initialisation: empties the current web site, loads the time zones, sets up
    // the spam cache and reopens the last web site.
    void Init();
    // Answers "come to the front" requests of later copies of the program.
    void ListenForOtherCopies(SingleInstance& instance);

    [[nodiscard]] int AppState() const { return app_state_; }
    void SetAppState(int state);  // 1 or 2; anything else is ignored
    [[nodiscard]] int CurrentView() const { return current_view_; }
    [[nodiscard]] int LastWorkView() const { return last_work_view_; }
    bool ListLogsNeedsRefill = false;

    void SelectView(int view);
    // The caption from the open site's name.
    void UpdateUi();

    // Opens the stored site and makes it current; false leaves no site open.
    bool TryToOpenWebsite(const std::string& id, bool select_view);
    void ReloadLastWebsite();
    void CloseWebsite();

    // The Web Site menu.
    void ItemWebsiteNew();
    void ItemWebsiteOpen();
    void ItemWebsiteClose() { CloseWebsite(); }
    void ItemWebsiteDelete();
    void ItemWebsiteProperties();
    // New after the wizard: makes the site from the answers, opens it and shows the Log Files
    // view; "" when no site was made (the user was told why).
    std::string CreateWebsite(const WizardAnswers& answers);

    // Runs: the New Report Set view's Create Report Set; false (after telling the user) while a
    // run is under way.
    bool CreateButtonClicked(std::shared_ptr<ClsRunSettings> run);
    [[nodiscard]] bool RunInProgress() const { return run_in_progress_ || timer_run_.isActive(); }
    void SetRunFunction(RunFunction run) { run_function_ = std::move(run); }
    // Where RunCompleted reads the run's elapsed seconds (the run's stopwatch by default).
    void SetElapsedSeconds(std::function<std::int32_t()> source) {
        elapsed_seconds_ = std::move(source);
    }
    void SetDuration(std::int32_t seconds);
    void UpdateMemoryInfo();
    // "HH:MM:SS" with the total hours (25 hours read "25:00:00").
    [[nodiscard]] static QString DurationText(std::int64_t seconds);

    // IRunMainWindow.
    [[nodiscard]] int Left() const override { return x(); }
    [[nodiscard]] int Top() const override { return y(); }
    // Hidden while a run's progress window stands in its place; shown again where it was.
    void SetVisible(bool visible) override;
    void SetRefillListLogs(bool refill) override { ListLogsNeedsRefill = refill; }
    void HandleListLogsRefill() override;
    void RunCompleted() override;

    [[nodiscard]] UcNewReport* NewReportMain() const { return new_report_; }
    [[nodiscard]] UcExistingReports* ExistingReportsMain() const { return existing_reports_; }
    [[nodiscard]] QWidget* LogFilesMain() const { return log_files_widget_; }
    [[nodiscard]] UcFilterLibrary* FilterLibraryMain() const { return filter_library_; }
    [[nodiscard]] QToolBar* ListViews() const { return list_views_; }
    [[nodiscard]] QAction* ViewBarItem(int view) const;
    [[nodiscard]] QAction* ViewMenuItem(int view) const;
    [[nodiscard]] QMenu* MenuWebsite() const { return menu_website_; }
    [[nodiscard]] QMenu* MenuView() const { return menu_view_; }
    [[nodiscard]] QMenu* MenuTools() const { return menu_tools_; }
    [[nodiscard]] QMenu* MenuLinks() const { return menu_links_; }
    [[nodiscard]] QMenu* MenuHelp() const { return menu_help_; }
    [[nodiscard]] QAction* ItemWebsiteNewAction() const { return item_new_; }
    [[nodiscard]] QAction* ItemWebsiteOpenAction() const { return item_open_; }
    [[nodiscard]] QAction* ItemWebsiteCloseAction() const { return item_close_; }
    [[nodiscard]] QAction* ItemWebsiteDeleteAction() const { return item_delete_; }
    [[nodiscard]] QAction* ItemWebsitePropertiesAction() const { return item_properties_; }
    // Status panels 1 (memory), 2 (last run's elapsed time), 3 (open site's id).
    [[nodiscard]] QLabel* StatusPanel(int panel) const;
    // The timers of the welcome message, the program updater (AppMenus) and drag and drop
    // (MainWindowDrops, which arms and connects the two drop timers), all one-shot.
    [[nodiscard]] QTimer& TimerWelcome() { return timer_welcome_; }
    // The window's drop handling, for the program's services (ProgramDrops::Attach).
    [[nodiscard]] MainWindowDrops* Drops() const { return drops_.get(); }
    [[nodiscard]] QTimer& TimerWiseUpdate() { return timer_wise_update_; }
    [[nodiscard]] QTimer& TimerDnd() { return timer_dnd_; }
    [[nodiscard]] QTimer& TimerDndAction() { return timer_dnd_action_; }
    [[nodiscard]] const QTimer& TimerRun() const { return timer_run_; }
    [[nodiscard]] const QTimer& TimerMemory() const { return timer_memory_; }
    [[nodiscard]] bool ShowWelcome() const { return show_welcome_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // The first show puts the restored window back inside the screen once its frame is known.
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    QByteArray geometry_before_hiding_;
    class DropHost;

    void BuildMenus();
    void BuildViewBar();
    void BuildViews();
    void BuildStatusBar();
    void BuildTimers();
    void ShowView(int view, bool show);
    void SetMenuRadio(int view);
    void EnableViewBar(bool enabled);
    void ApplyAppState();
    // Enables what the app state and a run under way allow.
    void ApplyEnabledState();
    // A run pending or under way, or the Log Files view re-scanning the log sets.
    [[nodiscard]] bool Busy() const { return RunInProgress() || log_sets_busy_; }
    void SetLogSetsBusy(bool busy);
    // A view's date range taken over into the New Report Set view, which is then shown.
    void TakeDateRange(const LvDate::Date& first, const LvDate::Date& last);
    void SetCaption(const std::string& name);
    // Open or Delete Web Site, preselecting the open site; the dialog's result and its id.
    template <typename Dialog>
    int ShowWebsiteList(Dialog& dialog, std::string& chosen_id);
    void StartPendingRun();
    void ShowNewWebsiteHint();
    void ShutDown();

    int app_state_ = 0;
    int current_view_ = 0;
    int last_work_view_ = kNewReport;
    bool show_welcome_ = false;
    bool place_pending_ = false;  // Load placed the window; its frame is checked on first show
    bool run_in_progress_ = false;
    bool log_sets_busy_ = false;
    bool shut_down_ = false;
    ClsLogSets* log_sets_ = nullptr;
    std::shared_ptr<ClsRunSettings> pending_run_;
    std::unique_ptr<ClsRunner> runner_;
    std::unique_ptr<FormRunning> form_running_;
    RunFunction run_function_;
    std::function<std::int32_t()> elapsed_seconds_;
    std::unique_ptr<ILogFilesView> log_files_;
    SingleInstance* instance_ = nullptr;
    QSocketNotifier* instance_notifier_ = nullptr;

    QStackedWidget* stack_ = nullptr;
    UcNewReport* new_report_ = nullptr;
    UcExistingReports* existing_reports_ = nullptr;
    QWidget* log_files_widget_ = nullptr;
    UcFilterLibrary* filter_library_ = nullptr;
    QToolBar* list_views_ = nullptr;
    QLabel* view_bar_header_ = nullptr;
    std::array<QAction*, 4> view_bar_items_{};
    std::array<QAction*, 4> view_menu_items_{};
    QMenu* menu_website_ = nullptr;
    QMenu* menu_view_ = nullptr;
    QMenu* menu_tools_ = nullptr;
    QMenu* menu_links_ = nullptr;
    QMenu* menu_help_ = nullptr;
    QAction* item_new_ = nullptr;
    QAction* item_open_ = nullptr;
    QAction* item_close_ = nullptr;
    QAction* item_delete_ = nullptr;
    QAction* item_properties_ = nullptr;
    std::array<QLabel*, 3> status_panels_{};

    QTimer timer_run_;
    QTimer timer_memory_;
    QTimer timer_welcome_;
    QTimer timer_wise_update_;
    QTimer timer_dnd_;
    QTimer timer_dnd_action_;
    std::unique_ptr<DropHost> drop_host_;
    std::unique_ptr<MainWindowDrops> drops_;
};
