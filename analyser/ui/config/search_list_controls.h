// The list controls of the search dialogs, filled from the search definitions: each item shows
// a name (as plain text: the names come from Search.xml, which a download can replace) and
// carries a number as its item data (Qt::UserRole): an engine its EngineIndex, a provider its Id.
#pragma once

#include <cstdint>

class ClsSearchEngines;
class ClsSearchProviders;
class QComboBox;
class QListWidget;

namespace SearchListControls {

// Clears the list and adds one item per engine, in order, with its EngineIndex.
void FillListBox(QListWidget* list, const ClsSearchEngines& engines);
// Clears the list and adds one item per provider, in order, with its Id.
void FillListBox(QListWidget* list, const ClsSearchProviders& providers);
// The same for a combo box.
void FillComboBox(QComboBox* combo, const ClsSearchProviders& providers);
// The 0-based position of the first item whose item data is id; -1 when none.
[[nodiscard]] int ComboIndexOfId(const QComboBox* combo, std::int32_t id);
// The item data of a list item or combo entry (0 when it has none).
[[nodiscard]] std::int32_t ItemData(const QListWidget* list, int row);

}  // namespace SearchListControls
