/*
 * Builds, fills and reads back four pages of a request sheet: the selected files, the file filter,
 * the scheduled start and the custom name. Each page creates its widgets in OnInitDialog, loads
 * them from the request before connecting most of its signals, and hands the result over in Store.
 * The filter page edits a private copy of the filter, one element per tab, and gives it to the
 * parameters only in Store. The file page differs: its Store merely marks the page as passed, and
 * the caller's file sets are rewritten when the owning dialog emits accepted.
 */
#include "transfer/client/reqparams/ui/trans_par_pages.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/kt_informer.h"
#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"
#include "model/kt_req_params.h"
#include "model/kt_req_types.h"
#include "model/kt_trans_file_set.h"
#include "transfer/client/shell/ui/image_store.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/widgets/combo_hist.h"

namespace tarvex {

namespace {

QPushButton* Button(const QString& text, const char* name) {
    return Named(new QPushButton(text), name);
}

// Copies by index into a plain vector, the form RowsOf takes; an empty list gives an empty vector.
std::vector<KT_String> Names(const KTTL::KT_ListVal<KT_String>& list) {
    std::vector<KT_String> names;
    for (unsigned i = 0; i < list.list_count(); ++i) names.push_back(list.at(i));
    return names;
}

// Folds "no set" and "a set with nothing in it" into null, so the caller needs a single test.
const KT_TransFileSet* NonEmpty(const KT_TransFileSet* set) {
    return set && !set->empty() ? set : nullptr;
}

// An invalid time or one whose raw value is zero or negative shows as today, so date controls
// start at a usable day instead of an unset one. The time of day is dropped.
QDate DateOf(const KT_Time& time) {
    if (!time.valid() || time.impl() <= 0) return QDate::currentDate();
    return QDate(static_cast<int>(time.year()), static_cast<int>(time.month()),
                 static_cast<int>(time.day()));
}

}  // namespace

// ---- selected files

CTransParFileSet::CTransParFileSet(int dialog, KT_FileReqTransParams* params, KT_REQ_STAT status,
                                   const KT_FileManId& id_src, const KT_FileManId& id_dst,
                                   KT_TransFileSet* set_src, KT_TransFileSet* set_dst)
    : CTransParPage(dialog == kPathOnly ? tr("Path") : tr("Selected File(s)"), params, status),
      dialog_(dialog),
      editable_(!kt_req_running(status)),
      id_src_(id_src),
      id_dst_(id_dst),
      set_src_(set_src),
      set_dst_(dialog == kTwoSided ? set_dst : nullptr) {
    SetTreeImage(CImageStore::PageImage(CImageStore::kPageFileSet));
}

// Finds the path rules for the manager that `id` names, looking up the exact id first and then the
// same id with instance 0. Returns null when the page has no owning sheet, the sheet has no tree,
// or no node with options is found, so callers must test the result.
const KT_PathMan* CTransParFileSet::Syntax(const KT_FileManId& id) const {
    KT_DsTree* tree = trans_par() ? trans_par()->ds_tree() : nullptr;
    const KT_DsTreeNode* node = tree ? tree->find(id) : nullptr;
    // A connection's id names an instance the tree does not hold: its data source.
    if (!node && tree && id.valid_man()) node = tree->find(KT_FileManId(id, 0));
    const KT_FileManOpts* opts = node ? node->opts() : nullptr;
    return opts ? &opts->man_path() : nullptr;
}

// The order matters here: widgets first, then the stored values, then the connections, and last
// Enable(). Which widgets exist depends on the dialog: the list and its buttons are left null for
// the path-only page, and the destination edits are left null unless it is two-sided. The other
// methods test these pointers instead of the dialog number.
void CTransParFileSet::OnInitDialog() {
    SetTopic(QStringLiteral("html\\transparfset.htm"));
    auto* layout = new QGridLayout(this);
    src_box_ = Named(new QLineEdit, "sourceBox");
    src_box_->setReadOnly(true);
    src_path_ = Named(new QLineEdit, "sourcePath");
    const bool two = dialog_ == kTwoSided;
    int row = 0;
    layout->addWidget(src_box_, row++, 0, 1, 4);
    layout->addWidget(new QLabel(two ? tr("Source path:") : tr("Path:")), row, 0);
    layout->addWidget(src_path_, row++, 1, 1, 3);
    if (two) {
        dst_box_ = Named(new QLineEdit, "destinationBox");
        dst_box_->setReadOnly(true);
        dst_path_ = Named(new QLineEdit, "destinationPath");
        layout->addWidget(dst_box_, row++, 0, 1, 4);
        layout->addWidget(new QLabel(tr("Destination path:")), row, 0);
        layout->addWidget(dst_path_, row++, 1, 1, 3);
    }
    if (dialog_ != kPathOnly) {
        list_ = Named(new QTreeWidget, "list");
        list_->setRootIsDecorated(false);
        list_->setAllColumnsShowFocus(true);
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        list_->setSelectionBehavior(QAbstractItemView::SelectRows);
        QStringList columns{two ? tr("Source file") : tr("File")};
        src_col_ = 0;
        if (two) {
            columns << tr("Destination file");
            dst_col_ = 1;
        }
        list_->setHeaderLabels(columns);
        layout->addWidget(list_, row++, 0, 1, 4);
        src_name_ = Named(new QLineEdit, "sourceName");
        layout->addWidget(src_name_, row, 0, 1, two ? 1 : 3);
        if (two) {
            dst_name_ = Named(new QLineEdit, "destinationName");
            layout->addWidget(new QLabel(QStringLiteral("=>")), row, 1);
            layout->addWidget(dst_name_, row, 2);
        }
        ++row;
        auto* buttons = new QHBoxLayout;
        add_ = Button(tr("&Add"), "add");
        update_ = Button(tr("&Update"), "update");
        remove_ = Button(tr("&Remove"), "remove");
        remove_all_ = Button(tr("R&emove All"), "removeAll");
        for (QPushButton* b : {add_, update_, remove_, remove_all_}) buttons->addWidget(b);
        layout->addLayout(buttons, row++, 0, 1, 4);
    }

    // The last argument is true only when the page has a name list, so the path-only page shows
    // its path without the compl_dir step.
    if (set_src_) Fill(src_box_, src_path_, *set_src_, id_src_, list_ != nullptr);
    // The constructor keeps set_dst_ only for the two-sided dialog, so the destination edits exist
    // whenever this runs.
    if (set_dst_) Fill(dst_box_, dst_path_, *set_dst_, id_dst_, true);
    if (list_) {
        const std::vector<KT_String> src =
            NonEmpty(set_src_) ? Names(set_src_->list_files()) : std::vector<KT_String>{};
        const std::vector<KT_String> dst =
            set_dst_ ? Names(set_dst_->list_files()) : std::vector<KT_String>{};
        // A null second list tells RowsOf that there is no destination side, which differs from a
        // destination set that has no names.
        for (const FileRow& r : RowsOf(src, set_dst_ ? &dst : nullptr)) {
            auto* item = new QTreeWidgetItem(list_);
            item->setText(src_col_, ToQString(r.src));
            if (dst_col_ >= 0) item->setText(dst_col_, ToQString(r.dst));
        }
        const int count = list_->columnCount();
        // Shares the width equally and leaves 10 pixels over: with two columns and a width of 410,
        // each gets (410 - 10) / 2 = 200.
        for (int c = 0; c < count; ++c) list_->setColumnWidth(c, (list_->width() - 10) / count);
        // Connected after the rows are in, so filling the list does not run RowSelected. The edits
        // use textEdited, which Qt emits for typing but not for setText, so the handlers can
        // rewrite an edit without calling themselves again.
        connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { RowSelected(); });
        connect(add_, &QPushButton::clicked, this, [this] { Add(); });
        connect(update_, &QPushButton::clicked, this, [this] { Update(); });
        connect(remove_, &QPushButton::clicked, this, [this] { Remove(); });
        connect(remove_all_, &QPushButton::clicked, this, [this] { RemoveAll(); });
        connect(src_name_, &QLineEdit::textEdited, this,
                [this](const QString& text) { SourceNameEdited(text); });
        if (dst_name_) {
            connect(dst_name_, &QLineEdit::textEdited, this, [this] {
                GuardWildcards(dst_name_, prev_dst_name_);
                Enable();
            });
        }
    }
    // Taken after Fill and before any typing, so the first refused character brings back the path
    // that was loaded.
    prev_src_path_ = src_path_->text();
    connect(src_path_, &QLineEdit::textEdited, this,
            [this] { GuardWildcards(src_path_, prev_src_path_); });
    if (dst_path_) {
        prev_dst_path_ = dst_path_->text();
        connect(dst_path_, &QLineEdit::textEdited, this,
                [this] { GuardWildcards(dst_path_, prev_dst_path_); });
    }
    src_path_->setReadOnly(!editable_);
    if (dst_path_) dst_path_->setReadOnly(!editable_);
    // The sets belong to the caller and are written only on accepted. With `this` as the context
    // object, the connection ends when the page is destroyed.
    if (CTransPar* owner = trans_par())
        connect(owner, &QDialog::accepted, this, [this] { WriteSets(); });
    Enable();
}

