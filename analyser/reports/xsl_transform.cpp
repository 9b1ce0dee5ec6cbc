#include "analyser/reports/xsl_transform.h"

#include <filesystem>
#include <system_error>

#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"
#include "analyser/common/xslt_sandbox.h"
#include "analyser/reports/cls_xsl_templates.h"
#include "analyser/reports/report_table.h"
#include "analyser/reports/stylesheet_problems.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "platform/atomic_file.h"

namespace XslLib {

void AddVersionParameters(XslParameters& processor) {
    processor.AddParameter("ExeVersion", Globals::ExeVersion);
    processor.AddParameter("DllVersion", Globals::DllVersion);
}

std::string XslFolderWithSlash(const ClsWebsite& site) {
    return site.XslTemplates().Path_WithSlash();
}

bool HasStylesheet(std::string_view report_id, const ClsReportFormat& format) {
    const ReportRow* row = ReportTable::FindExact(report_id);
    return row == nullptr || format.XslExt() != "csv" || row->csv_stylesheet;
}

std::string TemplateFileName(const IReport& report, const ClsReportFormat& format) {
    const ClsWebsite* site = Globals::CurrentWebsite();
    if (site == nullptr) return {};
    return XslFolderWithSlash(*site) + report.Id() + "-" + format.XslExt() + ".xsl";
}

std::string ProperCaseWords(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t blank = text.find(' ', start);
        const std::string_view word = text.substr(
            start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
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

bool TransformToString(xmlDoc* document, const std::string& stylesheet_path,
                       const XslParameters& parameters, std::string& output, std::string* error) {
    return XsltSandbox::TransformToString(document, stylesheet_path, parameters.Items(), output,
                                          error);
}

}  // namespace XslLib

namespace LvUtils {

namespace {

// The transform of TransformToFile; stylesheet_error receives the sandbox's message when the
// stylesheet was the reason it failed.
bool Render(xmlDoc* document, const ClsReportFormat& format, const std::string& stylesheet_path,
            const std::string& output_path, const IReport& report, std::string* stylesheet_error) {
    if (output_path.empty()) return false;
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(output_path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) return false;
    if (std::filesystem::is_directory(output_path, ec)) return false;
    if (document == nullptr) return false;

    XslParameters parameters;
    XslLib::AddVersionParameters(parameters);
    format.AddParameters(parameters);
    if (report.Selected()) report.AddParameters(parameters, format);

    std::string output;
    if (!XslLib::TransformToString(document, stylesheet_path, parameters, output, stylesheet_error))
        return false;
    output += "\r\n";
    return platform::write_file_atomic(output_path, output);
}

}  // namespace

bool TransformToFile(xmlDoc* document, const ClsReportFormat& format,
                     const std::string& stylesheet_path, const std::string& output_path,
                     const IReport& report) {
    return Render(document, format, stylesheet_path, output_path, report, nullptr);
}

bool TransformReport(xmlDoc* document, const ClsReportFormat& format,
                     const std::string& output_path, const IReport& report,
                     const std::string& stylesheet_path) {
    if (stylesheet_path.empty() && !XslLib::HasStylesheet(report.Id(), format)) return false;
    const std::string sheet =
        stylesheet_path.empty() ? XslLib::TemplateFileName(report, format) : stylesheet_path;
    std::string error;
    if (Render(document, format, sheet, output_path, report, &error)) return true;
    if (!error.empty() && !sheet.empty()) StylesheetProblems::Tell(sheet, error);
    return false;
}

}  // namespace LvUtils

namespace XMLUtils {

bool TransformNoData(const IReport& report, const ClsReportFormat& format, xmlDoc* document) {
    if (format.Id() != ClsReportFormat::kHtml) return false;
    const ClsWebsite* site = Globals::CurrentWebsite();
    if (site == nullptr) return false;
    const std::string stylesheet = XslLib::XslFolderWithSlash(*site) + "NoData-htm.xsl";
    const std::string output = format.Path_RunSubFolderWithSlash() + report.Id() + format.DotExt();
    return LvUtils::TransformReport(document, format, output, report, stylesheet);
}

}  // namespace XMLUtils
