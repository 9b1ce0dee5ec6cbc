/*
 * Reads three XML settings files with libxml2 and passes their rows to a ConfigSink in document
 * order. Each loader parses the file into an owned tree, walks direct children by element name,
 * and turns text and attributes into strings and numbers with the small helpers before calling the
 * sink. Missing elements pass through the helpers as null and come out as empty text or 0, so the
 * loaders need few checks. The search loader registers providers before engines, because an engine
 * refers to its provider by position in that list.
 */
#include "config_files.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "lv2dll.h"

namespace lv2drive {
namespace {

// Freeing the document frees its nodes too, so an xmlNode pointer taken from the tree must not
// outlive the Doc.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// No DTD loading, no entity substitution, no network.
Doc parse(const std::string& path) {
    // The two NO flags for errors and warnings keep libxml2 from printing, so a null Doc is the
    // only sign of a failed parse and callers must test it.
    return Doc(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                      XML_PARSE_NOWARNING));
}

// Accepts null, so the root of a failed parse can be passed straight in. The type test matters
// because text and comments sit in the same sibling list as elements. The name comparison is
// case-sensitive.
bool named(const xmlNode* n, const char* name) {
    return n != nullptr && n->type == XML_ELEMENT_NODE &&
           xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Looks at direct children only. A null parent gives an empty list, so a loop over a missing
// section simply runs zero times.
std::vector<xmlNode*> children(xmlNode* parent, const char* name) {
    std::vector<xmlNode*> out;
    if (parent == nullptr) return out;
    for (xmlNode* c = parent->children; c != nullptr; c = c->next)
        if (named(c, name)) out.push_back(c);
    return out;
}

// The first match wins; later elements of the same name are ignored.
xmlNode* child(xmlNode* parent, const char* name) {
    if (parent == nullptr) return nullptr;
    for (xmlNode* c = parent->children; c != nullptr; c = c->next)
        if (named(c, name)) return c;
    return nullptr;
}

std::string trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    std::size_t a = s.find_first_not_of(blanks);
    // Text of blanks only must leave here, since substr with npos as its start would throw.
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(blanks);
    return s.substr(a, b - a + 1);
}

// The element's text with surrounding white space removed; empty for a missing element.
std::string text_of(xmlNode* n) {
    if (n == nullptr) return {};
    // libxml2 returns an allocated copy that includes the text of nested elements; it is copied
    // into the string and then freed.
    xmlChar* content = xmlNodeGetContent(n);
    std::string out = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return trim(out);
}

// A missing and an empty attribute both give an empty string; only the present flag tells them
// apart.
std::string attribute(xmlNode* n, const char* name, bool* present = nullptr) {
    xmlChar* value = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    if (present) *present = value != nullptr;
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

// Changes ASCII letters only and ignores the locale, so the bytes of multi-byte UTF-8 characters
// stay as they are.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool iequal(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// A string set from one line: blanks and commas separate, empty strings and repeats (ignoring
// case) are dropped, the first spelling is kept.
std::vector<std::string> string_set(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
    auto flush = [&] {
        if (word.empty()) return;
        bool seen = false;
        for (const std::string& w : out) seen = seen || iequal(w, word);
        if (!seen) out.push_back(word);
        word.clear();
    };
    for (char c : line) {
        if (c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n') {
            flush();
        } else {
            word.push_back(c);
        }
    }
    // The last word has no separator after it, so it is stored here. For "q, Q p" the loop keeps
    // q, drops Q as a repeat, and this call adds p.
    flush();
    return out;
}

// A strict integer attribute (the Search.xml ProviderId): the trimmed text must be a number.
bool strict_int(const std::string& text, std::int32_t& out) {
    std::string t = trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    // The whole text must be used up: "12" passes, "12x" and "inf" fail. On failure out keeps its
    // old value, so callers set it beforehand.
    if (end == t.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    out = static_cast<std::int32_t>(std::nearbyint(v));
    return true;
}

struct Provider {
    std::int32_t id = 0;
    std::string name;
    std::string home;
};

}  // namespace

std::int32_t leading_number(const std::string& text) {
    // Only a decimal number counts: an optional sign, digits, an optional fraction (no hex, no
    // exponent, no "inf").
    std::string t = trim(text);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // Counts digits on both sides of the point, so ".5" is a number while "+" or "." alone gives
    // 0.
    std::size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return 0;
    // Cutting at i hides the rest from strtod: "1e5" gives 1, and "12.5abc" is read as 12.5 and
    // rounded to the even 12.
    double v = std::strtod(t.substr(0, i).c_str(), nullptr);
    // The range is tested before the cast because converting an out-of-range double to an integer
    // is undefined.
    if (!std::isfinite(v) || v > 2147483647.0 || v < -2147483648.0) return 0;
    return static_cast<std::int32_t>(std::nearbyint(v));
}

LoadResult load_user_agents(const std::string& path, ConfigSink& sink) {
    LoadResult r;
    Doc doc = parse(path);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!named(root, "UserAgentsAndBrowsers")) {
        r.message = "cannot load " + path + " (missing, unreadable or not UserAgentsAndBrowsers)";
        return r;
    }
    r.loaded = true;
    for (xmlNode* ua : children(child(root, "UserAgents"), "UserAgent")) {
        sink.add_user_agent(leading_number(attribute(ua, "Category")), text_of(ua));
        ++r.rows;
    }
    for (xmlNode* b : children(child(root, "Browsers"), "Browser")) {
        sink.add_browser(leading_number(attribute(b, "Brand")), text_of(child(b, "BrandPattern")),
                         text_of(child(b, "VersionString")));
        ++r.rows;
    }
    return r;
}

LoadResult load_operating_systems(const std::string& path, ConfigSink& sink) {
    LoadResult r;
    // Runs before the parse, so a failed load calls os_init first and os_init_default after it.
    sink.os_init();
    Doc doc = parse(path);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!named(root, "OperatingSystems")) {
        sink.os_init_default();
        r.message = "cannot load " + path + "; the engine's built-in rules are used";
        return r;
    }
    r.loaded = true;
    for (xmlNode* os : children(root, "OperatingSystem")) {
        sink.os_add(text_of(child(os, "Substring")), text_of(child(os, "Family")),
                    text_of(child(os, "Detail")));
        ++r.rows;
    }
    return r;
}

