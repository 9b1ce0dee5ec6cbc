// UcNewReport: the New Report Set view of the main window. The user chooses the days to analyse
// (a calendar on which a block of days is selected, or a preset such as "Prior month"), the
// output formats, the number of results per report, the run options, comments, the current
// filters and the reports; "Create Report Set" checks the choices, builds a ClsRunSettings and
// announces it (createButtonClicked); the host starts the run. The view never runs an analysis.
//
// The user's last choices are kept per user: the run options ("RunOptions"), the number of
// results ("ResultsToShow") and the formats ("ReportFormats"), read when the view is made and
// written at every Create Report Set.
//
// The view works on the open web site (Globals::CurrentWebsite): its fiscal year gives the
// presets, its log sets the days drawn in bold. While no site is open the calendar and the
// presets change nothing else.
#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "analyser/common/lv_date.h"
#include "analyser/filters/cls_filters.h"
#include "analyser/reports/cls_report_formats.h"
#include "analyser/reports/cls_reports.h"
#include "analyser/reports/cls_run_options.h"

class CalendarRange;
class ClsFilter;
class ClsRunSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class UcFilters;

class UcNewReport : public QWidget {
    Q_OBJECT

public:
    // Results per report at the slider's positions 1 to 7 (-1: all).
    static constexpr std::array<std::int32_t, 7> kResultsAtPosition = {1, 5, 10, 25, 50, 100, -1};
    static constexpr const char* kResultsToShowValue = "ResultsToShow";

    explicit UcNewReport(QWidget* parent = nullptr);
    ~UcNewReport() override;

    // Adds a filter chosen in the Filter Library view to the current filters.
    void AddFilter(std::shared_ptr<ClsFilter> filter);
    // The current tab: 0 options, 1 filters and reports.
    [[nodiscard]] int CurTab() const;
    // The view's own enabled state, applied to every control.
    [[nodiscard]] bool ViewEnabled() const { return enabled_; }
    void SetViewEnabled(bool enabled);
    // Arms the filter list's deferred drop (a drop the main window accepted).
    void EnableDndTimer();
    // Refills the presets for the open web site (fiscal presets unless its year starts in
    // January) and shows the selection, today when there is none.
    void InitListDateRanges();
    // Paints the calendar again (days with logs may have changed).
    void RedrawCalendar();
    // Selects the days of an existing report set; dates before 1980 are ignored.
    void SelectDateRange(const LvDate::Date& start, const LvDate::Date& end);
    // "Current Filters (1 Filter)", "Current Filters (n Filters)".
    void UpdateFiltersCountDisplay();

    // Create Report Set: the checks, then createButtonClicked with a new run.
    void CreateReports();
    // The checks before a run, in order; false after telling the user.
    [[nodiscard]] bool OkToCreate();
    // A new run of the view's choices; the choices are saved for next time.
    [[nodiscard]] std::shared_ptr<ClsRunSettings> BuildRunSettings();
    // "All Advanced Options...": the run options dialog on a copy of the options.
    void ShowReportOptions();
    // "Select All" and "Select None".
    void CheckAllReports(bool checked);

    // The slider position of a number of results (4 for any number not in the table) and back.
    [[nodiscard]] static int PositionOfResults(std::int32_t results);
    [[nodiscard]] static std::int32_t ResultsAtPosition(int position);

    [[nodiscard]] ClsFilters& Filters() { return filters_; }
    [[nodiscard]] ClsRunOptions& RunOptions() { return run_options_; }
    [[nodiscard]] QTabWidget* TabMain() const { return tab_main_; }
    [[nodiscard]] CalendarRange* CalMain() const { return cal_main_; }
    [[nodiscard]] QComboBox* ListDateRanges() const { return list_date_ranges_; }
    [[nodiscard]] QLabel* LabDateFrom() const { return lab_date_from_; }
    [[nodiscard]] QLabel* LabDateTo() const { return lab_date_to_; }
    [[nodiscard]] QListWidget* ListFormats() const { return list_formats_; }
    [[nodiscard]] QSlider* ListNumberOfResults() const { return list_number_of_results_; }
    [[nodiscard]] QCheckBox* CheckCreateCharts() const { return check_create_charts_; }
    [[nodiscard]] QPushButton* ButReportOptions() const { return but_report_options_; }
    [[nodiscard]] QPlainTextEdit* EditComments() const { return edit_comments_; }
    [[nodiscard]] QCheckBox* CheckDebug() const { return check_debug_; }
    [[nodiscard]] UcFilters* FiltersMain() const { return filters_main_; }
    [[nodiscard]] QTreeWidget* ListReports() const { return list_reports_; }
    [[nodiscard]] QPushButton* ButSelectStandard() const { return but_select_standard_; }
    [[nodiscard]] QPushButton* ButSelectNone() const { return but_select_none_; }
    [[nodiscard]] QPushButton* ButCreateReports() const { return but_create_reports_; }

signals:
    // A dialog of the view is about to be shown: the host may place it.
    void dialogAboutToShow(QWidget* form);
    // A report set is to be created with these settings.
    void createButtonClicked(std::shared_ptr<ClsRunSettings> run);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildOptionsTab();
    QWidget* BuildFiltersTab();
    void ForwardDrops(QWidget* control, bool drag_over);
    void InitView();
    void OnSelectionChanged();
    void OnPresetChosen(int entry);
    void OnReportItemChanged(QTreeWidgetItem* item);
    // The first block's days; nullopt when nothing is selected.
    [[nodiscard]] bool SelectedDays(LvDate::Date& first, LvDate::Date& last) const;
    [[nodiscard]] bool FiltersNeedDnsNames() const;

    ClsRunOptions run_options_;
    ClsReports reports_;
    ClsReportFormats report_formats_;
    ClsFilters filters_;
    bool enabled_ = true;
    bool in_update_ = false;
    bool in_tree_update_ = false;

    QTabWidget* tab_main_ = nullptr;
    CalendarRange* cal_main_ = nullptr;
    QComboBox* list_date_ranges_ = nullptr;
    QLabel* lab_date_from_ = nullptr;
    QLabel* lab_date_to_ = nullptr;
    QListWidget* list_formats_ = nullptr;
    QSlider* list_number_of_results_ = nullptr;
    QCheckBox* check_create_charts_ = nullptr;
    QPushButton* but_report_options_ = nullptr;
    QPlainTextEdit* edit_comments_ = nullptr;
    QCheckBox* check_debug_ = nullptr;
    UcFilters* filters_main_ = nullptr;
    QTreeWidget* list_reports_ = nullptr;
    QPushButton* but_select_standard_ = nullptr;
    QPushButton* but_select_none_ = nullptr;
    QPushButton* but_create_reports_ = nullptr;
    // The slider's scale: one number under each position.
    std::vector<QLabel*> scale_labels_;
    // Controls whose drags go to the main window's drop handlers, and which of them also pass on
    // their drag-over events.
    std::vector<QObject*> drop_controls_;
    std::vector<QObject*> drag_over_controls_;
};
