/*
 * Keeps a tree of rows in step with a shared filter list. A command that changes the list then
 * runs Save, which commits the list to disk, and UpdateUi, which refills the tree, restores the
 * chosen sorting and sets the buttons. Commands find their filter through the selected row's
 * position in the list, and do nothing to the list while SetFilters has supplied none. Filters
 * leave the view only through the filterUseRequested signal, so the receiver decides what using
 * one means.
 */
#include "analyser/ui/filters/uc_filter_library.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analyser/common/ui_hooks.h"
#include "analyser/common/utils.h"
#include "analyser/common/win_api.h"
#include "analyser/filters/cls_filters.h"
#include "analyser/ui/filters/filter_grid.h"
#include "analyser/ui/filters/filter_ui_support.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/utils_widgets.h"

UcFilterLibrary::UcFilterLibrary(QWidget* parent)
    : QWidget(parent),
      list_filters_(new QTreeWidget(this)),
      but_new_(FilterUi::Button(this, "ButNew", tr("&Add..."))),
      but_edit_(FilterUi::Button(this, "ButEdit", tr("&Edit..."))),
      but_delete_(FilterUi::Button(this, "ButDelete", tr("&Delete..."))),
      but_use_(FilterUi::Button(this, "ButUse", tr("&Use in New Report"))) {
    setObjectName(QStringLiteral("UcFilterLibrary"));
    list_filters_->setObjectName(QStringLiteral("ListFilters"));
    FilterGrid::Prepare(list_filters_);
    // QHeaderView emits sectionClicked only for clickable sections, and SortByColumn depends on
    // that signal.
    list_filters_->header()->setSectionsClickable(true);

    auto* label1 = FilterUi::CaptionLabel(this, "Label1", tr("&List of filters:"));
    label1->setBuddy(list_filters_);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(but_new_);
    buttons->addWidget(but_edit_);
    buttons->addWidget(but_delete_);
    buttons->addSpacing(12);
    buttons->addWidget(but_use_);
    buttons->addStretch(1);
    auto* list_row = new QHBoxLayout;
    list_row->addWidget(list_filters_, 1);
    list_row->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addLayout(list_row, 1);

    connect(list_filters_, &QTreeWidget::itemSelectionChanged, this,
            &UcFilterLibrary::UpdateButtons);
    // A double click gets past a disabled Edit button, so EditSelected has to check the selection
    // itself.
    connect(list_filters_, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(); });
    connect(list_filters_->header(), &QHeaderView::sectionClicked, this,
            &UcFilterLibrary::SortByColumn);
    connect(but_new_, &QPushButton::clicked, this, &UcFilterLibrary::NewFilter);
    connect(but_edit_, &QPushButton::clicked, this, &UcFilterLibrary::EditSelected);
    connect(but_delete_, &QPushButton::clicked, this, &UcFilterLibrary::DeleteSelected);
    connect(but_use_, &QPushButton::clicked, this, &UcFilterLibrary::UseSelected);
    UpdateButtons();
}

void UcFilterLibrary::SetFilters(ClsFilters* filters, std::string library_path) {
    filters_ = filters;
    library_path_ = std::move(library_path);
    UpdateUi();
}

// Disabling the widget also disables its child controls. On enabling, Edit, Delete and Use are set
// again from the current selection.
void UcFilterLibrary::SetViewEnabled(bool enabled) {
    setEnabled(enabled);
    if (enabled) UpdateButtons();
}

void UcFilterLibrary::UpdateUi() {
    FilterGrid::Fill(list_filters_, filters_, FilterGrid::LibraryDateText);
    // Applies the last chosen column and direction again without flipping it, so a refill after an
    // edit keeps the user's sorting. Until a heading is clicked, the rows stay as Fill placed
    // them.
    if (sorted_)
        Utils::SortTreeDependents(list_filters_, sort_column_, sort_order_[sort_column_], false);
    UpdateButtons();
}

void UcFilterLibrary::UpdateButtons() {
    const bool filter_row = FilterGrid::SelectedPosition(list_filters_).has_value();
    but_edit_->setEnabled(filter_row);
    but_delete_->setEnabled(filter_row);
    but_use_->setEnabled(filter_row);
}

