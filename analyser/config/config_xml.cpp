/*
 * Gives the configuration readers their helpers for walking libxml2 elements and judging values,
 * and collects notes on the entries they leave out. A reader passes each refused element to
 * ConfigReadProblems::Add, and ShowToUser later turns the collected notes into one message box.
 * Quoted makes file content fit for such a note by shortening it and masking control characters.
 */
#include "analyser/config/config_xml.h"

#include <algorithm>
#include <utility>

#include "analyser/common/ui_hooks.h"
#include "analyser/common/utils.h"
#include "analyser/common/win_api.h"

namespace {

constexpr std::size_t kListedProblems = 10;
constexpr std::size_t kQuotedBytes = 60;

bool IsControl(char c) {
    // Where char is signed, the bytes of non-ASCII UTF-8 characters are negative and would pass
    // the test for being below 0x20; the cast prevents that.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

void ConfigReadProblems::Add(const xmlNode* element, std::string_view what) {
    // Without an element, or when libxml2 knows no line for it, the number is not positive and the
    // note goes in without a line.
    const long line = element != nullptr ? xmlGetLineNo(element) : -1;
    std::string item =
        line > 0 ? "line " + std::to_string(line) + ": " + std::string(what) : std::string(what);
    // An entry read twice (a technology chosen twice) is told once.
    if (std::find(items_.begin(), items_.end(), item) == items_.end())
        items_.push_back(std::move(item));
}

void ConfigReadProblems::ShowToUser(std::string_view file_path,
                                    std::string_view consequence) const {
    if (items_.empty()) return;
    std::string text = "Some entries of the file\n\n" + std::string(file_path) +
                       "\n\ncould not be used and were left out:\n";
    for (std::size_t i = 0; i < items_.size() && i < kListedProblems; ++i)
        text += "\n  " + items_[i];
    // With 12 entries the loop above lists 10 and this adds "... and 2 more"; with exactly 10
    // nothing is added.
    if (items_.size() > kListedProblems)
        text += "\n  ... and " + std::to_string(items_.size() - kListedProblems) + " more";
    text += "\n\n" + std::string(consequence);
    (void)UiHooks::MessageBox(text, MsgButtons::Ok, MsgIcon::Exclamation);
}

namespace ConfigXml {

std::vector<xmlNode*> ChildElements(xmlNode* parent) {
    std::vector<xmlNode*> children;
    if (parent == nullptr) return children;
    for (xmlNode* child = parent->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE) children.push_back(child);
    return children;
}

bool IsNamed(const xmlNode* node, std::string_view name) {
    return node != nullptr && node->type == XML_ELEMENT_NODE && node->name != nullptr &&
           std::string_view(reinterpret_cast<const char*>(node->name)) == name;
}

std::string Text(xmlNode* node) {
    if (node == nullptr) return {};
    // libxml2 allocates this buffer for the caller, so it is copied into the string and then
    // released with xmlFree.
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

std::string UnexpectedElement(const xmlNode* child, std::string_view parent) {
    const char* name = child != nullptr && child->name != nullptr
                           ? reinterpret_cast<const char*>(child->name)
                           : "";
    return "unexpected element " + Quoted(name) + " in " + std::string(parent);
}

std::optional<bool> BooleanText(std::string_view text) {
    // StrToBool answers its default for anything it cannot read: asking with both defaults tells.
    const bool read_as_true = Utils::StrToBool(text, true);
    // Readable text gives the same answer under both defaults; unreadable text gives true and then
    // false, and the difference yields nullopt.
    if (read_as_true != Utils::StrToBool(text, false)) return std::nullopt;
    return read_as_true;
}

bool HoldsControlCharacter(std::string_view text) {
    for (char c : text)
        if (IsControl(c)) return true;
    return false;
}

std::string Quoted(std::string_view value) {
    // Cut at the start of a UTF-8 character, never inside one.
    std::size_t shown = value.size();
    if (shown > kQuotedBytes) {
        // value[shown] is the first byte left out. If it continues a character, the cut moves back
        // to that character's first byte: a two-byte character at offsets 59 and 60 is dropped
        // whole, leaving 59 bytes.
        shown = kQuotedBytes;
        while (shown > 0 && (static_cast<unsigned char>(value[shown]) & 0xC0) == 0x80) --shown;
    }
    std::string out = "\"";
    for (std::size_t i = 0; i < shown; ++i) out.push_back(IsControl(value[i]) ? '?' : value[i]);
    if (shown < value.size()) out += "...";
    return out + "\"";
}

}  // namespace ConfigXml
