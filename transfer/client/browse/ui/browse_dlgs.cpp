/*
 * Implements the small modal dialogs of the browse window: naming and managing bookmarks, one-line
 * prompts, choosing locks to remove, editing the file filter and choosing list columns.
 * Constructors build the widgets, fill them from the data passed in and connect signals last, so
 * that half-built dialogs get no updates. A click on OK runs the dialog's virtual accept(), where
 * several dialogs check or collect their input before the base class closes the window. Callers
 * run a dialog first and read its results afterwards. Most dialogs keep their buttons' enabled
 * states in one update method, which runs after each refill or relevant change.
 */
#include "transfer/client/browse/ui/browse_dlgs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/widgets/combo_hist.h"

namespace tarvex {

namespace {

// OK (default) and Cancel, accepting and rejecting the dialog.
QDialogButtonBox* OkCancel(CKTDialog* dialog, bool cancel = true) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    // CDlgUnlock looks the button up by this object name, so a rename here would leave it with a
    // null OK button.
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    // QDialog::accept is virtual, so the click reaches the dialog's own override. An override that
    // returns without calling the base class keeps the dialog open.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    if (cancel) {
        QPushButton* no =
            buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
        no->setObjectName(QStringLiteral("cancel"));
        QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    }
    // The buttons belong to the dialog through Qt's parent chain; callers only place the box in
    // their layout and never delete it.
    return buttons;
}

QLabel* Text(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setWordWrap(true);
    return label;
}

// Inside CDlgBookmarkMan the member Edit() hides this helper, so that class cannot call it by its
// plain name.
QLineEdit* Edit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    return edit;
}

}  // namespace

// ---- CDlgBookmark

CDlgBookmark::CDlgBookmark(const KT_BookmarkMan& list, const QString& name,
                           const QString& directory, QWidget* parent)
    : CKTDialog(parent),
      list_(list),
      name_edit_(Edit("name", this)),
      dir_edit_(Edit("directory", this)) {
    setWindowTitle(QStringLiteral("Bookmark"));
    name_edit_->setText(name);
    dir_edit_->setText(directory);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        Text("Please choose a descriptive name for this bookmark. The bookmark "
             "names are displayed in the Bookmark popup menu.",
             this));
    layout->addWidget(name_edit_);
    layout->addWidget(Text("Directory:", this));
    layout->addWidget(dir_edit_);
    layout->addWidget(OkCancel(this));
}

QString CDlgBookmark::name() const {
    return name_edit_->text();
}
QString CDlgBookmark::directory() const {
    return dir_edit_->text();
}

// Checks the entry against the list before closing. On a failed check the error is shown, the
// dialog stays open with the text as typed, and the focus moves to the field at fault: the
// directory field for an empty directory, the name field for every other failure.
void CDlgBookmark::accept() {
    last_check_ = CheckBookmark(list_, ToKtString(name()), ToKtString(directory()));
    if (last_check_ != BookmarkCheck::kOk) {
        ReportError(QString::fromUtf8(BookmarkCheckText(last_check_)), this);
        (last_check_ == BookmarkCheck::kEmptyDirectory ? dir_edit_ : name_edit_)->setFocus();
        return;
    }
    CKTDialog::accept();
}

// ---- CDlgBookmarkMan

