// FormSpam ("Spam Referrers"): the program-wide referrer-spam list, one row per entry (host name,
// path pattern), with Add, Edit and Delete. Every change goes to the engine's spam cache at once;
// there is no undo and no save here (the engine writes SpamCache.CSV). Editing replaces the entry
// by a new always-spam entry with both counts 0, also when nothing was changed. The list is read
// from the engine when the window opens and after Add and Edit; Delete removes its rows itself.
//
// The caller constructs the window, calls Init, shows it modally (Close ends it) and destroys it.
// Host names and paths come from logs and downloads: they are shown as plain text.
#pragma once

#include <string>

#include "analyser/widgets/modal_form.h"

class QPushButton;
class QTreeWidget;

class FormSpam : public ModalForm {
    Q_OBJECT

public:
    explicit FormSpam(QWidget* parent = nullptr);

    // Starts the spam list (once per program run) and fills the list from it.
    void Init();

    [[nodiscard]] QTreeWidget* ListMain() const { return list_main_; }
    [[nodiscard]] QPushButton* ButAdd() const { return but_add_; }
    [[nodiscard]] QPushButton* ButEdit() const { return but_edit_; }
    [[nodiscard]] QPushButton* ButDelete() const { return but_delete_; }
    [[nodiscard]] QPushButton* ButClose() const { return but_close_; }

signals:
    // The entry dialog is about to be shown modally (tests answer it from here).
    void dialogAboutToShow(QDialog* dialog);

private:
    void FillList();
    void UpdateButtons();
    // Removes the row (0-based) from the engine's cache and from the list.
    void DeleteItem(int row);
    // Runs the entry dialog on host and path; true after OK (both then hold the new values).
    bool EditEntry(std::string& host, std::string& path);
    void OnAdd();
    void OnEdit();
    void OnDelete();

    QTreeWidget* list_main_;
    QPushButton* but_add_;
    QPushButton* but_edit_;
    QPushButton* but_delete_;
    QPushButton* but_help_;
    QPushButton* but_close_;
};

// The Tools menu's "Spam Referrers..." command: the window over parent, until Close.
void ShowSpamList(QWidget* parent);
