// ClsReportBase: the state every report object keeps and the members that only return a constant
// or store a value: its table row (kept, never looked up again), Selected, OptionsStr, and after
// InitRun the run and the XML file path. A report class derives from it and gives the passes (save,
// create, chart, transform) and its stylesheet parameters; a row whose class is not built yet makes
// a ClsReportBase itself, which takes part in the list and the tree and writes nothing.
#pragma once

#include <string>

#include "analyser/reports/i_report.h"
#include "analyser/reports/report_table.h"

class ClsReportBase : public IReport {
public:
    // Keeps the row, which must outlive the object (the table's rows live as long as the
    // program); Init runs, so the object starts with SelectedDefault.
    explicit ClsReportBase(const ReportRow& row);

    [[nodiscard]] std::string OptionsStr() const override { return options_str_; }
    void SetOptionsStr(std::string_view text) override { options_str_ = text; }
    void AddParameters(XslParameters& /*processor*/,
                       const ClsReportFormat& /*format*/) const override {}
    [[nodiscard]] const ReportRow& Row() const override { return *row_; }
    [[nodiscard]] bool HasOptions() const override { return row_->has_options; }
    void LoadAnalysisFromDisk() override {}
    [[nodiscard]] ReportOutcome CreateReports(const RunContext& /*context*/) override { return {}; }
    [[nodiscard]] std::string Description() const override { return {}; }
    [[nodiscard]] std::int32_t Index() const override { return row_->index; }
    void InitRun(ClsRunSettings& run) override;
    void Init() override { selected_ = SelectedDefault(); }
    [[nodiscard]] std::string Id() const override { return std::string(row_->id); }
    [[nodiscard]] ReportOutcome SaveAnalysisToDisk(const RunContext& /*context*/) override {
        return {};
    }
    void SetSelected(bool selected) override { selected_ = selected; }
    [[nodiscard]] bool Selected() const override { return selected_; }
    [[nodiscard]] bool SelectedDefault() const override { return true; }
    [[nodiscard]] std::string Title() const override { return std::string(row_->title); }

    // The run given to InitRun (nullptr before) and the report's XML file in its XML folder.
    [[nodiscard]] ClsRunSettings* RunSettings() const { return run_; }
    [[nodiscard]] const std::string& XmlFilePath() const { return xml_file_path_; }

private:
    const ReportRow* row_;
    bool selected_ = true;
    std::string options_str_;
    ClsRunSettings* run_ = nullptr;
    std::string xml_file_path_;
};
