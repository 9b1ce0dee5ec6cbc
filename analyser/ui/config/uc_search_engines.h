// UcSearchEngines: the Search Engines tab of the Options dialog: the program's search engines in
// the order the analysis tries them (the first that matches a referrer wins), with the buttons to
// add, edit, delete and move them and to open the Search Providers dialog.
//
// The tab works on the definitions the host hands it (the Options dialog's copy of the program's
// definitions) and saves nothing. Before it shows a dialog it raises dialogAboutToShow with it, so
// the host can place it. An engine added or edited is marked changed; an engine named like
// another (case ignored) or without a name is not added. After the providers dialog's OK, the
// engines of deleted providers point at "Other".
#pragma once

#include <QWidget>

class ClsSearchEngine;
class ClsSearchObjects;
class QDialog;
class QListWidget;
class QPushButton;

class UcSearchEngines : public QWidget {
    Q_OBJECT

public:
    explicit UcSearchEngines(QWidget* parent = nullptr);

    ClsSearchObjects* SearchObjects = nullptr;  // set before Init

    void Init() { UpdateUi(); }
    // Refills the list (nothing selected) and updates the buttons.
    void UpdateUi();
    // Runs the Search Engine dialog on the engine; true after OK (the engine then holds the
    // entries).
    bool EditEngine(ClsSearchEngine* engine);

    [[nodiscard]] QListWidget* ListMain() const { return list_main_; }
    [[nodiscard]] QPushButton* ButAdd() const { return but_add_; }
    [[nodiscard]] QPushButton* ButEdit() const { return but_edit_; }
    [[nodiscard]] QPushButton* ButDelete() const { return but_delete_; }
    [[nodiscard]] QPushButton* ButMoveUp() const { return but_move_up_; }
    [[nodiscard]] QPushButton* ButMoveDown() const { return but_move_down_; }
    [[nodiscard]] QPushButton* ButProviders() const { return but_providers_; }

signals:
    // A dialog of the tab is about to be shown modally; the host may move it.
    void dialogAboutToShow(QDialog* dialog);

private:
    // The selected engine's position (its item data), 0 when nothing is selected.
    [[nodiscard]] int SelectedIndex() const;
    void UpdateButtons();
    void AfterChange();
    void OnAdd();
    void OnEdit();
    void OnDelete();
    // Moves the selected engine one place up (-1) or down (+1), keeping it selected.
    void Move(int step);
    void OnProviders();

    QListWidget* list_main_;
    QPushButton* but_add_;
    QPushButton* but_edit_;
    QPushButton* but_delete_;
    QPushButton* but_move_up_;
    QPushButton* but_move_down_;
    QPushButton* but_providers_;
};
