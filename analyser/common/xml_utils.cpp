/*
 * Parses, queries, builds and writes libxml2 documents, and renders one file into another through
 * a stylesheet. NewDocument and ParseXml install the program-wide loaders and defaults before they
 * touch the library. The readers of child nodes all go through SelectSingleNode and turn a miss
 * into the caller's default or an empty text. The builders return nodes that belong to doc but
 * hang nowhere until the caller appends them, and they clean text with XmlSafeText before the
 * library sees it.
 */
#include "analyser/common/xml_utils.h"

#include "analyser/common/xslt_sandbox.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <string_view>

#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/utils.h"
#include "platform/atomic_file.h"

namespace XMLUtils {

namespace {

// No entity substitution, no DTD loading, no network; the indentation we write is not read back
// as text; parser messages are collected, not printed.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

const xmlChar* X(const std::string& s) {
    // The pointer borrows from s and is valid only while s lives unchanged. Callers therefore copy
    // a string_view, which need not end in a zero byte, into a named string first.
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

std::string FromXml(const xmlChar* text) {
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

// The external-entity loader of the whole program: local files only (stylesheet includes), never
// a network address.
xmlParserInputPtr LocalOnlyLoader(const char* url, const char* /*id*/, xmlParserCtxtPtr ctxt) {
    if (url == nullptr) return nullptr;
    const std::string_view u(url);
    const auto colon = u.find(':');
    const auto slash = u.find('/');
    const bool has_scheme = colon != std::string_view::npos &&
                            (slash == std::string_view::npos || colon < slash) && colon > 1;
    if (has_scheme && TextCodec::AsciiLower(u.substr(0, colon)) != "file") return nullptr;
    return xmlNewInputFromFile(ctxt, url);
}

// Documents a stylesheet loads (includes, imports, document()) are parsed like ours.
xmlDocPtr SafeDocLoader(const xmlChar* uri, xmlDictPtr /*dict*/, int /*options*/, void* /*ctxt*/,
                        xsltLoadType /*type*/) {
    return xmlReadFile(reinterpret_cast<const char*>(uri), nullptr, kParseOptions);
}

void SilentError(void* /*ctx*/, const char* /*msg*/, ...) {}

// The text rule for XML files: a file that names no encoding is UTF-8 when its bytes are valid
// UTF-8 and Latin-1 otherwise (a file edited by hand in a Latin-1 editor still loads). A declared
// encoding or a byte-order mark is left to the parser.
const char* FallbackEncoding(std::string_view bytes) {
    // A null result leaves the encoding to the parser. ASCII passes here as valid UTF-8; a lone
    // byte E9, which is "é" in Latin-1, does not and goes on to the checks below.
    if (TextCodec::IsValidUtf8(bytes)) return nullptr;
    // UTF-16 text with its byte-order mark is not valid UTF-8 either, so it has to be caught
    // before the Latin-1 fallback.
    if (bytes.size() >= 2 &&
        ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
        return nullptr;
    if (bytes.rfind("<?xml", 0) == 0) {
        // Only the declaration is searched, so the word "encoding" further down in the file does
        // not count. Without a "?>" the whole text is searched.
        const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
        if (declaration.find("encoding") != std::string_view::npos) return nullptr;
    }
    return "ISO-8859-1";
}

std::string XPathText(xmlNode* node) {
    // For an element this is the joined text of all its descendants, in a buffer that the caller
    // owns and must release with xmlFree.
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = FromXml(content);
    xmlFree(content);
    return text;
}

}  // namespace

void LockDownXmlLibrary() {
    static std::once_flag once;
    // These are settings of the whole process, so they are made once; a thread that arrives during
    // the first call waits until they are in place.
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(LocalOnlyLoader);
        xsltSetLoaderFunc(SafeDocLoader);
        xmlSubstituteEntitiesDefault(0);
        xmlLoadExtDtdDefaultValue = 0;
    });
}

XmlDocPtr NewDocument() {
    LockDownXmlLibrary();
    return XmlDocPtr(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
}

XmlDocPtr ParseXml(std::string_view bytes, std::string* error) {
    LockDownXmlLibrary();
    // xmlReadMemory takes its length as an int, so a larger size must be turned away before the
    // cast below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        if (error != nullptr) *error = "the file is too large";
        return nullptr;
    }
    // Clears the message of an earlier failure, so that one found after this parse belongs to this
    // parse. When there is none, the fixed text about the missing element is used.
    xmlResetLastError();
    XmlDocPtr doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                FallbackEncoding(bytes), kParseOptions));
    if (doc && xmlDocGetRootElement(doc.get()) != nullptr) return doc;
    if (error != nullptr) {
        const xmlError* last = xmlGetLastError();
        *error = last != nullptr && last->message != nullptr
                     ? "line " + std::to_string(last->line) + ": " +
                           std::string(TextCodec::TrimSpace(last->message))
                     : "the file holds no XML element";
    }
    return nullptr;
}

