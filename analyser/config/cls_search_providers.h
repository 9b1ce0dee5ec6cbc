// The search providers: the companies whose results search engines show (several engines can
// show one provider's results). ClsSearchProvider is one provider, ClsSearchProviders their
// ordered list, part of the program-wide search definitions (ClsSearchObjects, Search.xml).
//
// Id is the provider's stable number, the one engines refer to; 1 is the provider "Other", which
// the list never removes; 0 means not assigned yet (CreateNewIds gives one). Index is the
// provider's position, set by RenumberIndices right before a run hands the providers to the
// engine, whose number for each provider it must equal.
//
// Names: the list keeps, beside its order, an index of names compared without regard to the case
// of ASCII letters. Add refuses an empty name or one in the index. Providers read from a file are
// appended without the index (a loaded list keeps every element, duplicates included); a copy
// made by Absorb goes through Add and keeps the first provider of each name.
//
// Element "SearchProvider": attributes Id and Name, child HomePageUrl.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analyser/common/xml_persist.h"
#include "analyser/config/search_definition_list.h"

class ClsSearchProvider : public IXmlObject {
public:
    static constexpr std::int32_t kOtherId = 1;

    std::int32_t Id = 0;
    std::string ProviderName;
    std::string HomePageUrl;
    std::int32_t Index = 0;  // not stored, not copied
    bool Dirty = false;

    // Not dirty, Id 0, no name, no home page; Index stays.
    void Clear();
    // Clear, then Dirty, Id, HomePageUrl and ProviderName of source.
    void Absorb(const ClsSearchProvider& source);
    [[nodiscard]] std::shared_ptr<ClsSearchProvider> Clone() const {
        return ConfigXml::SharedClone(*this);
    }

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Clear, then Id (0 when missing or not a number), Name (not trimmed) and HomePageUrl. A
    // provider whose values hold a control character is left cleared. False only without an
    // element.
    bool XmlToObject(xmlNode* element) override { return ConfigXml::ReadInto(*this, element); }
    // As XmlToObject, saying why an element was refused; nullopt otherwise.
    [[nodiscard]] std::optional<std::string> ReadElement(xmlNode* element);
};

class ClsSearchProviders : public SearchDefinitionList<ClsSearchProviders, ClsSearchProvider> {
public:
    static constexpr const char* kListName = "SearchProviders";
    static constexpr const char* kItemName = "SearchProvider";
    [[nodiscard]] static const std::string& NameOf(const ClsSearchProvider& provider) {
        return provider.ProviderName;
    }
    static void AddCopy(ClsSearchProviders& list, std::shared_ptr<ClsSearchProvider> provider) {
        list.Add(std::move(provider));
    }

    // Appends the provider under its name; nothing for nullptr, an empty name or a name in the
    // index. Neither renumbers nor marks the list.
    void Add(std::shared_ptr<ClsSearchProvider> provider) {
        (void)InsertNamed(std::move(provider), Count() + 1);
    }
    // Gives every provider with Id 0, in order, the next free id (the largest id, at least 1,
    // plus one; computed afresh for each).
    void CreateNewIds();
    // The first provider with that id; nullptr when none.
    [[nodiscard]] std::shared_ptr<ClsSearchProvider> ItemById(std::int32_t id) const;
    [[nodiscard]] std::shared_ptr<ClsSearchProvider> OtherProvider() const {
        return ItemById(ClsSearchProvider::kOtherId);
    }
    // Removes the first provider with that id (and its name); never the provider "Other" (id 1).
    // Does not mark the list.
    void RemoveById(std::int32_t id);
    // Each provider's Index becomes its 1-based position (MetaDirty stays as it was).
    void RenumberIndices();

private:
    [[nodiscard]] std::int32_t NextFreeId() const;
};