// Splits a set's path over two edits. When first_ind() is 1 and the path has entries, entry 0 goes
// into the read-only box, followed by the id if that names a manager; otherwise the box is empty.
// The path edit is filled only if the syntax is known and build_path succeeds, and an empty path
// stays empty even when `separator` is set.
void CTransParFileSet::Fill(QLineEdit* box, QLineEdit* path, const KT_TransFileSet& set,
                            const KT_FileManId& id, bool separator) {
    const KT_PathDef& def = set.path();
    QString box_text;
    if (def.first_ind() == 1 && def.entries() > 0) {
        box_text = ToQString(def.at(0));
        if (id.valid_man()) box_text += QLatin1Char(' ') + ToQString(KT_String(id));
    }
    box->setText(box_text);
    const KT_PathMan* syntax = Syntax(id);
    if (!syntax) return;
    KT_String text;
    // The prefix is shown in its own box; the path edit holds the path after it.
    if (!syntax->build_path(text, def, false, 0)) return;
    if (separator && !text.empty()) text = syntax->compl_dir(text);
    path->setText(ToQString(text));
}

// Reads the rows back from the list widget, which is the only place the page keeps them. Returns
// nothing without a list, and leaves `dst` empty when there is no destination column.
std::vector<FileRow> CTransParFileSet::Rows() const {
    std::vector<FileRow> rows;
    if (!list_) return rows;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        rows.push_back({.src = ToKtString(item->text(src_col_)),
                        .dst = dst_col_ >= 0 ? ToKtString(item->text(dst_col_)) : KT_String()});
    }
    return rows;
}

