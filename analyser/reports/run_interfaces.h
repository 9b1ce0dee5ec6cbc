// The smallest forms of the run framework's objects that the report header and the transform
// helpers use, until the run and report subsystems are built: the stylesheet parameters a
// transform receives, a report (IReport), one output format (ClsReportFormat), the run
// (ClsRunSettings) and the run's mark-of-the-web text. The run subsystem replaces the stand-in
// classes here with its own (same names and members).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analyser/common/lv_date.h"

// The parameters of one transform, in the order they were added. A later value for the same name
// replaces the earlier one in place (the processor keeps one value per name). Values are passed
// to the stylesheet as strings; XPath converts them to numbers where a stylesheet compares.
class XslParameters {
public:
    void AddParameter(std::string_view name, std::string_view value);
    void AddParameter(std::string_view name, std::int64_t value) {
        AddParameter(name, std::to_string(value));
    }
    [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& Items() const {
        return items_;
    }
    // The value given for name, or nullptr.
    [[nodiscard]] const std::string* Find(std::string_view name) const;

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

class ClsReportFormat;

// One report of a run.
class IReport {
public:
    virtual ~IReport() = default;
    // The display title, written as the header's Name.
    [[nodiscard]] virtual std::string Title() const = 0;
    // The identifier ("TopUrls"): base name of its stylesheets and files.
    [[nodiscard]] virtual std::string Id() const = 0;
    // Chosen for the run.
    [[nodiscard]] virtual bool Selected() const = 0;
    // The report's own stylesheet parameters ("RowsCount", "IncludeChart", ...).
    virtual void AddParameters(XslParameters& processor, const ClsReportFormat& format) const = 0;
};

// One output format of a run: 1 HTML, 2 Word, 3 CSV.
class ClsReportFormat {
public:
    static constexpr std::int32_t kHtml = 1;
    static constexpr std::int32_t kWord = 2;
    static constexpr std::int32_t kCsv = 3;

    // highlight_rows: the web site's HighlightRows (HTML only sends "HighlightRows" 0 when off).
    explicit ClsReportFormat(std::int32_t id, bool highlight_rows = true)
        : id_(id), highlight_rows_(highlight_rows) {}

    [[nodiscard]] std::int32_t Id() const { return id_; }
    // "htm" for HTML and Word, "csv" for CSV.
    [[nodiscard]] std::string XslExt() const { return id_ == kCsv ? "csv" : "htm"; }
    // "." and the file extension of the format's output.
    [[nodiscard]] std::string DotExt() const {
        switch (id_) {
            case kWord:
                return ".doc";
            case kCsv:
                return ".csv";
            default:
                return ".htm";
        }
    }
    // HTML: IncludeDynamic 1 (and HighlightRows 0 when the site does not highlight rows);
    // Word: IncludeDynamic 0; CSV: IncludeHeader 1.
    void AddParameters(XslParameters& processor) const {
        switch (id_) {
            case kHtml:
                processor.AddParameter("IncludeDynamic", 1);
                if (!highlight_rows_) processor.AddParameter("HighlightRows", 0);
                break;
            case kWord:
                processor.AddParameter("IncludeDynamic", 0);
                break;
            case kCsv:
                processor.AddParameter("IncludeHeader", 1);
                break;
            default:
                break;
        }
    }

    // The format's folder of the current run ("<run>/Html/", "<run>/Word/", "<run>/CSV/"), set
    // by the run controller when it commits the run folders; empty before.
    [[nodiscard]] const std::string& Path_RunSubFolderWithSlash() const { return run_subfolder_; }
    void SetRunSubFolderWithSlash(std::string folder) { run_subfolder_ = std::move(folder); }

private:
    std::int32_t id_;
    bool highlight_rows_;
    std::string run_subfolder_;
};

// The fields of one run that the report header reads.
struct ClsRunSettings {
    LvDate::Date FirstDate{};
    LvDate::Date LastDate{};
    LvDate::DateTime CreateDate{};
    std::string Comments;
};

namespace RunState {
// "(" + the home-page URL's length as four digits + ")" + the URL + " "; set by the run controller
// when a run begins (MarkOfTheWebFor), empty before the first run.
extern std::string RunMarkOfTheWeb;
[[nodiscard]] std::string MarkOfTheWebFor(std::string_view full_url);
}  // namespace RunState
