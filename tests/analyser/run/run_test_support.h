// Shared pieces of the run controller's tests: a progress window and a main window that write
// down what the run tells them, report objects that write down their passes, a recording engine
// with enough memory, and a web site made and opened as the program does, with one log folder
// whose files the tests choose.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analyser/logs/cls_log_sets.h"
#include "analyser/reports/cls_report_base.h"
#include "analyser/reports/cls_report_formats.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/run/run_windows.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_singletons.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "platform/atomic_file.h"
#include "tests/analyser/reports/recording_engine.h"
#include "tests/analyser/site/site_test_support.h"

namespace run_test {

namespace fs = std::filesystem;

// Writes down every call as one line ("value 4 37", "done 6", "status Top URLs", "show", ...);
// on_event runs after each line is written, so a test can cancel at a chosen point.
class FakeProgress : public IRunProgress {
public:
    std::vector<std::string> events;
    int processed = 0;  // ProcessEvents calls
    bool cancelled = false;
    std::function<void(const std::string& event)> on_event;
    std::function<void()> on_process_events;

    void ShowForRun(int, int) override { Note("show"); }
    void HideAfterRun() override { Note("hide"); }
    void SetStageMax(int stage, std::int32_t max) override {
        Note("max " + std::to_string(stage) + " " + std::to_string(max));
    }
    void SetStageValue(int stage, std::int32_t value) override {
        Note("value " + std::to_string(stage) + " " + std::to_string(value));
    }
    void SetStageDone(int stage) override { Note("done " + std::to_string(stage)); }
    void SetStageCancelled(int stage) override { Note("cancelled " + std::to_string(stage)); }
    void SetStatusText(std::string_view text) override { Note("status " + std::string(text)); }
    [[nodiscard]] bool Cancelled() const override { return cancelled; }
    void ProcessEvents() override {
        ++processed;
        if (on_process_events) on_process_events();
    }

    // True when a line was written.
    [[nodiscard]] bool Saw(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    // The events of one stage ("value 4 ...", "max 4 ...", "done 4", "cancelled 4").
    [[nodiscard]] std::vector<std::string> StageEvents(int stage) const {
        std::vector<std::string> found;
        const std::string number = " " + std::to_string(stage);
        for (const std::string& event : events)
            if ((event.rfind("value", 0) == 0 || event.rfind("max", 0) == 0 ||
                 event.rfind("done", 0) == 0 || event.rfind("cancelled", 0) == 0) &&
                event.find(number) == event.find(' '))
                found.push_back(event);
        return found;
    }

private:
    void Note(std::string event) {
        events.push_back(event);
        if (on_event) on_event(event);
    }
};

class FakeMainWindow : public IRunMainWindow {
public:
    int completed = 0;
    int refills = 0;
    bool refill_asked = false;
    std::vector<bool> visibility;
    [[nodiscard]] int Left() const override { return 10; }
    [[nodiscard]] int Top() const override { return 20; }
    void SetVisible(bool visible) override { visibility.push_back(visible); }
    void SetRefillListLogs(bool refill) override { refill_asked = refill; }
    void HandleListLogsRefill() override {
        if (refill_asked) ++refills;
    }
    void RunCompleted() override { ++completed; }
};

// What the fake reports did, in order: "save <Id>", "create <Id>".
struct PassLog {
    std::vector<std::string> lines;
};

// A report that writes a small XML document in the save pass and one page per chosen format in
// the create pass; throw_in_save makes its save throw, fail_create its create answer a failure.
// It keeps what the run's context told it.
class PassReport : public ClsReportBase {
public:
    PassReport(const std::string& id, std::int32_t index, std::shared_ptr<PassLog> log)
        : ClsReportBase(site_test::TestRow(id, id + " title", index)), log_(std::move(log)) {}
    bool throw_in_save = false;
    bool fail_create = false;
    const IEngine* saved_with_engine = nullptr;
    std::string saved_with_mark;
    std::string created_xsl_folder;
    std::string created_exe_version;
    bool created_with_stylesheets = false;