// Returns -1 for no selection or no list; SetRow treats a negative row as a request to append.
int CTransParFileSet::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected =
        list_ ? list_->selectedItems() : QList<QTreeWidgetItem*>{};
    return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.first());
}

// Passes the whole page state to FileSetEnable and applies its answer, so the rules for the
// buttons live in one place. Must run after each change to the rows, the selection or the name
// edits, because Add and Update rely on the enabled state of their buttons.
void CTransParFileSet::Enable() {
    if (!list_) return;
    const FileSetButtons state =
        FileSetEnable(editable_, Rows(), SelectedRow(), ToKtString(src_name_->text()),
                      dst_name_ ? ToKtString(dst_name_->text()) : KT_String(), dst_col_ >= 0);
    add_->setEnabled(state.add);
    update_->setEnabled(state.update);
    remove_->setEnabled(state.remove);
    remove_all_->setEnabled(state.remove_all);
    src_name_->setEnabled(state.src_edit);
    if (dst_name_) dst_name_->setEnabled(state.dst_edit);
}

// A negative row appends a new item; otherwise the row is overwritten, and a row that does not
// exist is ignored. The texts are set before the item is selected because a changed selection runs
// RowSelected, which copies them into the name edits. After Add the edits therefore show the
// trimmed names.
void CTransParFileSet::SetRow(int row, const KT_String& src, const KT_String& dst) {
    QTreeWidgetItem* item = row < 0 ? new QTreeWidgetItem(list_) : list_->topLevelItem(row);
    if (!item) return;
    item->setText(src_col_, ToQString(src));
    if (dst_col_ >= 0) item->setText(dst_col_, ToQString(dst));
    list_->setCurrentItem(item);
    item->setSelected(true);
}

