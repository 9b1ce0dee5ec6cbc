/*
 * Translates content type numbers to names and back through one fixed table. Number n sits at
 * index n - 1, so row order is part of the data. The functions that take a number check its range
 * before indexing. Of the two that read text, one tries the XML names and then a number, the other
 * a separate list of display texts.
 */
#include "analyser/common/content_types.h"

#include <array>
#include <charconv>
#include <cmath>

#include "analyser/common/text_codec.h"

namespace ContentTypes {

namespace {

struct ContentTypeRow {
    std::string_view xml_name;
    std::string_view singular;
    std::string_view plural;
};

// Index = content type number - 1.
constexpr std::array<ContentTypeRow, 11> kContentTypes = {{
    {.xml_name = "Other", .singular = "Other", .plural = "Other"},
    {.xml_name = "Page", .singular = "Page", .plural = "Pages"},
    {.xml_name = "Image", .singular = "Image", .plural = "Images"},
    {.xml_name = "Download", .singular = "Download", .plural = "Downloads"},
    {.xml_name = "Script", .singular = "Script", .plural = "Scripts"},
    {.xml_name = "MediaFile", .singular = "Media file", .plural = "Media files"},
    {.xml_name = "SupportFile", .singular = "Support file", .plural = "Support files"},
    {.xml_name = "Private", .singular = "Private file", .plural = "Private files"},
    {.xml_name = "WebService", .singular = "Web service", .plural = "Web services"},
    {.xml_name = "Attack", .singular = "Attack", .plural = "Attacks"},
    {.xml_name = "Ignored", .singular = "Ignored file", .plural = "Ignored files"},
}};
// Display texts that read back (types 1-7), lower case without blanks.
constexpr std::array<std::string_view, 7> kFromDisplayText = {
    "other", "page", "image", "download", "script", "mediafile", "supportfile"};

}  // namespace

std::string ContentTypeXmlName(int type) {
    // The limit 11 is the table's row count, repeated in the two display-name functions; a twelfth
    // row would read as "Unknown" until all three are raised.
    if (type < 1 || type > 11) return "Unknown";
    return std::string(kContentTypes[static_cast<std::size_t>(type - 1)].xml_name);
}

int ContentTypeFromName(std::string_view text) {
    const std::string wanted = TextCodec::AsciiLower(TextCodec::TrimBlanks(text));
    for (std::size_t i = 0; i < kContentTypes.size(); ++i)
        if (TextCodec::AsciiLower(kContentTypes[i].xml_name) == wanted)
            return static_cast<int>(i + 1);
    // The result is not limited to 1 to 11: "42" gives 42. from_chars takes no leading plus sign,
    // so "+3" gives 0.
    const std::string_view number = TextCodec::TrimSpace(text);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars also accepts "nan" and "inf"; converting those or an oversized value to int would
    // be undefined.
    if (error != std::errc() || end == number.data() || !std::isfinite(value) ||
        std::fabs(value) > 2147483647.0)
        return 0;
    // In the default rounding mode halves go to the even number: "2.5" gives 2, "3.5" gives 4.
    return static_cast<int>(std::nearbyint(value));
}

std::string ContentTypeDisplayName(int type, bool plural) {
    if (type < 1 || type > 11) return "Unknown";
    const ContentTypeRow& row = kContentTypes[static_cast<std::size_t>(type - 1)];
    return std::string(plural ? row.plural : row.singular);
}

std::string_view PluralName(int type) {
    if (type < 1 || type > 11) return "Unknown";
    return kContentTypes[static_cast<std::size_t>(type - 1)].plural;
}

int ContentTypeFromText(std::string_view text) {
    std::string wanted;
    // "Media File" becomes "mediafile" and gives 6; the plural "Media files" matches nothing.
    for (char c : TextCodec::AsciiLower(TextCodec::TrimBlanks(text)))
        if (c != ' ') wanted.push_back(c);
    for (std::size_t i = 0; i < kFromDisplayText.size(); ++i)
        if (kFromDisplayText[i] == wanted) return static_cast<int>(i + 1);
    return 0;
}

}  // namespace ContentTypes
