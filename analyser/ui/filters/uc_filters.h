// UcFilters: the current filters of the New Report Set view, the filters the next run uses. It
// shows one ClsFilters (the view's own list, shared, not copied) grouped by action, lets the user
// add, edit and delete filters in the filter editor, takes report links dropped on the view, and
// states the combined effect of the include and exclude filters in one sentence.
//
// Drops: a report link that names a filter test opens the editor on a new filter with the value
// already in that test; a link that names an action is handed to the main window's drop-action
// timer (IFilterViewsHost); anything else is refused with a message. The New Report Set view
// passes its drops on through EnableDndTimer; drops on the list itself arm the same timer.
#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>

class ClsFilter;
class ClsFilters;
class QLabel;
class QPushButton;
class QTreeWidget;

class UcFilters : public QWidget {
    Q_OBJECT

public:
    // What the New Report Set view passes on: report links and files.
    static constexpr const char* kAcceptedDrops = "Lv2Link Files";

    explicit UcFilters(QWidget* parent = nullptr);

    // The list shown (not owned; nullptr for none).
    void SetFilters(ClsFilters* filters);
    [[nodiscard]] ClsFilters* Filters() const { return filters_; }
    // Adds the filter by the list's own order and duplicate rule, then redraws.
    void AddFilter(std::shared_ptr<ClsFilter> filter);
    // Opens the filter editor on filter itself; 1 when the user confirmed it, else 2.
    int EditFilter(ClsFilter& filter, bool take_drop);
    void EnableDndTimer() { timer_dnd_.start(); }
    void UpdateUi();

    // The sentence for i include and e exclude filters.
    [[nodiscard]] static QString CombinedEffect(int includes, int excludes);

    // The buttons' commands and the drop timer's tick.
    void NewFilter(bool take_drop);
    void EditSelected();
    void DeleteSelected();
    void ApplyDrop();

    [[nodiscard]] QTreeWidget* ListFilters() const { return list_filters_; }
    [[nodiscard]] QPushButton* ButAdd() const { return but_add_; }
    [[nodiscard]] QPushButton* ButEdit() const { return but_edit_; }
    [[nodiscard]] QPushButton* ButDelete() const { return but_delete_; }
    [[nodiscard]] QLabel* LabDesc() const { return lab_desc_; }
    [[nodiscard]] QTimer* TimerDnd() { return &timer_dnd_; }

signals:
    // The filter editor was loaded and is about to be shown: the host may place it.
    void editorLoaded(QWidget* form);
    // The number of filters may have changed (after Add, Delete and every drop).
    void filtersCountChanged();

private:
    void UpdateButtons();

    ClsFilters* filters_ = nullptr;
    QTreeWidget* list_filters_;
    QPushButton* but_add_;
    QPushButton* but_edit_;
    QPushButton* but_delete_;
    QLabel* lab_desc_;
    QTimer timer_dnd_;
};
