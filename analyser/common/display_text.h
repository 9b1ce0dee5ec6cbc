// DisplayText: small stateless helpers for texts shown to the user: names with their blank runs
// collapsed, comma lists that name an item once, and the description of a file type.
#pragma once

#include <string>
#include <string_view>

namespace DisplayText {

// Trimmed, with every run of blanks reduced to one blank.
[[nodiscard]] std::string CollapseSpaces(std::string_view text);

// The trimmed description, or the extension in capitals followed by " file" when it is empty.
[[nodiscard]] std::string FileTypeDescription(std::string_view extension,
                                              std::string_view description);

// The list followed by ", " and the item, unless the item already occurs anywhere in the list
// (as a substring, exact case).
[[nodiscard]] std::string AppendCommaList(std::string_view list, std::string_view item);

}  // namespace DisplayText
