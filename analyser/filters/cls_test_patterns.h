// ClsTestPatterns: the ordered pattern texts of one filter test (IP addresses or host names, URLs,
// return codes, user agents...). Gives the test its one-line form (AsSingleLine), which is what
// the user types, what decides whether a test is used at all and what two tests are compared by,
// and is stored as the element "TestPatterns" inside each "Test" of the filter files.
//
// Positions are 1-based. Patterns are plain texts: the list neither trims nor (except through
// SetAsSingleLine) splits them, so a pattern read from a file may hold blanks or be empty.
//
// A pattern never holds a control character (U+0000-U+001F, U+007F): the engine's filter text
// uses three of them as separators, and a pattern holding one would rewrite the filter's tests.
// Every way in (Add, SetAsSingleLine, UpdateItemString, Absorb, reading XML) refuses such a text.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/xml_persist.h"

class ClsTestPatterns : public IXmlObject {
public:
    // Appends the text; false when it was not added (a control character in it, or an equal
    // pattern is there and suppress_duplicates is set). Equal means byte for byte.
    bool Add(std::string_view pattern, bool suppress_duplicates);
    // Clear, then every non-empty piece of the line split at single blanks, duplicates dropped.
    void SetAsSingleLine(std::string_view line);
    // Every pattern followed by a blank, the whole trimmed of blanks; "" for an empty list.
    [[nodiscard]] std::string AsSingleLine() const;
    void Clear() { items_.clear(); }
    // "" for a position that does not exist.
    [[nodiscard]] std::string Item(int position) const;
    [[nodiscard]] int Count() const { return static_cast<int>(items_.size()); }
    // This list becomes the other's patterns, duplicates dropped.
    void Absorb(const ClsTestPatterns& other);
    // A position that does not exist is ignored.
    void Remove(int position);
    // Replaces the pattern in place, no duplicate check; false (and nothing changed) for a
    // position that does not exist or a text holding a control character.
    bool UpdateItemString(int position, std::string_view text);

    [[nodiscard]] auto begin() const { return items_.begin(); }
    [[nodiscard]] auto end() const { return items_.end(); }

    // Element "TestPatterns" with the attribute Count and one "TestPattern" (attribute Id, one
    // CDATA section) per pattern.
    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Replaces the list by the "TestPattern" children in document order (Count and Id are not
    // read); duplicates and patterns holding control characters are dropped. Always true.
    bool XmlToObject(xmlNode* element) override;
    // Patterns dropped by the last XmlToObject because they held control characters.
    [[nodiscard]] int RefusedOnLastRead() const { return refused_on_read_; }

private:
    std::vector<std::string> items_;
    int refused_on_read_ = 0;
};
