// FormFilter: the dialog "Filter Properties" that edits one filter in place: its name (made from
// the tests while left empty), include or exclude, comments, and the patterns of its tests. The
// tests are a fixed list of 15 kinds under five headings; a kind's patterns are typed into its
// cell (kinds that allow it) or edited in the kind's own window (Edit). Report links, URLs, text
// and files dropped on the dialog are added to the test they belong to.
//
// Callers hand in a copy when Cancel is to leave their filter untouched: changes made through
// cells, Edit and drops stay in the object even after Cancel.
//
// The server-name test (kind 20) never matches in the engine. It has no row, unless the filter
// holds server-name patterns (from an older library): then a greyed row says so, and OK offers
// to remove them.
#pragma once

#include <QTimer>

#include "analyser/widgets/modal_form.h"

class CheckedEditDelegate;
class ClsFilter;
class DropTarget;
class ITest;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

class FormFilter final : public ModalForm {
    Q_OBJECT

public:
    // The drop kinds the dialog takes (the tag of its drop timer).
    static constexpr const char* kAcceptedDrops = "Lv2Link Url Text Files";
    static constexpr int kServerNameTest = 20;

    explicit FormFilter(QWidget* parent = nullptr);

    [[nodiscard]] ClsFilter* Filter() const { return filter_; }
    void SetFilter(ClsFilter* filter) { filter_ = filter; }
    // When set as the dialog is first shown, the current drop is applied at once.
    void SetDropPending(bool pending) { drop_pending_ = pending; }
    [[nodiscard]] bool DropPending() const { return drop_pending_; }
    // Refreshes the dialog from the filter: with include_fields also name, comments and action;
    // always the patterns column.
    void UpdateUi(bool include_fields);

    // The row of a test kind (nullptr for none).
    [[nodiscard]] QTreeWidgetItem* RowOf(int test_id) const;
    // Applies the current drop (the drop timer's tick).
    void ApplyDrop();
    // The Edit button.
    void EditSelectedTest();

    [[nodiscard]] QLineEdit* EditName() const { return edit_name_; }
    [[nodiscard]] QLineEdit* EditComments() const { return edit_comments_; }
    [[nodiscard]] QRadioButton* OptExclude() const { return opt_exclude_; }
    [[nodiscard]] QRadioButton* OptInclude() const { return opt_include_; }
    [[nodiscard]] QTreeWidget* ListMain() const { return list_main_; }
    [[nodiscard]] QPushButton* ButEdit() const { return but_edit_; }
    [[nodiscard]] QLabel* LabDesc() const { return lab_desc_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QTimer* TimerDnd() { return &timer_dnd_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildRows();
    [[nodiscard]] int OpeningWidth() const;
    void SyncServerNameRow();
    [[nodiscard]] ITest* TestOfRow(const QTreeWidgetItem* item) const;
    [[nodiscard]] static int IdOfRow(const QTreeWidgetItem* item);
    void OnRowClicked(QTreeWidgetItem* item, int column);
    void CommitCell(const QModelIndex& index, const QString& text);
    void OnNameEdited();
    void OnOk();
    [[nodiscard]] bool CheckLines();
    [[nodiscard]] bool OfferToRemoveServerNames();
    [[nodiscard]] bool HasListedTest() const;

    ClsFilter* filter_ = nullptr;
    bool drop_pending_ = false;
    bool updating_ = false;
    QLineEdit* edit_name_;
    QRadioButton* opt_exclude_;
    QRadioButton* opt_include_;
    QLineEdit* edit_comments_;
    QTreeWidget* list_main_;
    CheckedEditDelegate* delegate_;
    QPushButton* but_edit_;
    QLabel* lab_desc_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
    QTimer timer_dnd_;
    DropTarget* drop_target_ = nullptr;
};
