// A list with columns whose header shows an arrow at the sort column in the current direction;
// the owner sets column and direction, the list itself never reorders on a click.
#pragma once

#include <QTreeWidget>

namespace tarvex {

class CListViewSort : public QTreeWidget {
    Q_OBJECT

public:
    explicit CListViewSort(QWidget* parent = nullptr);

    // -1: no column sorted (no arrow).
    [[nodiscard]] int sort_column() const { return sort_column_; }
    [[nodiscard]] bool ascending() const { return ascending_; }
    void SetSortColumn(int column, bool ascending);

signals:
    // The view has laid itself out: its scroll bars hold their new range and page.
    void geometriesUpdated();

protected:
    void updateGeometries() override;

private:
    int sort_column_ = -1;
    bool ascending_ = true;
};

}  // namespace tarvex
