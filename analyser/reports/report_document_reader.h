// Loading an analysis document for the create pass. A page that lists 25 rows of a report with a
// million needs only those: with a row cap, the rows beyond it are parsed and dropped as the
// reader passes them (libxml2's xmlTextReader), so memory follows the rows kept, not the file.
#pragma once

#include <string>

#include "analyser/common/xml_utils.h"

namespace ReportDocumentReader {

// The document at path, elements numbered in document order (so the stylesheets' node sets sort
// fast). With most_rows >= 0, /ReportInfo/Results keeps only its first most_rows children;
// everything else (the comments before the root aside) is kept whole. nullptr, with the reason in
// error, when the file cannot be opened or is not well-formed XML with a root element.
[[nodiscard]] XMLUtils::XmlDocPtr Load(const std::string& path, long most_rows, std::string& error);

}  // namespace ReportDocumentReader