void CTransParFileSet::Add() {
    if (!add_->isEnabled()) return;
    SetRow(-1, ToKtString(src_name_->text()).trim(),
           dst_name_ ? ToKtString(dst_name_->text()).trim() : KT_String());
    list_->setFocus();
    Enable();
}

void CTransParFileSet::Update() {
    // SetRow would append if SelectedRow() gave -1, so the button's enabled state is what stands
    // between Update and an unwanted new row.
    if (!update_->isEnabled()) return;
    SetRow(SelectedRow(), ToKtString(src_name_->text()).trim(),
           dst_name_ ? ToKtString(dst_name_->text()).trim() : KT_String());
    // Overwriting the row that is already selected does not change the selection, so RowSelected
    // does not run and the buttons must be refreshed here.
    Enable();
}

void CTransParFileSet::Remove() {
    const int row = SelectedRow();
    if (row < 0) return;
    // takeTopLevelItem passes ownership of the item to the caller, hence the delete.
    delete list_->takeTopLevelItem(row);
    // Cleared after the row is gone, so names that RowSelected may have copied in during the
    // removal do not stay behind. With the remembered source name empty as well, the destination
    // again follows the next name typed.
    src_name_->clear();
    if (dst_name_) dst_name_->clear();
    prev_src_name_.clear();
    Enable();
}

void CTransParFileSet::RemoveAll() {
    // The hook, when set, replaces the question box; any answer but yes leaves the rows and the
    // edits as they were.
    const bool yes =
        confirm_remove_all
            ? confirm_remove_all()
            : AskQuestion(this, tr("Are you sure you want to remove all registered files ?"),
                          KT_ANS_NO, static_cast<KT_ASK>(0), nullptr) == KT_ANS_YES;
    if (!yes) return;
    list_->clear();
    src_name_->clear();
    if (dst_name_) dst_name_->clear();
    prev_src_name_.clear();
    Enable();
}

// Loads the selected row into the edits and resets the remembered texts with them, since setText
// does not run the typing handlers. When nothing is selected the edits keep their text and only
// the buttons are refreshed.
void CTransParFileSet::RowSelected() {
    const int row = SelectedRow();
    if (row >= 0) {
        const QTreeWidgetItem* item = list_->topLevelItem(row);
        src_name_->setText(item->text(src_col_));
        prev_src_name_ = src_name_->text();
        if (dst_name_) {
            dst_name_->setText(item->text(dst_col_));
            prev_dst_name_ = dst_name_->text();
        }
    }
    Enable();
}

// Keeps the destination name in step with the source while the two agree. If both are "a.tx" and
// the source becomes "a.txt", the destination held the previous source name and follows. For a row
// "a.txt" => "b.txt" it stays "b.txt". A source with a wildcard replaces the destination in either
// case.
void CTransParFileSet::SourceNameEdited(const QString& text) {
    if (dst_name_ && (prev_src_name_ == dst_name_->text() || HasWildcard(ToKtString(text)))) {
        dst_name_->setText(text);
        prev_dst_name_ = text;
    }
    // Remembered even when the destination did not follow, so typing a source equal to the
    // destination links the two again from the next edit on.
    prev_src_name_ = text;
    Enable();
}

// `previous` holds the last accepted text of this edit and is updated on each accepted change. The
// whole text is tested, not just the last key, so a pasted wildcard brings the earlier text back
// too.
void CTransParFileSet::GuardWildcards(QLineEdit* edit, QString& previous) {
    if (!HasWildcard(ToKtString(edit->text()))) {
        previous = edit->text();
        return;
    }
    Report(tr("Invalid character (forbidden: %1).").arg(QStringLiteral("*?")));
    edit->setText(previous);
}

