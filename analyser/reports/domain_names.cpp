/*
 * Reads the XML list of domains into a map and answers lookups from it. Load gives up at the first
 * step that fails, leaving a reason in error_ and the map empty. Describe then finds nothing and
 * answers kUnknown, so it can be called without asking Loaded first.
 */
#include "analyser/reports/domain_names.h"

#include <libxml/tree.h>

#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"
#include "platform/atomic_file.h"

namespace {

bool Named(const xmlNode* node, const char* name) {
    // The type is tested because the white space between elements forms text nodes in the same
    // sibling chain.
    return node != nullptr && node->type == XML_ELEMENT_NODE &&
           xmlStrEqual(node->name, BAD_CAST name);
}

xmlNode* FirstChild(xmlNode* parent, const char* name) {
    for (xmlNode* child = parent != nullptr ? parent->children : nullptr; child != nullptr;
         child = child->next)
        if (Named(child, name)) return child;
    return nullptr;
}

}  // namespace

DomainNames DomainNames::Load(const std::string& path) {
    DomainNames names;
    const std::optional<std::string> bytes = platform::read_file(path);
    if (!bytes) {
        names.error_ = "the file cannot be read";
        return names;
    }
    std::string parse_error;
    const XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(*bytes, &parse_error);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (root == nullptr) {
        names.error_ = "the file is not XML (" + parse_error + ")";
        return names;
    }
    // The root and the list inside it share one name, so the root is checked first and the list is
    // then sought among its children only.
    xmlNode* list = Named(root, "Domains") ? FirstChild(root, "Domains") : nullptr;
    if (list == nullptr) {
        names.error_ = "the file holds no list of domains (Domains/Domains)";
        return names;
    }
    for (xmlNode* entry = list->children; entry != nullptr; entry = entry->next) {
        if (!Named(entry, "Domain")) continue;
        xmlChar* key = xmlGetProp(entry, BAD_CAST "Key");
        // An entry without Key is skipped; a string must not be built from a null pointer.
        if (key == nullptr) continue;
        const std::string desc(TextCodec::TrimSpace(XMLUtils::GetAttribute(entry, "Desc", false)));
        // try_emplace leaves an earlier entry of the same key alone. The map holds its own copy of
        // the key text, so the buffer from xmlGetProp, which the caller owns, can be freed next.
        names.descriptions_.try_emplace(reinterpret_cast<const char*>(key), desc);
        xmlFree(key);
    }
    return names;
}

std::string DomainNames::Describe(std::string_view domain) const {
    const auto found = descriptions_.find(domain);
    return found != descriptions_.end() ? found->second : std::string(kUnknown);
}
