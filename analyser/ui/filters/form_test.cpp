/*
 * Edits the patterns of one test and its case and wildcard options. Add, Edit, Delete and typing
 * in a row change the test's own pattern list at once, and the rows are then brought into line
 * with it; the two check boxes reach the test only at OK. OK validates each row before it rebuilds
 * the pattern list from the rows. The test must be set before Init, and Init must run before the
 * window is shown, because it decides whether the first showing goes straight to Add. Positions in
 * the pattern list count from 1, rows from 0.
 */
#include "analyser/ui/filters/form_test.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/common/text_codec.h"
#include "analyser/filters/i_test.h"
#include "analyser/ui/filters/checked_edit_delegate.h"
#include "analyser/ui/filters/filter_ui_support.h"
#include "analyser/reports/xsl_transform.h"
#include "filter_text_format.h"

using FilterUi::Q;
using FilterUi::S;

FormTest::FormTest(QWidget* parent)
    : TestEditForm(parent),
      list_patterns_(new QTreeWidget(this)),
      delegate_(new CheckedEditDelegate(
          [](const QModelIndex& index) { return index.isValid(); },
          [this](const QModelIndex& index, const QString& text) { CommitEdit(index, text); },
          this)),
      but_add_(FilterUi::Button(this, "ButAdd", tr("&Add..."))),
      but_edit_(FilterUi::Button(this, "ButEdit", tr("&Edit..."))),
      but_delete_(FilterUi::Button(this, "ButDelete", tr("&Delete"))),
      check_case_sensitive_(new QCheckBox(tr("Match &case exactly"), this)),
      check_use_wildcards_(new QCheckBox(tr("Use &wildcards if present"), this)),
      but_ok_(FilterUi::Button(this, "ButOK", tr("OK"))),
      but_cancel_(FilterUi::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(FilterUi::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QStringLiteral("FormTest"));
    setWindowTitle(tr("Test"));
    list_patterns_->setObjectName(QStringLiteral("ListPatterns"));
    list_patterns_->setHeaderLabels({tr("Pattern")});
    list_patterns_->setRootIsDecorated(false);
    list_patterns_->setItemDelegate(delegate_);
    // Double-click is left out of the triggers because it is connected to OnEdit, which opens the
    // pattern window instead of editing in the row.
    list_patterns_->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::SelectedClicked);
    check_case_sensitive_->setObjectName(QStringLiteral("CheckCaseSensitive"));
    check_use_wildcards_->setObjectName(QStringLiteral("CheckUseWildcards"));

    auto* label1 =
        FilterUi::CaptionLabel(this, "Label1", tr("&Match any of the following patterns:"));
    label1->setBuddy(list_patterns_);
    auto* side = new QVBoxLayout;
    side->addWidget(but_add_);
    side->addWidget(but_edit_);
    side->addWidget(but_delete_);
    side->addStretch(1);
    auto* list_row = new QHBoxLayout;
    list_row->addWidget(list_patterns_, 1);
    list_row->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addLayout(list_row, 1);
    layout->addWidget(check_case_sensitive_);
    layout->addWidget(check_use_wildcards_);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    resize(480, 360);

    connect(list_patterns_, &QTreeWidget::itemSelectionChanged, this, &FormTest::UpdateButtons);
    connect(list_patterns_, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    connect(but_add_, &QPushButton::clicked, this, &FormTest::OnAdd);
    connect(but_edit_, &QPushButton::clicked, this, &FormTest::OnEdit);
    connect(but_delete_, &QPushButton::clicked, this, &FormTest::OnDelete);
    connect(but_ok_, &QPushButton::clicked, this, &FormTest::OnOk);
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [this] {
        // The topic depends on the test kind: id 5 gives "FormTest5", and without a test it is
        // plain "FormTest".
        Help::ShowOnlineHelp("FormTest" +
                             (test_ != nullptr ? std::to_string(test_->Id()) : std::string()));
    });
}

void FormTest::Init() {
    if (test_ != nullptr) {
        // An option the kind does not support is greyed but still shows the test's current
        // setting, which OK then writes back unchanged.
        check_case_sensitive_->setEnabled(test_->CanCaseSensitive());
        check_use_wildcards_->setEnabled(test_->CanUseWildcards());
        check_case_sensitive_->setChecked(test_->CaseSensitive());
        check_use_wildcards_->setChecked(test_->UseWildcards());
        setWindowTitle(tr("Test: ") + Q(XslLib::ProperCaseWords(test_->Title())));
    }
    Refill(std::nullopt);
    // Init may run again to refresh the window. Only the first run decides whether Add opens by
    // itself, so a list emptied later does not bring it up.
    if (initialised_) return;
    add_at_once_ = list_patterns_->topLevelItemCount() == 0;
    initialised_ = true;
}

void FormTest::showEvent(QShowEvent* event) {
    TestEditForm::showEvent(event);
    if (!add_at_once_) return;
    // Cleared before the call is queued, so showing the window again does not start another Add.
    add_at_once_ = false;
    // The zero timer defers Add to the event loop, so this show event finishes before a modal
    // pattern window opens on top.
    QTimer::singleShot(0, this, &FormTest::OnAdd);
}

