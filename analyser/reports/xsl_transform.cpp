/*
 * Works out which stylesheet a report and output format use, and runs the transform.
 * TemplateFileName composes the path, RendersRowsApart asks the sandbox about the sheet at that
 * path, and TransformToString hands the document either to the native CSV writer or to the XSLT
 * processor.
 */
#include "analyser/reports/xsl_transform.h"

#include "analyser/common/text_codec.h"
#include "analyser/common/xslt_sandbox.h"
#include "analyser/reports/native_csv.h"
#include "analyser/reports/report_table.h"

namespace XslLib {

void AddVersionParameters(XslParameters& processor, const ReportRenderContext& context) {
    processor.AddParameter("ExeVersion", context.exe_version);
    processor.AddParameter("DllVersion", context.dll_version);
}

bool HasStylesheet(const IReport& report, const ClsReportFormat& format) {
    // Formats other than csv always count as having a stylesheet; for csv the report's row
    // decides.
    return format.XslExt() != "csv" || report.Row().csv_stylesheet;
}

std::string TemplateFileName(const IReport& report, const ClsReportFormat& format,
                             const ReportRenderContext& context) {
    if (context.xsl_folder.empty()) return {};
    // The folder is joined as it stands, so it must end in a separator: "/x/", id "R1" and "html"
    // give "/x/R1-html.xsl".
    return context.xsl_folder + report.Id() + "-" + format.XslExt() + ".xsl";
}

std::string ProperCaseWords(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t blank = text.find(' ', start);
        const std::string_view word = text.substr(
            start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
        // Words without an ASCII lower-case letter and words under three code points are copied
        // unchanged: "top pAGES of URL" becomes "Top Pages of URL".
        bool has_lower = false;
        for (char c : word) has_lower = has_lower || (c >= 'a' && c <= 'z');
        if (has_lower && TextCodec::ToCodePoints(word).size() >= 3) {
            const std::string lower = TextCodec::AsciiLower(word);
            out += TextCodec::AsciiUpper(lower.substr(0, 1)) + lower.substr(1);
        } else {
            out += word;
        }
        if (blank == std::string_view::npos) break;
        out.push_back(' ');
        start = blank + 1;
    }
    return out;
}

bool RendersRowsApart(const std::string& stylesheet_path) {
    return XsltSandbox::RendersRowsApart(stylesheet_path);
}

bool RendersRowsApart(const IReport& report, const ClsReportFormat& format,
                      const ReportRenderContext& context) {
    if (!HasStylesheet(report, format)) return false;
    const std::string sheet = TemplateFileName(report, format, context);
    return !sheet.empty() && XsltSandbox::RendersRowsApart(sheet, context.stylesheets);
}

bool TransformToString(xmlDoc* document, const std::string& stylesheet_path,
                       const XslParameters& parameters, std::string& output, std::string* error,
                       XsltSandbox::StylesheetCache* cache) {
    // When a layout is found for the path, the XSLT processor is not run; both ways get the same
    // parameters, output and error.
    if (const lv2res::CsvLayout* layout = NativeCsv::LayoutFor(stylesheet_path, cache))
        return NativeCsv::Write(document, *layout, parameters.Items(), output, error);
    return XsltSandbox::TransformToString(document, stylesheet_path, parameters.Items(), output,
                                          error, cache);
}

}  // namespace XslLib
