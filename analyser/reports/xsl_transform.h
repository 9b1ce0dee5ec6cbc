// XslLib: the transform of a report: an analysis document pushed through a stylesheet of the web
// site's Xsl folder (ReportTransforms, report_transforms.h, writes the result to a file of the
// run). Also the name of a report's stylesheet for an output format, the two version parameters
// every stylesheet receives, and the proper casing of test titles.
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
// result, in the stylesheet's output encoding). A generated CSV stylesheet, unchanged, is not run:
// NativeCsv (native_csv.h) writes its output, the same bytes, many times faster. False with a message in error when the stylesheet
// cannot be read or compiled, uses a refused feature, or the transform fails.
[[nodiscard]] bool TransformToString(xmlDoc* document, const std::string& stylesheet_path,
                                     const XslParameters& parameters, std::string& output,
                                     std::string* error = nullptr,
                                     XsltSandbox::StylesheetCache* cache = nullptr);

}  // namespace XslLib
