/*
 * Edits one filter in place. Name, comments and action are loaded into fields and written back on
 * OK, while test patterns reach the filter as soon as a cell or a test's dialog is confirmed. The
 * test ids in kRows tie a row, its test and a drop together. Cell edits arrive through the
 * delegate in CommitCell, dialog edits through a clone, and drops through a timer in ApplyDrop;
 * UpdateUi(false) redraws the rows after the last two. A waiting cell edit must be flushed before
 * Edit or OK reads the cells.
 */
#include "analyser/ui/filters/form_filter.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>

#include "analyser/app/drop_actions.h"
#include "analyser/app/ole_dnd_state.h"
#include "analyser/common/display_text.h"
#include "analyser/common/help.h"
#include "analyser/common/pattern_text.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/filters/cls_filter.h"
#include "analyser/ui/filters/checked_edit_delegate.h"
#include "analyser/ui/filters/drop_target.h"
#include "analyser/ui/filters/filter_ui_support.h"
#include "analyser/ui/filters/form_select_test.h"

using FilterUi::Q;
using FilterUi::S;

namespace {

constexpr int kIdRole = Qt::UserRole;

// One line of the fixed test list. The list must start with a heading, because BuildRows hangs a
// test under the last heading it made.
struct GridRow {
    const char* text;
    int test_id;  // 0 for a heading
};

// The fixed rows of the test list: five headings, each followed by its kinds.
constexpr std::array<GridRow, 20> kRows = {{
    {"Client characteristics", 0},
    {"Client IP address or DNS name", 2},
    {"Authenticated user name", 4},
    {"Browser brand", 21},
    {"User agent category", 19},
    {"User agent string", 3},
    {"Content", 0},
    {"URL", 8},
    {"File name", 10},
    {"Directory", 9},
    {"Content type", 13},
    {"Request", 0},
    {"Query string parameter", 11},
    {"Return code", 14},
    {"Referrer", 0},
    {"Referring page", 18},
    {"Originating referrer", 7},
    {"Visit characteristics", 0},
    {"Entry page", 5},
    {"Exit page", 6},
}};

constexpr std::string_view kNoTestsMessage =
    "The filter is not valid because it does not have any tests defined.\n\n"
    "Please select at least one test and click Edit to specify the test values.\n\n"
    "You may also click Cancel to close the window without accepting the filter.";

}  // namespace