std::string SerializeXml(xmlDoc* doc, Declaration declaration) {
    if (declaration == Declaration::Omitted) {
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_FORMAT | XML_SAVE_NO_DECL);
        if (save != nullptr) {
            (void)xmlSaveDoc(save, doc);
            (void)xmlSaveClose(save);
        }
        // The buffer is read only after xmlSaveClose, which flushes the pending output into it;
        // read earlier, the text could be cut short.
        std::string out(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                        static_cast<std::size_t>(xmlBufferLength(buffer)));
        xmlBufferFree(buffer);
        return out;
    }
    xmlChar* mem = nullptr;
    int size = 0;
    // The library allocates mem, so it is copied and then released with xmlFree; the last
    // argument, 1, asks for indentation.
    xmlDocDumpFormatMemoryEnc(doc, &mem, &size, "UTF-8", 1);
    std::string out(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(size));
    xmlFree(mem);
    return out;
}

std::string SerializeNode(xmlDoc* doc, xmlNode* node) {
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr) return {};
    std::string text;
    if (xmlNodeDump(buffer, doc, node, 0, 0) >= 0)
        text.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                    static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

bool IsElementNamed(const xmlNode* node, std::string_view name) {
    return node != nullptr && node->type == XML_ELEMENT_NODE &&
           std::string_view(reinterpret_cast<const char*>(node->name)) == name;
}

xmlNode* FirstChildElement(xmlNode* parent, std::string_view name) {
    // Looks at direct children only and passes over text and comment nodes. parent must not be
    // null.
    for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
        if (IsElementNamed(child, name)) return child;
    }
    return nullptr;
}

xmlNode* SelectSingleNode(xmlNode* node, std::string_view xpath) {
    if (node == nullptr || node->doc == nullptr) return nullptr;
    xmlXPathContextPtr ctx = xmlXPathNewContext(node->doc);
    if (ctx == nullptr) return nullptr;
    // Makes relative expressions start at node; one that begins with "/" still starts at the
    // document.
    ctx->node = node;
    // A faulty expression then gives nullptr without printing anything. Passing nullptr after the
    // evaluation puts the library's default handler back.
    xmlSetGenericErrorFunc(nullptr, SilentError);
    const std::string expr(xpath);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(expr), ctx);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xmlNode* found = nullptr;
    // An expression that yields a number or a text, such as count(x), counts as no match. The node
    // found belongs to the document, so it stays valid after the result and the context are freed.
    if (result != nullptr && result->type == XPATH_NODESET && result->nodesetval != nullptr &&
        result->nodesetval->nodeNr > 0)
        found = result->nodesetval->nodeTab[0];
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(ctx);
    return found;
}

std::string GetNodeText(xmlNode* node, std::string_view xpath) {
    xmlNode* found = SelectSingleNode(node, xpath);
    return found == nullptr ? std::string() : XPathText(found);
}

std::int32_t GetNodeLong(xmlNode* node, std::string_view xpath, std::int32_t fallback) {
    xmlNode* found = SelectSingleNode(node, xpath);
    if (found == nullptr) return fallback;
    return RegUtil::TextToLong(XPathText(found)).value_or(fallback);
}

bool GetNodeBool(xmlNode* node, std::string_view xpath, bool fallback) {
    xmlNode* found = SelectSingleNode(node, xpath);
    if (found == nullptr) return fallback;
    return Utils::StrToBool(XPathText(found), fallback);
}

LvDate::DateTime GetNodeDate(xmlNode* node, std::string_view xpath, LvDate::DateTime fallback) {
    xmlNode* found = SelectSingleNode(node, xpath);
    if (found == nullptr) return fallback;
    return LvDate::ParseDateText(XPathText(found)).value_or(fallback);
}

std::string GetAttribute(xmlNode* node, std::string_view name, bool trim) {
    if (node == nullptr || node->type != XML_ELEMENT_NODE) return {};
    const std::string n(name);
    // A missing attribute comes back as null and becomes "", so callers cannot tell it from an
    // empty one.
    xmlChar* value = xmlGetProp(node, X(n));
    std::string text = FromXml(value);
    xmlFree(value);
    return trim ? std::string(TextCodec::TrimSpace(text)) : text;
}

