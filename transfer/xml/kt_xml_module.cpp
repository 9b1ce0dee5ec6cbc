// librktstd_xml.so: Xerces-C behind the plain functions of `KT_XmlModule` (core/kt_xml.h). The
// library loads it on the first use of XML; it links Xerces-C and the standard library only, so
// it serves librktstd.so and a program built with the library's layers alike.
#include <atomic>
#include <memory>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "core/kt_xml.h"

using namespace xercesc;

namespace {

// Source of the system id that each DOM parse gives its input. It is atomic, so parses running at
// the same time on different threads still get different ids.
std::atomic<unsigned long> g_parse_id{0};

// Entity expansions allowed per document: WebDAV bodies use none beyond the predefined ones.
constexpr XMLSize_t kEntityExpansionLimit = 64;

// Every external resource (DTD, external entity, schema) resolves to nothing: no file and no
// network access, whatever the document asks for.
class NoExternalResources : public EntityResolver {
public:
    // The parser takes ownership of the returned source and deletes it. The source does not copy
    // its buffer, hence the static array. Its length is given as 0, so the single byte is never
    // read.
    InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override {
        static const XMLByte nothing[] = {0};
        return new MemBufInputSource(nothing, 0, u"", false);
    }
};

// Counts errors instead of throwing, so a return from the parser does not mean success: the caller
// has to look at the count afterwards. Warnings do not make a document fail.
class CountingErrors : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override { ++errors; }
    void fatalError(const SAXParseException&) override { ++errors; }
    void resetErrors() override { errors = 0; }
    int errors = 0;
};

// A DOM document is freed with release(), which also frees its nodes, so no node pointer may be
// used after its DocPtr is gone.
struct DocRelease {
    void operator()(DOMDocument* doc) const {
        if (doc) doc->release();
    }
};
using DocPtr = std::unique_ptr<DOMDocument, DocRelease>;

// Objects from the DOM load/save factory are likewise given back with release(), not with delete.
struct SerializerRelease {
    void operator()(DOMLSSerializer* s) const { s->release(); }
};
struct OutputRelease {
    void operator()(DOMLSOutput* o) const { o->release(); }
};

// A null Xerces string becomes an empty one, since building a std::u16string from null is
// undefined.
std::u16string text_of(const XMLCh* text) {
    return text ? std::u16string(text) : std::u16string();
}

// The element and the elements below it as plain data.
void copy_elem(const DOMNode* node, KT_XmlElem& out) {
    out.uri = text_of(node->getNamespaceURI());
    // Kept apart from the name because text_of turns both null and empty into an empty string.
    out.has_local = node->getLocalName() != nullptr;
    out.local = text_of(node->getLocalName());
    out.name = text_of(node->getNodeName());
    // The text content of an element includes that of its descendants: for <a>x<b>y</b></a>, a
    // gets "xy" and b gets "y".
    out.text = text_of(node->getTextContent());
    for (const DOMNode* n = node->getFirstChild(); n; n = n->getNextSibling()) {
        if (n->getNodeType() != DOMNode::ELEMENT_NODE) continue;
        out.children.emplace_back();
        // The recursion appends only to the new child's own list, so the reference to the last
        // element stays valid during the call.
        copy_elem(n, out.children.back());
    }
}

// Must succeed before any other function here uses Xerces-C. The error text is set only on
// failure.
bool xml_init(std::string& error) {
    try {
        XMLPlatformUtils::Initialize();
    } catch (const XMLException&) {
        error = "Xerces-C does not start";
        return false;
    }
    return true;
}

// Xerces-C counts its initialisations, so each successful xml_init needs one matching call, made
// when no parse or write is still running.
void xml_term() {
    XMLPlatformUtils::Terminate();
}