bool CTransParFileSet::Check() {
    // Edits the dialog does not have are null and are skipped. The first offending edit gets the
    // focus and ends the check.
    for (QLineEdit* edit : {src_path_, dst_path_, dst_name_}) {
        if (edit && HasWildcard(ToKtString(edit->text()))) {
            Report(tr("Invalid character (forbidden: %1).").arg(QStringLiteral("*?")));
            edit->setFocus();
            return false;
        }
    }
    return true;
}

// Changes no set. The flag lets WriteSets run once the dialog is accepted, so a sheet that is
// cancelled after this point leaves the caller's sets alone.
void CTransParFileSet::Store() {
    checked_ = true;
}

// Rebuilds one set from the page. With `keep_names` the set gets its own names back and `names` is
// ignored; otherwise the names come from the rows. The path is set only when the syntax is known,
// the text splits, and the directory prefix is accepted.
void CTransParFileSet::StoreSet(KT_TransFileSet& set, const QString& path, const KT_FileManId& id,
                                const std::vector<KT_String>& names, bool keep_names) {
    KTTL::KT_ListVal<KT_String> kept;
    // The names must be copied before clear(), because they are put back into the same set
    // afterwards.
    if (keep_names) (void)kept.assign(set.list_files());
    set.clear();
    if (const KT_PathMan* syntax = Syntax(id)) {
        KT_PathDef def;
        if (syntax->split_path(ToKtString(path), def) && def.set_dir_pre(*syntax))
            set.set_path(def);
    }
    if (keep_names) {
        (void)set.set_files(kept);
        return;
    }
    KTTL::KT_ListVal<KT_String> list;
    for (const KT_String& name : names) (void)list.append(name);
    (void)set.set_files(list);
}

// Runs on the dialog's accepted signal and does nothing unless Store ran first. CollectNames turns
// the rows into the separate source and destination lists that the two sets take.
void CTransParFileSet::WriteSets() {
    if (!checked_) return;
    std::vector<KT_String> src;
    std::vector<KT_String> dst;
    CollectNames(Rows(), src, dst);
    // The path page shows no names: the set keeps its own.
    if (set_src_) StoreSet(*set_src_, src_path_->text(), id_src_, src, list_ == nullptr);
    if (set_dst_ && dst_path_) StoreSet(*set_dst_, dst_path_->text(), id_dst_, dst, false);
}

// ---- filter

int CTransParFilter::DialogOf(std::uint32_t request_type) {
    if (request_type == 15) return kCopy;
    if (request_type == 20) return kCrawl;
    return kOther;
}

CTransParFilter::CTransParFilter(KT_FileReqTransParams* params, KT_REQ_STAT status,
                                 std::uint32_t request_type, bool show_recursive)
    : CTransParPage(tr("Selected File(s)::Filter"), params, status),
      dialog_(DialogOf(request_type)),
      show_recursive_(show_recursive) {
    SetTreeImage(CImageStore::PageImage(CImageStore::kPageFilter));
}

