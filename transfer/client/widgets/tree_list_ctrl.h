// A tree with columns: every item carries one cell per column (text, colour, optional progress
// frame and bar, optional numeric sort key) and optionally an owned data object. A click on a
// header sorts by that column (again: the other direction); cells with sort keys compare as
// numbers, others by text. A non-empty message replaces the whole display.
#pragma once

#include <QColor>
#include <QString>
#include <QTreeWidget>

#include <memory>

namespace tarvex {

// The owner's data of one item; deleted with the item.
class TreeItemData {
public:
    virtual ~TreeItemData() = default;
};

struct CellData {
    QString text;
    QColor colour = Qt::black;
    int progress = -1;       // -1 none; other values a frame, 0 and up also a bar of progress/100
    double sort_value = -1;  // -1 none
};

class CTreeListItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override;

    std::unique_ptr<TreeItemData> owned_data;
};

class CTreeListCtrl : public QTreeWidget {
    Q_OBJECT

public:
    static constexpr int kProgressRole = Qt::UserRole + 1;
    static constexpr int kSortValueRole = Qt::UserRole + 2;

    explicit CTreeListCtrl(QWidget* parent = nullptr);

    // Appends a column with a header text and width; existing items get an empty cell there.
    int InsertColumn(const QString& title, int width);
    // A new item under parent (a top-level item for nullptr) with its label in cell 0.
    CTreeListItem* InsertItem(const QString& label, CTreeListItem* parent = nullptr);
    // False for a column outside the item's cells.
    bool SetCell(int column, CTreeListItem* item, const CellData& cell);
    [[nodiscard]] CellData Cell(const CTreeListItem* item, int column) const;
    // Replaces (and deletes) the item's data object.
    void SetItemData(CTreeListItem* item, std::unique_ptr<TreeItemData> data);
    void ExpandAll(bool expand, QTreeWidgetItem* item = nullptr);

    // 0: unsorted; +n: by column n-1 ascending; -n: descending.
    [[nodiscard]] int sort_column() const { return sort_column_; }
    void SortByHeader(int column);

    void SetMessage(const QString& message);
    [[nodiscard]] const QString& message() const { return message_; }

signals:
    void itemDeleted(CTreeListItem* item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int sort_column_ = 0;
    QString message_;
};

}  // namespace tarvex