// Builds a DOM tree, then copies it into plain data, so nothing in the result points into
// Xerces-C. A document refused for parse errors leaves the caller's tree as it was.
bool xml_parse(const void* bytes, std::size_t count, const char16_t* encoding, KT_XmlTree& out) {
    if (!bytes) return false;
    try {
        // The parser keeps plain pointers to these three helpers. Declared before it, they are
        // destroyed after it.
        NoExternalResources resolver;
        CountingErrors errors;
        SecurityManager security;
        security.setEntityExpansionLimit(kEntityExpansionLimit);
        XercesDOMParser parser;
        // Without namespace processing the nodes would have no namespace URI or local name for
        // copy_elem to read.
        parser.setDoNamespaces(true);
        parser.setValidationSchemaFullChecking(false);
        parser.setDoSchema(false);
        parser.setLoadSchema(false);
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.setLoadExternalDTD(false);
        parser.setSkipDTDValidation(true);
        parser.setDisableDefaultEntityResolution(true);
        // Entities are expanded in place. With reference nodes in the tree, copy_elem would pass
        // over elements inside an entity, as it follows element nodes only.
        parser.setCreateEntityReferenceNodes(false);
        parser.setEntityResolver(&resolver);
        parser.setSecurityManager(&security);
        parser.setErrorHandler(&errors);

        // The third parse, for example, gets the id "3"; decimal digits widen to UTF-16 unchanged.
        const std::string id = std::to_string(++g_parse_id);
        const std::u16string system_id(id.begin(), id.end());
        MemBufInputSource source(static_cast<const XMLByte*>(bytes), count, system_id.c_str(),
                                 false);
        // An encoding set here takes precedence over the one the document declares; with null the
        // parser determines it itself.
        if (encoding) source.setEncoding(encoding);
        parser.parse(source);
        if (errors.errors != 0 || parser.getErrorCount() != 0) return false;
        // Adopting takes the document away from the parser, which would otherwise free it as well.
        const DocPtr doc(parser.adoptDocument());
        if (!doc) return false;
        // Clears what an earlier use left behind, because copy_elem appends to the child list.
        out = KT_XmlTree();
        out.doctype = doc->getDoctype() != nullptr;
        if (const DOMElement* root = doc->getDocumentElement()) {
            out.has_root = true;
            copy_elem(root, out.root);
        }
        return true;
    } catch (const XMLException&) {
    } catch (const DOMException&) {
    } catch (const SAXException&) {
    } catch (const OutOfMemoryException&) {
    }
    // Reached from each of the empty handlers above: a Xerces-C exception is reported as a plain
    // failure.
    return false;
}

// Hands each element's start and end and its text to the sink; counts the parser's errors.
class SinkHandler : public DefaultHandler {
public:
    explicit SinkHandler(KT_XmlSaxSink& sink) : sink_(sink) {}

    // Passes on the local name without its prefix and drops the attributes: <D:href
    // xmlns:D="DAV:"> arrives as "DAV:" and "href".
    void startElement(const XMLCh* const uri, const XMLCh* const local, const XMLCh* const,
                      const Attributes&) override {
        sink_.start(uri, local);
    }
    // The end carries no name; it belongs to the most recently started element that is still open.
    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
        sink_.end();
    }
    // One run of text may arrive in several calls, so a sink has to join the pieces. The length,
    // not a terminator, marks the end.
    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        sink_.chars(chars, length);
    }
    // The inherited version throws; counting instead lets xml_stream decide once the parse has
    // returned.
    void fatalError(const SAXParseException&) override { ++errors_; }
    void error(const SAXParseException&) override { ++errors_; }
    int errors() const { return errors_; }

private:
    KT_XmlSaxSink& sink_;
    int errors_ = 0;
};

// Events reach the sink while the parse is running, so a document that fails late has already
// delivered its earlier elements. The caller must discard them when the result is false.
bool xml_stream(const void* bytes, std::size_t count, const char16_t* encoding,
                const char16_t* system_id, KT_XmlSaxSink& sink) {
    SinkHandler handler(sink);
    try {
        NoExternalResources resolver;
        SecurityManager security;
        security.setEntityExpansionLimit(kEntityExpansionLimit);
        std::unique_ptr<SAX2XMLReader> parser(XMLReaderFactory::createXMLReader());
        parser->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
        parser->setFeature(XMLUni::fgSAX2CoreValidation, false);
        parser->setFeature(XMLUni::fgXercesSchema, false);
        parser->setFeature(XMLUni::fgXercesLoadSchema, false);
        parser->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        parser->setFeature(XMLUni::fgXercesSkipDTDValidation, true);
        parser->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        parser->setProperty(XMLUni::fgXercesSecurityManager, &security);
        parser->setEntityResolver(&resolver);
        parser->setContentHandler(&handler);
        parser->setErrorHandler(&handler);
        MemBufInputSource source(static_cast<const XMLByte*>(bytes), count,
                                 system_id ? system_id : u"", false);
        if (encoding) source.setEncoding(encoding);
        source.setCopyBufToStream(false);  // the caller's bytes outlive the parse
        parser->parse(source);
        return handler.errors() == 0 && parser->getErrorCount() == 0;
    } catch (const XMLException&) {
    } catch (const SAXException&) {
    } catch (const OutOfMemoryException&) {
    }
    return false;
}

