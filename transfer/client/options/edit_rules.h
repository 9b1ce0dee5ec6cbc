// The external editing rules of the File Editing page, kept as the binary value "FileEdit" of the
// client's "UI" values (KT_FileEditOpts::write_bin). A value that is absent, of another type,
// larger than 100 KiB or damaged gives an empty list: it is refused whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/kt_file_edit.h"
#include "platform/registry.h"

namespace tarvex::options {

inline constexpr const char* kFileEditValue = "FileEdit";
inline constexpr std::size_t kMaxFileEditBytes = 102400;

[[nodiscard]] KT_FileEditOpts EditRulesOfValue(const std::optional<platform::RegValue>& value);
[[nodiscard]] KT_FileEditOpts ReadEditRules();
// False (the stored value unchanged) when the list cannot be written.
bool WriteEditRules(const KT_FileEditOpts& rules);

// The index of the rule whose file types equal the text ignoring case; -1 when none.
[[nodiscard]] int FindEditRule(const KT_FileEditOpts& rules, std::u16string_view types);
// "Add" is possible for a text that is not empty and is not a listed rule's file types.
[[nodiscard]] bool CanAddEditRule(const KT_FileEditOpts& rules, std::u16string_view types);

}  // namespace tarvex::options
