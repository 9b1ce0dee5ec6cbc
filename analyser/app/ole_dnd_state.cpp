/*
 * Turns what a drag offers into one reading and holds the reading being handled in globals.
 * ReadDrop only classifies and touches no global; RecordDrop copies a reading into the globals,
 * which DropIsLinkWithTestId then consults. TestChosenByUser is not part of a reading, so
 * RecordDrop leaves it as it was.
 */
#include "analyser/app/ole_dnd_state.h"

#include "analyser/common/text_codec.h"

namespace OleDnd {

std::int32_t DropKind = kDropNone;
std::string CurrentDroppedValue;
std::int32_t LinkedTestId = 0;
std::int32_t DroppedFileCount = 0;
bool TestChosenByUser = false;

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           TextCodec::AsciiLower(text.substr(0, prefix.size())) == TextCodec::AsciiLower(prefix);
}

// The report link in text, when it is one.
bool ReadLink(std::string_view text, DropReading& out) {
    // out is written only on a match, which lets ReadDrop try the text and then the first URL with
    // the same object.
    text = TextCodec::TrimSpace(text);
    if (!StartsWithNoCase(text, kFilterLinkPrefix)) return false;
    std::string_view rest = text.substr(kFilterLinkPrefix.size());
    std::int64_t number = 0;
    std::size_t digits = 0;
    // The bound ends the loop at six significant digits, so the result is at most 999999 and fits
    // the 32-bit id: "1234567" reads as 123456. For "102,a,b" the number is 102 and the value
    // "a,b".
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && number < 100000)
        number = number * 10 + (rest[digits++] - '0');
    const std::size_t comma = rest.find(',');
    out.kind = kDropLink;
    out.linked_test_id = static_cast<std::int32_t>(number);
    out.value =
        comma == std::string_view::npos ? std::string() : std::string(rest.substr(comma + 1));
    return true;
}

}  // namespace

std::string_view DropKindName(std::int32_t kind) {
    switch (kind) {
        case kDropText:
            return "text";
        case kDropUrl:
            return "url";
        case kDropLink:
            return "lv2link";
        case kDropFiles:
            return "files";
        default:
            return "unknown";
    }
}

bool DropIsLinkWithTestId() {
    return DropKind == kDropLink && LinkedTestId >= 1 && LinkedTestId <= 99;
}

DropReading ReadDrop(const DropContents& contents) {
    DropReading out;
    // With two files among three URLs the counts differ, so the drop is read by its text and first
    // URL instead.
    if (!contents.files.empty() && contents.files.size() == contents.urls.size()) {
        out.kind = kDropFiles;
        out.value = contents.files.front();
        out.linked_test_id = 8;
        out.file_count = static_cast<std::int32_t>(contents.files.size());
        return out;
    }
    if (ReadLink(contents.text, out)) return out;
    if (!contents.urls.empty()) {
        if (ReadLink(contents.urls.front(), out)) return out;
        out.kind = kDropUrl;
        out.value = contents.urls.front();
        return out;
    }
    if (!contents.text.empty()) {
        out.kind = kDropText;
        out.value = contents.text;
    }
    return out;
}

void RecordDrop(const DropReading& reading) {
    DropKind = reading.kind;
    CurrentDroppedValue = reading.value;
    LinkedTestId = reading.linked_test_id;
    DroppedFileCount = reading.file_count;
}

bool KindAccepted(std::string_view accepted_kinds, std::int32_t kind) {
    if (kind == kDropNone) return false;
    // The kind's name is searched as a substring of the lower-cased list: "Lv2Link Fxles Url Text"
    // holds "url" but not "files".
    const std::string accepted = TextCodec::AsciiLower(accepted_kinds);
    return accepted.find(DropKindName(kind)) != std::string::npos;
}

}  // namespace OleDnd