// The element `elem`'s children below `parent`, each in the namespace that the default
// namespace has at the document element (so that the writer's namespace fix-up adds no
// declarations); false when one could not be made.
bool append_children(DOMDocument* doc, DOMElement* parent, const KT_XmlElem& elem) {
    // Looked up from the document element because the parent is not yet attached to the tree
    // during recursion. With an unprefixed root in "DAV:", every child is created in "DAV:" too.
    const DOMElement* root = doc->getDocumentElement();
    for (const KT_XmlElem& c : elem.children) {
        DOMElement* e = doc->createElementNS(root ? root->lookupNamespaceURI(nullptr) : nullptr,
                                             c.name.c_str());
        if (!e) return false;
        // An element's text always comes before its child elements in the output.
        if (c.has_text) {
            DOMText* t = doc->createTextNode(c.text.c_str());
            if (!t) return false;
            e->appendChild(t);
        }
        // A child holds its own children before it joins its parent.
        if (!append_children(doc, e, c)) return false;
        parent->appendChild(e);
    }
    return true;
}

// Writes the node into a growing memory buffer and copies the bytes out before the buffer is
// destroyed.
bool serialize(const DOMNode* node, bool pretty, std::string& out) {
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(u"LS");
    if (!impl) return false;
    std::unique_ptr<DOMLSSerializer, SerializerRelease> writer(impl->createLSSerializer());
    std::unique_ptr<DOMLSOutput, OutputRelease> output(impl->createLSOutput());
    writer->setNewLine(u"\r\n");
    DOMConfiguration* config = writer->getDomConfig();
    // Setting an unsupported parameter throws a DOMException, so support is checked first.
    if (config->canSetParameter(XMLUni::fgDOMWRTDiscardDefaultContent, true)) {
        config->setParameter(XMLUni::fgDOMWRTDiscardDefaultContent, true);
    }
    if (pretty && config->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true)) {
        config->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    }
    MemBufFormatTarget target(1023);
    // No encoding is set on the output, so a document created in memory is written as UTF-8.
    output->setByteStream(&target);
    if (!writer->write(node, output.get())) return false;
    out.assign(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
    return true;
}

// Builds a DOM document from the plain tree and serializes it. The output is empty when an
// exception ends the work or serializing fails.
bool xml_write(const KT_XmlElem& root, const char16_t* namespace_uri, const char16_t* features,
               bool pretty, std::string& out) {
    out.clear();
    try {
        DOMImplementation* impl =
            DOMImplementationRegistry::getDOMImplementation(features ? features : u"");
        if (!impl) return false;
        DocPtr doc(impl->createDocument(namespace_uri, root.name.c_str(), nullptr));
        if (!doc) return false;
        doc->setXmlStandalone(true);
        bool ok = true;
        // A DOM error while adding content, such as an invalid element name, is caught here so
        // that the part already built is still serialized.
        try {
            DOMElement* top = doc->getDocumentElement();
            if (root.has_text) top->appendChild(doc->createTextNode(root.text.c_str()));
            ok = append_children(doc.get(), top, root);
        } catch (const DOMException&) {
            ok = false;
        }
        // Serializing comes first in the expression so that it runs even when ok is false; the
        // output then holds the partial document and the result is false.
        return serialize(doc.get(), pretty, out) && ok;
    } catch (const XMLException&) {
    } catch (const DOMException&) {
    } catch (const OutOfMemoryException&) {
    }
    out.clear();
    return false;
}

// The initialisers are positional, so their order must follow the fields of KT_XmlModule.
const KT_XmlModule kTable = {
    sizeof(KT_XmlModule), &xml_init, &xml_term, &xml_parse, &xml_stream, &xml_write,
};

}  // namespace

// C linkage keeps the symbol name unmangled, and default visibility exports it even when the
// library is built with hidden symbols. The table is static, so the pointer is valid while the
// library stays loaded.
extern "C" __attribute__((visibility("default"))) const KT_XmlModule* kt_xml_module_entry() {
    return &kTable;
}
