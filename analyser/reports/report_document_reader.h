// Loading an analysis document for the create pass. A page that lists 25 rows of a report with a
// million needs only those: with a row cap, the rows beyond it are parsed and dropped as the
// reader passes them (libxml2's xmlTextReader), so memory follows the rows kept, not the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/xml_utils.h"

namespace ReportDocumentReader {

// The document at path, elements numbered in document order (so the stylesheets' node sets sort
// fast). With most_rows >= 0, /ReportInfo/Results keeps only its first most_rows children;
// everything else (the comments before the root aside) is kept whole. nullptr, with the reason in
// error, when the file cannot be opened or is not well-formed XML with a root element.
[[nodiscard]] XMLUtils::XmlDocPtr Load(const std::string& path, long most_rows, std::string& error);

// The document at path in `parts` documents parsed at once, one thread each: every part holds
// all that precedes and follows the rows of /ReportInfo/Results and a run of the rows, the runs in
// order and together every row once. A large document is read several times faster so. The first
// part holds the first first_part_rows rows (or all, when there are no more), and alone serves the
// pages that show no more; the others share the rest evenly. Cut only where a line begins with a
// row (the writer puts each row on a line of its own); the rows must be numbered (Index) 1, 2, ...
// without a gap across the parts, and the first part must hold its first_part_rows of them. Empty
// when the file cannot be read or is not so, or a part does not parse: the caller loads it whole
// (Load), which names what is wrong. The parts are not numbered in document order here: every
// transform numbers its document as it starts (libxslt), and a part is only rendered.
// With later_leave_out, the parts after the first lack every element of that name within the rows
// that holds only text and CDATA sections (what their stylesheet never reads, parsed for nothing).
[[nodiscard]] std::vector<XMLUtils::XmlDocPtr> LoadInParts(const std::string& path, int parts,
                                                           long first_part_rows,
                                                           std::string_view later_leave_out = {});

}  // namespace ReportDocumentReader