// Fills the controls from a copy of the request's filter. Tab index and element index are the same
// number, 0 or 1, and `current_` tells which element the controls hold at the moment.
void CTransParFilter::OnInitDialog() {
    SetTopic(QStringLiteral("html\\transparff.htm"));
    auto* layout = new QGridLayout(this);
    tabs_ = Named(new QTabBar, "filterTabs");
    types_ = Named(new CComboHist("FileFilterList"), "fileTypes");
    types_->setEditable(true);
    // The patterns and the content text have fixed-length fields in the request's journal.
    types_->lineEdit()->setMaxLength(kContentTextMax);
    content_ = Named(new QLineEdit, "content");
    // Limited before ShowElement loads any text, so QLineEdit also cuts a longer stored text to
    // this length.
    content_->setMaxLength(kContentTextMax);
    case_ = Named(new QCheckBox(tr("Case sensitive")), "caseSensitive");
    test_tm_ = Named(new QCheckBox(tr("Modified between:")), "testTime");
    from_ = Named(new QDateEdit, "dateFrom");
    to_ = Named(new QDateEdit, "dateTo");
    for (QDateEdit* date : {from_, to_}) date->setCalendarPopup(true);
    test_sz_ = Named(new QCheckBox(tr("Size between (bytes):")), "testSize");
    sz_from_ = DigitsEdit("sizeFrom");
    sz_to_ = DigitsEdit("sizeTo");
    apply_ = Named(new QComboBox, "applyTo");
    apply_->addItems({tr("Files only"), tr("Directories only"), tr("Files and Directories")});
    recursive_ = Named(new QCheckBox(tr("Recursively")), "recursive");
    int row = 0;
    layout->addWidget(tabs_, row++, 0, 1, 4);
    layout->addWidget(new QLabel(tr("File types:")), row, 0);
    layout->addWidget(types_, row++, 1, 1, 3);
    layout->addWidget(new QLabel(tr("Containing text:")), row, 0);
    layout->addWidget(content_, row, 1, 1, 2);
    layout->addWidget(case_, row++, 3);
    layout->addWidget(test_tm_, row, 0);
    layout->addWidget(from_, row, 1);
    layout->addWidget(new QLabel(tr("and")), row, 2);
    layout->addWidget(to_, row++, 3);
    layout->addWidget(test_sz_, row, 0);
    layout->addWidget(sz_from_, row, 1);
    layout->addWidget(new QLabel(tr("and")), row, 2);
    layout->addWidget(sz_to_, row++, 3);
    layout->addWidget(new QLabel(tr("Apply the filter on:")), row, 0);
    layout->addWidget(apply_, row++, 1, 1, 3);
    layout->addWidget(recursive_, row++, 0, 1, 4);
    recursive_->setVisible(show_recursive_);

    filter_ = params()->filter();
    types_->LoadHistory();
    // Presets are added after the history and only if the list lacks them, so a pattern already
    // there does not appear twice.
    for (unsigned i = 0; i < KT_FileFilter::ftype_cnt(); ++i) {
        const QString preset = ToQString(KT_FileFilter::ftype(i));
        if (types_->findText(preset) < 0) types_->addItem(preset);
    }
    for (unsigned i = 0; i < 2; ++i) tabs_->addTab(ToQString(filter_.elem(i).descr()));
    // QTabBar makes the first tab added the current one, so this is 0 and element 0 is shown
    // first.
    current_ = tabs_->currentIndex();
    recursive_->setChecked(filter_.recursive());
    ShowElement(current_);

    // Connected once the first element is shown, so adding tabs and loading values does not call
    // these handlers.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { TabChanged(index); });
    connect(types_, &QComboBox::activated, this,
            [this](int index) { types_->setEditText(types_->itemText(index)); });
    connect(types_, &QComboBox::editTextChanged, this, [this] { Enable(); });
    connect(content_, &QLineEdit::textChanged, this, [this] { Enable(); });
    connect(test_tm_, &QCheckBox::toggled, this, [this] { Enable(); });
    connect(test_sz_, &QCheckBox::toggled, this, [this] { Enable(); });
}

// Loads one element into the shared controls, overwriting what they hold, so the caller must store
// the previous element first. A negative index means no tab and would otherwise turn into a huge
// unsigned one.
void CTransParFilter::ShowElement(int index) {
    if (index < 0) return;
    const KT_FileFilterElem& elem = filter_.elem(static_cast<unsigned>(index));
    types_->setEditText(ToQString(elem.str_patt()));
    content_->setText(ToQString(elem.str_cont()));
    // Set after the content text: once the signals are connected, changes to the texts above run
    // Enable(), which unchecks this box while the content is empty.
    case_->setChecked(elem.case_sens());
    test_tm_->setChecked(elem.test_tm());
    test_sz_->setChecked(elem.test_sz());
    sz_from_->setText(QString::number(elem.sz_from()));
    sz_to_->setText(QString::number(elem.sz_to()));
    from_->setDate(DateOf(elem.tm_from()));
    to_->setDate(DateOf(elem.tm_to()));
    // The two low bits hold 1, 2 or 3 and the combo counts from 0. A value of 6 gives 6 & 3 = 2,
    // so index 1, "Directories only"; StoreElement then writes (6 & ~3) | 2 = 6 again. Low bits of
    // 0 would give -1 and are clamped to index 0.
    apply_->setCurrentIndex(std::clamp(static_cast<int>(elem.apply() & 3) - 1, 0, 2));
    Enable();
}

