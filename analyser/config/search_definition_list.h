// SearchDefinitionList: what the lists of search engines and search providers share: an ordered
// list of shared items with 1-based positions, an index of names compared without regard to the
// case of ASCII letters beside the order, a flag for changes of the list itself (MetaDirty), and
// the element that holds one child element per item.
//
// Items entered through InsertNamed go into the name index; items read from a file are appended
// without it, so a loaded list keeps every element of the file, duplicate names included, and
// such items are found by position and enumeration but not by ItemByName.
//
// Derived supplies kListName and kItemName (the element names), NameOf(item) and AddCopy(list,
// item) (how Absorb enters a copy); Item supplies Clone, Dirty, ObjectToXml and ReadElement.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analyser/common/text_codec.h"
#include "analyser/common/xml_persist.h"
#include "analyser/common/xml_utils.h"
#include "analyser/config/config_xml.h"

template <class Derived, class Item>
class SearchDefinitionList : public IXmlObject {
public:
    SearchDefinitionList() = default;
    SearchDefinitionList(const SearchDefinitionList&) = delete;
    SearchDefinitionList& operator=(const SearchDefinitionList&) = delete;

    bool MetaDirty = false;  // the list itself changed

    // The item at the 1-based position; nullptr outside 1..Count.
    [[nodiscard]] std::shared_ptr<Item> ItemByIndex(int position) const {
        if (position < 1 || position > Count()) return nullptr;
        return items_[static_cast<std::size_t>(position - 1)];
    }
    // The item entered under the name (case ignored); nullptr when none or for "".
    [[nodiscard]] std::shared_ptr<Item> ItemByName(std::string_view name) const {
        const auto found = by_name_.find(TextCodec::AsciiLower(name));
        return found == by_name_.end() ? nullptr : found->second;
    }
    [[nodiscard]] int Count() const { return static_cast<int>(items_.size()); }
    [[nodiscard]] auto begin() const { return items_.begin(); }
    [[nodiscard]] auto end() const { return items_.end(); }

    // Empties the list and the name index; MetaDirty False.
    void Clear() {
        items_.clear();
        by_name_.clear();
        MetaDirty = false;
    }
    // Clear, a copy of each of source's items entered in order (Derived::AddCopy), then source's
    // MetaDirty.
    void Absorb(const Derived& source) {
        if (&source == this) return;
        Clear();
        for (const auto& item : source.items_) Derived::AddCopy(Self(), item->Clone());
        MetaDirty = source.MetaDirty;
    }
    [[nodiscard]] std::unique_ptr<Derived> Clone() const {
        auto copy = std::make_unique<Derived>();
        copy->Absorb(static_cast<const Derived&>(*this));
        return copy;
    }
    // MetaDirty or any item's Dirty.
    [[nodiscard]] bool Dirty() const {
        return MetaDirty ||
               std::any_of(items_.begin(), items_.end(), [](const auto& i) { return i->Dirty; });
    }
    // MetaDirty and every item's Dirty False.
    void MarkClean() {
        MetaDirty = false;
        for (const auto& item : items_) item->Dirty = false;
    }

    // The list's element with one element per item, in order.
    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override {
        xmlNode* element = XMLUtils::NewElement(doc, Derived::kListName);
        for (const auto& item : items_) XMLUtils::AppendChild(element, item->ObjectToXml(doc));
        return element;
    }
    // Clear, then every item element appended in order, without the name index. False only
    // without an element.
    bool XmlToObject(xmlNode* element) override {
        ConfigReadProblems ignored;
        return ReadElement(element, ignored);
    }
    // As XmlToObject, noting the children left out: other elements, and items whose reader
    // refused them.
    bool ReadElement(xmlNode* element, ConfigReadProblems& problems) {
        Clear();
        if (element == nullptr) return false;
        for (xmlNode* child : ConfigXml::ChildElements(element)) {
            if (!ConfigXml::IsNamed(child, Derived::kItemName)) {
                problems.Add(child, ConfigXml::UnexpectedElement(child, Derived::kListName));
                continue;
            }
            auto item = std::make_shared<Item>();
            if (auto problem = item->ReadElement(child))
                problems.Add(child, *problem);
            else
                items_.push_back(std::move(item));
        }
        return true;
    }

protected:
    // Enters the item under its name before the 1-based position (at the end when the position
    // is not in 1..Count); false, and nothing entered, for nullptr, an empty name or a name
    // already in the index.
    bool InsertNamed(std::shared_ptr<Item> item, int position) {
        if (!item) return false;
        const std::string& name = Derived::NameOf(*item);
        const std::string key = TextCodec::AsciiLower(name);
        if (name.empty() || by_name_.count(key) != 0) return false;
        by_name_[key] = item;
        if (position >= 1 && position <= Count())
            items_.insert(items_.begin() + (position - 1), std::move(item));
        else
            items_.push_back(std::move(item));
        return true;
    }
    // Removes the item at the iterator and its name.
    void EraseAt(typename std::vector<std::shared_ptr<Item>>::const_iterator at) {
        std::erase_if(by_name_, [&](const auto& entry) { return entry.second == *at; });
        items_.erase(at);
    }

    std::vector<std::shared_ptr<Item>> items_;

private:
    Derived& Self() { return static_cast<Derived&>(*this); }

    std::map<std::string, std::shared_ptr<Item>> by_name_;  // by lower-case name
};