    ReportOutcome SaveAnalysisToDisk(const RunContext& context) override {
        saved_with_engine = &context.engine;
        saved_with_mark = context.mark_of_the_web;
        log_->lines.push_back("save " + Id());
        if (throw_in_save) throw std::runtime_error("the disk went away");
        if (!platform::write_file_atomic(XmlFilePath(), "<ReportInfo Version=\"1\"/>\n"))
            return ReportOutcome::Failed(Title() + ": cannot write " + XmlFilePath());
        return {};
    }
    ReportOutcome CreateReports(const RunContext& context) override {
        created_xsl_folder = context.render.xsl_folder;
        created_exe_version = context.render.exe_version;
        created_with_stylesheets = context.render.stylesheets != nullptr;
        log_->lines.push_back("create " + Id());
        if (fail_create) return ReportOutcome::Failed(Title() + ": the stylesheet is broken");
        for (const ClsReportFormat& format : RunSettings()->ReportFormats())
            if (format.Selected)
                (void)platform::write_file_atomic(
                    format.Path_RunSubFolderWithSlash() + Id() + format.DotExt(), "page\n");
        return {};
    }

private:
    std::shared_ptr<PassLog> log_;
};

// The recording engine with plenty of memory; every ProcessSomeLines call runs on_lines.
class RunEngine : public reports_test::RecordingEngine {
public:
    std::function<void()> on_lines;
    MemoryFigures Lv2_GetMemoryAsCurrency() override {
        Record({"Lv2_GetMemoryAsCurrency", {}});
        const Currency plenty = Currency{64} * 1024 * 1024 * 1024 * 10000;
        return {.available_physical = plenty, .available_virtual = plenty, .total_virtual = plenty};
    }
    std::int32_t SuperLog2_ProcessSomeLines(std::int32_t count) override {
        if (on_lines) on_lines();
        return IEngine::SuperLog2_ProcessSomeLines(count);
    }
    // What the engine tells of the lines it read (no line at all unless a test sets them).
    RunLineFigures line_figures;
    RunLineFigures Lv2_GetRunStats() override {
        Record({"Lv2_GetRunStats", {}});
        return line_figures;
    }
};

// Isolated program folders with the singletons; the web site "Run Test Site" made, saved and
// opened as the program opens a stored site; its reports folder and one log folder with files.
class RunSite {
public:
    RunSite() {
        ClsSettings* settings = Globals::Settings();
        auto made = std::make_unique<ClsWebsite>(settings);
        made->Title = "Run Test Site";
        made->SetHomePageUrl("http://www.example.com/");
        made->ReportsFolder = dir().str("Reports");
        fs::create_directories(made->ReportsFolder);
        EXPECT_TRUE(made->Realize());
        id_ = made->Id();
        Globals::SetCurrentWebsite(Globals::Singletons()->OpenWebsiteBySubfolderBaseExt(id_));
        EXPECT_NE(Site(), nullptr);
        log_folder_ = dir().str("logs");
        fs::create_directories(log_folder_);
        Site()->LogSets().AddFolder(log_folder_);
        fs::create_directories(settings->AppDataRoamingDirWithSlash() + "CommonFiles");
        // The site's stylesheets, as the program writes them when a site is made.
        const std::string xsl = Site()->XslTemplates().Path_WithSlash();
        fs::create_directories(xsl);
        for (const auto& entry : fs::directory_iterator(LV_GENERATED_XSL_DIR))
            fs::copy_file(entry.path(), xsl + entry.path().filename().string(),
                          fs::copy_options::overwrite_existing);
    }

    [[nodiscard]] const common_test::TempDir& dir() const { return state_.dir(); }
    [[nodiscard]] ClsWebsite* Site() const { return Globals::CurrentWebsite(); }
    [[nodiscard]] ClsLogSet& Set() const { return *Site()->LogSets().Item(1); }
    [[nodiscard]] const std::string& LogFolder() const { return log_folder_; }

    // A plain log of the folder, known to the set with its size and times (as a scan leaves it).
    ClsLocalFso& AddLog(const std::string& name, const std::string& content, std::int64_t first,
                        std::int64_t last) {
        const std::string path = log_folder_ + "/" + name;
        EXPECT_TRUE(platform::write_file_atomic(path, content));
        auto file = std::make_unique<ClsLocalFso>();
        file->Path = log_folder_;
        file->BaseExt = name;
        file->Size = static_cast<std::int64_t>(content.size());
        file->FirstDateTime_t = first;
        file->LastDateTime_t = last;
        file->SetFileType(1);
        ClsLocalFso& added = *file;
        Set().AddAppend(std::move(file));
        return added;
    }
    void SaveLogSets() const {
        EXPECT_TRUE(Site()->LogSets().SaveTo(Site()->LogSets().Path_SettingsFile()));
    }

    // A run of the engine times 1000 to 2000 (HTML only, 25 rows) with the given reports.
    [[nodiscard]] static std::shared_ptr<ClsRunSettings> NewRun(
        std::vector<std::unique_ptr<IReport>> reports) {
        auto run = std::make_shared<ClsRunSettings>();
        run->FirstDate = LvDate::MakeDate(2006, 7, 1);
        run->LastDate = LvDate::MakeDate(2006, 7, 3);
        run->AfterDate = LvDate::MakeDate(2006, 7, 4);
        run->FirstDateTime_t = 1000;
        run->LastDateTime_t = 1900;
        run->AfterDateTime_t = 2000;
        run->ResultsCount = 25;
        run->CreateDate = LvDate::AtMidnight(LvDate::MakeDate(2006, 7, 5));
        auto list = std::make_unique<ClsReports>();
        while (list->Count() > 0) list->Remove(1);
        for (auto& report : reports) (void)list->Add(std::move(report));
        run->SetReports(std::move(list));
        run->Filters = std::make_shared<ClsFilters>();
        return run;
    }

private:
    site_test::ProgramState state_;
    std::string id_;
    std::string log_folder_;
};

}  // namespace run_test
