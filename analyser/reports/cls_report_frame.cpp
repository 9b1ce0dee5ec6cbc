/*
 * Takes one report through two stages: saving streams its rows into an XML file, and creating
 * turns that file into one output for each selected format. The file must be written before
 * CreateReports runs, and both stages need the run settings. Creating holds either the whole
 * document or just the first rows that the pages show, and first_rows_ tells which. Charts are
 * drawn before the stylesheets run, because the parameters given to a stylesheet depend on whether
 * the picture exists. Exceptions in either stage are turned into a failed ReportOutcome.
 */
#include "analyser/reports/cls_report_frame.h"

#include <fcntl.h>
#include <unistd.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "analyser/common/text_codec.h"
#include "analyser/common/utils.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/chart_points.h"
#include "analyser/reports/cls_report_format.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/cls_series_colors.h"
#include "analyser/reports/date_text.h"
#include "analyser/reports/deferred_effects.h"
#include "analyser/reports/report_document_reader.h"
#include "analyser/reports/report_host.h"
#include "analyser/reports/report_transforms.h"
#include "analyser/reports/xsl_parameters.h"
#include "analyser/reports/xsl_transform.h"
#include "platform/cpu_count.h"
#include "platform/report.h"

namespace {

// A document of this size or more has its pages rendered from the rows they show and its rows
// rendered apart run by run, when its stylesheets allow it: held whole, its tree takes several
// times its size, and a page's stylesheet walks every row to show the first ones.
constexpr std::uintmax_t kRowsApartFrom = std::uintmax_t{128} << 10;
// The rows' text of a run rendered apart: its tree and its rendering take several times as much.
constexpr std::size_t kRowRunBytes = std::size_t{256} << 10;
// A document of this size or more is rendered in all its formats at once, each on a thread.
constexpr std::uintmax_t kFormatsApartFrom = std::uintmax_t{2} << 20;

std::string FailureText(const ClsReportBase& report, std::string_view step, std::string_view why) {
    return report.Title() + ": " + std::string(step) + ": " + std::string(why);
}

// Looks only at direct children of the root, and answers null for a null document, an empty one or
// one without "Results".
xmlNode* ResultsElement(xmlDoc* doc) {
    xmlNode* root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
    for (xmlNode* child = root != nullptr ? root->children : nullptr; child != nullptr;
         child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, BAD_CAST "Results"))
            return child;
    return nullptr;
}

}  // namespace

ClsReportFrame::ClsReportFrame(const ReportRow& row, std::string description)
    : ClsReportBase(row), description_(std::move(description)), has_chart_(row.chart_template) {}

std::vector<TotalsItem> ClsReportFrame::ListTotals(std::int64_t rows,
                                                   std::vector<TotalsItem> items) {
    // The count goes in front of the report's own totals. It is the value the "RowsCount"
    // parameter is later taken from when all rows are shown.
    items.insert(items.begin(), TotalsItem{.name = "ResultsCount", .text = std::to_string(rows)});
    return items;
}

std::optional<double> ClsReportFrame::ReadNumber(std::string_view text) {
    text = TextCodec::TrimSpace(text);
    double value = 0;
    // The whole trimmed text has to be a number: "12.5" is read, "12.5x" and an empty text are
    // not. from_chars ignores the locale, so the decimal sign is a point everywhere. It also
    // accepts "inf" and "nan", which the isfinite test turns away.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> ClsReportFrame::AttributeNumber(xmlNode* node, std::string_view name) {
    return ReadNumber(XMLUtils::GetAttribute(node, name, false));
}

