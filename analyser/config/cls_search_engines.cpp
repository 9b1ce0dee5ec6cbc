/*
 * Keeps the ordered list of search engine definitions and converts each one to and from XML.
 * ReadElement gathers and checks an element's values before it fills the engine, so a refused
 * element leaves it cleared. In the list, changes of order end in RenumberIndices, which brings
 * EngineIndex in line with the position and sets MetaDirty. Callers use positions that count from
 * 1, while items_ counts from 0.
 */
#include "analyser/config/cls_search_engines.h"

#include <algorithm>
#include <utility>

#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/utils.h"
#include "analyser/common/xml_utils.h"

// ---- ClsSearchEngine --------------------------------------------------------------------------

void ClsSearchEngine::SetParsingMethod(std::int32_t method) {
    // An out-of-range method is ignored without a report, so callers that need a known result must
    // start from a cleared engine, as Absorb and ReadElement do.
    if (method >= 0 && method <= 2) parsing_method_ = method;
}

void ClsSearchEngine::Clear() {
    Dirty = false;
    EngineIndex = 0;
    EngineName.clear();
    HomePageUrl.clear();
    ProviderId = 0;
    ServerNames.Clear();
    QueryVariables.Clear();
    parsing_method_ = 0;
    PathPartIndex = 0;
    PathPrefix.clear();
}

void ClsSearchEngine::Absorb(const ClsSearchEngine& source) {
    // Without this test, absorbing itself would let Clear wipe the source before it is copied.
    if (&source == this) return;
    // This also sets EngineIndex to 0; the copy gets its number when it enters a list.
    Clear();
    Dirty = source.Dirty;
    ProviderId = source.ProviderId;
    HomePageUrl = source.HomePageUrl;
    EngineName = source.EngineName;
    QueryVariables.SetAsJoinedString(source.QueryVariables.AsJoinedString());
    ServerNames.SetAsJoinedString(source.ServerNames.AsJoinedString());
    SetParsingMethod(source.ParsingMethod());
    PathPartIndex = source.PathPartIndex;
    PathPrefix = source.PathPrefix;
}

xmlNode* ClsSearchEngine::ObjectToXml(xmlDoc* doc) const {
    using namespace XMLUtils;
    xmlNode* element = NewElement(doc, "SearchEngine");
    SetAttribute(element, "Index", std::to_string(EngineIndex));
    SetAttribute(element, "Name", EngineName);
    SetAttribute(element, "ProviderId", std::to_string(ProviderId));
    AppendChild(element, NewTextElement(doc, "HomePageUrl", HomePageUrl));
    AppendChild(element, NewTextElement(doc, "ServerNames", ServerNames.AsJoinedString()));
    AppendChild(element, NewTextElement(doc, "QueryVariables", QueryVariables.AsJoinedString()));
    AppendChild(element, NewTextElement(doc, "ParsingMethod", std::to_string(parsing_method_)));
    AppendChild(element, NewTextElement(doc, "PathPartIndex", std::to_string(PathPartIndex)));
    AppendChild(element, NewTextElement(doc, "PathPrefix", PathPrefix));
    return element;
}

std::optional<std::string> ClsSearchEngine::ReadElement(xmlNode* element) {
    using XMLUtils::GetNodeText;
    Clear();
    if (element == nullptr) return std::nullopt;
    const std::string name = XMLUtils::GetAttribute(element, "Name", true);
    const std::string label = "SearchEngine " + ConfigXml::Quoted(name);
    const std::string provider_text = XMLUtils::GetAttribute(element, "ProviderId", true);
    // Checked before anything is stored, because an engine without a usable provider number is
    // refused as a whole. The message tells a missing number from an unreadable one.
    const auto provider = RegUtil::TextToLong(provider_text);
    if (!provider)
        return label + ": ProviderId " + ConfigXml::Quoted(provider_text) +
               (provider_text.empty() ? " is missing" : " is not a number");
    // The order matters: the assignments below pick these values by index, 0 for the name up to 6
    // for PathPrefix. A new entry in the middle would shift them.
    const std::string texts[] = {name,
                                 GetNodeText(element, "HomePageUrl"),
                                 GetNodeText(element, "ServerNames"),
                                 GetNodeText(element, "QueryVariables"),
                                 GetNodeText(element, "ParsingMethod"),
                                 GetNodeText(element, "PathPartIndex"),
                                 GetNodeText(element, "PathPrefix")};
    for (const std::string& value : texts)
        if (ConfigXml::HoldsControlCharacter(value))
            return label + ": " + ConfigXml::Quoted(value) + " holds a control character";
    EngineName = texts[0];
    ProviderId = *provider;
    HomePageUrl = texts[1];
    ServerNames.SetAsJoinedString(texts[2]);
    QueryVariables.SetAsJoinedString(texts[3]);
    // A text such as "7" is refused by SetParsingMethod, and the 0 set by Clear remains.
    SetParsingMethod(Utils::LeadingNumber(texts[4]));
    PathPartIndex = Utils::LeadingNumber(texts[5]);
    PathPrefix = texts[6];
    return std::nullopt;
}

// ---- ClsSearchEngines -------------------------------------------------------------------------

void ClsSearchEngines::InsertAt(std::shared_ptr<ClsSearchEngine> engine, int position) {
    // A refused engine leaves the list untouched, so there is nothing to renumber or mark.
    if (InsertNamed(std::move(engine), position)) RenumberIndices();
}

void ClsSearchEngines::RenumberIndices() {
    std::int32_t position = 0;
    // The increment comes first, so the first engine gets 1.
    for (const auto& e : items_) e->EngineIndex = ++position;
    MetaDirty = true;
}

void ClsSearchEngines::Remove(int position) {
    if (position >= 1 && position <= Count()) EraseAt(items_.begin() + (position - 1));
}

void ClsSearchEngines::MoveTo(int from, int to) {
    if (from < 1 || from > Count() || to < 1 || to > Count()) return;
    // This extra shared pointer keeps the engine alive while its slot is erased.
    auto engine = items_[static_cast<std::size_t>(from - 1)];
    items_.erase(items_.begin() + (from - 1));
    // The target is the position in the finished list: with A, B, C, D, moving 1 to 3 erases A and
    // inserts it at index 2, giving B, C, A, D. Moving to Count() inserts at the end of the
    // shortened list, which is still a valid place.
    items_.insert(items_.begin() + (to - 1), std::move(engine));
    RenumberIndices();
}
