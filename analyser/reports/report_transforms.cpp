/*
 * Renders analysis documents with their stylesheets into output files that end in CR LF and are
 * replaced atomically. The whole-document functions go through Render, which checks the output
 * path, gathers the parameters, transforms in memory and then writes once. TransformRowsApart
 * renders a first document itself, then lets several threads read further runs from one reader
 * under a lock, render them outside it and append the results in reading order. A failed write is
 * noted in RunState::UnwrittenFiles, and stylesheet messages go to StylesheetProblems, except from
 * TransformToFile, which passes none on.
 */
#include "analyser/reports/report_transforms.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "analyser/common/xml_utils.h"
#include "analyser/common/xslt_sandbox.h"
#include "analyser/reports/native_csv.h"
#include "analyser/reports/run_state.h"
#include "analyser/reports/stylesheet_problems.h"
#include "analyser/reports/xsl_transform.h"
#include "platform/atomic_file.h"

namespace ReportTransforms {

namespace {

// False when the output cannot go to output_path: no path, no folder, or a folder in its place.
bool OutputPathUsable(const std::string& output_path) {
    if (output_path.empty()) return false;
    // The error code keeps is_directory from throwing: a parent folder that cannot be examined
    // counts as missing, while an output file that does not exist yet passes. A bare file name has
    // an empty parent and skips the folder check.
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
    // An empty message means the stylesheet was not the reason, for instance an unusable output
    // path or a failed write, so no stylesheet is blamed.
    if (!error.empty() && !sheet.empty()) StylesheetProblems::Tell(sheet, error);
    return false;
}

RowsApart TransformRowsApart(xmlDoc* first, long first_rows,
                             ReportDocumentReader::RowReader& reader,
                             const ClsReportFormat& format, const std::string& output_path,
                             const IReport& report, const ReportRenderContext& context,
                             const RowsApartRuns& runs) {
    const std::string sheet = XslLib::TemplateFileName(report, format, context);
    if (first == nullptr || sheet.empty() || !OutputPathUsable(output_path))
        return RowsApart::Failed;
    const XslParameters parameters = ParametersFor(format, report, context);
    XslParameters later = parameters;
    later.AddParameter("IncludeHeader", "0");
    platform::AtomicWriter file;
    // A file that cannot be opened does not end the work here. The flag turns every later write
    // off, the rendering still goes on and can report Refused or a stylesheet problem, and the
    // path is noted at the end.
    bool written = file.open(output_path, platform::FileAccess::kShared);
    std::string error;
    {
        // Rendered before any helper thread starts, so the header stands first in the file. The
        // block frees this text before the runs are rendered.
        std::string output;
        if (!XslLib::TransformToString(first, sheet, parameters, output, &error,
                                       context.stylesheets)) {
            if (!error.empty()) StylesheetProblems::Tell(sheet, error);
            return RowsApart::Failed;
        }
        written = written && file.write(output);
    }
    // The CSV of an unchanged generated stylesheet is written from each run's text as it is
    // parsed, without its tree (the first document has the runs' head and tail, so their totals).
    const lv2res::CsvLayout* native = NativeCsv::LayoutFor(sheet, context.stylesheets);
    std::optional<NativeCsv::RowsWriter> rows_writer;
    // One writer serves all the threads, and its Write is called without the lock, as are the
    // reader's DocumentText, RowName and ParseDocument. They must stay usable while another thread
    // is in NextRows.
    if (native != nullptr) rows_writer.emplace(first, *native, later.Items());
    // The runs are read one after another, rendered on several threads at once and written in
    // their order. A thread holds one of the pass's run places (when it has a budget) from before
    // it reads a run until its result is written: the earliest run not yet written always holds
    // one, so the runs never wait for each other in a circle.
    std::mutex lock;
    std::condition_variable turn;
    std::size_t next_run = 0;
    std::size_t next_to_write = 0;
    // Row numbers start at 1 and go on across runs: with 500 rows in the first document, a run of
    // 200 rows gets first_index 501 and the next run 701.
    long next_index = first_rows + 1;
    bool ended = false;
    bool refused = false;
    bool failed = false;
    const auto work = [&] {
        while (true) {
            if (runs.places != nullptr) runs.places->acquire();
            const auto release = [&] {
                if (runs.places != nullptr) runs.places->release();
            };
            std::string text;
            long count = 0;
            std::size_t run = 0;
            long first_index = 0;
            {
                const std::lock_guard<std::mutex> held(lock);
                if (!ended && !refused && !failed) {
                    if (!reader.NextRows(1, runs.bytes, text, count))
                        refused = true;
                    else if (text.empty())
                        ended = true;
                }
                // The end of the rows only stops further reading; runs already read are still
                // written in turn. After a refusal or failure the notification also wakes the
                // threads waiting for their turn, which would otherwise wait for a run that is
                // never written.
                if (ended || refused || failed) {
                    release();
                    turn.notify_all();
                    return;
                }
                // Numbered under the same lock as the read, so run numbers follow the order of the
                // rows.
                run = next_run++;
                first_index = next_index;
                next_index += count;
            }
            bool parsed = false;
            bool rendered = false;
            std::string output;
            std::string run_error;
            try {
                const std::string document = reader.DocumentText(text, XslLib::kNeverReadApart);
                // Swapping with an empty string gives the memory back, so the rows' text is not
                // held beside the document while it is rendered.
                std::string().swap(text);
                if (rows_writer &&
                    rows_writer->Write(document, {reader.RowName(), first_index, count}, output)) {
                    parsed = rendered = true;
                } else {
                    XMLUtils::XmlDocPtr doc = reader.ParseDocument(document, first_index, count);
                    parsed = doc != nullptr;
                    rendered = parsed && XslLib::TransformToString(doc.get(), sheet, later, output,
                                                                   &run_error, context.stylesheets);
                }
            } catch (const std::exception&) {
                parsed = true;  // out of memory: the run is not rendered, nor the file
                rendered = false;
            }
            {
                std::unique_lock<std::mutex> held(lock);
                // A run finished early waits here with its output and its place: run 3 is held
                // until run 2 has raised next_to_write to 3. Once the work has refused or failed,
                // order no longer matters and nothing more is written.
                turn.wait(held, [&] { return next_to_write == run || refused || failed; });
                if (!parsed) {
                    refused = true;
                } else if (!rendered) {
                    if (!failed) error = run_error;
                    failed = true;
                } else if (!refused && !failed) {
                    written = written && file.write(output);
                }
                ++next_to_write;
            }
            release();
            turn.notify_all();
        }
    };
    {
        // The calling thread works too, so 4 threads means 3 helpers and 1 means none. Leaving the
        // block joins the helpers, which is why the flags, the error and the file are used below
        // without the lock.
        std::vector<std::jthread> helpers;
        for (int i = 1; i < runs.threads; ++i) helpers.emplace_back(work);
        work();
    }
    // Tested before failed, so that when both happened the caller still renders the whole
    // document. Both returns leave the file uncommitted.
    if (refused) return RowsApart::Refused;
    if (failed) {
        if (!error.empty()) StylesheetProblems::Tell(sheet, error);
        return RowsApart::Failed;
    }
    written = written && file.write("\r\n") && file.commit();
    if (!written) RunState::UnwrittenFiles().push_back(output_path);
    return written ? RowsApart::Written : RowsApart::Failed;
}


bool TransformNoData(const IReport& report, const ClsReportFormat& format, xmlDoc* document,
                     const ReportRenderContext& context) {
    if (format.Id() != ClsReportFormat::kHtml || context.xsl_folder.empty()) return false;
    // Passing the path explicitly makes TransformReport skip its HasStylesheet check, which
    // concerns the report's own stylesheet.
    const std::string stylesheet = context.xsl_folder + "NoData-htm.xsl";
    const std::string output = format.Path_RunSubFolderWithSlash() + report.Id() + format.DotExt();
    return TransformReport(document, format, output, report, context, stylesheet);
}

}  // namespace ReportTransforms
