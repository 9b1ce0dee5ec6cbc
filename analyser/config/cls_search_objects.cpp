/*
 * Ties the engine list, the provider list and their version together as one document that is
 * loaded, copied and saved as a unit. LoadFrom and SaveTo go through store_, and entries left out
 * while reading collect in read_problems_. The dirty flags of the two lists decide whether a save
 * stamps a new version.
 */
#include "analyser/config/cls_search_objects.h"

#include "analyser/common/xml_utils.h"

void ClsSearchObjects::Clear() {
    engines_.Clear();
    providers_.Clear();
    Version.Clear();
}

void ClsSearchObjects::Absorb(const ClsSearchObjects& source) {
    if (&source == this) return;
    Clear();
    engines_.Absorb(source.engines_);
    providers_.Absorb(source.providers_);
    Version.Absorb(source.Version);
}

std::unique_ptr<ClsSearchObjects> ClsSearchObjects::Clone() const {
    auto copy = std::make_unique<ClsSearchObjects>();
    copy->Absorb(*this);
    return copy;
}

void ClsSearchObjects::CorrelateEnginesAndProviders() {
    // An engine with ProviderId 7 and no provider 7 gets the id of "Other". The provider itself is
    // not created here; EnsureOtherProviderExists does that.
    for (const auto& engine : engines_)
        if (!providers_.ItemById(engine->ProviderId))
            engine->ProviderId = ClsSearchProvider::kOtherId;
}

void ClsSearchObjects::EnsureOtherProviderExists() {
    if (providers_.OtherProvider()) return;
    auto other = std::make_shared<ClsSearchProvider>();
    other->Id = ClsSearchProvider::kOtherId;
    other->ProviderName = "Other";
    providers_.Add(std::move(other));
}

void ClsSearchObjects::MarkClean() {
    engines_.MarkClean();
    providers_.MarkClean();
}

xmlNode* ClsSearchObjects::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "SearchObjects");
    XMLUtils::AppendChild(element, Version.ObjectToXml(doc));
    XMLUtils::AppendChild(element, engines_.ObjectToXml(doc));
    XMLUtils::AppendChild(element, providers_.ObjectToXml(doc));
    return element;
}

bool ClsSearchObjects::XmlToObject(xmlNode* element) {
    Clear();
    // Clear does not touch the problems, so they are reset separately.
    read_problems_.Clear();
    if (element == nullptr) return true;
    bool version = false;
    bool engines = false;
    bool providers = false;
    for (xmlNode* child : ConfigXml::ChildElements(element)) {
        // Each flag takes the result of its read; once it is true, further children of that name
        // are skipped.
        if (!version && ConfigXml::IsNamed(child, "Version")) {
            version = Version.XmlToObject(child);
        } else if (!engines && ConfigXml::IsNamed(child, "SearchEngines")) {
            engines = engines_.ReadElement(child, read_problems_);
        } else if (!providers && ConfigXml::IsNamed(child, "SearchProviders")) {
            providers = providers_.ReadElement(child, read_problems_);
        }
    }
    return true;
}

bool ClsSearchObjects::LoadFrom(const std::string& path) {
    // A missing file leaves the definitions alone, so problems from an earlier load must be
    // dropped here or they would be shown again.
    read_problems_.Clear();
    const bool loaded = store_.Load(path, *this);
    read_problems_.ShowToUser(path,
                              "The other search engines and providers were loaded; the file "
                              "changes when the search definitions are saved next.");
    return loaded;
}

bool ClsSearchObjects::SaveTo(const std::string& path) {
    // Tested before the version is stamped, so a refused save leaves the version unchanged.
    if (store_.IsSaveRefused(path)) return store_.Save(path, *this);  // refused: says why, false
    // The stamp must precede Save, because the version is part of what gets written.
    if (Dirty()) {
        Version.MarkCurrent();
        Version.UserEdited = true;
    }
    // The flags are cleared only after a successful write, so a failed one leaves the changes
    // marked for the next attempt.
    if (!store_.Save(path, *this)) return false;
    MarkClean();
    return true;
}