CDlgBookmarkMan::CDlgBookmarkMan(KT_BookmarkMan& list, QWidget* parent)
    : CKTDialog(parent),
      list_(list),
      view_(new QTreeWidget(this)),
      edit_(new QPushButton(QStringLiteral("&Edit"), this)),
      remove_(new QPushButton(QStringLiteral("&Remove"), this)),
      remove_all_(new QPushButton(QStringLiteral("Remove &All"), this)) {
    setWindowTitle(QStringLiteral("Bookmarks"));
    view_->setObjectName(QStringLiteral("bookmarks"));
    edit_->setObjectName(QStringLiteral("edit"));
    remove_->setObjectName(QStringLiteral("remove"));
    remove_all_->setObjectName(QStringLiteral("removeAll"));
    view_->setRootIsDecorated(false);
    view_->setUniformRowHeights(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Directory")});
    view_->setColumnWidth(0, 160);
    auto* layout = new QGridLayout(this);
    layout->addWidget(Text("The following bookmarks are defined for this data source:", this), 0, 0,
                      1, 2);
    // The view spans grid rows 1 to 4 while the three buttons take rows 1 to 3 beside it; row 4 of
    // the button column stays empty.
    layout->addWidget(view_, 1, 0, 4, 1);
    layout->addWidget(edit_, 1, 1);
    layout->addWidget(remove_, 2, 1);
    layout->addWidget(remove_all_, 3, 1);
    // There is no Cancel button because Edit, Remove and Remove All change the list as soon as
    // they run, which leaves nothing for a Cancel to hold back.
    layout->addWidget(OkCancel(this, false), 5, 0, 1, 2);
    connect(view_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(view_, &QTreeWidget::itemDoubleClicked, this, [this] { Edit(); });
    connect(edit_, &QPushButton::clicked, this, [this] { Edit(); });
    connect(remove_, &QPushButton::clicked, this, [this] { Remove(); });
    connect(remove_all_, &QPushButton::clicked, this, [this] { RemoveAll(); });
    Fill();
}

// Rows are added in list order, so a row number is also the index into list_. Edit and Remove rely
// on this; sorting the view would make them act on the wrong bookmark.
void CDlgBookmarkMan::Fill() {
    view_->clear();
    for (const KT_Bookmark& bookmark : list_.list()) {
        new QTreeWidgetItem(view_, {ToQString(bookmark.name()), ToQString(bookmark.path())});
    }
    // Called directly because Remove All depends on the number of entries, which can change
    // without a selection signal.
    UpdateButtons();
}

// Returns the topmost selected row, or -1 without a selection. selectedItems() promises no order,
// so the lowest index is searched for: with rows 4 and 2 selected the result is 2.
int CDlgBookmarkMan::SelectedRow() const {
    int first = -1;
    for (const QTreeWidgetItem* item : view_->selectedItems()) {
        const int row = view_->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
        if (first < 0 || row < first) first = row;
    }
    return first;
}

void CDlgBookmarkMan::UpdateButtons() {
    const bool selected = SelectedRow() >= 0;
    edit_->setEnabled(selected);
    remove_->setEnabled(selected);
    remove_all_->setEnabled(list_.entries() > 0);
}

// The two strings are both input and output: they prefill the naming dialog and are overwritten
// only when it was accepted. After a cancel they still hold what the caller passed.
bool CDlgBookmarkMan::AskBookmark(QString& name, QString& directory) {
    CDlgBookmark dialog(list_, name, directory, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    name = dialog.name();
    directory = dialog.directory();
    return true;
}

// Only an explicit Yes counts as consent; closing the box in another way gives false.
bool CDlgBookmarkMan::ConfirmRemoveAll() {
    return QMessageBox::question(
               this, QStringLiteral("Tarvex"),
               QStringLiteral("Are you sure you want to remove all bookmarks from the list ?"),
               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CDlgBookmarkMan::Edit() {
    const int row = SelectedRow();
    // A double click also leads here and does not go through the Edit button's enabled state, so
    // the missing selection is tested again.
    if (row < 0) return;
    // Taken out while edited so that its own name is free; the naming dialog only lets through
    // a bookmark the list accepts, so it is never lost.
    const KT_Bookmark old = list_.at(static_cast<std::size_t>(row));
    (void)list_.remove(static_cast<std::size_t>(row));
    QString name = ToQString(old.name());
    QString directory = ToQString(old.path());
    // The order of the two tests matters: after a cancel the first one already decides, and
    // nothing is offered to the list.
    if (!AskBookmark(name, directory) || !list_.add(ToKtString(name), ToKtString(directory))) {
        (void)list_.add(old);
    }
    // The whole view is rebuilt, since taking a bookmark out and adding one can shift the rows of
    // the others.
    Fill();
}

// Removes one bookmark per click, the topmost selected one, without asking. The refill drops the
// selection, so the button is disabled until another row is chosen.
void CDlgBookmarkMan::Remove() {
    const int row = SelectedRow();
    if (row < 0) return;
    (void)list_.remove(static_cast<std::size_t>(row));
    Fill();
}

void CDlgBookmarkMan::RemoveAll() {
    // The empty list is tested first so that the user is not asked to confirm a removal that would
    // do nothing.
    if (list_.entries() == 0 || !ConfirmRemoveAll()) return;
    list_.clear();
    Fill();
}

// ---- CDlgAskLine, CDlgChdir, CDlgUsrDefCmd

CDlgAskLine::CDlgAskLine(const QString& caption, const QString& explanation, const QString& label,
                         const QString& edit_name, QWidget* parent)
    : CKTDialog(parent), edit_(new QLineEdit(this)) {
    setWindowTitle(caption);
    edit_->setObjectName(edit_name);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(explanation, this);
    text->setWordWrap(true);
    layout->addWidget(text);
    // An empty label gets no row at all, so the edit follows the explanation directly, as in the
    // directory prompt.
    if (!label.isEmpty()) layout->addWidget(new QLabel(label, this));
    layout->addWidget(edit_);
    layout->addWidget(OkCancel(this));
}

// Returns the text exactly as typed. It is neither trimmed nor checked here, so callers must be
// ready for an empty line.
QString CDlgAskLine::line() const {
    return edit_->text();
}

CDlgChdir::CDlgChdir(QWidget* parent)
    : CDlgAskLine(QStringLiteral("Change the Current Directory"),
                  QStringLiteral("Please specify a valid directory you want to switch to. The "
                                 "browse window displays the new content automatically. Please "
                                 "watch the status bar for possible error messages:"),
                  QString(), QStringLiteral("directory"), parent) {}

CDlgUsrDefCmd::CDlgUsrDefCmd(QWidget* parent)
    : CDlgAskLine(QStringLiteral("Run an FTP Command"),
                  QStringLiteral("This dialog allows to send FTP commands directly to the server. "
                                 "Please ensure you know exactly what the command will do.  Some "
                                 "commands can harm data on the server."),
                  QStringLiteral("Command to send:"), QStringLiteral("command"), parent) {}

// ---- CDlgUnlock

CDlgUnlock::CDlgUnlock(std::vector<KT_FileDavLock> locks, QWidget* parent)
    : CKTDialog(parent),
      locks_(std::move(locks)),
      all_(new QRadioButton(QStringLiteral("Remove all locks"), this)),
      chosen_(new QRadioButton(QStringLiteral("Remove selected locks only:"), this)),
      view_(new QTreeWidget(this)),
      ok_(nullptr) {
    setWindowTitle(QStringLiteral("Unlock File(s)"));
    all_->setObjectName(QStringLiteral("all"));
    chosen_->setObjectName(QStringLiteral("chosen"));
    view_->setObjectName(QStringLiteral("locks"));
    view_->setRootIsDecorated(false);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setHeaderLabels({QStringLiteral("Lock identifier")});
    view_->header()->setSectionsClickable(false);
    // One row per lock in the order of locks_, so that accept() can pass row numbers to
    // JoinLockTokens as indexes into the same vector.
    for (const KT_FileDavLock& lock : locks_) {
        new QTreeWidgetItem(view_, {ToQString(LockRowText(lock))});
    }
    view_->resizeColumnToContents(0);
    // Set before the signals are connected: UpdateControls uses ok_, which is still null at this
    // point.
    all_->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(all_);
    layout->addWidget(chosen_);
    layout->addWidget(view_);
    QDialogButtonBox* buttons = OkCancel(this);
    ok_ = buttons->findChild<QPushButton*>(QStringLiteral("ok"));
    layout->addWidget(buttons);
    // Watching one radio button is enough. Both share a parent and exclude each other, so this one
    // toggles whenever the choice changes.
    connect(all_, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(view_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
    UpdateControls();
}

// The list is usable only in the "selected locks" mode, and OK then needs at least one selected
// row. With "Remove all locks" OK is always enabled, whatever is still selected in the disabled
// list.
void CDlgUnlock::UpdateControls() {
    const bool pick = chosen_->isChecked();
    view_->setEnabled(pick);
    ok_->setEnabled(!pick || !view_->selectedItems().isEmpty());
}

void CDlgUnlock::accept() {
    // accept() can be called without a click on the button, so the button's state is honoured here
    // too; otherwise the dialog could close in the selected mode with no lock chosen.
    if (!ok_->isEnabled()) return;
    // Cleared first, so only the selected mode leaves tokens behind; for "Remove all locks" the
    // string stays empty.
    tokens_ = KT_String();
    if (chosen_->isChecked()) {
        std::vector<int> rows;
        for (QTreeWidgetItem* item : view_->selectedItems()) {
            rows.push_back(view_->indexOfTopLevelItem(item));
        }
        tokens_ = JoinLockTokens(locks_, rows);
    }
    CKTDialog::accept();
}

// ---- CDlgFileFilter

CDlgFileFilter::CDlgFileFilter(KT_FileFilter& filter, bool& use_filter, bool& use_for_requests,
                               QWidget* parent)
    : CKTDialog(parent),
      filter_(filter),
      use_filter_(use_filter),
      use_for_requests_(use_for_requests),
      use_(new QCheckBox(
          QStringLiteral("Filter files and directories based on the following criteria:"), this)),
      tabs_(new QTabBar(this)),
      types_(new CComboHist("FileFilterList", this)),
      test_time_(new QCheckBox(QStringLiteral("Modified between:"), this)),
      from_(new QDateEdit(this)),
      to_(new QDateEdit(this)),
      test_size_(new QCheckBox(QStringLiteral("Size between (bytes):"), this)),
      size_from_(Edit("sizeFrom", this)),
      size_to_(Edit("sizeTo", this)),
      apply_(new QComboBox(this)),
      requests_(new QCheckBox(
          QStringLiteral("Use this filter for all requests started on this data source."), this)) {
    setWindowTitle(QStringLiteral("Filter Files"));
    use_->setObjectName(QStringLiteral("use"));
    tabs_->setObjectName(QStringLiteral("tabs"));
    types_->setObjectName(QStringLiteral("types"));
    test_time_->setObjectName(QStringLiteral("testTime"));
    test_size_->setObjectName(QStringLiteral("testSize"));
    apply_->setObjectName(QStringLiteral("apply"));
    requests_->setObjectName(QStringLiteral("requests"));
    types_->setEditable(true);
    from_->setCalendarPopup(true);
    to_->setCalendarPopup(true);
    apply_->addItems({QStringLiteral("Files only"), QStringLiteral("Directories only"),
                      QStringLiteral("Files and Directories")});

    auto* layout = new QGridLayout(this);
    layout->addWidget(use_, 0, 0, 1, 3);
    layout->addWidget(tabs_, 1, 0, 1, 3);
    layout->addWidget(Text("File types:", this), 2, 0);
    layout->addWidget(types_, 2, 1, 1, 2);
    layout->addWidget(test_time_, 3, 0);
    layout->addWidget(from_, 3, 1);
    layout->addWidget(to_, 3, 2);
    layout->addWidget(test_size_, 4, 0);
    layout->addWidget(size_from_, 4, 1);
    layout->addWidget(size_to_, 4, 2);
    layout->addWidget(Text("Apply the filter on:", this), 5, 0);
    layout->addWidget(apply_, 5, 1, 1, 2);
    layout->addWidget(requests_, 6, 0, 1, 3);
    layout->addWidget(OkCancel(this), 7, 0, 1, 3);

    // The history comes first, and the built-in types are then appended only where no entry has
    // the same text, so a type already used is not listed twice.
    types_->LoadHistory();
    for (unsigned i = 0; i < KT_FileFilter::ftype_cnt(); ++i) {
        const QString type = ToQString(KT_FileFilter::ftype(i));
        if (types_->findText(type) < 0) types_->addItem(type);
    }
    use_->setChecked(use_filter_);
    requests_->setChecked(use_for_requests_);
    tabs_->addTab(ToQString(filter_.elem(0).descr()));
    tabs_->addTab(ToQString(filter_.elem(1).descr()));
    // Loads the first tab before currentChanged is connected. Adding the first tab already makes
    // it current, and an earlier connection would run the handler while the dialog is still being
    // filled.
    Load(0);

    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index == shown_ || index < 0) return;
        // The tab being left is stored before the new one is loaded, because both tabs share the
        // same input fields. If a size cannot be read, the tab bar returns to the old tab and the
        // typed text stays; the blocker keeps that step back from running this handler again.
        if (!Store()) {
            const QSignalBlocker block(tabs_);
            tabs_->setCurrentIndex(shown_);
            return;
        }
        Load(index);
    });
    for (QCheckBox* box : {use_, test_time_, test_size_}) {
        connect(box, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    }
    // The text is watched because an empty pattern can disable the "Apply the filter on" box.
    connect(types_, &QComboBox::editTextChanged, this, [this] { UpdateControls(); });
}

// Shows one filter element in the shared fields and remembers its index in shown_, which tells
// Store where the fields belong. Whatever the fields held before is overwritten, so the previous
// tab must have been stored first.
void CDlgFileFilter::Load(int index) {
    shown_ = index;
    const KT_FileFilterElem& elem = filter_.elem(static_cast<unsigned>(index));
    // The patterns as the history lists them: separated by a comma and a blank.
    types_->setEditText(
        ToQString(elem.str_patt()).replace(QStringLiteral(","), QStringLiteral(", ")));
    test_time_->setChecked(elem.test_tm());
    test_size_->setChecked(elem.test_sz());
    size_from_->setText(QString::number(elem.sz_from()));
    size_to_->setText(QString::number(elem.sz_to()));
    // A time that is invalid or has year 0 is shown as today's date, so the date fields always
    // start with a usable value.
    const auto date_of = [](const KT_Time& t) {
        return t.valid() && t.year() != 0
                   ? QDate(static_cast<int>(t.year()), static_cast<int>(t.month()),
                           static_cast<int>(t.day()))
                   : QDate::currentDate();
    };
    from_->setDate(date_of(elem.tm_from()));
    to_->setDate(date_of(elem.tm_to()));
    // The mask drops the other flags, and the remaining value less one is the box's index: 2 gives
    // index 1, "Directories only". With neither flag set the result is -1, which the clamp turns
    // into 0, "Files only".
    const int apply = (elem.apply() & (KT_FF_APPLY_FILES | KT_FF_APPLY_DIRS)) - 1;
    apply_->setCurrentIndex(std::clamp(apply, 0, 2));
    // Needed even though the check boxes are connected: setChecked emits nothing when the state
    // stays the same, and on the first load no connection exists yet.
    UpdateControls();
}

// Reads the shared fields into a new element and puts it in the place of the shown one. Both sizes
// are parsed before anything is written, so a false result leaves filter_ as it was. With no tab
// loaded yet there is nothing to store and the result is true.
bool CDlgFileFilter::Store() {
    if (shown_ < 0) return true;
    const std::optional<std::int64_t> from = ParseFilterSize(size_from_->text().toStdU16String());
    const std::optional<std::int64_t> to = ParseFilterSize(size_to_->text().toStdU16String());
    if (!from || !to) {
        // If both sizes are unreadable, the lower bound is the one reported and selected; the
        // upper one is reached on the next attempt.
        QLineEdit* bad = from ? size_to_ : size_from_;
        ReportError(QStringLiteral("Please enter a size in bytes (a whole number of 0 or more)."),
                    this);
        bad->setFocus();
        bad->selectAll();
        return false;
    }
    KT_FileFilterElem elem;
    (void)elem.set_str_patt(ToKtString(types_->currentText()));
    elem.set_test_tm(test_time_->isChecked());
    elem.set_test_sz(test_size_->isChecked());
    elem.set_sz_from(*from);
    elem.set_sz_to(*to);
    const QDate a = from_->date();
    const QDate b = to_->date();
    // The first day counts from 00:00:00 and the last day up to 23:59:59, so the same date in both
    // fields covers that whole day.
    elem.set_tm_from(KT_Time(static_cast<std::uint16_t>(a.day()),
                             static_cast<std::uint16_t>(a.month()),
                             static_cast<std::uint16_t>(a.year()), 0, 0, 0));
    elem.set_tm_to(KT_Time(static_cast<std::uint16_t>(b.day()),
                           static_cast<std::uint16_t>(b.month()),
                           static_cast<std::uint16_t>(b.year()), 23, 59, 59));
    // The reverse of the step in Load: index 2, "Files and Directories", becomes 3.
    // KT_FF_PASS_OTHERS is added every time, and Load masks it out again.
    elem.set_apply(static_cast<std::uint8_t>((apply_->currentIndex() + 1) | KT_FF_PASS_OTHERS));
    filter_.set_elem(static_cast<unsigned>(shown_), elem);
    return true;
}

// The main check box governs everything but the tabs, which stay usable while the filter is off. A
// range needs its own check box as well: with the size test unchecked, both size fields are
// disabled even when the filter is on.
void CDlgFileFilter::UpdateControls() {
    const bool on = use_->isChecked();
    types_->setEnabled(on);
    test_time_->setEnabled(on);
    test_size_->setEnabled(on);
    requests_->setEnabled(on);
    from_->setEnabled(on && test_time_->isChecked());
    to_->setEnabled(on && test_time_->isChecked());
    size_from_->setEnabled(on && test_size_->isChecked());
    size_to_->setEnabled(on && test_size_->isChecked());
    // The choice between files and directories matters only when there is something to test, so it
    // needs a time test, a size test or a pattern.
    apply_->setEnabled(on && (test_time_->isChecked() || test_size_->isChecked() ||
                              !types_->currentText().isEmpty()));
}

void CDlgFileFilter::accept() {
    // Only the visible tab still has to be stored, as the other one was stored when the user left
    // it. An unreadable size keeps the dialog open.
    if (!Store()) return;
    use_filter_ = use_->isChecked();
    use_for_requests_ = requests_->isChecked();
    (void)types_->AddHistory(types_->currentText());
    (void)types_->SaveHistory();
    CKTDialog::accept();
}

// ---- CDlgSelCols

CDlgSelCols::CDlgSelCols(const std::vector<int>& order, const std::vector<int>& hidden,
                         QWidget* parent)
    : CKTDialog(parent),
      chooser_(order, hidden),
      available_(new QListWidget(this)),
      selected_(new QListWidget(this)),
      show_(new QPushButton(QStringLiteral(">"), this)),
      hide_(new QPushButton(QStringLiteral("<"), this)),
      default_box_(new QCheckBox(
          QStringLiteral("Make this selection default for the data source type."), this)) {
    setWindowTitle(QStringLiteral("Select Columns"));
    available_->setObjectName(QStringLiteral("available"));
    selected_->setObjectName(QStringLiteral("selected"));
    show_->setObjectName(QStringLiteral("show"));
    hide_->setObjectName(QStringLiteral("hide"));
    default_box_->setObjectName(QStringLiteral("makeDefault"));
    default_box_->setChecked(true);
    auto* left = new QGroupBox(QStringLiteral("Available columns"), this);
    (new QVBoxLayout(left))->addWidget(available_);
    auto* right = new QGroupBox(QStringLiteral("Selected columns"), this);
    (new QVBoxLayout(right))->addWidget(selected_);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(show_);
    middle->addWidget(hide_);
    middle->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(left);
    lists->addLayout(middle);
    lists->addWidget(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(default_box_);
    layout->addWidget(OkCancel(this));
    // Keeps the selection in one list at a time. Clearing the other list triggers its handler too,
    // but that handler finds an empty selection and clears nothing, so the two do not call each
    // other endlessly.
    connect(available_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!available_->selectedItems().isEmpty()) selected_->clearSelection();
        UpdateButtons();
    });
    connect(selected_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!selected_->selectedItems().isEmpty()) available_->clearSelection();
        UpdateButtons();
    });
    connect(show_, &QPushButton::clicked, this, [this] { ShowSelected(); });
    connect(hide_, &QPushButton::clicked, this, [this] { HideSelected(); });
    Fill();
}

// Rebuilds both lists from chooser_, which holds the actual state; the widgets only display it.
// Signals are blocked meanwhile so that the handlers do not run on half-filled lists, which is why
// the buttons are updated explicitly at the end.
void CDlgSelCols::Fill() {
    const auto fill = [](QListWidget* list, const std::vector<int>& columns) {
        const QSignalBlocker block(list);
        list->clear();
        for (const int column : columns) {
            auto* item =
                new QListWidgetItem(QString::fromUtf8(FileListColumnAt(column).title), list);
            // The column number travels with the item, because a row's position in its list says
            // nothing about which column it shows.
            item->setData(Qt::UserRole, column);
        }
    };
    fill(available_, chooser_.available());
    fill(selected_, chooser_.selected());
    UpdateButtons();
}

void CDlgSelCols::UpdateButtons() {
    const QList<QListWidgetItem*> left = available_->selectedItems();
    const QList<QListWidgetItem*> right = selected_->selectedItems();
    show_->setEnabled(!left.isEmpty());
    // The chooser decides whether a column may be hidden, so some can be selected while "<" stays
    // disabled. The emptiness test must come first, as front() needs an element.
    hide_->setEnabled(!right.isEmpty() &&
                      chooser_.CanHide(right.front()->data(Qt::UserRole).toInt()));
}

// Moves one column, the first selected, and refills both lists. The refill clears the selection,
// so each further move needs a new one.
void CDlgSelCols::ShowSelected() {
    const QList<QListWidgetItem*> items = available_->selectedItems();
    if (items.isEmpty()) return;
    chooser_.Show(items.front()->data(Qt::UserRole).toInt());
    Fill();
}

void CDlgSelCols::HideSelected() {
    const QList<QListWidgetItem*> items = selected_->selectedItems();
    if (items.isEmpty()) return;
    chooser_.Hide(items.front()->data(Qt::UserRole).toInt());
    Fill();
}

void CDlgSelCols::accept() {
    // Taken over only on OK; after a cancel make_default_ keeps its earlier value, even though the
    // box starts out checked.
    make_default_ = default_box_->isChecked();
    CKTDialog::accept();
}

}  // namespace tarvex
