// The rules of the client's file open and save dialogs: the default extension taken from a
// filter ("Description|pattern|...||") and the name the dialog starts with.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex {

// The first pattern of the filter (between the first and the second "|"), only the part after
// its first "." when it has one: "Data sources|*.ds||" -> "ds". Empty with fewer than two "|".
[[nodiscard]] std::string DefaultExtensionFromFilter(std::string_view filter);

// The (description, pattern) pairs of the filter, in order.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> FilterPairs(std::string_view filter);

// The name a dialog starts with. Open: the path when it exists, with "*" after a trailing "/" or
// "\"; nothing when it does not exist. Save: the path as it is, with "Unknown" after a trailing
// separator, without looking whether it exists.
[[nodiscard]] std::string InitialFileName(std::string_view path, bool save, bool exists);

}  // namespace tarvex
