// SiteRuleList: what a web site's two rule lists (file types, special paths) share: an ordered
// list of rules held by shared pointer with 1-based positions, stored as one file whose root
// element holds one element per rule, read with the foundation's load and save procedure.
//
// Derived supplies Add (where a rule goes), kRootName, kItemName and kOtherRulesLoaded (the
// sentence shown after entries were left out); Rule supplies ObjectToXml, ReadElement and Clone.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analyser/common/xml_persist.h"
#include "analyser/common/xml_utils.h"
#include "analyser/config/config_xml.h"

template <class Derived, class Rule>
class SiteRuleList : public IXmlObject, public IXmlPersist {
public:
    SiteRuleList() = default;
    SiteRuleList(const SiteRuleList&) = delete;
    SiteRuleList& operator=(const SiteRuleList&) = delete;

    // The rule at 1-based position n; nullptr outside 1..Count.
    [[nodiscard]] std::shared_ptr<Rule> Item(int n) const {
        if (n < 1 || n > Count()) return nullptr;
        return items_[static_cast<std::size_t>(n - 1)];
    }
    [[nodiscard]] int Count() const { return static_cast<int>(items_.size()); }
    // Removes the rule at position n; a position outside 1..Count is ignored.
    void Remove(int n) {
        if (n < 1 || n > Count()) return;
        items_.erase(items_.begin() + (n - 1));
    }
    [[nodiscard]] auto begin() const { return items_.begin(); }
    [[nodiscard]] auto end() const { return items_.end(); }
    void Clear() { items_.clear(); }

    // This list becomes a deep copy of the other's: a clone of each rule, in order, through Add.
    void Absorb(const Derived& other) {
        if (&other == this) return;
        Clear();
        for (const auto& item : other.items_)
            if (item) Self().Add(item->Clone());
    }
    [[nodiscard]] std::unique_ptr<Derived> Clone() const {
        auto copy = std::make_unique<Derived>();
        copy->Absorb(static_cast<const Derived&>(*this));
        return copy;
    }

    // SaveTo and its result.
    bool Commit(const std::string& path) { return SaveTo(path); }

    // The root element with the element of each rule in list order.
    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override {
        xmlNode* element = XMLUtils::NewElement(doc, Derived::kRootName);
        for (const auto& item : items_) XMLUtils::AppendChild(element, item->ObjectToXml(doc));
        return element;
    }
    // Clear, then every rule element under the document's root when that root has the list's
    // name, in order, through Add; entries refused by the rule's reader are noted. Always true.
    bool XmlToObject(xmlNode* node) override {
        Clear();
        read_problems_.Clear();
        if (node == nullptr || node->doc == nullptr) return true;
        xmlNode* root = xmlDocGetRootElement(node->doc);
        if (!ConfigXml::IsNamed(root, Derived::kRootName)) return true;
        for (xmlNode* child : ConfigXml::ChildElements(root)) {
            if (!ConfigXml::IsNamed(child, Derived::kItemName)) continue;
            auto rule = std::make_shared<Rule>();
            if (auto problem = rule->ReadElement(child))
                read_problems_.Add(child, *problem);
            else
                Self().Add(std::move(rule));
        }
        return true;
    }
    // Clears the list and loads the file: a missing file leaves it empty, a file that cannot be
    // parsed is kept and, as the user chooses, never saved over; entries holding control
    // characters are left out and the user is told once.
    bool LoadFrom(const std::string& path) override {
        Clear();
        read_problems_.Clear();
        const bool loaded = store_.Load(path, *this);
        read_problems_.ShowToUser(path, Derived::kOtherRulesLoaded);
        return loaded;
    }
    // False when writing failed or the file was unreadable and the user chose to keep it.
    bool SaveTo(const std::string& path) override { return store_.Save(path, *this); }
    [[nodiscard]] const XmlFileStore& Store() const { return store_; }
    // The entries the last XmlToObject left out.
    [[nodiscard]] const ConfigReadProblems& LastReadProblems() const { return read_problems_; }

protected:
    std::vector<std::shared_ptr<Rule>> items_;

private:
    Derived& Self() { return static_cast<Derived&>(*this); }

    ConfigReadProblems read_problems_;
    // These files have always been written without an XML declaration (UTF-8 needs none).
    XmlFileStore store_{XMLUtils::Declaration::Omitted};
};
