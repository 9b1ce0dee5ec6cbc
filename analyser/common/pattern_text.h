// PatternText: the text of filter and referrer patterns: address patterns and literal patterns.
#pragma once

#include <string>
#include <string_view>

namespace PatternText {

// True when the trimmed text is 1 to 4 dot-separated parts made only of digits, "*" and "?"
// (empty parts pass): "192.168.*.*", "10.?.1", "1..2".
[[nodiscard]] bool IsIpPattern(std::string_view text);

// A pattern that matches only the literal text: "\" before each of ( ) * ? [ \ ] ^ |.
[[nodiscard]] std::string EscapePatternChars(std::string_view text);

}  // namespace PatternText
