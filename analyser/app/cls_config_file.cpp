/*
 * Holds configuration files and their versions in two nested collections and carries them to and
 * from XML. A ClsConfigFiles is filled either from an update list on disk or by probing the
 * installed files; both ways begin with Clear and go through Add, which drops a second entry of
 * the same key. XmlToObject runs downward from the set to a file to its version list, and
 * ObjectToXml builds the tree in the same nesting. The lookups return pointers into the vectors,
 * so such a pointer must not be kept across a change to its collection.
 */
#include "analyser/app/cls_config_file.h"

#include <algorithm>
#include <utility>

#include "analyser/app/config_update.h"
#include "analyser/common/text_codec.h"
#include "platform/atomic_file.h"

namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
    return TextCodec::AsciiLower(a) == TextCodec::AsciiLower(b);
}

// The child elements of element named name, in document order.
std::vector<xmlNode*> ChildElements(xmlNode* element, std::string_view name) {
    std::vector<xmlNode*> children;
    // A null element gives an empty list, so callers need no check of their own.
    for (xmlNode* child = element != nullptr ? element->children : nullptr; child != nullptr;
         child = child->next) {
        // libxml2 keeps text and comments as sibling nodes, hence the type test. The name must
        // match in letter case too.
        if (child->type == XML_ELEMENT_NODE &&
            std::string_view(reinterpret_cast<const char*>(child->name)) == name)
            children.push_back(child);
    }
    return children;
}

// Positions are 1-based: with three items, position 3 erases index 2, while 0 and 4 change
// nothing.
template <typename Items>
void RemoveAt(Items& items, std::int32_t position) {
    if (position >= 1 && position <= static_cast<std::int32_t>(items.size()))
        items.erase(items.begin() + (position - 1));
}

}  // namespace

bool ClsConfigVersions::Add(const ClsConfigVersion& version) {
    // The earlier entry wins, so a later duplicate cannot displace the version that Latest
    // returns.
    if (Item(version.Id) != nullptr) return false;
    items_.push_back(version);
    return true;
}

const ClsConfigVersion* ClsConfigVersions::Item(std::int32_t position) const {
    if (position < 1 || position > Count()) return nullptr;
    return &items_[static_cast<std::size_t>(position - 1)];
}

const ClsConfigVersion* ClsConfigVersions::Item(std::string_view id) const {
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const ClsConfigVersion& v) {
        return SameNoCase(v.Id, id);
    });
    return found != items_.end() ? &*found : nullptr;
}

void ClsConfigVersions::Remove(std::int32_t position) {
    RemoveAt(items_, position);
}

void ClsConfigVersions::Remove(std::string_view id) {
    std::erase_if(items_, [&](const ClsConfigVersion& v) { return SameNoCase(v.Id, id); });
}

xmlNode* ClsConfigVersions::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "Versions");
    for (const ClsConfigVersion& version : items_)
        XMLUtils::AppendChild(element, version.ObjectToXml(doc));
    return element;
}

bool ClsConfigVersions::XmlToObject(xmlNode* element) {
    // Cleared before the null test, so a failed read leaves an empty list and not the old
    // versions.
    Clear();
    if (element == nullptr) return false;
    for (xmlNode* child : ChildElements(element, "Version")) {
        // The read result is ignored, so an oddly formed element still yields a version. Two that
        // both end up with an empty Id count as duplicates and one is kept.
        ClsConfigVersion version;
        (void)version.XmlToObject(child);
        (void)Add(version);
    }
    return true;
}

void ClsConfigFile::Clear() {
    BaseExt.clear();
    Description.clear();
    Sha256.clear();
    versions_.Clear();
}

xmlNode* ClsConfigFile::ObjectToXml(xmlDoc* doc) const {
    using namespace XMLUtils;
    xmlNode* element = NewElement(doc, "ConfigFile");
    SetAttribute(element, "BaseExt", BaseExt);
    // Left out when unknown; an installed set has no hashes and so writes no such attribute.
    if (!Sha256.empty()) SetAttribute(element, "Sha256", Sha256);
    AppendChild(element, NewTextElement(doc, "Description", Description));
    AppendChild(element, versions_.ObjectToXml(doc));
    return element;
}

