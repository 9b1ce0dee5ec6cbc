// UcExistingReports: the Existing Reports view: the open web site's finished report sets from its
// report library (ReportSets.xml), newest first unless the user sorted by a column. The user opens
// a set in one of its formats, edits its comments, imports spam referrers from it, deletes sets
// (their folders go to the trash), views the library page Reports.htm, and takes a set's dates to
// the New Report Set view. Every action reads the library afresh from the open site and writes it
// back with Commit.
//
// Rows carry their run's position in the library at the time of the last fill; the list is filled
// again after every change. Texts from the library are shown as plain text.
//
// Deleting moves only folders that lie inside the site's reports folder; a run whose folder lies
// elsewhere or could not be moved stays in the library.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analyser/common/lv_date.h"

class ClsRunSettings;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class UcExistingReports : public QWidget {
    Q_OBJECT

public:
    explicit UcExistingReports(QWidget* parent = nullptr);

    void Init() { FillReportList(); }
    void UpdateUi() { FillReportList(); }
    [[nodiscard]] bool ViewEnabled() const { return enabled_; }
    void SetViewEnabled(bool enabled);
    // The "Report" pop-up menu: 0 takes the selected run's dates to the New Report Set view.
    void MenuItemClicked(int index);

    void OpenReport();
    void EditComments();
    void ImportSpamReferrers();
    void DeleteCurItems();
    void ViewListInBrowser();
    // A click on column k's heading: sorts by it, flipping that column's order.
    void SortByColumn(int column);

    [[nodiscard]] QTreeWidget* ListReports() const { return list_reports_; }
    [[nodiscard]] QTreeWidget* ListReportFormats() const { return list_report_formats_; }
    [[nodiscard]] QPushButton* ButOpen() const { return but_open_; }
    [[nodiscard]] QPushButton* ButEditComments() const { return but_edit_comments_; }
    [[nodiscard]] QPushButton* ButSpam() const { return but_spam_; }
    [[nodiscard]] QPushButton* ButDelete() const { return but_delete_; }
    [[nodiscard]] QPushButton* ButViewListInBrowser() const { return but_view_list_; }

signals:
    void dialogAboutToShow(QWidget* dialog);
    void dateRangeSelected(LvDate::Date first, LvDate::Date last);
    void formEnableRequested(bool enabled);

private:
    struct Selection {
        int selected = 0;  // 0, 1, or 2 for two or more
        QTreeWidgetItem* focused = nullptr;
        bool focused_selected = false;
        std::int32_t position = 0;  // the focused row's run
        std::int32_t format_id = 0;
    };

    void FillReportList();
    void UpdateButtons();
    void FillFormatList();
    void SelectRememberedFormat();
    void SelectFocusedReportOnly();
    void OnFormatClicked();
    void ApplySort();
    [[nodiscard]] Selection RefreshSelectionState() const;
    [[nodiscard]] ClsRunSettings* RunAt(std::int32_t position) const;
    [[nodiscard]] QTreeWidgetItem* RowOfPosition(std::int32_t position) const;
    // A run whose folder is gone: asks whether to drop it from the list; true when dropped.
    bool OfferToDropMissingRun(std::int32_t position, const std::string& folder);
    void Commit();

    bool enabled_ = true;
    bool sort_active_ = false;
    int sort_column_ = 0;
    std::array<Qt::SortOrder, 4> sort_orders_ = {Qt::DescendingOrder, Qt::DescendingOrder,
                                                 Qt::DescendingOrder, Qt::AscendingOrder};
    std::int32_t remembered_format_ = 0;
    bool moving_format_focus_ = false;

    QLabel* label1_;
    QTreeWidget* list_reports_;
    QLabel* label2_;
    QTreeWidget* list_report_formats_;
    QPushButton* but_open_;
    QPushButton* but_edit_comments_;
    QPushButton* but_spam_;
    QPushButton* but_delete_;
    QPushButton* but_view_list_;
};
