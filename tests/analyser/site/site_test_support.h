// Shared pieces of the site and report tests: a report stand-in and a fresh program state
// (isolated folders, singletons created, no web site open).
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "analyser/common/i_engine.h"
#include "analyser/reports/cls_report_base.h"
#include "analyser/reports/run_interfaces.h"
#include "analyser/site/globals.h"
#include "tests/analyser/common/test_env.h"

namespace site_test {

class FakeReport : public ClsReportBase {
public:
    FakeReport(std::string id, std::string title, bool selected = true)
        : ClsReportBase(ReportRow{.id = id, .title = title}) {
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
        Engine::SetCurrent(nullptr);
        Globals::ReleaseSingletons();
        Globals::ClearCurrentWebsite();
    }
    ~ProgramState() {
        Globals::ReleaseSingletons();
        Engine::SetCurrent(nullptr);
    }
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;
    [[nodiscard]] const common_test::TempDir& dir() const { return home_.dir(); }

private:
    common_test::IsolatedHome home_;
};

}  // namespace site_test
