// ClsSearchObjects: the program-wide search definitions: the search engines, the search providers
// and the version of the definitions, stored as Search.xml in the roaming folder (one object, the
// settings' SearchObjects, serves every site and run). The configuration-file updater may replace
// the file with a newer one from the maker; the program then loads it again.
//
// The provider "Other" (Id 1) is always there once EnsureOtherProviderExists ran; after
// CorrelateEnginesAndProviders every engine points at an existing provider.
//
// Search.xml: the comment of every file we write, then the root "SearchObjects" with Version,
// SearchEngines and SearchProviders, in this order. Read in any encoding the file declares.
// Saving changed definitions makes the version current (a new day, or the next sub-build of the
// day) and marks it edited by the user; saving unchanged definitions leaves it as it was.
//
// Reading a file (hand-edited or downloaded) leaves out, and tells the user once about, an engine
// whose ProviderId is missing or not a number, an entry whose values hold a control character and
// an element a list does not know; everything else is read.
#pragma once

#include <string>

#include "analyser/common/xml_persist.h"
#include "analyser/config/cls_config_version.h"
#include "analyser/config/cls_search_engines.h"
#include "analyser/config/cls_search_providers.h"
#include "analyser/config/config_xml.h"

class ClsSearchObjects : public IXmlObject, public IXmlPersist {
public:
    ClsSearchObjects() = default;
    ClsSearchObjects(const ClsSearchObjects&) = delete;
    ClsSearchObjects& operator=(const ClsSearchObjects&) = delete;

    ClsConfigVersion Version;

    [[nodiscard]] ClsSearchEngines& Engines() { return engines_; }
    [[nodiscard]] const ClsSearchEngines& Engines() const { return engines_; }
    [[nodiscard]] ClsSearchProviders& Providers() { return providers_; }
    [[nodiscard]] const ClsSearchProviders& Providers() const { return providers_; }

    // Empty lists and a cleared version.
    void Clear();
    // Clear, then copies of source's engines, providers (through Append and Add: name-indexed,
    // engines renumbered) and version.
    void Absorb(const ClsSearchObjects& source);
    [[nodiscard]] std::unique_ptr<ClsSearchObjects> Clone() const;
    // Points every engine whose provider does not exist at "Other" (1). Marks nothing.
    void CorrelateEnginesAndProviders();
    // The engines or the providers changed (the version does not count).
    [[nodiscard]] bool Dirty() const { return engines_.Dirty() || providers_.Dirty(); }
    // Adds the provider "Other" with Id 1 when no provider has Id 1 (through Add, so not when a
    // provider is already entered under that name).
    void EnsureOtherProviderExists();
    void MarkClean();

    // "SearchObjects" with the Version, SearchEngines and SearchProviders elements.
    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Clear, then the first Version, SearchEngines and SearchProviders children of the element
    // (whatever the element's own name), each when present. Always true.
    bool XmlToObject(xmlNode* element) override;
    // Loads the file: a missing file leaves the definitions as they are; a file that cannot be
    // parsed is kept and, as the user chooses, never saved over; entries left out are shown to
    // the user once. False only when the file exists and cannot be read.
    bool LoadFrom(const std::string& path) override;
    // Makes the version current when the definitions changed, writes the file and, when that
    // worked, marks them clean. False (flags kept) when writing failed or the file was unreadable
    // and the user chose to keep it.
    bool SaveTo(const std::string& path) override;
    [[nodiscard]] const XmlFileStore& Store() const { return store_; }
    // The entries the last XmlToObject left out.
    [[nodiscard]] const ConfigReadProblems& LastReadProblems() const { return read_problems_; }

private:
    ClsSearchEngines engines_;
    ClsSearchProviders providers_;
    ConfigReadProblems read_problems_;
    XmlFileStore store_{XMLUtils::Declaration::Omitted};
};