// Builds a new element from the controls and puts it in the working filter, not in the request.
// The old element is still needed until set_elem, for the fallback bounds and the kept apply bits.
void CTransParFilter::StoreElement(int index) {
    if (index < 0) return;
    const KT_FileFilterElem& old = filter_.elem(static_cast<unsigned>(index));
    KT_FileFilterElem elem;
    (void)elem.set_str_patt(ToKtString(types_->currentText()));
    (void)elem.set_str_cont(ToKtString(content_->text()));
    elem.set_case_sens(case_->isChecked());
    elem.set_test_tm(test_tm_->isChecked());
    elem.set_test_sz(test_sz_->isChecked());
    // A bound that does not read keeps the element's (Check refuses it before OK).
    const auto bound = [](const QLineEdit* edit, std::int64_t fallback) {
        const auto value = ParseField(edit->text().toStdString(), kSizeRange);
        return value ? static_cast<std::int64_t>(*value) : fallback;
    };
    elem.set_sz_from(bound(sz_from_, old.sz_from()));
    elem.set_sz_to(bound(sz_to_, old.sz_to()));
    // Both dates are written even when the time test is off, so a bound that was unset and shown
    // as today is stored as a real date.
    const QDate from = from_->date();
    const QDate to = to_->date();
    elem.set_tm_from(DayStart(static_cast<unsigned>(from.year()),
                              static_cast<unsigned>(from.month()),
                              static_cast<unsigned>(from.day())));
    elem.set_tm_to(DayEnd(static_cast<unsigned>(to.year()), static_cast<unsigned>(to.month()),
                          static_cast<unsigned>(to.day())));
    // The apply combo sets the kind bits; the "pass other kinds" bit is kept.
    elem.set_apply(static_cast<std::uint8_t>((old.apply() & ~3U) |
                                             static_cast<unsigned>(apply_->currentIndex() + 1)));
    filter_.set_elem(static_cast<unsigned>(index), elem);
}

void CTransParFilter::Enable() {
    const bool tm = test_tm_->isChecked();
    const bool sz = test_sz_->isChecked();
    const bool has_content = !content_->text().isEmpty();
    // The choice of files or directories matters only when there is something to filter by, so one
    // pattern, content text, time test or size test is enough to unlock it.
    apply_->setEnabled(tm || sz || !types_->currentText().isEmpty() || has_content);
    from_->setEnabled(tm);
    to_->setEnabled(tm);
    sz_from_->setEnabled(sz);
    sz_to_->setEnabled(sz);
    case_->setEnabled(has_content);
    // Case sensitivity means nothing without a content text. The box is cleared as well as
    // disabled, so StoreElement writes false for it.
    if (!has_content) case_->setChecked(false);
}

// Leaves a tab only if its values pass Check. On refusal the bar goes back to the old tab with its
// signals blocked, and the controls keep what was typed. Otherwise the old element must be stored
// before `current_` moves, since both elements share the same controls.
void CTransParFilter::TabChanged(int index) {
    if (index == current_) return;
    if (!Check()) {
        QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(current_);
        return;
    }
    StoreElement(current_);
    current_ = index;
    ShowElement(current_);
}

// Looks only at the element on show; the other one was checked when its tab was left, or was never
// shown. Bounds are ignored while the size test is off, and the second is not tested if the first
// fails.
bool CTransParFilter::Check() {
    if (!test_sz_->isChecked()) return true;
    return CheckNumber(sz_from_, kSizeRange) && CheckNumber(sz_to_, kSizeRange);
}

