#include "analyser/reports/report_document_reader.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <libxml/xpath.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "analyser/common/text_codec.h"

namespace ReportDocumentReader {

namespace {

// Our own file, possibly large: no network, no entities, blanks between elements dropped, text
// nodes packed, documents beyond libxml2's default limits accepted.
constexpr int kLoadOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR |
                             XML_PARSE_NOWARNING | XML_PARSE_COMPACT | XML_PARSE_HUGE;

std::string LastXmlError(std::string_view fallback) {
    const xmlError* last = xmlGetLastError();
    if (last == nullptr || last->message == nullptr) return std::string(fallback);
    return "line " + std::to_string(last->line) + ": " +
           std::string(TextCodec::TrimSpace(last->message));
}

struct ReaderDeleter {
    void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

// The document with Results cut to most_rows children, built from copies of what the reader
// passes; nullptr when the reader fails.
XMLUtils::XmlDocPtr ReadCut(int fd, long most_rows) {
    std::unique_ptr<xmlTextReader, ReaderDeleter> reader(
        xmlReaderForFd(fd, nullptr, nullptr, kLoadOptions));
    if (!reader) return nullptr;
    XMLUtils::XmlDocPtr doc = XMLUtils::NewDocument();
    xmlNode* root = nullptr;
    xmlNode* results = nullptr;
    long rows = 0;
    int status = xmlTextReaderRead(reader.get());
    while (status == 1) {
        xmlNode* node = xmlTextReaderCurrentNode(reader.get());
        const int depth = xmlTextReaderDepth(reader.get());
        if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT || depth > 2) {
            status = xmlTextReaderRead(reader.get());
            continue;
        }
        if (depth == 0) {
            root = xmlDocCopyNode(node, doc.get(), 2);  // the element and its attributes
            xmlDocSetRootElement(doc.get(), root);
        } else if (depth == 1 && xmlStrEqual(node->name, BAD_CAST "Results")) {
            results = xmlAddChild(root, xmlDocCopyNode(node, doc.get(), 2));
        } else {
            xmlNode* parent = depth == 1 ? root : results;
            if (parent != nullptr && (depth == 1 || ++rows <= most_rows)) {
                xmlNode* whole = xmlTextReaderExpand(reader.get());
                if (whole == nullptr) return nullptr;
                xmlAddChild(parent, xmlDocCopyNode(whole, doc.get(), 1));
            }
            status = xmlTextReaderNext(reader.get());
            continue;
        }
        status = xmlTextReaderRead(reader.get());
    }
    if (status < 0 || root == nullptr) return nullptr;
    return doc;
}

}  // namespace

XMLUtils::XmlDocPtr Load(const std::string& path, long most_rows, std::string& error) {
    XMLUtils::LockDownXmlLibrary();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    xmlResetLastError();
    XMLUtils::XmlDocPtr doc =
        most_rows < 0 ? XMLUtils::XmlDocPtr(xmlReadFd(fd, nullptr, nullptr, kLoadOptions))
                      : ReadCut(fd, most_rows);
    ::close(fd);
    if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
        error = LastXmlError("the file holds no XML element");
        return nullptr;
    }
    // Numbers the elements in document order, so node sets of a million rows sort in n log n,
    // not by walking sibling lists for every comparison.
    xmlXPathOrderDocElems(doc.get());
    return doc;
}

}  // namespace ReportDocumentReader
