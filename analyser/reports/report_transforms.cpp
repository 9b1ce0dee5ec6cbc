#include "analyser/reports/report_transforms.h"

#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "analyser/reports/stylesheet_problems.h"
#include "analyser/reports/xsl_transform.h"
#include "platform/atomic_file.h"

namespace ReportTransforms {

namespace {

// False when the output cannot go to output_path: no path, no folder, or a folder in its place.
bool OutputPathUsable(const std::string& output_path) {
    if (output_path.empty()) return false;
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(output_path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) return false;
    return !std::filesystem::is_directory(output_path, ec);
}

XslParameters ParametersFor(const ClsReportFormat& format, const IReport& report,
                            const ReportRenderContext& context) {
    XslParameters parameters;
    XslLib::AddVersionParameters(parameters, context);
    format.AddParameters(parameters);
    if (report.Selected()) report.AddParameters(parameters, format);
    return parameters;
}

// The result and CR LF, written atomically; a file that cannot be written is noted for the run.
bool WriteOutput(const std::string& output_path, std::string output) {
    output += "\r\n";
    if (platform::write_file_atomic(output_path, output, platform::FileAccess::kShared))
        return true;
    RunState::UnwrittenFiles().push_back(output_path);
    return false;
}

// The transform of TransformToFile; stylesheet_error receives the sandbox's message when the
// stylesheet was the reason it failed.
bool Render(xmlDoc* document, const ClsReportFormat& format, const std::string& stylesheet_path,
            const std::string& output_path, const IReport& report,
            const ReportRenderContext& context, std::string* stylesheet_error) {
    if (!OutputPathUsable(output_path) || document == nullptr) return false;
    std::string output;
    if (!XslLib::TransformToString(document, stylesheet_path,
                                   ParametersFor(format, report, context), output, stylesheet_error,
                                   context.stylesheets))
        return false;
    return WriteOutput(output_path, std::move(output));
}

}  // namespace

bool TransformToFile(xmlDoc* document, const ClsReportFormat& format,
                     const std::string& stylesheet_path, const std::string& output_path,
                     const IReport& report, const ReportRenderContext& context) {
    return Render(document, format, stylesheet_path, output_path, report, context, nullptr);
}

bool TransformReport(xmlDoc* document, const ClsReportFormat& format,
                     const std::string& output_path, const IReport& report,
                     const ReportRenderContext& context, const std::string& stylesheet_path) {
    if (stylesheet_path.empty() && !XslLib::HasStylesheet(report, format)) return false;
    const std::string sheet = stylesheet_path.empty()
                                  ? XslLib::TemplateFileName(report, format, context)
                                  : stylesheet_path;
    std::string error;
    if (Render(document, format, sheet, output_path, report, context, &error)) return true;
    if (!error.empty() && !sheet.empty()) StylesheetProblems::Tell(sheet, error);
    return false;
}

bool TransformReportInParts(const std::vector<xmlDoc*>& parts, const ClsReportFormat& format,
                            const std::string& output_path, const IReport& report,
                            const ReportRenderContext& context) {
    const std::string sheet = XslLib::TemplateFileName(report, format, context);
    if (parts.empty() || sheet.empty() || !OutputPathUsable(output_path)) return false;
    const XslParameters parameters = ParametersFor(format, report, context);
    // A part's result goes to the file as soon as it and every part before it are rendered, while
    // the others still render: written after the last, the whole result would add its time. The
    // file is put in place only when every part was rendered and written.
    platform::AtomicWriter file;
    bool written = file.open(output_path, platform::FileAccess::kShared);
    std::vector<std::string> outputs(parts.size());
    std::vector<std::string> errors(parts.size());
    std::vector<char> rendered(parts.size(), 0);
    std::vector<char> ended(parts.size(), 0);
    std::size_t next_to_write = 0;
    std::mutex writing;
    const auto write_ended = [&](std::size_t i) {
        const std::lock_guard<std::mutex> lock(writing);
        ended[i] = 1;
        for (; next_to_write < parts.size() && ended[next_to_write]; ++next_to_write) {
            std::string& part = outputs[next_to_write];
            written = written && rendered[next_to_write] && file.write(part);
            std::string().swap(part);
        }
    };
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < parts.size(); ++i)
            threads.emplace_back([&, i] {
                try {
                    XslParameters own = parameters;
                    if (i > 0) own.AddParameter("IncludeHeader", "0");
                    rendered[i] = parts[i] != nullptr &&
                                  XslLib::TransformToString(parts[i], sheet, own, outputs[i],
                                                            &errors[i], context.stylesheets);
                } catch (const std::exception&) {
                    rendered[i] = 0;  // out of memory: the part is not rendered, nor the file
                }
                write_ended(i);
            });
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (rendered[i]) continue;
        if (!errors[i].empty()) StylesheetProblems::Tell(sheet, errors[i]);
        return false;
    }
    written = written && file.write("\r\n") && file.commit();
    if (!written) RunState::UnwrittenFiles().push_back(output_path);
    return written;
}

bool TransformNoData(const IReport& report, const ClsReportFormat& format, xmlDoc* document,
                     const ReportRenderContext& context) {
    if (format.Id() != ClsReportFormat::kHtml || context.xsl_folder.empty()) return false;
    const std::string stylesheet = context.xsl_folder + "NoData-htm.xsl";
    const std::string output = format.Path_RunSubFolderWithSlash() + report.Id() + format.DotExt();
    return TransformReport(document, format, output, report, context, stylesheet);
}

}  // namespace ReportTransforms
