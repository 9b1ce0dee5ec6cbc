// UcFileTypes: the File Types tab of the web site's properties: the site's file-type rules as a
// two-level list, one bold row per content type ("Pages" to "Ignored files", always all ten, in
// this order) with its rules below it in list order (extension, description, "Yes"/"No" for
// "Can Be Script?"), and the buttons to add, edit and delete rules and to add the defaults of
// server technologies.
//
// The tab works directly on the list the host hands it (the host's copy of the site's list) and
// saves nothing. Before it shows one of its dialogs it raises dialogAboutToShow with it, so the
// host can place it. Each rule row carries the rule's 1-based position in FileTypes as of the last
// refill; every change refills. A category keeps its expanded state across refills, and a
// double-click edits without toggling it.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

class ClsFileType;
class ClsFileTypes;
class QDialog;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class UcFileTypes : public QWidget {
    Q_OBJECT

public:
    explicit UcFileTypes(QWidget* parent = nullptr);

    ClsFileTypes* FileTypes = nullptr;  // the list to edit, set before Init
    // TechDefaults.XML, read by Defaults; "" means the one in the program's roaming folder.
    std::string TechDefaultsPath;

    void Init() { UpdateUi(); }
    // Refills the list.
    void UpdateUi();

    // The rule of a row (its position in FileTypes), or 0 for a category row or none.
    [[nodiscard]] int PositionOf(const QTreeWidgetItem* row) const;

    [[nodiscard]] QTreeWidget* ListMain() const { return list_main_; }
    [[nodiscard]] QPushButton* ButAdd() const { return but_add_; }
    [[nodiscard]] QPushButton* ButEdit() const { return but_edit_; }
    [[nodiscard]] QPushButton* ButDelete() const { return but_delete_; }
    [[nodiscard]] QPushButton* ButDefaults() const { return but_defaults_; }

signals:
    // A dialog of the tab is about to be shown modally; the host may move it.
    void dialogAboutToShow(QDialog* dialog);

private:
    [[nodiscard]] int SelectedPosition() const;
    void UpdateButtons();
    // Runs the File Type dialog on the rule; true after OK (the rule then holds the entries).
    bool EditFileType(ClsFileType& file_type);
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnDefaults();

    QTreeWidget* list_main_;
    QPushButton* but_add_;
    QPushButton* but_edit_;
    QPushButton* but_delete_;
    QPushButton* but_defaults_;
    std::vector<bool> expanded_;  // per category at the last refill; empty before the first
};
