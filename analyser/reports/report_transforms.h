// ReportTransforms: a report's analysis document rendered with its stylesheet into a file of the
// run (XslLib, xsl_transform.h, finds the stylesheet and runs the transform): whole, its rows
// rendered apart run by run, and the page of a report without rows. The folders and version texts come
// from the report's render context, never from the open web site, so that the create pass's worker
// threads can render.
#pragma once

#include <libxml/tree.h>

#include <string>

#include "analyser/reports/report_document_reader.h"
#include "analyser/reports/report_render_context.h"
#include "analyser/reports/run_interfaces.h"
#include "platform/semaphore.h"

namespace ReportTransforms {

// Renders the analysis document into output_path with the stylesheet: parameters in the order
// version (the context's), format, then (only for a selected report) the report's own. The file
// holds the result followed by CR LF; it is written to a temporary file and renamed, so a failure
// leaves no partial file (an earlier file at that path stays as it was). False when the output
// folder does not exist or any step fails; nothing is shown.
[[nodiscard]] bool TransformToFile(xmlDoc* document, const ClsReportFormat& format,
                                   const std::string& stylesheet_path,
                                   const std::string& output_path, const IReport& report,
                                   const ReportRenderContext& context);
// TransformToFile with XslLib::TemplateFileName when stylesheet_path is empty. A report without a
// stylesheet of the format's family is skipped without a word (nothing written, false); a
// stylesheet that exists but cannot be used, or one that should be there and is missing, is named
// to the user (StylesheetProblems, once per run) and nothing is written.
[[nodiscard]] bool TransformReport(xmlDoc* document, const ClsReportFormat& format,
                                   const std::string& output_path, const IReport& report,
                                   const ReportRenderContext& context,
                                   const std::string& stylesheet_path = {});
// How the runs of a document's rows are rendered apart: about `bytes` of rows each, on up to
// `threads` threads at once, each run holding one of `places` (shared by the pass's reports, so
// that the runs held at once across the pass stay bounded; nullptr for no bound).
struct RowsApartRuns {
    std::size_t bytes = std::size_t{1} << 20;
    int threads = 1;
    platform::Semaphore* places = nullptr;
};
enum class RowsApart {
    Written,  // the file is written
    Failed,   // nothing written: a render failed (its stylesheet problem told) or a write did
    Refused,  // nothing written or told: a run of the reader's could not be read apart
};
// TransformReport of a document too large to hold whole, with the report's stylesheet, which
// renders the rows apart (XslLib::RendersRowsApart): `first`, a document of the first first_rows
// rows (RowReader::Parse), rendered with the report's parameters, then the reader's further rows
// run by run, each parsed without XslLib::kNeverReadApart and rendered with "IncludeHeader" 0,
// several at once; the results written one after another in their order, followed by CR LF.
// Refused when the reader refuses a run: the caller then renders the whole document.
[[nodiscard]] RowsApart TransformRowsApart(xmlDoc* first, long first_rows,
                                           ReportDocumentReader::RowReader& reader,
                                           const ClsReportFormat& format,
                                           const std::string& output_path, const IReport& report,
                                           const ReportRenderContext& context,
                                           const RowsApartRuns& runs);


// The page of a report without rows: HTML only (other formats do nothing and answer false). The
// document is rendered with "NoData-htm.xsl" of the context's stylesheet folder into the format's
// run folder as the report's id and the format's extension. False without a stylesheet folder
// (no web site open) or when the transform fails.
bool TransformNoData(const IReport& report, const ClsReportFormat& format, xmlDoc* document,
                     const ReportRenderContext& context);

}  // namespace ReportTransforms