bool GetAttributeBool(xmlNode* node, std::string_view name, bool fallback) {
    const std::string_view n = TextCodec::TrimSpace(name);
    if (node == nullptr || n.empty()) return fallback;
    // The name was trimmed above but the value is not: " yes" matches neither list and gives the
    // fallback.
    const std::string value = TextCodec::AsciiLower(GetAttribute(node, n, false));
    if (value == "yes" || value == "1" || value == "-1" || value == "true") return true;
    if (value == "no" || value == "0" || value == "false") return false;
    return fallback;
}

xmlNode* NewElement(xmlDoc* doc, std::string_view name) {
    const std::string n(name);
    return xmlNewDocNode(doc, nullptr, X(n), nullptr);
}

xmlNode* NewTextElement(xmlDoc* doc, std::string_view name, std::string_view text) {
    xmlNode* element = NewElement(doc, name);
    // An empty text adds no child, so the element stays empty. Otherwise the text is stored raw,
    // and characters such as "&" and "<" are escaped when the document is written.
    if (!text.empty()) {
        const std::string safe = TextCodec::XmlSafeText(text);
        xmlAddChild(element, xmlNewDocTextLen(doc, X(safe), static_cast<int>(safe.size())));
    }
    return element;
}

xmlNode* NewCData(xmlDoc* doc, std::string_view text) {
    // A CDATA section cannot hold "]]>": it is escaped so the document stays well formed.
    const std::string safe = CDataEscape(TextCodec::XmlSafeText(text));
    return xmlNewCDataBlock(doc, X(safe), static_cast<int>(safe.size()));
}

std::vector<CDataPiece> CDataPieces(std::string_view safe) {
    std::vector<CDataPiece> pieces;
    if (safe.empty()) {
        pieces.push_back({.text = safe, .cdata = true});
        return pieces;
    }
    std::size_t start = 0;
    while (start < safe.size()) {
        const auto hit = safe.find("]]>", start);
        const auto cr = safe.find('\r', start);
        // The piece ends at whichever comes first: a carriage return, the point after "]]" of a
        // "]]>", or the end of the text. "a]]>b" has its hit at 1, so end is 3 and the pieces are
        // "a]]" and ">b"; neither holds the full "]]>".
        const std::size_t end = cr < hit ? cr : hit == std::string::npos ? safe.size() : hit + 2;
        // A carriage return right at start gives end == start, and no empty section is added for
        // it.
        if (end > start) pieces.push_back({.text = safe.substr(start, end - start), .cdata = true});
        // True only when the carriage return came first, since after a "]]>" hit end is the
        // position of the ">". "a\rb" gives the section "a", the text "\r" and the section "b".
        if (end == cr) {
            pieces.push_back({.text = safe.substr(cr, 1), .cdata = false});
            start = cr + 1;
        } else {
            start = end;
        }
    }
    return pieces;
}

xmlNode* NewCDataElement(xmlDoc* doc, std::string_view text, std::string_view name) {
    xmlNode* element = NewElement(doc, name);
    // The pieces are views into this string, so it must outlive the loop; the library copies the
    // bytes into the nodes.
    const std::string safe = TextCodec::XmlSafeText(text);
    for (const CDataPiece& piece : CDataPieces(safe)) {
        const auto* bytes = reinterpret_cast<const xmlChar*>(piece.text.data());
        const int size = static_cast<int>(piece.text.size());
        xmlAddChild(element, piece.cdata ? xmlNewCDataBlock(doc, bytes, size)
                                         : xmlNewDocTextLen(doc, bytes, size));
    }
    return element;
}

xmlNode* NewBoolElement(xmlDoc* doc, std::string_view name, bool value) {
    return NewTextElement(doc, name, value ? "True" : "False");
}

xmlNode* NewUrlElement(xmlDoc* doc, std::string_view url, std::string_view width,
                       std::string_view name) {
    xmlNode* element = NewElement(doc, name);
    AppendChild(element, NewCDataElement(doc, url, "Raw"));
    // A width that is not a number becomes 0, which makes WrapUrl return the URL whole, so "Split"
    // then holds the same text as "Raw".
    const int w = RegUtil::TextToLong(width).value_or(0);
    AppendChild(element, NewCDataElement(doc, WrapUrl(url, w), "Split"));
    return element;
}

void SetAttribute(xmlNode* element, std::string_view name, std::string_view value) {
    const std::string n(name);
    const std::string v = TextCodec::XmlSafeText(value);
    // Replaces the value if the element already has an attribute of this name; name and value are
    // copied.
    xmlSetProp(element, X(n), X(v));
}