// Each column remembers its own direction: clicking heading 0, then 1, then 0 flips column 0 twice
// and column 1 once. The range check protects sort_order_, which has just two entries. The
// indicator is set by hand because the rows are sorted by Utils, not by Qt.
void UcFilterLibrary::SortByColumn(int column) {
    if (column < 0 || column > 1) return;
    sorted_ = true;
    sort_column_ = column;
    sort_order_[column] = Utils::ToggleSortOrder(sort_order_[column]);
    Utils::SortTreeDependents(list_filters_, column, sort_order_[column], false);
    list_filters_->header()->setSortIndicatorShown(true);
    list_filters_->header()->setSortIndicator(column, sort_order_[column] == Utils::kSortAscending
                                                          ? Qt::AscendingOrder
                                                          : Qt::DescendingOrder);
    UpdateButtons();
}

void UcFilterLibrary::Save() {
    if (filters_ == nullptr) return;
    std::string path = library_path_;
    // An explicit path wins over the open site's file. With neither, path stays empty, Commit is
    // not tried and the message below appears.
    if (path.empty())
        if (const ClsWebsite* site = Globals::CurrentWebsite())
            path = site->Path_FilterLibraryXmlFile();
    if (!path.empty() && filters_->Commit(path)) return;
    // The list in memory already holds the change; the user learns that the file does not.
    UiHooks::MessageBox("The filter library could not be saved to \"" + path +
                            "\". The change is kept until the program ends; check that the "
                            "folder can be written and make the change again to save it.",
                        MsgButtons::Ok, MsgIcon::Exclamation);
}

int UcFilterLibrary::EditFilter(ClsFilter& filter) {
    return FilterGrid::EditFilter(this, filter, false,
                                  [this](QWidget* form) { emit editorLoaded(form); });
}

void UcFilterLibrary::NewFilter() {
    auto filter = std::make_shared<ClsFilter>();
    // The editor works on the new filter directly, so any answer but 1 drops it before it reaches
    // the list or the file.
    if (EditFilter(*filter) != 1 || filters_ == nullptr) return;
    filters_->Add(filter, false);
    Save();
    UpdateUi();
    const std::string question =
        "The new filter (\"" + filter->Name() +
        "\") has been created and added to the Filter Library.\n\nWould you also like to add "
        "the new filter to the New Report Set view so it will be used by the next report that "
        "you run?";
    if (UiHooks::MessageBox(question, MsgButtons::YesNo, MsgIcon::None) != MsgAnswer::Yes) return;
    // Passes on the same object that the library now holds, not a clone as UseSelected does. Code
    // that changes it in place changes it for both holders.
    emit filterUseRequested(filter);
    UiHooks::MessageBox(
        "The new filter has been added to the list of current filters (in the New Report Set "
        "view).",
        MsgButtons::Ok, MsgIcon::Information, "BnLv2006-UseNewFilter");
}

void UcFilterLibrary::EditSelected() {
    const std::optional<int> position = FilterGrid::SelectedPosition(list_filters_);
    // Positions count from 1, so with three filters 3 is accepted and 4 is refused.
    if (!position || filters_ == nullptr || *position > filters_->Count()) return;
    // Editing a clone means that Cancel leaves the library's filter as it was.
    std::shared_ptr<ClsFilter> copy = filters_->Item(*position)->Clone();
    if (EditFilter(*copy) != 1) return;
    // The old filter goes first because position refers to the list as it stood before Add, which
    // may place the copy elsewhere or compare it with the filters present.
    filters_->Remove(*position);
    filters_->Add(copy, false);
    Save();
    UpdateUi();
}

void UcFilterLibrary::DeleteSelected() {
    const std::optional<int> position = FilterGrid::SelectedPosition(list_filters_);
    if (!position || filters_ == nullptr || *position > filters_->Count()) return;
    if (UiHooks::MessageBox("Are you sure that you want to delete the selected filter?",
                            MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::No)
        return;
    // The row on screen differs from the position in the list once the tree is sorted. It is read
    // before the refill, so that the selection can return to the same place and several filters
    // can be deleted in turn.
    const int row = FilterGrid::SelectedFlatIndex(list_filters_);
    filters_->Remove(*position);
    Save();
    UpdateUi();
    FilterGrid::SelectFlatIndex(list_filters_, row);
    // The button state must be settled before setFocus, since Qt gives no focus to a disabled
    // widget.
    UpdateButtons();
    but_delete_->setFocus();
}

void UcFilterLibrary::UseSelected() {
    const std::optional<int> position = FilterGrid::SelectedPosition(list_filters_);
    if (!position || filters_ == nullptr || *position > filters_->Count()) return;
    // The clone keeps later changes to the current filters from reaching the library.
    emit filterUseRequested(filters_->Item(*position)->Clone());
    UiHooks::MessageBox(
        "The filter has been added to the list of current filters (in the New Report Set view).",
        MsgButtons::Ok, MsgIcon::Information, "BnLv2006-UseFilter");
}
