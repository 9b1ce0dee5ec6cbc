/*
 * Turns search engines and providers into rows of Qt list controls and reads the number behind a
 * row back. Both list box overloads go through one template, Fill, and differ only in the name and
 * number they take from an item.
 */
#include "analyser/ui/config/search_list_controls.h"

#include <QComboBox>
#include <QListWidget>

#include "analyser/config/cls_search_engines.h"
#include "analyser/config/cls_search_providers.h"
#include "analyser/widgets/form_parts.h"

namespace SearchListControls {
namespace {

template <class List, class NameOf, class DataOf>
void Fill(QListWidget* list, const List& items, NameOf name_of, DataOf data_of) {
    list->clear();
    for (const auto& item : items) {
        // Constructing the item with the list as parent appends it and gives the list its
        // ownership.
        auto* row = new QListWidgetItem(FormParts::Q(name_of(*item)), list);
        row->setData(Qt::UserRole, data_of(*item));
    }
}

}  // namespace

void FillListBox(QListWidget* list, const ClsSearchEngines& engines) {
    Fill(
        list, engines, [](const ClsSearchEngine& e) { return e.EngineName; },
        [](const ClsSearchEngine& e) { return e.EngineIndex; });
}

void FillListBox(QListWidget* list, const ClsSearchProviders& providers) {
    Fill(
        list, providers, [](const ClsSearchProvider& p) { return p.ProviderName; },
        [](const ClsSearchProvider& p) { return p.Id; });
}

void FillComboBox(QComboBox* combo, const ClsSearchProviders& providers) {
    combo->clear();
    for (const auto& provider : providers)
        combo->addItem(FormParts::Q(provider->ProviderName), provider->Id);
    // Qt selects the first entry added to an empty combo box; -1 undoes that, so nothing is chosen
    // until an entry is picked.
    combo->setCurrentIndex(-1);
}

int ComboIndexOfId(const QComboBox* combo, std::int32_t id) {
    return combo->findData(id);
}

// A row outside the list, such as -1 for no current row, gives a null item and so 0.
std::int32_t ItemData(const QListWidget* list, int row) {
    const QListWidgetItem* item = list->item(row);
    return item != nullptr ? item->data(Qt::UserRole).toInt() : 0;
}

}  // namespace SearchListControls
