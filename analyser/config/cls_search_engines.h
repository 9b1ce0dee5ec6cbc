// The search engines the analyser recognises in referrers. ClsSearchEngine is one engine: its
// name, the provider whose results it shows (ProviderId), its home page, the host names under
// which it is recognised, and where the search phrase stands: method 0 the value of one of its
// query variables, 1 the whole path of a referrer without query, 2 the PathPartIndex-th part of
// such a path (1 = the part right after the host), with PathPrefix what the path must begin with
// for methods 1 and 2. ClsSearchEngines is the ordered list: the engine tries them in this order
// and the first that matches wins.
//
// Names: as for providers, an index of names compared without regard to the case of ASCII
// letters; Append and InsertAt refuse an empty name or one in the index; engines read from a file
// are appended without it. EngineIndex is the engine's position, kept current by every Append and
// InsertAt (RenumberIndices, which also marks the list changed).
//
// Element "SearchEngine": attributes Index, Name and ProviderId, children HomePageUrl,
// ServerNames and QueryVariables (the names joined by blanks), ParsingMethod, PathPartIndex and
// PathPrefix, every one written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analyser/common/xml_persist.h"
#include "analyser/config/cls_string_set.h"
#include "analyser/config/search_definition_list.h"

class ClsSearchEngine : public IXmlObject {
public:
    std::int32_t EngineIndex = 0;  // not copied by Absorb
    std::string EngineName;
    std::int32_t ProviderId = 0;
    std::string HomePageUrl;
    ClsStringSet ServerNames;     // callers change the contents, never the object
    ClsStringSet QueryVariables;  // used with method 0 only
    std::int32_t PathPartIndex = 0;
    std::string PathPrefix;
    bool Dirty = false;

    [[nodiscard]] std::int32_t ParsingMethod() const { return parsing_method_; }
    // 0, 1 or 2; any other value keeps the previous one.
    void SetParsingMethod(std::int32_t method);

    // Everything empty or 0, not dirty.
    void Clear();
    // Clear, then Dirty, ProviderId, HomePageUrl, EngineName, the two name sets (through their
    // joined form), ParsingMethod, PathPartIndex and PathPrefix of source.
    void Absorb(const ClsSearchEngine& source);
    [[nodiscard]] std::shared_ptr<ClsSearchEngine> Clone() const {
        return ConfigXml::SharedClone(*this);
    }

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Clear, then Name (trimmed), ProviderId, the children (ParsingMethod and PathPartIndex as
    // the number the text begins with, 0 without one; a method other than 0-2 leaves 0). Index
    // is not read. An engine whose ProviderId is missing or not a number, or whose values hold a
    // control character, is left cleared. False only without an element.
    bool XmlToObject(xmlNode* element) override { return ConfigXml::ReadInto(*this, element); }
    // As XmlToObject, saying why an element was refused; nullopt otherwise.
    [[nodiscard]] std::optional<std::string> ReadElement(xmlNode* element);

private:
    std::int32_t parsing_method_ = 0;
};

class ClsSearchEngines : public SearchDefinitionList<ClsSearchEngines, ClsSearchEngine> {
public:
    static constexpr const char* kListName = "SearchEngines";
    static constexpr const char* kItemName = "SearchEngine";
    [[nodiscard]] static const std::string& NameOf(const ClsSearchEngine& engine) {
        return engine.EngineName;
    }
    static void AddCopy(ClsSearchEngines& list, std::shared_ptr<ClsSearchEngine> engine) {
        list.Append(std::move(engine));
    }

    // Appends the engine under its name and renumbers; nothing for nullptr, an empty name or a
    // name in the index.
    void Append(std::shared_ptr<ClsSearchEngine> engine) {
        InsertAt(std::move(engine), Count() + 1);
    }
    // As Append, but before the 1-based position when it is at most Count.
    void InsertAt(std::shared_ptr<ClsSearchEngine> engine, int position);
    // Each engine's EngineIndex becomes its position; marks the list changed.
    void RenumberIndices();
    // Removes the engine at the position (and its name); neither renumbers nor marks the list.
    // A position outside 1..Count is ignored.
    void Remove(int position);
    // Moves the engine at position from to position to (both 1..Count, else nothing), keeping it
    // under its name, and renumbers. Unlike Remove followed by InsertAt it never drops an engine
    // whose name another engine carries too (two engines of one name stay after an edit).
    void MoveTo(int from, int to);
};
