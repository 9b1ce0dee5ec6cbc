// FormAlternateMethodSettings ("Alternate Method Settings"): where a search engine's phrase is
// found: in the query string (method 0), as the entire path (1) or as one part of the path (2,
// parts 1 to 5), with a prefix the path must begin with for the path methods. The caller sets
// Engine to a copy of the engine, calls Init, shows the dialog modally and reads Result (1 OK,
// 2 Cancel); after OK the copy holds the method, part and prefix.
//
// "Pic&k with Browser..." picks an example result page with the URL picker, lists the parts of its
// path (clicking one of the first five chooses that part) and adds its host to the copy's server
// names. OK refuses method 2 without a part, a prefix that does not begin (method 1) or begin and
// end (method 2) with "/", and a prefix holding a control character.
#pragma once

#include "analyser/widgets/modal_form.h"

class ClsSearchEngine;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class FormAlternateMethodSettings : public ModalForm {
    Q_OBJECT

public:
    explicit FormAlternateMethodSettings(QWidget* parent = nullptr);

    ClsSearchEngine* Engine = nullptr;  // the caller's copy

    void Init();

    [[nodiscard]] QListWidget* ListMethods() const { return list_methods_; }
    [[nodiscard]] QComboBox* ListPathPartIndex() const { return list_path_part_index_; }
    [[nodiscard]] QLineEdit* EditPathPrefix() const { return edit_path_prefix_; }
    [[nodiscard]] QLabel* LabPathPrefix() const { return lab_path_prefix_; }
    [[nodiscard]] QLabel* LabPrefixExample() const { return lab_prefix_example_; }
    [[nodiscard]] QListWidget* ListPathParts() const { return list_path_parts_; }
    [[nodiscard]] QPushButton* ButUseBrowser() const { return but_use_browser_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }

private:
    [[nodiscard]] int SelectedMethod() const;
    void UpdateEnabled();
    void OnUseBrowser();
    void OnPathPartClicked();
    void OnOk();

    QListWidget* list_methods_;
    QLabel* lab1_;
    QComboBox* list_path_part_index_;
    QLabel* lab_path_prefix_;
    QLineEdit* edit_path_prefix_;
    QLabel* lab_prefix_example_;
    QLabel* lab4_;
    QListWidget* list_path_parts_;
    QPushButton* but_use_browser_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};
