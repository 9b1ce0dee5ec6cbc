// XMLUtils: the DOM procedures of the analyser on libxml2: safe parsing, element and CDATA
// builders, typed readers of child nodes and attributes with defaults, URL wrapping and the
// file-to-file transform.
//
// Parsing never loads external entities, DTDs or anything from the network (ParseXml sets the
// options and the program-wide entity loader refuses every external resource). Text handed to a
// builder goes through TextCodec::XmlSafeText, so every document we write is well formed.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analyser/common/lv_date.h"

namespace XMLUtils {

struct XmlDocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
// An owned libxml2 document.
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;

// A new, empty document.
[[nodiscard]] XmlDocPtr NewDocument();
// Parses bytes with the safe options; nullptr when they are not well-formed XML. error, when
// given, receives the parser's message with its line.
[[nodiscard]] XmlDocPtr ParseXml(std::string_view bytes, std::string* error = nullptr);
// Whether the written document begins with an XML declaration. A UTF-8 document needs none; the
// files of the site rules and of the search definitions have always been written without one.
enum class Declaration { Written, Omitted };
// The document as UTF-8 bytes, indented.
[[nodiscard]] std::string SerializeXml(xmlDoc* doc, Declaration declaration = Declaration::Written);
// One node of the document and what it holds as XML text, on one line as it stands (no indent
// added); "" when it cannot be written.
[[nodiscard]] std::string SerializeNode(xmlDoc* doc, xmlNode* node);
// Installs the program-wide external-entity loader that refuses everything. Idempotent; ParseXml
// calls it.
void LockDownXmlLibrary();

// Whether node is an element of that name (false for nullptr).
[[nodiscard]] bool IsElementNamed(const xmlNode* node, std::string_view name);
// The first child element of parent with that name; nullptr when none.
[[nodiscard]] xmlNode* FirstChildElement(xmlNode* parent, std::string_view name);

// The node an XPath (relative to node) selects first; nullptr when none, or node is nullptr.
[[nodiscard]] xmlNode* SelectSingleNode(xmlNode* node, std::string_view xpath);

// Readers. None fails: a missing node or a text that does not convert gives "" or the default.
[[nodiscard]] std::string GetNodeText(xmlNode* node, std::string_view xpath);
[[nodiscard]] std::int32_t GetNodeLong(xmlNode* node, std::string_view xpath,
                                       std::int32_t fallback);
[[nodiscard]] bool GetNodeBool(xmlNode* node, std::string_view xpath, bool fallback);
[[nodiscard]] LvDate::DateTime GetNodeDate(xmlNode* node, std::string_view xpath,
                                           LvDate::DateTime fallback);
[[nodiscard]] std::string GetAttribute(xmlNode* node, std::string_view name, bool trim);
// "yes", "1", "-1", "true" -> true; "no", "0", "false" -> false (any case, never trimmed);
// anything else, a missing attribute, node or name -> the default.
[[nodiscard]] bool GetAttributeBool(xmlNode* node, std::string_view name, bool fallback);

// Builders: new elements of doc, not attached to anything.
[[nodiscard]] xmlNode* NewElement(xmlDoc* doc, std::string_view name);
[[nodiscard]] xmlNode* NewTextElement(xmlDoc* doc, std::string_view name, std::string_view text);
[[nodiscard]] xmlNode* NewCData(xmlDoc* doc, std::string_view text);
// Note the argument order (text before name), as callers have always used it. A text holding
// "]]>" is stored in several adjacent CDATA sections, so it reads back unchanged; NewCData alone
// must escape it (CDataEscape) to stay well formed.
[[nodiscard]] xmlNode* NewCDataElement(xmlDoc* doc, std::string_view text, std::string_view name);
// How NewCDataElement (and the streaming report writer) store an XML-safe text: CDATA sections,
// split after "]]" where the text holds "]]>", and each carriage return as a text node of its own
// (written "&#13;"; inside a section a parser would read it back as a line feed). An empty text is
// one empty section. The pieces view safe_text.
struct CDataPiece {
    std::string_view text;
    bool cdata = true;
};
[[nodiscard]] std::vector<CDataPiece> CDataPieces(std::string_view safe_text);
[[nodiscard]] xmlNode* NewBoolElement(xmlDoc* doc, std::string_view name, bool value);
// Element with "Raw" (the URL) and "Split" (WrapUrl of it at width), each one CDATA section.
[[nodiscard]] xmlNode* NewUrlElement(xmlDoc* doc, std::string_view url, std::string_view width,
                                     std::string_view name);
void SetAttribute(xmlNode* element, std::string_view name, std::string_view value);
// Appends child to parent and returns child (nullptr children are ignored).
xmlNode* AppendChild(xmlNode* parent, xmlNode* child);

// Every "]]>" replaced by "] ]>" (left to right, not overlapping).
[[nodiscard]] std::string CDataEscape(std::string_view text);

// Breaks a URL longer than width characters into blank-separated pieces ending after the last
// "/", "&" or "?" within width, or cut at width when a piece has none; a width below 1 leaves it
// whole. Whether a run's documents wrap their URLs at all is that run's option (the report
// writer's XmlStreamWriter::SplitUrl asks it).
[[nodiscard]] std::string WrapUrl(std::string_view url, int width);

// 0 without a document; 1 for the report "VisitsSummary"; else the number that
// /ReportInfo/Totals/ResultsCount starts with (0 when missing).
[[nodiscard]] long ReportHasResults(std::string_view report_id, xmlDoc* analysis);

// Renders the XML file with the stylesheet into the output file (text followed by CR LF).
// parameters holds name and value alternately. False on any failure; nothing is shown. The
// stylesheet runs in the sandbox of xslt_sandbox.h: it can read no other file, write nothing
// itself and reach no network. The output, a page of a report set, is written to a temporary file
// and renamed, with the mode the umask gives (platform::FileAccess::kShared).
// stylesheet_error, when given, receives the sandbox's message when the stylesheet could not be
// read, compiled or run (and stays empty for any other failure).
[[nodiscard]] bool TransformFileToFile(const std::string& xml_path, const std::string& xsl_path,
                                       const std::string& output_path,
                                       const std::vector<std::string>& parameters,
                                       std::string* stylesheet_error = nullptr);

}  // namespace XMLUtils
