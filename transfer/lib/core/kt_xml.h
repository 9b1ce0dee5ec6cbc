// XML for the WebDAV bodies and the site-map export. Xerces-C, with what it brings (ICU, a
// network stack), lives in a module of its own, librktstd_xml.so, loaded beside the library on
// the first use of XML: a process that never reads or writes XML never maps it. The module is
// reached through one table of plain functions (`KT_XmlModule`) whose types are the standard
// library's; nothing here names Xerces.
//
// Parsing never loads external entities, DTDs or anything from the network (replies come from
// servers), and entity expansion is limited.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_string.h"

// An element as plain data: its namespace URI and local name (`has_local` false where the
// element has none), its qualified name, all the text below it and its child elements in order.
// Written, it holds a text node of `text` when `has_text` (before its children).
struct KT_API KT_XmlElem {
    std::u16string uri;
    std::u16string local;
    bool has_local = false;
    std::u16string name;
    std::u16string text;
    bool has_text = false;
    std::vector<KT_XmlElem> children;
};

// A parsed document: its root element and whether it has a document type.
struct KT_API KT_XmlTree {
    bool doctype = false;
    bool has_root = false;
    KT_XmlElem root;
};

// What a streaming parse reports, element by element (`uri` and `local` may be null).
class KT_API KT_XmlSaxSink {
public:
    virtual void start(const char16_t* uri, const char16_t* local) = 0;
    virtual void end() = 0;
    virtual void chars(const char16_t* text, std::size_t count) = 0;

protected:
    ~KT_XmlSaxSink() = default;
};

// The module's functions. `size` is the table's size as the module was built with it: a module
// of another build is refused.
struct KT_XmlModule {
    std::uint32_t size;
    // Starts Xerces-C (false with the reason) and stops it again.
    bool (*init)(std::string& error);
    void (*term)();
    // Parses a complete document in memory into a tree; `encoding` (may be null) overrides the
    // declaration. False on any error.
    bool (*parse)(const void* bytes, std::size_t count, const char16_t* encoding,
                  KT_XmlTree& out);
    // Parses a complete document in memory as it streams, without building a tree; `system_id`
    // names it. False on any error.
    bool (*stream)(const void* bytes, std::size_t count, const char16_t* encoding,
                   const char16_t* system_id, KT_XmlSaxSink& sink);
    // The document whose root is `root` (an element of namespace `namespace_uri`, standalone, no
    // doctype; each element below it in the namespace that the default namespace has at the
    // root), as XML text (CR LF line ends; indented with `pretty`), through the DOM
    // implementation of `features`. False when an element could not be made (what was made is
    // still written) or the text could not be written (`out` left empty).
    bool (*write)(const KT_XmlElem& root, const char16_t* namespace_uri,
                  const char16_t* features, bool pretty, std::string& out);
};

// The name of the module's one entry, `const KT_XmlModule* kt_xml_module_entry()`.
#define KT_XML_MODULE_ENTRY "kt_xml_module_entry"
// The module's file, found only in the folder of the file that holds the library's code.
#define KT_XML_MODULE_FILE "librktstd_xml.so"

// The module, loaded and started on first use; null with the reason ("The XML module could not
// be loaded: ...") when it cannot be. Thread-safe.
KT_API const KT_XmlModule* kt_xml_module(std::string& error);
// Stops Xerces-C if the module was started (kt_cleanup); the next kt_xml_module starts it again.
KT_API void kt_xml_module_term();
// Tests: loads the module from `path` instead (null: the library's own again), on every call
// while set, leaving the loaded module as it is.
KT_API void kt_xml_module_path_for_test(const char* path);

// A copy of the text (empty for null); with strip_prefix only the part after the first ':'.
KT_API KT_String xml_str(const char16_t* text, bool strip_prefix);
// The element's namespace URI and local name, trimmed, equal the given ones case-insensitively.
KT_API bool xml_is_elem(const KT_XmlElem* elem, const KT_String& namespace_uri,
                        const KT_String& local_name);
// Decodes UTF-8 and appends the characters; false (nothing appended) at malformed input.
KT_API bool xml_from_utf8(std::size_t count, const unsigned char* bytes, KT_String& out);
// Appends the UTF-8 bytes one per character (sign-extended); false at a lone surrogate.
KT_API bool xml_to_utf8(const KT_String& text, KT_String& out);
