// Shared pieces of the site and report tests: a report stand-in and a fresh program state
// (isolated folders, singletons created, no web site open).
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/reports/cls_report_base.h"
#include "analyser/reports/run_interfaces.h"
#include "analyser/site/globals.h"
#include "tests/analyser/common/test_env.h"

namespace site_test {

// A report-table row for a test report of any id and title, kept to the end of the test program
// (a report keeps its row). Its flags are those of the table's row of that id, if there is one;
// index -1 keeps that row's engine number.
inline const ReportRow& TestRow(const std::string& id, const std::string& title,
                                std::int32_t index = -1) {
    static std::mutex lock;
    static std::deque<std::string> texts;
    static std::deque<ReportRow> rows;
    const std::lock_guard<std::mutex> held(lock);
    const ReportRow* table_row = ReportTable::FindExact(id);
    ReportRow row = table_row != nullptr ? *table_row : ReportRow{};
    row.id = texts.emplace_back(id);
    row.title = texts.emplace_back(title);
    if (index >= 0) row.index = index;
    row.make = nullptr;
    return rows.emplace_back(row);
}

class FakeReport : public ClsReportBase {
public:
    FakeReport(std::string id, std::string title, bool selected = true)
        : ClsReportBase(TestRow(id, title)) {
        SetSelected(selected);
    }
    void AddParameters(XslParameters& processor, const ClsReportFormat& /*format*/) const override {
        processor.AddParameter("RowsCount", rows_count);
        processor.AddParameter("IncludeChart", 0);
    }
    long rows_count = 25;
};

// An engine whose template library, wherever it is asked for, has this version; the path asked
// for is kept.
class VersionedTemplateLibrary : public IEngine {
public:
    explicit VersionedTemplateLibrary(std::string version) : version_(std::move(version)) {}
    bool Lv2Res_Init(std::string_view library_path) override {
        asked_path = library_path;
        return true;
    }
    std::string Lv2Res_GetFileVersionBstr() override { return version_; }
    std::string asked_path;

private:
    std::string version_;
};

// Isolated XDG folders; the program's singletons and settings exist; no web site open; no engine
// bound. Everything is released again at the end.
class ProgramState {
public:
    ProgramState() {
        Services::Replace(&Services::engine, nullptr);
        Globals::ReleaseSingletons();
        Globals::ClearCurrentWebsite();
    }
    ~ProgramState() {
        Globals::ReleaseSingletons();
        Services::Replace(&Services::engine, nullptr);
    }
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;
    [[nodiscard]] const common_test::TempDir& dir() const { return home_.dir(); }

private:
    common_test::IsolatedHome home_;
};

}  // namespace site_test
