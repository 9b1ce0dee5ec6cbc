// Reads arbitrary bytes as Search.xml and checks what the definitions promise about any file:
// no value read holds a control character, the provider "Other" can always be added, every
// engine points at a provider after correlation, a copy keeps one engine per name, and writing
// the definitions and reading them back keeps every engine, provider and the version, with
// nothing left out the second time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/xml_utils.h"
#include "analyser/config/cls_search_objects.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

bool Clean(std::string_view text) {
    return !ConfigXml::HoldsControlCharacter(text);
}

// Everything the file holds, as text, in order.
std::vector<std::string> Contents(const ClsSearchObjects& search) {
    std::vector<std::string> out = {search.Version.Id, std::to_string(search.Version.BuildPart),
                                    search.Version.UserEdited ? "edited" : "not edited",
                                    LvDate::FormatIsoDate(search.Version.VersionDate),
                                    search.Version.Comments};
    for (const auto& e : search.Engines())
        for (const std::string& field :
             {e->EngineName, std::to_string(e->ProviderId), e->HomePageUrl,
              e->ServerNames.AsJoinedString(), e->QueryVariables.AsJoinedString(),
              std::to_string(e->ParsingMethod()), std::to_string(e->PathPartIndex), e->PathPrefix})
            out.push_back(field);
    for (const auto& p : search.Providers())
        for (const std::string& field : {std::to_string(p->Id), p->ProviderName, p->HomePageUrl})
            out.push_back(field);
    return out;
}

void CheckValues(const ClsSearchObjects& search) {
    for (const auto& e : search.Engines()) {
        Require(Clean(e->EngineName) && Clean(e->HomePageUrl) && Clean(e->PathPrefix));
        Require(e->ParsingMethod() >= 0 && e->ParsingMethod() <= 2);
        for (const std::string& name : e->ServerNames) Require(!name.empty() && Clean(name));
        for (const std::string& name : e->QueryVariables) Require(!name.empty() && Clean(name));
    }
    for (const auto& p : search.Providers())
        Require(Clean(p->ProviderName) && Clean(p->HomePageUrl));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(bytes);
    if (!doc) return 0;
    ClsSearchObjects search;
    Require(search.XmlToObject(xmlDocGetRootElement(doc.get())));
    CheckValues(search);

    XMLUtils::XmlDocPtr written = XMLUtils::NewDocument();
    xmlDocSetRootElement(written.get(), search.ObjectToXml(written.get()));
    XMLUtils::XmlDocPtr reparsed =
        XMLUtils::ParseXml(XMLUtils::SerializeXml(written.get(), XMLUtils::Declaration::Omitted));
    Require(reparsed != nullptr);
    ClsSearchObjects again;
    Require(again.XmlToObject(xmlDocGetRootElement(reparsed.get())));
    Require(again.LastReadProblems().Empty());
    Require(Contents(again) == Contents(search));

    search.EnsureOtherProviderExists();
    Require(search.Providers().OtherProvider() != nullptr);
    search.CorrelateEnginesAndProviders();
    for (const auto& e : search.Engines())
        Require(search.Providers().ItemById(e->ProviderId) != nullptr);
    auto copy = search.Clone();
    for (const auto& e : copy->Engines()) Require(copy->Engines().ItemByName(e->EngineName) == e);
    return 0;
}
