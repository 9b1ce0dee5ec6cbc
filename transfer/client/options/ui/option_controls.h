// The options pages' controls: check boxes and "..." buttons made with their names, three-state
// boxes that hold the stored 0 (off), 1 (on) and 2 (the third state), the "Reset to Defaults" row;
// and the root group's transfer-option record of the edited clone that the pages' boxes edit.
#pragma once

#include <QCheckBox>
#include <QString>

#include <cstdint>

#include "transfer/client/dsprop/ui/ds_prop.h"

class KT_FileTransManOpts;
class QHBoxLayout;
class QPushButton;

namespace tarvex {

// The root group's transfer options in the clone; null when the node is not the root group.
[[nodiscard]] KT_FileTransManOpts* TransOptsOf(KT_DsTreeNode* node);

// A check box with its name; `tristate` for the boxes with a third state.
QCheckBox* MakeCheck(CDsPropPage* page, std::string_view id, const QString& text,
                     bool tristate = false);
// Stored value 0, 1 or 2 to and from a three-state box.
void SetTriState(QCheckBox* box, std::int32_t value);
[[nodiscard]] std::int32_t TriStateOf(const QCheckBox* box);

// A "..." button with its name.
QPushButton* MakeBrowseButton(CDsPropPage* page, std::string_view id);
// The row that puts "Reset to Defaults" at the right.
QHBoxLayout* ResetRow(QPushButton* reset);

// The warning box shown when an expert option is switched (it asks nothing).
inline constexpr int kExpertWarningBox = 247;

}  // namespace tarvex
