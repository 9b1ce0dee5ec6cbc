// The info tips of the file panes: the properties text of the entry under the pointer (its name
// and a line per known detail), shown once the pointer has rested on it for a second, also while
// the window is not the active one.
#pragma once

#include <QString>

#include "core/kt_string.h"

class QAbstractItemView;

namespace tarvex {

inline constexpr int kInfoTipDelayMs = 1000;
// The list's tips hold at most this many characters; the tree's are not cut.
inline constexpr int kListTipChars = 1023;

// The tip of a properties text (lines separated by CR LF), cut to `max_chars` characters when
// that is above 0. The tip is marked up so that every character of a name shows as it is and no
// line is wrapped.
[[nodiscard]] QString InfoTipText(const KT_String& info, int max_chars);
// The view shows its tips after kInfoTipDelayMs.
void PrepareInfoTips(QAbstractItemView* view);

}  // namespace tarvex
