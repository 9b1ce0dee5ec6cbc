/*
 * Keeps an XML element as text between load and save: XmlToObject serialises it into kept_, and
 * ObjectToXml parses that text again for the target document.
 */
#include "analyser/common/opaque_xml_file.h"

#include <libxml/xmlsave.h>

xmlNode* OpaqueXmlFile::ObjectToXml(xmlDoc* doc) const {
    if (!kept_.empty()) {
        XMLUtils::XmlDocPtr parsed = XMLUtils::ParseXml(kept_);
        // The copy is deep and belongs to doc, since the parsed document is freed on return.
        if (parsed) return xmlDocCopyNode(xmlDocGetRootElement(parsed.get()), doc, 1);
    }
    return XMLUtils::NewElement(doc, root_name_);
}

bool OpaqueXmlFile::XmlToObject(xmlNode* element) {
    if (element == nullptr) return false;
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr) return false;
    xmlNodeDump(buffer, element->doc, element, 0, 0);
    kept_.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                 static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return true;
}
