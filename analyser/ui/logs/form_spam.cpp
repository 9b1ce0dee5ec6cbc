/*
 * Shows the master list of spam referrers and lets the user add, edit and delete entries, with
 * each change going straight to SpamMgr. The engine holds the real list and the tree is a view of
 * it: adding and editing refill the tree through the SpamTree adapter, while deleting removes the
 * entry and its row one by one. Init must run before the window is shown, since it starts the list
 * and fills the rows. The button states follow the selection.
 */
#include "analyser/ui/logs/form_spam.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/logs/spam_mgr.h"
#include "analyser/ui/logs/form_spam_referrer.h"
#include "analyser/ui/logs/form_spam_support.h"
#include "analyser/widgets/form_parts.h"
#include "analyser/widgets/screen_pointer.h"
#include "analyser/widgets/utils_widgets.h"

using FormParts::Button;
using FormParts::CaptionLabel;
using FormParts::Q;
using FormParts::S;

namespace {

constexpr int kHostColumn = 0;
constexpr int kPathColumn = 1;

// The list window as FillSpamList sees it.
class SpamTree : public SpamMgr::ISpamList {
public:
    // Borrows the tree, which must outlive the adapter; FillList creates one on the stack for a
    // single fill.
    explicit SpamTree(QTreeWidget* tree) : tree_(tree) {}
    [[nodiscard]] bool Sorted() const override { return tree_->isSortingEnabled(); }
    // Qt sorts the rows at once when sorting is switched on, so a caller can switch it off, add
    // many rows and pay for one sort.
    void SetSorted(bool sorted) override { tree_->setSortingEnabled(sorted); }
    void Clear() override { tree_->clear(); }
    void AddRow(const std::string& host, const std::string& path) override {
        // Constructing the item with the tree as parent appends it and gives the tree ownership.
        auto* row = new QTreeWidgetItem(tree_);
        row->setText(kHostColumn, Q(host));
        row->setText(kPathColumn, Q(path));
    }

private:
    QTreeWidget* tree_;
};

}  // namespace

