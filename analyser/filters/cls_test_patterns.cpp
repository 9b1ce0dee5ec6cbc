/*
 * Keeps an ordered list of pattern texts and converts it to and from a single line and an XML
 * element. Add is the gate for new entries: splitting a line, absorbing another list and reading
 * XML all go through it, while UpdateItemString repeats its control character check for
 * replacements.
 */
#include "analyser/filters/cls_test_patterns.h"

#include <algorithm>

#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"
#include "filter_text_format.h"

namespace {

// libxml2 allocates the returned content, so it is copied into a string and then released with
// xmlFree.
std::string ElementText(xmlNode* element) {
    xmlChar* content = xmlNodeGetContent(element);
    if (content == nullptr) return {};
    std::string text(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

}  // namespace

bool ClsTestPatterns::Add(std::string_view pattern, bool suppress_duplicates) {
    if (FilterTextFormat::HoldsForbiddenByte(pattern)) return false;
    if (suppress_duplicates && std::find(items_.begin(), items_.end(), pattern) != items_.end())
        return false;
    items_.emplace_back(pattern);
    return true;
}

void ClsTestPatterns::SetAsSingleLine(std::string_view line) {
    // Clearing comes first, so the line must not be a view into one of this list's own patterns.
    Clear();
    while (!line.empty()) {
        const std::size_t blank = line.find(' ');
        const std::string_view word = line.substr(0, blank);
        // Two blanks in a row give an empty piece, which is skipped: "a  b a" becomes a, b. A
        // refused word is dropped and the rest of the line still goes in.
        if (!word.empty()) (void)Add(word, true);
        if (blank == std::string_view::npos) break;
        line.remove_prefix(blank + 1);
    }
}

std::string ClsTestPatterns::AsSingleLine() const {
    std::string line;
    for (const std::string& item : items_) {
        line += item;
        line += ' ';
    }
    // A list holding just one empty pattern also gives "", the same as an empty list.
    return std::string(TextCodec::TrimBlanks(line));
}

std::string ClsTestPatterns::Item(int position) const {
    if (position < 1 || position > Count()) return {};
    return items_[static_cast<std::size_t>(position - 1)];
}

void ClsTestPatterns::Absorb(const ClsTestPatterns& other) {
    // Absorbing itself changes nothing, so duplicates already in the list stay.
    if (&other == this) return;
    std::vector<std::string> source = other.items_;
    Clear();
    for (const std::string& item : source) (void)Add(item, true);
}

void ClsTestPatterns::Remove(int position) {
    if (position < 1 || position > Count()) return;
    // Later patterns move down by one, so remove several positions from the highest to the lowest.
    items_.erase(items_.begin() + (position - 1));
}

bool ClsTestPatterns::UpdateItemString(int position, std::string_view text) {
    if (position < 1 || position > Count()) return false;
    if (FilterTextFormat::HoldsForbiddenByte(text)) return false;
    items_[static_cast<std::size_t>(position - 1)] = std::string(text);
    return true;
}

xmlNode* ClsTestPatterns::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "TestPatterns");
    XMLUtils::SetAttribute(element, "Count", std::to_string(items_.size()));
    int id = 0;
    for (const std::string& item : items_) {
        // The CDATA element builder keeps a "]]>" inside a pattern intact.
        xmlNode* pattern = XMLUtils::NewCDataElement(doc, item, "TestPattern");
        XMLUtils::SetAttribute(pattern, "Id", std::to_string(++id));
        XMLUtils::AppendChild(element, pattern);
    }
    return element;
}

bool ClsTestPatterns::XmlToObject(xmlNode* element) {
    Clear();
    refused_on_read_ = 0;
    if (element == nullptr) return true;
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (!XMLUtils::IsElementNamed(child, "TestPattern")) continue;
        const std::string text = ElementText(child);
        // Tested before Add because its false could also mean a duplicate, and duplicates must not
        // be counted as refused.
        if (FilterTextFormat::HoldsForbiddenByte(text)) {
            ++refused_on_read_;
            continue;
        }
        (void)Add(text, true);
    }
    return true;
}
