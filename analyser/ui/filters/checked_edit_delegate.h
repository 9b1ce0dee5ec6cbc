// CheckedEditDelegate: in-place editing of a list's cells where the list's owner checks each
// edit before it reaches the cell. The editor's text is handed to the owner's commit function,
// which stores it (and refreshes the cell) or refuses it with a message, leaving the cell as it
// was. The commit runs after the editor has closed, so a message box never opens inside the
// view's own commit; Flush runs a waiting commit at once (a button that reads the cells calls it
// first). Escape ends the edit without a commit and goes no further (the dialog stays open);
// Enter ends it with a commit and goes no further (the dialog's default button is not pressed).
#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class CheckedEditDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Whether a cell may be edited at all.
    using Editable = std::function<bool(const QModelIndex& index)>;
    // Checks and stores an edit; the cell keeps its old text unless the function changes it.
    using Commit = std::function<void(const QModelIndex& index, const QString& text)>;

    CheckedEditDelegate(Editable editable, Commit commit, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    // Ends an edit still open with a commit, then runs the waiting commit, if any, now.
    void Flush();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pending {
        QPersistentModelIndex index;
        QString text;
    };

    Editable editable_;
    Commit commit_;
    mutable std::optional<Pending> pending_;
    mutable QPointer<QWidget> open_editor_;
};
