/*
 * Shows an ordered list of special paths, one row per path, and adds, edits, deletes and reorders
 * them. Rows store no number of their own: the row plus 1 is the position in PathTypes, so the
 * rows must match the list whenever a handler runs. For this reason a handler that changes the
 * list refills the rows and then updates the buttons. The handlers do nothing while PathTypes is
 * null.
 */
#include "analyser/ui/config/uc_path_types.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analyser/common/content_types.h"
#include "analyser/config/cls_path_types.h"
#include "analyser/ui/config/config_ui_support.h"
#include "analyser/ui/config/form_path_type.h"

UcPathTypes::UcPathTypes(QWidget* parent)
    : QWidget(parent),
      list_main_(new QTreeWidget(this)),
      but_add_(ConfigUi::Button(this, "ButAdd", tr("&Add..."))),
      but_edit_(ConfigUi::Button(this, "ButEdit", tr("&Edit..."))),
      but_delete_(ConfigUi::Button(this, "ButDelete", tr("&Delete"))),
      but_move_up_(ConfigUi::Button(this, "ButMoveUp", tr("&Move Up"))),
      but_move_down_(ConfigUi::Button(this, "ButMoveDown", tr("M&ove Down"))) {
    setObjectName(QStringLiteral("UcPathTypes"));
    list_main_->setObjectName(QStringLiteral("ListMain"));
    list_main_->setColumnCount(2);
    list_main_->setHeaderLabels({tr("Path"), tr("Type")});
    list_main_->setRootIsDecorated(false);
    list_main_->setUniformRowHeights(true);
    list_main_->header()->setStretchLastSection(false);
    list_main_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_main_->setColumnWidth(1, 120);
    auto* layout = new QGridLayout(this);
    layout->addWidget(
        ConfigUi::CaptionLabel(
            this, "Label2",
            tr("You can define the paths to special files on your web site. Logvane will test "
               "for each defined special path (ie, each entry on this Special Paths tab) before "
               "doing the normal file type detection based upon file extension (ie, using the "
               "values on the File Types tab). If you do not have any special files on your web "
               "site, you can leave this tab empty.")),
        0, 0, 1, 2);
    ConfigUi::PlaceListWithButtons(
        layout, 1, ConfigUi::CaptionLabel(this, "Label1", tr("&List of special paths:")),
        list_main_, {{but_add_, but_edit_, but_delete_}, {but_move_up_, but_move_down_}});

    connect(list_main_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(list_main_, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    connect(but_add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(but_edit_, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(but_delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(but_move_up_, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(but_move_down_, &QPushButton::clicked, this, [this] { Move(1); });
    UpdateButtons();
}

void UcPathTypes::Init() {
    UpdateUi();
    UpdateButtons();
}

void UcPathTypes::UpdateUi() {
    list_main_->clear();
    if (PathTypes == nullptr) return;
    for (const auto& path_type : *PathTypes)
        new QTreeWidgetItem(
            list_main_,
            {ConfigUi::Q(path_type->Path),
             ConfigUi::Q(ContentTypes::ContentTypeDisplayName(path_type->ContentType, false))});
}

int UcPathTypes::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = list_main_->selectedItems();
    return selected.isEmpty() ? -1 : list_main_->indexOfTopLevelItem(selected.first());
}

void UcPathTypes::SelectRow(int row) {
    // A row outside the list gives a null item and leaves the selection alone.
    if (QTreeWidgetItem* item = list_main_->topLevelItem(row)) list_main_->setCurrentItem(item);
}

void UcPathTypes::UpdateButtons() {
    const int rows = list_main_->topLevelItemCount();
    const int selected = SelectedRow();
    but_edit_->setEnabled(selected >= 0);
    but_delete_->setEnabled(selected >= 0);
    // With three rows, row 0 can only move down, row 1 both ways and row 2 only up; without a
    // selection (-1) or with a single row both buttons are off.
    but_move_up_->setEnabled(selected >= 1 && rows >= 2);
    but_move_down_->setEnabled(selected >= 0 && selected < rows - 1 && rows >= 2);
}

bool UcPathTypes::EditPathType(ClsPathType& path_type) {
    return ConfigUi::EditInDialog<FormPathType>(
        this, path_type, &FormPathType::PathType,
        [this](QDialog* form) { emit dialogAboutToShow(form); });
}

void UcPathTypes::OnAdd() {
    if (PathTypes == nullptr) return;
    auto path_type = std::make_shared<ClsPathType>();
    path_type->ContentType = ContentTypes::kContentTypePage;
    // Only OK puts the new path in the list; the refill below runs after Cancel too and clears the
    // selection.
    if (EditPathType(*path_type)) PathTypes->Add(std::move(path_type));
    UpdateUi();
    UpdateButtons();
}

void UcPathTypes::OnEdit() {
    if (PathTypes == nullptr) return;
    // SelectedRow is -1 without a selection, so this then asks for position 0; a null result ends
    // the edit.
    const auto path_type = PathTypes->Item(SelectedRow() + 1);
    if (path_type == nullptr) return;
    auto copy = path_type->Clone();
    if (!EditPathType(*copy)) return;
    // Absorb writes the entries into the path already in the list, so it keeps its position, which
    // matters because the first match decides.
    path_type->Absorb(*copy);
    UpdateUi();
    UpdateButtons();
}

void UcPathTypes::OnDelete() {
    const int row = SelectedRow();
    if (PathTypes == nullptr || row < 0) return;
    PathTypes->Remove(row + 1);
    UpdateUi();
    UpdateButtons();
}

void UcPathTypes::Move(int step) {
    const int row = SelectedRow();
    const int position = row + 1;
    if (PathTypes == nullptr || row < 0) return;
    // The target is checked against the count before the removal: of three paths, position 3 with
    // step 1 gives 4 and position 1 with step -1 gives 0, and both end here.
    if (position + step < 1 || position + step > PathTypes->Count()) return;
    const auto path_type = PathTypes->Item(position);
    // path_type shares ownership, so the path outlives its removal until Add puts it back. Moving
    // row 1 down removes position 2, passes 3 to Add and then selects row 2.
    PathTypes->Remove(position);
    PathTypes->Add(path_type, position + step);
    UpdateUi();
    // The refill dropped the selection; restoring it at the new place lets the user press the same
    // button again.
    SelectRow(row + step);
    UpdateButtons();
}
