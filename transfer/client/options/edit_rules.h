// The File Editing page's rules over the stored editing rules (fileops' LoadFileEditRules and
// SaveFileEditRules keep the list): which rule a typed file-types text names, and when "Add" is
// possible.
#pragma once

#include <string_view>

#include "model/kt_file_edit.h"

namespace tarvex::options {

// The index of the rule whose file types equal the text ignoring case; -1 when none.
[[nodiscard]] int FindEditRule(const KT_FileEditOpts& rules, std::u16string_view types);
// "Add" is possible for a text that is not empty and is not a listed rule's file types.
[[nodiscard]] bool CanAddEditRule(const KT_FileEditOpts& rules, std::u16string_view types);

}  // namespace tarvex::options
