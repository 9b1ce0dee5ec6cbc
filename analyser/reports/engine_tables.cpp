/*
 * Reads the XML tables from disk and hands their rows to the engine one at a time, in document
 * order. Each load parses the whole file first, then walks fixed element paths from the root and
 * passes on the texts and numbers of every element found. A file that fails to load is reported
 * through TableLoad's loaded flag, not by an error text.
 */
#include "analyser/reports/engine_tables.h"

#include <libxml/tree.h>

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/common/utils.h"
#include "analyser/common/xml_utils.h"
#include "platform/atomic_file.h"

namespace EngineBinding {

namespace {

bool IsElement(const xmlNode* node, std::string_view name) {
    // libxml2 keeps the prefix apart from node->name, so an element matches whatever its
    // namespace. The null test also covers a document without a root.
    return node != nullptr && node->type == XML_ELEMENT_NODE &&
           name == reinterpret_cast<const char*>(node->name);
}

// The elements a path of child names leads to from root, in document order (what the XPath
// "/root/a/b" selects, root's own name included as the first step).
std::vector<xmlNode*> ElementsAt(xmlNode* root, std::initializer_list<std::string_view> path) {
    // The pointers belong to the document, which must outlive the returned list.
    std::vector<xmlNode*> level;
    auto step = path.begin();
    if (step == path.end() || !IsElement(root, *step)) return level;
    level.push_back(root);
    for (++step; step != path.end(); ++step) {
        // Each step replaces the whole level with the matching children of all its nodes, so rows
        // under two sibling parents are both found, the first parent's before the second's.
        std::vector<xmlNode*> next;
        for (xmlNode* parent : level)
            for (xmlNode* child = parent->children; child != nullptr; child = child->next)
                if (IsElement(child, *step)) next.push_back(child);
        level = std::move(next);
    }
    return level;
}

// The file's document; nullptr when it is missing, unreadable or not well-formed.
XMLUtils::XmlDocPtr LoadTable(const std::string& path) {
    const auto bytes = platform::read_file(path);
    if (!bytes) return nullptr;
    return XMLUtils::ParseXml(*bytes);
}

std::int32_t NumberAttribute(xmlNode* node, std::string_view name) {
    return Utils::LeadingNumber(XMLUtils::GetAttribute(node, name, true));
}

}  // namespace

TableLoad LoadOperatingSystems(const std::string& path) {
    return LoadOperatingSystems(Engine::Current(), path);
}

TableLoad LoadOperatingSystems(IEngine& engine, const std::string& path) {
    (void)engine.OperatingSystems_Init();
    const XMLUtils::XmlDocPtr doc = LoadTable(path);
    // Init has already run here, so the built-in rows follow it just as the file's rows would.
    if (!doc) {
        (void)engine.OperatingSystems_InitDefault();
        return {};
    }
    // Loaded depends on parsing alone: a well-formed file with another root gives loaded with 0
    // rows, and the built-in rows are not used.
    TableLoad load{.loaded = true};
    for (xmlNode* row :
         ElementsAt(xmlDocGetRootElement(doc.get()), {"OperatingSystems", "OperatingSystem"})) {
        (void)engine.OperatingSystems_Add(XMLUtils::GetNodeText(row, "Substring"),
                                          XMLUtils::GetNodeText(row, "Family"),
                                          XMLUtils::GetNodeText(row, "Detail"));
        ++load.rows;
    }
    return load;
}

TableLoad LoadUserAgents(const std::string& path) {
    return LoadUserAgents(Engine::Current(), path);
}

TableLoad LoadUserAgents(IEngine& engine, const std::string& path) {
    const XMLUtils::XmlDocPtr doc = LoadTable(path);
    // Returning before the first add means a bad file leaves the engine's tests as they were.
    if (!doc) return {};
    xmlNode* root = xmlDocGetRootElement(doc.get());
    TableLoad load{.loaded = true};
    for (xmlNode* row : ElementsAt(root, {"UserAgentsAndBrowsers", "UserAgents", "UserAgent"})) {
        (void)engine.UserAgentTests_Add(NumberAttribute(row, "Category"),
                                        XMLUtils::GetNodeText(row, "."));
        ++load.rows;
    }
    for (xmlNode* row : ElementsAt(root, {"UserAgentsAndBrowsers", "Browsers", "Browser"})) {
        (void)engine.BrowserTests_Add(NumberAttribute(row, "Brand"),
                                      XMLUtils::GetNodeText(row, "BrandPattern"),
                                      XMLUtils::GetNodeText(row, "VersionString"));
        // Counts rows of both kinds together, whatever the engine answered: 3 user agents and 2
        // browsers give 5.
        ++load.rows;
    }
    return load;
}

}  // namespace EngineBinding
