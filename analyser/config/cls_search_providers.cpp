/*
 * Keeps the search providers that engines refer to by Id, and converts each one to and from XML.
 * An Id of 0 means not yet assigned: ReadElement yields it for an unusable number, and
 * CreateNewIds replaces it with one from NextFreeId. Lookup and removal go by Id, while Index is
 * just the position in the list.
 */
#include "analyser/config/cls_search_providers.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"

// ---- ClsSearchProvider ------------------------------------------------------------------------

void ClsSearchProvider::Clear() {
    Dirty = false;
    Id = 0;
    HomePageUrl.clear();
    ProviderName.clear();
}

void ClsSearchProvider::Absorb(const ClsSearchProvider& source) {
    // Neither Clear nor the copying below touches Index, which belongs to the place in a list.
    Clear();
    Dirty = source.Dirty;
    Id = source.Id;
    HomePageUrl = source.HomePageUrl;
    ProviderName = source.ProviderName;
}

xmlNode* ClsSearchProvider::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "SearchProvider");
    XMLUtils::SetAttribute(element, "Id", std::to_string(Id));
    XMLUtils::SetAttribute(element, "Name", ProviderName);
    XMLUtils::AppendChild(element, XMLUtils::NewTextElement(doc, "HomePageUrl", HomePageUrl));
    return element;
}

std::optional<std::string> ClsSearchProvider::ReadElement(xmlNode* element) {
    Clear();
    if (element == nullptr) return std::nullopt;
    const std::string name = XMLUtils::GetAttribute(element, "Name", false);
    const std::string home = XMLUtils::GetNodeText(element, "HomePageUrl");
    for (const std::string* value : {&name, &home})
        if (ConfigXml::HoldsControlCharacter(*value))
            return "SearchProvider " + ConfigXml::Quoted(name) + ": " + ConfigXml::Quoted(*value) +
                   " holds a control character";
    // A missing or unreadable Id does not refuse the provider; it becomes 0, which CreateNewIds
    // later fills.
    Id = RegUtil::TextToLong(XMLUtils::GetAttribute(element, "Id", false)).value_or(0);
    ProviderName = name;
    HomePageUrl = home;
    return std::nullopt;
}

// ---- ClsSearchProviders -----------------------------------------------------------------------

std::int32_t ClsSearchProviders::NextFreeId() const {
    // Starting from the id of "Other" means that even an empty list yields 2, never 1.
    std::int32_t largest = ClsSearchProvider::kOtherId;
    for (const auto& p : items_) largest = std::max(largest, p->Id);
    // Adding 1 to the largest value would overflow. With ids 1, 2 and the maximum, the search
    // below returns 3.
    if (largest < std::numeric_limits<std::int32_t>::max()) return largest + 1;
    // A file may hold the largest id there is: then the smallest id not in use.
    for (std::int32_t id = ClsSearchProvider::kOtherId + 1;; ++id)
        if (!ItemById(id)) return id;
}

void ClsSearchProviders::CreateNewIds() {
    // Each new id is stored before the next is sought, so ids 5, 0, 0 become 5, 6, 7.
    for (const auto& p : items_)
        if (p->Id == 0) p->Id = NextFreeId();
}

std::shared_ptr<ClsSearchProvider> ClsSearchProviders::ItemById(std::int32_t id) const {
    // If two providers share an id, the earlier one in the list is found.
    for (const auto& p : items_)
        if (p->Id == id) return p;
    return nullptr;
}

void ClsSearchProviders::RemoveById(std::int32_t id) {
    // "Other" must stay, since engines without an existing provider are pointed at it.
    if (id == ClsSearchProvider::kOtherId) return;
    const auto it =
        std::find_if(items_.begin(), items_.end(), [id](const auto& p) { return p->Id == id; });
    // One call removes at most one provider, the first with that id.
    if (it != items_.end()) EraseAt(it);
}

void ClsSearchProviders::RenumberIndices() {
    std::int32_t position = 0;
    // Unlike the engines' method of this name, this does not mark the list as changed.
    for (const auto& p : items_) p->Index = ++position;
}
