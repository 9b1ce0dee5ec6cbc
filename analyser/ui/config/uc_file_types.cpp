/*
 * Shows the file-type rules of FileTypes as rows below content-type categories and changes that
 * list through dialogs. UpdateUi rebuilds the tree and stamps each rule row with its position,
 * which Edit and Delete later use to find the rule again. Since a change to the list can make
 * those numbers stale, each handler that changes it ends with UpdateUi. The handlers do nothing
 * while FileTypes is null.
 */
#include "analyser/ui/config/uc_file_types.h"

#include <QFont>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analyser/common/content_types.h"
#include "analyser/config/cls_file_types.h"
#include "analyser/ui/config/config_ui_support.h"
#include "analyser/ui/config/form_file_type.h"
#include "analyser/ui/config/form_tech_file_types.h"

namespace {

// Column 0 of a rule row holds the rule's 1-based position under this role; category rows leave it
// unset.
constexpr int kPositionRole = Qt::UserRole;

// The category a rule is shown under: its own, or the last one for a type no category has.
int CategoryRow(std::int32_t content_type) {
    // Rows count from 0 at kFirstListedType: that type plus 2 gives row 2, while a type below the
    // first or above the last gives row 9, the last of the ten. The result is thus always an
    // existing category row, which UpdateUi relies on when it uses it as a parent.
    if (content_type < ConfigUi::kFirstListedType || content_type > ConfigUi::kLastListedType)
        return ConfigUi::kLastListedType - ConfigUi::kFirstListedType;
    return content_type - ConfigUi::kFirstListedType;
}

}  // namespace