LoadResult load_search(const std::string& path, ConfigSink& sink) {
    LoadResult r;
    Doc doc = parse(path);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    std::vector<Provider> providers;
    if (root != nullptr) {
        r.loaded = true;
        for (xmlNode* p : children(child(root, "SearchProviders"), "SearchProvider")) {
            Provider pv;
            // An Id that is not a number leaves id at 0; the provider still takes its place in the
            // list, so later positions do not shift.
            strict_int(attribute(p, "Id"), pv.id);
            pv.name = attribute(p, "Name");
            pv.home = text_of(child(p, "HomePageUrl"));
            providers.push_back(pv);
        }
    } else {
        r.message = "cannot load " + path + "; only the provider \"Other\" is defined";
    }
    bool has_other = false;
    for (const Provider& p : providers) has_other = has_other || p.id == 1;
    // Appended at the end so that the file's own providers keep their positions. This also runs
    // when the file could not be parsed.
    if (!has_other) providers.push_back({1, "Other", ""});

    for (std::size_t i = 0; i < providers.size(); ++i) {
        // Engines are later registered by list position, so the sink should number providers 1, 2,
        // 3 in step with it. A difference is reported but does not stop the load.
        std::int32_t number = sink.add_provider(providers[i].name, providers[i].home);
        if (number != static_cast<std::int32_t>(i + 1))
            r.message += "provider '" + providers[i].name + "' got engine number " +
                         std::to_string(number) + "; ";
    }
    if (root == nullptr) return r;
    for (xmlNode* e : children(child(root, "SearchEngines"), "SearchEngine")) {
        std::string name = trim(attribute(e, "Name"));
        std::int32_t provider_id = 0;
        // Position counts from 1, and 0 means not found. With provider ids 5, 1, 7, a ProviderId
        // of 7 gives position 3; if an id occurs twice, the first one wins.
        std::size_t position = 0;
        if (strict_int(attribute(e, "ProviderId"), provider_id)) {
            for (std::size_t i = 0; i < providers.size() && position == 0; ++i)
                if (providers[i].id == provider_id) position = i + 1;
        }
        if (position == 0) {
            r.message += "search engine '" + name + "' names no provider and is skipped; ";
            continue;
        }
        std::int32_t method = leading_number(text_of(child(e, "ParsingMethod")));
        // A value outside the range of the two constants, whether mistyped or read as 0 from a
        // missing element, falls back to the query variable method if 0 is not itself in range.
        if (method < LV2_SEARCH_BY_QUERY_VARIABLE || method > LV2_SEARCH_BY_PATH_PART)
            method = LV2_SEARCH_BY_QUERY_VARIABLE;
        // A missing PathPrefix is passed as "*" alone, and a missing PathPartIndex as 0.
        void* handle = sink.add_engine(static_cast<std::int32_t>(position), name,
                                       text_of(child(e, "HomePageUrl")), method,
                                       leading_number(text_of(child(e, "PathPartIndex"))),
                                       text_of(child(e, "PathPrefix")) + "*");
        // Host names and variables need a valid handle, so a refused engine is left here and not
        // counted as a row.
        if (handle == nullptr) {
            r.message += "search engine '" + name + "' was refused; ";
            continue;
        }
        for (const std::string& h : string_set(text_of(child(e, "ServerNames"))))
            sink.add_host_name(handle, h);
        for (const std::string& v : string_set(text_of(child(e, "QueryVariables"))))
            sink.add_variable(handle, v);
        // Counts accepted engines only; providers do not add to rows.
        ++r.rows;
    }
    return r;
}

}  // namespace lv2drive
