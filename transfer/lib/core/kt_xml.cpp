#include "core/kt_xml.h"

#include <atomic>
#include <string>

#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include "core/kt_stat.h"
#include "core/kt_utf8.h"

using namespace xercesc;

namespace {

std::atomic<unsigned long> g_parse_id{0};

// Entity expansions allowed per document: WebDAV bodies use none beyond the predefined ones.
constexpr XMLSize_t kEntityExpansionLimit = 64;

// Every external resource (DTD, external entity, schema) resolves to nothing: no file and no
// network access, whatever the document asks for.
class NoExternalResources : public EntityResolver {
public:
    InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override {
        static const XMLByte nothing[] = {0};
        return new MemBufInputSource(nothing, 0, u"", false);
    }
};

class CountingErrors : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override { ++errors; }
    void fatalError(const SAXParseException&) override { ++errors; }
    void resetErrors() override { errors = 0; }
    int errors = 0;
};

std::u16string qualified(const char16_t* prefix, const char16_t* name) {
    std::u16string q;
    if (prefix) {
        q = prefix;
        q += u':';
    }
    if (name) q += name;
    return q;
}

struct SerializerRelease {
    void operator()(DOMLSSerializer* s) const { s->release(); }
};
struct OutputRelease {
    void operator()(DOMLSOutput* o) const { o->release(); }
};

}  // namespace

bool xml_serialize(const DOMNode* node, KT_Stream& out, bool pretty) {
    KT_Stat st(node != nullptr, KT_STAT_AT);
    if (!st) return false;
    try {
        DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(u"LS");
        st = impl != nullptr;
        if (!st) return false;
        std::unique_ptr<DOMLSSerializer, SerializerRelease> writer(impl->createLSSerializer());
        std::unique_ptr<DOMLSOutput, OutputRelease> output(impl->createLSOutput());
        writer->setNewLine(u"\r\n");
        DOMConfiguration* config = writer->getDomConfig();
        if (config->canSetParameter(XMLUni::fgDOMWRTDiscardDefaultContent, true)) {
            config->setParameter(XMLUni::fgDOMWRTDiscardDefaultContent, true);
        }
        if (pretty && config->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true)) {
            config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
        }
        MemBufFormatTarget target(1023);
        output->setByteStream(&target);
        st = writer->write(node, output.get());
        if (st) st = out.append(target.getRawBuffer(), target.getLen());
    } catch (const XMLException&) {
        st = false;
    } catch (const DOMException&) {
        st = false;
    } catch (const OutOfMemoryException&) {
        st = false;
    }
    return st;
}

KT_XmlDoc xml_parse(const void* bytes, std::size_t count, const KT_String& encoding) {
    if (!bytes) return nullptr;
    KT_Stat st(KT_STAT_INIT);
    try {
        NoExternalResources resolver;
        CountingErrors errors;
        SecurityManager security;
        security.setEntityExpansionLimit(kEntityExpansionLimit);
        XercesDOMParser parser;
        parser.setDoNamespaces(true);
        parser.setValidationSchemaFullChecking(false);
        parser.setDoSchema(false);
        parser.setLoadSchema(false);
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.setLoadExternalDTD(false);
        parser.setSkipDTDValidation(true);
        parser.setDisableDefaultEntityResolution(true);
        parser.setCreateEntityReferenceNodes(false);
        parser.setEntityResolver(&resolver);
        parser.setSecurityManager(&security);
        parser.setErrorHandler(&errors);

        const std::string id = std::to_string(++g_parse_id);
        const std::u16string system_id(id.begin(), id.end());
        MemBufInputSource source(static_cast<const XMLByte*>(bytes), count, system_id.c_str(),
                                 false);
        if (!encoding.empty()) source.setEncoding(encoding.data());
        parser.parse(source);
        st = errors.errors == 0 && parser.getErrorCount() == 0;
        if (!st) return nullptr;
        return KT_XmlDoc(parser.adoptDocument());
    } catch (const XMLException&) {
        st = false;
    } catch (const DOMException&) {
        st = false;
    } catch (const SAXException&) {
        st = false;
    } catch (const OutOfMemoryException&) {
        st = false;
    }
    return nullptr;
}

KT_XmlDoc xml_create_doc(const char16_t* prefix, const char16_t* root,
                         const char16_t* namespace_uri, const char16_t* features) {
    KT_Stat st(KT_STAT_INIT);
    try {
        DOMImplementation* impl =
            DOMImplementationRegistry::getDOMImplementation(features ? features : u"");
        st = impl != nullptr;
        if (!st) return nullptr;
        KT_XmlDoc doc(
            impl->createDocument(namespace_uri, qualified(prefix, root).c_str(), nullptr));
        st = doc != nullptr;
        if (doc) doc->setXmlStandalone(true);
        return doc;
    } catch (const DOMException&) {
        st = false;
    } catch (const XMLException&) {
        st = false;
    }
    return nullptr;
}

DOMElement* xml_create_elem(DOMDocument* doc, const char16_t* name, const char16_t* prefix) {
    KT_Stat st(doc != nullptr, KT_STAT_AT);
    if (!st) return nullptr;
    try {
        // In the namespace that the prefix (or, without one, the default namespace) is bound to at
        // the document element, so that the writer's namespace fix-up adds no declarations.
        const std::u16string qname = qualified(prefix, name);
        const DOMElement* root = doc->getDocumentElement();
        const XMLCh* uri = root ? root->lookupNamespaceURI(prefix) : nullptr;
        if (!uri && prefix) return doc->createElement(qname.c_str());
        return doc->createElementNS(uri, qname.c_str());
    } catch (const DOMException&) {
        st = false;
    }
    return nullptr;
}

DOMText* xml_create_text(const char16_t* text, DOMDocument* doc, const char16_t* prefix) {
    KT_Stat st(doc != nullptr, KT_STAT_AT);
    if (!st) return nullptr;
    try {
        return doc->createTextNode(qualified(prefix, text).c_str());
    } catch (const DOMException&) {
        st = false;
    }
    return nullptr;
}

KT_String xml_str(const XMLCh* text, bool strip_prefix) {
    KT_String s(text);
    std::uint32_t colon = 0;
    if (strip_prefix && s.contains(u':', 0, &colon)) return s.part(colon + 1, s.length());
    return s;
}

bool xml_is_elem(const DOMNode* node, const KT_String& namespace_uri, const KT_String& local_name) {
    if (!node) return false;
    return xml_str(node->getNamespaceURI(), false).trim().compare(namespace_uri, false) == 0 &&
           xml_str(node->getLocalName(), false).trim().compare(local_name, false) == 0;
}

bool xml_from_utf8(std::size_t count, const unsigned char* bytes, KT_String& out) {
    if (count == 0) return true;
    std::u16string units;
    KT_Stat st(bytes != nullptr && kt_utf8_decode(bytes, count, units), KT_STAT_AT);
    if (st) st = out.append(units.data(), static_cast<std::uint32_t>(units.size()));
    return st;
}

bool xml_to_utf8(const KT_String& text, KT_String& out) {
    if (text.empty()) return true;
    std::string bytes;
    KT_Stat st(kt_utf8_encode(text.view(), bytes), KT_STAT_AT);
    if (st) st = out.append(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    return st;
}