UcFileTypes::UcFileTypes(QWidget* parent)
    : QWidget(parent),
      list_main_(new QTreeWidget(this)),
      but_add_(ConfigUi::Button(this, "ButAdd", tr("&Add..."))),
      but_edit_(ConfigUi::Button(this, "ButEdit", tr("&Edit..."))),
      but_delete_(ConfigUi::Button(this, "ButDelete", tr("&Delete"))),
      but_defaults_(ConfigUi::Button(this, "ButDefaults", tr("De&faults..."))) {
    setObjectName(QStringLiteral("UcFileTypes"));
    list_main_->setObjectName(QStringLiteral("ListMain"));
    list_main_->setColumnCount(3);
    list_main_->setHeaderLabels({tr("Extension"), tr("Description"), tr("Can Be Script?")});
    list_main_->setExpandsOnDoubleClick(false);
    list_main_->setUniformRowHeights(true);
    list_main_->header()->setStretchLastSection(false);
    list_main_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    list_main_->setColumnWidth(0, 150);
    ConfigUi::PlaceListWithButtons(
        new QGridLayout(this), 0,
        ConfigUi::CaptionLabel(this, "Label1", tr("&List of file types:")), list_main_,
        {{but_add_, but_edit_, but_delete_}, {but_defaults_}});

    connect(list_main_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(list_main_, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    connect(but_add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(but_edit_, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(but_delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(but_defaults_, &QPushButton::clicked, this, [this] { OnDefaults(); });
    UpdateButtons();
}

void UcFileTypes::UpdateUi() {
    const int categories = list_main_->topLevelItemCount();
    // The open states are read before clear() destroys the rows. On the first refill there are no
    // rows, so expanded_ stays empty, which the loop at the end takes as open everywhere.
    if (categories > 0) {
        expanded_.assign(static_cast<std::size_t>(categories), false);
        for (int i = 0; i < categories; ++i)
            expanded_[static_cast<std::size_t>(i)] = list_main_->topLevelItem(i)->isExpanded();
    }
    list_main_->clear();
    for (std::int32_t type = ConfigUi::kFirstListedType; type <= ConfigUi::kLastListedType;
         ++type) {
        auto* category = new QTreeWidgetItem(
            list_main_, {ConfigUi::Q(ContentTypes::ContentTypeDisplayName(type, true))});
        QFont bold = category->font(0);
        bold.setBold(true);
        category->setFont(0, bold);
    }
    if (FileTypes != nullptr) {
        int position = 0;
        for (const auto& rule : *FileTypes) {
            // The position runs through FileTypes across all categories: if the first two rules
            // belong to different categories, their rows still carry 1 and 2.
            ++position;
            auto* row =
                new QTreeWidgetItem(list_main_->topLevelItem(CategoryRow(rule->ContentType())),
                                    {ConfigUi::Q(rule->Ext()), ConfigUi::Q(rule->BestDescription()),
                                     rule->CanBeScript() ? tr("Yes") : tr("No")});
            row->setData(0, kPositionRole, position);
        }
    }
    for (int i = 0; i < list_main_->topLevelItemCount(); ++i) {
        const bool open = expanded_.empty() || (static_cast<std::size_t>(i) < expanded_.size() &&
                                                expanded_[static_cast<std::size_t>(i)]);
        list_main_->topLevelItem(i)->setExpanded(open);
    }
    // The refill leaves no rule selected, so this turns Edit and Delete off.
    UpdateButtons();
}

int UcFileTypes::PositionOf(const QTreeWidgetItem* row) const {
    // 0 can stand for "no rule" because positions start at 1.
    if (row == nullptr || row->parent() == nullptr) return 0;
    return row->data(0, kPositionRole).toInt();
}

int UcFileTypes::SelectedPosition() const {
    const QList<QTreeWidgetItem*> selected = list_main_->selectedItems();
    return selected.isEmpty() ? 0 : PositionOf(selected.first());
}

void UcFileTypes::UpdateButtons() {
    const bool rule = SelectedPosition() > 0;
    but_edit_->setEnabled(rule);
    but_delete_->setEnabled(rule);
}

bool UcFileTypes::EditFileType(ClsFileType& file_type) {
    return ConfigUi::EditInDialog<FormFileType>(
        this, file_type, &FormFileType::FileType,
        [this](QDialog* form) { emit dialogAboutToShow(form); });
}

void UcFileTypes::OnAdd() {
    if (FileTypes == nullptr) return;
    auto file_type = std::make_shared<ClsFileType>();
    file_type->SetContentType(ContentTypes::kContentTypePage);
    // The new rule joins the list only after OK; on Cancel it is dropped with the local pointer.
    if (!EditFileType(*file_type)) return;
    FileTypes->Add(std::move(file_type));
    UpdateUi();
}

void UcFileTypes::OnEdit() {
    if (FileTypes == nullptr) return;
    const int position = SelectedPosition();
    const auto rule = FileTypes->Item(position);
    // A double-click also arrives here for a category row, whose position is 0; without a rule
    // there is nothing to edit.
    if (rule == nullptr) return;
    // The dialog works on a clone, so Cancel leaves the listed rule as it was.
    auto copy = rule->Clone();
    if (!EditFileType(*copy)) return;
    // Removed and added again, so a changed type or extension puts the rule in its new place.
    FileTypes->Remove(position);
    FileTypes->Add(std::move(copy));
    UpdateUi();
}

void UcFileTypes::OnDelete() {
    if (FileTypes == nullptr) return;
    const int position = SelectedPosition();
    if (position == 0) return;
    FileTypes->Remove(position);
    UpdateUi();
}

void UcFileTypes::OnDefaults() {
    if (FileTypes == nullptr) return;
    // The same path goes to the dialog and to RestoreDefaults, because the indices picked in the
    // dialog must refer to the file they are looked up in.
    const std::string path =
        TechDefaultsPath.empty() ? ConfigUi::ProgramTechDefaultsPath() : TechDefaultsPath;
    FormTechFileTypes form(this);
    emit dialogAboutToShow(&form);
    form.TechDefaultsPath = path;
    form.Init();
    if (form.ShowModal() != FormTechFileTypes::kOk) return;
    (void)FileTypes->RestoreDefaults(form.DeleteExisting(), form.GetDefaultIndices(), path);
    UpdateUi();
}