// Gives the position counted from 1, as the pattern list expects, so row 0 yields 1. A current row
// that is not selected counts as no selection.
std::optional<int> FormTest::SelectedPosition() const {
    QTreeWidgetItem* item = list_patterns_->currentItem();
    if (item == nullptr || !item->isSelected()) return std::nullopt;
    return list_patterns_->indexOfTopLevelItem(item) + 1;
}

void FormTest::Refill(std::optional<int> position) {
    // Without a given position the present selection is kept. It has to be read before clear,
    // which removes the rows it is taken from.
    if (!position) position = SelectedPosition();
    list_patterns_->clear();
    if (test_ != nullptr) {
        for (const std::string& pattern : test_->TestPatterns()) {
            auto* item = new QTreeWidgetItem(list_patterns_, {Q(pattern)});
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
    }
    const int count = list_patterns_->topLevelItemCount();
    // After the last of three patterns is deleted, position 3 is lowered to 2 and the new last row
    // is selected. After the only pattern is deleted it becomes 0, and nothing is selected.
    if (position && *position > count) position = count;
    if (position && *position >= 1) {
        QTreeWidgetItem* item = list_patterns_->topLevelItem(*position - 1);
        list_patterns_->setCurrentItem(item);
        item->setSelected(true);
    }
    UpdateButtons();
}

void FormTest::UpdateButtons() {
    const bool selected = SelectedPosition().has_value();
    but_edit_->setEnabled(selected);
    but_delete_->setEnabled(selected);
}

void FormTest::OnAdd() {
    if (test_ == nullptr) return;
    std::unique_ptr<ITestPatternForm> form = test_->PatternForm();
    if (!form) return;
    // The pattern window gets its test and an empty text before Init, which prepares it from them.
    form->SetTest(test_);
    form->SetAsString({});
    form->Init();
    if (FilterUi::ShowFormOver(this, *form) == kOk) {
        const std::string value(TextCodec::TrimBlanks(form->AsString()));
        if (!value.empty()) {
            // A pattern window that does not check its value may hand over a control
            // character, which the pattern list refuses.
            if (!test_->TestPatterns().Add(value, true) &&
                FilterTextFormat::HoldsForbiddenByte(value))
                test_->ShowSingleLineError();
            // Passing the count selects the last row, where a newly appended pattern stands.
            Refill(test_->TestPatterns().Count());
        }
    }
    // Runs after OK and Cancel alike, so the window no longer refers to the test when it is
    // destroyed at the end of this method.
    form->SetTest(nullptr);
}

void FormTest::OnEdit() {
    const std::optional<int> position = SelectedPosition();
    if (!position || test_ == nullptr) {
        UpdateButtons();
        return;
    }
    std::unique_ptr<ITestPatternForm> form = test_->PatternForm();
    if (!form) return;
    form->SetTest(test_);
    form->SetAsString(S(list_patterns_->topLevelItem(*position - 1)->text(0)));
    form->Init();
    if (FilterUi::ShowFormOver(this, *form) == kOk) {
        if (!test_->TestPatterns().UpdateItemString(*position, form->AsString()))
            test_->ShowSingleLineError();
        // Rebuilds the rows from the test even after a refused update, so the list shows what the
        // test really holds, with the same position selected.
        Refill(std::nullopt);
    }
    form->SetTest(nullptr);
}

void FormTest::OnDelete() {
    const std::optional<int> position = SelectedPosition();
    if (!position || test_ == nullptr) {
        UpdateButtons();
        return;
    }
    test_->TestPatterns().Remove(*position);
    Refill(position);
}

void FormTest::CommitEdit(const QModelIndex& index, const QString& text) {
    if (test_ == nullptr) return;
    // Refused text changes neither the test nor the row here. Accepted text goes to the test
    // first, and the row follows only if the update succeeds, which keeps the two in step.
    if (!test_->ValidatePattern(S(text))) {
        test_->ShowSingleLineError();
        return;
    }
    if (test_->TestPatterns().UpdateItemString(index.row() + 1, S(text)))
        list_patterns_->topLevelItem(index.row())->setText(0, text);
}

void FormTest::OnOk() {
    // Must come first: text typed in a row arrives through the delegate and CommitEdit, and the
    // loops below read the rows.
    delegate_->Flush();
    if (test_ == nullptr) {
        Finish(kOk);
        return;
    }
    for (int i = 0; i < list_patterns_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_patterns_->topLevelItem(i);
        if (test_->ValidatePattern(S(item->text(0)))) continue;
        // Stops at the first invalid row and selects it with the focus on Edit, so the user can
        // open it directly. The options have not been written to the test at this point.
        list_patterns_->setCurrentItem(item);
        item->setSelected(true);
        UpdateButtons();
        test_->ShowSingleLineError();
        but_edit_->setFocus();
        return;
    }
    test_->SetCaseSensitive(check_case_sensitive_->isChecked());
    test_->SetUseWildcards(check_use_wildcards_->isChecked());
    ClsTestPatterns& patterns = test_->TestPatterns();
    // The rows hold their own text, so they survive the clearing and the patterns are added again
    // in row order. Without the clearing, each would be added to a list that already holds it.
    patterns.Clear();
    for (int i = 0; i < list_patterns_->topLevelItemCount(); ++i)
        patterns.Add(S(list_patterns_->topLevelItem(i)->text(0)), true);
    Finish(kOk);
}
