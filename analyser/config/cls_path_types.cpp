/*
 * Reads, writes and orders the rules that assign a content type to a path. A rule goes to XML with
 * its type as a name and comes back through ReadElement, which stores nothing until its checks
 * have passed.
 */
#include "analyser/config/cls_path_types.h"

#include <utility>

#include "analyser/common/content_types.h"
#include "analyser/common/xml_utils.h"

// ---- ClsPathType ------------------------------------------------------------------------------

void ClsPathType::Clear() {
    Path.clear();
    ContentType = 0;
}

void ClsPathType::Absorb(const ClsPathType& other) {
    Path = other.Path;
    ContentType = other.ContentType;
}

xmlNode* ClsPathType::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "PathType");
    XMLUtils::SetAttribute(element, "Path", Path);
    XMLUtils::SetAttribute(element, "ContentType", ContentTypes::ContentTypeXmlName(ContentType));
    return element;
}

std::optional<std::string> ClsPathType::ReadElement(xmlNode* element) {
    Clear();
    if (element == nullptr) return std::nullopt;
    const std::string path = XMLUtils::GetAttribute(element, "Path", true);
    const std::string type = XMLUtils::GetAttribute(element, "ContentType", true);
    // Both values are checked before either is stored, so a refused rule stays as Clear left it.
    for (const std::string* value : {&path, &type})
        if (ConfigXml::HoldsControlCharacter(*value))
            return "PathType " + ConfigXml::Quoted(*value) + " holds a control character";
    // The type is dropped along with an empty path, and no problem is reported.
    if (path.empty()) return std::nullopt;
    Path = path;
    ContentType = ContentTypes::ContentTypeFromName(type);
    return std::nullopt;
}

// ---- ClsPathTypes -----------------------------------------------------------------------------

void ClsPathTypes::Add(std::shared_ptr<ClsPathType> path_type, int insert_before) {
    if (!path_type) return;
    // Positions count from 1: 2 inserts at index 1, while 0, -1 or Count() + 1 appends.
    if (insert_before >= 1 && insert_before <= Count())
        items_.insert(items_.begin() + (insert_before - 1), std::move(path_type));
    else
        items_.push_back(std::move(path_type));
}