bool ClsConfigFile::XmlToObject(xmlNode* element) {
    Clear();
    if (element == nullptr) return false;
    BaseExt = XMLUtils::GetAttribute(element, "BaseExt", true);
    // Lower-cased because ReadUpdateList accepts only lower-case hex; a list that gives its hash
    // in capitals still passes.
    Sha256 = TextCodec::AsciiLower(XMLUtils::GetAttribute(element, "Sha256", true));
    Description = XMLUtils::GetNodeText(element, "Description");
    const std::vector<xmlNode*> lists = ChildElements(element, "Versions");
    // Only the first Versions element counts. A file without one is kept with no versions, and
    // Latest then returns nullptr.
    if (!lists.empty()) (void)versions_.XmlToObject(lists.front());
    return true;
}

bool ClsConfigFiles::Add(ClsConfigFile file) {
    if (ItemByKey(file.BaseExt) != nullptr) return false;
    items_.push_back(std::move(file));
    return true;
}

const ClsConfigFile* ClsConfigFiles::ItemByIndex(std::int32_t position) const {
    if (position < 1 || position > Count()) return nullptr;
    return &items_[static_cast<std::size_t>(position - 1)];
}

const ClsConfigFile* ClsConfigFiles::ItemByKey(std::string_view base_ext) const {
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const ClsConfigFile& f) {
        return SameNoCase(f.BaseExt, base_ext);
    });
    return found != items_.end() ? &*found : nullptr;
}

void ClsConfigFiles::Remove(std::int32_t position) {
    RemoveAt(items_, position);
}

void ClsConfigFiles::Remove(std::string_view base_ext) {
    std::erase_if(items_, [&](const ClsConfigFile& f) { return SameNoCase(f.BaseExt, base_ext); });
}

xmlNode* ClsConfigFiles::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "ConfigFiles");
    for (const ClsConfigFile& file : items_) XMLUtils::AppendChild(element, file.ObjectToXml(doc));
    return element;
}

bool ClsConfigFiles::XmlToObject(xmlNode* element) {
    Clear();
    if (element == nullptr) return false;
    // Another root counts as a successful read of nothing, so LoadLatestConfigFiles can return
    // true with Count at 0.
    if (std::string_view(reinterpret_cast<const char*>(element->name)) != "ConfigFiles")
        return true;
    for (xmlNode* child : ChildElements(element, "ConfigFile")) {
        ClsConfigFile file;
        (void)file.XmlToObject(child);
        (void)Add(std::move(file));
    }
    return true;
}

bool ClsConfigFiles::LoadLatestConfigFiles(const std::string& path) {
    Clear();
    const std::optional<std::string> bytes = platform::read_file(path);
    // The size is tested before parsing, so an oversized list does not reach the XML parser.
    // Exactly 1048576 bytes is still accepted.
    if (!bytes || bytes->size() > ConfigUpdate::kMaxListBytes) return false;
    const XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(*bytes);
    if (!doc) return false;
    return XmlToObject(xmlDocGetRootElement(doc.get()));
}

bool ClsConfigFiles::CompileFromSeparateFiles(const std::string& folder_with_slash,
                                              std::string_view template_library_version) {
    Clear();
    for (const ConfigUpdate::DataFile& data : ConfigUpdate::kDataFiles) {
        // The name is appended directly, which is why the folder must come with its slash.
        const std::optional<ClsConfigVersion> version =
            ConfigUpdate::InstalledVersion(folder_with_slash + std::string(data.base_ext), data);
        // A file that cannot be read is left out without stopping the others; its absence shows in
        // the final count.
        if (!version) continue;
        ClsConfigFile file;
        file.BaseExt = data.base_ext;
        file.Description = data.description;
        (void)file.Versions().Add(*version);
        (void)Add(std::move(file));
    }
    const std::string_view library_version = TextCodec::TrimBlanks(template_library_version);
    if (!library_version.empty()) {
        ClsConfigFile file;
        file.BaseExt = ConfigUpdate::kTemplateLibrary;
        file.Description = ConfigUpdate::kTemplateLibraryDescription;
        // No file is opened for the library here: its version holds just the trimmed Id that the
        // caller supplied.
        ClsConfigVersion version;
        version.Id = library_version;
        (void)file.Versions().Add(version);
        (void)Add(std::move(file));
    }
    // Five data files and the library make 6. With one data file missing the count is 5 and the
    // result false, yet the five entries found stay in the set.
    return Count() == static_cast<std::int32_t>(ConfigUpdate::kDataFiles.size()) + 1;
}
