// Reading the analyser's configuration files: the child elements of an element, their texts, the
// rule for values, and the list of entries a reader left out.
//
// ConfigReadProblems: the entries a reader of a configuration file left out, each naming the
// element and its line ("line 12: SearchEngine "Google": ProviderId "x" is not a number"). The
// readers of one file collect them during one load; the file's owner tells the user once.
//
// Files a download can replace (Search.xml, TechDefaults.XML) and files a user may edit by hand
// are read with one rule: a value holding a control character is refused, because the engine and
// the lists take such a value as something else (a separator, a line break); the entry holding it
// is left out, never cut short.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ConfigReadProblems {
public:
    // Adds "line <n>: <what>" (the line of the element in its file; "<what>" alone without one),
    // unless that very entry is there already.
    void Add(const xmlNode* element, std::string_view what);
    void Clear() { items_.clear(); }
    [[nodiscard]] bool Empty() const { return items_.empty(); }
    [[nodiscard]] const std::vector<std::string>& Items() const { return items_; }

    // One warning box naming the file, the first ten entries (and how many more there are) and
    // the consequence the owner states; nothing when there is nothing to tell.
    void ShowToUser(std::string_view file_path, std::string_view consequence) const;

private:
    std::vector<std::string> items_;
};

namespace ConfigXml {

// The element children of parent (nullptr: none), in document order.
[[nodiscard]] std::vector<xmlNode*> ChildElements(xmlNode* parent);
// True when node is an element of that name (names are case-sensitive).
[[nodiscard]] bool IsNamed(const xmlNode* node, std::string_view name);
// The text content of the node and its descendants; "" for nullptr.
[[nodiscard]] std::string Text(xmlNode* node);

// "True"/"False" in any case or a number (nonzero is true), blanks around ignored; nullopt for
// any other text.
[[nodiscard]] std::optional<bool> BooleanText(std::string_view text);

// "unexpected element "<name>" in <parent>": the note for a child a list does not know.
[[nodiscard]] std::string UnexpectedElement(const xmlNode* child, std::string_view parent);

// True when the text holds a control character (U+0000-U+001F or U+007F).
[[nodiscard]] bool HoldsControlCharacter(std::string_view text);

// The value for a message: in double quotes, cut to at most 60 bytes (whole characters) with "..."
// when longer, control characters shown as "?".
[[nodiscard]] std::string Quoted(std::string_view value);

// The Clone of the configuration classes: a new object that has absorbed source.
template <class T>
[[nodiscard]] std::shared_ptr<T> SharedClone(const T& source) {
    auto copy = std::make_shared<T>();
    copy->Absorb(source);
    return copy;
}

// The XmlToObject of the classes that read themselves with ReadElement: whatever the element
// holds is read or refused (the object then stays cleared); false only without an element.
template <class T>
bool ReadInto(T& object, xmlNode* element) {
    (void)object.ReadElement(element);
    return element != nullptr;
}

}  // namespace ConfigXml
