// ClsStringSet: an ordered set of distinct strings, also read and written as one line in which
// blanks or commas separate them (the server names and query variables of a search engine, the
// names a user types into one box). No string is empty; two strings that differ only in the case
// of ASCII letters are one, and the first spelling added is kept.
//
// Element "StringSet": attribute Name (only when XmlObjectName is set), one "String" child per
// string (attribute Index = its position, the string as one CDATA section), then attribute Count.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/xml_persist.h"

class ClsStringSet : public IXmlObject {
public:
    std::string XmlObjectName;

    // Appends the text as it is; nothing when it is empty or already in the set (case ignored).
    void Add(std::string_view text);
    // The strings joined by single blanks; "" for an empty set.
    [[nodiscard]] std::string AsJoinedString() const;
    // Clear, then every piece of the line split at blanks and commas, in order (a tab or a line
    // break stays inside a piece).
    void SetAsJoinedString(std::string_view line);
    // Empties the set and XmlObjectName.
    void Clear();
    // The n-th string (1-based); "" outside 1..Count.
    [[nodiscard]] std::string ItemByIndex(int n) const;
    [[nodiscard]] int Count() const { return static_cast<int>(items_.size()); }
    // The stored spelling of the string equal to text (case ignored); "" when there is none.
    [[nodiscard]] std::string ItemByKey(std::string_view text) const;
    // Removes the n-th string; nothing outside 1..Count.
    void RemoveByIndex(int n);
    [[nodiscard]] auto begin() const { return items_.begin(); }
    [[nodiscard]] auto end() const { return items_.end(); }

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Clear, then Name (trimmed) and Add of every "String" child's text in document order (Index
    // and Count are not read, so empty and repeated strings are dropped). False without an
    // element.
    bool XmlToObject(xmlNode* element) override;

private:
    [[nodiscard]] int PositionOf(std::string_view text) const;  // 0 when absent

    std::vector<std::string> items_;
};
