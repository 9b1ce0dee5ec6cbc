// LvUtils: small stateless text helpers shared by the web-site model, file types, the filter
// editor, the report header and the spam manager.
#pragma once

#include <string>
#include <string_view>

namespace LvUtils {

// True when the trimmed text is 1 to 4 dot-separated parts made only of digits, "*" and "?"
// (empty parts pass): "192.168.*.*", "10.?.1", "1..2".
[[nodiscard]] bool IsIpPattern(std::string_view text);

// Trimmed, with every run of blanks reduced to one blank.
[[nodiscard]] std::string CollapseSpaces(std::string_view text);

// A pattern that matches only the literal text: "\" before each of ( ) * ? [ \ ] ^ |.
[[nodiscard]] std::string EscapePatternChars(std::string_view text);

// The trimmed description, or the extension in capitals followed by " file" when it is empty.
[[nodiscard]] std::string FileTypeDescription(std::string_view extension,
                                              std::string_view description);

// The list followed by ", " and the item, unless the item already occurs anywhere in the list
// (as a substring, exact case).
[[nodiscard]] std::string AppendCommaList(std::string_view list, std::string_view item);

// The host without a leading "www." (exact case).
[[nodiscard]] std::string StripWww(std::string_view host);
// The text without all its trailing "/".
[[nodiscard]] std::string UrlWithoutSlash(std::string_view text);

}  // namespace LvUtils