FormFilter::FormFilter(QWidget* parent)
    : ModalForm(parent),
      edit_name_(new QLineEdit(this)),
      opt_exclude_(new QRadioButton(tr("E&xclude"), this)),
      opt_include_(new QRadioButton(tr("I&nclude"), this)),
      edit_comments_(new QLineEdit(this)),
      list_main_(new QTreeWidget(this)),
      delegate_(new CheckedEditDelegate(
          [this](const QModelIndex& index) {
              // Only the Patterns column of a test row qualifies; a heading has id 0 and therefore
              // no test.
              const ITest* test =
                  index.column() == 1 ? TestOfRow(list_main_->itemFromIndex(index)) : nullptr;
              return test != nullptr && test->CanEditDisplayLine() && test->Id() != kServerNameTest;
          },
          [this](const QModelIndex& index, const QString& text) { CommitCell(index, text); },
          this)),
      but_edit_(FilterUi::Button(this, "ButEdit", tr("&Edit..."))),
      lab_desc_(FilterUi::ValueLabel(this, "LabDesc")),
      but_ok_(FilterUi::Button(this, "ButOK", tr("OK"))),
      but_cancel_(FilterUi::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(FilterUi::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QStringLiteral("FormFilter"));
    setWindowTitle(tr("Filter Properties"));
    edit_name_->setObjectName(QStringLiteral("EditName"));
    edit_comments_->setObjectName(QStringLiteral("EditComments"));
    opt_exclude_->setObjectName(QStringLiteral("OptAction0"));
    opt_include_->setObjectName(QStringLiteral("OptAction1"));
    auto* action_group = new QButtonGroup(this);
    action_group->addButton(opt_exclude_, 0);
    action_group->addButton(opt_include_, 1);
    list_main_->setObjectName(QStringLiteral("ListMain"));
    list_main_->setHeaderLabels({tr("Test"), tr("Patterns")});
    list_main_->setItemDelegate(delegate_);
    // With no triggers set, a cell opens only through the editItem call in OnRowClicked, after the
    // description and the Edit button have been updated.
    list_main_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_main_->setRootIsDecorated(false);
    list_main_->setItemsExpandable(false);
    list_main_->setIndentation(16);
    list_main_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list_main_->header()->setStretchLastSection(true);
    but_edit_->setEnabled(false);
    lab_desc_->setMinimumHeight(lab_desc_->fontMetrics().lineSpacing() * 3);
    lab_desc_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    timer_dnd_.setObjectName(QStringLiteral("TimerDnd"));
    // By the time this fires the drop event has returned, so ApplyDrop is free to open dialogs. It
    // is single shot because a drop is to be applied once.
    timer_dnd_.setInterval(100);
    timer_dnd_.setSingleShot(true);

    auto* action_row = new QHBoxLayout;
    action_row->addWidget(opt_exclude_);
    action_row->addWidget(opt_include_);
    action_row->addStretch(1);
    auto* fields = new QFormLayout;
    auto* label1 = FilterUi::CaptionLabel(this, "Label1", tr("&Name:"));
    label1->setBuddy(edit_name_);
    auto* label3 = FilterUi::CaptionLabel(this, "Label3", tr("&Action:"));
    label3->setBuddy(opt_exclude_);
    auto* label4 = FilterUi::CaptionLabel(this, "Label4", tr("&Comments:"));
    label4->setBuddy(edit_comments_);
    fields->addRow(label1, edit_name_);
    fields->addRow(label3, action_row);
    fields->addRow(label4, edit_comments_);

    auto* lab_list = FilterUi::CaptionLabel(
        this, "LabListMain",
        tr("&List of tests that this filter should make. Note that ALL defined tests must match "
           "a given request (or visit) in order for the filter to take effect."));
    lab_list->setBuddy(list_main_);
    auto* edit_row = new QHBoxLayout;
    edit_row->addStretch(1);
    edit_row->addWidget(but_edit_);
    auto* frame1 = new QGroupBox(tr("Description"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* frame1_layout = new QVBoxLayout(frame1);
    frame1_layout->addWidget(lab_desc_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(lab_list);
    layout->addWidget(list_main_, 1);
    layout->addLayout(edit_row);
    layout->addWidget(frame1);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    // The rows come before the resize, since OpeningWidth measures the test names in column 0.
    BuildRows();
    resize(OpeningWidth(), 640);
    // DropTarget's filter is installed later and so runs first; it lets focus events through to
    // this one.
    for (QWidget* field :
         {static_cast<QWidget*>(edit_name_), static_cast<QWidget*>(edit_comments_),
          static_cast<QWidget*>(opt_exclude_), static_cast<QWidget*>(opt_include_)})
        field->installEventFilter(this);
    // Made after the controls and layouts, so that it finds them when it collects the window's
    // children.
    drop_target_ = new DropTarget(this, QString::fromLatin1(kAcceptedDrops), &timer_dnd_);

    connect(edit_name_, &QLineEdit::textChanged, this, &FormFilter::OnNameEdited);
    connect(list_main_, &QTreeWidget::itemClicked, this, &FormFilter::OnRowClicked);
    connect(but_edit_, &QPushButton::clicked, this, &FormFilter::EditSelectedTest);
    connect(&timer_dnd_, &QTimer::timeout, this, &FormFilter::ApplyDrop);
    connect(but_ok_, &QPushButton::clicked, this, &FormFilter::OnOk);
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

int FormFilter::OpeningWidth() const {
    // The test names take what they need and the patterns keep room for a typical pattern,
    // however large the font; never wider than the screen.
    constexpr int kDesignWidth = 620;
    // sizeHintForColumn is public in QAbstractItemView but protected in QTreeView, hence the cast.
    const auto* view = static_cast<const QAbstractItemView*>(list_main_);
    const int tests =
        std::max(view->sizeHintForColumn(0), list_main_->header()->sectionSizeHint(0));
    const int patterns = list_main_->fontMetrics().averageCharWidth() * 40;
    const QMargins margins = layout()->contentsMargins();
    const int chrome = margins.left() + margins.right() + 2 * list_main_->frameWidth() +
                       list_main_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    // With 250 pixels for the names, 40 characters of 7 pixels and 50 for the frame the sum is
    // 580, so the design width of 620 stands. With 400 for the names and characters of 12 pixels
    // it is 930, which then gives way only to a narrower screen.
    int width = std::max(kDesignWidth, tests + patterns + chrome);
    if (const QScreen* screen = this->screen())
        width = std::min(width, screen->availableGeometry().width());
    return width;
}

void FormFilter::BuildRows() {
    list_main_->clear();
    QTreeWidgetItem* heading = nullptr;
    for (const GridRow& row : kRows) {
        if (row.test_id == 0) {
            heading = new QTreeWidgetItem(list_main_, {tr(row.text)});
            QFont bold = heading->font(0);
            bold.setBold(true);
            heading->setFont(0, bold);
            heading->setData(0, kIdRole, 0);
            // Naming the flags drops the default ones for dragging and dropping items and leaves a
            // heading without ItemIsEditable.
            heading->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            continue;
        }
        auto* item = new QTreeWidgetItem(heading, {tr(row.text)});
        item->setData(0, kIdRole, row.test_id);
        // editItem opens nothing on a row without ItemIsEditable, so test rows carry it whatever
        // their kind; the delegate then decides whether the cell may really be edited.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    }
    list_main_->expandAll();
}

// No item and a heading both give 0, so callers need a single check for "not a test".
int FormFilter::IdOfRow(const QTreeWidgetItem* item) {
    return item == nullptr ? 0 : item->data(0, kIdRole).toInt();
}

// Searches the rows in the grid and not kRows, so the added Server name row is found as well. The
// answer is nullptr for an id that has no row.
QTreeWidgetItem* FormFilter::RowOf(int test_id) const {
    for (int h = 0; h < list_main_->topLevelItemCount(); ++h) {
        QTreeWidgetItem* heading = list_main_->topLevelItem(h);
        for (int i = 0; i < heading->childCount(); ++i)
            if (IdOfRow(heading->child(i)) == test_id) return heading->child(i);
    }
    return nullptr;
}

// The pointer leads to the filter's own test, so a change made through it is a change to the
// filter.
ITest* FormFilter::TestOfRow(const QTreeWidgetItem* item) const {
    const int id = IdOfRow(item);
    if (filter_ == nullptr || id < 1) return nullptr;
    return filter_->Tests().ItemById(id);
}

// Keeps the extra Server name row in step with the filter: present while that test has patterns,
// gone otherwise. filter_ must be set.
void FormFilter::SyncServerNameRow() {
    const ITest* server = filter_->Tests().ItemById(kServerNameTest);
    const bool holds = server != nullptr && server->TestPatterns().Count() > 0;
    QTreeWidgetItem* row = RowOf(kServerNameTest);
    if (!holds) {
        // Deleting an item also takes it out of the tree, and deleting a null pointer does
        // nothing, so a row that was never added needs no check.
        delete row;
        return;
    }
    if (row == nullptr) {
        // Return code (14) is among the fixed rows, so it is there once BuildRows has run; its
        // parent is the Request heading.
        QTreeWidgetItem* request = RowOf(14)->parent();
        row = new QTreeWidgetItem(request, {tr("Server name (never matches)")});
        row->setData(0, kIdRole, kServerNameTest);
        row->setFlags(Qt::NoItemFlags);  // greyed: it cannot be chosen, edited or dropped on
        row->setToolTip(0, tr("The Server name test never matches any request; OK offers to "
                              "remove its patterns."));
    }
    row->setText(1, Q(server->AsDisplayString()));
}

// Reloads the window from the filter. With include_fields false the name, comments and action stay
// as they are on screen, so typing that OK has not stored yet survives a refresh of the test rows.
void FormFilter::UpdateUi(bool include_fields) {
    if (filter_ == nullptr) return;
    // setText below raises textChanged; the flag stops OnNameEdited from taking a loaded name for
    // a typed one and changing the automatic naming.
    updating_ = true;
    if (include_fields) {
        edit_name_->setText(Q(filter_->Name()));
        edit_comments_->setText(Q(filter_->Comments()));
        // An action that is neither 0 nor 1 shows no choice; OK then stores Exclude unless
        // Include is chosen.
        opt_include_->setChecked(filter_->Action() == ClsFilter::kInclude);
        opt_exclude_->setChecked(filter_->Action() == ClsFilter::kExclude);
    }
    for (const GridRow& row : kRows) {
        if (row.test_id == 0) continue;
        const ITest* test = filter_->Tests().ItemById(row.test_id);
        RowOf(row.test_id)->setText(1, test != nullptr ? Q(test->AsDisplayString()) : QString());
    }
    SyncServerNameRow();
    updating_ = false;
}

void FormFilter::OnNameEdited() {
    if (updating_ || filter_ == nullptr) return;
    // Blanks count as no name: two spaces switch automatic naming on, "Bots" switches it off.
    filter_->SetAutoName(TextCodec::TrimBlanks(S(edit_name_->text())).empty());
}

bool FormFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == edit_name_)
            lab_desc_->setText(
                tr("Enter a short, descriptive name for this filter.  If you leave it blank then "
                   "a name will be created automatically."));
        else if (watched == edit_comments_)
            lab_desc_->setText(
                tr("You can use this field to enter a longer description for this "
                   "filter (optional)."));
        else if (watched == opt_exclude_ || watched == opt_include_)
            lab_desc_->setText(
                tr("Use these radio buttons to specify whether requests that "
                   "match this filter will be included or excluded from the "
                   "results."));
    }
    // The event is passed on in any case; showing a hint does not use it up.
    return ModalForm::eventFilter(watched, event);
}

void FormFilter::OnRowClicked(QTreeWidgetItem* item, int /*column*/) {
    const ITest* test = TestOfRow(item);
    // A click on a heading ends here, clearing the hint and disabling Edit, so neither is left
    // over from the test clicked before.
    if (test == nullptr) {
        lab_desc_->clear();
        but_edit_->setEnabled(false);
        return;
    }
    lab_desc_->setText(Q(test->DescHint()));
    but_edit_->setEnabled(true);
    // Kinds that can be written on one line open for typing at once, and the Edit button stays
    // available for them too.
    if (test->CanEditDisplayLine()) list_main_->editItem(item, 1);
}

// Called by the delegate once the cell's editor has closed. Refused text reaches neither the test
// nor the cell, which goes on showing the old patterns.
void FormFilter::CommitCell(const QModelIndex& index, const QString& text) {
    QTreeWidgetItem* item = list_main_->itemFromIndex(index);
    ITest* test = TestOfRow(item);
    if (test == nullptr || !test->CanEditDisplayLine()) return;
    if (!test->ValidateSingleLine(S(text))) {
        test->ShowSingleLineError();
        return;
    }
    test->SetAsSingleLine(S(text));
    // Filled from the test and not from the typed text, so the cell shows the line as the test
    // writes it.
    item->setText(1, Q(test->AsDisplayString()));
}

void FormFilter::EditSelectedTest() {
    // Text still in an open cell editor has to reach the test before the test is cloned, or the
    // dialog would start from the old patterns.
    delegate_->Flush();
    QTreeWidgetItem* item = list_main_->currentItem();
    ITest* test = TestOfRow(item);
    if (test == nullptr || IdOfRow(item) == kServerNameTest) return;
    // The dialog works on a clone, so leaving it without OK changes nothing in the filter.
    std::unique_ptr<ITest> copy = test->Clone();
    if (copy->CanEditDisplayLine()) copy->SetAsSingleLine(S(item->text(1)));
    std::unique_ptr<ITestForm> form = copy->EditForm();
    if (!form) return;
    form->SetTest(copy.get());
    form->Init();
    if (FilterUi::ShowFormOver(this, *form) == kOk) {
        // The result goes into the existing test object, which the filter goes on holding; the
        // clone is thrown away.
        test->Absorb(*copy);
        UpdateUi(false);
    }
    // Releases the clone from the form before both are destroyed at the end of the function, the
    // form first.
    form->SetTest(nullptr);
}

// Validates the text shown for the one-line kinds and stores it in their tests. It stops at the
// first line refused, with the lines before it already stored. filter_ must be set.
bool FormFilter::CheckLines() {
    for (const GridRow& row : kRows) {
        ITest* test = row.test_id > 0 ? filter_->Tests().ItemById(row.test_id) : nullptr;
        if (test == nullptr || !test->CanEditDisplayLine()) continue;
        const std::string line(TextCodec::TrimBlanks(S(RowOf(row.test_id)->text(1))));
        // A blank line is passed over without a check; whether any test is left at all is for
        // HasListedTest to decide.
        if (line.empty()) continue;
        if (!test->ValidateSingleLine(line)) {
            test->ShowSingleLineError();
            return false;
        }
        test->SetAsSingleLine(line);
    }
    return true;
}

// Both answers give true: Yes clears the patterns, No keeps them, and OK carries on either way.
bool FormFilter::OfferToRemoveServerNames() {
    ITest* server = filter_->Tests().ItemById(kServerNameTest);
    if (server == nullptr || server->TestPatterns().Count() == 0) return true;
    const std::string question =
        "This filter has a Server name test (" + server->AsDisplayString() +
        "). Server names are never matched, so a filter with this test never takes effect.\n\n"
        "Do you want to remove the Server name patterns from the filter?";
    if (UiHooks::MessageBox(question, MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes) {
        server->TestPatterns().Clear();
        // The pattern count is now 0, so this refresh also removes the Server name row.
        UpdateUi(false);
    }
    return true;
}

// Looks at the kinds in kRows alone, so a filter that has nothing but Server name patterns counts
// as having no test and OK is refused.
bool FormFilter::HasListedTest() const {
    for (const GridRow& row : kRows) {
        const ITest* test = row.test_id > 0 ? filter_->Tests().ItemById(row.test_id) : nullptr;
        if (test != nullptr && !test->AsSingleLine().empty()) return true;
    }
    return false;
}

void FormFilter::OnOk() {
    // A cell still being edited is committed first, so the checks below see its new text.
    delegate_->Flush();
    // With no filter there is nothing to check or store, and OK simply closes the window.
    if (filter_ == nullptr) {
        Finish(kOk);
        return;
    }
    if (!CheckLines() || !OfferToRemoveServerNames()) return;
    if (!HasListedTest()) {
        UiHooks::MessageBox(kNoTestsMessage, MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    // Name, comments and action are written once the checks have passed, so a refused OK leaves
    // these three in the filter as they were.
    filter_->SetName(TextCodec::TrimBlanks(S(edit_name_->text())));
    filter_->SetComments(TextCodec::TrimBlanks(S(edit_comments_->text())));
    filter_->SetAction(opt_include_->isChecked() ? ClsFilter::kInclude : ClsFilter::kExclude);
    // Runs after SetName, so that a name it makes is not overwritten by the text of the field.
    filter_->DoAutoName();
    Finish(kOk);
}

// A drop handed over by the opener waits until the window is shown, and then takes the same timer
// path as a drop made on the window itself.
void FormFilter::showEvent(QShowEvent* event) {
    ModalForm::showEvent(event);
    if (!drop_pending_) return;
    // Cleared before the timer starts, so that showing the window again does not apply the drop a
    // second time.
    drop_pending_ = false;
    timer_dnd_.start();
}

void FormFilter::ApplyDrop() {
    timer_dnd_.stop();
    if (filter_ == nullptr) return;
    std::string value;
    const std::int32_t id = OleDnd::ChooseTestForDrop(this, value);
    if (id < 1) return;
    // Ids from 101 up name actions and not tests, so they leave here without touching the filter.
    if (id >= 101) {
        DropActions::DoDropAction(id);
        return;
    }
    ITest* test = filter_->Tests().ItemById(id);
    if (test == nullptr) return;
    // A reference, so the changes made for ids 2 and 3 are written back to the current drop, and
    // the search below compares the value in its changed form.
    std::string& dropped = OleDnd::CurrentDroppedValue;
    if (id == 2) dropped = test->GuessFromDroppedValue(2, dropped);
    // A user agent string is dropped as plain text; escaping keeps its characters from being read
    // as pattern syntax.
    if (id == 3) dropped = PatternText::EscapePatternChars(dropped);
    const bool added = test->MergeDroppedValue(dropped);
    UpdateUi(false);
    if (!added) {
        // A false answer can mean that the pattern was there already or that the value was
        // refused. Searching the patterns tells the two apart: a value found there goes on to the
        // normal ending, any other shows the test's error.
        bool present = false;
        for (const std::string& pattern : test->TestPatterns())
            present = present || pattern == dropped;
        if (!present) {
            // The kind refused the value (not one of its values, or a control character in it).
            test->ShowSingleLineError();
            return;
        }
    }
    // A user who picked the test by hand knows where the value went; the message below names the
    // test when it was chosen for them.
    if (OleDnd::TestChosenByUser) return;
    UiHooks::MessageBox(
        "The dropped value has been added to the \"" + std::string(test->Title()) + "\" test.",
        MsgButtons::Ok, MsgIcon::Information, "BnLv2006-DropAccepted");
}
