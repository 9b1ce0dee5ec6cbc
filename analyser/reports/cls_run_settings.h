// ClsRunSettings: one report set ("run"): the days analysed, the reports, output formats and
// options chosen, the user's comments, the reports' row limit and the folder the run's files go
// to. The New Report Set view fills one, the run controller commits it (Commit makes the run
// folder), and after a successful run the report library keeps it as the element "RunSettings"
// of ReportSets.xml. A run read back from the library carries only the stored fields and is never
// committed.
//
// Dates are written in ISO 8601 ("2006-07-01", "2006-08-01T09:15:02") and read in that form and
// in the regional month-first form older files hold (LvDate::ParseDateText).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "analyser/common/lv_date.h"
#include "analyser/common/xml_persist.h"
#include "analyser/reports/cls_report_formats.h"
#include "analyser/reports/cls_reports.h"
#include "analyser/reports/cls_run_options.h"

class ClsFilters;

// Where a run's folder goes. The program fills it from the open web site and its settings
// (SiteReports::RunFolderPlaceFor); tests fill it themselves.
struct RunFolderPlace {
    std::string reports_folder;       // the web site's reports folder
    std::string common_files_folder;  // the program's CommonFiles, copied into Html and Word
    std::string mark_of_the_web{};    // the run's, put in front of Html's tableAct.htc
    // True for a run folder name the web site's report library still records (ReportSets.xml);
    // such a name is never taken again, even when its folder is gone.
    std::function<bool(std::string_view name)> name_taken;
    // The millisecond tick count (MonotonicTickCount when empty).
    std::function<std::int32_t()> tick_count;
};

class ClsRunSettings : public IXmlObject {
public:
    // The platform's zero date, the value of a date field never set.
    static constexpr LvDate::Date kZeroDate{std::chrono::year{1899}, std::chrono::month{12},
                                            std::chrono::day{30}};

    LvDate::Date FirstDate = kZeroDate;
    LvDate::Date LastDate = kZeroDate;
    LvDate::Date AfterDate = kZeroDate;  // the day after LastDate
    // The same days at local midnight as engine times; AfterDateTime_t ends the analysed range.
    std::int64_t FirstDateTime_t = 0;
    std::int64_t LastDateTime_t = 0;
    std::int64_t AfterDateTime_t = 0;
    LvDate::DateTime CreateDate = LvDate::AtMidnight(kZeroDate);
    bool DebugFlag = false;
    std::string FirstHtmlReportBaseExt = "index.htm";
    std::string FirstReportId = "SummaryData";
    bool MarkedSpam = false;  // stored and restored; nothing sets it
    // Set by the run controller when a recorded run lacks some of its files: a report failed or
    // the user cancelled while the reports were being created. Stored as the attribute
    // Incomplete="True" only when set, so complete runs are written as before.
    bool Incomplete = false;
    std::string Comments;
    std::int32_t ResultsCount = 0;  // the reports' row limit
    // The run's filters (set by the New Report Set view, handed to the engine by the run
    // controller); not stored.
    std::shared_ptr<ClsFilters> Filters;

    ClsRunSettings();
    ~ClsRunSettings() override;
    ClsRunSettings(const ClsRunSettings&) = delete;
    ClsRunSettings& operator=(const ClsRunSettings&) = delete;

    // Makes the run folder: a new folder in the reports folder named by the millisecond tick
    // count as a signed 32-bit number, the next number being taken while a folder or a library
    // entry of that name exists; then the folder of each selected format, "XML/", and for HTML
    // "index.htm" and "default.htm" (three CR LF lines redirecting to SummaryData.htm). True when
    // the run folder exists; false when it cannot be made (nothing made then) or the redirect
    // pages cannot be written. A second call after success does nothing and answers true.
    [[nodiscard]] bool Commit(const RunFolderPlace& place);
    [[nodiscard]] bool Committed() const { return committed_; }

    // Orders two runs by first day, last day, creation time, DNS lookups, row limit, charts and
    // comments (an option off is smaller): 2 when this run is smaller at the first key that
    // differs, 0 when it is larger or other is absent, 1 when all are equal.
    [[nodiscard]] std::int32_t CompareTo(const ClsRunSettings* other) const;

    [[nodiscard]] const std::string& Path_RunRootFolderWithSlash() const { return root_folder_; }
    // The root folder + "Html/", "Word/" or "CSV/" for format 1, 2, 3; the root itself otherwise.
    [[nodiscard]] std::string Path_RunSubFolderWithSlash(std::int32_t format_id) const;
    // The XML folder made by Commit; else the root folder + "XML/"; "" without a root folder.
    [[nodiscard]] std::string Path_XmlSubFolderWithSlash() const;
    [[nodiscard]] const std::string& RootFolderBaseExt() const { return root_folder_base_ext_; }
    // True when the run's folder is a folder directly inside reports_folder (links and ".."
    // resolved). Only such runs may have their folders written or deleted; a library entry that
    // names a folder elsewhere is listed and nothing more.
    [[nodiscard]] bool RunFolderIsInside(std::string_view reports_folder) const;

    // The run's reports (all 61, selected, until the view sets them).
    [[nodiscard]] ClsReports& Reports();
    void SetReports(std::unique_ptr<ClsReports> reports);
    [[nodiscard]] ClsReportFormats& ReportFormats() { return *report_formats_; }
    [[nodiscard]] const ClsReportFormats& ReportFormats() const { return *report_formats_; }
    void SetReportFormats(std::unique_ptr<ClsReportFormats> formats);
    [[nodiscard]] ClsRunOptions& RunOptions() { return run_options_; }
    [[nodiscard]] const ClsRunOptions& RunOptions() const { return run_options_; }

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // False for an absent element or one with fewer than five children (nothing read); otherwise
    // reads every field it can, a field whose text does not read keeping its value.
    bool XmlToObject(xmlNode* element) override;

    // The system's millisecond tick count since boot, wrapped to a signed 32-bit number.
    [[nodiscard]] static std::int32_t MonotonicTickCount();

private:
    [[nodiscard]] bool MakeRunFolder(const RunFolderPlace& place);

    bool committed_ = false;
    std::unique_ptr<ClsReports> reports_;  // made on first use
    std::unique_ptr<ClsReportFormats> report_formats_;
    ClsRunOptions run_options_;
    std::string root_folder_;
    std::string root_folder_base_ext_;
    std::string xml_folder_;
};