void CTransParFilter::Store() {
    // The element on show is otherwise stored only on a tab change, so without this its latest
    // edits would be lost.
    StoreElement(current_);
    filter_.set_recursive(recursive_->isChecked());
    params()->set_filter(filter_);
    const QString types = types_->currentText();
    if (!types.isEmpty()) (void)types_->AddHistory(types);
    (void)types_->SaveHistory();
}

// ---- schedule

CTransParSchedule::CTransParSchedule(KT_FileReqTransParams* params, KT_REQ_STAT status,
                                     bool allowed)
    : CTransParPage(tr("Schedule"), params, status), allowed_(allowed) {
    SetTreeImage(CImageStore::PageImage(CImageStore::kPageSchedule));
}

// Used by Enable and Store alike, so an override in a derived page changes both what the user can
// edit and what is written.
bool CTransParSchedule::CanEditStart() const {
    return allowed_ && !kt_req_running(status());
}

void CTransParSchedule::OnInitDialog() {
    SetTopic(QStringLiteral("html\\transparschd.htm"));
    auto* layout = new QGridLayout(this);
    start_at_ = Named(new QCheckBox(tr("Start the request at:")), "startAt");
    time_ = Named(new QTimeEdit, "startTime");
    time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    calendar_ = Named(new QCalendarWidget, "calendar");
    layout->addWidget(start_at_, 0, 0);
    layout->addWidget(time_, 0, 1);
    layout->addWidget(calendar_, 1, 0, 1, 2);
    const QDate today = QDate::currentDate();
    // Set before the date is selected, so the calendar accepts days from today up to 365 days
    // ahead.
    calendar_->setDateRange(today, today.addDays(365));
    const KT_Time& start = params()->tm_start();
    start_at_->setChecked(StartScheduled(start));
    // With no start scheduled, the time and the calendar keep their initial values until the user
    // ticks the box and picks others.
    if (start_at_->isChecked()) {
        time_->setTime(QTime(static_cast<int>(start.hour()), static_cast<int>(start.minute()),
                             static_cast<int>(start.second())));
        calendar_->setSelectedDate(DateOf(start));
    }
    connect(start_at_, &QCheckBox::toggled, this, [this] { Enable(); });
    Enable();
}

void CTransParSchedule::Enable() {
    const bool can = CanEditStart();
    start_at_->setEnabled(can);
    time_->setEnabled(can && start_at_->isChecked());
    calendar_->setEnabled(can && start_at_->isChecked());
}

void CTransParSchedule::Store() {
    // An active request keeps its start: the controls only show it (the calendar's range may
    // even have moved the date shown).
    if (!CanEditStart()) return;
    // An unticked box removes an earlier schedule by writing the "no start" value; the time and
    // date shown are then ignored.
    if (!start_at_->isChecked()) {
        params()->set_tm_start(NoScheduledStart());
        return;
    }
    const QDate date = calendar_->selectedDate();
    const QTime time = time_->time();
    params()->set_tm_start(
        LocalTime(static_cast<unsigned>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<unsigned>(time.hour()),
                  static_cast<unsigned>(time.minute()), static_cast<unsigned>(time.second())));
}

// ---- custom name

CTransParName::CTransParName(KT_FileReqTransParams* params, KT_REQ_STAT status)
    : CTransParPage(tr("Custom Name"), params, status) {
    SetTreeImage(CImageStore::PageImage(CImageStore::kPageName));
}

void CTransParName::OnInitDialog() {
    SetTopic(QStringLiteral("html\\transparname.htm"));
    auto* layout = new QVBoxLayout(this);
    name_ = Named(new QLineEdit, "name");
    // Set before the name is loaded: a longer name is cut to this length when shown, and Store
    // writes back what the edit holds.
    name_->setMaxLength(kCustomNameMax);
    layout->addWidget(name_);
    layout->addStretch();
    name_->setText(ToQString(params()->name()));
}

void CTransParName::Store() {
    params()->set_name(ToKtString(name_->text()));
}

}  // namespace tarvex
