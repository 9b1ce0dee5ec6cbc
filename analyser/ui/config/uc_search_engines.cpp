/*
 * Lists the search engines held by SearchObjects and lets the user add, edit, delete and reorder
 * them, or edit the providers in a dialog of their own. A row carries its engine's EngineIndex,
 * and the handlers look the engine up by that number, while the buttons are enabled by row. Add,
 * Edit and Delete finish in AfterChange, which renumbers and refills; Move refills by itself and
 * then selects the moved engine again. The dialogs work on copies or new objects, which are taken
 * over only after OK.
 */
#include "analyser/ui/config/uc_search_engines.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/config/cls_search_objects.h"
#include "analyser/ui/config/config_ui_support.h"
#include "analyser/ui/config/form_search_engine.h"
#include "analyser/ui/config/form_search_providers.h"
#include "analyser/ui/config/search_list_controls.h"
#include "analyser/widgets/uc_3d_line.h"

UcSearchEngines::UcSearchEngines(QWidget* parent)
    : QWidget(parent),
      list_main_(new QListWidget(this)),
      but_add_(ConfigUi::Button(this, "ButAdd", tr("&Add..."))),
      but_edit_(ConfigUi::Button(this, "ButEdit", tr("&Edit..."))),
      but_delete_(ConfigUi::Button(this, "ButDelete", tr("&Delete..."))),
      but_move_up_(ConfigUi::Button(this, "ButMoveUp", tr("&Move Up"))),
      but_move_down_(ConfigUi::Button(this, "ButMoveDown", tr("M&ove Down"))),
      but_providers_(ConfigUi::Button(this, "ButProviders", tr("&Providers..."))) {
    setObjectName(QStringLiteral("UcSearchEngines"));
    list_main_->setObjectName(QStringLiteral("ListMain"));
    ConfigUi::PlaceListWithButtons(
        new QGridLayout(this), 0,
        ConfigUi::CaptionLabel(this, "Label1", tr("&List of search engines:")), list_main_,
        {{but_add_, but_edit_, but_delete_},
         {but_move_up_, but_move_down_},
         {new Uc3dLine(this)},
         {but_providers_}});

    connect(list_main_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(list_main_, &QListWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    connect(but_add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(but_edit_, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(but_delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(but_move_up_, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(but_move_down_, &QPushButton::clicked, this, [this] { Move(1); });
    connect(but_providers_, &QPushButton::clicked, this, [this] { OnProviders(); });
    UpdateButtons();
}

// Without SearchObjects the list keeps its present rows; the buttons are set in either case.
void UcSearchEngines::UpdateUi() {
    if (SearchObjects != nullptr)
        SearchListControls::FillListBox(list_main_, SearchObjects->Engines());
    UpdateButtons();
}

// Gives the EngineIndex the row received at the last refill, not the row number; 0 stands for no
// selection.
int UcSearchEngines::SelectedIndex() const {
    const QList<QListWidgetItem*> selected = list_main_->selectedItems();
    return selected.isEmpty() ? 0 : selected.first()->data(Qt::UserRole).toInt();
}

void UcSearchEngines::UpdateButtons() {
    const QList<QListWidgetItem*> selected = list_main_->selectedItems();
    const int row = selected.isEmpty() ? -1 : list_main_->row(selected.first());
    const int rows = list_main_->count();
    but_edit_->setEnabled(row >= 0);
    but_delete_->setEnabled(row >= 0);
    // Of three rows, row 0 can only move down and row 2 only up.
    but_move_up_->setEnabled(row > 0);
    but_move_down_->setEnabled(row >= 0 && row + 1 < rows);
}

bool UcSearchEngines::EditEngine(ClsSearchEngine* engine) {
    if (engine == nullptr || SearchObjects == nullptr) return false;
    FormSearchEngine form(this);
    // The signal goes out before the form has its engine, so a listener can place the form but not
    // rely on its contents.
    emit dialogAboutToShow(&form);
    form.Engine = engine;
    form.Providers = &SearchObjects->Providers();
    form.Init();
    return form.ShowModal() == FormSearchEngine::kOk;
}

// Renumbering comes before the refill because the rows store EngineIndex and SelectedIndex later
// hands it out for look-ups; old numbers in the rows could lead to the wrong engine. Callers must
// have checked SearchObjects.
void UcSearchEngines::AfterChange() {
    SearchObjects->Engines().RenumberIndices();
    UpdateUi();
    list_main_->setFocus();
}

void UcSearchEngines::OnAdd() {
    if (SearchObjects == nullptr) return;
    auto engine = std::make_shared<ClsSearchEngine>();
    // Cancel drops the new engine before it reaches the list.
    if (!EditEngine(engine.get())) return;
    engine->Dirty = true;
    SearchObjects->Engines().Append(std::move(engine));
    AfterChange();
}

void UcSearchEngines::OnEdit() {
    if (SearchObjects == nullptr) return;
    const auto engine = SearchObjects->Engines().ItemByIndex(SelectedIndex());
    if (engine == nullptr) return;
    auto copy = engine->Clone();
    if (!EditEngine(copy.get())) return;
    // The dialog changed a clone; Absorb carries the result into the listed engine, and Dirty is
    // set afterwards so that it holds whatever Absorb copies.
    engine->Absorb(*copy);
    engine->Dirty = true;
    AfterChange();
}

void UcSearchEngines::OnDelete() {
    if (SearchObjects == nullptr) return;
    const int index = SelectedIndex();
    const auto engine = SearchObjects->Engines().ItemByIndex(index);
    if (engine == nullptr) return;
    const std::string question =
        "Are you sure that you want to delete the search engine \"" + engine->EngineName + "\"?";
    if (UiHooks::MessageBox(question, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    SearchObjects->Engines().Remove(index);
    AfterChange();
}

void UcSearchEngines::Move(int step) {
    if (SearchObjects == nullptr) return;
    const QList<QListWidgetItem*> selected = list_main_->selectedItems();
    if (selected.isEmpty()) return;
    const int row = list_main_->row(selected.first());
    if (row + step < 0 || row + step >= list_main_->count()) return;
    ClsSearchEngines& engines = SearchObjects->Engines();
    const int index = SelectedIndex();
    // Both numbers must belong to an engine: with EngineIndex 3 and step -1, engines 3 and 2 are
    // looked up before MoveTo(3, 2).
    if (engines.ItemByIndex(index) == nullptr || engines.ItemByIndex(index + step) == nullptr)
        return;
    engines.MoveTo(index, index + step);
    UpdateUi();
    // The refill cleared the selection; setting the row selects the engine at its new place and,
    // through itemSelectionChanged, updates the buttons.
    list_main_->setCurrentRow(row + step);
}

void UcSearchEngines::OnProviders() {
    if (SearchObjects == nullptr) return;
    // The dialog edits a copy of the providers, so closing it without OK leaves the provider list
    // as it was.
    auto copy = SearchObjects->Providers().Clone();
    FormSearchProviders form(this);
    emit dialogAboutToShow(&form);
    form.Providers = copy.get();
    form.Engines = &SearchObjects->Engines();
    form.Init();
    if (form.ShowModal() != FormSearchProviders::kOk) return;
    SearchObjects->Providers().Absorb(*copy);
    // Correlating comes after Absorb, so that the engines are matched with the providers as just
    // edited.
    SearchObjects->CorrelateEnginesAndProviders();
}
