// UcFilterLibrary: the Filter Library view: the open web site's library of filters (shared, not
// copied), saved to FilterLibrary.xml after every change. The user adds, edits and deletes
// library filters in the filter editor, sorts by either column (each heading click flips that
// column's order), and hands a copy of a filter to the New Report Set view (Use). Nothing can be
// dropped on it.
#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <string>

class ClsFilter;
class ClsFilters;
class QPushButton;
class QTreeWidget;

class UcFilterLibrary : public QWidget {
    Q_OBJECT

public:
    explicit UcFilterLibrary(QWidget* parent = nullptr);

    // The library shown (not owned; nullptr for none) and the file it is saved to ("" saves to
    // the open web site's FilterLibrary.xml).
    void SetFilters(ClsFilters* filters, std::string library_path = {});
    [[nodiscard]] ClsFilters* Filters() const { return filters_; }
    // Opens the filter editor on filter itself; 1 when the user confirmed it, else 2.
    int EditFilter(ClsFilter& filter);
    void UpdateUi();
    // Enables or disables the view and its controls (as web sites open and close).
    void SetViewEnabled(bool enabled);

    // The buttons' commands and a click on a column heading.
    void NewFilter();
    void EditSelected();
    void DeleteSelected();
    void UseSelected();
    void SortByColumn(int column);

    [[nodiscard]] QTreeWidget* ListFilters() const { return list_filters_; }
    [[nodiscard]] QPushButton* ButNew() const { return but_new_; }
    [[nodiscard]] QPushButton* ButEdit() const { return but_edit_; }
    [[nodiscard]] QPushButton* ButDelete() const { return but_delete_; }
    [[nodiscard]] QPushButton* ButUse() const { return but_use_; }

signals:
    void editorLoaded(QWidget* form);
    // The user asked to add the filter to the current filters of the New Report Set view.
    void filterUseRequested(std::shared_ptr<ClsFilter> filter);

private:
    void UpdateButtons();
    void Save();

    ClsFilters* filters_ = nullptr;
    std::string library_path_;
    bool sorted_ = false;
    int sort_column_ = 1;
    std::array<int, 2> sort_order_ = {1, 1};
    QTreeWidget* list_filters_;
    QPushButton* but_new_;
    QPushButton* but_edit_;
    QPushButton* but_delete_;
    QPushButton* but_use_;
};
