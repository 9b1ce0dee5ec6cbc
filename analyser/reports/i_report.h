// IReport: what the run, the views, the template restore and the rendering procedures know of a
// report. One class per report implements it (ClsReportBase holds the state every class keeps);
// the report factory (EngineBinding::NewReport) makes them from the report table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

class ClsReportFormat;
class ClsRunSettings;
class XslParameters;
struct RunContext;
struct ReportRow;

// What the save and create passes get back from a report: done, or the reason it failed (naming
// the file or step). A report never lets an exception out of these two members; the pass records
// a failure and marks the run incomplete.
struct ReportOutcome {
    bool ok = true;
    std::string error;

    [[nodiscard]] static ReportOutcome Failed(std::string why) { return {false, std::move(why)}; }
};

class IReport {
public:
    virtual ~IReport() = default;

    // A free text kept in the object; nothing in the program reads it. Empty for a new object.
    [[nodiscard]] virtual std::string OptionsStr() const = 0;
    virtual void SetOptionsStr(std::string_view text) = 0;
    // The report's own stylesheet parameters (row count, chart inclusion and the like), added
    // after the format's own while the report is rendered in that format.
    virtual void AddParameters(XslParameters& processor, const ClsReportFormat& format) const = 0;
    // The report's row of the report table (report_table.h), kept since the object was made.
    [[nodiscard]] virtual const ReportRow& Row() const = 0;
    // True for the reports whose depths are run options (TopDirectories, PathAnalysis).
    [[nodiscard]] virtual bool HasOptions() const = 0;
    // Loads the report's XML file (the path set by InitRun) into the report's document.
    virtual void LoadAnalysisFromDisk() = 0;
    // Create pass: loads the XML file and renders it in every chosen output format with what the
    // run's context holds (its stylesheet folder, version texts, chart templates and renderer,
    // stylesheet cache).
    [[nodiscard]] virtual ReportOutcome CreateReports(const RunContext& context) = 0;
    // True when CreateReports may run on a worker thread, beside other reports' CreateReports:
    // it touches only the report's own document, files and chart, the shared compiled
    // stylesheets and its context, and shows nothing to the user.
    [[nodiscard]] virtual bool CreatesOnAnyThread() const { return false; }
    // About how much of its analysis document CreateReports holds at once, in bytes of the file
    // (0 when not known): the create pass starts reports on its threads only while what they hold
    // together stays within its budget.
    [[nodiscard]] virtual std::uintmax_t CreateHeldBytes(const RunContext& /*context*/) const {
        return 0;
    }
    // One sentence that describes the report.
    [[nodiscard]] virtual std::string Description() const = 0;
    // The engine's report number (0-60).
    [[nodiscard]] virtual std::int32_t Index() const = 0;
    // Keeps the run and sets the XML file path: the run's XML folder + Id + ".xml".
    virtual void InitRun(ClsRunSettings& run) = 0;
    // Selected = SelectedDefault; run when the object is made.
    virtual void Init() = 0;
    // Key in ClsReports; base name of the XML file, the stylesheets and the chart template.
    [[nodiscard]] virtual std::string Id() const = 0;
    // Save pass: reads the figures from the engine and writes the report's XML file.
    [[nodiscard]] virtual ReportOutcome SaveAnalysisToDisk(const RunContext& context) = 0;
    // True for a report whose figures the Summary Data report shows (hits and page views, visits,
    // top pages): a run that makes the summary without this report still has the engine analyse
    // it and calls FeedSummary in its place, so the summary never depends on the reports chosen.
    [[nodiscard]] virtual bool FeedsSummary() const { return false; }
    // Save pass of such a report that the run does not write: reads the figures from the engine
    // and hands the summary what SaveAnalysisToDisk would, writing no file.
    [[nodiscard]] virtual ReportOutcome FeedSummary(const RunContext& context) {
        (void)context;
        return {};
    }
    virtual void SetSelected(bool selected) = 0;
    [[nodiscard]] virtual bool Selected() const = 0;
    [[nodiscard]] virtual bool SelectedDefault() const = 0;
    // The display title: the report's node in the tree, its progress line and its header.
    [[nodiscard]] virtual std::string Title() const = 0;
};
