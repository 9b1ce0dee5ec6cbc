// ReportTransforms: a report's analysis document rendered with its stylesheet into a file of the
// run (XslLib, xsl_transform.h, finds the stylesheet and runs the transform): whole, in parts
// rendered side by side, and the page of a report without rows. The folders and version texts come
// from the report's render context, never from the open web site, so that the create pass's worker
// threads can render.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <vector>

#include "analyser/reports/report_render_context.h"
#include "analyser/reports/run_interfaces.h"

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
// TransformReport of a document held in parts with the report's stylesheet, which renders the
// rows apart (XslLib::RendersRowsApart): every part rendered at once, each on a thread of its own,
// with the same parameters but "IncludeHeader" 0 after the first, and the results written one
// after another, followed by CR LF. When a part fails, nothing is written.
[[nodiscard]] bool TransformReportInParts(const std::vector<xmlDoc*>& parts,
                                          const ClsReportFormat& format,
                                          const std::string& output_path, const IReport& report,
                                          const ReportRenderContext& context);

// The page of a report without rows: HTML only (other formats do nothing and answer false). The
// document is rendered with "NoData-htm.xsl" of the context's stylesheet folder into the format's
// run folder as the report's id and the format's extension. False without a stylesheet folder
// (no web site open) or when the transform fails.
bool TransformNoData(const IReport& report, const ClsReportFormat& format, xmlDoc* document,
                     const ReportRenderContext& context);

}  // namespace ReportTransforms
