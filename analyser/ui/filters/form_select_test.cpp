/*
 * Decides which test kind receives a dropped value and what text it gets, asking the user only
 * when several kinds fit. ChooseTestForDrop settles the special cases first, then fills a chooser
 * from the shared OleDnd state and lets the number of rows decide whether to give up, take the
 * single row or show the dialog. Each row carries a test id and that kind's guess of the value.
 * The result goes back through the value parameter and is also stored in
 * OleDnd::CurrentDroppedValue.
 */
#include "analyser/ui/filters/form_select_test.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analyser/app/ole_dnd_state.h"
#include "analyser/common/help.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/filters/cls_tests.h"
#include "analyser/ui/filters/filter_ui_support.h"
#include "analyser/widgets/utils_widgets.h"

using FilterUi::Q;
using FilterUi::S;

namespace {

// The id is stored in column 0 as text, so Init compares strings, while TakeOnlyRow and OnOk
// convert it back to a number.
constexpr int kIdRole = Qt::UserRole;
constexpr int kServerNameTest = 20;

}  // namespace

FormSelectTest::FormSelectTest(QWidget* parent)
    : ModalForm(parent),
      lab_url_(FilterUi::ValueLabel(this, "LabUrl")),
      list_tests_(new QTreeWidget(this)),
      edit_value_to_use_(new QLineEdit(this)),
      but_ok_(FilterUi::Button(this, "ButOK", tr("OK"))),
      but_cancel_(FilterUi::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(FilterUi::Button(this, "Command3", tr("&Help"))) {
    setObjectName(QStringLiteral("FormSelectTest"));
    setWindowTitle(tr("Select Test"));
    list_tests_->setObjectName(QStringLiteral("ListTests"));
    list_tests_->setHeaderLabels({tr("Test"), tr("Interpret as")});
    list_tests_->setRootIsDecorated(false);
    list_tests_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    edit_value_to_use_->setObjectName(QStringLiteral("EditValueToUse"));
    lab_url_->setFrameShape(QFrame::StyledPanel);

    auto* label3 = FilterUi::CaptionLabel(this, "Label3", tr("&What type of value is it?"));
    label3->setBuddy(list_tests_);
    auto* label4 = FilterUi::CaptionLabel(this, "Label4", tr("&Edit the value if desired:"));
    label4->setBuddy(edit_value_to_use_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FilterUi::CaptionLabel(this, "Label1", tr("You have dropped this value:")));
    layout->addWidget(lab_url_);
    layout->addWidget(label3);
    layout->addWidget(list_tests_, 1);
    layout->addWidget(label4);
    layout->addWidget(edit_value_to_use_);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    resize(520, 400);

    // A click on the row that is already selected does not change the selection, so this signal is
    // needed as well: it puts the row's guess back after the user has edited the value.
    connect(list_tests_, &QTreeWidget::itemClicked, this, &FormSelectTest::OnChoose);
    connect(list_tests_, &QTreeWidget::itemSelectionChanged, this, &FormSelectTest::OnChoose);
    connect(list_tests_, &QTreeWidget::itemDoubleClicked, this, &FormSelectTest::OnOk);
    connect(but_ok_, &QPushButton::clicked, this, &FormSelectTest::OnOk);
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

FormSelectTest::~FormSelectTest() = default;

void FormSelectTest::Init() {
    // A fresh set of tests serves for guessing and validating. It must exist before FillList walks
    // it, and it is kept as a member because OnOk looks up the chosen kind in it.
    tests_ = std::make_unique<ClsTests>();
    lab_url_->setText(Q(init_value_));
    edit_value_to_use_->setText(Q(init_value_));
    value_to_use_ = init_value_;
    FillList();
    const QString tag = QString::number(test_id_);
    for (int i = 0; i < list_tests_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_tests_->topLevelItem(i);
        if (item->data(0, kIdRole).toString() != tag) continue;
        list_tests_->setCurrentItem(item);
        break;
    }
    // If no row has the preset id, as with dropped text whose id is 0, nothing is selected and the
    // box keeps the dropped value unchanged.
    if (list_tests_->currentItem() != nullptr)
        edit_value_to_use_->setText(list_tests_->currentItem()->text(1));
}

void FormSelectTest::FillList() {
    // The blanks on both sides make the search match whole ids: " 2 " is not found in " 12 20 ".
    // This relies on TestIds having a blank before its first id and after its last.
    const std::string key = " " + std::to_string(OleDnd::LinkedTestId) + " ";
    const bool names_a_test = OleDnd::LinkedTestId != 0;
    const std::string_view drop_kind = OleDnd::DropKindName();
    list_tests_->clear();
    for (const auto& test : *tests_) {
        if (test->Id() == kServerNameTest) continue;
        if (!test->AcceptsDragType(drop_kind)) continue;
        if (names_a_test && test->TestIds().find(key) == std::string_view::npos) continue;
        // A value from a report link is guessed as the kind's own; text and URLs come from
        // nowhere in particular (drop id 0), so a URL gives the client test its host.
        const int drop_id = names_a_test ? test->Id() : 0;
        // Trimming comes before the empty check, so a guess made only of blanks drops the kind
        // from the list too.
        const std::string guess(
            TextCodec::TrimBlanks(test->GuessFromDroppedValue(drop_id, init_value_)));
        if (guess.empty()) continue;
        auto* item = new QTreeWidgetItem(list_tests_, {Q(test->Title()), Q(guess)});
        item->setData(0, kIdRole, QString::number(test->Id()));
    }
}

int FormSelectTest::ListTestsListCount() const {
    return list_tests_->topLevelItemCount();
}

void FormSelectTest::TakeOnlyRow() {
    // Relies on Init having run: it fills the list and sets value_to_use_ to the dropped value.
    // When a link names a test that value is kept, and otherwise the row's guess replaces it.
    if (ListTestsListCount() != 1) return;
    const QTreeWidgetItem* item = list_tests_->topLevelItem(0);
    test_id_ = item->data(0, kIdRole).toString().toInt();
    if (OleDnd::LinkedTestId == 0) value_to_use_ = S(item->text(1));
}

void FormSelectTest::OnChoose() {
    const QTreeWidgetItem* item = list_tests_->currentItem();
    // Clearing the selection also triggers this slot while the current item may remain, so the
    // isSelected check keeps the box's text in that case.
    if (item != nullptr && item->isSelected()) edit_value_to_use_->setText(item->text(1));
}

void FormSelectTest::OnOk() {
    const QTreeWidgetItem* item = list_tests_->currentItem();
    // OK without a selected row does nothing and leaves the dialog open.
    if (item == nullptr || !item->isSelected()) return;
    const int id = item->data(0, kIdRole).toString().toInt();
    const ITest* test = tests_->ItemById(id);
    if (test == nullptr) return;
    const std::string value = S(edit_value_to_use_->text());
    // Nothing is stored until the chosen kind accepts the value; after a refusal the dialog stays
    // open with the text still there to correct.
    if (!test->ValidatePattern(value)) {
        test->ShowSingleLineError();
        return;
    }
    test_id_ = id;
    value_to_use_ = std::string(TextCodec::TrimBlanks(value));
    OleDnd::CurrentDroppedValue = value_to_use_;
    Finish(kOk);
}

namespace OleDnd {

std::int32_t ChooseTestForDrop(QWidget* over, std::string& value) {
    // Reset first, so each return that comes before the chooser is shown leaves the flag false,
    // whatever the previous drop set.
    TestChosenByUser = false;
    if (DropKind == kDropFiles && DroppedFileCount > 1) {
        UiHooks::MessageBox("Please drop only one file at a time.", MsgButtons::Ok,
                            MsgIcon::Information);
        return -1;
    }
    // An action link such as 101 returns here with value left as the caller passed it, since no
    // chooser has run.
    if (DropKind == kDropLink && LinkedTestId >= 101) return LinkedTestId;
    if (DropKind == kDropLink && LinkedTestId == kServerNameTest) {
        UiHooks::MessageBox(
            "This report link is for the Server name test, which never matches any request, so "
            "it cannot be added to a filter.",
            MsgButtons::Ok, MsgIcon::Exclamation);
        return -1;
    }
    FormSelectTest chooser(over != nullptr ? over->window() : nullptr);
    // The value and the id must be set before Init, which reads both to build the list and
    // preselect a row.
    chooser.SetInitValue(CurrentDroppedValue);
    chooser.SetTestId(LinkedTestId);
    chooser.Init();
    const int rows = chooser.ListTestsListCount();
    if (rows == 0) return -1;
    if (rows == 1) {
        chooser.TakeOnlyRow();
    } else {
        Utils::OffsetFormFromOwner(over != nullptr ? over->window() : nullptr, &chooser);
        // Set before the dialog opens, so it stays true even when the user cancels and -1 is
        // returned.
        TestChosenByUser = true;
        if (chooser.ShowModal() != ModalForm::kOk) return -1;
    }
    value = chooser.ValueToUse();
    // OnOk has already stored this for the dialog; the single-row path does not go through OnOk
    // and needs it here.
    CurrentDroppedValue = value;
    return chooser.TestId();
}

}  // namespace OleDnd