std::string ClsReportFrame::NodeText(xmlNode* node) {
    // libxml2 hands over an allocated copy that the caller must release with xmlFree. It can be
    // null, which becomes an empty text.
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// ---- Save ---------------------------------------------------------------------------------------

ReportOutcome ClsReportFrame::SaveAnalysisToDisk(const RunContext& context) {
    if (RunSettings() == nullptr || XmlFilePath().empty())
        return ReportOutcome::Failed(
            FailureText(*this, "saving", "the report was not prepared for a run"));
    // WriteResults takes no context argument, so the caller's context is lent through this member
    // while it runs. It must be cleared on each way out, or it would outlive the context it points
    // to; the lambda below does that for all three returns.
    saving_with_ = &context;
    const auto saved = [this](ReportOutcome outcome) {
        saving_with_ = nullptr;
        return outcome;
    };
    try {
        ReportDocumentWriter document(XmlFilePath());
        document.Results().SetWrapUrls(RunSettings()->RunOptions().WrapUrls);
        // The rows are written first because their totals are known only when WriteResults
        // returns. Head and totals are therefore handed over together in Finish.
        const std::vector<TotalsItem> totals = WriteResults(document.Results());
        document.Finish(
            ReportHost::Current().Head(*this, *RunSettings(), context, MarksSavedFromUrl()), totals,
            Shape());
        return saved({});
    } catch (const std::exception& error) {
        return saved(
            ReportOutcome::Failed(FailureText(*this, "saving " + XmlFilePath(), error.what())));
    } catch (...) {
        return saved(
            ReportOutcome::Failed(FailureText(*this, "saving " + XmlFilePath(), "unknown error")));
    }
}

// Runs the same WriteResults as a save but sends the XML to /dev/null, so what remains is the
// effect of reading the rows. No report file is written or changed.
ReportOutcome ClsReportFrame::FeedSummary(const RunContext& context) {
    if (RunSettings() == nullptr)
        return ReportOutcome::Failed(
            FailureText(*this, "reading for the summary", "the report was not prepared for a run"));
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return ReportOutcome::Failed(
            FailureText(*this, "reading for the summary", "/dev/null cannot be opened"));
    saving_with_ = &context;
    ReportOutcome outcome;
    try {
        // Declared inside the try block so that the writer is gone before the descriptor is closed
        // below.
        XmlStreamWriter nowhere(fd, Id() + " (for the summary)");
        nowhere.SetWrapUrls(RunSettings()->RunOptions().WrapUrls);
        (void)WriteResults(nowhere);
    } catch (const std::exception& error) {
        outcome =
            ReportOutcome::Failed(FailureText(*this, "reading for the summary", error.what()));
    } catch (...) {
        outcome =
            ReportOutcome::Failed(FailureText(*this, "reading for the summary", "unknown error"));
    }
    saving_with_ = nullptr;
    (void)::close(fd);
    return outcome;
}

// ---- Create -------------------------------------------------------------------------------------

void ClsReportFrame::LoadAnalysisFromDisk() {
    load_error_.clear();
    // A null document means the load failed, and load_error_ then holds the reason that
    // CreateReports reports.
    analysis_doc_ = ReportDocumentReader::Load(XmlFilePath(), RowsToLoad(), load_error_);
}

// Answers how many leading rows are enough for the pages, or -1 when they may need all of them.
// The chart is drawn from the same rows, so the larger of the two needs counts: a limit of 10 rows
// with up to 15 chart points gives 15.
long ClsReportFrame::RowsPagesShow() const {
    const ClsRunSettings* run = RunSettings();
    if (!PagesListOnlyLimitedRows() || run == nullptr || run->ResultsCount < 1 ||
        RowsCountParameter() != RowsParameter::RowLimit)
        return -1;
    return std::max<long>(run->ResultsCount, MostChartPoints());
}

// One document serves all selected formats, so a single selected format that is not HTML makes the
// answer -1, which stands for all rows.
long ClsReportFrame::RowsToLoad() const {
    const ClsRunSettings* run = RunSettings();
    if (run == nullptr) return -1;
    for (const ClsReportFormat& format : run->ReportFormats())
        if (format.Selected && !format.IncludesHtml) return -1;  // CSV lists every row
    return RowsPagesShow();
}

// The size is that of the XML file in bytes, and files under 131072 bytes are always loaded in the
// ordinary way. Pages need only a row limit, but each selected format that is not HTML must also
// have a stylesheet that can work run by run. RunSettings is not checked again, since
// RowsPagesShow answers -1 without it.
bool ClsReportFrame::RendersRowsApart(const ReportRenderContext& context,
                                      std::uintmax_t size) const {
    if (RowsPagesShow() < 0 || size < kRowsApartFrom) return false;
    for (const ClsReportFormat& format : RunSettings()->ReportFormats())
        if (format.Selected && !format.IncludesHtml &&
            !XslLib::RendersRowsApart(*this, format, context))
            return false;
    return true;
}

// Estimates how many bytes of the file creation holds at a time, using the same test as
// LoadPagesRows. A file of 5000000 bytes counts as 262144 when its rows are rendered apart and in
// full otherwise. A file whose size cannot be read counts as 0.
std::uintmax_t ClsReportFrame::CreateHeldBytes(const RunContext& context) const {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(XmlFilePath(), error);
    if (error || RunSettings() == nullptr) return 0;
    return RendersRowsApart(context.render, size) ? std::min<std::uintmax_t>(size, kRowRunBytes)
                                                  : size;
}

bool ClsReportFrame::LoadPagesRows(const ReportRenderContext& context) {
    // Reset before anything can fail, so a return of false leaves no sign of a partial document
    // and the caller loads the file in the ordinary way.
    first_rows_ = -1;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(XmlFilePath(), error);
    if (error || !RendersRowsApart(context, size)) return false;
    const long pages_rows = RowsPagesShow();
    ReportDocumentReader::RowReader reader;
    std::string rows;
    long count = 0;
    if (!reader.Open(XmlFilePath()) || !reader.NextRows(pages_rows, 0, rows, count) ||
        rows.empty())
        return false;
    // Count is the number of rows really read, which can be lower than pages_rows when the file
    // has fewer.
    XMLUtils::XmlDocPtr doc = reader.Parse(rows, 1, count);
    if (!doc) return false;
    // Numbers the elements in document order, which lets libxml2 compare the positions of nodes
    // quickly instead of walking the tree.
    xmlXPathOrderDocElems(doc.get());
    load_error_.clear();
    analysis_doc_ = std::move(doc);
    // From here on a value of 0 or more marks analysis_doc_ as partial. RenderFormats and
    // TransformWith both choose their way by it.
    first_rows_ = count;
    return true;
}

ReportOutcome ClsReportFrame::CreateReports(const RunContext& run_context) {
    const ReportRenderContext& context = run_context.render;
    if (RunSettings() == nullptr)
        return ReportOutcome::Failed(
            FailureText(*this, "creating", "the report was not prepared for a run"));
    ReportOutcome outcome;
    try {
        // The partial load is tried first; false covers small files and unsuitable stylesheets as
        // well as read failures, and all of them fall back to the ordinary load.
        if (!LoadPagesRows(context)) LoadAnalysisFromDisk();
        if (!analysis_doc_) {
            // Kept for the user to look at: rendering it as "no data" would hide the failure.
            outcome =
                ReportOutcome::Failed(FailureText(*this, "loading " + XmlFilePath(), load_error_));
            platform::report_debug(outcome.error);
        } else {
            RenderFormats(context);
        }
    } catch (const std::exception& error) {
        outcome = ReportOutcome::Failed(FailureText(*this, "creating", error.what()));
    } catch (...) {
        outcome = ReportOutcome::Failed(FailureText(*this, "creating", "unknown error"));
    }
    // Reached after success and failure alike, since both catch blocks come back here.
    FreeDocuments();
    return outcome;
}

void ClsReportFrame::FreeDocuments() noexcept {
    analysis_doc_.reset();
    first_rows_ = -1;
    // The stored count has to go with its document. Left behind, it would be used by AddParameters
    // for the next document in place of that document's own count.
    results_count_.reset();
}

void ClsReportFrame::RenderFormats(const ReportRenderContext& context) {
    // Charts first, in the run's order (drawn once, copied into the other format), then the
    // transforms: a page reads only its own folder's picture.
    std::vector<const ClsReportFormat*> transforms;
    for (const ClsReportFormat& format : RunSettings()->ReportFormats()) {
        if (!format.Selected) continue;
        // A document without results gets the no-data output for this format and skips both chart
        // and transform, unless the report says it can be rendered without rows.
        if (!RendersWithoutRows() && XMLUtils::ReportHasResults(Id(), analysis_doc_.get()) == 0) {
            (void)ReportTransforms::TransformNoData(*this, format, analysis_doc_.get(), context);
            continue;
        }
        if (!RendersFormat(format)) continue;
        if (format.IncludesChart) CreateChart(format, context);
        transforms.push_back(&format);
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(XmlFilePath(), error);
    // Threads are used only for two or more formats and a whole document of at least 2097152
    // bytes. A partial document stays on this path, where TransformWith can read the remaining
    // rows from the file.
    if (transforms.size() < 2 || error || size < kFormatsApartFrom || first_rows_ >= 0) {
        for (const ClsReportFormat* format : transforms)
            TransformWith(analysis_doc_.get(), *format, context);
        return;
    }
    TransformAtOnce(transforms, context);
}

void ClsReportFrame::TransformAtOnce(const std::vector<const ClsReportFormat*>& formats,
                                     const ReportRenderContext& context) {
    // The document serves the first format and a copy each other one, made before any transform
    // starts: a transform numbers the elements of its document as it starts, and the stylesheet
    // parameters are read from the document now, not while the transforms run.
    xmlNode* count = XMLUtils::SelectSingleNode(reinterpret_cast<xmlNode*>(analysis_doc_.get()),
                                                "/ReportInfo/Totals/ResultsCount");
    // Setting this member keeps AddParameters away from analysis_doc_ while the threads are using
    // it. A document without the count gives "999999".
    results_count_ = count != nullptr ? NodeText(count) : std::string("999999");
    std::vector<XMLUtils::XmlDocPtr> copies(formats.size() - 1);
    {
        // The threads only read the source document, and each fills its own slot of copies. A
        // jthread joins when it is destroyed, so leaving this block waits for all copies.
        std::vector<std::jthread> copying;
        for (std::size_t i = 0; i < copies.size(); ++i)
            copying.emplace_back([&, i] { copies[i].reset(xmlCopyDoc(analysis_doc_.get(), 1)); });
    }
    // xmlCopyDoc reports failure with null. The check is made here, on the calling thread, because
    // an exception that left a thread function would end the program.
    for (const XMLUtils::XmlDocPtr& copy : copies)
        if (!copy) throw std::bad_alloc();
    std::vector<DeferredEffects> effects(formats.size());
    std::vector<std::exception_ptr> failures(formats.size());
    {
        std::vector<std::jthread> rendering;
        for (std::size_t i = 0; i < formats.size(); ++i)
            rendering.emplace_back([&, i] {
                try {
                    // Format 0 takes the original and format i takes copies[i - 1], so three
                    // formats need two copies and no two threads share a tree.
                    xmlDoc* doc = i == 0 ? analysis_doc_.get() : copies[i - 1].get();
                    effects[i].Collect([&] { TransformWith(doc, *formats[i], context); });
                } catch (...) {
                    // Kept for the calling thread, one slot for each format, so that a failure in
                    // one format does not stop the others.
                    failures[i] = std::current_exception();
                }
            });
    }
    // Replayed after all threads have joined and in the order of the formats, so the result does
    // not depend on which thread finished first. This comes before the rethrow, so a failure does
    // not swallow what the formats had collected.
    for (DeferredEffects& told : effects) told.Replay();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

void ClsReportFrame::TransformWith(xmlDoc* document, const ClsReportFormat& format,
                                   const ReportRenderContext& context) {
    const std::string output = format.Path_RunSubFolderWithSlash() + Id() + format.DotExt();
    // Pages show no more than the rows already loaded, so a partial document is enough for them.
    // The other formats go on below when the document is partial.
    if (first_rows_ < 0 || format.IncludesHtml) {
        (void)ReportTransforms::TransformReport(document, format, output, *this, context);
        return;
    }
    // The document holds the first rows; the others are read from the file a run at a time.
    ReportDocumentReader::RowReader reader;
    std::string first;
    long count = 0;
    // Reads past the rows the document already holds, so that the reader stands at the first row
    // still missing. With first_rows_ 15, the next read starts at row 16. A different count means
    // that file and document do not match, and the whole file is loaded instead.
    if (reader.Open(XmlFilePath()) && reader.NextRows(first_rows_, 0, first, count) &&
        count == first_rows_) {
        // Swapping with an empty string gives the memory back, which clear() need not do; the text
        // was read only to move the reader on.
        std::string().swap(first);
        const ReportTransforms::RowsApartRuns runs{
            .bytes = kRowRunBytes,
            .threads = std::clamp(platform::UsableCpus(), 1, 4),
            .places = context.row_run_places};
        // Only Refused leads to the whole document below. Any other answer ends the work for this
        // format.
        if (ReportTransforms::TransformRowsApart(document, first_rows_, reader, format, output, *this,
                                        context, runs) != ReportTransforms::RowsApart::Refused)
            return;
    }
    // Rows that cannot be read apart: the whole document.
    std::string error;
    const XMLUtils::XmlDocPtr whole = ReportDocumentReader::Load(XmlFilePath(), -1, error);
    // Thrown rather than returned, so that CreateReports turns it into the report's failed
    // outcome.
    if (!whole) throw std::runtime_error("loading " + XmlFilePath() + ": " + error);
    (void)ReportTransforms::TransformReport(whole.get(), format, output, *this, context);
}

void ClsReportFrame::AddParameters(XslParameters& processor, const ClsReportFormat& format) const {
    const ClsRunSettings* run = RunSettings();
    const auto all_rows = [&] {
        // Set while formats are rendered on several threads; the document is then not touched from
        // here.
        if (results_count_) {
            processor.AddParameter("RowsCount", *results_count_);
            return;
        }
        xmlNode* count = XMLUtils::SelectSingleNode(reinterpret_cast<xmlNode*>(analysis_doc_.get()),
                                                    "/ReportInfo/Totals/ResultsCount");
        processor.AddParameter("RowsCount",
                               count != nullptr ? NodeText(count) : std::string("999999"));
    };
    switch (RowsCountParameter()) {
        case RowsParameter::RowLimit:
            // A limit below 1 means no limit, so the total number of rows is passed instead.
            if (run != nullptr && run->ResultsCount >= 1)
                processor.AddParameter("RowsCount", std::int64_t{run->ResultsCount});
            else
                all_rows();
            break;
        case RowsParameter::AllRows:
            all_rows();
            break;
        case RowsParameter::SevenRows:
            processor.AddParameter("RowsCount", std::int64_t{7});
            break;
        case RowsParameter::None:
            break;
    }
    processor.AddParameter("IncludeChart", Utils::BoolToDigit(ChartIncluded(format)));
}

// For a format with charts the answer depends on the picture in that format's own folder, so
// CreateChart must have run before. A format without charts follows the run's CreateCharts option
// alone. An error while looking for the file counts as no picture.
bool ClsReportFrame::ChartIncluded(const ClsReportFormat& format) const {
    const ClsRunSettings* run = RunSettings();
    if (run == nullptr || !run->RunOptions().CreateCharts) return false;
    if (!format.IncludesChart) return true;
    std::error_code error;
    return std::filesystem::is_regular_file(ChartPicturePath(format), error);
}

// ---- Chart --------------------------------------------------------------------------------------

std::string ClsReportFrame::ChartPicturePath(const ClsReportFormat& format) const {
    return format.Path_RunSubFolderWithSlash() + Id() + ".png";
}

std::string ClsReportFrame::ChartTitle() const {
    // Dereferenced without a check: CreateChart has made sure of the run settings before it asks
    // for the title.
    const ClsRunSettings& run = *RunSettings();
    return Title() + " " + DateText::FormatGeneralDate(run.FirstDate) + " - " +
           DateText::FormatGeneralDate(run.LastDate);
}

void ClsReportFrame::CreateChart(const ClsReportFormat& format,
                                 const ReportRenderContext& context) {
    const ClsRunSettings* run = RunSettings();
    if (run == nullptr || !run->RunOptions().CreateCharts || !has_chart_) return;
    const std::string picture = ChartPicturePath(format);
    std::error_code error;
    // Both the remembered path and the file itself are needed for a copy. If the picture has
    // disappeared since, the chart is drawn again.
    if (!chart_file_path_.empty() && std::filesystem::is_regular_file(chart_file_path_, error)) {
        // Drawn once per run; the other format gets a copy. A copy that fails leaves the page
        // without its chart (IncludeChart 0) and stops nothing.
        std::filesystem::copy_file(chart_file_path_, picture,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            platform::report_debug(
                FailureText(*this, "copying the chart to " + picture, error.message()));
        return;
    }
    const std::string& folder = context.charts_folder;
    ChartModel chart;
    const bool loaded = chart.Init(folder.empty() ? std::string() : folder + Id() + ".tee",
                                   ChartClearsTemplate(), context.roaming_folder);
    // A chart that did not load gets no title and no points, but the export below is still
    // attempted.
    if (loaded) {
        chart.SetTitle(ChartTitle());
        FillChart(chart);
        chart.Finalize();
    }
    // Cleared first and set only after a successful export, so when drawing fails the next format
    // with charts tries again instead of copying a missing picture.
    chart_file_path_.clear();
    if (chart.ExportAsPng(picture, context.chart_renderer)) chart_file_path_ = picture;
}

std::vector<xmlNode*> ClsReportFrame::ChartRows() const {
    const ClsRunSettings* run = RunSettings();
    const long limit = run != nullptr ? run->ResultsCount : -1;
    return ResultRows(
        ChartPoints::ChartPointCount(limit, std::numeric_limits<long>::max(), MostChartPoints()));
}

// The nodes belong to analysis_doc_ and are valid only until FreeDocuments. Elements other than
// "Result" and text between the rows do not count towards the limit, and a limit of 0 or less
// gives an empty list.
std::vector<xmlNode*> ClsReportFrame::ResultRows(long most) const {
    std::vector<xmlNode*> rows;
    xmlNode* results = ResultsElement(analysis_doc_.get());
    for (xmlNode* row = results != nullptr ? results->children : nullptr;
         row != nullptr && static_cast<long>(rows.size()) < most; row = row->next)
        if (row->type == XML_ELEMENT_NODE && xmlStrEqual(row->name, BAD_CAST "Result"))
            rows.push_back(row);
    return rows;
}

ClsReportFrame::ChartPointValue ClsReportFrame::ChartPoint(xmlNode* result) const {
    // A missing or unreadable value becomes 0, so the row keeps its place in the chart.
    ChartPointValue point{.value = AttributeNumber(result, ChartValueAttribute()).value_or(0),
                          .label = NodeText(result)};
    // A row whose whole text is its address twice (the Raw, then the Split that only wraps it)
    // is labelled with the address once, as its table shows it.
    if (xmlNode* uri = XMLUtils::FirstChildElement(result, "Uri2"))
        if (xmlNode* raw = XMLUtils::FirstChildElement(uri, "Raw")) {
            std::string once = NodeText(raw);
            xmlNode* split = XMLUtils::FirstChildElement(uri, "Split");
            // With Raw "/a" and Split "/a" the row's text is "/a/a", which equals the two joined,
            // and the label becomes "/a". Any further text in the row breaks the match, and the
            // label stays whole.
            if (point.label == once + (split != nullptr ? NodeText(split) : std::string()))
                point.label = std::move(once);
        }
    return point;
}

void ClsReportFrame::FillChart(ChartModel& chart) {
    // Asked before the rows are added, because afterwards the series has points in any case and a
    // point from the template could no longer be told apart.
    const bool blank_point = !chart.Points(0).empty();
    long position = 0;
    for (xmlNode* row : ChartRows()) {
        ChartPointValue point = ChartPoint(row);
        // Position is raised before use, so the first row gets the colour for 1.
        chart.AddPoint(0, point.value, std::move(point.label),
                       ClsSeriesColors::DataPointRgb(++position));
    }
    // Row 0 is dropped only if the series had a point before filling; otherwise the first real row
    // would be lost.
    if (ChartDropsBlankPoint() && blank_point) chart.DeleteRow0();
}
