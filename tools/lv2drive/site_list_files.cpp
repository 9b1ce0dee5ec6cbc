/*
 * Turns two XML site lists, file types by extension and content types by path, into vectors of
 * plain items. Both loaders take the same route: parse the file and check its root element, clear
 * the output, then visit the root's direct children and convert their attributes. A false return
 * means the document could not be used; error then holds the reason and the caller's vector is
 * unchanged. File type rules are normalized, deduplicated and sorted, while path rules stay in
 * document order.
 */
#include "site_list_files.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "lv2dll.h"

namespace lv2drive {
namespace {

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

std::string trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through and the
// locale plays no part.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A missing attribute and a blank one both come back as an empty string. libxml2 hands out an
// allocated copy, which has to be released with xmlFree.
std::string attribute(xmlNode* node, const char* name) {
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (v == nullptr) return {};
    std::string out(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return trim(out);
}

// Words other than "true" go through strtol, so "-1" is true but "yes" parses as 0 and is false.
bool truthy(const std::string& text) {
    std::string t = lower(text);
    if (t == "true") return true;
    if (t == "false" || t.empty()) return false;
    return std::strtol(t.c_str(), nullptr, 10) != 0;  // a number: 0 is False
}

// Never loads DTDs, external entities or anything from the network.
Doc read_document(const std::string& path, const char* root_name, std::string& error) {
    Doc doc(xmlReadFile(path.c_str(), nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        error = "cannot read '" + path + "' as XML";
        return nullptr;
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr ||
        xmlStrcmp(root->name, reinterpret_cast<const xmlChar*>(root_name)) != 0) {
        error = "'" + path + "' has no " + root_name + " root element";
        return nullptr;
    }
    return doc;
}

// Needs a document that passed read_document, since the root is dereferenced unchecked. Deeper
// descendants are not visited, and the type test skips whitespace text and comments between
// elements.
template <typename F>
void for_each_child(xmlDoc* doc, const char* name, F&& f) {
    for (xmlNode* n = xmlDocGetRootElement(doc)->children; n != nullptr; n = n->next)
        if (n->type == XML_ELEMENT_NODE &&
            xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0)
            f(n);
}

}  // namespace

std::int32_t content_type_from_name(std::string_view name) {
    struct Row {
        std::string_view name;
        std::int32_t type;
    };
    static constexpr Row kNames[] = {
        {"other", LV2_CONTENT_OTHER},
        {"page", LV2_CONTENT_PAGE},
        {"image", LV2_CONTENT_IMAGE},
        {"download", LV2_CONTENT_DOWNLOAD},
        {"script", LV2_CONTENT_SCRIPT},
        {"mediafile", LV2_CONTENT_MEDIA_FILE},
        {"supportfile", LV2_CONTENT_SUPPORT_FILE},
        {"private", LV2_CONTENT_PRIVATE},
        {"webservice", LV2_CONTENT_WEB_SERVICE},
        {"attack", LV2_CONTENT_ATTACK},
        {"ignored", LV2_CONTENT_IGNORED},
    };
    std::string t = lower(trim(name));
    for (const Row& row : kNames)
        if (t == row.name) return row.type;
    // Unknown words give 0, as does "+5", because only a digit or minus sign may start a number.
    // The number itself is not range-checked here: "-3" returns -3.
    if (t.empty() || !(std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-')) return 0;
    return static_cast<std::int32_t>(std::strtol(t.c_str(), nullptr, 10));
}

bool load_file_types(const std::string& path, std::vector<FileTypeItem>& out, std::string& error) {
    Doc doc = read_document(path, "FileTypes", error);
    if (!doc) return false;
    out.clear();
    for_each_child(doc.get(), "FileType", [&](xmlNode* n) {
        std::string ext = lower(attribute(n, "Ext"));
        // "JPG" and ".jpg" both end up as ".jpg", which lets the duplicate check below match them;
        // a lone "." is skipped.
        if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
        if (ext.empty()) return;
        FileTypeItem item;
        item.dot_ext = "." + ext;
        item.content_type = content_type_from_name(attribute(n, "ContentType"));
        if (item.content_type < LV2_CONTENT_OTHER || item.content_type > LV2_CONTENT_IGNORED)
            item.content_type = 0;
        // The content type supplies the default; a non-empty CanBeScript overrides it either way.
        item.can_be_script = item.content_type == LV2_CONTENT_SCRIPT;
        std::string script = attribute(n, "CanBeScript");
        if (!script.empty()) item.can_be_script = truthy(script);
        // One rule per extension; a later rule replaces an earlier one.
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&](const FileTypeItem& o) { return o.dot_ext == item.dot_ext; }),
                  out.end());
        out.push_back(std::move(item));
    });
    // Extensions are unique by now, so the result does not depend on file order except through
    // which duplicate came last.
    std::stable_sort(out.begin(), out.end(), [](const FileTypeItem& a, const FileTypeItem& b) {
        if (a.content_type != b.content_type) return a.content_type < b.content_type;
        return a.dot_ext < b.dot_ext;
    });
    return true;
}

bool load_path_types(const std::string& path, std::vector<PathTypeItem>& out, std::string& error) {
    Doc doc = read_document(path, "PathTypes", error);
    if (!doc) return false;
    out.clear();
    for_each_child(doc.get(), "PathType", [&](xmlNode* n) {
        PathTypeItem item;
        item.path = attribute(n, "Path");
        // An element without a path still adds an item, with its ContentType ignored. Duplicates
        // are kept too, so items match PathType elements one to one.
        if (!item.path.empty())
            item.content_type = content_type_from_name(attribute(n, "ContentType"));
        out.push_back(std::move(item));
    });
    return true;
}

}  // namespace lv2drive
