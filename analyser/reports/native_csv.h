// NativeCsv: the CSV of a report written without libxslt, byte for byte what the template
// library's CSV stylesheet writes. The stylesheets spend most of a large report's create pass on
// XSLT's cost per instruction; their records are plain (a header, then one or two levels of
// records whose fields are a number, a quoted text, a percentage of a total, a size, a duration or
// one of a few named texts), and the generator that writes them also writes their layouts
// (templates/csv_layouts.h). The numbers go through libxml2's and libxslt's own conversions
// (xmlXPathCastStringToNumber, xmlXPathCastNumberToString, xsltFormatNumberConversion) and XPath's
// rounding, so every figure reads as the stylesheet writes it.
//
// A stylesheet file is written natively only when it carries a valid rows-apart mark whose digest
// is a generated stylesheet's: a stylesheet the user edited or replaced, or one of another
// version of the program, has another digest (or no valid mark) and keeps going through libxslt.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

#include "analyser/common/xslt_sandbox.h"
#include "templates/csv_layouts.h"

namespace NativeCsv {

// The layout that writes what the stylesheet file writes, or nullptr: the file is not a generated
// CSV stylesheet of this program, was edited, or cannot be read. With a cache the file's mark is
// read once for the cache's life.
[[nodiscard]] const lv2res::CsvLayout* LayoutFor(const std::string& stylesheet_path,
                                                 XsltSandbox::StylesheetCache* cache = nullptr);

// Writes into output what the layout's stylesheet writes for the document with the parameters
// (strings, as the sandbox passes them; "IncludeHeader" and "RowsCount" are read, the others
// unused), in UTF-8 as every CSV stylesheet writes (some declare ISO-8859-1 for their own text,
// never for their output). False with a message in error when there is no document.
[[nodiscard]] bool Write(xmlDoc* document, const lv2res::CsvLayout& layout,
                         const XsltSandbox::Parameters& parameters, std::string& output,
                         std::string* error = nullptr);

// What the rows of a run must be for its records to be written (ReportDocumentReader's check of a
// run): Results' children all named row_name, numbered (Index) from first_index on without a gap,
// count of them.
struct RowsCheck {
    std::string_view row_name;
    long first_index = 0;
    long count = 0;
};

// Write for the documents that share one document's shape (all but their rows: Totals, the
// root), written from their text as it is parsed, without building their tree: a row is held only
// until its records are written. The create pass renders a large report's rows run by run this
// way, each run a document of the same head and tail.
class RowsWriter {
public:
    // shape: a document of the same head and tail, whose totals the records read.
    RowsWriter(xmlDoc* shape, const lv2res::CsvLayout& layout,
               const XsltSandbox::Parameters& parameters);
    ~RowsWriter();
    RowsWriter(const RowsWriter&) = delete;
    RowsWriter& operator=(const RowsWriter&) = delete;

    // Writes into output what Write writes for the document the text parses into (read with the
    // options ReportDocumentReader reads with), when its rows pass the check. False, output
    // empty, when they do not, when the text is not well-formed, or when it holds what the
    // events of a parse cannot tell as its tree would (a document type, an entity reference, a
    // comment inside a row, blanks the tree might leave out): the caller then builds the tree.
    // Several threads may write at once.
    [[nodiscard]] bool Write(std::string_view text, const RowsCheck& check,
                             std::string& output) const;

private:
    const lv2res::CsvLayout& layout_;
    std::shared_ptr<const void> compiled_;  // the layout made ready (native_csv.cpp)
    bool streams_ = false;
};

}  // namespace NativeCsv
