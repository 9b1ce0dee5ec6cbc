// The transform of a report: an analysis document pushed through a stylesheet of the web site's
// Xsl folder, the result written to a file of the run. Also the name of a report's stylesheet
// for an output format, the two version parameters every stylesheet receives, and the proper
// casing of test titles.
//
// Security: the stylesheets in a site's Xsl folder can be edited by the user and are copied from
// the template library, so a transform may neither read nor write any other file nor reach the
// network: document(), xsl:include and xsl:import are refused, and so are writing extensions.
// Outside a run every transform loads and compiles its stylesheet again, so an edited stylesheet
// takes effect at once; a run's create pass compiles each stylesheet once, in the stylesheet cache
// its render context hands over (XsltSandbox::StylesheetCache). The folders and version texts come
// from the report's render context (report_render_context.h), never from the open web site, so that
// the create pass's worker threads can render.
#pragma once

#include <libxml/tree.h>

#include <semaphore>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/reports/report_document_reader.h"
#include "analyser/reports/report_render_context.h"
#include "analyser/reports/run_interfaces.h"

namespace XslLib {

// "ExeVersion" and "DllVersion" from the context's version texts.
void AddVersionParameters(XslParameters& processor, const ReportRenderContext& context);
// False when the template library has no stylesheet of the format's family for the report (the
// CSV of SummaryData, VisitsSummary and ErrorCodes, as their table rows say); true for every
// other pair.
[[nodiscard]] bool HasStylesheet(const IReport& report, const ClsReportFormat& format);
// The context's stylesheet folder + report id + "-" + "htm" or "csv" + ".xsl"; "" when the
// context has no stylesheet folder (no web site open).
[[nodiscard]] std::string TemplateFileName(const IReport& report, const ClsReportFormat& format,
                                           const ReportRenderContext& context);
// Every blank-separated word with a lower-case letter a-z and at least three characters becomes
// upper-case first letter, lower-case rest; other words keep their case.
[[nodiscard]] std::string ProperCaseWords(std::string_view text);

// True when the stylesheet file renders the rows of Results apart (XsltSandbox::RendersRowsApart:
// the template library's CSV stylesheets carry its mark; an edited one is rendered whole).
[[nodiscard]] bool RendersRowsApart(const std::string& stylesheet_path);
// RendersRowsApart of the report's stylesheet for the format, read once through the context's
// stylesheet cache; false for a report without one.
[[nodiscard]] bool RendersRowsApart(const IReport& report, const ClsReportFormat& format,
                                    const ReportRenderContext& context);
// The element of the rows that a stylesheet which renders the rows apart never reads: an address
// as split for display, which only the pages show (the template library's generator checks it).
inline constexpr std::string_view kNeverReadApart = "Split";

// Transforms document with the stylesheet file and the parameters into output (the serialised
// result, in the stylesheet's output encoding). False with a message in error when the stylesheet
// cannot be read or compiled, uses a refused feature, or the transform fails.
[[nodiscard]] bool TransformToString(xmlDoc* document, const std::string& stylesheet_path,
                                     const XslParameters& parameters, std::string& output,
                                     std::string* error = nullptr,
                                     XsltSandbox::StylesheetCache* cache = nullptr);

}  // namespace XslLib

namespace LvUtils {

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
    std::counting_semaphore<>* places = nullptr;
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

}  // namespace LvUtils

namespace XMLUtils {

// The page of a report without rows: HTML only (other formats do nothing and answer false). The
// document is rendered with "NoData-htm.xsl" of the context's stylesheet folder into the format's
// run folder as the report's id and the format's extension. False without a stylesheet folder
// (no web site open) or when the transform fails.
bool TransformNoData(const IReport& report, const ClsReportFormat& format, xmlDoc* document,
                     const ReportRenderContext& context);

}  // namespace XMLUtils
