// The XML helper: thin functions over Xerces-C for the WebDAV bodies and the site-map export.
// Valid between kt_init and kt_cleanup (which initialise and terminate Xerces-C).
//
// Parsing never loads external entities, DTDs or anything from the network (replies come from
// servers), and entity expansion is limited.
#pragma once

#include <cstddef>
#include <memory>

#include <xercesc/dom/DOM.hpp>

#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"

struct KT_XmlRelease {
    void operator()(xercesc::DOMDocument* doc) const {
        if (doc) doc->release();
    }
};
// A document owned by the caller; released with it.
using KT_XmlDoc = std::unique_ptr<xercesc::DOMDocument, KT_XmlRelease>;

// Appends the node and everything below it as XML text (CR LF line ends; indented with `pretty`).
KT_API bool xml_serialize(const xercesc::DOMNode* node, KT_Stream& out, bool pretty);
// Parses a complete document in memory; `encoding` (may be empty) overrides the declaration.
// Null on any error.
KT_API KT_XmlDoc xml_parse(const void* bytes, std::size_t count, const KT_String& encoding);
// A document whose root is "prefix:root" (or "root") in the namespace, standalone, no doctype.
KT_API KT_XmlDoc xml_create_doc(const char16_t* prefix, const char16_t* root,
                                const char16_t* namespace_uri, const char16_t* features);
// A new element "prefix:name" (or "name"), not yet appended anywhere; it takes the namespace that
// its prefix (or the default namespace) has at the document element.
KT_API xercesc::DOMElement* xml_create_elem(xercesc::DOMDocument* doc, const char16_t* name,
                                            const char16_t* prefix);
// A new text node "prefix:text" (or "text").
KT_API xercesc::DOMText* xml_create_text(const char16_t* text, xercesc::DOMDocument* doc,
                                         const char16_t* prefix);
// A copy of the text (empty for null); with strip_prefix only the part after the first ':'.
KT_API KT_String xml_str(const XMLCh* text, bool strip_prefix);
// The node's namespace URI and local name, trimmed, equal the given ones case-insensitively.
KT_API bool xml_is_elem(const xercesc::DOMNode* node, const KT_String& namespace_uri,
                        const KT_String& local_name);
// Decodes UTF-8 and appends the characters; false (nothing appended) at malformed input.
KT_API bool xml_from_utf8(std::size_t count, const unsigned char* bytes, KT_String& out);
// Appends the UTF-8 bytes one per character (sign-extended); false at a lone surrogate.
KT_API bool xml_to_utf8(const KT_String& text, KT_String& out);
