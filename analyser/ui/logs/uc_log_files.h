// UcLogFiles: the Log Files view, the main window's third view. It shows the open site's log sets
// and their files as a two-level list (log set, then its files with their first and last times
// and size), the progress of a rescan, a right-click menu on a row (open the folder, take a
// file's dates into the New Report Set view, show the file in the file manager, open it), and the
// three commands Select Log Folder (the log-folder wizard), Download Files (the download dialog)
// and Re-scan Folder, each guiding the user with message boxes that can be silenced.
//
// The main window binds it: SetLogSets with the open site's log sets (nullptr when none) and then
// UpdateUi; SetViewEnabled(false) while a run is in progress; ListLogs_Fill after a run rescanned
// the sets. The view reaches the main window through LogFilesHost and its signals.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/lv_date.h"

class ClsLogSet;
class ClsLogSets;
class ClsWebsite;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// What the view needs of the main window.
class LogFilesHost {
public:
    virtual ~LogFilesHost() = default;
    // The web site open in the main window, nullptr when none (its Id names the client's data
    // sources; its report library decides the last hint of Re-scan Folder).
    [[nodiscard]] virtual ClsWebsite* OpenWebsite() = 0;
    // A line for the main window's status bar; "" clears it.
    virtual void ShowStatusText(std::string_view text) = 0;
    // A rescan begins (true) and ends (false): the main window keeps the other views and its
    // menus disabled meanwhile.
    virtual void SetBusy(bool busy) = 0;
};

// The host of the program: the open site of Globals, no status bar, nothing to disable.
class GlobalsLogFilesHost : public LogFilesHost {
public:
    ClsWebsite* OpenWebsite() override;
    void ShowStatusText(std::string_view /*text*/) override {}
    void SetBusy(bool /*busy*/) override {}
};

class UcLogFiles : public QWidget {
    Q_OBJECT

public:
    // Context-menu commands (MenuItemClicked).
    static constexpr int kOpenFolder = 0;
    static constexpr int kSelectDateRange = 1;
    static constexpr int kViewFile = 2;
    static constexpr int kOpenFile = 3;
    // Columns of ListLogs.
    static constexpr int kColName = 0;
    static constexpr int kColFirst = 1;
    static constexpr int kColLast = 2;
    static constexpr int kColBytes = 3;

    // host nullptr: a GlobalsLogFilesHost of its own.
    explicit UcLogFiles(QWidget* parent = nullptr, LogFilesHost* host = nullptr);
    ~UcLogFiles() override;

    void SetLogSets(ClsLogSets* log_sets);
    [[nodiscard]] ClsLogSets* LogSets() const { return log_sets_; }
    // The list refilled, the buttons enabled as a site is open or not, and the progress bar telling
    // the list's state: full for an open site's log sets (the list holds what their last scan
    // found), empty without a site.
    void UpdateUi();
    void ListLogs_Fill();
    // Rescans the log sets (the progress bar from 0 to 100, where it stays); a change refills the
    // list, saves LogSets.xml and raises logSetsChanged.
    void DoRefresh(bool update_mode);
    void MenuItemClicked(int index);
    // The view's enabled state (every control); the main window clears it during a run.
    void SetViewEnabled(bool enabled);
    [[nodiscard]] bool ViewEnabled() const { return enabled_; }
    // A header click: sorts the files of each log set by that column.
    void SortByColumn(int column);
    // The items of the right-click menu for the selected row (0 to 3), in menu order.
    [[nodiscard]] std::vector<int> MenuItemsForSelection() const;

    // The three commands.
    void ButSelectFolder_Click();
    void ButDownload_Click();
    void ButRefresh_Click();

    [[nodiscard]] QTreeWidget* ListLogs() const { return list_logs_; }
    [[nodiscard]] QProgressBar* ProgressMain() const { return progress_main_; }
    [[nodiscard]] QPushButton* ButSelectFolder() const { return but_select_folder_; }
    [[nodiscard]] QPushButton* ButDownload() const { return but_download_; }
    [[nodiscard]] QPushButton* ButRefresh() const { return but_refresh_; }

    // The progress bar's position for a report: done / total in whole percent; the end of a scan
    // (done past total) is 100, so the bar shows a finished scan until the next one starts.
    [[nodiscard]] static int ProgressPercent(std::int32_t done, std::int32_t total);

signals:
    void dateRangeSelected(LvDate::Date first, LvDate::Date last, bool entire_range);
    void logSetsUpdateProgressed(const QString& path, int done, int total);
    void logSetsChanged();

protected:
    // The list's viewport changed its width: the columns' spacing is fitted again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The spacing after the name and the first date gives way before the byte count is cut at
    // the list's right edge; the texts keep their widths.
    void FitColumns();
    void OnProgress(const std::string& path, std::int32_t done, std::int32_t total);
    void ShowContextMenu(const QPoint& at);
    void UpdateButtons();
    [[nodiscard]] ClsLogSet* SelectedLogSet(QTreeWidgetItem** file_row) const;
    void ViewFileInFolder(const std::string& path);
    void OpenFile(const std::string& path);
    // Every listed file as its folder and name.
    [[nodiscard]] std::set<std::string> FileKeys() const;

    LogFilesHost* host_;
    std::unique_ptr<GlobalsLogFilesHost> own_host_;
    ClsLogSets* log_sets_ = nullptr;
    int progress_subscription_ = 0;
    bool enabled_ = true;
    bool sort_active_ = false;
    int sort_column_ = kColFirst;
    std::array<int, 4> sort_orders_{};
    std::array<int, 4> text_widths_{};  // per column, what its texts need without spacing

    QLabel* label1_;
    QTreeWidget* list_logs_;
    QPushButton* but_select_folder_;
    QPushButton* but_download_;
    QPushButton* but_refresh_;
    QProgressBar* progress_main_;
    QMenu* menu_log_file_;
};
