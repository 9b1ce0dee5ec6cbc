// ContentTypes: the names of the content types 1 to 11 (the engine's numbers: 1 Other, 2 Page,
// 3 Image, 4 Download, 5 Script, 6 MediaFile, 7 SupportFile, 8 Private, 9 WebService, 10 Attack,
// 11 Ignored). The file and path types write the XML names into their files, the reports and the
// content-type test show the display names.
#pragma once

#include <string>
#include <string_view>

namespace ContentTypes {

// The type a new file or path type starts with.
inline constexpr int kContentTypePage = 2;

// "Other" ... "Ignored" for 1 to 11; "Unknown" for any other number.
[[nodiscard]] std::string ContentTypeXmlName(int type);
// An XML name, trimmed and in any case, gives its number; any other text its leading decimal
// number rounded to a whole number ("3", "4.6" -> 5, "3abc" -> 3); 0 when it has none or the
// number does not fit 32 bits ("Unknown" reads as 0).
[[nodiscard]] int ContentTypeFromName(std::string_view text);
// The singular or plural display name ("Media file", "Media files"); "Unknown" outside 1 to 11.
[[nodiscard]] std::string ContentTypeDisplayName(int type, bool plural);
// The plural display name as a view of the table ("Other", "Pages", ... "Ignored files");
// "Unknown" for any other number.
[[nodiscard]] std::string_view PluralName(int type);
// A display name of types 1 to 7 read back (case and blanks ignored); 0 for anything else.
[[nodiscard]] int ContentTypeFromText(std::string_view text);

}  // namespace ContentTypes