FormSpam::FormSpam(QWidget* parent)
    : ModalForm(parent),
      list_main_(new QTreeWidget(this)),
      but_add_(Button(this, "ButAdd", tr("&Add..."))),
      but_edit_(Button(this, "ButEdit", tr("&Edit..."))),
      but_delete_(Button(this, "ButDelete", tr("&Delete..."))),
      but_help_(Button(this, "ButHelp", tr("&Help"))),
      but_close_(Button(this, "ButClose", tr("Close"))) {
    setObjectName(QStringLiteral("FormSpam"));
    setWindowTitle(tr("Spam Referrers"));
    list_main_->setObjectName(QStringLiteral("ListMain"));
    list_main_->setHeaderLabels({tr("Host name"), tr("Path (if any)")});
    list_main_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SpamUi::PrepareList(list_main_, 220);
    // Nothing is selected yet, so both stay off until the selection signal or Init calls
    // UpdateButtons.
    but_edit_->setEnabled(false);
    but_delete_->setEnabled(false);

    QLabel* lab_list = CaptionLabel(this, "Label3", tr("&List of spam referrers:"));
    lab_list->setBuddy(list_main_);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(but_add_);
    buttons->addWidget(but_edit_);
    buttons->addWidget(but_delete_);
    buttons->addStretch(1);
    auto* list = new QGridLayout;
    list->addWidget(lab_list, 0, 0);
    list->addWidget(list_main_, 1, 0);
    list->addLayout(buttons, 1, 1);
    list->setColumnStretch(0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CaptionLabel(
        this, "Label1",
        tr("In order to drive traffic to their web sites, some sites will make requests to your "
           "web site and provide their web site as the referrer (in the HTTP header). When you "
           "run a Referrers report you will then see these \"spam\" referrers and you might be "
           "tempted to click on them to see what they are, thus driving up traffic to their "
           "site. Some users get a lot of spam referrers, making their Referrer reports almost "
           "useless. Logvane can filter out these spam referrers.")));
    layout->addWidget(CaptionLabel(
        this, "Label2",
        tr("Use this window to manage the master list of known spam referrers. Please note that "
           "all changes are made immediately; there is no Undo. You can also import all "
           "referrers from an existing report set by closing this window and switching to the "
           "Existing Report Sets view.")));
    layout->addSpacing(6);
    layout->addLayout(list, 1);
    // Close answers Escape (ModalForm's reject) and is the only way out.
    auto* closing = new QHBoxLayout;
    closing->addWidget(but_help_);
    closing->addStretch(1);
    closing->addWidget(but_close_);
    layout->addLayout(closing);
    resize(560, 460);

    connect(list_main_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // A double click takes the same path as the Edit button, including its check that a selected
    // row is current.
    connect(list_main_, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    connect(but_add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(but_edit_, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(but_delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
    // kCancel loses nothing here: the changes were made as the user went along.
    connect(but_close_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
}

// The spam list has to be started before FillList asks the engine for its entries.
void FormSpam::Init() {
    SpamUi::StartSpamList();
    {
        // The inner block limits the busy pointer to the fill.
        const BusyPointer busy;
        FillList();
    }
    UpdateButtons();
}

void FormSpam::FillList() {
    SpamTree tree(list_main_);
    SpamMgr::FillSpamList(tree);
}

// Edit needs exactly one selected row, Delete at least one: with three rows selected, Edit is off
// and Delete is on.
void FormSpam::UpdateButtons() {
    but_edit_->setEnabled(Utils::HasSelectedItem(list_main_) &&
                          !Utils::AtLeastNSelected(list_main_, 2));
    but_delete_->setEnabled(Utils::AtLeastNSelected(list_main_, 1));
}

// Removes one entry from both the engine and the tree. A row number out of range gives a null item
// and changes nothing.
void FormSpam::DeleteItem(int row) {
    QTreeWidgetItem* item = list_main_->topLevelItem(row);
    if (item == nullptr) return;
    // An entry already gone from the engine only loses its row.
    (void)SpamMgr::DeleteSpamHostPath(S(item->text(kHostColumn)), S(item->text(kPathColumn)));
    // takeTopLevelItem hands ownership back to the caller, hence the delete. The item's texts
    // identify the entry to the engine, so they must be read before this.
    delete list_main_->takeTopLevelItem(row);
}

// host and path go in as the starting values and come back changed only after OK; on Cancel they
// are untouched and the answer is false.
bool FormSpam::EditEntry(std::string& host, std::string& path) {
    FormSpamReferrer form(this);
    Utils::OffsetFormFromOwner(this, &form);
    form.HostPattern = host;
    form.PathPattern = path;
    form.Init();
    // Emitted before ShowModal, which does not return until the dialog closes, so a listener gets
    // the form while it can still act on it.
    emit dialogAboutToShow(&form);
    if (form.ShowModal() != kOk) return false;
    host = form.HostPattern;
    path = form.PathPattern;
    return true;
}

void FormSpam::OnAdd() {
    std::string host;
    std::string path;
    if (!EditEntry(host, path)) return;
    (void)SpamMgr::AddSpamHostPath(host, path);  // a refused entry just does not appear
    // The whole list is read again instead of adding a row by hand, so the tree shows what the
    // engine accepted.
    FillList();
    UpdateButtons();
}

void FormSpam::OnEdit() {
    QTreeWidgetItem* item = list_main_->currentItem();
    // With extended selection the current row need not be a selected one, for example after
    // Ctrl+click has deselected it, so both are checked.
    if (item == nullptr || !item->isSelected()) return;
    const int row = list_main_->indexOfTopLevelItem(item);
    std::string host = S(item->text(kHostColumn));
    std::string path = S(item->text(kPathColumn));
    if (!EditEntry(host, path)) return;
    // The engine finds entries by their host and path, so an edit is a removal of the old pair,
    // still shown in the row, followed by adding the new one.
    DeleteItem(row);
    (void)SpamMgr::AddSpamHostPath(host, path);
    FillList();
    UpdateButtons();
}

void FormSpam::OnDelete() {
    const int selected = Utils::SelectedItemsCount(list_main_);
    if (selected == 0) return;
    const std::string question =
        std::string("Are you sure that you want to delete the selected spam referrer definition") +
        (selected == 2 ? "s" : "") + "? (You cannot undo this deletion.)";
    // No is the default button, and an answer other than Yes leaves the list alone.
    if (UiHooks::MessageBox(question, {MsgButtons::YesNo, MsgDefault::Second}, MsgIcon::Question) !=
        MsgAnswer::Yes)
        return;
    // From the last row up, so the rows still to visit keep their numbers.
    for (int row = list_main_->topLevelItemCount() - 1; row >= 0; --row)
        if (list_main_->topLevelItem(row)->isSelected()) DeleteItem(row);
    UpdateButtons();
}

// Blocks until the window is closed. The result is not needed, because the edits are already in
// the engine.
void ShowSpamList(QWidget* parent) {
    FormSpam form(parent);
    Utils::OffsetFormFromOwner(parent, &form);
    form.Init();
    form.ShowModal();
}
