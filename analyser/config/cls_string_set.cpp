/*
 * Keeps the strings in a vector in the order they were added and finds them by scanning it,
 * comparing lower-cased text. The joined line and the XML element are both read through Add, which
 * drops empty and repeated strings, so neither reader checks for them itself. Positions are
 * 1-based and 0 means absent, so a failed search passed on to ItemByIndex comes out as an empty
 * string.
 */
#include "analyser/config/cls_string_set.h"

#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"
#include "analyser/config/config_xml.h"

int ClsStringSet::PositionOf(std::string_view text) const {
    const std::string key = TextCodec::AsciiLower(text);
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (TextCodec::AsciiLower(items_[i]) == key) return static_cast<int>(i + 1);
    return 0;
}

void ClsStringSet::Add(std::string_view text) {
    if (text.empty() || PositionOf(text) != 0) return;
    items_.emplace_back(text);
}

std::string ClsStringSet::AsJoinedString() const {
    std::string out;
    for (const std::string& item : items_) {
        // No stored string is empty, so out is empty only before the first one and the line never
        // starts with a blank.
        if (!out.empty()) out.push_back(' ');
        out += item;
    }
    return out;
}

void ClsStringSet::SetAsJoinedString(std::string_view line) {
    Clear();
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find_first_of(" ,", start);
        // The last piece runs to the end of the line. For "a, b" the pieces are "a", "" (between
        // comma and blank) and "b"; Add drops the empty one.
        if (end == std::string_view::npos) end = line.size();
        Add(line.substr(start, end - start));
        start = end + 1;
    }
}

void ClsStringSet::Clear() {
    items_.clear();
    XmlObjectName.clear();
}

std::string ClsStringSet::ItemByIndex(int n) const {
    if (n < 1 || n > Count()) return {};
    return items_[static_cast<std::size_t>(n - 1)];
}

std::string ClsStringSet::ItemByKey(std::string_view text) const {
    return ItemByIndex(PositionOf(text));
}

void ClsStringSet::RemoveByIndex(int n) {
    if (n < 1 || n > Count()) return;
    items_.erase(items_.begin() + (n - 1));
}

xmlNode* ClsStringSet::ObjectToXml(xmlDoc* doc) const {
    using namespace XMLUtils;
    xmlNode* element = NewElement(doc, "StringSet");
    if (!XmlObjectName.empty()) SetAttribute(element, "Name", XmlObjectName);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        xmlNode* item = AppendChild(element, NewCDataElement(doc, items_[i], "String"));
        SetAttribute(item, "Index", std::to_string(i + 1));
    }
    SetAttribute(element, "Count", std::to_string(items_.size()));
    return element;
}

bool ClsStringSet::XmlToObject(xmlNode* element) {
    // Done before the null check, so a call without an element also leaves the set empty.
    Clear();
    if (element == nullptr) return false;
    XmlObjectName = XMLUtils::GetAttribute(element, "Name", true);
    for (xmlNode* child : ConfigXml::ChildElements(element))
        if (ConfigXml::IsNamed(child, "String")) Add(ConfigXml::Text(child));
    return true;
}