xmlNode* AppendChild(xmlNode* parent, xmlNode* child) {
    // With a null parent the child is handed back unattached and is still the caller's to free.
    if (parent == nullptr || child == nullptr) return child;
    // When child is a text node and parent already ends in one, xmlAddChild merges the two and
    // frees child, so go on with the returned node and not with the pointer passed in.
    return xmlAddChild(parent, child);
}

std::string CDataEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const auto hit = text.find("]]>", pos);
        // Without a further hit the count is far past the end and substr stops at the end of the
        // text, so this line also copies the tail. "a]]>b" becomes "a] ]>b".
        out += text.substr(pos, hit - pos);
        if (hit == std::string_view::npos) break;
        out += "] ]>";
        pos = hit + 3;
    }
    return out;
}

namespace {

// The text cut into lines of at most width characters (code units of Text), each cut after the
// last '/', '&' or '?' of its line, or at the width when it has none; a blank between the lines.
template <typename Text>
Text WrapAt(Text rest, std::size_t width) {
    using Char = typename Text::value_type;
    Text out;
    std::size_t from = 0;
    while (rest.size() - from > width) {
        const std::basic_string_view<Char> head(rest.data() + from, width);
        std::size_t cut = 0;
        for (const Char sep : {Char('/'), Char('&'), Char('?')}) {
            const auto pos = head.rfind(sep);
            if (pos != std::basic_string_view<Char>::npos) cut = std::max(cut, pos + 1);
        }
        // Without a separator the line takes the full width: "abcdefgh" at 3 gives "abc def gh".
        // from moves on only because width is at least 1, which WrapUrl checks before it calls.
        if (cut == 0) cut = width;
        out.append(rest, from, cut);
        out.push_back(Char(' '));
        from += cut;
    }
    out.append(rest, from);
    return out;
}

}  // namespace

std::string WrapUrl(std::string_view url, int width) {
    if (width < 1) return std::string(url);
    const auto w = static_cast<std::size_t>(width);
    // An address of ASCII (the usual one) is its own code points.
    if (std::all_of(url.begin(), url.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        if (url.size() <= w) return std::string(url);
        return WrapAt(std::string(url), w);
    }
    // Other text is cut by code points, so width counts characters rather than bytes and no cut
    // falls inside a multi-byte sequence.
    std::u32string rest = TextCodec::ToCodePoints(url);
    if (rest.size() <= w) return std::string(url);
    return TextCodec::FromCodePoints(WrapAt(std::move(rest), w));
}

long ReportHasResults(std::string_view report_id, xmlDoc* analysis) {
    if (analysis == nullptr) return 0;
    if (report_id == "VisitsSummary") return 1;
    const std::string text =
        GetNodeText(reinterpret_cast<xmlNode*>(analysis), "/ReportInfo/Totals/ResultsCount");
    const std::string t(TextCodec::TrimSpace(text));
    long value = 0;
    for (char c : t) {
        // The size test comes before the multiplication, so value stays at or below 1000000009 and
        // fits a 32-bit long. "12abc" gives 12, and "12345678901" stops after nine digits with
        // 123456789.
        if (c < '0' || c > '9' || value > 100000000L) break;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool TransformFileToFile(const std::string& xml_path, const std::string& xsl_path,
                         const std::string& output_path, const std::vector<std::string>& parameters,
                         std::string* stylesheet_error) {
    // Cleared first, so that a failure to read or parse the XML file leaves no message from an
    // earlier call.
    if (stylesheet_error != nullptr) stylesheet_error->clear();
    const auto xml_bytes = platform::read_file(xml_path);
    if (!xml_bytes) return false;
    XmlDocPtr input = ParseXml(*xml_bytes);
    if (!input) return false;
    XsltSandbox::Parameters pairs;
    // Names sit at even positions with their values after them; a last name without a value is
    // ignored, so three entries make one pair.
    for (std::size_t i = 0; i + 1 < parameters.size(); i += 2)
        pairs.emplace_back(parameters[i], parameters[i + 1]);
    // The result is gathered in memory and written only when the transform succeeded, so a failed
    // one leaves an existing output file as it was.
    std::string output;
    if (!XsltSandbox::TransformToString(input.get(), xsl_path, pairs, output, stylesheet_error))
        return false;
    output += "\r\n";
    return platform::write_file_atomic(output_path, output, platform::FileAccess::kShared);
}

}  // namespace XMLUtils
