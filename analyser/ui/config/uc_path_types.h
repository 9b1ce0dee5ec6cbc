// UcPathTypes: the Special Paths tab of the web site's properties: the site's special paths in
// their order (the first that matches decides), with the buttons to add, edit, delete and move
// them. Row n shows the path at position n + 1 and the singular name of its content type
// ("Unknown" for a type outside 1-11).
//
// The tab works directly on the list the host hands it (the host's copy of the site's list) and
// saves nothing. Before it shows the Special Path Properties dialog it raises dialogAboutToShow
// with it, so the host can place it. Editing keeps a path in its place; moving keeps it selected.
#pragma once

#include <QWidget>

class ClsPathType;
class ClsPathTypes;
class QDialog;
class QPushButton;
class QTreeWidget;

class UcPathTypes : public QWidget {
    Q_OBJECT

public:
    explicit UcPathTypes(QWidget* parent = nullptr);

    ClsPathTypes* PathTypes = nullptr;  // the list to edit, set before Init

    // Refills the list and updates the buttons.
    void Init();
    // Refills the list (no row selected afterwards).
    void UpdateUi();

    [[nodiscard]] QTreeWidget* ListMain() const { return list_main_; }
    [[nodiscard]] QPushButton* ButAdd() const { return but_add_; }
    [[nodiscard]] QPushButton* ButEdit() const { return but_edit_; }
    [[nodiscard]] QPushButton* ButDelete() const { return but_delete_; }
    [[nodiscard]] QPushButton* ButMoveUp() const { return but_move_up_; }
    [[nodiscard]] QPushButton* ButMoveDown() const { return but_move_down_; }

signals:
    // The Special Path Properties dialog is about to be shown modally; the host may move it.
    void dialogAboutToShow(QDialog* dialog);

private:
    // The selected row (0-based), -1 when none.
    [[nodiscard]] int SelectedRow() const;
    void SelectRow(int row);
    void UpdateButtons();
    // Runs the dialog on the path; true after OK (the path then holds the entries).
    bool EditPathType(ClsPathType& path_type);
    void OnAdd();
    void OnEdit();
    void OnDelete();
    // Moves the selected path one place up (-1) or down (+1).
    void Move(int step);

    QTreeWidget* list_main_;
    QPushButton* but_add_;
    QPushButton* but_edit_;
    QPushButton* but_delete_;
    QPushButton* but_move_up_;
    QPushButton* but_move_down_;
};
