// FormTest: the editor of the pattern-list test kinds (2 to 11, 18, 20): the test's patterns as a
// list that can be edited in place or one pattern at a time in the kind's pattern window
// (ITest::PatternForm), and the options "Match case exactly" and "Use wildcards". It changes the
// test it is given in place; the filter editor hands it a copy and takes the copy over after OK.
// A test without patterns opens its pattern window at once when the editor is first shown.
#pragma once

#include <optional>

#include "analyser/ui/filters/test_form_base.h"

class CheckedEditDelegate;
class QCheckBox;
class QPushButton;
class QTreeWidget;

class FormTest final : public TestEditForm {
    Q_OBJECT

public:
    explicit FormTest(QWidget* parent = nullptr);
    void Init() override;

    [[nodiscard]] QTreeWidget* ListPatterns() const { return list_patterns_; }
    [[nodiscard]] QPushButton* ButAdd() const { return but_add_; }
    [[nodiscard]] QPushButton* ButEdit() const { return but_edit_; }
    [[nodiscard]] QPushButton* ButDelete() const { return but_delete_; }
    [[nodiscard]] QCheckBox* CheckCaseSensitive() const { return check_case_sensitive_; }
    [[nodiscard]] QCheckBox* CheckUseWildcards() const { return check_use_wildcards_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }

    // The buttons' commands, public for the window's callers and tests.
    void OnAdd();
    void OnEdit();
    void OnDelete();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Refills the list from the test and selects the item at position (from 1, moved back onto
    // the list); no position keeps the selected position.
    void Refill(std::optional<int> position);
    [[nodiscard]] std::optional<int> SelectedPosition() const;
    void UpdateButtons();
    void CommitEdit(const QModelIndex& index, const QString& text);
    void OnOk();

    bool initialised_ = false;
    bool add_at_once_ = false;
    QTreeWidget* list_patterns_;
    CheckedEditDelegate* delegate_;
    QPushButton* but_add_;
    QPushButton* but_edit_;
    QPushButton* but_delete_;
    QCheckBox* check_case_sensitive_;
    QCheckBox* check_use_wildcards_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};
